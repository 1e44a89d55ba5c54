#include "workspace/ui/record_list.h"

#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "ui/list_columns.h"

namespace tova::workspace::ui {

class RecordList::Model : public tova::ui::BrowseModel {
public:
    Model(RecordList& list, std::vector<tova::ui::BrowseColumn> columns)
        : tova::ui::BrowseModel(list.rows_, std::move(columns), &list), list_(list) {}

    QVariant data(const QModelIndex& index, int role) const override {
        if (index.isValid() && list_.colouring_ &&
            (role == Qt::ForegroundRole || role == Qt::BackgroundRole)) {
            const auto& rows = list_.rows_.rows();
            if (index.row() < static_cast<int>(rows.size())) {
                CellColours c = list_.colouring_(rows[static_cast<std::size_t>(index.row())].record.data(),
                                                 index.column(), index.row() == list_.current_);
                auto colour = role == Qt::ForegroundRole ? c.text : c.background;
                if (colour) return QColor::fromRgb(static_cast<QRgb>(*colour));
            }
        }
        return tova::ui::BrowseModel::data(index, role);
    }

private:
    RecordList& list_;
};

namespace {

// A list that prefers its full number of rows but can give up all but a few of them when
// its window has no room for more.
class ListView : public QTableView {
public:
    using QTableView::QTableView;
    void setPreferredHeight(int height) { preferredHeight_ = height; }
    QSize sizeHint() const override { return {QTableView::sizeHint().width(), preferredHeight_}; }

private:
    int preferredHeight_ = 0;
};

constexpr int kFewestRows = 3;

}  // namespace

RecordList::RecordList(store::Database& db, const dict::FileDef& file, std::vector<tova::ui::BrowseColumn> columns,
                       tova::ui::RowFilter filter, int visibleRows, QWidget* parent)
    : QWidget(parent), rows_(db, file, std::move(filter)), visibleRows_(visibleRows) {
    rows_.setCapacity(visibleRows);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ListView(this);
    view_ = view;
    model_ = new Model(*this, columns);
    view_->setModel(model_);
    tova::ui::fitColumns(*view_, file, columns);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->verticalHeader()->hide();
    view_->setTabKeyNavigation(false);
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    const int line = view_->verticalHeader()->defaultSectionSize();
    const int frame = view_->horizontalHeader()->sizeHint().height() + 4;
    view->setPreferredHeight(line * visibleRows + frame);
    view_->setMinimumHeight(line * std::min(visibleRows, kFewestRows) + frame);
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) { show(index.row()); });
    layout->addWidget(view_);
}

void RecordList::setKey(int key) { rows_.setKey(key); }
void RecordList::setRange(const void* record, int parts) { rows_.setRange(record, parts); }

void RecordList::attachLocator(QLineEdit* locator) {
    connect(locator, &QLineEdit::textEdited, this, [this](const QString& text) {
        reading(rows_.locateValue(text.toStdString()));
        show(rows_.located());
    });
}

void RecordList::reading(const store::Status& status) {
    if (!status && readErrors_) readErrors_(status);
}

void RecordList::toFirst() {
    reading(rows_.first());
    show(rows_.located());
}

void RecordList::toLast() {
    reading(rows_.last());
    show(rows_.located());
}

void RecordList::reload() {
    const void* r = current();
    if (!r) {
        toFirst();
        return;
    }
    std::vector<char> record(static_cast<const char*>(r), static_cast<const char*>(r) + rows_.file().recordSize);
    reading(rows_.locateRow(record.data(), currentRowId()));
    show(rows_.located());
}

void RecordList::moveBy(int delta) {
    int n = rowCount();
    if (n == 0) return;
    int target = current_ + delta;
    if (target < 0) {
        rows_.scroll(target);
        target = 0;
    } else if (target >= n) {
        rows_.scroll(target - n + 1);
        target = rowCount() - 1;
    }
    show(target);
}

const void* RecordList::current() const {
    const auto& rows = rows_.rows();
    if (current_ < 0 || current_ >= static_cast<int>(rows.size())) return nullptr;
    return rows[static_cast<std::size_t>(current_)].record.data();
}

std::int64_t RecordList::currentRowId() const {
    const auto& rows = rows_.rows();
    if (current_ < 0 || current_ >= static_cast<int>(rows.size())) return 0;
    return rows[static_cast<std::size_t>(current_)].rowId;
}

void RecordList::setCurrentRow(int row) { show(row); }

void RecordList::show(int row) {
    int n = rowCount();
    current_ = n == 0 ? 0 : std::clamp(row, 0, n - 1);
    model_->windowChanged();
    if (n > 0)
        view_->selectionModel()->setCurrentIndex(model_->index(current_, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Tell the window only when another row is highlighted (or the list emptied), so a
    // reload that lands on the same row does not recompute what hangs on it.
    std::int64_t id = currentRowId();
    if (id != lastRowId_ || n == 0) {
        lastRowId_ = id;
        emit currentChanged();
    }
}

// The list reads as many rows as it shows (never more than it was made for), keeping the
// highlighted row.
void RecordList::fitCapacity() {
    const int line = view_->verticalHeader()->defaultSectionSize();
    const int rows = std::clamp(line > 0 ? view_->viewport()->height() / line : visibleRows_, 1, visibleRows_);
    if (rows == rows_.capacity()) return;
    const void* r = current();
    std::vector<char> record;
    if (r) record.assign(static_cast<const char*>(r), static_cast<const char*>(r) + rows_.file().recordSize);
    const std::int64_t rowId = currentRowId();
    rows_.setCapacity(rows);
    if (!r) return;
    const auto& shown = rows_.rows();
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].rowId == rowId) {
            show(static_cast<int>(i));
            return;
        }
    reading(rows_.locateRow(record.data(), rowId));
    show(rows_.located());
}

bool RecordList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        fitCapacity();
        return false;
    }
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up: moveBy(-1); return true;
        case Qt::Key_Down: moveBy(1); return true;
        case Qt::Key_PageUp:
            rows_.scroll(-rows_.capacity());
            show(current_);
            return true;
        case Qt::Key_PageDown:
            rows_.scroll(rows_.capacity());
            show(current_);
            return true;
        case Qt::Key_Home:
            if (key->modifiers() & Qt::ControlModifier) {
                toFirst();
                return true;
            }
            break;
        case Qt::Key_End:
            if (key->modifiers() & Qt::ControlModifier) {
                toLast();
                return true;
            }
            break;
        default: break;
        }
    }
    if (watched == view_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        int steps = wheel->angleDelta().y() / 120;
        if (steps != 0) {
            rows_.scroll(-steps * 3);
            show(current_);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tova::workspace::ui
