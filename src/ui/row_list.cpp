/*
 * Shows a data file as a table that holds just a window of its rows, and runs the forms that
 * insert, change or delete them. BrowseRows reads and moves that window, BrowseModel turns its
 * records into cells, and RowList keeps current_, the highlighted row counted within the window.
 * Keys, wheel, scroll bar and locator move the rows or current_ and then end in showWindow, which
 * updates the table, scroll bar and buttons and tells listeners. A move's read failure goes
 * through reading, which reports it once. Pointers into the rows do not outlive a move, so code
 * that needs a record afterwards copies it.
 */
#include "ui/row_list.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <stdexcept>

#include "dictionary/picture.h"
#include "ui/field_binding.h"
#include "ui/list_columns.h"
#include "ui/shown_amount.h"

namespace tova::ui {
namespace {

// The scroll bar counts thousandths of the file and not rows: a position of 0.25 puts the thumb at
// 250.
constexpr int kScrollRange = 1000;

}  // namespace

// The model.

BrowseModel::BrowseModel(const BrowseRows& rows, std::vector<BrowseColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), columns_(std::move(columns)) {
    // Field names are looked up once, and fields_ keeps an index for each column in the same
    // order. An unknown name gives a negative index, which is let through just for a column with a
    // text function, because text() asks that function before it uses the index.
    for (const auto& c : columns_) {
        int f = rows_.file().fieldIndex(c.field);
        if (f < 0 && !c.text) throw std::invalid_argument("no field " + c.field + " in " + rows_.file().label);
        fields_.push_back(f);
    }
}

// The count is the one last told to the view and not the present size of rows_, which can change
// before windowChanged runs. Until then text() answers a row that is gone with an empty string.
int BrowseModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int BrowseModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// The column's own text function comes first, then its picture, then a plain form by field type.
// Without a picture a real number gets two decimals, so 3.5 shows as "3.50", and a date's day
// number goes through dateText.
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
        return shownNumber(dict::fieldReal(file, record, f), c.picture);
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
    if (colouring_ && (role == Qt::ForegroundRole || role == Qt::BackgroundRole) &&
        index.row() < static_cast<int>(rows_.rows().size())) {
        CellColours c = colouring_(rows_.rows()[static_cast<std::size_t>(index.row())].record.data(), index.column(),
                                   index.row() == highlighted_());
        // A colour the callback leaves unset falls through to the empty answer, and the view then
        // uses its ordinary colour.
        auto colour = role == Qt::ForegroundRole ? c.text : c.background;
        if (colour) return QColor::fromRgb(static_cast<QRgb>(*colour));
    }
    return {};
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(columns_.size()))
        return columns_[static_cast<std::size_t>(section)].title;
    return {};
}

void BrowseModel::setColouring(CellColouring colouring, std::function<int()> highlighted) {
    colouring_ = std::move(colouring);
    highlighted_ = std::move(highlighted);
}

// To be called after rows_ has changed. A different number of rows resets the model, which also
// drops the view's selection, so showWindow selects the row again; the same number just repaints
// the cells in place.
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

// The view: it asks for the width of its columns (every column in sight, as far as its
// window has room) and for the height of the rows the list prefers to show, when it has such
// a number, and can give up all but a few of them when its window has no room for more.

class RowList::View : public QTableView {
public:
    using QTableView::QTableView;
    // Zero, the starting value, means no preference and leaves the table's own height in sizeHint.
    void setPreferredHeight(int height) { preferredHeight_ = height; }
    QSize sizeHint() const override {
        QSize own = QTableView::sizeHint();
        own.setWidth(wholeColumnsWidth(*this));
        return preferredHeight_ > 0 ? QSize(own.width(), preferredHeight_) : own;
    }

private:
    int preferredHeight_ = 0;
};

// The list.

