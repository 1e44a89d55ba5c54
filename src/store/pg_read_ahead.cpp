#include "store/pg_read_ahead.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>

#include "store/key_order.h"

namespace tova::store {
namespace {

// The first page read ahead after a read that did not follow the one before it: small, so
// look-ups scattered over a file read little more than they ask.
constexpr int kFirstAhead = 16;

}  // namespace

// Where a read starts, in its direction: at the first row (First), at key values (Values: the
// first row whose key is at or past them), or past a row (After: its key values and identity).
struct ReadAhead::Start {
    enum class Kind { First, Values, After } kind = Kind::First;
    const char* record = nullptr;   // the key values
    std::int64_t rowId = 0;
    int parts = 0;                  // key parts a row must share with `record` (its range)
};

// A page of rows held for one file, key, direction, filter and field list.
struct ReadAhead::Page {
    const dict::FileDef* file = nullptr;   // none: the page holds nothing and is free
    int key = -1;
    bool backward = false;
    FetchSpec::Between between;
    FieldSubset fields;                    // the field list its statement selects (empty: all)
    bool allFields = true;
    std::string keyMask;                   // '1' for the fields of the key
    int cap = 0;                           // the most rows a page may hold (the bounds)

    PgResult rows;
    int count = 0;
    std::size_t bytes = 0;                 // about what the rows take (rowBytes)
    std::vector<int> columns;

    // The rows held are every row (that passes the filter) from `low` to `high` in the walk's order.
    Start::Kind lowKind = Start::Kind::First;
    std::vector<char> low;
    std::int64_t lowRowId = 0;
    enum class High { Row, Group, End } high = High::End;   // the last row, the end of a range, the file's end
    std::vector<char> highRecord;
    std::int64_t highRowId = 0;
    int highParts = 0;

    int ahead = 0;           // rows the last page read ahead asked (0: none yet)
    int taken = 0;           // rows the reads took from the page
    std::uint64_t used = 0;
    std::vector<char> scratch;   // a held row's key, decoded to compare

    const FieldSubset* fieldList() const { return allFields ? nullptr : &fields; }

    // The size of the next page read ahead after this one: four times larger when the walk
    // took a good part of it, smaller when it took little of it (a walk of a few keys among
    // many, a branch's clients among the book's), so the rows read and not taken stay few.
    int nextAhead() const {
        if (ahead == 0) return std::min(cap, kFirstAhead);
        if (taken * 4 >= count) return std::min(cap, ahead * 4);
        if (taken * 16 >= count) return ahead;
        return std::min(cap, std::max(kFirstAhead, ahead / 4));
    }

    bool same(const dict::FileDef& f, const FetchSpec& q) const {
        const bool all = !q.fields || q.fields->fields.empty();
        return file == &f && key == q.key && backward == q.backward && between.field == q.between.field &&
               between.low == q.between.low && between.high == q.between.high && allFields == all &&
               (all || fields.mask == q.fields->mask);
    }
    void free() {
        file = nullptr;
        rows.reset();
        count = 0;
        bytes = 0;
    }

