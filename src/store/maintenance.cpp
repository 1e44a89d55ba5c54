#define SQLITE_HAS_CODEC 1
#include "store/maintenance.h"

#include <sqlite3.h>

#include <system_error>

#include "dictionary/text.h"
#include "store/key_sql.h"
#include "store/sqlite_backend.h"
#include "store/sqlite_errors.h"

namespace tova::store {
namespace {

using sql::ident;

sqlite3* connectionOf(Database& db) {
    auto* sqlite = dynamic_cast<SqliteBackend*>(&db.backend());
    return sqlite ? sqlite->handle() : nullptr;
}

// Read with the store's own mapping (store/sqlite_errors.h), so that a full disk or a failed
// write of a copy is named as the data file's own writes name it.
Status sqliteError(sqlite3* db, int rc, const std::string& what) {
    // The message is read from the handle, which keeps only its latest failure, so call this
    // before anything else uses the connection. Without a handle the text comes from the code
    // alone.
    return Status::error(sqliteErrorCode(db, rc), what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        prepared_ = rc_ = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st_, nullptr);
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Tells of the preparing only. step() overwrites rc_ but not prepared_, so the answer stays
    // the same while rows are read, and error() reports whichever call came last.
    bool ok() const { return prepared_ == SQLITE_OK; }
    Status error(const std::string& what) const { return sqliteError(db_, rc_, what); }
    sqlite3_stmt* get() const { return st_; }
    int step() { return rc_ = sqlite3_step(st_); }
    std::string text(int column) const {
        // SQLite owns these bytes and may drop them at the next step, so they are returned as a
        // copy. A NULL column reads as an empty string.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
        return p ? p : "";
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    int prepared_;
    int rc_;   // of the last call
};

// Hands each row of "PRAGMA <pragma>(<name>)" to `row`. False, with the failure in `failure`,
// when the pragma cannot be prepared.
template <class Row>
bool eachPragmaRow(sqlite3* db, const char* pragma, const std::string& name, Status& failure, Row row) {
    Statement s(db, std::string("PRAGMA ") + pragma + "(" + ident(name) + ")");
    if (!s.ok()) {
        failure = s.error(pragma);
        return false;
    }
    while (s.step() == SQLITE_ROW) row(s);
    return true;
}

const char* declaredType(dict::FieldType t) {
    switch (t) {
        case dict::FieldType::Real:
            return "REAL";
        case dict::FieldType::Text:
            return "TEXT";
        default:
            return "INTEGER";
    }
}

struct StoredIndex {
    bool unique = false;
    std::vector<std::string> columns;
};

bool sameLayout(sqlite3* db, const dict::FileDef& file, const std::string& table, Status& failure) {
    std::vector<std::pair<std::string, std::string>> columns;  // name, type
    if (!eachPragmaRow(db, "table_info", table, failure, [&](Statement& info) {
            auto name = info.text(1);
            // _rid and _ver are in the stored table but not among the declared fields, so they are
            // left out before columns are counted and matched by position.
            if (name != "_rid" && name != "_ver") columns.emplace_back(upper(name), upper(info.text(2)));
        }))
        return false;
    if (columns.size() != file.fields.size()) return false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].first != upper(file.fields[i].name)) return false;
        // Only the start of the stored type must match: TEXT(20) passes for a Text field, while
        // INT does not pass for INTEGER.
        if (columns[i].second.rfind(declaredType(file.fields[i].type), 0) != 0) return false;
    }

    std::vector<std::pair<std::string, StoredIndex>> indexes;  // by key name
    if (!eachPragmaRow(db, "index_list", table, failure, [&](Statement& list) {
            auto name = list.text(1);
            // SQLite makes these indexes itself for UNIQUE and PRIMARY KEY constraints. They match
            // no declared key and would upset the count below.
            if (name.rfind("sqlite_autoindex", 0) == 0) return;
            StoredIndex index;
            index.unique = sqlite3_column_int(list.get(), 2) != 0;
            Status unread;  // an index whose parts cannot be read has none, and differs
            (void)eachPragmaRow(db, "index_info", name, unread,
                                [&](Statement& parts) { index.columns.push_back(upper(parts.text(2))); });
            indexes.emplace_back(upper(name), std::move(index));
        }))
        return false;
    // With the counts equal, finding every declared key by name below also shows that no extra
    // index is there.
    if (indexes.size() != file.keys.size()) return false;
    for (const auto& key : file.keys) {
        // Key BY_CLIENT of table LOANS is looked for as LOANS__BY_CLIENT, in upper case on both
        // sides.
        const auto wanted = upper(table + "__" + key.name);
        const StoredIndex* found = nullptr;
        for (const auto& [name, index] : indexes)
            if (name == wanted) found = &index;
        if (!found || found->unique != key.unique || found->columns.size() != key.parts.size()) return false;
        for (std::size_t i = 0; i < key.parts.size(); ++i)
            if (found->columns[i] != upper(file.fields[static_cast<std::size_t>(key.parts[i].field)].name))
                return false;
    }
    return true;
}

