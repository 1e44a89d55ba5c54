#pragma once
// What a database back-end must do for the store. The SQLite back-end is the default; a
// PostgreSQL back-end implements the same calls. Nothing above store/ sees SQL.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/file_def.h"
#include "store/status.h"

namespace tova::store {

struct RowRef {
    std::int64_t rowId = 0;     // hidden row identity, in insertion order
    std::int64_t version = 0;   // raised by every change; detects another station's change
};

// An allocator whose resize leaves new bytes as they come: a record buffer's fields are each
// decoded into it before they are read, and clearing a wide record first (a client's 11 KB,
// two thousand of them in a page read ahead) cost more than decoding its row.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A record buffer of a file's struct.
using RecordBytes = std::vector<char, UnclearedAllocator<char>>;

struct FetchedRow {
    RowRef ref;
    RecordBytes record;  // a record buffer of the file's struct
    // The fetch's row test (FetchSpec::test), when the back-end made it: Failed leaves in
    // `record` only the test's fields decoded, and the key's when `keyRead`.
    enum class Test : std::uint8_t { NotMade, Passed, Failed } test = Test::NotMade;
    bool keyRead = true;
};

// The fields a read decodes (a file handle's field list, FileBase::readFields): their indexes
// in the file's order, and per field of the file '1' when it is read, '0' when it is not.
struct FieldSubset {
    std::vector<int> fields;
    std::string mask;
};

// A test a reader puts to each row before the row is decoded whole (FileBase::readWhere):
// `first` holds '1' (per field of the file) for the fields it looks at, and `passes` is asked
// of a record in which those fields are decoded. `key` holds '1' for the fields of the keys
// the reader's field list holds: the position a cursor takes from a row.
struct RowTest {
    std::string first, key;
    std::function<bool(const void* record)> passes;
};

// Which rows a fetch returns, in the order of a key (or of insertion with key -1).
struct FetchSpec {
    enum class From {
        Start,        // from the first row in this direction
        Values,       // from the key values of `anchor`: >= going forward, <= going backward
        Row,          // strictly past the row (`anchor` key values, `anchorRowId`)
        Exact,        // rows whose key equals the values of `anchor`
    };
    int key = -1;
    bool backward = false;
    From from = From::Start;
    const void* anchor = nullptr;
    std::int64_t anchorRowId = 0;
    int limit = 1;
    // With Values or Row: only rows whose first `equalParts` key components equal the
    // anchor's (a client's loans, a loan's rows), so a page ends where that range ends.
    int equalParts = 0;
    // When set, only these fields need be decoded into the rows' records; the others hold
    // anything (a back-end may decode them too). Null: every field.
    const FieldSubset* fields = nullptr;
    // With a field (>= 0, a number or a date): only the rows whose value of it lies from
    // `low` to `high`, tested on the key's entry when the field is part of the key.
    struct Between {
        int field = -1;
        std::int64_t low = 0;
        std::int64_t high = 0;
    } between;
    // When set, a back-end may decode first only the test's fields of each row and the rest
    // of `fields` only when the test passes, marking each row's FetchedRow::test; a row that
    // fails is still returned (the cursor moves past it), with its key's fields decoded when it
    // is the `limit`th row (the next page starts from it), else perhaps not (keyRead false). A
    // back-end that does not make the test leaves it NotMade, and the reader makes it on the
    // whole row.
    const RowTest* test = nullptr;

    // The shape of the statement a fetch needs (key, direction, start, range, filter), the
    // same for every fetch one statement serves: >= 0 without a filter, < 0 with one.
    int shape() const {
        const int plain = (((key + 1) * 2 + (backward ? 1 : 0)) * 8 + static_cast<int>(from)) * 16 + equalParts;
        return between.field < 0 ? plain : -(plain * 1024 + between.field + 1);
    }
};

// What a connection has cost in waits on a server across the network: `waits` counts the
// times the program sent and then waited for the server's answer (a round trip), `statements`
// the statements sent (several may share one wait). A back-end in the program's own process
// waits on no server: both stay 0.
struct ServerTraffic {
    std::int64_t waits = 0;
    std::int64_t statements = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The traffic of this back-end's connections (a snapshot's second connection among them)
    // since it was opened.
    virtual ServerTraffic traffic() const { return {}; }
    // The rows of the largest page one read brings (0: no bound of its own, as the local
    // store's pages are the file handle's).
    virtual int wholePage() const { return 0; }

    // Whether the table exists; a look-up that could not be made answers its failure, never
    // that there is no such table.
    virtual TableStatus tableExists(const std::string& table) = 0;
    virtual Status createTable(const dict::FileDef& file, const std::string& table) = 0;
    virtual Status dropTable(const std::string& table) = 0;
    virtual Status renameTable(const std::string& from, const std::string& to) = 0;
    virtual Status copyTable(const std::string& from, const std::string& to, const dict::FileDef& layout) = 0;
    virtual Status rebuildIndexes(const dict::FileDef& file, const std::string& table) = 0;

    // Beginning the outermost frame waits this long for other stations' frames.
    virtual void setBusyWait(std::chrono::milliseconds wait) = 0;
    // Writers of every connection that hold or wait for the write frame.
    virtual int writersQueued() const = 0;
    // Sets the connection's page cache to `kib` KiB for what follows, also inside a frame (a
    // frame's changed pages beyond it go to the write-ahead log, still uncommitted), and
    // returns the size it had. A back-end with no page cache of its own ignores it: 0.
    virtual std::int64_t setPageCacheKib(std::int64_t kib) {
        (void)kib;
        return 0;
    }

