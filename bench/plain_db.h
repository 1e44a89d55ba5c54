#pragma once
// What the benchmarks' plain programs are written with: SQLite calls alone, as a careful
// engineer writes the same work against the store's database file.
//   - Db: the connection opened as the store opens its own (the owner key, no connection
//     mutex, the store's journal, sync and page-cache settings);
//   - Query: a prepared statement that reads only the columns it names, one row at a time,
//     texts handed out as views into SQLite's own buffer (no copy into a record);
//   - ReadTransaction: one read transaction around a report's reads (one snapshot, one lock
//     taken, instead of one autocommit transaction per statement);
//   - WriterBatch: the writes of a run in batches that let another station's posting in, as
//     the store's own writers do: each batch enters the data folder's writer queue (the one
//     every station of the folder takes a ticket from) and lands after a number of units or
//     once it has held the writer lock for its time.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/database.h"
#include "store/sqlite_backend.h"
#include "store/writer_queue.h"

namespace tova::bench::plain {

class Db {
public:
    Db(const std::filesystem::path& folder, const char* password)
        : file_(store::Database::dataPath(folder)), queue_(std::filesystem::path(file_.string() + "-queue")) {
        // One thread uses the connection: no mutex taken around every call.
        if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            fail("open");
        sqlite3_key(db_, password, static_cast<int>(std::strlen(password)));
        for (const char* pragma : store::SqliteBackend::kConnectionPragmas) exec(pragma);
        // A posting station's frame is waited for as the store waits (10 seconds).
        sqlite3_busy_timeout(db_, 10000);
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* raw() { return db_; }
    store::WriterQueue& queue() { return queue_; }

    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    void exec(const std::string& sql) { exec(sql.c_str()); }

    // A plain program that cannot do its work would time nothing: it stops the bench.
    [[noreturn]] void fail(const std::string& what) {
        std::fprintf(stderr, "plain program: %s: %s\n", what.c_str(), sqlite3_errmsg(db_));
        std::exit(3);
    }

private:
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    store::WriterQueue queue_;
};

class Query {
public:
    Query(Db& db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db.raw(), sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) db.fail("prepare " + sql);
    }
    ~Query() { sqlite3_finalize(s_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Parameters are numbered from 1. Texts are bound without a copy: the caller keeps them
    // alive until the statement is reset.
    Query& bind(int i, std::string_view text) {
        sqlite3_bind_text(s_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        return *this;
    }
    Query& bind(int i, const char* text) { return bind(i, std::string_view(text)); }
    Query& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Query& bind(int i, int v) { return bind(i, static_cast<std::int64_t>(v)); }
    Query& bind(int i, double v) {
        sqlite3_bind_double(s_, i, v);
        return *this;
    }

    // The next row; false at the end (the statement is then reset for its next use).
    bool step() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) db_.fail(sqlite3_sql(s_));
        sqlite3_reset(s_);
        return false;
    }
    // Runs a statement that returns no rows.
    void run() {
        while (step()) {
        }
    }
    // Runs an insert; false when a unique key refused the row (nothing added).
    bool insertUnlessTaken() {
        const int rc = sqlite3_step(s_);
        sqlite3_reset(s_);
        if (rc == SQLITE_DONE) return true;
        if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
        db_.fail(sqlite3_sql(s_));
    }
    // Ends the reading before the last row.
    void reset() { sqlite3_reset(s_); }
    int changes() { return sqlite3_changes(db_.raw()); }

    sqlite3_stmt* raw() { return s_; }
    int columns() { return sqlite3_column_count(s_); }
    std::string name(int col) { return sqlite3_column_name(s_, col); }
    // Columns are numbered from 0, in the order the statement names them.
    std::int64_t i(int col) { return sqlite3_column_int64(s_, col); }
    double d(int col) { return sqlite3_column_double(s_, col); }
    std::string_view t(int col) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col))) : std::string_view();
    }

private:
    Db& db_;
    sqlite3_stmt* s_ = nullptr;
};

// One snapshot for the reads of a report: BEGIN before them, COMMIT after.
class ReadTransaction {
public:
    explicit ReadTransaction(Db& db) : db_(db) { db_.exec("BEGIN"); }
    ~ReadTransaction() { db_.exec("COMMIT"); }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Db& db_;
};

// The writes of a run in batches, the store's limits by default (200 units or 50 ms of
// holding the writer lock). A batch is one write transaction, entered through the folder's
// writer queue, so a station that waits for its frame goes in between two batches.
class WriterBatch {
public:
    using Clock = std::chrono::steady_clock;
    explicit WriterBatch(Db& db, int units = 200, std::chrono::milliseconds hold = std::chrono::milliseconds(50))
        : db_(db), units_(units), hold_(hold) {}
    ~WriterBatch() { finish(); }
    WriterBatch(const WriterBatch&) = delete;
    WriterBatch& operator=(const WriterBatch&) = delete;

    // Opens a batch when none is open.
    void beginUnit() {
        if (open_) return;
        if (!db_.queue().enter(Clock::now() + std::chrono::seconds(10))) db_.fail("writer queue");
        db_.exec("BEGIN IMMEDIATE");
        open_ = true;
        pending_ = 0;
        since_ = Clock::now();
    }
    // Counts a unit; lands the batch when it is full or has held the lock for its time.
    void endUnit() {
        if (!open_) return;
        if (++pending_ >= units_ || Clock::now() - since_ >= hold_) land();
    }
    // Lands the batch once it has held the lock for its time (between units far apart).
    void landIfDue() {
        if (open_ && Clock::now() - since_ >= hold_) land();
    }
    void finish() {
        if (open_) land();
    }
    bool open() const { return open_; }
    int pending() const { return pending_; }
    double longestHoldMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }

private:
    void land() {
        db_.exec("COMMIT");
        db_.queue().leave();
        open_ = false;
        longest_ = std::max(longest_, Clock::now() - since_);
    }

    Db& db_;
    int units_;
    std::chrono::milliseconds hold_;
    bool open_ = false;
    int pending_ = 0;
    Clock::time_point since_{};
    Clock::duration longest_{};
};

// A frame of its own for one correction, through the writer queue (a report that corrects
// a loan here and there lands each correction at once, as the store's report does).
template <class Write>
void ownFrame(Db& db, Write write) {
    WriterBatch frame(db, 1);
    frame.beginUnit();
    write();
    frame.finish();
}

}  // namespace tova::bench::plain
