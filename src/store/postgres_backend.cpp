#include "store/postgres_backend.h"
#include "store/key_sql.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tova::store {
namespace {

// Operation codes of the per-file statement cache.
enum : int { kInsert = 1, kUpdate, kDelete, kCount, kRow, kTaken = 1000, kFetch = 2000, kMax = 100000, kHighest = 1000000 };

// The class half of the advisory lock that serialises the frames of one data (the other half
// names the database and schema).
constexpr std::int32_t kFrameLockClass = 0x746f7661;

using dict::FieldDef;
using dict::FieldType;
using dict::FileDef;
using dict::KeyDef;

using sql::ident;
using sql::orderBy;

const char* columnType(FieldType t) {
    switch (t) {
        case FieldType::Real:
            return "double precision NOT NULL DEFAULT 0";
        case FieldType::Text:
            return "text COLLATE \"C\" NOT NULL DEFAULT ''";
        default:
            return "bigint NOT NULL DEFAULT 0";
    }
}

std::string columnList(const FileDef& f) {
    std::string s;
    for (const auto& field : f.fields) {
        if (!s.empty()) s += ",";
        s += ident(field.name);
    }
    return s;
}

std::string indexName(const std::string& table, const KeyDef& k) { return ident(table + "__" + k.name); }

std::string param(std::size_t i) { return "$" + std::to_string(i); }

// The field's value as the server's text form; texts clipped of trailing blanks so that
// comparisons ignore them. False when a text holds a zero byte, which the server cannot keep.
bool fieldText(const FieldDef& f, const void* record, std::string& out) {
    const char* p = static_cast<const char*>(record) + f.offset;
    switch (f.type) {
        case FieldType::Byte:
            out = std::to_string(*reinterpret_cast<const std::uint8_t*>(p));
            return true;
        case FieldType::Short: {
            std::int16_t v;
            std::memcpy(&v, p, sizeof v);
            out = std::to_string(v);
            return true;
        }
        case FieldType::Long:
        case FieldType::Date: {
            std::int32_t v;
            std::memcpy(&v, p, sizeof v);
            out = std::to_string(v);
            return true;
        }
        case FieldType::Real: {
            double v;
            std::memcpy(&v, p, sizeof v);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.17g", v);  // round-trips exactly
            out = buf;
            return true;
        }
        case FieldType::Text: {
            std::size_t n = static_cast<std::size_t>(f.width);
            while (n > 0 && p[n - 1] == ' ') --n;
            out.assign(p, n);
            return out.find('\0') == std::string::npos;
        }
    }
    return true;
}

void readField(const char* text, int length, const FieldDef& f, void* record) {
    char* p = static_cast<char*>(record) + f.offset;
    switch (f.type) {
        case FieldType::Byte:
            *reinterpret_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(std::strtoll(text, nullptr, 10));
            break;
        case FieldType::Short: {
            auto v = static_cast<std::int16_t>(std::strtoll(text, nullptr, 10));
            std::memcpy(p, &v, sizeof v);
            break;
        }
        case FieldType::Long:
        case FieldType::Date: {
            auto v = static_cast<std::int32_t>(std::strtoll(text, nullptr, 10));
            std::memcpy(p, &v, sizeof v);
            break;
        }
        case FieldType::Real: {
            double v = std::strtod(text, nullptr);
            std::memcpy(p, &v, sizeof v);
            break;
        }
        case FieldType::Text: {
            int n = length > f.width ? f.width : length;
            if (n > 0) std::memcpy(p, text, static_cast<std::size_t>(n));
            std::memset(p + n, ' ', static_cast<std::size_t>(f.width - n));
            break;
        }
    }
}

std::string positionCondition(const FileDef& f, const KeyDef& k, bool backward, bool strict) {
    return sql::positionCondition(f, k, backward, strict, param);
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The first line of a server or library message, for the log (never holds a password).
std::string firstLine(const char* message) {
    std::string s = message ? message : "";
    if (auto nl = s.find('\n'); nl != std::string::npos) s.erase(nl);
    return s;
}

// The store's error for the SQLSTATE of a statement the server refused (the connection still
// up; a lost connection is told by where it happened, see failure()).
Err serverError(const std::string& state) {
    const std::string group = state.substr(0, 2);
    if (state == "23505") return Err::DupKey;
    // Another station's frame or row held past the wait, a serialization failure or a
    // deadlock, a statement cancelled: the user may try again.
    if (state == "55P03" || state == "40001" || state == "40P01" || state == "57014") return Err::Busy;
    if (state == "40002") return Err::Refused;
    if (state == "40003") return Err::OutcomeUnknown;
    // A connection failure; the server shutting down, crashed or not yet started.
    if (group == "08" || state == "57P01" || state == "57P02" || state == "57P03") return Err::Unreachable;
    if (group == "53") return Err::ServerFull;
    if (state == "42501" || group == "28") return Err::AccessDenied;
    if (state == "42P01") return Err::NoFile;
    return Err::System;
}

}  // namespace

// A result that is cleared when it goes.
class PostgresBackend::Result {
public:
    Result() = default;
    ~Result() { PQclear(res_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    void reset(PGresult* res) {
        PQclear(res_);
        res_ = res;
    }
    PGresult* get() const { return res_; }
    int rows() const { return PQntuples(res_); }
    const char* value(int row, int column) const { return PQgetvalue(res_, row, column); }
    int length(int row, int column) const { return PQgetlength(res_, row, column); }
    std::int64_t integer(int row, int column) const { return std::strtoll(value(row, column), nullptr, 10); }

private:
    PGresult* res_ = nullptr;
};

// Statement parameters in the server's text form.
class PostgresBackend::Params {
public:
    // False (and nothing added) when the field's value cannot be stored on the server.
    bool field(const FieldDef& f, const void* record) {
        std::string v;
        if (!fieldText(f, record, v)) {
            bad_ = true;
            return false;
        }
        values_.push_back(std::move(v));
        return true;
    }
    void integer(std::int64_t v) { values_.push_back(std::to_string(v)); }
    void text(std::string v) { values_.push_back(std::move(v)); }
    bool bad() const { return bad_; }
    int size() const { return static_cast<int>(values_.size()); }
    std::vector<const char*> pointers() const {
        std::vector<const char*> p;
        for (const auto& v : values_) p.push_back(v.c_str());
        return p;
    }

private:
    std::vector<std::string> values_;
    bool bad_ = false;
};

std::string ServerLogin::describe() const {
    std::string where = host.empty() ? std::string("the local server") : host;
    if (!port.empty()) where += ":" + port;
    return database + " on " + where;
}

std::unique_ptr<PostgresBackend> PostgresBackend::open(const ServerLogin& login, Status& status) {
    return connect(login, Err::System, status);
}

std::unique_ptr<PostgresBackend> PostgresBackend::connect(const ServerLogin& login, Err unreachable, Status& status) {
    std::vector<std::pair<std::string, std::string>> pairs;
    auto set = [&](const char* keyword, const std::string& value) {
        if (!value.empty()) pairs.emplace_back(keyword, value);
    };
    set("host", login.host);
    set("port", login.port);
    set("dbname", login.database);
    set("user", login.user);
    set("password", login.password.reveal());
    set("sslmode", login.sslMode.empty() ? std::string("verify-full") : login.sslMode);
    set("sslrootcert", login.sslRootCert);
    pairs.emplace_back("connect_timeout", "10");
    pairs.emplace_back("application_name", "tova");
    for (const auto& kv : login.extra) pairs.push_back(kv);
    std::vector<const char*> keywords, values;
    for (const auto& [k, v] : pairs) {
        keywords.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The names are taken as they are: a database name is never read as a connection string.
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (!conn) {
        status = Status::error(Err::System, "no memory for a server connection");
        return nullptr;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = firstLine(PQerrorMessage(conn));
        Err code = unreachable;
        if (PQconnectionNeedsPassword(conn) || contains(message, "authentication failed") ||
            contains(message, "pg_hba.conf") || (contains(message, "role") && contains(message, "does not exist")))
            code = Err::AccessDenied;
        else if (contains(message, "database") && contains(message, "does not exist"))
            code = Err::NoFile;
        PQfinish(conn);
        status = Status::error(code, message);
        return nullptr;
    }
    // Server notices (for example "drop cascades to ...") are not for the user; the notice
    // processor stays with the connection through a reset.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    std::unique_ptr<PostgresBackend> backend(new PostgresBackend(conn));
    backend->busyWaitMs_ = login.busyWaitMs > 0 ? login.busyWaitMs : 1;
    if (auto st = backend->setUpSession(); !st) {
        status = st;
        return nullptr;
    }
    Result res;
    if (auto st = backend->execParams("SELECT hashtext(current_database() || '.' || coalesce(current_schema(), ''))",
                                      Params{}, res);
        !st) {
        status = st;
        return nullptr;
    }
    backend->lockKey_ = static_cast<std::int32_t>(res.integer(0, 0));
    backend->login_ = login;
    status = Status::success();
    return backend;
}

Status PostgresBackend::setUpSession() {
    // Texts travel as the bytes the program holds, in the server's own encoding, and floating
    // values in their exact shortest form. Waits for another station end after the busy wait.
    const char* serverEncoding = PQparameterStatus(conn_, "server_encoding");
    const std::string encoding = serverEncoding ? serverEncoding : "SQL_ASCII";
    if (PQsetClientEncoding(conn_, encoding.c_str()) != 0)
        return Status::error(Err::System, "the server's encoding " + encoding + " cannot be used");
    Result res;
    const std::string sql = "SET extra_float_digits = 3; SET lock_timeout = " + std::to_string(busyWaitMs_);
    return issue([&] { return PQexec(conn_, sql.c_str()); }, Effect::Reads, res, "settings");
}

PostgresBackend::~PostgresBackend() {
    reader_.reset();
    // Leaving with an open frame rolls it back: the server drops it with the connection.
    PQfinish(conn_);
}

Status PostgresBackend::failure(const PGresult* res, const std::string& what, Effect effect) {
    std::string message = res ? firstLine(PQresultErrorMessage(res)) : std::string();
    if (message.empty()) message = firstLine(PQerrorMessage(conn_));
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The connection went while the statement was under way: whether the server had
        // landed a commit (or a change outside a frame) before it went cannot be known.
        // Inside a transaction nothing was written: the server drops it with the connection.
        if (effect == Effect::Commits || (effect == Effect::Writes && !inTransaction()))
            return Status::error(Err::OutcomeUnknown, what + ": the connection was lost: " + message);
        return Status::error(Err::Unreachable, what + ": the connection was lost" +
                                                   (inTransaction() ? ", nothing of the frame was written: " : ": ") +
                                                   message);
    }
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    return Status::error(serverError(state ? state : ""), what + ": " + message);
}

// Whether the server closed the connection while it lay idle (a restart, a shutdown, a
// killed server): what the server sent last and the end of the connection are read without
// waiting, and libpq then marks the connection lost. An idle connection holds at most a few
// messages, so the reading is bounded.
bool PostgresBackend::closedByServer() {
    for (int i = 0; i < 4 && PQstatus(conn_) == CONNECTION_OK; ++i) {
        pollfd socket{PQsocket(conn_), POLLIN, 0};
        if (::poll(&socket, 1, 0) <= 0) break;
        if (PQconsumeInput(conn_) == 0) break;
        (void)PQisBusy(conn_);  // hands what was read to the connection (a notice, a parameter)
    }
    return PQstatus(conn_) != CONNECTION_OK;
}

Status PostgresBackend::reconnect() {
    PQreset(conn_);
    // The server forgot the old session's statements; tables are looked up again.
    prepared_.clear();
    known_.clear();
    if (PQstatus(conn_) != CONNECTION_OK)
        return Status::error(Err::Unreachable, "reconnecting: " + firstLine(PQerrorMessage(conn_)));
    return setUpSession();
}

Status PostgresBackend::ready() {
    if (inTransaction()) {
        if (PQstatus(conn_) == CONNECTION_OK) return Status::success();
        return Status::error(Err::Unreachable,
                             "the connection to the server was lost with the open transaction, which wrote nothing: " +
                                 firstLine(PQerrorMessage(conn_)));
    }
    if (!closedByServer()) return Status::success();
    return reconnect();
}

template <class Call>
Status PostgresBackend::issue(Call call, Effect effect, Result& result, const std::string& what) {
    result.reset(call());
    const auto rs = PQresultStatus(result.get());
    if (rs == PGRES_COMMAND_OK || rs == PGRES_TUPLES_OK) return Status::success();
    return failure(result.get(), what, effect);
}

void PostgresBackend::abandonTransaction() {
    if (PQstatus(conn_) != CONNECTION_OK) return;
    Result res;
    (void)issue([&] { return PQexec(conn_, "ROLLBACK"); }, Effect::Reads, res, "roll-back");
}

Status PostgresBackend::exec(const std::string& sql, Effect effect) {
    if (auto st = ready(); !st) return st;
    Result res;
    return issue([&] { return PQexec(conn_, sql.c_str()); }, effect, res, "statement");
}

Status PostgresBackend::execParams(const std::string& sql, const Params& params, Result& result) {
    if (params.bad()) return Status::error(Err::System, "a text holds a zero byte, which the server cannot store");
    if (auto st = ready(); !st) return st;
    auto values = params.pointers();
    return issue(
        [&] { return PQexecParams(conn_, sql.c_str(), params.size(), nullptr, values.data(), nullptr, nullptr, 0); },
        Effect::Reads, result, "statement");
}

template <class Build>
Status PostgresBackend::run(const FileDef& file, int op, Build build, const Params& params, Result& result) {
    if (params.bad()) return Status::error(Err::System, "a text holds a zero byte, which the server cannot store");
    if (auto st = ready(); !st) return st;
    const std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(&file)) + "/" + std::to_string(op);
    auto it = prepared_.find(key);
    if (it == prepared_.end()) {
        // Names are never used twice on a connection, so a statement that could not be
        // released (in a failed frame) cannot clash with a new one.
        std::string name = "tova" + std::to_string(++nextStatement_);
        Result prep;
        const std::string sql = build();
        if (auto st = issue([&] { return PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr); }, Effect::Reads,
                            prep, file.label);
            !st)
            return st;
        it = prepared_.emplace(key, std::move(name)).first;
    }
    const Effect effect = op == kInsert || op == kUpdate || op == kDelete ? Effect::Writes : Effect::Reads;
    auto values = params.pointers();
    return issue(
        [&] { return PQexecPrepared(conn_, it->second.c_str(), params.size(), values.data(), nullptr, nullptr, 0); },
        effect, result, file.label);
}

// Statements prepared on a table that changes shape must go.
void PostgresBackend::forget() {
    if (!prepared_.empty()) (void)exec("DEALLOCATE ALL", Effect::Reads);
    prepared_.clear();
    known_.clear();
}

bool PostgresBackend::tableExists(const std::string& table) {
    if (auto it = known_.find(table); it != known_.end() && it->second) return true;
    Params p;
    p.text(table);
    Result res;
    const Status st =
        execParams("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename = $1", p, res);
    const bool exists = st && res.rows() > 0;
    if (exists) known_[table] = true;
    return exists;
}

bool PostgresBackend::holdsTable(const std::vector<std::string>& tables) {
    for (const auto& t : tables)
        if (tableExists(t)) return true;
    return false;
}

Status PostgresBackend::createMark(const std::string& table) {
    return exec("CREATE TABLE " + ident(table) + " (made timestamptz NOT NULL DEFAULT now())");
}

Status PostgresBackend::createIndexes(const FileDef& file, const std::string& table) {
    for (const auto& k : file.keys) {
        std::string sql = std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                          indexName(table, k) + " ON " + ident(table) + "(";
        for (std::size_t i = 0; i < k.parts.size(); ++i) {
            const auto& p = k.parts[i];
            sql += (i ? "," : "") + ident(file.fields[static_cast<std::size_t>(p.field)].name) +
                   (p.descending ? " DESC" : "");
        }
        sql += ")";
        if (auto st = exec(sql); !st) return st;
    }
    return Status::success();
}

Status PostgresBackend::createTable(const FileDef& file, const std::string& table) {
    if (tableExists(table)) return Status::success();
    std::string sql = "CREATE TABLE IF NOT EXISTS " + ident(table) +
                      " (_rid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, _ver bigint NOT NULL DEFAULT 1";
    for (const auto& f : file.fields) sql += ", " + ident(f.name) + " " + columnType(f.type);
    sql += ")";
    // The table and its indexes appear together or not at all.
    const bool own = !inTransaction();
    if (own) {
        if (auto st = exec("BEGIN", Effect::Reads); !st) return st;
        transactionOpen_ = true;
    }
    Status st = exec(sql);
    if (st) st = createIndexes(file, table);
    if (own) {
        if (st)
            st = exec("COMMIT", Effect::Commits);
        else
            abandonTransaction();
        transactionOpen_ = false;
    }
    if (st) known_[table] = true;
    return st;
}

Status PostgresBackend::dropTable(const std::string& table) {
    if (!tableExists(table)) return Status::error(Err::NoFile, table);
    forget();
    return exec("DROP TABLE " + ident(table));
}

Status PostgresBackend::renameTable(const std::string& from, const std::string& to) {
    if (!tableExists(from)) return Status::error(Err::NoFile, from);
    if (tableExists(to)) return Status::error(Err::AccessDenied, to + " exists");
    forget();
    if (auto st = exec("ALTER TABLE " + ident(from) + " RENAME TO " + ident(to)); !st) return st;
    // Indexes keep their names after a rename: they follow the table's new name.
    Params p;
    p.text(to);
    Result res;
    if (auto st = execParams("SELECT indexname FROM pg_catalog.pg_indexes WHERE schemaname = current_schema() AND "
                             "tablename = $1 AND indexname LIKE '%\\_\\_%'",
                             p, res);
        !st)
        return st;
    for (int i = 0; i < res.rows(); ++i) {
        const std::string name = res.value(i, 0);
        const auto sep = name.find("__");
        if (name.compare(0, sep, to) == 0) continue;
        if (auto st = exec("ALTER INDEX " + ident(name) + " RENAME TO " + ident(to + name.substr(sep))); !st)
            return st;
    }
    return Status::success();
}

Status PostgresBackend::copyTable(const std::string& from, const std::string& to, const FileDef& layout) {
    if (!tableExists(from)) return Status::error(Err::NoFile, from);
    if (auto st = createTable(layout, to); !st) return st;
    // Copies the columns both tables have, in insertion order.
    Params p;
    p.text(from);
    Result res;
    if (auto st = execParams("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                             "current_schema() AND table_name = $1",
                             p, res);
        !st)
        return st;
    std::string cols;
    for (const auto& f : layout.fields) {
        for (int i = 0; i < res.rows(); ++i) {
            if (strcasecmp(res.value(i, 0), f.name.c_str()) == 0) {
                cols += (cols.empty() ? "" : ",") + ident(res.value(i, 0));
                break;
            }
        }
    }
    if (cols.empty()) return Status::success();
    return exec("INSERT INTO " + ident(to) + "(" + cols + ") SELECT " + cols + " FROM " + ident(from) +
                " ORDER BY _rid");
}

Status PostgresBackend::rebuildIndexes(const FileDef& file, const std::string& table) {
    if (!tableExists(table)) return Status::error(Err::NoFile, table);
    forget();
    for (const auto& k : file.keys)
        if (auto st = exec("DROP INDEX IF EXISTS " + indexName(table, k)); !st) return st;
    if (auto st = createIndexes(file, table); !st) return st;
    return exec("REINDEX TABLE " + ident(table));
}

void PostgresBackend::setBusyWait(std::chrono::milliseconds wait) {
    // 0 would mean no limit at all. A reset connection gets the same wait again.
    busyWaitMs_ =
        static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 1, std::numeric_limits<int>::max()));
    (void)exec("SET lock_timeout = " + std::to_string(busyWaitMs_), Effect::Reads);
}