    // Compares key values in the walk's order (a backward walk reverses it); `parts` < 0: all.
    int compareKeys(const char* a, const char* b, int parts = -1) const {
        if (key < 0) return 0;
        const int n = parts < 0 ? static_cast<int>(file->keys[static_cast<std::size_t>(key)].parts.size()) : parts;
        const int c = compareKeyParts(*file, key, n, a, b);
        return backward ? -c : c;
    }
    int compareIds(std::int64_t a, std::int64_t b) const {
        const int c = a < b ? -1 : (a > b ? 1 : 0);
        return backward ? -c : c;
    }
    // The key of held row `r`, decoded into the scratch record.
    const char* keyOf(int r) {
        decodeFields(*file, rows.get(), r, columns, keyMask, scratch.data());
        return scratch.data();
    }
    // Whether held row `r` is one the read starting at `s` wants (at or past its start).
    bool wanted(int r, const Start& s) {
        if (s.kind == Start::Kind::First) return true;
        const int c = compareKeys(keyOf(r), s.record);
        if (s.kind == Start::Kind::Values) return c >= 0;
        return c > 0 || (c == 0 && compareIds(rowIdOf(rows.get(), r), s.rowId) > 0);
    }
    // Whether the start lies at or past the first position the rows held cover.
    bool startsInside(const Start& s) const {
        if (lowKind == Start::Kind::First) return true;
        if (s.kind == Start::Kind::First) return false;
        const int c = compareKeys(s.record, low.data());
        if (lowKind == Start::Kind::Values) return c >= 0;
        if (s.kind == Start::Kind::Values) return c > 0;
        return c > 0 || (c == 0 && compareIds(s.rowId, lowRowId) >= 0);
    }
    // Whether the start lies at or before the last row held (High::Row).
    bool startsByLastRow(const Start& s) const {
        if (s.kind == Start::Kind::First) return true;
        const int c = compareKeys(s.record, highRecord.data());
        if (s.kind == Start::Kind::Values) return c <= 0;
        return c < 0 || (c == 0 && compareIds(s.rowId, highRowId) <= 0);
    }
    // The read's rows are all among the rows held, or start among them and go on past them.
    bool covers(const Start& s) const {
        if (!startsInside(s)) return false;
        switch (high) {
            case High::End:
                return true;
            case High::Row:
                return startsByLastRow(s);
            case High::Group:
                return s.kind != Start::Kind::First && s.parts >= highParts &&
                       compareKeys(s.record, highRecord.data(), highParts) == 0;
        }
        return false;
    }
    // The read starts past every row held: the walk has moved on.
    bool passed(const Start& s) const {
        if (s.kind == Start::Kind::First) return false;
        switch (high) {
            case High::End:
                return false;
            case High::Row:
                return !startsByLastRow(s);
            case High::Group:
                return compareKeys(s.record, highRecord.data(), highParts) > 0;
        }
        return false;
    }
};

ReadAhead::ReadAhead() = default;
ReadAhead::~ReadAhead() = default;

void ReadAhead::close() {
    open_ = false;
    dropAll();
}

void ReadAhead::drop(const dict::FileDef& file) {
    for (auto& page : pages_)
        if (page->file == &file) page->free();
}

void ReadAhead::dropAll() { pages_.clear(); }

ReadAhead::Page* ReadAhead::find(const dict::FileDef& file, const FetchSpec& query, const Start& start,
                                 bool& covers) {
    Page* passed = nullptr;
    for (auto& page : pages_) {
        if (!page->same(file, query)) continue;
        if (page->covers(start)) {
            covers = true;
            return page.get();
        }
        // A walk may go through several runs of keys at once (a branch's clients by name, whose
        // numbers come from several runs): the page whose last row lies nearest before the start
        // is the run this read continues.
        if (page->passed(start) && (!passed || page->compareKeys(page->highRecord.data(), passed->highRecord.data()) > 0))
            passed = page.get();
    }
    covers = false;
    return passed;
}

ReadAhead::Page& ReadAhead::slot() {
    for (auto& page : pages_)
        if (!page->file) return *page;
    if (pages_.size() < kMostPages) return *pages_.emplace_back(std::make_unique<Page>());
    auto oldest = std::min_element(pages_.begin(), pages_.end(),
                                   [](const auto& a, const auto& b) { return a->used < b->used; });
    (*oldest)->free();
    return **oldest;
}

void ReadAhead::keepWithinBytes(const Page& kept) {
    for (;;) {
        std::size_t held = 0;
        Page* oldest = nullptr;
        for (auto& page : pages_) {
            if (!page->file) continue;
            held += page->bytes;
            if (page.get() != &kept && (!oldest || page->used < oldest->used)) oldest = page.get();
        }
        if (held <= kMostHeldBytes || !oldest) return;
        oldest->free();
    }
}

Status ReadAhead::readPage(Page& page, const FetchSpec& wanted, const Select& select) {
    PgResult res;
    if (auto st = select(wanted, res); !st) {
        page.free();
        return st;
    }
    const dict::FileDef& file = *page.file;
    page.rows = std::move(res);
    page.count = PQntuples(page.rows.get());
    page.taken = 0;
    page.bytes = static_cast<std::size_t>(page.count) * rowBytes(file, page.fieldList());
    mostRows_ = std::max(mostRows_, page.count);
    mostBytes_ = std::max(mostBytes_, page.bytes);
    keepWithinBytes(page);
    const auto* anchor = static_cast<const char*>(wanted.anchor);
    switch (wanted.from) {
        case FetchSpec::From::Start:
            page.lowKind = Start::Kind::First;
            break;
        case FetchSpec::From::Values:
        case FetchSpec::From::Exact:
            page.lowKind = Start::Kind::Values;
            page.low.assign(anchor, anchor + file.recordSize);
            break;
        case FetchSpec::From::Row:
            page.lowKind = Start::Kind::After;
            if (anchor) page.low.assign(anchor, anchor + file.recordSize);
            page.lowRowId = wanted.anchorRowId;
            break;
    }
    const int parts = wanted.from == FetchSpec::From::Exact
                          ? static_cast<int>(file.keys[static_cast<std::size_t>(page.key)].parts.size())
                          : (wanted.from == FetchSpec::From::Start ? 0 : wanted.equalParts);
    if (page.count == wanted.limit) {
        page.high = Page::High::Row;
        page.highRecord.assign(file.recordSize, 0);
        file.clear(page.highRecord.data());
        decodeFields(file, page.rows.get(), page.count - 1, page.columns, page.keyMask, page.highRecord.data());
        page.highRowId = rowIdOf(page.rows.get(), page.count - 1);
    } else if (parts > 0) {
        page.high = Page::High::Group;
        page.highRecord.assign(anchor, anchor + file.recordSize);
        page.highParts = parts;
    } else {
        page.high = Page::High::End;
    }
    return Status::success();
}

Status ReadAhead::serve(Page& page, const FetchSpec& query, const Start& start, std::vector<FetchedRow>& rows,
                        const Select& select) {
    page.used = ++uses_;
    const auto limit = static_cast<std::size_t>(query.limit);
    // The first row held that the read wants: rows held are in the walk's order.
    int lo = 0, hi = page.count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (page.wanted(mid, start))
            hi = mid;
        else
            lo = mid + 1;
    }
    int r = lo;
    std::size_t n = 0;
    for (;;) {
        for (; r < page.count && n < limit; ++r) {
            if (start.parts > 0 && page.compareKeys(page.keyOf(r), start.record, start.parts) != 0) break;
            if (rows.size() <= n) rows.emplace_back();
            decodeRow(*page.file, page.rows.get(), r, page.columns, query.test, rows[n++]);
            ++page.taken;
        }
        const bool rangeEnded = r < page.count;
        if (n == limit || rangeEnded || page.high != Page::High::Row) break;
        // The read goes on past the rows held: the next page, from the last of them.
        FetchSpec more = query;
        more.from = FetchSpec::From::Row;
        const std::vector<char> last = page.highRecord;
        more.anchor = last.data();
        more.anchorRowId = page.highRowId;
        more.equalParts = 0;
        page.ahead = page.nextAhead();
        more.limit = page.ahead;
        if (auto st = readPage(page, more, select); !st) {
            rows.clear();
            return st;
        }
        r = 0;
    }
    rows.resize(n);
    return Status::success();
}

