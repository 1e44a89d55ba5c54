#define SQLITE_HAS_CODEC 1
#include "store/sqlite_backend.h"
#include "dictionary/text.h"
#include "store/cipher_key.h"
#include "store/cipher_pages.h"
#include "store/damage_mark.h"
#include "store/field_values.h"
#include "store/key_sql.h"
#include "store/page_check.h"
#include "store/sqlite_errors.h"
#include "store/table_sql.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace tova::store {

const std::array<const char*, 4> SqliteBackend::kConnectionPragmas = {
    "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=OFF",
    // Large postings touch many index pages; keep them in memory.
    "PRAGMA cache_size=-65536"};

namespace {

// The page size of the data file: SQLCipher's default as this store uses it.
constexpr std::uintmax_t kDataPageSize = 1024;

using dict::FieldDef;
using dict::FileDef;
using dict::KeyDef;

using sql::ident;
using sql::orderBy;

const sql::Columns kSqliteColumns = {"_rid INTEGER PRIMARY KEY AUTOINCREMENT, _ver INTEGER NOT NULL DEFAULT 1",
                                     "INTEGER NOT NULL DEFAULT 0", "REAL NOT NULL DEFAULT 0",
                                     "TEXT NOT NULL DEFAULT ''"};

// Spells statement parameter number i.
std::string numbered(std::size_t i) { return "?" + std::to_string(i); }

// Binds a field's value to a statement's parameter (giveField).
struct Binding {
    sqlite3_stmt* st;
    int param;
    void integer(int v) { sqlite3_bind_int(st, param, v); }
    void real(double v) { sqlite3_bind_double(st, param, v); }
    void text(const char* p, int n) { sqlite3_bind_text(st, param, p, n, SQLITE_TRANSIENT); }
};

void bindField(sqlite3_stmt* st, int param, const FieldDef& f, const void* record) {
    Binding binding{st, param};
    giveField(f, record, binding);
}

// A column of the statement's current row, written into a record (takeField).
struct ColumnValue {
    sqlite3_stmt* st;
    int column;
    int integer() const { return sqlite3_column_int(st, column); }
    double real() const { return sqlite3_column_double(st, column); }
    // The column's value taken once: its text and length from it cost two light calls
    // where sqlite3_column_text() and sqlite3_column_bytes() each look the column up.
    const char* text(int& n) const {
        sqlite3_value* value = sqlite3_column_value(st, column);
        auto text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        n = sqlite3_value_bytes(value);
        return text;
    }
};

void readField(sqlite3_stmt* st, int column, const FieldDef& f, void* record) {
    ColumnValue value{st, column};
    takeField(f, record, value);
}

}  // namespace

namespace {

// An empty data file would open as a new, empty store and be written to: it is what is left
// of a data file, so it is refused as damaged. A data file is whole pages; one cut short of
// that is damaged too (a first page cut short would otherwise read like a wrong password).
// While its write-ahead log holds pages (another connection has it open, or one ended without
// a checkpoint) the file itself may still be short or empty, and the log decides.
Status dataFileShape(const std::filesystem::path& file) {
    std::error_code ec;
    const auto wal = std::filesystem::path(file.string() + "-wal");
    const bool logged = std::filesystem::is_regular_file(wal, ec) && std::filesystem::file_size(wal, ec) > 0 && !ec;
    if (!logged && std::filesystem::is_regular_file(file, ec)) {
        const auto size = std::filesystem::file_size(file, ec);
        if (!ec && (size == 0 || size % kDataPageSize != 0))
            return Status::error(Err::Damaged, size == 0 ? "the data file is empty" : "the data file is cut short");
    }
    return Status::success();
}

}  // namespace

std::unique_ptr<SqliteBackend> SqliteBackend::open(const std::filesystem::path& file, const std::string& password,
                                                   bool create, Status& status) {
    if (!create) {
        status = dataFileShape(file);
        if (!status) return nullptr;
    }
    // The pages' key is derived from the password here, once (cipher_key.h): it keys this
    // connection and every later one of the store to the file, which then derive nothing. A
    // new file has no salt until its first page is written: SQLCipher makes the salt and
    // derives the key from the password itself.
    Secret key = create ? Secret() : rawKeyText(file, password);
    if (key.empty()) key = Secret(password);
    auto backend = connect(file, key, password, create, status);
    if (!backend) return nullptr;
    backend->password_ = Secret(password);
    backend->key_ = std::move(key);
    // The snapshot's connection is opened with the store, as this one is: a report then reads
    // on a connection already open, and its setup (the schema read above all, some 4 ms at
    // 10,000 loans) is the store's opening, not the first report's. Should it not open now,
    // the first snapshot tries again and tells why.
    if (!create) (void)backend->openReader();
    return backend;
}

std::unique_ptr<SqliteBackend> SqliteBackend::connect(const std::filesystem::path& file, const Secret& key,
                                                      const std::string& password, bool create, Status& status) {
    sqlite3* db = nullptr;
    // A connection is used by one thread at a time (every thread that works on the data opens
    // a Database of its own; the background page check has its own connection), so it needs
    // no lock of its own: with one, every column read of every row would take and release it.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        status = Status::error(sqliteErrorCode(db, rc), db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SqliteBackend> backend(new SqliteBackend(db, file));
    if (sqlite3_key(db, key.reveal().data(), static_cast<int>(key.size())) != SQLITE_OK) {
        status = Status::error(Err::BadPassword, "the key was not accepted");
        return nullptr;
    }
    // The first read proves the key: with a wrong one the first page does not decrypt ("not
    // a database"). A file cut short or malformed reads as corrupt instead: that is damage,
    // not a wrong password, and is reported so. So is a first page that does not decrypt
    // while the password opens the pages after it. A full disk, a read or write the drive
    // failed (the first read also sets up the shared-memory file beside the data), a refused
    // access or another program's lock says nothing about the file, which is whole as far as
    // anyone knows: each is told as what it is.
    if (auto st = backend->exec("SELECT count(*) FROM sqlite_master"); !st) {
        if (st.code == Err::BadPassword || st.code == Err::System)
            st = passwordOpensLaterPages(file, password)
                     ? Status::error(Err::Damaged, "the first page of the data file is damaged")
                     : Status::error(Err::BadPassword, "the owner password does not open this data");
        status = st;
        return nullptr;
    }
    for (const char* pragma : SqliteBackend::kConnectionPragmas) {
        if (auto st = backend->exec(pragma); !st) {
            status = st;
            return nullptr;
        }
    }
    status = Status::success();
    return backend;
}