RowList::RowList(store::Database& db, const dict::FileDef& file, std::vector<BrowseColumn> columns, RowFilter filter,
                 Keys keys, QWidget* parent)
    : QWidget(parent), rows_(db, file, std::move(filter)), keys_(keys) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new View(this);
    // The model keeps a reference to rows_, so it reads the list's present window without a copy.
    model_ = new BrowseModel(rows_, std::move(columns), this);
    view_->setModel(model_);
    fitColumns(*view_, file, model_->columns());
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table holds just the rows of the window, so its own bar could not show a place in the
    // file; addScrollBar supplies one that does.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->verticalHeader()->hide();
    view_->setTabKeyNavigation(false);
    if (keys_ == Keys::List) {
        view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view_->horizontalHeader()->setStretchLastSection(true);
        view_->setProperty("tovaOwnEnter", true);   // Enter runs the list's action
        connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
            setCurrentRow(i.row());
            enter();
        });
    }
    layout->addWidget(view_, 1);
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& i) { setCurrentRow(i.row()); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        // showWindow sets current_ before it selects the row, so its own selection ends here. What
        // gets past this is a change of row made by the view itself.
        if (!i.isValid() || i.row() == current_) return;
        current_ = i.row();
        announce();
    });
    // Keys arrive at the view, but resize and wheel events arrive at its viewport, so both are
    // watched.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
}

RowList::~RowList() = default;

void RowList::addScrollBar() {
    if (scroll_) return;
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setRange(0, kScrollRange);
    scroll_->setPageStep(kScrollRange / 10);
    layout()->addWidget(scroll_);
    connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) { scrollAction(action); });
    // While the user holds the thumb showWindow leaves it alone; on release it is put where the
    // rows really are.
    connect(scroll_, &QScrollBar::sliderReleased, this, [this] { showWindow(); });
}

// Asks for room for the preferred number of rows and accepts as little as the fewest. With lines
// of 30 and a frame of 30, limitRows(10, 3) prefers a height of 330 and has a minimum of 120. The
// cast relies on the constructor having made view_ as a View.
void RowList::limitRows(int preferred, int fewest) {
    rows_.setCapacity(preferred);
    const int line = view_->verticalHeader()->defaultSectionSize();
    const int frame = view_->horizontalHeader()->sizeHint().height() + 4;
    static_cast<View*>(view_)->setPreferredHeight(line * preferred + frame);
    view_->setMinimumHeight(line * std::min(preferred, fewest) + frame);
}

void RowList::setColouring(CellColouring colouring) {
    // The highlighted row is asked for whenever a cell is coloured, so the model holds no copy
    // that could fall behind current_.
    model_->setColouring(std::move(colouring), [this] { return current_; });
}

// Limits the list to the fields it shows and those in others. A record in the window is then
// incomplete, so whole_ is made as a second buffer from which currentRecord serves the full row.
void RowList::readShownFields(const std::vector<std::string>& others, BrowseRows::KeyFields keyFields) {
    std::vector<std::string> fields = others;
    // A column with a text of its own may name no field of the file: its reads are in `others`.
    for (const auto& column : model_->columns())
        if (rows_.file().fieldIndex(column.field) >= 0) fields.push_back(column.field);
    rows_.readFields(fields, keyFields);
    whole_ = std::make_unique<RecordHandle>(rows_.database(), rows_.file());
}

void RowList::setButtons(QPushButton* insert, QPushButton* change, QPushButton* del) {
    insert_ = insert;
    change_ = change;
    delete_ = del;
}

void RowList::attachLocator(QLineEdit* locator, LocatorKeys keys) {
    locator_ = locator;
    locatorKeys_ = keys;
    // textEdited comes from the user's typing alone, so a text set by the program does not move
    // the list.
    connect(locator, &QLineEdit::textEdited, this, [this](const QString& t) { locate(t); });
    if (keys != LocatorKeys::None) locator->installEventFilter(this);
}

// A move that could not read says so once: the failure the move answered, or the one its rows
// kept (a scroll, a new size), each taken from the rows so that showing them tells it no more.
void RowList::reading(const store::Status& status) {
    store::Status kept = rows_.takeFailure();
    // The failure the move answered comes before the one the rows kept. The kept one has been
    // taken out by now in either case, so it cannot turn up again in a later move.
    const store::Status& failure = !status ? status : kept;
    if (failure.ok() || told_) return;
    told_ = true;
    // When the callback answers true the list is read again, from the event loop and not from
    // here, so the present move finishes first.
    if (readErrors_ && readErrors_(failure)) QTimer::singleShot(0, this, [this] { reload(); });
}

