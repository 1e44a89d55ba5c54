#include "ui/browse_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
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

constexpr int kScrollRange = 1000;

int keyOf(const dict::FileDef& file, const BrowseTab& tab) {
    if (tab.key.empty()) return -1;
    int k = file.keyIndex(tab.key);
    if (k < 0) throw std::invalid_argument("no key " + tab.key + " in " + file.label);
    return k;
}

}  // namespace

// The model: the window of rows, formatted by column.

BrowseModel::BrowseModel(const BrowseRows& rows, std::vector<BrowseColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), columns_(std::move(columns)) {
    for (const auto& c : columns_) {
        int f = rows_.file().fieldIndex(c.field);
        if (f < 0 && !c.text) throw std::invalid_argument("no field " + c.field + " in " + rows_.file().label);
        fields_.push_back(f);
    }
}

int BrowseModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int BrowseModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString BrowseModel::text(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.rows().size())) return {};
    const auto& c = columns_[static_cast<std::size_t>(column)];
    const void* record = rows_.rows()[static_cast<std::size_t>(row)].record.data();
    if (c.text) return c.text(record);
    const auto& file = rows_.file();
    int f = fields_[static_cast<std::size_t>(column)];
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

QVariant BrowseModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns_[static_cast<std::size_t>(index.column())].align | Qt::AlignVCenter);
    return {};
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(columns_.size()))
        return columns_[static_cast<std::size_t>(section)].title;
    return {};
}

void BrowseModel::windowChanged() {
    int n = static_cast<int>(rows_.rows().size());
    if (n != shownRows_) {
        beginResetModel();
        shownRows_ = n;
        endResetModel();
    } else if (n > 0) {
        emit dataChanged(index(0, 0), index(n - 1, columnCount() - 1));
    }
}

// The window.

BrowseWindow::BrowseWindow(store::FileBase& buffer, BrowseDef def, Request request, QWidget* parent)
    : Dialog(parent), buffer_(buffer), def_(std::move(def)), request_(request),
      rows_(buffer.database(), buffer.def(), def_.filter) {
    if (def_.tabs.empty()) def_.tabs.push_back({});
    setWindowTitle(def_.title);
    setObjectName(def_.title);
    auto* layout = new QVBoxLayout(this);

    tabs_ = new QTabBar(this);
    for (const auto& t : def_.tabs) tabs_->addTab(t.caption);
    tabs_->setVisible(def_.tabs.size() > 1);
    layout->addWidget(tabs_);

    auto* locatorRow = new QHBoxLayout;
    locatorPrompt_ = new QLabel(this);
    locator_ = new QLineEdit(this);
    locator_->setProperty("tovaOwnEnter", true);   // Enter chooses the row found
    locatorPrompt_->setBuddy(locator_);
    locatorRow->addWidget(locatorPrompt_);
    locatorRow->addWidget(locator_, 1);
    layout->addLayout(locatorRow);

    auto* listRow = new QHBoxLayout;
    view_ = new QTableView(this);
    model_ = new BrowseModel(rows_, def_.columns, this);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setTabKeyNavigation(false);
    view_->setProperty("tovaOwnEnter", true);   // Enter changes or chooses the row
    view_->setStatusTip(def_.message);
    view_->setWordWrap(false);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    sizeColumns();
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setRange(0, kScrollRange);
    scroll_->setPageStep(kScrollRange / 10);
    listRow->addWidget(view_, 1);
    listRow->addWidget(scroll_);
    layout->addLayout(listRow, 1);

    auto* buttons = new QHBoxLayout;
    select_ = new QPushButton(QStringLiteral("&Select"), this);
    insert_ = new QPushButton(QStringLiteral("&Insert"), this);
    insert_->setToolTip(QStringLiteral("Insert a Record"));
    change_ = new QPushButton(QStringLiteral("&Change"), this);
    change_->setToolTip(QStringLiteral("Change the Record"));
    delete_ = new QPushButton(QStringLiteral("&Delete"), this);
    delete_->setToolTip(QStringLiteral("Delete the Record"));
    close_ = new QPushButton(def_.closeCaption, this);
    close_->setToolTip(QStringLiteral("Close Window"));
    std::vector<QPushButton*> own;
    for (const auto& extra : def_.buttons) {
        auto* b = new QPushButton(extra.caption, this);
        connect(b, &QPushButton::clicked, this, [this, action = extra.action] { action(*this); });
        own.push_back(b);
    }
    for (auto* b : {select_, insert_, change_, delete_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    for (auto* b : own) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    close_->setAutoDefault(false);
    buttons->addWidget(close_);
    buttons->insertStretch(0);
    layout->addLayout(buttons);
    message_ = new QLabel(def_.message, this);
    layout->addWidget(message_);

    // A list opened to view only offers no Insert, Change or Delete; one opened to choose
    // a row offers them too, so that a missing row can be added on the way.
    const bool editing = request_ != Request::View && def_.form;
    select_->setVisible(request_ == Request::Select);
    insert_->setVisible(editing && def_.canInsert);
    change_->setVisible(editing && def_.canChange);
    delete_->setVisible(editing && def_.canDelete);

    connect(select_, &QPushButton::clicked, this, [this] { selectRow(); });
    connect(insert_, &QPushButton::clicked, this, [this] { insertRow(); });
    connect(change_, &QPushButton::clicked, this, [this] { changeRow(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteRow(); });
    connect(close_, &QPushButton::clicked, this, [this] { closeList(); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { selectTab(i); });
    connect(locator_, &QLineEdit::textEdited, this, [this](const QString& t) { locate(t); });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        setCurrentRow(i.row());
        activate();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) {
                if (i.isValid()) current_ = i.row();
                tellHighlighted();
            });
    connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) { scrollAction(action); });
    connect(scroll_, &QScrollBar::sliderReleased, this, [this] { showWindow(); });
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    locator_->installEventFilter(this);

    // Wide enough for every column, as far as the screen allows.
    int columns = 2 * view_->frameWidth() + scroll_->sizeHint().width() + 2 * layout->contentsMargins().left() + 8;
    for (int i = 0; i < model_->columnCount(); ++i) columns += view_->columnWidth(i);
    const QScreen* screen = this->screen();
    const int room = screen ? screen->availableGeometry().width() * 95 / 100 : 1200;
    resize(std::min(std::max(columns, 480), room), 420);
}

