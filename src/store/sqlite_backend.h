#pragma once
// The SQLite (SQLCipher) back-end: one encrypted database file per working folder, one
// table per data file, one index per key, WAL mode with full sync.

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/workstation_settings.h"
#include "store/backend.h"
#include "store/writer_queue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tova::store {

class SqliteBackend : public Backend {
public:
    // Set on every connection: write-ahead log, full sync, and the page cache.
    static const std::array<const char*, 4> kConnectionPragmas;

    // Opens or creates the database file with the owner password (the key of the encryption).
    static std::unique_ptr<SqliteBackend> open(const std::filesystem::path& file, const std::string& password,
                                               bool create, Status& status);
    // What keys another connection to the data file: the key the open derived from the
    // password (cipher_key.h), or the password itself where the file had no salt yet.
    const Secret& connectionKey() const { return key_; }
    ~SqliteBackend() override;

    TableStatus tableExists(const std::string& table) override;
    Status createTable(const dict::FileDef& file, const std::string& table) override;
    Status dropTable(const std::string& table) override;
    Status renameTable(const std::string& from, const std::string& to) override;
    Status copyTable(const std::string& from, const std::string& to, const dict::FileDef& layout) override;
    Status rebuildIndexes(const dict::FileDef& file, const std::string& table) override;

    // The snapshot is a read transaction on a second connection to the same file, opened
    // with the store (a store just made: on first use) and kept: the write frames of this
    // connection go on beside it (in WAL mode a reader blocks no writer), and the
    // write-ahead log keeps the pages the snapshot still reads until it ends.
    Status beginSnapshot() override;
    void endSnapshot() override;
    Status beginReadOnlySnapshot() override;
    void endReadOnlySnapshot() override;

    // The read frame is a deferred transaction on this connection, begun when no write frame
    // or snapshot is held; it ends when the outermost frame ends or a write frame begins, and
    // begins again when that write frame ends while the read frame is still held.
    void beginRead() override;
    void endRead() override;

    Status begin() override;
    Status commit() override;
    void rollback() override;
    int depth() const override { return depth_; }

    Status insert(const dict::FileDef& file, const void* record, RowRef& ref) override;
    Status update(const dict::FileDef& file, RowRef& ref, const void* record) override;
    Status updateChanged(const dict::FileDef& file, RowRef& ref, const void* record, const void* before) override;
    bool writesChangedFieldsOnly() const override { return true; }
    Status remove(const dict::FileDef& file, const RowRef& ref) override;
    Status fetch(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) override;
    Status fetchRow(const dict::FileDef& file, std::int64_t rowId, FetchedRow& row) override;
    Status count(const dict::FileDef& file, std::int64_t& n) override;
    Status clear(const dict::FileDef& file) override;
    Status maxValue(const dict::FileDef& file, int field, std::int64_t& value) override;
    Status highestText(const dict::FileDef& file, int key, int field, const void* record, const std::string& low,
                       const std::string& high, std::string& value) override;
    bool keyTaken(const dict::FileDef& file, int key, const void* record, std::int64_t exceptRowId) override;