int PostgresBackend::writersQueued() const {
    const std::string classId = std::to_string(static_cast<std::uint32_t>(kFrameLockClass));
    const std::string objectId = std::to_string(static_cast<std::uint32_t>(lockKey_));
    const char* values[] = {classId.c_str(), objectId.c_str()};
    Result res;
    res.reset(PQexecParams(conn_,
                           "SELECT count(*) FROM pg_catalog.pg_locks WHERE locktype = 'advisory' AND database = "
                           "(SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database()) AND "
                           "classid = $1::oid AND objid = $2::oid AND objsubid = 2",
                           2, nullptr, values, nullptr, nullptr, 0));
    return PQresultStatus(res.get()) == PGRES_TUPLES_OK ? static_cast<int>(res.integer(0, 0)) : 0;
}

Status PostgresBackend::beginSnapshot() {
    if (snapshots_ > 0) {
        ++snapshots_;
        return Status::success();
    }
    if (!reader_) {
        Status st;
        reader_ = connect(login_, Err::Unreachable, st);
        if (!reader_) return st;
    }
    // A repeatable-read transaction takes its snapshot at its first statement: now. Until it
    // ends, a lost connection fails the reads instead of reconnecting outside the snapshot.
    if (auto st = reader_->exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SELECT 1", Effect::Reads); !st) {
        reader_->abandonTransaction();
        return st;
    }
    reader_->transactionOpen_ = true;
    snapshots_ = 1;
    return Status::success();
}