void BrowseWindow::sizeColumns() { fitColumns(*view_, buffer_.def(), def_.columns); }

BrowseWindow::~BrowseWindow() = default;

void BrowseWindow::start() {
    if (started_) return;
    started_ = true;
    tab_ = 0;
    rows_.setKey(keyOf(buffer_.def(), def_.tabs[0]));
    setLocatorFor(0);
    fitCapacity();
    if (request_ == Request::Select && rows_.key() >= 0) {
        // A lookup starts at the value the caller put in the buffer.
        reading(rows_.locate(buffer_.saveBuffer().data()));
    } else {
        reading(rows_.first());
    }
    current_ = rows_.located();
    showWindow();
    view_->setFocus();
}

Response BrowseWindow::run() {
    start();
    exec();
    return response_;
}

void BrowseWindow::setLocatorFor(int tab) {
    const auto& t = def_.tabs[static_cast<std::size_t>(tab)];
    bool has = rows_.key() >= 0 && !t.locator.isEmpty();
    locatorPrompt_->setText(t.locator);
    locatorPrompt_->setVisible(has);
    locator_->setVisible(has);
    locator_->clear();
    locator_->setValidator(nullptr);
    if (!has) return;
    const auto& file = buffer_.def();
    const auto& f = file.fields[static_cast<std::size_t>(file.keys[static_cast<std::size_t>(rows_.key())].parts[0].field)];
    if (f.type == dict::FieldType::Text) {
        locator_->setMaxLength(f.width);
    } else if (locatesDates()) {
        locator_->setMaxLength(10);
        locator_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^[0-9]{0,2}(/[0-9]{0,2}(/[0-9]{0,4})?)?$")), locator_));
    } else {
        locator_->setMaxLength(20);
        locator_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(f.type == dict::FieldType::Real ? QStringLiteral("^-?[0-9]*\\.?[0-9]*$")
                                                               : QStringLiteral("^-?[0-9]*$")),
            locator_));
    }
    sizeEntry(locator_, locator_->maxLength());
}