// A connection of its own on a database file, keyed with the owner password.
class KeyedFile {
public:
    KeyedFile(const std::filesystem::path& file, const std::string& password, bool create) {
        // Without the create flag a missing file is an error. With it, SQLite would open a new
        // empty database in its place.
        int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            status_ = sqliteError(db_, rc, "open");
            return;
        }
        if (sqlite3_key(db_, password.data(), static_cast<int>(password.size())) != SQLITE_OK) {
            status_ = Status::error(Err::BadPassword, "the key was not accepted");
            return;
        }
        // The first read proves the password; a full disk or a failed read or write there is
        // told as what it is.
        rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            status_ = sqliteError(db_, rc, "open");
            // Only the general code Err::System is taken for a wrong password; a more exact code
            // from the mapping is passed on with its own message.
            if (status_.code == Err::System)
                status_ = Status::error(Err::BadPassword, "the owner password does not open this data");
        }
    }
    ~KeyedFile() { sqlite3_close(db_); }
    KeyedFile(const KeyedFile&) = delete;
    KeyedFile& operator=(const KeyedFile&) = delete;
    const Status& status() const { return status_; }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    Status status_;
};

// The whole of `from` into `to`, in one step under one read transaction of `from`.
Status copyWhole(sqlite3* from, sqlite3* to) {
    // A failed start leaves its error on the destination handle, so that one is asked.
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return sqliteError(to, sqlite3_errcode(to), "backup");
    int rc = sqlite3_backup_step(backup, -1);
    // Finish releases the backup and must run after a failed step too, so both results are looked
    // at only afterwards. -1 asked for all pages at once, so a step that ends busy or locked is a
    // failure and is not tried again.
    int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return sqliteError(to, rc, "backup");
    if (finished != SQLITE_OK) return sqliteError(to, finished, "backup");
    return Status::success();
}

}  // namespace

bool hasDataFile(Database& db) { return connectionOf(db) != nullptr; }

Status checkLayout(Database& db, const dict::FileDef& file, const std::string& table) {
    const std::string& name = table.empty() ? file.label : table;
    if (const TableStatus there = db.fileExists(name); !there.exists()) return there;
    sqlite3* handle = connectionOf(db);
    if (!handle) return Status::success();  // a data server keeps its own schema
    Status failure;
    if (sameLayout(handle, file, name, failure)) return Status::success();
    if (!failure.ok()) return failure;
    // Err::BadPassword stands here for a differing layout, not for a refused password.
    return Status::error(Err::BadPassword, name + ": the stored layout differs from the declared one");
}

Status convertLayout(Database& db, const dict::FileDef& current, const std::string& keptLabel,
                     const std::vector<AddedValue>& added, const RowProgress& progress, ConversionCount& count) {
    count = {};
    sqlite3* handle = connectionOf(db);
    if (!handle) return Status::error(Err::NoFile, "the data is not kept in a file here");
    if (const TableStatus there = db.fileExists(current.label); !there.exists()) return there;
    const std::string fresh = "n" + current.label;

    Transaction frame(db);
    if (!frame.ok()) return frame.status();
    // Clears both names first, so that the new table can be created and the old one can later move
    // to keptLabel.
    for (const auto& label : {keptLabel, fresh})
        if (auto st = db.removeFileIfPresent(label); !st) return st;
    if (auto st = db.backend().createTable(current, fresh); !st) return st;

    // The columns the old file has, in the new layout's order, then the added values.
    std::vector<std::string> oldColumns;
    Status unread;  // read as no columns, as a table that has none
    (void)eachPragmaRow(handle, "table_info", current.label, unread,
                        [&](Statement& info) { oldColumns.push_back(upper(info.text(1))); });
    std::string common, targets, params;
    int n = 0;
    // With declared fields A, B, C, an old table holding A and C, and B in `added`, common becomes
    // A,C and n is 2. targets then becomes A,C,B and params ?,?,?, so the added values follow the
    // copied ones.
    for (const auto& f : current.fields) {
        for (const auto& c : oldColumns) {
            if (c != upper(f.name)) continue;
            common += (common.empty() ? "" : ",") + ident(f.name);
            ++n;
            break;
        }
    }
    targets = common;
    for (int i = 0; i < n; ++i) params += i ? ",?" : "?";
    for (const auto& a : added) {
        if (current.fieldIndex(a.field) < 0) return Status::error(Err::System, "no field " + a.field);
        targets += (targets.empty() ? "" : ",") + ident(a.field);
        params += params.empty() ? "?" : ",?";
    }
    {
        Statement total(handle, "SELECT count(*) FROM " + ident(current.label));
        if (!total.ok() || total.step() != SQLITE_ROW) return total.error("count");
        count.read = sqlite3_column_int64(total.get(), 0);
    }
    if (n > 0) {
        // Both statements end with this block, so they are finalized before the renames change the
        // schema.
        Statement read(handle, "SELECT " + common + " FROM " + ident(current.label) + " ORDER BY _rid");
        if (!read.ok()) return read.error("read");
        Statement write(handle, "INSERT OR IGNORE INTO " + ident(fresh) + "(" + targets + ") VALUES(" + params + ")");
        if (!write.ok()) return write.error("write");
        std::int64_t done = 0;
        int rc;
        while ((rc = read.step()) == SQLITE_ROW) {
            // A statement that has been stepped refuses new bindings until it is reset; on the
            // first pass the reset does nothing.
            sqlite3_reset(write.get());
            // Parameters count from 1 and columns from 0. The value is bound with its stored type,
            // so no text or number is converted on the way.
            for (int i = 0; i < n; ++i) sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
            // Added values take the parameters after the copied ones: with n = 2 the first is
            // number 3.
            for (std::size_t i = 0; i < added.size(); ++i)
                sqlite3_bind_double(write.get(), n + static_cast<int>(i) + 1, added[i].value);
            if (write.step() != SQLITE_DONE) return write.error("write");
            // Adds 1 for a row inserted and 0 for one that OR IGNORE passed over, while `done`
            // below counts both, so progress still reaches the total.
            count.written += sqlite3_changes(handle);
            if (progress) progress(++done, count.read);
        }
        // The loop also ends on a read error, which must not pass for the last row: the swap below
        // would then keep a shortened file.
        if (rc != SQLITE_DONE) return read.error("read");
    }
    // The old file has to give up its name before the new one can take it.
    if (auto st = db.renameFile(current.label, keptLabel); !st) return st;
    if (auto st = db.renameFile(fresh, current.label); !st) return st;
    return frame.commit();
}