void PostgresBackend::endSnapshot() {
    if (snapshots_ == 0 || --snapshots_ > 0) return;
    reader_->abandonTransaction();  // it read only: ending it either way is the same
    reader_->transactionOpen_ = false;
}

Status PostgresBackend::begin() {
    if (depth_ == 0) {
        // The frame lock makes frames of different stations on the same data follow one
        // another, as on the local store, so that numbers taken inside are not taken twice.
        // Beginning writes nothing: a connection lost meanwhile is only unreachable.
        Status st = exec("BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kFrameLockClass) + ", " +
                             std::to_string(lockKey_) + ")",
                         Effect::Reads);
        if (!st) {
            abandonTransaction();
            return st;
        }
    } else {
        if (auto st = exec("SAVEPOINT f" + std::to_string(depth_)); !st) return st;
    }
    ++depth_;
    return Status::success();
}

Status PostgresBackend::commit() {
    if (depth_ == 0) return Status::error(Err::System, "commit without a frame");
    if (depth_ > 1) {
        --depth_;
        return exec("RELEASE f" + std::to_string(depth_));
    }
    // The frame counts as open until its commit has gone: a connection lost before it took
    // the frame (nothing written), one lost during it leaves the outcome unknown.
    Result res;
    Status st = ready();
    if (st) st = issue([&] { return PQexec(conn_, "COMMIT"); }, Effect::Commits, res, "commit");
    depth_ = 0;
    if (!st) {
        abandonTransaction();
        known_.clear();
        return st;
    }
    // A frame in which a statement failed is rolled back by the server instead.
    if (std::strcmp(PQcmdStatus(res.get()), "ROLLBACK") == 0) {
        known_.clear();
        return Status::error(Err::System, "a statement of the frame failed; nothing of it was written");
    }
    return Status::success();
}