    // The connection itself, for the store's maintenance calls (store/maintenance.h).
    sqlite3* handle() const { return db_; }
    // The wait covers the writers' queue and SQLite's write lock together.
    void setBusyWait(std::chrono::milliseconds wait) override { busyWait_ = wait; }
    int writersQueued() const override { return queue_.waiting(); }
    std::int64_t setPageCacheKib(std::int64_t kib) override;
    // The data file could be opened for reading only.
    bool readOnly() const;
    // Reads every page in use, each authenticated under the key, and checks the pages'
    // structure (SQLite's quick check): success, or Err::Damaged with the data file marked
    // damaged (store/damage_mark.h).
    Status checkPages();

private:
    // Operation codes of the per-file statement cache.
    enum : int { kInsert = 1, kUpdate, kDelete, kCount, kRow, kFetch = 100, kHighest = 1000000 };
    SqliteBackend(sqlite3* db, const std::filesystem::path& file);
    // A connection keyed with `key` (the password or the key derived from it), proved by its
    // first read; `password` tells a damaged first page from a wrong key.
    static std::unique_ptr<SqliteBackend> connect(const std::filesystem::path& file, const Secret& key,
                                                  const std::string& password, bool create, Status& status);
    // Runs a write in the caller's frame, or in a frame of its own outside one, so that every
    // write queues for the write lock the same way.
    template <class Write>
    Status framed(Write write);
    // A statement of that text, kept by it and made once.
    sqlite3_stmt* prepare(const std::string& sql, Status& status);
    // Prepares `sql`: null, with SQLite's refusal in `status`, when it cannot.
    sqlite3_stmt* compile(const std::string& sql, Status& status);
    // A kept statement made ready for its next run (its last run's values cleared or not).
    static sqlite3_stmt* reused(sqlite3_stmt* st, bool clearBindings);
    // A statement of a file's operation, built once per file and operation code.
    template <class Build>
    sqlite3_stmt* prepareFor(const dict::FileDef& file, int op, Build build, Status& status);
    Status exec(const std::string& sql);
    // Runs a prepared statement of no result (a transaction's start or end).
    Status run(const char* sql);
    void endReadTransaction();
    // Begins the read frame's transaction again once the outermost write frame has ended.
    void resumeRead();
    // Opens the snapshot's connection (reader_).
    Status openReader();
    Status runUpdate(sqlite3_stmt* s, const dict::FileDef& file, RowRef& ref, const void* record,
                     const std::string* changed);
    struct Blank {
        std::vector<char> record;
        std::vector<std::pair<std::size_t, std::size_t>> gaps;   // offset, size
    };
    const Blank& blank(const dict::FileDef& file);
    // A statement of an operation code kept in `byOp`, built on first use. `clearBindings`
    // false: the caller binds every parameter the statement uses (a fetch), so the values of
    // its last run need not be cleared first.
    template <class Build>
    sqlite3_stmt* prepareIn(std::unordered_map<int, sqlite3_stmt*>& byOp, int op, Build build, Status& status,
                            bool clearBindings = true);
    // `fields` null: every field. `columns`: the fields of the result's columns, when not those.
    // `test`: the row test, made before the fields it does not look at are decoded (`last`:
    // the page's last row, whose key's fields are decoded whatever the test answers). `known`:
    // fields copied from `anchor` rather than selected.
    void readRow(sqlite3_stmt* s, const dict::FileDef& file, const FieldSubset* fields, FetchedRow& row,
                 const std::vector<int>* columns = nullptr, const RowTest* test = nullptr,
                 const std::vector<int>* known = nullptr, const void* anchor = nullptr, bool last = false);
    // A fetch's columns split by its row test, made before its rows are read (readRow uses them).
    struct TestColumns {
        std::vector<std::pair<int, int>> first, rest, key;   // (column, field)
    };
    void splitTestColumns(const dict::FileDef& file, const FieldSubset* fields, const std::vector<int>* columns,
                          const RowTest& test);
    TestColumns testColumns_;
    // A fetch statement's columns: the fields it selects, in column order, and those it copies
    // from the anchor instead (`narrowed` false: it selects the fields of the subset or the file).
    struct FetchColumns {
        bool narrowed = false;
        std::vector<int> selected, known;
    };
    static FetchColumns fetchColumns(const dict::FileDef& file, const FetchSpec& query);
    // A fetch's page read by one statement, or the second of two (readsPastInTwo).
    enum class Page { Whole, Beyond };
    static bool readsPastInTwo(const dict::FileDef& file, const FetchSpec& query);
    static std::string fetchSql(const dict::FileDef& file, const FetchSpec& query, Page page, FetchColumns& made);
    static void bindFetch(sqlite3_stmt* s, const dict::FileDef& file, const FetchSpec& query);
    Status fetchPage(const dict::FileDef& file, const FetchSpec& query, Page page, std::vector<FetchedRow>& rows);
    // The statement of a fetch's operation code, of every field or of the subset's.
    template <class Build>
    sqlite3_stmt* prepareFetch(const dict::FileDef& file, int op, const FieldSubset* fields, Build build,
                               Status& status);
    Status failure(int rc, const std::string& what);
    // The connection a read outside a frame goes to while a snapshot is held; none otherwise.
    SqliteBackend* snapshotReader() { return snapshots_ > 0 && depth_ == 0 ? reader_.get() : nullptr; }
    // Whether the table was there at the snapshot's moment (a file made after it had no rows then).
    bool inSnapshot(const std::string& table) const;
    // The names of the data's tables (upper case), read on this connection.
    Status readTableNames(std::unordered_set<std::string>& names);
    Status createIndexes(const dict::FileDef& file, const std::string& table);
    void forget(const std::string& table);
    void abandon();

    sqlite3* db_;
    std::filesystem::path file_;
    Secret password_;                              // tells a damaged first page from a wrong key
    Secret key_;                                   // keys the snapshot's connection (connectionKey)
    std::unique_ptr<SqliteBackend> reader_;        // the snapshot's connection, once opened
    int snapshots_ = 0;                            // snapshots begun and not yet ended
    std::unordered_set<std::string> snapshotTables_;   // the tables at the snapshot's moment
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    std::unordered_map<const dict::FileDef*, std::unordered_map<int, sqlite3_stmt*>> fileStatements_;
    // Fetches of some fields only, per file, field mask and operation code. A file is read
    // with a few masks at most, so they are looked up one by one rather than hashed: a mask
    // holds a character per field, and a fetch runs for every loan of a report.
    struct SubsetStatements {
        std::string mask;
        std::unordered_map<int, sqlite3_stmt*> byOp;
    };
    std::unordered_map<const dict::FileDef*, std::vector<SubsetStatements>> subsetStatements_;
    std::unordered_map<std::string, bool> known_;   // table -> exists
    // Updates of some fields only, per file and set of fields ('1' per changed field).
    static constexpr std::size_t kChangedStatements = 64;
    std::unordered_map<const dict::FileDef*, std::unordered_map<std::string, sqlite3_stmt*>> changedStatements_;
    std::unordered_map<const dict::FileDef*, Blank> blanks_;   // blank record per file
    // Record buffers given back by fetches that read fewer rows than the caller held, per file
    // (a buffer taken for a row of another file would be sized and blanked again); per file as
    // many as the largest page a cursor reads.
    static constexpr std::size_t kSpareRecords = 512;
    // The shortest page past a row read by two statements (readsPastInTwo), and what sets the
    // second statement's operation codes apart from the first's.
    static constexpr int kTwoStatementPage = 64;
    static constexpr int kBeyond = 1 << 29;
    // The page cache of the snapshot's connection.
    static constexpr std::int64_t kSnapshotCacheKib = 2048;
    std::unordered_map<const dict::FileDef*, std::vector<RecordBytes>> spare_;
    // Each fetch statement's columns, worked out when it is made; forgotten with the statements.
    std::unordered_map<sqlite3_stmt*, FetchColumns> fetchColumns_;
    int depth_ = 0;
    int readFrames_ = 0;        // read frames begun and not yet ended
    bool readOpen_ = false;     // the outermost read frame's transaction is open
    WriterQueue queue_;
    std::chrono::milliseconds busyWait_{10000};   // the data file frame's lock recovery: 10 s
};

}  // namespace tova::store