SqliteBackend::SqliteBackend(sqlite3* db, const std::filesystem::path& file)
    : db_(db), file_(file), queue_(std::filesystem::path(file.string() + "-queue")) {}

SqliteBackend::~SqliteBackend() {
    reader_.reset();
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    for (auto& [file, byOp] : fileStatements_)
        for (auto& [op, st] : byOp) sqlite3_finalize(st);
    for (auto& [file, byFields] : changedStatements_)
        for (auto& [fields, st] : byFields) sqlite3_finalize(st);
    for (auto& [file, byMask] : subsetStatements_)
        for (auto& subset : byMask)
            for (auto& [op, st] : subset.byOp) sqlite3_finalize(st);
    if (depth_ > 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    queue_.leave();
    sqlite3_close(db_);
}

bool SqliteBackend::readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

Status SqliteBackend::checkPages() {
    const PageFinding finding = checkEveryPage(db_);
    if (finding.outcome == PageFinding::Outcome::Whole) return Status::success();
    if (finding.outcome == PageFinding::Outcome::NotRun) return failure(finding.rc, "page check");
    markDamaged(file_, finding.what);
    return Status::error(Err::Damaged, finding.what);
}

Status SqliteBackend::failure(int rc, const std::string& what) {
    const Err code = sqliteErrorCode(db_, rc);
    // A page that does not read back is damage, whichever program meets it: no program
    // writes into the file from now on.
    if (code == Err::Damaged) markDamaged(file_, what + ": " + sqlite3_errstr(rc));
    return Status::error(code, what + ": " + sqlite3_errstr(rc));
}

sqlite3_stmt* SqliteBackend::compile(const std::string& sql, Status& status) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        status = failure(rc, sqlite3_errmsg(db_));
        return nullptr;
    }
    return st;
}

sqlite3_stmt* SqliteBackend::reused(sqlite3_stmt* st, bool clearBindings) {
    sqlite3_reset(st);
    if (clearBindings) sqlite3_clear_bindings(st);
    return st;
}

sqlite3_stmt* SqliteBackend::prepare(const std::string& sql, Status& status) {
    if (auto it = statements_.find(sql); it != statements_.end()) return reused(it->second, true);
    sqlite3_stmt* st = compile(sql, status);
    if (st) statements_.emplace(sql, st);
    return st;
}

template <class Build>
sqlite3_stmt* SqliteBackend::prepareFor(const FileDef& file, int op, Build build, Status& status) {
    return prepareIn(fileStatements_[&file], op, build, status);
}

template <class Build>
sqlite3_stmt* SqliteBackend::prepareIn(std::unordered_map<int, sqlite3_stmt*>& byOp, int op, Build build,
                                       Status& status, bool clearBindings) {
    if (auto it = byOp.find(op); it != byOp.end()) return reused(it->second, clearBindings);
    sqlite3_stmt* st = compile(build(), status);
    if (st) byOp.emplace(op, st);
    return st;
}

template <class Build>
sqlite3_stmt* SqliteBackend::prepareFetch(const FileDef& file, int op, const FieldSubset* fields, Build build,
                                          Status& status) {
    // Every parameter a fetch's statement uses is bound on every fetch (the key's parts, the
    // row, the filter's bounds, the limit): clearing the others would only walk the unused
    // numbers up to the limit's.
    if (!fields) return prepareIn(fileStatements_[&file], op, build, status, false);
    auto& byMask = subsetStatements_[&file];
    auto it = std::find_if(byMask.begin(), byMask.end(), [&](const SubsetStatements& s) { return s.mask == fields->mask; });
    if (it == byMask.end()) it = byMask.insert(byMask.end(), SubsetStatements{fields->mask, {}});
    return prepareIn(it->byOp, op, build, status, false);
}

Status SqliteBackend::exec(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    std::string what = err ? err : "";
    sqlite3_free(err);
    return rc == SQLITE_OK ? Status::success() : failure(rc, what);
}

namespace {
std::int64_t pragmaValue(sqlite3* db, const char* sql) {
    std::int64_t value = 0;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return value;
}
}  // namespace

// SQLite states the cache in pages when positive and in KiB when negative.
std::int64_t SqliteBackend::setPageCacheKib(std::int64_t kib) {
    std::int64_t previous = pragmaValue(db_, "PRAGMA cache_size");
    if (previous > 0) previous = -(previous * pragmaValue(db_, "PRAGMA page_size") / 1024);
    (void)exec("PRAGMA cache_size=-" + std::to_string(kib));
    return -previous;
}

