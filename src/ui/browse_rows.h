#pragma once
// The rows a list shows: a window of consecutive rows of one data file in the order of one
// key, read a page at a time through the store's cursors. Nothing is read by row number
// and the file is never read whole: two cursors sit on the first and the last row of the
// window and step on from there, so moving through a file of a million rows costs what
// moving through one of a hundred does.
//
// Qt-free, so that paging can be checked without a window.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file.h"
#include "ui/record_handle.h"

namespace tova::ui {

// Which rows a list shows; rows it leaves out are stepped over.
using RowFilter = std::function<bool(const void* record)>;

// The usual filter: rows whose text field `field` holds `mark` (say STATUS "DEL") are left out.
RowFilter leaveOut(const dict::FileDef& file, std::string_view field, std::string mark);

// Reads into `file` exactly the row with identity `rowId`, whose record (for the key's
// values) is `record`, so that put() and del() act on it. `record` may be a row of a list that
// reads a field list (it holds every key's fields); `file`, reading whole rows, gets the row
// whole. Err::NotFound when another station removed it or changed its key values (`file` then
// holds `record` and no row).
store::Status readRow(store::FileBase& file, int key, const std::vector<char>& record, std::int64_t rowId);

class BrowseRows {
public:
    struct Row {
        std::vector<char> record;
        std::int64_t rowId = 0;
    };

    BrowseRows(store::Database& db, const dict::FileDef& file, RowFilter filter = {});

    const dict::FileDef& file() const { return file_; }
    store::Database& database() { return top_.database(); }
    int key() const { return key_; }
    // Changes the order (-1: record order); call first(), last() or locate() after it.
    // Clears the range.
    void setKey(int key);

    // Limits the rows to those whose first `parts` key components equal those of `record`
    // (say the client's quotations on CLIENT_ID of QLoa:By_Client, or a child list's rows
    // on every component of its key, taken from the parent row). The cursors start and stop
    // at the range's ends, so a client's ten rows cost ten reads whatever the file holds.
    // 0 parts (`record` may then be null): no range. Opens a closed list. Call first(),
    // last() or locate() after it.
    void setRange(const void* record, int parts);
    int rangeParts() const { return rangeParts_; }
    // A child list whose parent has no row: no rows at all, whatever is read, until
    // setKey() or setRange() opens it again.
    void setEmpty();
    bool closed() const { return closed_; }

    // The field list: from now on the rows are read with only `fields` and the fields of the
    // file's keys decoded (store::FileBase::readFields); the other fields of every row are
    // blank. For a list of wide rows that shows a few of their fields (the client list: seven
    // of a client's 96, not its 10,240-character remarks): name the fields the list shows and
    // those its filter and colouring test. Such a row is not whole: whoever needs the row
    // whole reads it by its identity (readRow). Empties the window: call first(), last() or a
    // locate after it. std::invalid_argument for a name the file does not have.
    // With KeyFields::ListKey only the fields of the key the list is in order of (and of the
    // file's first unique key, by which readRow() finds a row again) come with `fields`, not
    // those of the file's other keys: for a list whose every order's key fields are among
    // `fields` (a row's place in another order is then known) and whose rows range no other
    // list, such as the client list, whose branch code stands behind the 10,240 characters
    // of remarks.
    enum class KeyFields { AllKeys, ListKey };
    void readFields(const std::vector<std::string>& fields, KeyFields keyFields = KeyFields::AllKeys);
    bool readsAllFields() const { return fields_.empty(); }

    // A bound on a number field the store tests as it reads (store::FileBase::readBetween): the
    // list shows only the rows whose value of `field` lies from `low` to `high`, as though the
    // others were not in the file, and reads no row it leaves out, where a filter reads and
    // decodes them and reads a margin of rows for them (the client list's inactive clients).
    // readEveryRow() ends it. The window keeps the rows it shows until the next first(),
    // last(), locate or refresh(), which must come next (a list shown again around the row it
    // highlighted locates that row). std::invalid_argument for a name the file does not have
    // or a text field.
    void readBetween(std::string_view field, std::int64_t low, std::int64_t high);
    void readEveryRow();

    // How many rows the window holds (the lines the list has room for).
    int capacity() const { return capacity_; }
    void setCapacity(int rows);