void PostgresBackend::rollback() {
    if (depth_ == 0) return;
    if (depth_ > 1) {
        --depth_;
        (void)exec("ROLLBACK TO f" + std::to_string(depth_), Effect::Reads);
        (void)exec("RELEASE f" + std::to_string(depth_), Effect::Reads);
    } else {
        abandonTransaction();  // a lost connection already took the frame
        depth_ = 0;
    }
    known_.clear();  // tables created inside the frame are gone
}

Status PostgresBackend::insert(const FileDef& file, const void* record, RowRef& ref) {
    Params p;
    for (const auto& f : file.fields) p.field(f, record);
    Result res;
    // A clash with a unique key adds nothing and returns no row, without failing the frame.
    Status st = run(
        file, kInsert,
        [&] {
            std::string sql = "INSERT INTO " + ident(file.label) + "(" + columnList(file) + ") VALUES(";
            for (std::size_t i = 0; i < file.fields.size(); ++i) sql += (i ? "," : "") + param(i + 1);
            return sql + ") ON CONFLICT DO NOTHING RETURNING _rid";
        },
        p, res);
    if (!st) return st;
    if (res.rows() == 0) return Status::error(Err::DupKey, "insert into " + file.label);
    ref.rowId = res.integer(0, 0);
    ref.version = 1;
    return Status::success();
}