// Statements prepared on a table that changes shape must go.
void SqliteBackend::forget(const std::string& table) {
    for (auto& [file, byOp] : fileStatements_)
        for (auto& [op, st] : byOp) sqlite3_finalize(st);
    fileStatements_.clear();
    for (auto& [file, byFields] : changedStatements_)
        for (auto& [fields, st] : byFields) sqlite3_finalize(st);
    changedStatements_.clear();
    for (auto& [file, byMask] : subsetStatements_)
        for (auto& subset : byMask)
            for (auto& [op, st] : subset.byOp) sqlite3_finalize(st);
    subsetStatements_.clear();
    fetchColumns_.clear();
    for (auto it = statements_.begin(); it != statements_.end();) {
        if (it->first.find(ident(table)) != std::string::npos) {
            sqlite3_finalize(it->second);
            it = statements_.erase(it);
        } else {
            ++it;
        }
    }
    known_.clear();
}

TableStatus SqliteBackend::tableExists(const std::string& table) {
    if (auto it = known_.find(table); it != known_.end() && it->second) return TableStatus::exists(table);
    Status st;
    auto* s = prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE", st);
    if (!s) return TableStatus::failure(st);
    sqlite3_bind_text(s, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) return TableStatus::absent(table);
    if (rc != SQLITE_ROW) return TableStatus::failure(failure(rc, "look-up of " + table));
    known_[table] = true;
    return TableStatus::exists(table);
}

Status SqliteBackend::createIndexes(const FileDef& file, const std::string& table) {
    for (const auto& k : file.keys) {
        if (auto st = exec(sql::createIndex(file, table, k)); !st) return st;
    }
    return Status::success();
}

Status SqliteBackend::createTable(const FileDef& file, const std::string& table) {
    const TableStatus there = tableExists(table);
    if (there.failed()) return there;
    if (there.exists()) return Status::success();
    const std::string sql = sql::createTable(file, table, kSqliteColumns);
    Status st = framed([&] {
        Status made = exec(sql);
        return made ? createIndexes(file, table) : made;
    });
    if (st) known_[table] = true;
    return st;
}

Status SqliteBackend::dropTable(const std::string& table) {
    return framed([&]() -> Status {
        if (const TableStatus there = tableExists(table); !there.exists()) return there;
        forget(table);
        return exec("DROP TABLE " + ident(table));
    });
}