// The queue is asked only when this connection has no frame open already.
Status rebuildKeysLocked(Database& db, const dict::FileDef& file) {
    // Like an exclusive open: while another station holds or waits for the write frame, the
    // file is not rebuilt now rather than after a wait.
    if (!db.inTransaction() && db.writersQueued() > 0)
        return Status::error(Err::Busy, "another station is writing");
    Transaction frame(db);
    if (!frame.ok()) return frame.status();
    if (auto st = db.rebuildKeys(file); !st) return st;
    return frame.commit();
}

// The status tells only whether the check ran to its end. Problems found come back with success,
// one per line in `answer`, so the caller must compare that with "ok".
Status integrityCheck(Database& db, std::string& answer) {
    answer.clear();
    sqlite3* handle = connectionOf(db);
    if (!handle) {
        answer = "ok";
        return Status::success();
    }
    Statement check(handle, "PRAGMA integrity_check");
    if (!check.ok()) return check.error("integrity_check");
    int rc;
    while ((rc = check.step()) == SQLITE_ROW) {
        if (!answer.empty()) answer += "\n";
        answer += check.text(0);
    }
    if (rc != SQLITE_DONE) return check.error("integrity_check");
    return Status::success();
}

Status onlineCopy(Database& db, const std::string& password, const std::filesystem::path& target,
                  const std::vector<std::string>& leftEmpty) {
    sqlite3* live = connectionOf(db);
    if (!live) return Status::error(Err::NoFile, "the data is not kept in a file here");
    // SQLite's backup step is refused while the source connection itself has a write open.
    if (db.inTransaction()) return Status::error(Err::Busy, "a frame is open on this connection");
    std::error_code ec;
    // An older file at this path may be under another password and would not open. A missing one
    // is no error here.
    std::filesystem::remove(target, ec);
    Status st;
    {
        KeyedFile copy(target, password, true);
        if (!copy.status().ok()) return copy.status();
        st = copyWhole(live, copy.get());
        // Emptied rows are overwritten; the copy stands alone, with no write-ahead log beside it.
        std::string work = "PRAGMA secure_delete=ON;";
        for (const auto& label : leftEmpty) {
            // A DELETE on a missing table would stop the whole script, so only labels found in the
            // copy are added. The name is compared exactly, case included.
            Statement exists(copy.get(), "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1");
            if (exists.ok()) sqlite3_bind_text(exists.get(), 1, label.c_str(), -1, SQLITE_TRANSIENT);
            if (st && exists.ok() && exists.step() == SQLITE_ROW) work += "DELETE FROM " + ident(label) + ";";
        }
        // The script runs in order and stops at its first error: secure_delete must come before
        // the deletes it governs, and the journal mode is changed last, outside any transaction.
        work += "PRAGMA journal_mode=DELETE;";
        if (st) {
            int rc = sqlite3_exec(copy.get(), work.c_str(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) st = sqliteError(copy.get(), rc, "copy");
        }
    }
    // The block above has closed the copy's connection by now, so the unfinished file can be
    // removed.
    if (!st) std::filesystem::remove(target, ec);
    return st;
}

Status replaceFrom(Database& db, const std::string& password, const std::filesystem::path& source) {
    sqlite3* live = connectionOf(db);
    if (!live) return Status::error(Err::NoFile, "the data is not kept in a file here");
    if (db.inTransaction()) return Status::error(Err::Busy, "a frame is open on this connection");
    // A check of the old pages still under way would mark the data that replaces them.
    db.stopPageCheck();
    // Opened without creating, and its status checked before the live data is touched: a missing
    // source or a wrong password returns with the live pages unchanged.
    KeyedFile from(source, password, false);
    if (!from.status().ok()) return from.status();
    return copyWhole(from.get(), live);
}

}  // namespace tova::store