Status PostgresBackend::update(const FileDef& file, RowRef& ref, const void* record) {
    const auto n = file.fields.size();
    Params p;
    for (const auto& f : file.fields) p.field(f, record);
    p.integer(ref.rowId);
    p.integer(ref.version);
    // Inside a frame a failed statement would fail the whole frame; a savepoint keeps a
    // refused change (a duplicate key) to itself, as on the local store.
    bool guarded = false;
    for (const auto& k : file.keys) guarded = guarded || (depth_ > 0 && k.unique);
    if (guarded)
        if (auto st = exec("SAVEPOINT u", Effect::Reads); !st) return st;
    Result res;
    Status st = run(
        file, kUpdate,
        [&] {
            std::string sql = "UPDATE " + ident(file.label) + " SET _ver=_ver+1";
            for (std::size_t i = 0; i < n; ++i) sql += "," + ident(file.fields[i].name) + "=" + param(i + 1);
            return sql + " WHERE _rid=" + param(n + 1) + " AND _ver=" + param(n + 2);
        },
        p, res);
    if (guarded) {
        if (!st) (void)exec("ROLLBACK TO u", Effect::Reads);
        (void)exec("RELEASE u", Effect::Reads);
    }
    if (!st) return st;
    if (std::strcmp(PQcmdTuples(res.get()), "0") == 0) return Status::error(Err::Changed, file.label);
    ++ref.version;
    return Status::success();
}