Status SqliteBackend::renameTable(const std::string& from, const std::string& to) {
    return framed([&]() -> Status {
        if (const TableStatus there = tableExists(from); !there.exists()) return there;
        if (auto st = refuseTaken(tableExists(to)); !st) return st;
        forget(from);
        forget(to);
        // Indexes keep their old names after a rename; they are rebuilt under the new ones.
        Status st = exec("ALTER TABLE " + ident(from) + " RENAME TO " + ident(to));
        if (!st) return st;
        Status dummy;
        std::vector<std::string> indexes;
        auto* s = prepare(
            "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?1 COLLATE NOCASE AND sql IS NOT NULL", dummy);
        if (s) {
            sqlite3_bind_text(s, 1, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW)
                indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_reset(s);
        }
        for (const auto& name : indexes) {
            auto sep = name.find("__");
            if (sep == std::string::npos) continue;
            std::string renamed = to + name.substr(sep);
            // SQLite cannot rename an index: read its definition and create it again.
            auto* q = prepare("SELECT sql FROM sqlite_master WHERE type='index' AND name=?1", dummy);
            if (!q) continue;
            sqlite3_bind_text(q, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            std::string def;
            if (sqlite3_step(q) == SQLITE_ROW) def = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            sqlite3_reset(q);
            auto on = def.find(" ON ");
            if (on == std::string::npos) continue;
            bool unique = def.rfind("CREATE UNIQUE", 0) == 0;
            if (auto st2 = exec("DROP INDEX " + ident(name)); !st2) return st2;
            if (auto st2 =
                    exec(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + ident(renamed) + def.substr(on));
                !st2)
                return st2;
        }
        return Status::success();
    });
}

Status SqliteBackend::copyTable(const std::string& from, const std::string& to, const FileDef& layout) {
    return framed([&]() -> Status {
        if (const TableStatus there = tableExists(from); !there.exists()) return there;
        if (auto st = createTable(layout, to); !st) return st;
        // Copies the columns both tables have, in insertion order.
        std::vector<std::string> fromColumns;
        Status st;
        if (auto* s = prepare("SELECT * FROM " + ident(from) + " LIMIT 0", st)) {
            for (int i = 0; i < sqlite3_column_count(s); ++i) fromColumns.emplace_back(sqlite3_column_name(s, i));
            sqlite3_reset(s);
        } else {
            return st;
        }
        std::string cols;
        for (const auto& f : layout.fields) {
            for (const auto& c : fromColumns) {
                if (sqlite3_stricmp(c.c_str(), f.name.c_str()) == 0) {
                    cols += (cols.empty() ? "" : ",") + ident(f.name);
                    break;
                }
            }
        }
        if (cols.empty()) return Status::success();
        return exec(sql::copyRows(from, to, cols));
    });
}

Status SqliteBackend::rebuildIndexes(const FileDef& file, const std::string& table) {
    return framed([&]() -> Status {
        if (const TableStatus there = tableExists(table); !there.exists()) return there;
        forget(table);
        for (const auto& k : file.keys)
            if (auto st = exec("DROP INDEX IF EXISTS " + sql::indexName(table, k)); !st) return st;
        if (auto st = createIndexes(file, table); !st) return st;
        return exec("REINDEX " + ident(table));
    });
}

Status SqliteBackend::begin() {
    if (depth_ == 0) {
        // A write frame takes the write lock from its start: a read frame still open ends
        // first, and its remaining reads see the newest data, each in a transaction of its own.
        endReadTransaction();
        // A data file known to be damaged is never written into: a write would spread the
        // damage, and only the last back-up brings the data back.
        if (markedDamaged(file_))
            return Status::error(Err::Damaged, "the data file is damaged: restore the last back-up");
        // Writers of every connection enter in turn (the queue), then IMMEDIATE takes the
        // write lock at once, so numbers taken inside are not taken twice. Both waits share
        // one deadline: another station's frame held past it makes the frame fail as busy.
        const auto deadline = std::chrono::steady_clock::now() + busyWait_;
        if (!queue_.enter(deadline)) return Status::error(Err::Busy, "other stations' frames held past the wait");
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        sqlite3_busy_timeout(db_, static_cast<int>(std::max<std::int64_t>(left.count(), 1)));
        if (auto st = exec("BEGIN IMMEDIATE"); !st) {
            queue_.leave();
            return st;
        }
    } else {
        if (auto st = exec("SAVEPOINT f" + std::to_string(depth_)); !st) return st;
    }
    ++depth_;
    return Status::success();
}

Status SqliteBackend::run(const char* sql) {
    Status st;
    sqlite3_stmt* s = prepare(sql, st);
    if (!s) return st;
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? Status::success() : failure(rc, sqlite3_errmsg(db_));
}

void SqliteBackend::beginRead() {
    if (readFrames_++ > 0 || depth_ > 0 || snapshots_ > 0) return;
    // BEGIN (deferred) takes no lock: the first read takes the read lock, and the reads after
    // it go on in the same transaction, without a lock and a look at the log of their own.
    readOpen_ = run("BEGIN").ok();
}

void SqliteBackend::endRead() {
    if (readFrames_ == 0 || --readFrames_ > 0) return;
    endReadTransaction();
}

void SqliteBackend::endReadTransaction() {
    if (!readOpen_) return;
    readOpen_ = false;
    // A read transaction has nothing to keep; should COMMIT fail, nothing is lost by ending
    // it with ROLLBACK.
    if (!run("COMMIT") && !sqlite3_get_autocommit(db_)) (void)exec("ROLLBACK");
}

void SqliteBackend::resumeRead() {
    if (readFrames_ == 0 || readOpen_ || depth_ > 0 || snapshots_ > 0) return;
    // The reads after the write frame share one transaction again; BEGIN takes no snapshot
    // until the first of them, which therefore sees the newest data, the frame's rows too.
    readOpen_ = run("BEGIN").ok();
}

Status SqliteBackend::beginReadOnlySnapshot() {
    beginRead();
    if (!readOpen_) return Status::success();   // inside a frame or another snapshot: read there
    // The first read takes the snapshot: taken now, its moment is the block's start.
    if (auto st = exec("SELECT count(*) FROM sqlite_master"); !st) {
        endRead();
        return st;
    }
    return Status::success();
}

void SqliteBackend::endReadOnlySnapshot() { endRead(); }

Status SqliteBackend::beginSnapshot() {
    if (snapshots_ > 0) {
        ++snapshots_;
        return Status::success();
    }
    if (!reader_) {
        if (auto st = openReader(); !st) return st;
    }
    // BEGIN alone takes no snapshot yet: the first read does, so the moment is now. It reads
    // which tables there are then, once: the snapshot's reads look no table up, so none of
    // them can take a look-up that failed for a file that was not there.
    if (auto st = reader_->exec("BEGIN"); !st) return st;
    if (auto st = reader_->readTableNames(snapshotTables_); !st) {
        (void)reader_->exec("ROLLBACK");
        return st;
    }
    snapshots_ = 1;
    return Status::success();
}

Status SqliteBackend::readTableNames(std::unordered_set<std::string>& names) {
    names.clear();
    Status st;
    auto* s = prepare("SELECT name FROM sqlite_master WHERE type='table'", st);
    if (!s) return st;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) names.insert(tova::upper(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? Status::success() : failure(rc, "the list of files");
}

bool SqliteBackend::inSnapshot(const std::string& table) const { return snapshotTables_.contains(tova::upper(table)); }

Status SqliteBackend::openReader() {
    // Keyed with the key the store's open derived: no second derivation (cipher_key.h).
    Status st = dataFileShape(file_);
    if (st) reader_ = connect(file_, key_, password_.reveal(), false, st);
    if (!reader_) return st;
    // Reports walk the book in key order and seldom come back to a page: measured on the
    // reports (credit-life return, FSB / NCR, audit trail at 10,000 loans; the credit-life
    // return at 100,000), a 2 MB cache read as fast as 8 or 64 MB within the machine's
    // noise, and kept the run's peak 17-26 MB (at 100,000 loans 70 MB) lower.
    (void)reader_->setPageCacheKib(kSnapshotCacheKib);
    return Status::success();
}

void SqliteBackend::endSnapshot() {
    if (snapshots_ == 0 || --snapshots_ > 0) return;
    // Statements still open on the snapshot are reset after each read, so the read
    // transaction ends here and the write-ahead log can be checkpointed past it.
    (void)reader_->exec("COMMIT");
}

template <class Write>
Status SqliteBackend::framed(Write write) {
    if (depth_ > 0) return write();
    if (auto st = begin(); !st) return st;
    Status st = write();
    if (!st) {
        rollback();
        return st;
    }
    return commit();
}

Status SqliteBackend::commit() {
    if (depth_ == 0) return Status::error(Err::System, "commit without a frame");
    --depth_;
    if (depth_ > 0) return exec("RELEASE f" + std::to_string(depth_));
    Status st = exec("COMMIT");
    if (!st) abandon();
    queue_.leave();
    resumeRead();
    return st;
}

void SqliteBackend::rollback() {
    if (depth_ == 0) return;
    --depth_;
    if (depth_ > 0) {
        // Undoes the inner frame's rows only; the outer frame goes on and decides itself.
        // Should even that fail, the whole frame is abandoned rather than committed later
        // with the inner rows still in it.
        if (!exec("ROLLBACK TO f" + std::to_string(depth_)) || !exec("RELEASE f" + std::to_string(depth_))) {
            depth_ = 0;
            abandon();
            queue_.leave();
            resumeRead();
        }
    } else {
        abandon();
        queue_.leave();
        resumeRead();
    }
}

// Ends the outermost frame without keeping anything. When SQLite already ended it (a
// failed COMMIT may do so), the ROLLBACK has nothing left to undo.
void SqliteBackend::abandon() {
    if (!sqlite3_get_autocommit(db_)) (void)exec("ROLLBACK");
    known_.clear();  // tables created inside the frame are gone
}

Status SqliteBackend::insert(const FileDef& file, const void* record, RowRef& ref) {
    return framed([&]() -> Status {
        Status st;
        auto* s = prepareFor(
            file, kInsert, [&] { return sql::insert(file, [](std::size_t) { return std::string("?"); }); }, st);
        if (!s) return st;
        for (std::size_t i = 0; i < file.fields.size(); ++i) bindField(s, static_cast<int>(i + 1), file.fields[i], record);
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) return failure(rc, "insert into " + file.label);
        ref.rowId = sqlite3_last_insert_rowid(db_);
        ref.version = 1;
        return Status::success();
    });
}

Status SqliteBackend::update(const FileDef& file, RowRef& ref, const void* record) {
    return framed([&]() -> Status {
        Status st;
        auto* s = prepareFor(file, kUpdate, [&] { return sql::update(file, numbered); }, st);
        if (!s) return st;
        return runUpdate(s, file, ref, record, nullptr);
    });
}

// Binds the fields an UPDATE sets (every field, or those marked '1' in `changed`), then the
// row's identity and version, and runs it.
Status SqliteBackend::runUpdate(sqlite3_stmt* s, const FileDef& file, RowRef& ref, const void* record,
                                const std::string* changed) {
    int param = 0;
    for (std::size_t i = 0; i < file.fields.size(); ++i)
        if (!changed || (*changed)[i] == '1') bindField(s, ++param, file.fields[i], record);
    sqlite3_bind_int64(s, param + 1, ref.rowId);
    sqlite3_bind_int64(s, param + 2, ref.version);
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return failure(rc, "update of " + file.label);
    if (sqlite3_changes(db_) == 0) return Status::error(Err::Changed, file.label);
    ++ref.version;
    return Status::success();
}

// SQLite rewrites the entries of every index whose columns an UPDATE assigns, changed or
// not: writing only the fields that differ from the record as read spares the other keys.
// The version check is the same, so a change by another station is still refused.
Status SqliteBackend::updateChanged(const FileDef& file, RowRef& ref, const void* record, const void* before) {
    const auto n = file.fields.size();
    std::string changed(n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        const auto& f = file.fields[i];
        if (std::memcmp(static_cast<const char*>(record) + f.offset, static_cast<const char*>(before) + f.offset,
                        static_cast<std::size_t>(f.width)) != 0)
            changed[i] = '1';
    }
    auto& cache = changedStatements_[&file];
    auto found = cache.find(changed);
    // A file changed in many different ways keeps a bounded number of statements.
    if (found == cache.end() && cache.size() >= kChangedStatements) return update(file, ref, record);
    return framed([&]() -> Status {
        sqlite3_stmt* s = nullptr;
        if (found != cache.end()) {
            s = reused(found->second, true);
        } else {
            Status st;
            s = compile(sql::update(file, numbered, &changed), st);
            if (!s) return st;
            cache.emplace(changed, s);
        }
        return runUpdate(s, file, ref, record, &changed);
    });
}

Status SqliteBackend::remove(const FileDef& file, const RowRef& ref) {
    return framed([&]() -> Status {
        Status st;
        auto* s = prepareFor(
            file, kDelete, [&] { return "DELETE FROM " + ident(file.label) + " WHERE _rid=?1 AND _ver=?2"; }, st);
        if (!s) return st;
        sqlite3_bind_int64(s, 1, ref.rowId);
        sqlite3_bind_int64(s, 2, ref.version);
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) return failure(rc, "delete from " + file.label);
        if (sqlite3_changes(db_) == 0) return Status::error(Err::Changed, file.label);
        return Status::success();
    });
}

