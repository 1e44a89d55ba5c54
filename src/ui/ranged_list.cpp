#include "ui/ranged_list.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <stdexcept>

#include "dictionary/picture.h"
#include "store/error_report.h"
#include "ui/field_binding.h"
#include "ui/list_columns.h"
#include "ui/message_box.h"

namespace tova::ui {

namespace {

int keyIndexOf(const dict::FileDef& file, const std::string& key) {
    int k = file.keyIndex(key);
    if (k < 0) throw std::invalid_argument("no key " + key + " in " + file.label);
    return k;
}

QString cellText(const dict::FileDef& file, const void* record, const BrowseColumn& c, int f) {
    if (c.text) return c.text(record);
    const auto type = file.fields[static_cast<std::size_t>(f)].type;
    if (!c.picture.empty()) {
        if (type == dict::FieldType::Text) return toQt(formatText(dict::fieldText(file, record, f), c.picture));
        return toQt(format(dict::fieldReal(file, record, f), c.picture)).trimmed();
    }
    switch (type) {
    case dict::FieldType::Text: return toQt(dict::fieldText(file, record, f));
    case dict::FieldType::Date: return dateText(static_cast<std::int32_t>(dict::fieldInt(file, record, f)));
    case dict::FieldType::Real: return QString::number(dict::fieldReal(file, record, f), 'f', 2);
    default: return QString::number(dict::fieldInt(file, record, f));
    }
}

}  // namespace

class RangedList::Model : public QAbstractTableModel {
public:
    Model(const RangedRows& rows, const std::vector<BrowseColumn>& columns, QObject* parent)
        : QAbstractTableModel(parent), rows_(rows), columns_(columns) {
        for (const auto& c : columns_) {
            int f = rows_.file().fieldIndex(c.field);
            if (f < 0 && !c.text) throw std::invalid_argument("no field " + c.field + " in " + rows_.file().label);
            fields_.push_back(f);
        }
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shown_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }
    QString text(int row, int column) const {
        if (row < 0 || row >= static_cast<int>(rows_.rows().size())) return {};
        const auto& record = rows_.rows()[static_cast<std::size_t>(row)].record;
        return cellText(rows_.file(), record.data(), columns_[static_cast<std::size_t>(column)],
                        fields_[static_cast<std::size_t>(column)]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return text(index.row(), index.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(columns_[static_cast<std::size_t>(index.column())].align | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < static_cast<int>(columns_.size()))
            return columns_[static_cast<std::size_t>(section)].title;
        return {};
    }
    void windowChanged() {
        beginResetModel();
        shown_ = static_cast<int>(rows_.rows().size());
        endResetModel();
    }

private:
    const RangedRows& rows_;
    const std::vector<BrowseColumn>& columns_;
    std::vector<int> fields_;
    int shown_ = 0;
};

RangedList::RangedList(store::FileBase& buffer, RangedListDef def, QWidget* parent)
    : QWidget(parent), buffer_(buffer), def_(std::move(def)),
      rows_(buffer.database(), buffer.def(), keyIndexOf(buffer.def(), def_.key)) {
    setObjectName(def_.caption.isEmpty() ? def_.tabCaption : def_.caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!def_.caption.isEmpty()) layout->addWidget(new QLabel(def_.caption, this));
    if (!def_.tabCaption.isEmpty()) {
        tabs_ = new QTabBar(this);
        tabs_->addTab(def_.tabCaption);
        layout->addWidget(tabs_);
        // Choosing the tab puts the focus in its locator (on the list when it has none).
        connect(tabs_, &QTabBar::tabBarClicked, this, [this](int) {
            if (locator_) locator_->setFocus(Qt::TabFocusReason);
            else view_->setFocus(Qt::TabFocusReason);
        });
    }
    if (!def_.locator.isEmpty()) {
        auto* row = new QHBoxLayout;
        auto* prompt = new QLabel(def_.locator, this);
        locator_ = new QLineEdit(this);
        locator_->setObjectName(def_.locator);
        const auto& file = buffer.def();
        const auto& f = file.fields[static_cast<std::size_t>(file.keys[static_cast<std::size_t>(rows_.key())].parts[0].field)];
        if (f.type == dict::FieldType::Text) locator_->setMaxLength(f.width);
        prompt->setBuddy(locator_);
        row->addWidget(prompt);
        row->addWidget(locator_, 1);
        layout->addLayout(row);
        connect(locator_, &QLineEdit::textEdited, this, [this](const QString& t) { locate(t); });
        locator_->installEventFilter(this);
    }
    view_ = new QTableView(this);
    view_->setProperty("tovaOwnEnter", true);   // Enter changes the row
    model_ = new Model(rows_, def_.columns, this);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setTabKeyNavigation(false);
    view_->setStatusTip(def_.message);
    fitColumns(*view_, buffer.def(), def_.columns);
    layout->addWidget(view_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    insert_ = new QPushButton(QStringLiteral("&Insert"), this);
    insert_->setToolTip(QStringLiteral("Insert a Record"));
    change_ = new QPushButton(QStringLiteral("&Change"), this);
    change_->setToolTip(QStringLiteral("Change the Record"));
    delete_ = new QPushButton(QStringLiteral("&Delete"), this);
    delete_->setToolTip(QStringLiteral("Delete the Record"));
    for (auto* b : {insert_, change_, delete_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    const bool editing = static_cast<bool>(def_.form);
    insert_->setVisible(editing && def_.canInsert);
    change_->setVisible(editing && def_.canChange);
    delete_->setVisible(editing && def_.canDelete);

    connect(insert_, &QPushButton::clicked, this, [this] { insertRow(); });
    connect(change_, &QPushButton::clicked, this, [this] { changeRow(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteRow(); });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        setCurrentRow(i.row());
        if (change_->isVisible()) changeRow();
    });
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& i) { setCurrentRow(i.row()); });
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    showWindow();
}

RangedList::~RangedList() = default;

// A list that cannot be read says so; it shows what it could read.
void RangedList::reading(const store::Status& status) {
    if (!status) showMessage(store::fileAccessMessage(buffer_.label(), status), this);
}

void RangedList::showWhole() {
    rows_.setWhole();
    reading(rows_.first());
    current_ = rows_.located();
    showWindow();
}

void RangedList::setRange(const void* record) {
    rows_.setRange(record);
    reading(rows_.first());
    current_ = 0;
    showWindow();
}

void RangedList::showEmpty() {
    rows_.setEmpty();
    current_ = 0;
    showWindow();
}

const RangedRows::Row* RangedList::current() const {
    if (current_ < 0 || current_ >= static_cast<int>(rows_.rows().size())) return nullptr;
    return &rows_.rows()[static_cast<std::size_t>(current_)];
}

void RangedList::setCurrentRow(int row) {
    int n = static_cast<int>(rows_.rows().size());
    current_ = n == 0 ? 0 : std::clamp(row, 0, n - 1);
    showWindow();
}

QString RangedList::text(int row, int column) const { return model_->text(row, column); }

void RangedList::fitCapacity() {
    int line = view_->verticalHeader()->defaultSectionSize();
    int height = view_->viewport()->height();
    int n = line > 0 ? std::max(1, height / line) : 1;
    if (n == rows_.capacity()) return;
    rows_.setCapacity(n);
    showWindow();
}

void RangedList::showWindow() {
    model_->windowChanged();
    int n = static_cast<int>(rows_.rows().size());
    current_ = n == 0 ? 0 : std::clamp(current_, 0, n - 1);
    if (n > 0) {
        view_->selectionModel()->setCurrentIndex(model_->index(current_, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    change_->setEnabled(n > 0);
    delete_->setEnabled(n > 0);
    insert_->setEnabled(!rows_.closed());   // a child list without a parent row takes no new row
    const std::int64_t shown = current() ? current()->rowId : 0;
    if (shown != shownRowId_) {
        shownRowId_ = shown;
        emit currentChanged();
    }
}

void RangedList::reload() {
    const RangedRows::Row* row = current();
    if (row) {
        auto record = row->record;
        auto rowId = row->rowId;
        reading(rows_.locateRow(record.data(), rowId));
        current_ = rows_.located();
    } else {
        reading(rows_.first());
        current_ = rows_.located();
    }
    shownRowId_ = -1;   // the row may have changed: its children are read again
    showWindow();
}

void RangedList::moveBy(int delta) {
    int n = static_cast<int>(rows_.rows().size());
    if (n == 0) return;
    int target = current_ + delta;
    if (target < 0) {
        rows_.scroll(target);
        current_ = 0;
    } else if (target >= n) {
        rows_.scroll(target - n + 1);
        current_ = static_cast<int>(rows_.rows().size()) - 1;
    } else {
        current_ = target;
    }
    showWindow();
}

void RangedList::pageBy(int pages) {
    if (rows_.empty()) return;
    int moved = rows_.scroll(pages * rows_.capacity());
    if (moved == 0) current_ = pages > 0 ? static_cast<int>(rows_.rows().size()) - 1 : 0;
    showWindow();
}

void RangedList::locate(const QString& text) {
    reading(rows_.locateValue(fromQt(text)));
    current_ = rows_.located();
    showWindow();
}

void RangedList::act(Request request) {
    if (!def_.form) return;
    if (request == Request::Insert) {
        if (rows_.ranged() || def_.link) {
            buffer_.clear();
            if (def_.link) def_.link(buffer_);
        }
    } else {
        const RangedRows::Row* row = current();
        if (!row) return;
        if (!readRow(buffer_, rows_.key(), row->record, row->rowId)) {
            reading(rows_.refresh());
            showWindow();
            return;
        }
    }
    if (def_.beforeForm) def_.beforeForm(request);
    Response answer = def_.form(request, buffer_);
    if (answer != Response::Completed) return;
    if (request == Request::Delete || !buffer_.hasRow()) {
        reading(rows_.refresh());
    } else {
        reading(rows_.locateRow(buffer_.saveBuffer().data(), buffer_.rowId()));
        current_ = rows_.located();
    }
    shownRowId_ = -1;
    showWindow();
}

void RangedList::insertRow() { act(Request::Insert); }
void RangedList::changeRow() { act(Request::Change); }
void RangedList::deleteRow() { act(Request::Delete); }

bool RangedList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        fitCapacity();
        return false;
    }
    if (watched == view_->viewport() && event->type() == QEvent::Wheel) {
        int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        if (notches != 0) {
            rows_.scroll(-notches * 3);
            showWindow();
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == locator_) {
        switch (key->key()) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
            return eventFilter(view_, event);
        default: return false;
        }
    }
    if (watched != view_) return false;
    switch (key->key()) {
    case Qt::Key_Up: moveBy(-1); return true;
    case Qt::Key_Down: moveBy(1); return true;
    case Qt::Key_PageUp: pageBy(-1); return true;
    case Qt::Key_PageDown: pageBy(1); return true;
    case Qt::Key_Home: reading(rows_.first()); current_ = rows_.located(); showWindow(); return true;
    case Qt::Key_End: reading(rows_.last()); current_ = rows_.located(); showWindow(); return true;
    case Qt::Key_Return: case Qt::Key_Enter:
        if (change_->isVisible()) changeRow();
        return true;
    case Qt::Key_Insert:
        if (insert_->isVisible()) insertRow();
        return true;
    case Qt::Key_Delete:
        if (delete_->isVisible()) deleteRow();
        return true;
    default: return false;
    }
}

}  // namespace tova::ui