Status ReadAhead::fetch(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows,
                        const Select& select) {
    const auto direct = [&]() -> Status {
        PgResult res;
        if (auto st = select(query, res); !st) {
            rows.clear();
            return st;
        }
        const std::vector<int> columns = columnsOfFields(file, query.fields);
        const int count = PQntuples(res.get());
        rows.resize(static_cast<std::size_t>(count));
        for (int r = 0; r < count; ++r)
            decodeRow(file, res.get(), r, columns, query.test, rows[static_cast<std::size_t>(r)]);
        return Status::success();
    };
    const bool keyed = query.key >= 0;
    if (!open_ || query.limit <= 0 || (!keyed && query.from != FetchSpec::From::Start && query.from != FetchSpec::From::Row))
        return direct();
    const FieldSubset* fields = query.fields && !query.fields->fields.empty() ? query.fields : nullptr;
    const int cap = static_cast<int>(std::min<std::size_t>(
        kMostRows, std::max<std::size_t>(1, kMostBytes / rowBytes(file, fields))));
    if (query.limit > cap) return direct();
    // A field list that leaves out a field of the key cannot place a row held: read as asked.
    const std::vector<int> columns = columnsOfFields(file, fields);
    std::string keyMask(file.fields.size(), '0');
    if (keyed)
        for (const auto& part : file.keys[static_cast<std::size_t>(query.key)].parts) {
            if (columns[static_cast<std::size_t>(part.field)] < 0) return direct();
            keyMask[static_cast<std::size_t>(part.field)] = '1';
        }

    Start start;
    start.record = static_cast<const char*>(query.anchor);
    start.rowId = query.anchorRowId;
    switch (query.from) {
        case FetchSpec::From::Start:
            start.kind = Start::Kind::First;
            break;
        case FetchSpec::From::Values:
            start.kind = Start::Kind::Values;
            start.parts = query.equalParts;
            break;
        case FetchSpec::From::Exact:
            start.kind = Start::Kind::Values;
            start.parts = static_cast<int>(file.keys[static_cast<std::size_t>(query.key)].parts.size());
            break;
        case FetchSpec::From::Row:
            start.kind = Start::Kind::After;
            start.parts = query.equalParts;
            break;
    }

    bool covers = false;
    Page* page = find(file, query, start, covers);
    if (page && covers) return serve(*page, query, start, rows, select);
    if (page) {
        // The walk has moved on past the rows held: read ahead from the read's start, past its
        // range.
        FetchSpec ahead = query;
        if (ahead.from == FetchSpec::From::Exact) ahead.from = FetchSpec::From::Values;
        ahead.equalParts = 0;
        ahead.test = nullptr;
        page->ahead = page->nextAhead();
        ahead.limit = std::max(page->ahead, query.limit);
        if (auto st = readPage(*page, ahead, select); !st) {
            rows.clear();
            return st;
        }
        return serve(*page, query, start, rows, select);
    }
    // A first read, or one that goes back: as asked, its rows held for the reads after it.
    Page& fresh = slot();
    fresh.file = &file;
    fresh.key = query.key;
    fresh.backward = query.backward;
    fresh.between = query.between;
    fresh.allFields = !fields;
    fresh.fields = fields ? *fields : FieldSubset{};
    fresh.keyMask = std::move(keyMask);
    fresh.columns = columns;
    fresh.cap = cap;
    fresh.ahead = 0;
    fresh.scratch.assign(file.recordSize, 0);
    file.clear(fresh.scratch.data());
    FetchSpec asked = query;
    asked.test = nullptr;
    if (auto st = readPage(fresh, asked, select); !st) {
        rows.clear();
        return st;
    }
    return serve(fresh, query, start, rows, select);
}