// A blank record of the file (texts blank, numbers zero) and the byte ranges of it that no
// field covers, made once per file.
const SqliteBackend::Blank& SqliteBackend::blank(const FileDef& file) {
    auto& b = blanks_[&file];
    if (b.record.empty()) {
        b.record.resize(file.recordSize);
        file.clear(b.record.data());
        std::vector<bool> covered(file.recordSize, false);
        for (const auto& f : file.fields)
            for (std::size_t i = 0; i < static_cast<std::size_t>(f.width); ++i) covered[f.offset + i] = true;
        for (std::size_t i = 0; i < file.recordSize;) {
            if (covered[i]) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < file.recordSize && !covered[end]) ++end;
            b.gaps.emplace_back(i, end - i);
            i = end;
        }
    }
    return b;
}

// The fields a fetch's statement selects, in column order, and those it leaves out because
// every row it reads holds the anchor's values in them: the key parts the fetch holds equal (a
// range's leading parts; every part of an exact read). A walk of a loan's ledger rows then
// decodes no client number, loan number and loan type per row. Not narrowed when it holds none
// equal: the statement selects the subset's fields, or the file's, as they are.
SqliteBackend::FetchColumns SqliteBackend::fetchColumns(const FileDef& file, const FetchSpec& query) {
    FetchColumns columns;
    if (query.key < 0 || !query.anchor) return columns;
    const KeyDef& key = file.keys[static_cast<std::size_t>(query.key)];
    std::size_t equal = 0;
    if (query.from == FetchSpec::From::Exact)
        equal = key.parts.size();
    else if (query.from == FetchSpec::From::Values || query.from == FetchSpec::From::Row)
        equal = static_cast<std::size_t>(query.equalParts);
    if (equal == 0) return columns;
    // A real number equal to the anchor's may still differ from it in its bytes (0 and -0).
    auto held = [&](int field) {
        if (file.fields[static_cast<std::size_t>(field)].type == dict::FieldType::Real) return false;
        for (std::size_t i = 0; i < equal; ++i)
            if (key.parts[i].field == field) return true;
        return false;
    };
    auto take = [&](int field) { (held(field) ? columns.known : columns.selected).push_back(field); };
    if (query.fields)
        for (int i : query.fields->fields) take(i);
    else
        for (std::size_t i = 0; i < file.fields.size(); ++i) take(static_cast<int>(i));
    columns.narrowed = true;
    return columns;
}

