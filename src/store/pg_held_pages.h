#pragma once
// A page of rows held ahead on the data server (ReadAhead): the server's answer as it came, for
// one file, key, direction, filter and field list. A walk's page holds every row from a start to
// its last row (or to the end of the file or of the range read) in the walk's order, and knows
// whether a read's start lies among them (covers) or past them (passed), and how large the next
// page is; a page of planned ranges (pg_told_plans.h) holds the rows of whole ranges, range after
// range. This connection's own writes are brought into a page here (patch) or drop it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dictionary/file_def.h"
#include "store/backend.h"
#include "store/pg_in_flight.h"
#include "store/pg_rows.h"

namespace tova::store {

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

// Where a read starts, in its direction: at the first row (First), at key values (Values: the
// first row whose key is at or past them), or past a row (After: its key values and identity).
struct ReadStart {
    enum class Kind { First, Values, After } kind = Kind::First;
    const char* record = nullptr;   // the key values
    std::int64_t rowId = 0;
    int parts = 0;                  // key parts a row must share with `record` (its range)

    // Where the keyed read `query` of `file` starts.
    static ReadStart of(const dict::FileDef& file, const FetchSpec& query);
};

// What a page or a plan reads: a file (none: a free page), key, filter and field list.
struct HeldReads {
    const dict::FileDef* file = nullptr;
    int key = -1;
    FetchSpec::Between between;
    FieldSubset fields;                    // the field list its statement selects (empty: all)
    bool allFields = true;

    // The reads of `query` of `file`.
    static HeldReads of(const dict::FileDef& file, const FetchSpec& query);
    // The field list its statement selects (null: every field).
    const FieldSubset* fieldList() const { return allFields ? nullptr : &fields; }
    // Its statement's reads: the key, field list and filter.
    FetchSpec readSpec() const;
    // The same file, key, filter and field list as the fetch, in either direction.
    bool sameReads(const dict::FileDef& f, const FetchSpec& q) const;
};

struct HeldPage : HeldReads {
    // The bounds of one page: at most kMostRows rows and about kMostBytes bytes (rowBytes).
    static constexpr int kMostRows = 2000;
    static constexpr std::size_t kMostBytes = 4u << 20;
    // The most rows a page of `file` read with that field list holds.
    static int capFor(const dict::FileDef& file, const FieldSubset* fields);
    // The first page read ahead after a read that did not follow the one before it: small, so
    // look-ups scattered over a file read little more than they ask.
    static constexpr int kFirstAhead = 16;
    // The same inside a read snapshot, where a walk's pages go ahead: larger, so that a report's
    // walk reaches its full pages in fewer waits. Nothing changes under a snapshot's rows; a frame
    // keeps the small one, as a frame that changes the rows it walks would read a larger page again.
    static constexpr int kFirstAheadInSnapshot = 64;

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
    ReadStart::Kind lowKind = ReadStart::Kind::First;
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
    // look-up (ReadAhead::keyHeld), so a loan's charges added one after the other wait for nothing.
    std::unordered_map<std::string, std::vector<std::vector<char>>> addedTo;
    // The rows [first, end) of the range of that name, when they are held and served (not
    // added to since); null otherwise.
    const std::pair<int, int>* servedRange(const std::string& name) const;

    int ahead = 0;           // rows the last page read ahead asked (0: none yet)
    int taken = 0;           // rows the reads took from the page
    int reached = 0;         // how far into the page the reads went (the row past the last they looked at)
    SentRead next;           // the page after this one, sent ahead (null: none)
    int nextLimit = 0;       // and the rows it asked
    int nextDue = 0;         // the rows of the page after this one, to go with the next told reads
    std::uint64_t tellingsBefore = 0;  // the plans told before the walk's first read (ReadAhead::tellings_)
    std::uint64_t used = 0;
    std::vector<char> scratch;   // a held row's key, decoded to compare

    // Takes up `reads` (a page freed or reused), in that direction, with those bounds and the
    // answer's columns: no rows yet.
    void readFor(const HeldReads& reads, bool backward, int cap, AnswerColumns columns);

    // The size of the next page read ahead after this one: four times larger when the walk
    // took a good part of it, smaller when it took little of it (a walk of a few keys among
    // many, a branch's clients among the book's), so the rows read and not taken stay few.
    int nextAhead() const { return nextAhead(taken); }
    // The same once the reads have taken `took` of its rows.
    int nextAhead(int took) const;
    // The size of the next page for look-ups that went half way through this one taking less
    // than a quarter of it: four times this one when they took a sixteenth of the rows they went
    // through (a walk that takes every row reads as many pages), else a quarter of it.
    int lookUpsAhead() const { return taken * 16 >= reached ? fourTimes() : aQuarter(); }
    // The last page read ahead four times larger, and a quarter as large, within the bounds.
    int fourTimes() const { return std::min(cap, ahead * 4); }
    int aQuarter() const { return std::min(cap, std::max(kFirstAhead, ahead / 4)); }

    bool same(const dict::FileDef& f, const FetchSpec& q) const {
        return !ranges && sameReads(f, q) && backward == q.backward;
    }
    // The server's answer becomes the rows held (the list of their identities goes with the old).
    void hold(PgResult res);
    // The server's answer `res` to the walk's read `wanted` becomes the rows held, from the
    // read's start to their last row or the end of its range or of the file.
    void holdRead(const FetchSpec& wanted, PgResult res);
    void free();

    // Compares key values in the walk's order (a backward walk reverses it); `parts` < 0: all.
    int compareKeys(const char* a, const char* b, int parts = -1) const;
    int compareIds(std::int64_t a, std::int64_t b) const {
        const int c = a < b ? -1 : (a > b ? 1 : 0);
        return backward ? -c : c;
    }
    // The key of held row `r`, decoded into the scratch record.
    const char* keyOf(int r);
    // The first row held that a read starting at `s` wants (count when none): rows held are in
    // the walk's order.
    int firstWanted(const ReadStart& s);
    // The read's rows are all among the rows held, or start among them and go on past them.
    bool covers(const ReadStart& s) const;
    // The read starts past every row held: the walk has moved on.
    bool passed(const ReadStart& s) const;

    // This connection's own writes.
    // The held row with identity `rowId`, found by `record`'s key (a row held with that key and
    // identity), or -1.
    int heldRow(std::int64_t rowId, const void* record);
    // The held row with identity `rowId`, found by it alone (its key not known), or -1.
    int rowHolding(std::int64_t rowId);
    // Whether a row with `record`'s key lies within the span of rows held.
    bool spansKey(const void* record);
    // Writes the fields of `record` marked in `changed` (every one when null) and `version` into
    // held row `r`; false when the answer could not take them.
    bool patch(int r, std::int64_t version, const void* record, const std::string* changed);

private:
    // Whether held row `r` is one the read starting at `s` wants (at or past its start).
    bool wanted(int r, const ReadStart& s);
    // Whether the start lies at or past the first position the rows held cover.
    bool startsInside(const ReadStart& s) const;
    // Whether the start lies at or before the last row held (High::Row).
    bool startsByLastRow(const ReadStart& s) const;
};

}  // namespace tova::store