void BrowseWindow::selectTab(int index) {
    if (index < 0 || index >= static_cast<int>(def_.tabs.size()) || index == tab_) return;
    if (tabs_->currentIndex() != index) {
        QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(index);
    }
    tab_ = index;
    // The highlighted row stays highlighted in the new order.
    const BrowseRows::Row* row = current();
    std::vector<char> record = row ? row->record : std::vector<char>{};
    std::int64_t rowId = row ? row->rowId : 0;
    rows_.setKey(keyOf(buffer_.def(), def_.tabs[static_cast<std::size_t>(index)]));
    setLocatorFor(index);
    if (row) reading(rows_.locateRow(record.data(), rowId));
    else reading(rows_.first());
    current_ = rows_.located();
    showWindow();
    // The key was chosen to look a row up by it: what is typed next goes to its locator.
    if (locator_->isVisibleTo(this)) locator_->setFocus(Qt::TabFocusReason);
    else view_->setFocus(Qt::TabFocusReason);
}

void BrowseWindow::locate(const QString& text) {
    if (rows_.key() < 0) return;
    std::string value = fromQt(text);
    if (locatesDates()) {
        auto day = parseDate(text);
        if (!day) return;  // not a whole date yet
        value = std::to_string(*day);
    }
    reading(rows_.locateValue(value));
    current_ = rows_.located();
    showWindow();
}

// A key's first field holds dates when it is a date field or a column shows it as a date.
bool BrowseWindow::locatesDates() const {
    if (rows_.key() < 0) return false;
    const auto& file = buffer_.def();
    int field = file.keys[static_cast<std::size_t>(rows_.key())].parts[0].field;
    if (file.fields[static_cast<std::size_t>(field)].type == dict::FieldType::Date) return true;
    for (const auto& c : def_.columns) {
        std::string_view p = c.picture;
        if (!p.empty() && p.front() == '@') p.remove_prefix(1);
        if (file.fieldIndex(c.field) == field && !p.empty() && (p.front() == 'd' || p.front() == 'D')) return true;
    }
    return false;
}

void BrowseWindow::fitCapacity() {
    int line = view_->verticalHeader()->defaultSectionSize();
    int height = view_->viewport()->height();
    int n = line > 0 ? std::max(1, height / line) : 1;
    if (n == rows_.capacity()) return;
    std::int64_t rowId = current() ? current()->rowId : 0;
    rows_.setCapacity(n);
    current_ = 0;
    showRow(rowId);
    showWindow();
}

const BrowseRows::Row* BrowseWindow::current() const {
    if (current_ < 0 || current_ >= static_cast<int>(rows_.rows().size())) return nullptr;
    return &rows_.rows()[static_cast<std::size_t>(current_)];
}

void BrowseWindow::setCurrentRow(int row) {
    int n = static_cast<int>(rows_.rows().size());
    current_ = n == 0 ? 0 : std::clamp(row, 0, n - 1);
    showWindow();
}

void BrowseWindow::showRow(std::int64_t rowId) {
    const auto& rows = rows_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].rowId == rowId) current_ = static_cast<int>(i);
}

void BrowseWindow::showWindow() {
    model_->windowChanged();
    int n = static_cast<int>(rows_.rows().size());
    current_ = n == 0 ? 0 : std::clamp(current_, 0, n - 1);
    if (n > 0) {
        QModelIndex index = model_->index(current_, 0);
        view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (!scroll_->isSliderDown()) {
        QSignalBlocker block(scroll_);
        scroll_->setValue(static_cast<int>(rows_.position() * kScrollRange + 0.5));
    }
    tellHighlighted();
    bool any = n > 0;
    select_->setEnabled(any);
    change_->setEnabled(any);
    delete_->setEnabled(any);
}

void BrowseWindow::moveBy(int delta) {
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

void BrowseWindow::pageBy(int pages) {
    if (rows_.empty()) return;
    int moved = rows_.scroll(pages * rows_.capacity());
    if (moved == 0) current_ = pages > 0 ? static_cast<int>(rows_.rows().size()) - 1 : 0;
    showWindow();
}

// A read of the list that the store refused: the list shows what it has, and says why.
void BrowseWindow::reading(const store::Status& status) {
    if (!status) showMessage(store::fileAccessMessage(buffer_.label(), status), this);
}

void BrowseWindow::toFirst() {
    reading(rows_.first());
    current_ = rows_.located();
    showWindow();
}

void BrowseWindow::toLast() {
    reading(rows_.last());
    current_ = rows_.located();
    showWindow();
}

void BrowseWindow::scrollAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: rows_.scroll(1); break;
    case QAbstractSlider::SliderSingleStepSub: rows_.scroll(-1); break;
    case QAbstractSlider::SliderPageStepAdd: rows_.scroll(rows_.capacity()); break;
    case QAbstractSlider::SliderPageStepSub: rows_.scroll(-rows_.capacity()); break;
    case QAbstractSlider::SliderToMinimum: reading(rows_.first()); current_ = rows_.located(); break;
    case QAbstractSlider::SliderToMaximum: reading(rows_.last()); current_ = rows_.located(); break;
    case QAbstractSlider::SliderMove:
        reading(rows_.locateFraction(static_cast<double>(scroll_->sliderPosition()) / kScrollRange));
        current_ = rows_.located();
        model_->windowChanged();
        showWindow();
        return;  // the thumb stays where the user holds it
    default: return;
    }
    showWindow();
    scroll_->setSliderPosition(static_cast<int>(rows_.position() * kScrollRange + 0.5));
}