void RowList::toFirst() {
    reading(rows_.first());
    showLocated();
}

void RowList::toLast() {
    reading(rows_.last());
    showLocated();
}

void RowList::showLocated() {
    opened_ = true;
    current_ = rows_.located();
    showWindow();
}

// Moves to the row that fits the typed text in the current order; without a key there is no order
// to search. For a date the day number is searched for, so a half-typed date leaves the list where
// it is.
void RowList::locate(const QString& text) {
    if (rows_.key() < 0) return;
    std::string value = fromQt(text);
    if (locatesDates()) {
        auto day = parseDate(text);
        if (!day) return;  // not a whole date yet
        value = std::to_string(*day);
    }
    reading(rows_.locateValue(value));
    showLocated();
}

// Tells whether the locator's key part is a date. That part is the first one the range does not
// fix: with three parts and one fixed it is the second, and with all fixed there is none. A field
// of another type also counts when a column shows it with a date picture: "@d6" loses its @ and
// then starts with d.
bool RowList::locatesDates() const {
    if (rows_.key() < 0) return false;
    const auto& file = rows_.file();
    const auto& parts = file.keys[static_cast<std::size_t>(rows_.key())].parts;
    if (rows_.rangeParts() >= static_cast<int>(parts.size())) return false;
    int field = parts[static_cast<std::size_t>(rows_.rangeParts())].field;
    if (file.fields[static_cast<std::size_t>(field)].type == dict::FieldType::Date) return true;
    for (const auto& c : model_->columns()) {
        std::string_view p = c.picture;
        if (!p.empty() && p.front() == '@') p.remove_prefix(1);
        if (file.fieldIndex(c.field) == field && !p.empty() && (p.front() == 'd' || p.front() == 'D')) return true;
    }
    return false;
}

void RowList::reload() {
    const Row* row = current();
    if (!row) {
        toFirst();
        return;
    }
    // Copied, because row points into the window that locateRow reads anew.
    std::vector<char> record = row->record;
    reading(rows_.locateRow(record.data(), row->rowId));
    showLocated();
}

// Null when the window has no such row, as in an empty list. The pointer is good until the rows
// next change.
const RowList::Row* RowList::current() const {
    if (current_ < 0 || current_ >= static_cast<int>(rows_.rows().size())) return nullptr;
    return &rows_.rows()[static_cast<std::size_t>(current_)];
}

// When the window holds just some fields, the full row is read on the first request and kept under
// its row id; showWindow drops it by setting that id to 0. The pointer returned leads into the
// window or into the shared buffer, so it is not for keeping.
const void* RowList::currentRecord() {
    const Row* row = current();
    if (!row) return nullptr;
    if (!whole_) return row->record.data();   // the list reads whole rows
    if (wholeRowId_ != row->rowId) {
        // Cleared before the read, so that after a failure the half-filled buffer is not taken for
        // a row already held.
        wholeRowId_ = 0;
        auto st = readRow(*whole_, rows_.key(), row->record, row->rowId);
        if (!st) {
            // Gone: no row. Not read: no row either, and said (a read of its own, not a move's).
            if (!st.isNotFound() && readErrors_) readErrors_(st);
            return nullptr;
        }
        wholeRowId_ = row->rowId;
    }
    return whole_->record();
}

void RowList::setCurrentRow(int row) {
    current_ = row;
    showWindow();
}

// The list reads as many rows as it shows, keeping the highlighted row in sight.
void RowList::fitCapacity() {
    const int line = view_->verticalHeader()->defaultSectionSize();
    // As many as it has room for: a list given more height than it asked for fills it.
    const int n = line > 0 ? std::max(1, view_->viewport()->height() / line) : std::max(1, rows_.capacity());
    // The same count needs no new read, so small changes of height cost nothing: with lines of 30,
    // heights of 300 and 320 both give 10 rows.
    if (n == rows_.capacity()) return;
    const Row* row = current();
    // Copied before setCapacity, which may replace the rows this one lies in.
    std::vector<char> record = row ? row->record : std::vector<char>{};
    const std::int64_t rowId = row ? row->rowId : 0;
    rows_.setCapacity(n);
    if (!row) return;
    // After a failed read the window cannot be trusted to hold the row, so the search for it is
    // left out.
    if (auto st = rows_.takeFailure(); !st) {
        reading(st);
        showWindow();
        return;
    }
    const auto& shown = rows_.rows();
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].rowId == rowId) {
            setCurrentRow(static_cast<int>(i));
            return;
        }
    // The row is not in the resized window, so the file is searched for it by its record and row
    // id.
    reading(rows_.locateRow(record.data(), rowId));
    showLocated();
}