// An exact look-up answered from rows held, for an add's clash with a unique key. Only a page
// that holds every row of its span does: no filter, in the key's forward order, covering the
// look-up's values as a read of them would be covered.
ReadAhead::Held ReadAhead::lookUp(const dict::FileDef& file, int key, const void* record) {
    if (!open_) return Held::Unknown;
    Start start;
    start.kind = Start::Kind::Values;
    start.record = static_cast<const char*>(record);
    start.parts = static_cast<int>(file.keys[static_cast<std::size_t>(key)].parts.size());
    for (auto& page : pages_) {
        if (page->file != &file || page->key != key || page->backward || page->between.field >= 0) continue;
        if (!page->covers(start)) continue;
        int lo = 0, hi = page->count;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (page->wanted(mid, start))
                hi = mid;
            else
                lo = mid + 1;
        }
        const bool there = lo < page->count && page->compareKeys(page->keyOf(lo), start.record) == 0;
        return there ? Held::Present : Held::Absent;
    }
    return Held::Unknown;
}

bool ReadAhead::rowById(const dict::FileDef& file, std::int64_t rowId, FetchedRow& row) {
    if (!open_) return false;
    for (auto& page : pages_) {
        if (page->file != &file || !page->allFields || page->between.field >= 0) continue;
        for (int r = 0; r < page->count; ++r)
            if (rowIdOf(page->rows.get(), r) == rowId) {
                decodeRow(file, page->rows.get(), r, page->columns, nullptr, row);
                return true;
            }
    }
    return false;
}

}  // namespace tova::store