    // Moves the window to the first rows, the last rows, or so that it starts at the first
    // row at or after the key values of `record` (ending at the last row when too few
    // follow). locateValue() does the same for a value of the key's first field typed
    // into a locator.
    store::Status first();
    store::Status last();
    store::Status locate(const void* record);
    store::Status locateValue(std::string_view value);
    // The same for one row: the row with the key values of `record` and the identity
    // `rowId` (or, when it is gone, the row that follows it).
    store::Status locateRow(const void* record, std::int64_t rowId);
    // Where in the window the row that first(), last() or a locate went to stands.
    int located() const { return located_; }
    // Moves the window by `delta` rows (negative: towards the start); returns how many it
    // moved, less than asked at either end of the file.
    int scroll(int delta);
    // Reads the window again from its first row (after a change to the file).
    store::Status refresh();

    const std::deque<Row>& rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }
    bool atStart() const;   // no row before the window
    bool atEnd() const;     // no row after the window

    // Where the window stands in the file, 0 (start) to 1 (end), estimated from the values
    // of the key's first field between the file's first and last rows; and the move to
    // such a place (a scroll bar dragged).
    double position();
    store::Status locateFraction(double fraction);

    // Rows read from the store since construction: what the window cost.
    std::int64_t rowsRead() const { return rowsRead_; }

    // A page read that failed is not the end of the rows: the window keeps the rows it has
    // read, the end not reached stays open (a later move reads on from there), and the failure
    // is kept until taken. first(), last(), the locates and refresh() answer it; scroll() and
    // setCapacity() only keep it. takeFailure() answers the first failure kept since it was last
    // called (success when none) and forgets it: the list says so once.
    store::Status takeFailure();

private:
    void applyFields(const std::vector<std::string>& fields, KeyFields keyFields);
    // The reads that go one way down the list (`Down`) or up it: one template each, so both
    // ways run the same steps, each way compiled on its own (no test of the way per row).
    template <bool Down>
    store::Found readStep(RecordHandle& cursor);
    template <bool Down>
    void fill();
    template <bool Down>
    store::Status openAtEnd();
    store::Found readNext(RecordHandle& cursor);
    store::Found readPrevious(RecordHandle& cursor);
    store::Found failed(store::Status status);   // keeps the failure; Found::Failed
    bool resync();
    int& overshoot(const RecordHandle& cursor) { return &cursor == &top_ ? topOvershoot_ : bottomOvershoot_; }
    Row take(const RecordHandle& cursor);
    void drop(Row&& row);
    void clearRows();
    void nothing();  // the window emptied, both ends reached
    int pageFor(int wanted) const;
    void sizePageToWindow(RecordHandle& cursor);
    void fillDown();
    void fillUp();
    void trimTo(int rows);
    void readEnds();
    bool inRange(const void* record) const;
    std::vector<char> rangeBound(bool high) const;

    const dict::FileDef& file_;
    RowFilter filter_;
    std::vector<std::string> fields_;   // the field list; empty: whole rows
    KeyFields keyFields_ = KeyFields::AllKeys;
    // The window's rows were read with the field list of the former key: they are not kept
    // for reuse (a field of that list only would stay in a reused row).
    bool formerList_ = false;
    int key_ = -1;
    int capacity_ = 20;
    RecordHandle top_;      // sits on the first row of the window
    RecordHandle bottom_;   // sits on the last row of the window
    // A read that finds no further row of the list has stepped the cursor over the rows it
    // left out (past the range's end, or filtered away up to the file's end): how many,
    // forward (+) or backward (-), so that the next read the other way steps back over them
    // first and the cursor reads on from the window's edge row again.
    int topOvershoot_ = 0, bottomOvershoot_ = 0;
    // A cursor failed to step onto the window's new edge row (after a row was dropped from
    // that end): the next move reads the window again from its first row (resync()).
    bool adrift_ = false;
    store::Status failure_;   // the first failed read not yet taken
    std::deque<Row> rows_;
    // Rows scrolled away, whose record buffers take() refills: showing a row then costs a
    // copy, not an allocation of a record.
    std::vector<Row> spare_;
    std::vector<char> seekValues_;  // locateRow()'s key values
    std::vector<char> probe_;       // locateValue()'s record
    bool probeBlank_ = false;       // probe_ is a blank record (outside a range)
    int located_ = 0;
    bool noneBefore_ = true;
    bool noneAfter_ = true;
    std::int64_t rowsRead_ = 0;
    int rangeParts_ = 0;
    std::vector<char> range_;
    bool closed_ = false;
    // The file's first and last rows in this order, for position().
    bool endsKnown_ = false;
    std::vector<char> firstRecord_, lastRecord_;
    std::int64_t firstRowId_ = 0, lastRowId_ = 0;
};

}  // namespace tova::ui