// The end of a move: callers have already changed rows_ and current_. The model is updated first,
// because the selection below needs indexes that match the new rows. current_ may come in out of
// range and is clamped, to 0 in an empty list.
void RowList::showWindow() {
    wholeRowId_ = 0;   // the rows may have been read again: so is the whole row, when asked
    model_->windowChanged();
    const auto columns = columnWidths(*view_);
    widenToValues(*view_);
    // The view's size hint rests on its column widths, so the layout is asked again just when
    // widening has changed them.
    if (columnWidths(*view_) != columns) view_->updateGeometry();
    int n = rowCount();
    current_ = n == 0 ? 0 : std::clamp(current_, 0, n - 1);
    if (n > 0)
        view_->selectionModel()->setCurrentIndex(model_->index(current_, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (scroll_ && !scroll_->isSliderDown()) {
        QSignalBlocker block(scroll_);
        scroll_->setValue(static_cast<int>(rows_.position() * kScrollRange + 0.5));
    }
    reading(store::Status::success());   // a read of this move that failed, told once
    // The move ends here, so the next one may report a failure again.
    told_ = false;
    if (change_) change_->setEnabled(n > 0);
    if (delete_) delete_->setEnabled(n > 0);
    if (insert_) insert_->setEnabled(!rows_.closed());   // a child list without a parent row takes no new row
    announce();
}

// shown goes out on each call, currentChanged when the row id differs from the one last told.
// Without a row it goes out each time, so listeners can clear what they show.
void RowList::announce() {
    emit shown();
    const Row* row = current();
    const std::int64_t id = row ? row->rowId : 0;
    if (id != toldRowId_ || !row) {
        toldRowId_ = id;
        emit currentChanged();
    }
}

// Within the window just the highlight moves; past an edge the rows scroll by the excess. With 10
// rows and the last one highlighted, moving by 1 gives target 10, scrolls by 10 - 10 + 1 = 1 and
// highlights the last row again.
void RowList::moveBy(int delta) {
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
    setCurrentRow(target);
}

void RowList::pageBy(int pages) {
    if (rows_.empty()) return;
    int moved = rows_.scroll(pages * rows_.capacity());
    // No movement means the window is already at that end of the file, so the highlight goes to
    // its outermost row. Otherwise it keeps its place in the window.
    if (moved == 0) current_ = pages > 0 ? rowCount() - 1 : 0;
    showWindow();
}

void RowList::scrollAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: rows_.scroll(1); break;
    case QAbstractSlider::SliderSingleStepSub: rows_.scroll(-1); break;
    case QAbstractSlider::SliderPageStepAdd: rows_.scroll(rows_.capacity()); break;
    case QAbstractSlider::SliderPageStepSub: rows_.scroll(-rows_.capacity()); break;
    case QAbstractSlider::SliderToMinimum: reading(rows_.first()); current_ = rows_.located(); break;
    case QAbstractSlider::SliderToMaximum: reading(rows_.last()); current_ = rows_.located(); break;
    case QAbstractSlider::SliderMove:
        // The thumb's place becomes a fraction of the file: 250 of 1000 asks for the rows at 0.25.
        reading(rows_.locateFraction(static_cast<double>(scroll_->sliderPosition()) / kScrollRange));
        current_ = rows_.located();
        showWindow();
        return;  // the thumb stays where the user holds it
    default: return;
    }
    showWindow();
    // After this signal Qt takes the slider position as the new value, so it is set to the rows'
    // real place in the file and not to a fixed step.
    scroll_->setSliderPosition(static_cast<int>(rows_.position() * kScrollRange + 0.5));
}

