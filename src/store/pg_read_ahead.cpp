#include "store/pg_read_ahead.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "store/field_values.h"
#include "store/key_order.h"
#include "store/pg_key_batch.h"

namespace tova::store {
namespace {

// The first page read ahead after a read that did not follow the one before it: small, so
// look-ups scattered over a file read little more than they ask.
constexpr int kFirstAhead = 16;
// The same inside a read snapshot, where a walk's pages go ahead: larger, so that a report's walk
// reaches its full pages in fewer waits. Nothing changes under a snapshot's rows; a frame keeps
// the small one, as a frame that changes the rows it walks would read a larger page again.
constexpr int kFirstAheadInSnapshot = 64;

// Planned ranges one statement asks for: at first, and at most.
constexpr std::size_t kFirstRanges = 32;
constexpr std::size_t kMostRanges = 512;

// The least rows a span asks.
constexpr double kLeastSpanRows = 64;

// A plan's next batch that waits for nothing (Plan::behind).
constexpr std::size_t kNoneBehind = SIZE_MAX;

// '1' for each field of the file's key `key` (none for -1, the file's order), '0' for the rest: the
// fields a held row's position is decoded from.
std::string keyFieldsMask(const dict::FileDef& file, int key) {
    std::string mask(file.fields.size(), '0');
    if (key >= 0)
        for (const auto& part : file.keys[static_cast<std::size_t>(key)].parts)
            mask[static_cast<std::size_t>(part.field)] = '1';
    return mask;
}

// The first of rows [lo, hi) that `passes` (hi when none), of rows that fail it up to some row
// and pass it from there on. The first row is tried alone first: a read from the first row held
// (a walk's first range in a page read for it) takes one comparison, not a search.
template <class Passes>
int firstPassing(int lo, int hi, Passes passes) {
    if (lo < hi && passes(lo)) return lo;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (passes(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

}  // namespace

// Where a read starts, in its direction: at the first row (First), at key values (Values: the
// first row whose key is at or past them), or past a row (After: its key values and identity).
struct ReadAhead::Start {
    enum class Kind { First, Values, After } kind = Kind::First;
    const char* record = nullptr;   // the key values
    std::int64_t rowId = 0;
    int parts = 0;                  // key parts a row must share with `record` (its range)
};

ReadAhead::Start ReadAhead::startOf(const dict::FileDef& file, const FetchSpec& query) {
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
    return start;
}

// What a page or a plan reads: a file (none: a free page), key, filter and field list.
struct ReadAhead::Reads {
    const dict::FileDef* file = nullptr;
    int key = -1;
    FetchSpec::Between between;
    FieldSubset fields;                    // the field list its statement selects (empty: all)
    bool allFields = true;

    // The field list its statement selects (null: every field).
    const FieldSubset* fieldList() const { return allFields ? nullptr : &fields; }
    // Its statement's reads: the key, field list and filter.
    FetchSpec readSpec() const {
        FetchSpec reads;
        reads.key = key;
        reads.fields = fieldList();
        reads.between = between;
        return reads;
    }
    // The same file, key, filter and field list as the fetch, in either direction.
    bool sameReads(const dict::FileDef& f, const FetchSpec& q) const {
        const bool all = !q.fields || q.fields->fields.empty();
        return file == &f && key == q.key && between.field == q.between.field && between.low == q.between.low &&
               between.high == q.between.high && allFields == all && (all || fields.mask == q.fields->mask);
    }
};

// A page of rows held for one file, key, direction, filter and field list.
struct ReadAhead::Page : Reads {
    bool backward = false;
    std::string keyMask;                   // '1' for the fields of the key
    int cap = 0;                           // the most rows a page may hold (the bounds)
    int firstAhead = kFirstAhead;          // the size of its first page read ahead

    PgResult rows;
    int count = 0;
    std::size_t bytes = 0;                 // about what the rows take (rowBytes)
    AnswerColumns columns;
    // The rows' identities in order, each with its row: made when a row is first looked for by its
    // identity alone (rowHolding), dropped with the rows. A frame that updates many of a page's
    // rows looks each one up; row by row that is a walk of the page for each.
    std::vector<std::pair<std::int64_t, int>> byId;

    // The rows held are every row (that passes the filter) from `low` to `high` in the walk's order.
    Start::Kind lowKind = Start::Kind::First;
    std::vector<char> low;
    std::int64_t lowRowId = 0;
    enum class High { Row, Group, End } high = High::End;   // the last row, the end of a range, the file's end
    std::vector<char> highRecord;
    std::int64_t highRowId = 0;
    int highParts = 0;

    // A page of planned ranges (ReadAhead::expect): the rows of whole ranges, range after
    // range, not a stretch of the key's order; `spans` gives each range's rows.
    bool ranges = false;
    int rangeParts = 0;
    std::unordered_map<std::string, std::pair<int, int>> spans;   // range name -> rows [first, end)
    // The rows this connection added to a range held, by its name: the range is no longer
    // served (a read of it is asked again), but its rows and these still answer an exact
    // look-up (lookUp), so a loan's charges added one after the other wait for nothing.
    std::unordered_map<std::string, std::vector<std::vector<char>>> addedTo;
    // The rows [first, end) of the range of that name, when they are held and served (not
    // added to since); null otherwise.
    const std::pair<int, int>* servedRange(const std::string& name) const {
        if (addedTo.count(name)) return nullptr;
        const auto span = spans.find(name);
        return span == spans.end() ? nullptr : &span->second;
    }

    int ahead = 0;           // rows the last page read ahead asked (0: none yet)
    int taken = 0;           // rows the reads took from the page
    int reached = 0;         // how far into the page the reads went (the row past the last they looked at)
    std::uint64_t nextTicket = 0;   // the page after this one, sent ahead (0: none)
    int nextLimit = 0;              // and the rows it asked
    int nextDue = 0;                // the rows of the page after this one, to go with the next told reads
    std::uint64_t tellingsBefore = 0;  // the plans told before the walk's first read (ReadAhead::tellings_)
    std::uint64_t used = 0;
    std::vector<char> scratch;   // a held row's key, decoded to compare

    // The size of the next page read ahead after this one: four times larger when the walk
    // took a good part of it, smaller when it took little of it (a walk of a few keys among
    // many, a branch's clients among the book's), so the rows read and not taken stay few.
    int nextAhead() const { return nextAhead(taken); }
    // The same once the reads have taken `took` of its rows.
    int nextAhead(int took) const {
        if (ahead == 0) return std::min(cap, firstAhead);
        if (took * 4 >= count) return fourTimes();
        if (took * 16 >= count) return ahead;
        return aQuarter();
    }
    // The size of the next page for look-ups that went half way through this one taking less
    // than a quarter of it: four times this one when they took a sixteenth of the rows they went
    // through (a walk that takes every row reads as many pages), else a quarter of it.
    int lookUpsAhead() const { return taken * 16 >= reached ? fourTimes() : aQuarter(); }
    // The last page read ahead four times larger, and a quarter as large, within the bounds.
    int fourTimes() const { return std::min(cap, ahead * 4); }
    int aQuarter() const { return std::min(cap, std::max(kFirstAhead, ahead / 4)); }

    bool same(const dict::FileDef& f, const FetchSpec& q) const { return !ranges && sameReads(f, q) && backward == q.backward; }
    // The server's answer becomes the rows held (the list of their identities goes with the old).
    void hold(PgResult res) {
        rows = std::move(res);
        count = PQntuples(rows.get());
        byId.clear();
    }
    void free() {
        file = nullptr;
        nextTicket = 0;
        nextDue = 0;
        addedTo.clear();
        rows.reset();
        count = 0;
        byId.clear();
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
    // The first row held that a read starting at `s` wants (count when none): rows held are in
    // the walk's order.
    int firstWanted(const Start& s) {
        return firstPassing(0, count, [&](int r) { return wanted(r, s); });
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
        if (ranges || !startsInside(s)) return false;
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
        if (ranges || s.kind == Start::Kind::First) return false;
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

// The ranges reads are about to read (expect), by their names (rangeName), in that order.
struct ReadAhead::Plan : Reads {
    int parts = 0;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> at;   // name -> its first place in `names`
    std::size_t rangesRead = 0;                         // ranges read whole so far, and their rows
    std::size_t rowsRead = 0;
    // Whether its batches may be read as the span of the key their values cover (spanSelect),
    // which costs the server one walk of the index instead of a walk a range: while the ranges
    // told fill their span. A span that brings more rows of no range told than of the ranges,
    // or more than a page, goes back to a walk a range for the plan's batches after it.
    bool span = false;
    // Whether its batches may be read as the set of their values (setSelect): ranges of the
    // key's first part whose names order as the key (spanReadable). The answer comes in the
    // key's order, not the walk's; one cut short holds whole the ranges before its last one
    // by the key, so a set is asked only once the plan knows a range's size (rangesRead).
    bool keyed = false;
    std::uint64_t used = 0;
    // Batches sent ahead, in the plan's order: each the ranges names[from, from + count).
    struct Sent {
        std::uint64_t ticket = 0;
        std::size_t from = 0;
        std::size_t count = 0;
        RangesRead how = RangesRead::Each;
        int limit = 0;       // the rows it asked at most
    };
    std::vector<Sent> sent;
    std::uint64_t told = 0;                             // when told and nothing sent yet (0: sent)
    // Where its next batch begins when it could not be sent as its last batch came (the
    // connection had reads of an earlier burst in flight); names.size() when none waits.
    std::size_t behind = kNoneBehind;
    bool isBehind() const { return behind < names.size(); }
    // A write of this connection dropped a batch it had sent ahead: it sends none again but the
    // first batch of a told burst, whole. A program that writes the file it reads (the monthly
    // run) would have the server read each later batch twice, ahead and again after the write;
    // the first it reads before it writes (a unit reads its rows, then writes them), and its
    // page held then takes the writes.
    bool spoilt = false;
    // Whether its batches may go ahead now: none spoilt, and the file not written since open().
    bool readsAhead(const ReadAhead& store) const { return !spoilt && !store.wrote(*file); }
    // Whether a told burst sends its first batch, whole (a spoilt plan's too).
    bool toldAhead(const ReadAhead& store) const { return !store.wrote(*file); }

    // The most rows one statement of the plan asks (the page's bounds).
    int cap() const;
    // Rows a range held so far, on average.
    double perRange() const { return static_cast<double>(rowsRead) / static_cast<double>(rangesRead); }
    // Whether the ranges names[from, from + count) are read as one span: the plan may (`span`);
    // it knows from the ranges it read that so many fill about three quarters of a page at most,
    // so that a span is seldom cut short (the ranges past a cut are read again, and a walk that
    // does not read in the key's order would meet them out of turn); and no other range told
    // lies inside their span, whose rows would come again (a batch after the first of a walk
    // in another order than the key's).
    bool spanFor(std::size_t from, std::size_t count) const {
        if (!span || rangesRead == 0 || count == 0 || perRange() * static_cast<double>(count) > cap() * 0.75)
            return false;
        const auto bounds = spanBounds(namesOf(from, count));
        for (std::size_t i = 0; i < names.size(); ++i)
            if ((i < from || i >= from + count) && names[i] >= bounds[0] && names[i] <= bounds[1]) return false;
        return true;
    }
    // The most rows a statement of `count` ranges asks: the page's bounds, and for a span twice
    // the rows so many ranges held so far, so that a span whose told ranges are few among its
    // rows reads few before the plan goes back to a walk a range.
    int limitFor(std::size_t count, RangesRead how) const {
        if (how != RangesRead::Span) return cap();
        return static_cast<int>(
            std::clamp<double>(2.0 * perRange() * static_cast<double>(count), kLeastSpanRows, cap()));
    }
    // What a statement of the ranges names[from, from + count) is given: their arrays
    // (rangeArrays), or for a span its bounds (spanBounds).
    std::vector<std::string> valuesOf(std::size_t from, std::size_t count, RangesRead how) const {
        return how == RangesRead::Span ? spanBounds(namesOf(from, count)) : rangeArrays(namesOf(from, count), parts);
    }
    // The names of the ranges names[from, from + count).
    std::vector<const std::string*> namesOf(std::size_t from, std::size_t count) const {
        std::vector<const std::string*> out;
        out.reserve(count);
        for (std::size_t i = from; i < from + count; ++i) out.push_back(&names[i]);
        return out;
    }
    // How many ranges from `next` on one statement asks, and how: every range left a span takes
    // (up to a statement's most), else a batch, as a set where the plan may.
    std::pair<std::size_t, RangesRead> batchFrom(std::size_t next, int cap) const {
        const std::size_t all = std::min(names.size() - next, kMostRanges);
        if (spanFor(next, all)) return {all, RangesRead::Span};
        if (const std::size_t run = spanRun(next, all); run > 0) return {run, RangesRead::Span};
        return {std::min(names.size() - next, batch(cap)),
                keyed && rangesRead > 0 ? RangesRead::Set : RangesRead::Each};
    }
    // Too many rows left for one span (a branch's clients told with the next branch's): the
    // most ranges from `next` on, fewer than `all`, that one span reads (spanFor), their names
    // all below those told after them (the first branch's clients), or 0.
    std::size_t spanRun(std::size_t next, std::size_t all) const {
        if (!span || rangesRead == 0 || all < 2) return 0;
        const auto most = std::min<std::size_t>(all - 1, static_cast<std::size_t>(cap() * 0.75 / perRange()));
        // The least name from each place on, to the plan's end.
        std::vector<const std::string*> least(names.size() - next + 1, nullptr);
        for (std::size_t i = names.size(); i-- > next;)
            least[i - next] = !least[i - next + 1] || names[i] < *least[i - next + 1] ? &names[i] : least[i - next + 1];
        const std::string* highest = nullptr;
        std::size_t run = 0;
        for (std::size_t c = 1; c <= most; ++c) {
            if (!highest || *highest < names[next + c - 1]) highest = &names[next + c - 1];
            if (*highest < *least[c]) run = c;
        }
        return run > 0 && spanFor(next, run) ? run : 0;
    }
    // Sends ahead the ranges from `next` on, as many as batchFrom asks, or `most` of them read
    // read as `how` says; false when the server took nothing (or nothing is left).
    bool sendFrom(std::size_t next, const Server& server);
    bool sendFrom(std::size_t next, const Server& server, std::size_t most, RangesRead how);
    // The batch sent ahead that holds the range at `at`, removed from those sent.
    std::optional<Sent> takeSent(std::size_t at);

    // How many ranges one statement asks: a first guess, then as many as about fill three
    // quarters of a page by the rows a range has held so far, so that an answer is seldom cut
    // short (the ranges past the cut are read again).
    std::size_t batch(int cap) const {
        if (rangesRead == 0) return kFirstRanges;
        const double perRange = std::max(1.0, static_cast<double>(rowsRead) / static_cast<double>(rangesRead));
        return std::clamp<std::size_t>(static_cast<std::size_t>(cap * 0.75 / perRange), 1, kMostRanges);
    }
};

int ReadAhead::Plan::cap() const {
    return static_cast<int>(
        std::min<std::size_t>(kMostRows, std::max<std::size_t>(1, kMostBytes / rowBytes(*file, fieldList()))));
}

bool ReadAhead::Plan::sendFrom(std::size_t next, const Server& server) {
    if (next >= names.size()) return false;
    const auto [more, how] = batchFrom(next, cap());
    return sendFrom(next, server, more, how);
}

bool ReadAhead::Plan::sendFrom(std::size_t next, const Server& server, std::size_t most, RangesRead how) {
    if (next >= names.size() || !server.sendRangesAhead) return false;
    const std::size_t more = std::min(names.size() - next, most);
    const int rows = limitFor(more, how);
    const std::uint64_t ticket = server.sendRangesAhead(*file, readSpec(), parts, valuesOf(next, more, how), rows, how);
    if (ticket == 0) return false;
    sent.push_back({ticket, next, more, how, rows});
    return true;
}

std::optional<ReadAhead::Plan::Sent> ReadAhead::Plan::takeSent(std::size_t at) {
    for (auto it = sent.begin(); it != sent.end(); ++it)
        if (at >= it->from && at < it->from + it->count) {
            const Sent found = *it;
            sent.erase(it);
            return found;
        }
    return std::nullopt;
}

ReadAhead::Page* ReadAhead::rangesPage(const Plan& plan) {
    const FetchSpec reads = plan.readSpec();
    Page* found = nullptr;
    for (auto& p : pages_)
        if (p->ranges && p->rangeParts == plan.parts && p->sameReads(*plan.file, reads)) found = p.get();
    return found;
}

ReadAhead::ReadAhead() = default;
ReadAhead::~ReadAhead() = default;

void ReadAhead::close() {
    open_ = false;
    dropAll();
}

void ReadAhead::drop(const dict::FileDef& file) {
    for (auto& page : pages_)
        if (page->file == &file) page->free();
    writes(file);
}

void ReadAhead::dropAll() {
    pages_.clear();
    forgetAhead(nullptr);
}

void ReadAhead::forgetAhead(const dict::FileDef* file) {
    for (auto& page : pages_)
        if (!file || page->file == file) page->nextTicket = 0;
    for (auto& plan : plans_)
        if (!file || plan->file == file) plan->sent.clear();
}

bool ReadAhead::wants(std::uint64_t ticket) const {
    if (ticket == 0) return false;
    for (const auto& page : pages_)
        if (page->nextTicket == ticket) return true;
    for (const auto& plan : plans_)
        for (const auto& batch : plan->sent)
            if (batch.ticket == ticket) return true;
    return false;
}

bool ReadAhead::wrote(const dict::FileDef& file) const {
    return std::find(written_.begin(), written_.end(), &file) != written_.end();
}

void ReadAhead::writes(const dict::FileDef& file) {
    // The reads of the file sent ahead answered what it held before the write.
    for (auto& plan : plans_)
        if (plan->file == &file && !plan->sent.empty()) plan->spoilt = true;
    forgetAhead(&file);
    if (!wrote(file)) written_.push_back(&file);
}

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
    install(page, wanted, std::move(res));
    return Status::success();
}

void ReadAhead::install(Page& page, const FetchSpec& wanted, PgResult res) {
    const dict::FileDef& file = *page.file;
    page.nextTicket = 0;
    page.nextDue = 0;
    page.hold(std::move(res));
    page.taken = 0;
    page.reached = 0;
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
}

// The page after the rows held: from the last of them on, in the walk's order.
static FetchSpec pastLastRow(const FetchSpec& query, const std::vector<char>& last, std::int64_t lastRowId, int limit) {
    FetchSpec more = query;
    more.from = FetchSpec::From::Row;
    more.anchor = last.data();
    more.anchorRowId = lastRowId;
    more.equalParts = 0;
    more.test = nullptr;
    more.limit = limit;
    return more;
}

Status ReadAhead::readNext(Page& page, const FetchSpec& query, int size, const Server& server) {
    const std::vector<char> last = page.highRecord;
    const std::uint64_t ticket = std::exchange(page.nextTicket, 0);
    if (ticket != 0 && server.take) {
        PgResult res;
        Status st;
        if (server.take(ticket, res, st)) {
            if (!st) {
                page.free();
                return st;
            }
            page.ahead = page.nextLimit;
            install(page, pastLastRow(query, last, page.highRowId, page.nextLimit), std::move(res));
            return Status::success();
        }
    }
    page.ahead = size;
    return readPage(page, pastLastRow(query, last, page.highRowId, size), server.select);
}

void ReadAhead::sendNext(Page& page, const Server& server, int taking) {
    // A walk that ran off a page read ahead before goes on once it took a quarter of this one:
    // the next page is then four times this one (nextAhead), as a read that ran off would ask.
    // Look-ups in key order that want a few of the rows (the clients of a period's loans) take
    // less, and would wait for each page: they go on once they went half way through the page
    // (lookUpsAhead).
    if (!server.sendAhead || !page.file || page.nextTicket != 0 || page.high != Page::High::Row || page.ahead == 0 ||
        wrote(*page.file))
        return;
    const int took = page.taken + taking;
    const bool quarterTaken = took * 4 >= page.count;
    if (!quarterTaken && page.reached * 2 < page.count) return;
    const int size = quarterTaken ? page.nextAhead(took) : page.lookUpsAhead();
    // While ranges are told, the walk tells them next from the rows it took (the ranges of a
    // branch's clients): its page goes after their reads. Only while ranges are told during the
    // walk: a plan told before it began and left (a search that told its clients' loans, then a
    // walk of the ledger) sends nothing more, and the page would wait for a burst that never
    // comes, read only when the walk runs off this one.
    if (!plans_.empty() && page.tellingsBefore != tellings_) {
        page.nextDue = size;
        return;
    }
    // Another walk's page in flight may leave no room (the loans whose clients are looked up):
    // each read of this page tries again, and the server takes it once that answer has come.
    sendPageAfter(page, size, server);
}

void ReadAhead::sendPageAfter(Page& page, int size, const Server& server) {
    FetchSpec walk = page.readSpec();
    walk.backward = page.backward;
    page.nextTicket = server.sendAhead(*page.file, pastLastRow(walk, page.highRecord, page.highRowId, size));
    page.nextLimit = size;
}

void ReadAhead::sendDue(const Server& server) {
    // A page freed or read again since is due nothing (free, install); one of a file this
    // connection wrote since is not read ahead.
    for (auto& held : pages_)
        if (const int size = std::exchange(held->nextDue, 0); size > 0 && !wrote(*held->file))
            sendPageAfter(*held, size, server);
}

Status ReadAhead::serve(Page& page, const FetchSpec& query, const Start& start, std::vector<FetchedRow>& rows,
                        const Server& server) {
    page.used = ++uses_;
    const auto limit = static_cast<std::size_t>(query.limit);
    int r = page.firstWanted(start);
    std::size_t n = 0;
    // A walk's read that takes every row left in the page (a walk in whole pages) sends the next
    // page before it decodes them: the server reads it meanwhile, where it would wait for them.
    const auto sendBeforeTakingTheRest = [&] {
        const int rest = page.count - r;
        if (start.parts == 0 && rest > 0 && limit - n >= static_cast<std::size_t>(rest)) sendNext(page, server, rest);
    };
    sendBeforeTakingTheRest();
    for (;;) {
        for (; r < page.count && n < limit; ++r) {
            if (start.parts > 0 && page.compareKeys(page.keyOf(r), start.record, start.parts) != 0) break;
            if (rows.size() <= n) rows.emplace_back();
            decodeRow(*page.file, page.rows.get(), r, page.columns, query.test, rows[n++]);
            ++page.taken;
        }
        page.reached = std::max(page.reached, r);
        const bool rangeEnded = r < page.count;
        if (n == limit || rangeEnded || page.high != Page::High::Row) break;
        // The read goes on past the rows held: the next page, from the last of them.
        if (auto st = readNext(page, query, page.nextAhead(), server); !st) {
            rows.clear();
            return st;
        }
        r = 0;
        sendBeforeTakingTheRest();
    }
    rows.resize(n);
    sendNext(page, server);
    return Status::success();
}

void ReadAhead::expect(const dict::FileDef& file, const FetchSpec& reads, int parts, std::vector<std::string> names) {
    auto it = std::find_if(plans_.begin(), plans_.end(),
                           [&](const auto& p) { return p->sameReads(file, reads) && p->parts == parts; });
    if (names.empty()) {
        if (it != plans_.end()) plans_.erase(it);
        return;
    }
    if (it == plans_.end()) {
        if (plans_.size() >= kMostPlans)
            plans_.erase(std::min_element(plans_.begin(), plans_.end(),
                                          [](const auto& a, const auto& b) { return a->used < b->used; }));
        auto plan = std::make_unique<Plan>();
        plan->file = &file;
        plan->key = reads.key;
        plan->between = reads.between;
        plan->allFields = !reads.fields || reads.fields->fields.empty();
        if (!plan->allFields) plan->fields = *reads.fields;
        plan->parts = parts;
        plan->span = spanReadable(file, reads.key, parts);
        plan->keyed = plan->span;
        it = plans_.insert(plans_.end(), std::move(plan));
    }
    Plan& plan = **it;
    plan.told = ++uses_;
    plan.behind = kNoneBehind;  // the told burst sends from its first range not held nor sent
    toldSinceRead_ = true;
    ++tellings_;
    if (names.size() > kMostPlanned) names.resize(kMostPlanned);
    std::unordered_map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < names.size(); ++i) at.emplace(names[i], i);
    // A batch sent ahead stays when the new plan names its ranges one after the other too (a
    // walk that told the ranges of the branch after its own tells them again with that branch's
    // walk): it is taken in its new place. Any other named the ranges of the plan replaced.
    std::erase_if(plan.sent, [&](Plan::Sent& b) {
        const auto first = at.find(plan.names[b.from]);
        if (first == at.end() || first->second + b.count > names.size() ||
            !std::equal(plan.names.begin() + static_cast<std::ptrdiff_t>(b.from),
                        plan.names.begin() + static_cast<std::ptrdiff_t>(b.from + b.count),
                        names.begin() + static_cast<std::ptrdiff_t>(first->second)))
            return true;
        b.from = first->second;
        return false;
    });
    plan.names = std::move(names);
    plan.at = std::move(at);
    plan.used = ++uses_;
}

std::size_t ReadAhead::firstToSend(const Plan& plan) {
    const Page* page = rangesPage(plan);
    std::size_t next = 0;
    while (next < plan.names.size()) {
        const std::string& name = plan.names[next];
        if (page && page->servedRange(name)) {
            ++next;
            continue;
        }
        const auto sent = std::find_if(plan.sent.begin(), plan.sent.end(),
                                       [&](const Plan::Sent& b) { return b.from == next; });
        if (sent == plan.sent.end()) break;
        next += sent->count;
    }
    return next;
}

void ReadAhead::sendTold(const Server& server) {
    if (!std::exchange(toldSinceRead_, false)) return;
    std::vector<Plan*> told;
    for (auto& plan : plans_)
        if (plan->told != 0 && plan->toldAhead(*this)) told.push_back(plan.get());
    std::sort(told.begin(), told.end(), [](const Plan* a, const Plan* b) { return a->told < b->told; });
    for (Plan* plan : told) plan->told = 0;
    if (told.empty() || !server.sendRangesAhead) return;
    // Each plan's first ranges, a quarter of a batch, go first and in the order told: the walk
    // reads them one after the other at once; the rest of each plan's batch follows, read by the
    // server while the program works through the first ranges. A batch read as a span goes
    // whole (Plan::batchFrom): its first ranges, in the walk's order, may span nearly as much of
    // the key as the whole. So does a spoilt plan's, its only batch sent ahead (Plan::spoilt).
    if (server.burst) server.burst(true);
    // A plan told again sends from its first range neither held nor sent ahead already.
    std::vector<std::size_t> rests;
    for (Plan* plan : told) {
        const std::size_t from = firstToSend(*plan);
        if (from >= plan->names.size()) {
            rests.push_back(0);
            continue;
        }
        const auto [whole, how] = plan->batchFrom(from, plan->cap());
        const bool goesWhole = how == RangesRead::Span || plan->spoilt;
        const std::size_t first = goesWhole ? whole : std::min(whole, std::max(kFirstRanges, whole / 4));
        rests.push_back(plan->sendFrom(from, server, first, how) && !plan->spoilt ? from + first : 0);
    }
    // A plan with no ranges read yet knows no size of a range: its rest asks as many ranges as a
    // statement takes, and the server stops at the page's limit (an answer cut there holds the
    // ranges before its last one whole), instead of a first guess's few and a wait for each next.
    std::vector<std::size_t> after(told.size(), 0);
    for (std::size_t i = 0; i < told.size(); ++i) {
        if (rests[i] == 0) continue;
        if (told[i]->rangesRead == 0)
            (void)told[i]->sendFrom(rests[i], server, kMostRanges, RangesRead::Each);
        else if (told[i]->sendFrom(rests[i], server))
            after[i] = rests[i] + told[i]->sent.back().count;
    }
    // The batches after a rest follow while the burst has room: each saves a wait (on a LAN a
    // round trip), and in a frame the program's first write would hold back every read not yet
    // sent, so that a batch read then waited with the writes.
    for (std::size_t i = 0; i < told.size(); ++i)
        while (after[i] > 0 && told[i]->sendFrom(after[i], server)) after[i] += told[i]->sent.back().count;
    sendDue(server);
    if (server.burst) server.burst(false);
}

bool ReadAhead::fetchPlanned(const dict::FileDef& file, const FetchSpec& query, const Start& start,
                             std::vector<FetchedRow>& rows, const Server& server, Status& status) {
    std::string name;
    for (auto& plan : plans_) {
        if (!plan->sameReads(file, query) || plan->parts > start.parts) continue;
        if (!rangeName(file, query.key, plan->parts, query.anchor, name)) continue;
        plan->used = ++uses_;
        Page* page = rangesPage(*plan);
        if (const auto* span = page ? page->servedRange(name) : nullptr) {
            serveRange(*page, span->first, span->second, query, start, rows);
            return true;
        }
        const auto at = plan->at.find(name);
        if (at == plan->at.end()) continue;
        page = readRanges(*plan, at->second, server, status);
        if (!status) {
            rows.clear();
            return true;
        }
        if (!page) return false;
        const auto span = page->spans.find(name);
        if (span == page->spans.end()) return false;   // its rows alone fill more than a page
        serveRange(*page, span->second.first, span->second.second, query, start, rows);
        return true;
    }
    return false;
}

ReadAhead::Page* ReadAhead::readRanges(Plan& plan, std::size_t from, const Server& server, Status& status) {
    status = Status::success();
    const dict::FileDef& file = *plan.file;
    const FieldSubset* fields = plan.fieldList();
    const int cap = plan.cap();
    AnswerColumns columns = columnsOfFields(file, fields);
    for (const auto& part : file.keys[static_cast<std::size_t>(plan.key)].parts)
        if (columns[static_cast<std::size_t>(part.field)] < 0) return nullptr;
    const FetchSpec reads = plan.readSpec();
    // The batch sent ahead when it holds the range read (a walk reads the plan's ranges in its
    // order, so it begins there), else the ranges from the one read on.
    PgResult res;
    std::size_t first = from;
    std::size_t n = 0;
    RangesRead how = RangesRead::Each;
    int limit = cap;
    const auto batch = plan.takeSent(from);
    if (batch && server.take && server.take(batch->ticket, res, status)) {
        if (!status) return nullptr;
        first = batch->from;
        n = batch->count;
        how = batch->how;
        limit = batch->limit;
    } else {
        std::tie(n, how) = plan.batchFrom(from, cap);
        limit = plan.limitFor(n, how);
        status = server.selectRanges(reads, plan.parts, plan.valuesOf(from, n, how), limit, how, res);
        if (!status) return nullptr;
    }
    const std::vector<const std::string*> names = plan.namesOf(first, n);

    // The plan's page takes the new rows (the ranges it held were read).
    Page* page = rangesPage(plan);
    if (!page) page = &slot();
    page->file = &file;
    page->key = plan.key;
    page->backward = false;
    page->between = plan.between;
    page->allFields = plan.allFields;
    page->fields = plan.fields;
    page->keyMask = keyFieldsMask(file, plan.key);
    page->columns = std::move(columns);
    page->cap = cap;
    page->ranges = true;
    page->rangeParts = plan.parts;
    page->spans.clear();
    page->addedTo.clear();
    page->high = Page::High::End;
    page->scratch.assign(file.recordSize, 0);
    file.clear(page->scratch.data());
    page->hold(std::move(res));
    page->bytes = static_cast<std::size_t>(page->count) * rowBytes(file, fields);
    page->used = ++uses_;
    mostRows_ = std::max(mostRows_, page->count);
    mostBytes_ = std::max(mostBytes_, page->bytes);
    keepWithinBytes(*page);

    const bool cut = page->count == limit;
    std::size_t whole = 0;
    std::size_t rows = 0;   // the rows of the ranges read whole
    const bool keyOrder = how != RangesRead::Each;
    if (keyOrder) {
        placeSpan(*page, plan, names, cut, whole, rows);
    } else {
        // Ranges come whole in their order; an answer cut at the limit holds the ranges before
        // its last one whole, not that one.
        const pg_result* answer = page->rows.get();
        const int place = PQnfields(answer) - 1;
        whole = cut ? static_cast<std::size_t>(bigintAt(answer, page->count - 1, place) - 1) : n;
        int r = 0;
        for (std::size_t i = 0; i < whole; ++i) {
            const int at = r;
            while (r < page->count && bigintAt(answer, r, place) == static_cast<std::int64_t>(i + 1)) ++r;
            page->spans.emplace(*names[i], std::make_pair(at, r));
        }
        rows = static_cast<std::size_t>(r);
    }
    const std::size_t placed = keyOrder ? page->spans.size() : whole;  // ranges read whole, and `rows` theirs
    plan.rangesRead += std::max<std::size_t>(placed, 1);
    plan.rowsRead += placed > 0 ? rows : static_cast<std::size_t>(page->count);

    // Batches sent before this one that it read again are not to be taken. The plan goes on
    // past the ranges read whole: the next batch is sent ahead (unless it was already), as many
    // ranges as a read of the next one would ask now.
    std::erase_if(plan.sent, [&](const Plan::Sent& b) { return b.from < first + n; });
    const std::size_t next = first + whole;
    const bool nextSent = std::any_of(plan.sent.begin(), plan.sent.end(),
                                      [&](const Plan::Sent& b) { return b.from == next; });
    plan.behind = kNoneBehind;
    if (whole > 0 && !nextSent && plan.readsAhead(*this) && !plan.sendFrom(next, server)) {
        plan.behind = next;  // sent at the next read that finds the connection idle (sendBehind)
        behind_ = true;
    }
    return page;
}

void ReadAhead::sendBehind(const Server& server) {
    if (!behind_ || !server.sendRangesAhead || !server.idle || !server.idle()) return;
    behind_ = false;
    if (server.burst) server.burst(true);
    for (auto& plan : plans_) {
        if (!plan->isBehind()) continue;
        const std::size_t from = std::exchange(plan->behind, kNoneBehind);
        // A plan told again since, or of a file written since, sends nothing here.
        if (plan->readsAhead(*this) && plan->sent.empty()) (void)plan->sendFrom(from, server);
    }
    if (server.burst) server.burst(false);
}

void ReadAhead::placeSpan(Page& page, Plan& plan, const std::vector<const std::string*>& names, bool cut,
                          std::size_t& whole, std::size_t& rows) {
    // The rows come in the key's order: each range's rows together, by its name, and among
    // them rows of values that are no range told (held, never served).
    std::unordered_map<std::string_view, bool> told;   // name -> whether its rows came
    told.reserve(names.size());
    for (const std::string* name : names) told.emplace(*name, false);
    std::string name, run;
    std::size_t others = 0;
    int at = 0;
    const auto close = [&](int end) {
        if (const auto it = told.find(run); it != told.end() && !it->second) {
            it->second = true;
            page.spans.emplace(run, std::make_pair(at, end));
        } else {
            others += static_cast<std::size_t>(end - at);
        }
    };
    for (int r = 0; r < page.count; ++r) {
        if (!rangeName(*page.file, page.key, page.rangeParts, page.keyOf(r), name)) name.assign(1, '\0');
        if (r > 0 && name == run) continue;
        if (r > 0) close(r);
        run = name;
        at = r;
    }
    if (page.count > 0) close(page.count);
    // An answer cut at the limit holds the ranges before its last one whole: not that one, nor
    // those past it (names order as the key's values, spanReadable). The others had no rows.
    std::size_t partial = 0;   // the rows of the range the cut went through
    if (cut && page.count > 0) {
        if (page.spans.erase(run) > 0) partial = static_cast<std::size_t>(page.count - at);
        for (auto& [range, came] : told)
            if (!came && range < std::string_view(run)) page.spans.emplace(std::string(range), std::make_pair(0, 0));
    } else {
        for (auto& [range, came] : told)
            if (!came) page.spans.emplace(std::string(range), std::make_pair(0, 0));
    }
    whole = 0;
    while (whole < names.size() && page.spans.count(*names[whole])) ++whole;
    rows = static_cast<std::size_t>(page.count) - others - partial;
    // Rows of no range told outnumber the told ones, or the span holds more than a page: the
    // plan's ranges are read a range at a time from here.
    if (others > rows + partial || cut) plan.span = false;
}

void ReadAhead::serveRange(Page& page, int begin, int end, const FetchSpec& query, const Start& start,
                           std::vector<FetchedRow>& rows) {
    page.used = ++uses_;
    const dict::FileDef& file = *page.file;
    const int parts = static_cast<int>(file.keys[static_cast<std::size_t>(page.key)].parts.size());
    // Whether row r lies past the start in the key's order: forward the first row wanted,
    // backward the row after the last one wanted.
    const auto past = [&](int r) {
        const int c = compareKeyParts(file, page.key, parts, page.keyOf(r), start.record);
        if (start.kind == Start::Kind::Values) return query.backward ? c > 0 : c >= 0;
        if (c != 0) return c > 0;
        const std::int64_t id = rowIdOf(page.rows.get(), r);
        return query.backward ? id >= start.rowId : id > start.rowId;
    };
    const int lo = firstPassing(begin, end, past);
    // The rows of the range held share its key parts: a read of no more parts than the range's
    // takes them without comparing each.
    const bool wholeRange = start.parts <= page.rangeParts;
    const auto inRange = [&](int r) {
        return wholeRange || compareKeyParts(file, page.key, start.parts, page.keyOf(r), start.record) == 0;
    };
    const auto limit = static_cast<std::size_t>(query.limit);
    std::size_t n = 0;
    const auto take = [&](int r) {
        if (rows.size() <= n) rows.emplace_back();
        decodeRow(file, page.rows.get(), r, page.columns, query.test, rows[n++]);
    };
    if (!query.backward)
        for (int r = lo; r < end && n < limit && inRange(r); ++r) take(r);
    else
        for (int r = lo - 1; r >= begin && n < limit && inRange(r); --r) take(r);
    rows.resize(n);
}

Status ReadAhead::fetch(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows,
                        const Server& server) {
    const auto direct = [&]() -> Status {
        PgResult res;
        if (auto st = server.select(query, res); !st) {
            rows.clear();
            return st;
        }
        const AnswerColumns columns = columnsOfFields(file, query.fields);
        const int count = PQntuples(res.get());
        rows.resize(static_cast<std::size_t>(count));
        for (int r = 0; r < count; ++r)
            decodeRow(file, res.get(), r, columns, query.test, rows[static_cast<std::size_t>(r)]);
        return Status::success();
    };
    sendBehind(server);
    const bool keyed = query.key >= 0;
    if (!open_ || query.limit <= 0 || (!keyed && query.from != FetchSpec::From::Start && query.from != FetchSpec::From::Row))
        return direct();
    const FieldSubset* fields = query.fields && !query.fields->fields.empty() ? query.fields : nullptr;
    const int cap = static_cast<int>(std::min<std::size_t>(
        kMostRows, std::max<std::size_t>(1, kMostBytes / rowBytes(file, fields))));
    if (query.limit > cap) return direct();
    // A field list that leaves out a field of the key cannot place a row held: read as asked.
    if (keyed && fields)
        for (const auto& part : file.keys[static_cast<std::size_t>(query.key)].parts)
            if (fields->mask[static_cast<std::size_t>(part.field)] != '1') return direct();

    const Start start = startOf(file, query);

    // The ranges told since the last read go to the server now, before this read's own.
    if (!plans_.empty()) sendTold(server);
    // A read of a planned range (a client's loans among the clients a walk has read).
    if (!plans_.empty() && keyed && start.kind != Start::Kind::First && start.parts > 0) {
        Status st;
        if (fetchPlanned(file, query, start, rows, server, st)) return st;
    }

    bool covers = false;
    Page* page = find(file, query, start, covers);
    if (page && covers) return serve(*page, query, start, rows, server);
    if (page) {
        // The walk has moved on past the rows held: the page sent ahead, when the read starts
        // among its rows, else read ahead from the read's start, past its range.
        const int size = page->nextAhead();
        if (page->nextTicket != 0) {
            if (auto st = readNext(*page, query, size, server); !st) {
                rows.clear();
                return st;
            }
            if (page->covers(start)) return serve(*page, query, start, rows, server);
        }
        FetchSpec ahead = query;
        if (ahead.from == FetchSpec::From::Exact) ahead.from = FetchSpec::From::Values;
        ahead.equalParts = 0;
        ahead.test = nullptr;
        ahead.limit = std::max(size, query.limit);
        page->ahead = ahead.limit;
        if (auto st = readPage(*page, ahead, server.select); !st) {
            rows.clear();
            return st;
        }
        return serve(*page, query, start, rows, server);
    }
    // A first read, or one that goes back: as asked, its rows held for the reads after it.
    Page& fresh = slot();
    fresh.file = &file;
    fresh.key = query.key;
    fresh.backward = query.backward;
    fresh.between = query.between;
    fresh.allFields = !fields;
    fresh.fields = fields ? *fields : FieldSubset{};
    fresh.keyMask = keyFieldsMask(file, query.key);
    fresh.columns = columnsOfFields(file, fields);
    fresh.cap = cap;
    fresh.firstAhead = server.walksAhead ? kFirstAheadInSnapshot : kFirstAhead;
    fresh.ranges = false;
    fresh.spans.clear();
    fresh.tellingsBefore = tellings_;
    // A walk that asks a whole page from its first read (FileBase::readOnInWholePages) goes on
    // in whole pages, its next one sent ahead as it takes this one; any other first
    // read sends nothing ahead until the walk has run off a page.
    fresh.ahead = query.limit >= cap ? cap : 0;
    fresh.scratch.assign(file.recordSize, 0);
    file.clear(fresh.scratch.data());
    FetchSpec asked = query;
    asked.test = nullptr;
    if (auto st = readPage(fresh, asked, server.select); !st) {
        rows.clear();
        return st;
    }
    return serve(fresh, query, start, rows, server);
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
    std::string name;
    for (auto& page : pages_) {
        if (page->file != &file || page->key != key || page->backward || page->between.field >= 0) continue;
        if (page->ranges) {
            const auto held = heldInRange(*page, record, name);
            if (held != Held::Unknown) return held;
            continue;
        }
        if (!page->covers(start)) continue;
        const int lo = page->firstWanted(start);
        const bool there = lo < page->count && page->compareKeys(page->keyOf(lo), start.record) == 0;
        return there ? Held::Present : Held::Absent;
    }
    return Held::Unknown;
}

bool ReadAhead::held(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) {
    if (!open_ || query.key < 0 || query.from != FetchSpec::From::Values || query.equalParts <= 0 || !query.anchor)
        return false;
    const Start start = startOf(file, query);
    bool covers = false;
    Page* page = find(file, query, start, covers);
    if (!page || !covers || !page->rows) return false;
    // Every row of the range is held when the rows held go on past it: a page that ends at its
    // last row ends past the range only when that row's key does.
    if (page->high == Page::High::Row && page->compareKeys(page->highRecord.data(), start.record, start.parts) <= 0)
        return false;
    const int first = page->firstWanted(start);
    int end = first;
    while (end < page->count && page->compareKeys(page->keyOf(end), start.record, start.parts) == 0) ++end;
    if (query.limit > 0 && end - first > query.limit) return false;
    // The rows go into the records `rows` holds from the last time (a branch's hundreds of wide
    // client records are not allocated and cleared again each time).
    rows.resize(static_cast<std::size_t>(end - first));
    for (int r = first; r < end; ++r)
        decodeRow(file, page->rows.get(), r, page->columns, query.test, rows[static_cast<std::size_t>(r - first)]);
    return true;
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

// Rows held that outlive this connection's own writes.
namespace tova::store {
namespace {

// A field's value in the binary form of the server's answer (giveField): a whole number or a
// real as its eight bytes in network order, a text as its bytes.
struct BinaryForm {
    char bytes[8];
    const char* value = bytes;
    int length = 8;
    void put(std::uint64_t v) {
        for (int i = 7; i >= 0; --i, v >>= 8) bytes[i] = static_cast<char>(v & 0xff);
    }
    bool integer(std::int64_t v) {
        put(static_cast<std::uint64_t>(v));
        return true;
    }
    bool real(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(bits);
        return true;
    }
    bool text(const char* p, int n) {
        value = p;
        length = n;
        return true;
    }
};

}  // namespace

int ReadAhead::heldRow(Page& page, std::int64_t rowId, const void* record) {
    const auto* rec = static_cast<const char*>(record);
    // The first row held at or past the row's place: by its key, then its identity (the rows of
    // one key are in the order of their identities, as the server orders them).
    const int lo = firstPassing(0, page.count, [&](int r) {
        const int c = page.compareKeys(page.keyOf(r), rec);
        return c > 0 || (c == 0 && page.compareIds(rowIdOf(page.rows.get(), r), rowId) >= 0);
    });
    if (lo == page.count || rowIdOf(page.rows.get(), lo) != rowId) return -1;
    return page.compareKeys(page.keyOf(lo), rec) == 0 ? lo : -1;
}

bool ReadAhead::spans(Page& page, const void* record) {
    const auto* rec = static_cast<const char*>(record);
    // Without a key the rows are in the order of their identities, which a new row's comes last
    // in: whether it falls in a span is not told by its fields.
    if (page.key < 0) return true;
    if (page.lowKind != Start::Kind::First && page.compareKeys(rec, page.low.data()) < 0) return false;
    switch (page.high) {
        case Page::High::End:
            return true;
        case Page::High::Row:
            return page.compareKeys(rec, page.highRecord.data()) <= 0;
        case Page::High::Group:
            return page.compareKeys(rec, page.highRecord.data(), page.highParts) <= 0;
    }
    return true;
}

bool ReadAhead::patch(Page& page, int r, std::int64_t version, const void* record, const std::string* changed) {
    const dict::FileDef& file = *page.file;
    for (std::size_t i = 0; i < file.fields.size(); ++i) {
        const int column = page.columns[i];
        if (column < 0 || (changed && (*changed)[i] != '1')) continue;
        BinaryForm form;
        giveField(file.fields[i], record, form);
        if (PQsetvalue(page.rows.get(), r, column, const_cast<char*>(form.value), form.length) == 0) return false;
        page.bytes += static_cast<std::size_t>(form.length) + 1;
    }
    BinaryForm form;
    form.integer(version);
    if (PQsetvalue(page.rows.get(), r, 1, const_cast<char*>(form.value), form.length) == 0) return false;
    page.bytes += 9;
    return true;
}

void ReadAhead::updated(const dict::FileDef& file, std::int64_t rowId, std::int64_t version, const void* record,
                        const std::string* changed) {
    writes(file);
    const auto marked = [&](int field) { return !changed || (*changed)[static_cast<std::size_t>(field)] == '1'; };
    for (auto& held : pages_) {
        Page& page = *held;
        if (page.file != &file) continue;
        // A change of the filter's field may move the row into or out of the rows held.
        if (page.between.field >= 0 && marked(page.between.field)) {
            page.free();
            continue;
        }
        bool keyMarked = false;
        if (page.key >= 0)
            for (const auto& part : file.keys[static_cast<std::size_t>(page.key)].parts)
                keyMarked = keyMarked || marked(part.field);
        // Planned ranges are held range after range, not in one key order: a row whose key may
        // have changed may have entered any of them.
        if (page.ranges && (!changed || keyMarked)) {
            page.free();
            continue;
        }
        if (changed) {
            // Only the fields marked are known (the record's others hold anything): a row whose
            // key changes may move anywhere in this order, and a held row is found by its
            // identity alone.
            if (keyMarked) {
                page.free();
                continue;
            }
            const int r = page.key < 0 ? heldRow(page, rowId, record) : rowHolding(page, rowId);
            if (r >= 0 && !patch(page, r, version, record, changed)) page.free();
            continue;
        }
        // The whole row was written: held under its key as it is now, it kept its place.
        if (const int r = heldRow(page, rowId, record); r >= 0) {
            if (!patch(page, r, version, record, changed)) page.free();
            continue;
        }
        // Not held there: it may have left the rows held under its old key, or entered them.
        if (page.key >= 0 && (rowHolding(page, rowId) >= 0 || spans(page, record))) page.free();
    }
    keepWithinBytes(Page{});
}

int ReadAhead::rowHolding(Page& page, std::int64_t rowId) {
    auto& ids = page.byId;
    if (ids.empty() && page.count > 0) {
        ids.reserve(static_cast<std::size_t>(page.count));
        for (int i = 0; i < page.count; ++i) ids.emplace_back(rowIdOf(page.rows.get(), i), i);
        std::sort(ids.begin(), ids.end());
    }
    // The first of the rows of that identity (a row is held once a page).
    const auto it = std::lower_bound(ids.begin(), ids.end(), std::pair<std::int64_t, int>(rowId, 0));
    return it != ids.end() && it->first == rowId ? it->second : -1;
}

void ReadAhead::removed(const dict::FileDef& file, std::int64_t rowId) {
    writes(file);
    for (auto& held : pages_)
        if (held->file == &file && rowHolding(*held, rowId) >= 0) held->free();
}
void ReadAhead::adding(const dict::FileDef& file, const void* record) {
    writes(file);
    std::string name;
    for (auto& held : pages_) {
        if (held->file != &file) continue;
        if (!held->ranges) {
            if (spans(*held, record)) held->free();
            continue;
        }
        // A row of none of the ranges held changes none of them.
        if (!rangeName(file, held->key, held->rangeParts, record, name)) {
            held->free();
            continue;
        }
        if (!held->spans.count(name)) continue;
        const auto* bytes = static_cast<const char*>(record);
        held->addedTo[name].emplace_back(bytes, bytes + file.recordSize);
    }
}

ReadAhead::Held ReadAhead::heldInRange(Page& page, const void* record, std::string& name) {
    if (!rangeName(*page.file, page.key, page.rangeParts, record, name)) return Held::Unknown;
    const auto span = page.spans.find(name);
    if (span == page.spans.end()) return Held::Unknown;
    const auto* rec = static_cast<const char*>(record);
    for (int r = span->second.first; r < span->second.second; ++r)
        if (page.compareKeys(page.keyOf(r), rec) == 0) return Held::Present;
    if (const auto added = page.addedTo.find(name); added != page.addedTo.end())
        for (const auto& row : added->second)
            if (page.compareKeys(row.data(), rec) == 0) return Held::Present;
    return Held::Absent;
}

}  // namespace tova::store