// Decodes the result row `_rid,_ver,<fields>` into `row`, reusing its record buffer. Every
// field is written whole (texts padded with blanks), so a buffer of the right size only needs
// the bytes between fields set as a blank record has them: a row costs one pass over its
// record, not a blank record built and then overwritten. With a subset only its fields are
// written: the rest of the buffer is left as it was (the reader never looks at it). `columns`,
// when given, are the fields of the result's columns instead of the subset's or the file's.
// With a row test the test's fields are decoded first and the others only when it passes; of
// a row that fails, the key's fields only when it is the page's last (`last`), from which the
// next page starts. `known` (the fields a fetch copies from `anchor` instead of selecting
// them) are copied first.
// Flattened: the field decoding of each of its loops is inlined (the management report's decoding
// 17.8M instructions to 12.1M, against a call for each field).
[[gnu::flatten]] void SqliteBackend::readRow(sqlite3_stmt* s, const FileDef& file, const FieldSubset* fields,
                                             FetchedRow& row, const std::vector<int>* columns, const RowTest* test,
                                             const std::vector<int>* known, const void* anchor, bool last) {
    row.ref.rowId = sqlite3_column_int64(s, 0);
    row.ref.version = sqlite3_column_int64(s, 1);
    if (row.record.size() != file.recordSize) {
        const auto& empty = blank(file);
        row.record.assign(empty.record.begin(), empty.record.end());
    } else if (!fields) {
        const auto& empty = blank(file);
        for (const auto& [at, size] : empty.gaps) std::memcpy(row.record.data() + at, empty.record.data() + at, size);
    }
    if (known)
        for (int i : *known) {
            const auto& f = file.fields[static_cast<std::size_t>(i)];
            std::memcpy(row.record.data() + f.offset, static_cast<const char*>(anchor) + f.offset,
                        static_cast<std::size_t>(f.width));
        }
    // Calls `read(column, field)` for each column of the result past _rid and _ver.
    const auto eachColumn = [&](auto&& read) {
        if (columns || fields) {
            int column = 2;
            for (int i : columns ? *columns : fields->fields) read(column++, i);
            return;
        }
        for (std::size_t i = 0; i < file.fields.size(); ++i) read(static_cast<int>(i + 2), static_cast<int>(i));
    };
    if (!test) {
        row.test = FetchedRow::Test::NotMade;
        row.keyRead = true;
        eachColumn([&](int column, int i) {
            readField(s, column, file.fields[static_cast<std::size_t>(i)], row.record.data());
        });
        return;
    }
    const auto decode = [&](const std::vector<std::pair<int, int>>& which) {
        for (const auto& [column, i] : which)
            readField(s, column, file.fields[static_cast<std::size_t>(i)], row.record.data());
    };
    // The test's columns, and the others, split once per page (testColumns).
    decode(testColumns_.first);
    if (!test->passes(row.record.data())) {
        row.test = FetchedRow::Test::Failed;
        row.keyRead = last;
        if (last) decode(testColumns_.key);
        return;
    }
    row.test = FetchedRow::Test::Passed;
    row.keyRead = true;
    decode(testColumns_.rest);
}

// Splits a fetch's columns past _rid and _ver by a row test: (column, field) of the test's
// fields, of the others, and of the key's among the others.
void SqliteBackend::splitTestColumns(const FileDef& file, const FieldSubset* fields, const std::vector<int>* columns,
                                     const RowTest& test) {
    testColumns_.first.clear();
    testColumns_.rest.clear();
    testColumns_.key.clear();
    const auto take = [&](int column, int i) {
        const auto at = static_cast<std::size_t>(i);
        if (test.first[at] == '1') {
            testColumns_.first.emplace_back(column, i);
            return;
        }
        testColumns_.rest.emplace_back(column, i);
        if (test.key[at] == '1') testColumns_.key.emplace_back(column, i);
    };
    if (columns || fields) {
        int column = 2;
        for (int i : columns ? *columns : fields->fields) take(column++, i);
        return;
    }
    for (std::size_t i = 0; i < file.fields.size(); ++i) take(static_cast<int>(i + 2), static_cast<int>(i));
}