// Fills the form's buffer with the full highlighted row, read from the file at this moment. False
// means that the form must not open; a row that is gone or unreadable has then been dealt with and
// the list shown again.
bool RowList::readCurrent() {
    const Row* row = current();
    if (!row || !form_.buffer) return false;
    auto st = readRow(*form_.buffer, rows_.key(), row->record, row->rowId);
    if (st.isNotFound()) {
        // Another station removed the row or moved it in this order: show the file as it is.
        reading(rows_.refresh());
        showWindow();
        return false;
    }
    if (!st) {
        // The row could not be read: the form does not open on a row it has not got.
        reading(st);
        showWindow();
        return false;
    }
    return true;
}

// Prepares the buffer, runs the form on it, and shows the result if the form completed. A
// cancelled form leaves the list as it was.
void RowList::act(Request request) {
    if (!form_.form || !form_.buffer) return;
    store::FileBase& buffer = *form_.buffer;
    if (request == Request::Insert) {
        // In a list bound by a range or a link the new row starts empty, and link then fills in
        // its part; clearing afterwards would wipe that out. Otherwise the buffer goes to the form
        // as it stands.
        if (rows_.rangeParts() > 0 || form_.link) {
            buffer.clear();
            if (form_.link) form_.link(buffer);
        }
    } else if (!readCurrent()) {
        return;
    }
    if (form_.beforeForm) form_.beforeForm(request);
    Response answer = form_.form(request, buffer);
    if (answer != Response::Completed) return;
    // After a delete, or when the buffer holds no row, there is nothing to look for, so the window
    // is just read again.
    if (request == Request::Delete || !buffer.hasRow()) {
        reading(rows_.refresh());
    } else {
        // The row just saved is highlighted, wherever the order puts it.
        reading(rows_.locateRow(buffer.saveBuffer().data(), buffer.rowId()));
        current_ = rows_.located();
    }
    toldRowId_ = -1;   // the row may have changed: what hangs on it is read again
    showWindow();
}

// An action set for Enter takes the place of the change form. Without one, Enter works only while
// the Change button is visible, so hiding the button turns the key off too.
void RowList::enter() {
    if (enterAction_) enterAction_();
    else if (change_ && change_->isVisible()) act(Request::Change);
}

// The moving keys of the list; false for a key it leaves to the window.
bool RowList::moveKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool list = keys_ == Keys::List;
    switch (key) {
    case Qt::Key_Up: moveBy(-1); return true;
    case Qt::Key_Down: moveBy(1); return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int pages = key == Qt::Key_PageDown ? 1 : -1;
        if (list) {
            pageBy(pages);
        } else {
            // Here the highlight keeps its place even at the end of the file, where pageBy would
            // move it to the outermost row.
            rows_.scroll(pages * rows_.capacity());
            showWindow();
        }
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        // Inside a window of fields plain Home and End stay the view's own.
        if (!list && !(modifiers & Qt::ControlModifier)) return false;
        if (key == Qt::Key_Home) toFirst();
        else toLast();
        return true;
    default: return false;
    }
}

bool RowList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        fitCapacity();
        return false;
    }
    if (watched == view_->viewport() && event->type() == QEvent::Wheel) {
        // One wheel notch is 120 units and moves three rows: an upward turn of 240 is two notches
        // and scrolls by -6. Less than a notch moves nothing, yet the event is still consumed so
        // that the table does not scroll itself.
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
        // The locator hands the moving keys (and Enter, where it chooses the row found) to the list.
        switch (key->key()) {
        case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
            return moveKey(key->key(), key->modifiers());
        case Qt::Key_Return: case Qt::Key_Enter:
            if (locatorKeys_ != LocatorKeys::MovingAndEnter) return false;
            enter();
            return true;
        // Other keys stay with the locator, so Home and End move its text cursor and not the list.
        default: return false;
        }
    }
    if (watched != view_) return false;
    if (moveKey(key->key(), key->modifiers())) return true;
    if (keys_ != Keys::List) return false;
    switch (key->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: enter(); return true;
    case Qt::Key_Insert:
        if (insert_ && insert_->isVisible()) act(Request::Insert);
        // The key is used up even when the button is missing or hidden, so it does nothing then;
        // Delete below follows the same rule.
        return true;
    case Qt::Key_Delete:
        if (delete_ && delete_->isVisible()) act(Request::Delete);
        return true;
    default: return false;
    }
}

}  // namespace tova::ui