Status PostgresBackend::remove(const FileDef& file, const RowRef& ref) {
    Params p;
    p.integer(ref.rowId);
    p.integer(ref.version);
    Result res;
    Status st = run(
        file, kDelete, [&] { return "DELETE FROM " + ident(file.label) + " WHERE _rid=$1 AND _ver=$2"; }, p, res);
    if (!st) return st;
    if (std::strcmp(PQcmdTuples(res.get()), "0") == 0) return Status::error(Err::Changed, file.label);
    return Status::success();
}

void PostgresBackend::readRows(const FileDef& file, const Result& result, std::vector<FetchedRow>& rows) {
    for (int r = 0; r < result.rows(); ++r) {
        FetchedRow row;
        row.ref.rowId = result.integer(r, 0);
        row.ref.version = result.integer(r, 1);
        row.record.resize(file.recordSize);
        file.clear(row.record.data());
        for (std::size_t i = 0; i < file.fields.size(); ++i) {
            const int column = static_cast<int>(i + 2);
            readField(result.value(r, column), result.length(r, column), file.fields[i], row.record.data());
        }
        rows.push_back(std::move(row));
    }
}

Status PostgresBackend::fetch(const FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) {
    if (auto* reader = snapshotReader()) return reader->fetch(file, query, rows);
    rows.clear();
    const KeyDef* key = query.key >= 0 ? &file.keys[static_cast<std::size_t>(query.key)] : nullptr;
    const int op = query.shape() >= 0 ? kFetch + query.shape() : query.shape();
    Params p;
    if (query.from != FetchSpec::From::Start) {
        if (key) {
            for (const auto& part : key->parts) p.field(file.fields[static_cast<std::size_t>(part.field)], query.anchor);
            if (query.from == FetchSpec::From::Row) p.integer(query.anchorRowId);
        } else if (query.from == FetchSpec::From::Row) {
            p.integer(query.anchorRowId);
        }
    }
    const int lowParam = p.size() + 1;
    if (query.between.field >= 0) {
        p.integer(query.between.low);
        p.integer(query.between.high);
    }
    const int limitParam = p.size() + 1;
    p.integer(query.limit);
    Result res;
    Status st = run(
        file, op,
        [&] {
            std::string sql = "SELECT _rid,_ver," + columnList(file) + " FROM " + ident(file.label);
            switch (query.from) {
                case FetchSpec::From::Start:
                    break;
                case FetchSpec::From::Exact:
                    if (key) sql += " WHERE " + sql::equalCondition(file, *key, key->parts.size(), param);
                    break;
                case FetchSpec::From::Values:
                    if (key) sql += " WHERE " + positionCondition(file, *key, query.backward, false);
                    break;
                case FetchSpec::From::Row:
                    if (key)
                        sql += " WHERE " + positionCondition(file, *key, query.backward, true);
                    else
                        sql += std::string(" WHERE _rid") + (query.backward ? " < $1" : " > $1");
                    break;
            }
            // A range: the first key components held equal to the anchor's, which are
            // already the statement's first parameters.
            for (int i = 0; key && i < query.equalParts; ++i)
                sql += " AND " + ident(file.fields[static_cast<std::size_t>(key->parts[static_cast<std::size_t>(i)].field)].name) +
                       "=" + param(static_cast<std::size_t>(i) + 1);
            if (query.between.field >= 0)
                sql += std::string(sql.find(" WHERE ") == std::string::npos ? " WHERE " : " AND ") +
                       ident(file.fields[static_cast<std::size_t>(query.between.field)].name) + " BETWEEN " +
                       param(static_cast<std::size_t>(lowParam)) + " AND " + param(static_cast<std::size_t>(lowParam) + 1);
            return sql + orderBy(file, query.key, query.backward) + " LIMIT " + param(static_cast<std::size_t>(limitParam));
        },
        p, res);
    if (!st) return st;
    readRows(file, res, rows);
    return Status::success();
}

