#pragma once
// The rows a child list shows: a window of consecutive rows of one data file in the order
// of one key, limited to the rows whose key values equal those of a parent row (the
// invoices of the supplier highlighted above, say). The cursors are placed on the range's
// first row by key and stop at its last, so a list ranged to a few rows of a file of a
// million reads those few rows only. Without a range it is the whole file in key order,
// with a locator on the key's first field.
//
// Qt-free, so that ranging can be checked without a window.

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "store/file.h"
#include "ui/browse_rows.h"
#include "ui/record_handle.h"

namespace tova::ui {

class RangedRows {
public:
    using Row = BrowseRows::Row;

    RangedRows(store::Database& db, const dict::FileDef& file, int key);

    const dict::FileDef& file() const { return file_; }
    int key() const { return key_; }

    // Limits the rows to those whose key values equal those of `record`; every call of
    // first(), scroll() and the locates keeps within them.
    void setRange(const void* record);
    // No parent row: the list shows nothing.
    void setEmpty();
    // The whole file.
    void setWhole();
    bool ranged() const { return mode_ == Mode::Range; }
    bool closed() const { return mode_ == Mode::Empty; }

    int capacity() const { return capacity_; }
    void setCapacity(int rows);

    store::Status first();
    store::Status last();
    // The first row at or after `value` of the key's first field (whole file only).
    store::Status locateValue(std::string_view value);
    // The row with these key values and identity, or the one after it.
    store::Status locateRow(const void* record, std::int64_t rowId);
    int located() const { return located_; }
    int scroll(int delta);
    store::Status refresh();

    const std::deque<Row>& rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }
    bool atStart() const { return noneBefore_; }
    bool atEnd() const { return noneAfter_; }
    std::int64_t rowsRead() const { return rowsRead_; }

private:
    enum class Mode { Empty, Whole, Range };
    bool inRange(const void* record) const;
    bool readNext(RecordHandle& cursor);
    bool readPrevious(RecordHandle& cursor);
    Row take(const RecordHandle& cursor) const;
    void fillDown();
    void fillUp();
    void trimTo(int rows);
    store::Status seekFrom(const std::vector<char>& values, std::int64_t rowId);

    const dict::FileDef& file_;
    int key_;
    Mode mode_ = Mode::Empty;
    std::vector<char> range_;
    int capacity_ = 10;
    RecordHandle top_;
    RecordHandle bottom_;
    std::deque<Row> rows_;
    int located_ = 0;
    bool noneBefore_ = true;
    bool noneAfter_ = true;
    std::int64_t rowsRead_ = 0;
};

}  // namespace tova::ui
