#pragma once
// The one list widget: the rows of a data file (a BrowseRows window of them) in a table,
// moved through by the keys, the wheel and an optional scroll bar, placed by a locator, and
// running the file's update form on the highlighted row. A list window, a workspace's
// parent and child lists and the client workspace's tabs all embed it, each with its own
// caption, buttons and layout around it:
//
//   RowList(db, file, columns, filter, RowList::Keys::List)   a list of its own (BrowseWindow,
//       RangedList): Home/End go to the ends, a page key at an end moves the highlight there,
//       Enter and a double click run the list's action, Insert and Delete its buttons.
//   RowList(..., RowList::Keys::Panel)                         a list among a window's fields
//       (the client workspace): Ctrl+Home/End go to the ends, the page keys move the rows
//       only, Enter, Insert and Delete are left to the window.
//
// The list reads as many rows as its view shows (its window may give it more height than
// limitRows() asked for, never a blank band under its rows), keeps the highlighted row in
// sight when its size changes, and tells of another highlighted row
// (currentChanged) only when the row is another one or the list is empty, so that a list
// read again on the same row does not make what hangs on it read again.

#include <QAbstractTableModel>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/file.h"
#include "ui/browse_rows.h"
#include "ui/request.h"

class QLineEdit;
class QPushButton;
class QScrollBar;

namespace tova::ui {

struct BrowseColumn {
    std::string field;                  // "BRANCH_ID" or "BRA:BRANCH_ID"
    QString title;
    Qt::Alignment align = Qt::AlignLeft;
    // A display picture ("d06" for a long that holds a day number, "n-_12.2", "s20");
    // empty: the field's own form (texts as stored, dates dd/mm/yyyy, reals two decimals).
    std::string picture = {};
    // Own formatting of the column; the field then only names the column, and the picture,
    // when given, is the one the text is shown in (it sizes the column).
    std::function<QString(const void* record)> text = {};
};

// Colours of one cell, as RGB; nullopt keeps the list's own.
struct CellColours {
    std::optional<unsigned> text;
    std::optional<unsigned> background;
};
// The colours of a cell from its row's record, the column and whether it is highlighted.
using CellColouring = std::function<CellColours(const void* record, int column, bool selected)>;

// The window of rows, formatted by column.
class BrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    BrowseModel(const BrowseRows& rows, std::vector<BrowseColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString text(int row, int column) const;
    const std::vector<BrowseColumn>& columns() const { return columns_; }
    // Colours cells by their record; `highlighted` tells which row is the highlighted one.
    void setColouring(CellColouring colouring, std::function<int()> highlighted);
    // After the rows' window has moved.
    void windowChanged();

private:
    const BrowseRows& rows_;
    std::vector<BrowseColumn> columns_;
    std::vector<int> fields_;
    int shownRows_ = 0;
    CellColouring colouring_;
    std::function<int()> highlighted_;
};

// What a list's update form needs: the caller's record buffer on the list's file (the form
// gets it with the highlighted row read into it) and the form itself.
struct RowListForm {
    store::FileBase* buffer = nullptr;
    Procedure form;
    // A new row's linking fields (from a parent row), before the insert form opens.
    std::function<void(store::FileBase& row)> link;
    // Runs just before the form is called (globals the forms rely on).
    std::function<void(Request request)> beforeForm;
};

class RowList : public QWidget {
    Q_OBJECT
public:
    enum class Keys { List, Panel };
    // Which keys typed into a locator go to the list: none, the moving keys, or those and
    // Enter (the list's action).
    enum class LocatorKeys { None, Moving, MovingAndEnter };
    using Row = BrowseRows::Row;

    RowList(store::Database& db, const dict::FileDef& file, std::vector<BrowseColumn> columns, RowFilter filter,
            Keys keys, QWidget* parent = nullptr);
    ~RowList() override;