Status PostgresBackend::fetchRow(const FileDef& file, std::int64_t rowId, FetchedRow& row) {
    if (auto* reader = snapshotReader()) return reader->fetchRow(file, rowId, row);
    Params p;
    p.integer(rowId);
    Result res;
    Status st = run(
        file, kRow, [&] { return "SELECT _rid,_ver," + columnList(file) + " FROM " + ident(file.label) + " WHERE _rid=$1"; },
        p, res);
    if (!st) return st;
    std::vector<FetchedRow> rows;
    readRows(file, res, rows);
    if (rows.empty()) return Status::error(Err::NotFound);
    row = std::move(rows[0]);
    return Status::success();
}

Status PostgresBackend::count(const FileDef& file, std::int64_t& n) {
    if (auto* reader = snapshotReader()) return reader->count(file, n);
    Result res;
    Status st = run(file, kCount, [&] { return "SELECT count(*) FROM " + ident(file.label); }, Params{}, res);
    n = st ? res.integer(0, 0) : 0;
    return st;
}

Status PostgresBackend::clear(const FileDef& file) { return exec("DELETE FROM " + ident(file.label)); }

Status PostgresBackend::maxValue(const FileDef& file, int field, std::int64_t& value) {
    Result res;
    Status st = run(
        file, kMax + field,
        [&] {
            return "SELECT coalesce(max(" + ident(file.fields[static_cast<std::size_t>(field)].name) + "),0) FROM " +
                   ident(file.label);
        },
        Params{}, res);
    value = st ? res.integer(0, 0) : 0;
    return st;
}