bool BrowseWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        if (started_) fitCapacity();
        return false;
    }
    if (watched == view_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        int notches = wheel->angleDelta().y() / 120;
        if (notches != 0) {
            rows_.scroll(-notches * 3);
            showWindow();
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == locator_) {
        // The locator hands the moving keys to the list.
        switch (key->key()) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
            return eventFilter(view_, event);
        case Qt::Key_Return: case Qt::Key_Enter: activate(); return true;
        default: return false;
        }
    }
    if (watched != view_) return false;
    switch (key->key()) {
    case Qt::Key_Up: moveBy(-1); return true;
    case Qt::Key_Down: moveBy(1); return true;
    case Qt::Key_PageUp: pageBy(-1); return true;
    case Qt::Key_PageDown: pageBy(1); return true;
    case Qt::Key_Home: toFirst(); return true;
    case Qt::Key_End: toLast(); return true;
    case Qt::Key_Return: case Qt::Key_Enter: activate(); return true;
    case Qt::Key_Insert:
        if (insert_->isVisible()) insertRow();
        return true;
    case Qt::Key_Delete:
        if (delete_->isVisible()) deleteRow();
        return true;
    default: return false;
    }
}

void BrowseWindow::activate() {
    if (request_ == Request::Select) selectRow();
    else if (change_->isVisible()) changeRow();
}

void BrowseWindow::act(Request request) {
    if (!def_.form) return;
    if (request != Request::Insert) {
        const BrowseRows::Row* row = current();
        if (!row) return;
        if (!readRow(buffer_, rows_.key(), row->record, row->rowId)) {
            // Another station removed the row or moved it in this order: show the file as it is.
            reading(rows_.refresh());
            showWindow();
            return;
        }
    }
    Response answer = def_.form(request, buffer_);
    if (answer != Response::Completed) return;
    if (request == Request::Delete || !buffer_.hasRow()) {
        reading(rows_.refresh());
    } else {
        // The row just saved is highlighted, wherever the order puts it.
        reading(rows_.locateRow(buffer_.saveBuffer().data(), buffer_.rowId()));
        current_ = rows_.located();
    }
    showWindow();
}

void BrowseWindow::tellHighlighted() {
    if (!def_.highlighted) return;
    const BrowseRows::Row* row = current();
    def_.highlighted(row ? row->record.data() : nullptr);
}

void BrowseWindow::refresh() {
    reading(rows_.refresh());
    showWindow();
}

void BrowseWindow::insertRow() { act(Request::Insert); }
void BrowseWindow::changeRow() { act(Request::Change); }
void BrowseWindow::deleteRow() { act(Request::Delete); }

void BrowseWindow::selectRow() {
    if (request_ != Request::Select) return;
    const BrowseRows::Row* row = current();
    if (!row) return;
    if (!readRow(buffer_, rows_.key(), row->record, row->rowId)) {
        reading(rows_.refresh());
        showWindow();
        return;
    }
    response_ = Response::Completed;
    QDialog::accept();
}

void BrowseWindow::closeList() {
    response_ = request_ == Request::Select ? Response::Cancelled : Response::Completed;
    QDialog::done(QDialog::Rejected);
}

void BrowseWindow::reject() { closeList(); }

}  // namespace tova::ui
