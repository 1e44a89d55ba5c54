#include "ui/browse_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "store/key_order.h"
#include "store/read_frame.h"

namespace tova::ui {
namespace {

bool keyValuesEqual(const dict::FileDef& file, int key, const void* a, const void* b) {
    for (const auto& part : file.keys[static_cast<std::size_t>(key)].parts) {
        const auto& f = file.fields[static_cast<std::size_t>(part.field)];
        if (std::memcmp(static_cast<const char*>(a) + f.offset, static_cast<const char*>(b) + f.offset,
                        static_cast<std::size_t>(f.width)) != 0)
            return false;
    }
    return true;
}

// Texts are placed on a line by their bytes after the prefix the two ends share: the
// first seven bytes as the digits of a fraction in base 256 (the store orders texts by
// their bytes).
constexpr int kTextDigits = 7;

double textScalar(std::string_view text, std::size_t prefix) {
    double v = 0, scale = 1.0 / 256;
    for (std::size_t i = prefix; i < text.size() && i < prefix + kTextDigits; ++i) {
        v += static_cast<unsigned char>(text[i]) * scale;
        scale /= 256;
    }
    return v;
}

std::string textOf(double scalar, std::string_view prefix) {
    std::string out(prefix);
    for (int i = 0; i < kTextDigits; ++i) {
        scalar *= 256;
        double digit = std::floor(scalar);
        scalar -= digit;
        int b = static_cast<int>(std::clamp(digit, 0.0, 255.0));
        if (b == 0) break;
        out += static_cast<char>(b);
    }
    return out;
}

}  // namespace

RowFilter leaveOut(const dict::FileDef& file, std::string_view field, std::string mark) {
    int f = file.fieldIndex(field);
    if (f < 0) throw std::invalid_argument("no field " + std::string(field) + " in " + file.label);
    return [&file, f, mark = std::move(mark)](const void* record) { return dict::fieldText(file, record, f) != mark; };
}

store::Status readRow(store::FileBase& file, int key, const std::vector<char>& record, std::int64_t rowId) {
    const auto& def = file.def();
    // Never leave the handle on another row: a put() would reach the wrong one. A read that
    // failed is the caller's failure, not a row that is gone.
    auto notRead = [&](store::Status st) {
        file.clear();
        file.restoreBuffer(record);
        return st;
    };
    auto notFound = [&] { return notRead(store::Status::error(store::Err::NotFound)); };
    // A unique key finds the row at once.
    for (std::size_t k = 0; k < def.keys.size(); ++k) {
        if (!def.keys[k].unique) continue;
        file.restoreBuffer(record);
        auto st = file.get(static_cast<int>(k));
        if (st.failed()) return notRead(std::move(st));
        if (st && file.rowId() == rowId) return store::Status::success();
        return notFound();
    }
    // Otherwise step through the rows with the same key values (the store orders them by
    // their identity), or through the file in record order.
    file.restoreBuffer(record);
    if (auto st = key >= 0 ? file.set(key) : file.setFileOrder(); !st) return notRead(std::move(st));
    for (;;) {
        auto st = file.next();
        if (st.isEndOfFile()) break;
        if (!st) return notRead(std::move(st));
        if (file.rowId() == rowId) return store::Status::success();
        if (file.rowId() > rowId) break;
        if (key >= 0 && !keyValuesEqual(def, key, file.saveBuffer().data(), record.data())) break;
    }
    return notFound();
}

BrowseRows::BrowseRows(store::Database& db, const dict::FileDef& file, RowFilter filter)
    : file_(file), filter_(std::move(filter)), top_(db, file), bottom_(db, file) {}

void BrowseRows::readFields(const std::vector<std::string>& fields, KeyFields keyFields) {
    applyFields(fields, keyFields);   // a name the file does not have is refused before anything changes
    fields_ = fields;
    keyFields_ = keyFields;
    nothing();
    endsKnown_ = false;
}

// Both cursors read the same list, so that one can be placed on the other's row. A list of
// its key's fields holds the first unique key's too: readRow() finds a listed row by them.
void BrowseRows::applyFields(const std::vector<std::string>& fields, KeyFields keyFields) {
    if (fields.empty()) return;
    std::vector<std::string> names = fields;
    const bool listKey = keyFields == KeyFields::ListKey && key_ >= 0;
    if (listKey) {
        for (const auto& key : file_.keys) {
            if (!key.unique) continue;
            for (const auto& part : key.parts) names.push_back(file_.fields[static_cast<std::size_t>(part.field)].name);
            break;
        }
    }
    for (RecordHandle* cursor : {&top_, &bottom_}) {
        auto st = listKey ? cursor->readFieldsByKey(key_, names) : cursor->readFields(names);
        if (!st) throw std::invalid_argument(st.detail);
    }
    spare_.clear();   // rows kept for reuse, read with another list
    formerList_ = !rows_.empty();
}

void BrowseRows::readBetween(std::string_view field, std::int64_t low, std::int64_t high) {
    for (RecordHandle* cursor : {&top_, &bottom_})
        if (auto st = cursor->readBetween(field, low, high); !st) throw std::invalid_argument(st.detail);
}

void BrowseRows::readEveryRow() {
    for (RecordHandle* cursor : {&top_, &bottom_}) cursor->readEveryRow();
}

void BrowseRows::setKey(int key) {
    if (key < -1 || key >= static_cast<int>(file_.keys.size())) throw std::out_of_range("no such key");
    const bool otherKey = key != key_;
    key_ = key;
    rangeParts_ = 0;
    range_.clear();
    closed_ = false;
    endsKnown_ = false;
    if (otherKey && keyFields_ == KeyFields::ListKey) applyFields(fields_, keyFields_);
}

void BrowseRows::setRange(const void* record, int parts) {
    if (parts > 0 && (key_ < 0 || parts > static_cast<int>(file_.keys[static_cast<std::size_t>(key_)].parts.size())))
        throw std::out_of_range("range longer than the key");
    rangeParts_ = std::max(0, parts);
    if (rangeParts_ > 0) range_.assign(static_cast<const char*>(record), static_cast<const char*>(record) + file_.recordSize);
    else range_.clear();
    closed_ = false;
    endsKnown_ = false;
}

void BrowseRows::setEmpty() {
    closed_ = true;
    nothing();
}

void BrowseRows::nothing() {
    clearRows();
    located_ = 0;
    noneBefore_ = noneAfter_ = true;
}

bool BrowseRows::inRange(const void* record) const {
    return rangeParts_ == 0 || store::compareKeyParts(file_, key_, rangeParts_, record, range_.data()) == 0;
}

// The range's values with every later key component at its lowest (or highest) value in
// the key's order: where the range starts (or ends).
std::vector<char> BrowseRows::rangeBound(bool high) const {
    std::vector<char> bound = range_;
    store::keyPartsAtEnd(file_, key_, rangeParts_, bound.data(), high);
    return bound;
}

// A failed step leaves the cursor where it was (the store reads the page again on the next
// step): the rows it stepped over before it count as overshoot, so that a later read either way
// starts from the window's edge row again.
// The overshoot counts down the list: a read down steps back over a negative one first, a
// read up over a positive one.
template <bool Down>
store::Found BrowseRows::readStep(RecordHandle& cursor) {
    constexpr int way = Down ? 1 : -1;
    auto step = [&cursor] { return Down ? cursor.next() : cursor.previous(); };
    int& over = overshoot(cursor);
    for (; over * way < 0; over += way)
        if (auto st = step(); !st) return failed(std::move(st));
    int stepped = 0;
    for (;;) {
        auto st = step();
        if (st.isEndOfFile()) break;
        if (!st) {
            over += way * stepped;
            return failed(std::move(st));
        }
        ++rowsRead_;
        ++stepped;
        if (!inRange(cursor.record())) break;
        if (!filter_ || filter_(cursor.record())) {
            over = 0;   // on the row read: the window's new edge
            return store::Found::Row;
        }
    }
    over += way * stepped;
    return store::Found::NoRow;
}

store::Found BrowseRows::readNext(RecordHandle& cursor) { return readStep<true>(cursor); }

store::Found BrowseRows::readPrevious(RecordHandle& cursor) { return readStep<false>(cursor); }

store::Found BrowseRows::failed(store::Status status) {
    if (failure_.ok()) failure_ = std::move(status);
    return store::Found::Failed;
}

store::Status BrowseRows::takeFailure() { return std::exchange(failure_, store::Status::success()); }

// A cursor that failed to step inwards (onto the window's new edge row after one was dropped)
// is not on that row: the window is read again from its first row before it moves on. The rows
// shown stay when that read fails too.
bool BrowseRows::resync() {
    if (!adrift_ || rows_.empty()) return true;
    std::deque<Row> kept = rows_;
    const bool before = noneBefore_, after = noneAfter_;
    const int located = located_;
    Row top = rows_.front();
    if (locateRow(top.record.data(), top.rowId)) {
        located_ = located;
        return true;
    }
    for (auto& row : rows_) drop(std::move(row));
    rows_ = std::move(kept);
    noneBefore_ = before;
    noneAfter_ = after;
    located_ = located;
    adrift_ = true;
    return false;
}

BrowseRows::Row BrowseRows::take(const RecordHandle& cursor) {
    Row row;
    if (!spare_.empty()) {
        row = std::move(spare_.back());
        spare_.pop_back();
    }
    if (fields_.empty()) {
        const char* p = static_cast<const char*>(cursor.record());
        row.record.assign(p, p + file_.recordSize);
    } else {
        // Only the fields read are copied: the others are blank in every row of the list,
        // whatever a seek left in the cursor's buffer.
        if (row.record.size() != file_.recordSize) {
            row.record.resize(file_.recordSize);
            file_.clear(row.record.data());
        }
        cursor.copyFieldsRead(row.record.data());
    }
    row.rowId = cursor.rowId();
    return row;
}

void BrowseRows::drop(Row&& row) {
    if (!formerList_ && static_cast<int>(spare_.size()) < capacity_) spare_.push_back(std::move(row));
}

void BrowseRows::clearRows() {
    for (auto& row : rows_) drop(std::move(row));
    rows_.clear();
    formerList_ = false;
    // The cursors are placed afresh after this.
    topOvershoot_ = bottomOvershoot_ = 0;
    adrift_ = false;
}

// The page a cursor reads for `wanted` rows of the window. A list that leaves rows out (say
// inactive clients) reads an eighth more, and one, for them: a further read of the store
// costs more than decoding a few rows.
int BrowseRows::pageFor(int wanted) const { return filter_ ? wanted + wanted / 8 + 1 : wanted; }

// When the cursor must read from the store to fill the window, it reads the rows the window
// still has room for, not a page of rows that would not be shown. Rows left out beyond the
// margin cost a further read of the same kind.
void BrowseRows::sizePageToWindow(RecordHandle& cursor) {
    const int wanted = capacity_ - static_cast<int>(rows_.size());
    if (wanted > 0 && cursor.pageUsedUp()) cursor.sizeNextPage(pageFor(wanted));
}

// A read that fails stops the filling: the window keeps the rows it has, and the end not
// reached is not taken for the end of the list.
template <bool Down>
void BrowseRows::fill() {
    RecordHandle& edge = Down ? bottom_ : top_;
    bool& noneBeyond = Down ? noneAfter_ : noneBefore_;
    while (static_cast<int>(rows_.size()) < capacity_ && !noneBeyond) {
        sizePageToWindow(edge);
        const auto found = readStep<Down>(edge);
        if (found == store::Found::Failed) return;
        if (found != store::Found::Row) noneBeyond = true;
        else if constexpr (Down) rows_.push_back(take(edge));
        else rows_.push_front(take(edge));
    }
}

void BrowseRows::fillDown() { fill<true>(); }

void BrowseRows::fillUp() { fill<false>(); }

void BrowseRows::trimTo(int n) {
    while (static_cast<int>(rows_.size()) > n) {
        drop(std::move(rows_.back()));
        rows_.pop_back();
        noneAfter_ = false;
        // The bottom cursor steps back onto the new last row; a cursor that could not is adrift.
        if (!adrift_ && readPrevious(bottom_) != store::Found::Row) adrift_ = true;
    }
}

void BrowseRows::setCapacity(int rows) {
    capacity_ = std::max(1, rows);
    if (rows_.empty()) return;
    store::ReadFrame frame(database());
    if (!resync()) return;
    trimTo(capacity_);
    if (adrift_ && !resync()) return;
    fillDown();
    fillUp();
}

// A window is read by one cursor in one page the size of the window; the other cursor is
// placed on the window's far row without reading it again.
// The window opened at the list's top (`Down`: read from the first row down) or at its
// bottom (read from the last row up, the located row the last).
template <bool Down>
store::Status BrowseRows::openAtEnd() {
    if (closed_) {
        nothing();
        return store::Status::success();
    }
    store::ReadFrame frame(database());
    clearRows();
    located_ = 0;
    RecordHandle& reader = Down ? bottom_ : top_;
    RecordHandle& other = Down ? top_ : bottom_;
    bool& noneBeyond = Down ? noneAfter_ : noneBefore_;
    (Down ? noneBefore_ : noneAfter_) = true;
    noneBeyond = false;
    if (rangeParts_ > 0) {
        reader.restoreBuffer(rangeBound(!Down));
        if (auto st = reader.set(key_); !st) return st;
    } else if (auto st = Down ? reader.setFirst(key_) : reader.setLast(key_); !st) {
        return st;
    }
    reader.sizeNextPage(pageFor(capacity_));
    const auto found = readStep<Down>(reader);
    if (found != store::Found::Row) {
        noneBeyond = found == store::Found::NoRow;
        return failure_;
    }
    if (auto st = other.placeOn(reader); !st) return st;
    rows_.push_back(take(reader));
    fill<Down>();
    if (!Down) located_ = static_cast<int>(rows_.size()) - 1;
    return failure_;
}

store::Status BrowseRows::first() { return openAtEnd<true>(); }

store::Status BrowseRows::last() { return openAtEnd<false>(); }

store::Status BrowseRows::locate(const void* record) { return locateRow(record, 0); }

store::Status BrowseRows::locateRow(const void* record, std::int64_t rowId) {
    if (closed_) {
        nothing();
        return store::Status::success();
    }
    // The rows from the place on and those above it are two reads of one moment.
    store::ReadFrame frame(database());
    if (key_ < 0) {
        // Record order has no key values to aim at: step down to the row (files listed in
        // record order are small).
        if (auto st = first(); !st) return st;
        while (!rows_.empty() && rows_[static_cast<std::size_t>(located_)].rowId < rowId) {
            if (located_ + 1 < static_cast<int>(rows_.size())) ++located_;
            else if (scroll(1) != 1) break;
            else located_ = static_cast<int>(rows_.size()) - 1;
        }
        return failure_;
    }
    clearRows();
    noneBefore_ = false;
    noneAfter_ = false;
    located_ = 0;
    // The caller's record is read from, not copied (a wide record costs a copy each time).
    const void* values = record;
    if (rangeParts_ > 0 && !inRange(values)) {
        // A place outside the range: its start.
        seekValues_ = rangeBound(false);
        values = seekValues_.data();
        rowId = 0;
    }
    // bottom_ reads the row sought and the window below it in one page; top_ is placed on
    // that row and turns to read the rows above it, as many as the window has room for.
    std::memcpy(bottom_.record(), values, file_.recordSize);
    if (auto st = bottom_.set(key_); !st) return st;
    bottom_.sizeNextPage(pageFor(capacity_));
    // Rows with equal key values come in the order of their identity: step over those
    // before the one wanted.
    bool found = false;
    auto read = store::Found::Row;
    while (!found && (read = readNext(bottom_)) == store::Found::Row)
        found = bottom_.rowId() >= rowId || !keyValuesEqual(file_, key_, bottom_.record(), values);
    if (read == store::Found::Failed) return failure_;   // no rows read: none to show
    if (!found) return last();  // nothing at or after the values
    if (auto st = top_.placeOn(bottom_); !st) return st;
    rows_.push_back(take(bottom_));
    fillDown();
    std::size_t below = rows_.size();
    fillUp();
    located_ = static_cast<int>(rows_.size() - below);
    return failure_;
}

store::Status BrowseRows::locateValue(std::string_view value) {
    if (key_ < 0) return first();
    // In a range the locator works on the first key component after it.
    const auto& parts = file_.keys[static_cast<std::size_t>(key_)].parts;
    if (rangeParts_ >= static_cast<int>(parts.size())) return first();
    const int field = parts[static_cast<std::size_t>(rangeParts_)].field;
    if (rangeParts_ > 0) {
        probe_ = rangeBound(false);
        probeBlank_ = false;
        dict::setFieldText(file_, probe_.data(), field, value);
        return locate(probe_.data());
    }
    // Outside a range the record sought is blank but for the value. It is blanked once and
    // the field given its blank bytes back after each locate: blanking a wide record (a
    // client's 11,424 bytes) every time cost a tenth of a locator's jump.
    if (!probeBlank_) {
        probe_.resize(static_cast<std::size_t>(file_.recordSize));
        file_.clear(probe_.data());
        probeBlank_ = true;
    }
    const auto& f = file_.fields[static_cast<std::size_t>(field)];
    char* at = probe_.data() + f.offset;
    const std::string blank(at, static_cast<std::size_t>(f.width));
    dict::setFieldText(file_, probe_.data(), field, value);
    auto st = locate(probe_.data());
    std::memcpy(at, blank.data(), blank.size());
    return st;
}

int BrowseRows::scroll(int delta) {
    if (rows_.empty() || delta == 0) return 0;
    store::ReadFrame frame(database());
    if (!resync()) return 0;
    int moved = 0;
    if (delta > 0) {
        while (moved < delta && !noneAfter_) {
            const auto found = readNext(bottom_);
            if (found == store::Found::Failed) break;
            if (found == store::Found::Row) {
                rows_.push_back(take(bottom_));
                ++moved;
            } else noneAfter_ = true;
        }
        while (static_cast<int>(rows_.size()) > capacity_) {
            drop(std::move(rows_.front()));
            rows_.pop_front();
            noneBefore_ = false;
            // The top cursor steps onto the new first row; a cursor that could not is adrift.
            if (!adrift_ && readNext(top_) != store::Found::Row) adrift_ = true;
        }
    } else {
        while (moved < -delta && !noneBefore_) {
            const auto found = readPrevious(top_);
            if (found == store::Found::Failed) break;
            if (found == store::Found::Row) {
                rows_.push_front(take(top_));
                ++moved;
            } else noneBefore_ = true;
        }
        trimTo(capacity_);
    }
    return moved;
}

store::Status BrowseRows::refresh() {
    endsKnown_ = false;
    if (rows_.empty() || noneBefore_) return first();
    Row top = rows_.front();
    auto st = locateRow(top.record.data(), top.rowId);
    located_ = 0;
    return st;
}

bool BrowseRows::atStart() const { return noneBefore_; }
bool BrowseRows::atEnd() const { return noneAfter_; }

void BrowseRows::readEnds() {
    if (endsKnown_) return;
    store::ReadFrame frame(database());
    RecordHandle probe(top_.database(), file_);
    if (!fields_.empty()) (void)probe.readFields(fields_);   // only the key's first field is used
    firstRecord_.clear();
    lastRecord_.clear();
    auto from = [&](bool high) {
        if (rangeParts_ == 0) return high ? probe.setLast(key_) : probe.setFirst(key_);
        probe.restoreBuffer(rangeBound(high));
        return probe.set(key_);
    };
    // The end rows place the window on the scroll bar only: one that cannot be read leaves the
    // place unknown (0) and is read again next time.
    auto end = [&](bool high, std::vector<char>& record, std::int64_t& rowId) {
        if (auto st = from(high); !st) {
            failed(std::move(st));
            return false;
        }
        auto st = high ? probe.previous() : probe.next();
        if (st.failed()) {
            failed(std::move(st));
            return false;
        }
        if (st && inRange(probe.record())) {
            record = probe.saveBuffer();
            rowId = probe.rowId();
        }
        return true;
    };
    const bool first = end(false, firstRecord_, firstRowId_);
    endsKnown_ = first && end(true, lastRecord_, lastRowId_);
    if (!endsKnown_) firstRecord_.clear(), lastRecord_.clear();
}

double BrowseRows::position() {
    if (rows_.empty() || noneBefore_) return 0;
    if (noneAfter_) return 1;
    readEnds();
    if (firstRecord_.empty() || lastRecord_.empty()) return 0;
    const Row& top = rows_.front();
    double lo, hi, v;
    if (key_ < 0) {
        lo = static_cast<double>(firstRowId_);
        hi = static_cast<double>(lastRowId_);
        v = static_cast<double>(top.rowId);
    } else {
        int field = file_.keys[static_cast<std::size_t>(key_)].parts[0].field;
        if (file_.fields[static_cast<std::size_t>(field)].type == dict::FieldType::Text) {
            std::string a = dict::fieldText(file_, firstRecord_.data(), field);
            std::string b = dict::fieldText(file_, lastRecord_.data(), field);
            std::size_t prefix = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
            lo = textScalar(a, prefix);
            hi = textScalar(b, prefix);
            v = textScalar(dict::fieldText(file_, top.record.data(), field), prefix);
        } else {
            lo = dict::fieldReal(file_, firstRecord_.data(), field);
            hi = dict::fieldReal(file_, lastRecord_.data(), field);
            v = dict::fieldReal(file_, top.record.data(), field);
        }
    }
    if (hi == lo) return 0.5;
    return std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
}

store::Status BrowseRows::locateFraction(double fraction) {
    if (fraction <= 0) return first();
    if (fraction >= 1) return last();
    if (key_ < 0) {
        // Record order has no values to aim at: step there (files listed in record order
        // are small).
        if (rows_.empty()) return first();
        auto rowsInFile = static_cast<double>(top_.count());
        scroll(static_cast<int>(std::lround((fraction - position()) * rowsInFile)));
        return failure_;
    }
    readEnds();
    if (firstRecord_.empty() || lastRecord_.empty()) return first();
    int field = file_.keys[static_cast<std::size_t>(key_)].parts[0].field;
    RecordHandle probe(top_.database(), file_);
    if (file_.fields[static_cast<std::size_t>(field)].type == dict::FieldType::Text) {
        std::string a = dict::fieldText(file_, firstRecord_.data(), field);
        std::string b = dict::fieldText(file_, lastRecord_.data(), field);
        std::size_t prefix = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
        double lo = textScalar(a, prefix), hi = textScalar(b, prefix);
        dict::setFieldText(file_, probe.record(), field, textOf(lo + (hi - lo) * fraction, a.substr(0, prefix)));
    } else {
        double lo = dict::fieldReal(file_, firstRecord_.data(), field);
        double hi = dict::fieldReal(file_, lastRecord_.data(), field);
        double v = lo + (hi - lo) * fraction;
        if (file_.fields[static_cast<std::size_t>(field)].type == dict::FieldType::Real)
            dict::setFieldReal(file_, probe.record(), field, v);
        else
            dict::setFieldInt(file_, probe.record(), field, std::llround(v));
    }
    return locate(probe.record());
}

}  // namespace tova::ui
