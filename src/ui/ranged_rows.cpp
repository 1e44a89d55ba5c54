/*
 * Holds a window of consecutive records read through two cursors: top_ sits on the window's first
 * row and bottom_ on its last, and whatever adds or drops a row at one end moves that end's cursor
 * with it. The flags noneBefore_ and noneAfter_ record that an edge was reached, which stops
 * further reading that way. first(), last() and the locates discard the window and fill it again,
 * while scroll() shifts it. setRange() and setWhole() only change the limits, so one of the
 * placing calls must follow before the rows agree with them.
 */
#include "ui/ranged_rows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tova::ui {

RangedRows::RangedRows(store::Database& db, const dict::FileDef& file, int key)
    : file_(file), key_(key), top_(db, file), bottom_(db, file) {
    if (key < 0 || key >= static_cast<int>(file.keys.size())) throw std::out_of_range("a ranged list needs a key");
}

void RangedRows::setRange(const void* record) {
    mode_ = Mode::Range;
    const char* p = static_cast<const char*>(record);
    // The whole record is copied, so the caller may reuse its buffer for another parent row.
    range_.assign(p, p + file_.recordSize);
}

void RangedRows::setEmpty() {
    mode_ = Mode::Empty;
    rows_.clear();
    // With both edges marked as reached, the fills and scroll() read nothing.
    noneBefore_ = noneAfter_ = true;
    located_ = 0;
}

void RangedRows::setWhole() { mode_ = Mode::Whole; }

bool RangedRows::inRange(const void* record) const {
    if (mode_ != Mode::Range) return mode_ == Mode::Whole;
    for (const auto& part : file_.keys[static_cast<std::size_t>(key_)].parts) {
        const auto& f = file_.fields[static_cast<std::size_t>(part.field)];
        // The stored bytes are compared over the field's full width, so padding counts as part of
        // the value.
        if (std::memcmp(static_cast<const char*>(record) + f.offset, range_.data() + f.offset,
                        static_cast<std::size_t>(f.width)) != 0)
            return false;
    }
    return true;
}

// A cursor that reads past the end of the range steps back onto the range's last (or
// first) row, so that it always sits on the edge row of the window.
bool RangedRows::readNext(RecordHandle& cursor) {
    if (!cursor.next()) return false;
    ++rowsRead_;
    if (inRange(cursor.record())) return true;
    (void)cursor.previous();
    return false;
}

bool RangedRows::readPrevious(RecordHandle& cursor) {
    if (!cursor.previous()) return false;
    ++rowsRead_;
    if (inRange(cursor.record())) return true;
    (void)cursor.next();
    return false;
}

RangedRows::Row RangedRows::take(const RecordHandle& cursor) const {
    const char* p = static_cast<const char*>(cursor.record());
    return Row{std::vector<char>(p, p + file_.recordSize), cursor.rowId()};
}

void RangedRows::fillDown() {
    while (static_cast<int>(rows_.size()) < capacity_ && !noneAfter_) {
        if (readNext(bottom_)) rows_.push_back(take(bottom_));
        else noneAfter_ = true;
    }
}

void RangedRows::fillUp() {
    while (static_cast<int>(rows_.size()) < capacity_ && !noneBefore_) {
        if (readPrevious(top_)) rows_.push_front(take(top_));
        else noneBefore_ = true;
    }
}

// Each row dropped from the end takes bottom_ back one: cutting 12 rows to 10 makes two steps. The
// dropped rows still exist in the file, so the end no longer counts as reached.
void RangedRows::trimTo(int n) {
    while (static_cast<int>(rows_.size()) > n) {
        rows_.pop_back();
        readPrevious(bottom_);
        noneAfter_ = false;
    }
}

void RangedRows::setCapacity(int rows) {
    // At least one row is kept, because the cursors need an edge row to sit on. Spare room is
    // filled from below first, and from above only when the rows below run out.
    capacity_ = std::max(1, rows);
    if (rows_.empty()) return;
    trimTo(capacity_);
    fillDown();
    fillUp();
}

// Places both cursors on the first row at or after `values` (and, among rows of equal key
// values, at or after the identity `rowId`) and fills the window from there.
store::Status RangedRows::seekFrom(const std::vector<char>& values, std::int64_t rowId) {
    rows_.clear();
    located_ = 0;
    noneBefore_ = false;
    noneAfter_ = false;
    auto seek = [&](RecordHandle& cursor) -> bool {
        cursor.restoreBuffer(values);
        if (!cursor.set(key_)) return false;
        while (cursor.next()) {
            ++rowsRead_;
            if (!inRange(cursor.record())) return false;
            // Among rows of equal key with identities 3, 5 and 9, a search for 7 passes over 3 and
            // 5 and stops at 9. Had there been no 9, the first row of the next key would do
            // whatever its identity, provided it is in range.
            if (cursor.rowId() >= rowId) return true;
            bool sameKey = true;
            for (const auto& part : file_.keys[static_cast<std::size_t>(key_)].parts) {
                const auto& f = file_.fields[static_cast<std::size_t>(part.field)];
                if (std::memcmp(static_cast<const char*>(cursor.record()) + f.offset, values.data() + f.offset,
                                static_cast<std::size_t>(f.width)) != 0)
                    sameKey = false;
            }
            if (!sameKey) return true;
        }
        return false;
    };
    // Nothing lies at or after the place sought, so the window shows the final rows instead.
    if (!seek(top_) || !seek(bottom_)) return last();
    rows_.push_back(take(bottom_));
    fillDown();
    // Rows added above push the located row down by their number. With a capacity of 10 and 4 rows
    // from the located one to the end, six earlier rows go in front and located_ becomes 6.
    std::size_t below = rows_.size();
    fillUp();
    located_ = static_cast<int>(rows_.size() - below);
    return store::Status::success();
}