    // A vertical scroll bar beside the rows that shows and sets an estimated place in the file.
    void addScrollBar();
    // The height the list asks for: `preferred` rows, down to `fewest` when its window has
    // less room. It reads and shows as many rows as its view then holds.
    void limitRows(int preferred, int fewest);
    void setColouring(CellColouring colouring);
    // Where a failed read is reported (the file-error report through the window's prompter);
    // unset: nowhere. A move whose read fails keeps the rows shown and reports once.
    // The report answers true when the user asked to try again: the list then reads again.
    void setReadErrors(std::function<bool(const store::Status&)> report) { readErrors_ = std::move(report); }
    void setForm(RowListForm form) { form_ = std::move(form); }
    // For a file of wide rows: the list reads only the fields its columns show, the fields of
    // the file's keys and `others` (those its filter, its colouring and its columns' own texts
    // read), not whole rows (BrowseRows::readFields). The highlighted row is still given whole
    // to whoever uses it: currentRecord() and readCurrent() read it by its identity. Call
    // before the list first reads its rows. `keyFields` as for BrowseRows::readFields.
    void readShownFields(const std::vector<std::string>& others,
                         BrowseRows::KeyFields keyFields = BrowseRows::KeyFields::AllKeys);
    // The buttons that run the form, made and placed by the list's owner: the list offers
    // their keys and enables them by what it shows.
    void setButtons(QPushButton* insert, QPushButton* change, QPushButton* del);
    // What Enter and a double click do (unset: Change when its button is shown).
    void setEnterAction(std::function<void()> action) { enterAction_ = std::move(action); }
    // A locator entry that places the list at the first row whose locator field (the key's
    // first field after the range) begins with the text typed.
    void attachLocator(QLineEdit* locator, LocatorKeys keys);

    BrowseRows& rows() { return rows_; }
    const BrowseRows& rows() const { return rows_; }
    BrowseModel& model() { return *model_; }
    QTableView* view() const { return view_; }
    QScrollBar* scrollBar() const { return scroll_; }

    // Reading the rows: from the first or the last row, at a value typed into a locator, or
    // (reload) around the row highlighted before. Each shows the rows read.
    void toFirst();
    void toLast();
    void locate(const QString& text);
    void reload();
    // The next showing tells of the highlighted row even when it is the same row (the row
    // itself may have changed).
    void tellAgain() { toldRowId_ = -1; }
    // The rows were moved from outside (a range or key set, a locate): show them with the
    // row they located highlighted.
    void showLocated();
    // Whether the locator field holds day numbers (a date field, or a column shows it as one).
    bool locatesDates() const;

    // The moving keys.
    void moveBy(int rows);              // arrows: the highlight moves, the window follows
    void pageBy(int pages);             // page keys: the window moves a page
    void scrollAction(int action);

    // The highlighted row as the list read it (only the fields read, with a field list).
    const Row* current() const;
    // The highlighted row whole: as the list read it, or, when the list reads a field list,
    // read again whole by its identity (once for each showing of the list). Null when the list
    // is empty or the row is gone (another station removed it or changed its key values).
    const void* currentRecord();
    int currentIndex() const { return current_; }
    void setCurrentRow(int row);
    int rowCount() const { return static_cast<int>(rows_.rows().size()); }

    // Runs the form on the highlighted row (or a new one) and shows the row saved.
    void act(Request request);
    // Reads the highlighted row into the form's buffer so that its put and del reach it;
    // false (the list read again) when another station removed or moved it.
    bool readCurrent();
    // Shows the rows held, the highlight, the scroll bar and the buttons after a move.
    void showWindow();
    // Reports a read the store refused (or one the rows kept failing); the list shows what it
    // has. Told once until the list is next shown.
    void reading(const store::Status& status);
    // Reads as many rows as the view has room for (done on every resize of the view),
    // keeping the highlighted row in sight.
    void fitCapacity();

signals:
    // Another row is highlighted, or the list is empty.
    void currentChanged();
    // The rows or the highlight were shown again (every time).
    void shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class View;
    void announce();
    void enter();
    bool moveKey(int key, Qt::KeyboardModifiers modifiers);

    BrowseRows rows_;
    // The highlighted row read whole, for a list that reads a field list; wholeRowId_ 0: not
    // read since the list was last shown.
    std::unique_ptr<RecordHandle> whole_;
    std::int64_t wholeRowId_ = 0;
    Keys keys_;
    BrowseModel* model_ = nullptr;
    QTableView* view_ = nullptr;   // a View
    QScrollBar* scroll_ = nullptr;
    QLineEdit* locator_ = nullptr;
    LocatorKeys locatorKeys_ = LocatorKeys::None;
    QPushButton* insert_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* delete_ = nullptr;
    RowListForm form_;
    std::function<void()> enterAction_;
    std::function<bool(const store::Status&)> readErrors_;
    int current_ = 0;
    std::int64_t toldRowId_ = -1;
    bool opened_ = false;               // rows were read: the list shows them from now on
    bool told_ = false;                 // a failed read of this move was reported
};

}  // namespace tova::ui