// A page past a row that a cursor reads on in one direction is read by two statements when it
// is long: the rows that hold the row's value in the first key part not held equal (the rest of
// its client's loans), then those beyond that value. SQLite seeks to the row by the whole key
// but then tests the key's row value again on every row it reads (365 instructions a row of a
// three-part key), where a bound on one column past the seek is not tested again. A short page
// (a list's window, a loan's rows) keeps the one statement, whose second seek would cost more.
bool SqliteBackend::readsPastInTwo(const FileDef& file, const FetchSpec& query) {
    if (query.from != FetchSpec::From::Row || query.key < 0 || query.limit < kTwoStatementPage) return false;
    const KeyDef& key = file.keys[static_cast<std::size_t>(query.key)];
    if (query.equalParts >= static_cast<int>(key.parts.size())) return false;
    return std::none_of(key.parts.begin(), key.parts.end(), [](const dict::KeyPart& p) { return p.descending; });
}

Status SqliteBackend::fetch(const FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) {
    // A file made after the snapshot began had no rows at its moment.
    if (auto* reader = snapshotReader()) {
        if (inSnapshot(file.label)) return reader->fetch(file, query, rows);
        rows.clear();
        return Status::success();
    }
    if (!readsPastInTwo(file, query)) return fetchPage(file, query, Page::Whole, rows);
    FetchSpec rest = query;
    ++rest.equalParts;
    if (auto st = fetchPage(file, rest, Page::Whole, rows); !st || static_cast<int>(rows.size()) >= query.limit)
        return st;
    FetchSpec beyond = query;
    beyond.limit = query.limit - static_cast<int>(rows.size());
    return fetchPage(file, beyond, Page::Beyond, rows);
}

// The SELECT of a fetch; `made` gets the columns it selects. With Page::Beyond (a page past a
// row, From::Row) the rows beyond the row's value in its first key part not held equal.
std::string SqliteBackend::fetchSql(const FileDef& file, const FetchSpec& query, Page page, FetchColumns& made) {
    const KeyDef* key = query.key >= 0 ? &file.keys[static_cast<std::size_t>(query.key)] : nullptr;
    auto column = [&](int field) { return ident(file.fields[static_cast<std::size_t>(field)].name); };
    auto part = [&](int i) { return column(key->parts[static_cast<std::size_t>(i)].field); };
    made = fetchColumns(file, query);
    std::string columns;
    if (made.narrowed) {
        for (int i : made.selected) columns += "," + column(i);
    } else {
        columns = "," + (query.fields ? sql::columnList(file, query.fields->fields) : sql::columnList(file));
    }
    std::string sql = "SELECT _rid,_ver" + columns + " FROM " + ident(file.label);
    switch (query.from) {
        case FetchSpec::From::Start:
            break;
        case FetchSpec::From::Exact:
            if (key) sql += " WHERE " + sql::equalCondition(file, *key, key->parts.size(), numbered);
            break;
        case FetchSpec::From::Values:
        case FetchSpec::From::Row: {
            // Within a range the components held equal are not compared again (SQLite
            // would test the whole row value on every row it reads).
            const bool strict = query.from == FetchSpec::From::Row;
            if (!key)
                sql += std::string(" WHERE _rid") + (query.backward ? " < ?1" : " > ?1");
            else if (page == Page::Beyond)
                sql += " WHERE " + part(query.equalParts) + (query.backward ? " < ?" : " > ?") +
                       std::to_string(query.equalParts + 1);
            else if (auto c = sql::positionCondition(file, *key, query.backward, strict, numbered,
                                                     static_cast<std::size_t>(std::max(query.equalParts, 0)));
                     !c.empty())
                sql += " WHERE " + c;
            break;
        }
    }
    // A range: the first key components held equal to the anchor's, which are already the
    // statement's first parameters.
    auto also = [&] { return sql.find(" WHERE ") == std::string::npos ? " WHERE " : " AND "; };
    if (key && query.equalParts > 0)
        sql += also() + sql::equalCondition(file, *key, static_cast<std::size_t>(query.equalParts), numbered);
    if (query.between.field >= 0) sql += also() + column(query.between.field) + " BETWEEN ?97 AND ?98";
    return sql + orderBy(file, query.key, query.backward) + " LIMIT ?99";
}

// Binds a fetch's anchor (the key's parts, the row's identity), the filter's bounds and the limit.
void SqliteBackend::bindFetch(sqlite3_stmt* s, const FileDef& file, const FetchSpec& query) {
    const KeyDef* key = query.key >= 0 ? &file.keys[static_cast<std::size_t>(query.key)] : nullptr;
    if (query.from != FetchSpec::From::Start) {
        if (key) {
            for (std::size_t i = 0; i < key->parts.size(); ++i)
                bindField(s, static_cast<int>(i + 1), file.fields[static_cast<std::size_t>(key->parts[i].field)],
                          query.anchor);
            if (query.from == FetchSpec::From::Row)
                sqlite3_bind_int64(s, static_cast<int>(key->parts.size() + 1), query.anchorRowId);
        } else if (query.from == FetchSpec::From::Row) {
            sqlite3_bind_int64(s, 1, query.anchorRowId);
        }
    }
    if (query.between.field >= 0) {
        sqlite3_bind_int64(s, 97, query.between.low);
        sqlite3_bind_int64(s, 98, query.between.high);
    }
    sqlite3_bind_int(s, 99, query.limit);
}