store::Status RangedRows::first() {
    if (mode_ == Mode::Empty) {
        setEmpty();
        return store::Status::success();
    }
    if (mode_ == Mode::Range) {
        auto st = seekFrom(range_, 0);
        // The search began at the range's own key values, so nothing in range precedes the first
        // row and no read is needed to learn it.
        noneBefore_ = true;
        return st;
    }
    rows_.clear();
    located_ = 0;
    noneBefore_ = true;
    noneAfter_ = false;
    if (auto st = top_.setFirst(key_); !st) return st;
    if (auto st = bottom_.setFirst(key_); !st) return st;
    if (!readNext(top_) || !readNext(bottom_)) {
        noneAfter_ = true;
        return store::Status::success();
    }
    rows_.push_back(take(bottom_));
    fillDown();
    return store::Status::success();
}

store::Status RangedRows::last() {
    rows_.clear();
    located_ = 0;
    noneAfter_ = true;
    noneBefore_ = false;
    if (mode_ == Mode::Empty) {
        noneBefore_ = true;
        return store::Status::success();
    }
    if (mode_ == Mode::Range) {
        // The range's last row: the last row at or before its key values.
        top_.restoreBuffer(range_);
        bottom_.restoreBuffer(range_);
        if (auto st = top_.set(key_); !st) return st;
        if (auto st = bottom_.set(key_); !st) return st;
    } else {
        if (auto st = top_.setLast(key_); !st) return st;
        if (auto st = bottom_.setLast(key_); !st) return st;
    }
    // Both cursors step onto the same last row; bottom_ then stays there while fillUp() walks top_
    // upwards.
    if (!readPrevious(top_) || !readPrevious(bottom_)) {
        noneBefore_ = true;
        return store::Status::success();
    }
    rows_.push_back(take(top_));
    fillUp();
    located_ = static_cast<int>(rows_.size()) - 1;
    return store::Status::success();
}

store::Status RangedRows::locateValue(std::string_view value) {
    if (mode_ != Mode::Whole) return first();
    std::vector<char> probe(file_.recordSize);
    // Only the key's first field gets the value; the other fields stay cleared for the search.
    file_.clear(probe.data());
    dict::setFieldText(file_, probe.data(), file_.keys[static_cast<std::size_t>(key_)].parts[0].field, value);
    return seekFrom(probe, 0);
}

store::Status RangedRows::locateRow(const void* record, std::int64_t rowId) {
    if (mode_ == Mode::Empty) return first();
    const char* p = static_cast<const char*>(record);
    // A row outside the present limits cannot be shown, so the list starts from its beginning.
    if (!inRange(record)) return first();
    return seekFrom(std::vector<char>(p, p + file_.recordSize), rowId);
}

int RangedRows::scroll(int delta) {
    if (rows_.empty() || delta == 0) return 0;
    int moved = 0;
    if (delta > 0) {
        // Rows are added below first and then as many as exceed the capacity leave the top. With
        // rows 1 to 10 shown, a scroll of 3 and only two more rows in the file, the window becomes
        // 3 to 12 and the result is 2, not 3.
        while (moved < delta && !noneAfter_) {
            if (readNext(bottom_)) {
                rows_.push_back(take(bottom_));
                ++moved;
            } else noneAfter_ = true;
        }
        while (static_cast<int>(rows_.size()) > capacity_) {
            rows_.pop_front();
            readNext(top_);
            noneBefore_ = false;
        }
    } else {
        while (moved < -delta && !noneBefore_) {
            if (readPrevious(top_)) {
                rows_.push_front(take(top_));
                ++moved;
            } else noneBefore_ = true;
        }
        trimTo(capacity_);
    }
    return moved;
}

store::Status RangedRows::refresh() {
    // A window at the start is read from the start again, so that a row newly added ahead of the
    // old first one appears. Elsewhere the old top row is sought, and if it is gone, the one after
    // it.
    if (rows_.empty() || noneBefore_) return first();
    Row top = rows_.front();
    auto st = locateRow(top.record.data(), top.rowId);
    located_ = 0;
    return st;
}

}  // namespace tova::ui