Status PostgresBackend::highestText(const FileDef& file, int key, int field, const void* record,
                                    const std::string& low, const std::string& high, std::string& value) {
    value.clear();
    const auto& k = file.keys[static_cast<std::size_t>(key)];
    const std::string column = ident(file.fields[static_cast<std::size_t>(field)].name);
    std::vector<int> equal;
    for (const auto& part : k.parts) {
        if (part.field == field) break;
        equal.push_back(part.field);
    }
    Params p;
    for (int f : equal) p.field(file.fields[static_cast<std::size_t>(f)], record);
    p.text(low);
    p.text(high);
    p.integer(static_cast<std::int64_t>(low.size()));
    Result res;
    Status st = run(
        file, kHighest + key * 1000 + field,
        [&] {
            const std::size_t n = equal.size();
            std::string sql = "SELECT " + column + " FROM " + ident(file.label) + " WHERE ";
            for (std::size_t i = 0; i < n; ++i)
                sql += ident(file.fields[static_cast<std::size_t>(equal[i])].name) + "=" + param(i + 1) + " AND ";
            return sql + column + ">=" + param(n + 1) + " AND " + column + "<=" + param(n + 2) + " AND length(" +
                   column + ")=" + param(n + 3) + " ORDER BY " + column + " DESC LIMIT 1";
        },
        p, res);
    if (st && res.rows() > 0) value.assign(res.value(0, 0), static_cast<std::size_t>(res.length(0, 0)));
    return st;
}

bool PostgresBackend::keyTaken(const FileDef& file, int key, const void* record, std::int64_t exceptRowId) {
    const auto& k = file.keys[static_cast<std::size_t>(key)];
    Params p;
    for (const auto& part : k.parts) p.field(file.fields[static_cast<std::size_t>(part.field)], record);
    p.integer(exceptRowId);
    Result res;
    Status st = run(
        file, kTaken + key,
        [&] {
            std::string sql = "SELECT 1 FROM " + ident(file.label) + " WHERE _rid<>" + param(k.parts.size() + 1);
            for (std::size_t i = 0; i < k.parts.size(); ++i)
                sql += " AND " + ident(file.fields[static_cast<std::size_t>(k.parts[i].field)].name) + "=" +
                       param(i + 1);
            return sql + " LIMIT 1";
        },
        p, res);
    return st && res.rows() > 0;
}

}  // namespace tova::store