// Reads a fetch's rows into `rows`: in place of them with Page::Whole, after them with
// Page::Beyond (the second statement of a page read in two).
Status SqliteBackend::fetchPage(const FileDef& file, const FetchSpec& query, Page page,
                                std::vector<FetchedRow>& rows) {
    const int shape = query.shape() >= 0 ? kFetch + query.shape() : query.shape();
    const int op = page == Page::Beyond ? (shape >= 0 ? shape + kBeyond : shape - kBeyond) : shape;
    // The fields held equal are copied from the anchor rather than decoded. Which they are is
    // the same for every fetch of one statement (its shape holds how many key parts are equal),
    // so it is worked out when the statement is made.
    FetchColumns made;
    bool built = false;
    Status st;
    auto* s = prepareFetch(
        file, op, query.fields,
        [&] {
            built = true;
            return fetchSql(file, query, page, made);
        },
        st);
    if (!s) return st;
    // Kept beside the statement while it lives: made with it, found with it after.
    FetchColumns& columns = fetchColumns_[s];
    if (built) columns = std::move(made);
    bindFetch(s, file, query);
    // The caller's rows are refilled in place: their record buffers are reused, so a page
    // of wide records costs no allocation once the first page has been read.
    std::size_t n = page == Page::Beyond ? rows.size() : 0;
    if (query.test) splitTestColumns(file, query.fields, columns.narrowed ? &columns.selected : nullptr, *query.test);
    // The index the page's `limit`th row takes (a page past a row read in two: of both statements' rows).
    const std::size_t lastRow = n + static_cast<std::size_t>(std::max(query.limit, 1)) - 1;
    int rc;
    std::vector<RecordBytes>* spare = nullptr;
    auto spareOfFile = [&]() -> std::vector<RecordBytes>& {
        if (!spare) spare = &spare_[&file];
        return *spare;
    };
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (n == rows.size()) {
            rows.emplace_back();
            if (auto& kept = spareOfFile(); !kept.empty()) {
                rows.back().record.swap(kept.back());
                kept.pop_back();
            }
        }
        FetchedRow& row = rows[n++];
        readRow(s, file, query.fields, row, columns.narrowed ? &columns.selected : nullptr, query.test, &columns.known,
                query.anchor, n - 1 == lastRow);
    }
    // Buffers of rows not needed this time are kept for the next pages: freeing a short page's
    // worth of wide records and allocating it again costs more than reading the rows.
    for (std::size_t i = n; i < rows.size(); ++i) {
        auto& kept = spareOfFile();
        if (kept.size() >= kSpareRecords) break;
        kept.push_back(std::move(rows[i].record));
    }
    rows.resize(n);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return failure(rc, "read of " + file.label);
    return Status::success();
}

Status SqliteBackend::fetchRow(const FileDef& file, std::int64_t rowId, FetchedRow& row) {
    if (auto* reader = snapshotReader())
        return inSnapshot(file.label) ? reader->fetchRow(file, rowId, row) : Status::error(Err::NotFound);
    Status st;
    auto* s = prepareFor(
        file, kRow, [&] { return "SELECT _rid,_ver," + sql::columnList(file) + " FROM " + ident(file.label) + " WHERE _rid=?1"; },
        st);
    if (!s) return st;
    sqlite3_bind_int64(s, 1, rowId);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) readRow(s, file, nullptr, row);
    sqlite3_reset(s);
    if (rc == SQLITE_ROW) return Status::success();
    return rc == SQLITE_DONE ? Status::error(Err::NotFound) : failure(rc, "read of " + file.label);
}

Status SqliteBackend::count(const FileDef& file, std::int64_t& n) {
    if (auto* reader = snapshotReader()) {
        n = 0;
        return inSnapshot(file.label) ? reader->count(file, n) : Status::success();
    }
    Status st;
    auto* s = prepareFor(
        file, kCount, [&] { return "SELECT count(*) FROM " + ident(file.label); }, st);
    if (!s) return st;
    int rc = sqlite3_step(s);
    n = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    return rc == SQLITE_ROW ? Status::success() : failure(rc, "count of " + file.label);
}

Status SqliteBackend::clear(const FileDef& file) {
    return framed([&] { return exec("DELETE FROM " + ident(file.label)); });
}

Status SqliteBackend::maxValue(const FileDef& file, int field, std::int64_t& value) {
    Status st;
    auto* s = prepare("SELECT coalesce(max(" + ident(file.fields[static_cast<std::size_t>(field)].name) + "),0) FROM " +
                          ident(file.label),
                      st);
    if (!s) return st;
    int rc = sqlite3_step(s);
    value = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    return rc == SQLITE_ROW ? Status::success() : failure(rc, "numbering of " + file.label);
}

Status SqliteBackend::highestText(const FileDef& file, int key, int field, const void* record, const std::string& low,
                                  const std::string& high, std::string& value) {
    value.clear();
    const auto& k = file.keys[static_cast<std::size_t>(key)];
    const std::vector<int> equal = sql::partsBefore(k, field);
    const int n = static_cast<int>(equal.size());
    Status st;
    auto* s = prepareFor(
        file, kHighest + key * 1000 + field, [&] { return sql::highestText(file, field, equal, numbered); }, st);
    if (!s) return st;
    for (int i = 0; i < n; ++i)
        bindField(s, i + 1, file.fields[static_cast<std::size_t>(equal[static_cast<std::size_t>(i)])], record);
    sqlite3_bind_text(s, n + 1, low.data(), static_cast<int>(low.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, n + 2, high.data(), static_cast<int>(high.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, n + 3, static_cast<int>(low.size()));
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        value.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    }
    sqlite3_reset(s);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? Status::success() : failure(rc, "read of " + file.label);
}

bool SqliteBackend::keyTaken(const FileDef& file, int key, const void* record, std::int64_t exceptRowId) {
    const auto& k = file.keys[static_cast<std::size_t>(key)];
    Status st;
    auto* s = prepare(sql::keyTaken(file, k, 99, numbered), st);
    if (!s) return false;
    for (std::size_t i = 0; i < k.parts.size(); ++i)
        bindField(s, static_cast<int>(i + 1), file.fields[static_cast<std::size_t>(k.parts[i].field)], record);
    sqlite3_bind_int64(s, 99, exceptRowId);
    bool taken = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_reset(s);
    return taken;
}

}  // namespace tova::store