    // A read snapshot: from beginSnapshot() to the matching endSnapshot() (they nest), the
    // reads made outside a frame (fetch, fetchRow, count) all see the data as it stood when
    // the outermost one began, whatever other connections land meanwhile; a long report's
    // figures are then of one moment, and its cursors' pages share one read transaction
    // instead of each taking one of its own. Reads inside a frame still see the newest
    // data and the frame's own rows (what a correction re-reads before it writes), and
    // the snapshot holds no lock a writer of any connection waits for. A back-end without
    // snapshots reads the newest data throughout.
    virtual Status beginSnapshot() { return Status::success(); }
    virtual void endSnapshot() {}
    // The same snapshot for a block that writes nothing while it lasts, or only in frames
    // that re-read what they change. A back-end may then keep it on its own connection, whose
    // page cache already holds what the block's earlier reads and corrections read (SQLite: a
    // read frame; the other back-ends take beginSnapshot()'s). A frame begun inside it ends
    // it there, and the reads after that frame see the newest data, then share that moment.
    virtual Status beginReadOnlySnapshot() { return beginSnapshot(); }
    virtual void endReadOnlySnapshot() { endSnapshot(); }

    // A read frame: from beginRead() to the matching endRead() (they nest), the reads made
    // outside a write frame and a snapshot share one read transaction instead of each taking
    // one of its own: a list's window read by two statements costs one. It is held only for
    // one short operation and takes no lock a writer of another connection waits for; a write
    // frame begun inside it ends it first, and once that frame ends the reads share one
    // transaction again, whose moment is that of the first read after it (the newest data). A
    // back-end whose reads cost no transaction of their own ignores it.
    virtual void beginRead() {}
    virtual void endRead() {}

    virtual Status begin() = 0;      // nests
    virtual Status commit() = 0;
    // Lands the outermost frame and begins the next one, for a run that goes on writing in
    // frames (store::BatchedFrames): the commit's outcome is returned, the begin's in `begun`
    // (a failure when the commit failed before the begin could be made). A back-end on a data
    // server sends both in one exchange.
    virtual Status commitAndBegin(Status& begun) {
        Status st = commit();
        begun = st ? begin() : st;
        return st;
    }
    virtual void rollback() = 0;
    virtual int depth() const = 0;

    virtual Status insert(const dict::FileDef& file, const void* record, RowRef& ref) = 0;
    virtual Status update(const dict::FileDef& file, RowRef& ref, const void* record) = 0;
    // The same change as update(), told the record as it was read (`before`): a back-end may
    // then write only the fields that differ, sparing the keys whose fields did not change.
    virtual Status updateChanged(const dict::FileDef& file, RowRef& ref, const void* record, const void* before) {
        (void)before;
        return update(file, ref, record);
    }
    // Whether updateChanged() writes only the fields that differ (else it writes the record whole).
    virtual bool writesChangedFieldsOnly() const { return false; }
    virtual Status remove(const dict::FileDef& file, const RowRef& ref) = 0;
    // Leaves in `rows` exactly the rows read; it may reuse the record buffers of the rows
    // it held before (a cursor refilling its page).
    virtual Status fetch(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) = 0;
    virtual Status fetchRow(const dict::FileDef& file, std::int64_t rowId, FetchedRow& row) = 0;
    // Reads to come: `count` ranges of the file by key `reads.key`, range i the rows whose
    // first `parts` key values are those of `record(i)`, to be read about in that order by
    // fetches with the field list and filter of `reads` (a walk of a branch's clients that reads
    // each client's loans). A back-end that waits on a server for every read may read the rows
    // of many of them in one exchange and answer those fetches from them, each as it would
    // have answered it; one in the program's own process does nothing.
    virtual void expectRanges(const dict::FileDef& file, const FetchSpec& reads, int parts, int count,
                              const std::function<const void*(int)>& record) {
        (void)file;
        (void)reads;
        (void)parts;
        (void)count;
        (void)record;
    }
    // The rows of one range, `query` read from key values (From::Values, `equalParts` parts),
    // that the back-end holds read ahead for reads of its key, field list and filter, into
    // `rows` as a fetch would give them (reusing the records `rows` holds): true when it holds
    // every row of the range and they are no more than `query.limit` (when set), false (`rows`
    // left as they were) otherwise. Nothing is read: what a walk tells of the range after its own
    // (expectRanges). One in the program's own process holds nothing.
    virtual bool heldRange(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) {
        (void)file;
        (void)query;
        (void)rows;
        return false;
    }
    virtual Status count(const dict::FileDef& file, std::int64_t& n) = 0;
    virtual Status clear(const dict::FileDef& file) = 0;
    virtual Status maxValue(const dict::FileDef& file, int field, std::int64_t& value) = 0;
    // The highest value of the text field `field` among the rows that hold the record's
    // values in the parts of key `key` before that field, whose value is exactly as long as
    // `low` and lies from `low` to `high` in byte order; empty when no row has one. (Texts of
    // digits that are equally long sort in byte order as the numbers they write.)
    virtual Status highestText(const dict::FileDef& file, int key, int field, const void* record,
                               const std::string& low, const std::string& high, std::string& value) = 0;
    // Whether another row than `except` has the key values of `record` (finds which key clashed).
    virtual bool keyTaken(const dict::FileDef& file, int key, const void* record, std::int64_t exceptRowId) = 0;
};

// A table a rename is to make must not be there yet: success when the look-up found none,
// Err::AccessDenied when the table exists, the look-up's failure when it failed.
inline Status refuseTaken(const TableStatus& there) {
    if (there.failed()) return there;
    if (there.exists()) return Status::error(Err::AccessDenied, there.detail + " exists");
    return Status::success();
}

}  // namespace tova::store
