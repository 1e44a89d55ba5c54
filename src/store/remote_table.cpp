/*
 * Keeps the records of one data file in a table on a database server reached through ODBC. Opening
 * connects and creates the table and its indexes when a probe finds none; after that, records are
 * added and read by key through statements prepared on first use and kept with the connection.
 * Both paths turn record bytes into bound parameters held in local storage, and a failed add uses
 * the key read to find out which unique key clashed. Outside a frame the connection commits each
 * statement by itself; a frame switches that off until commit or rollback.
 */
#include "store/remote_table.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <vector>

#include "dictionary/text.h"
#include "store/key_sql.h"

namespace tova::store {

using dict::FieldDef;
using dict::FieldType;
using sql::ident;

// Owns the ODBC handles and frees them children first: statements, then the connection, then the
// environment, as ODBC requires. Null handles are skipped, so an open that stops halfway can
// simply drop the object.
struct RemoteTable::Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // Prepared once and executed again for every add and every read by a key.
    SQLHSTMT insert = SQL_NULL_HSTMT;
    std::vector<SQLHSTMT> byKey;
    ~Handles() {
        if (insert != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, insert);
        for (auto st : byKey)
            if (st != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, st);
        if (dbc != SQL_NULL_HDBC) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

namespace {

// The driver's own diagnostic (SQLSTATE and text); drivers do not echo the password.
std::string diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
    // Five characters of SQLSTATE and a terminator. Only the first diagnostic record is read; a
    // message longer than the buffer still counts as success and comes back cut short.
    SQLCHAR state[6] = {0};
    SQLCHAR text[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &len)))
        return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
    return "no diagnostic";
}

// The text type is built in `buf`, so the returned pointer holds only until `buf` is next changed
// or destroyed; the caller appends it at once. A text field of width 20 gives VARCHAR(20), and
// whatever is neither real nor text becomes INTEGER.
const char* remoteColumnType(const FieldDef& f, std::string& buf) {
    switch (f.type) {
    case FieldType::Real: return "DOUBLE PRECISION";
    case FieldType::Text: buf = "VARCHAR(" + std::to_string(f.width) + ")"; return buf.c_str();
    default: return "INTEGER";
    }
}

// A statement for one use, freed at the end of its scope. When allocation fails the handle stays
// null, and executing on it then reports failure like any other error.
class OdbcStatement {
public:
    explicit OdbcStatement(SQLHDBC dbc) { SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h); }
    ~OdbcStatement() {
        if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    SQLHSTMT h = SQL_NULL_HSTMT;
};

// Parameter storage that outlives SQLExecute.
struct Params {
    std::vector<long long> ints;
    std::vector<double> reals;
    std::vector<std::string> texts;
    std::vector<SQLLEN> lens;
    // Sized once for all parameters, because ODBC keeps the addresses of these elements from
    // binding until execution. Growing a vector in between would leave the driver with stale
    // pointers.
    Params(std::size_t n) { ints.resize(n); reals.resize(n); texts.resize(n); lens.resize(n); }
};

// Copies one field out of the record into slot n - 1 of `p` and binds that slot to marker n, which
// ODBC counts from 1. The driver reads the value at SQLExecute, so `p` must live until then.
SQLRETURN bindParam(SQLHSTMT st, SQLUSMALLINT n, const FieldDef& f, const void* record, Params& p) {
    auto i = static_cast<std::size_t>(n - 1);
    const char* src = static_cast<const char*>(record) + f.offset;
    switch (f.type) {
    case FieldType::Text: {
        std::string s(src, static_cast<std::size_t>(f.width));
        // Drops the padding: "AB   " is sent as "AB". For a field of blanks only, find_last_not_of
        // gives npos, npos + 1 wraps to 0, and the whole string is erased.
        s.erase(s.find_last_not_of(' ') + 1);
        p.texts[i] = s;
        p.lens[i] = static_cast<SQLLEN>(p.texts[i].size());
        return SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, static_cast<SQLULEN>(f.width), 0,
                                p.texts[i].data(), static_cast<SQLLEN>(p.texts[i].size()), &p.lens[i]);
    }
    case FieldType::Real:
        std::memcpy(&p.reals[i], src, sizeof(double));
        p.lens[i] = 0;
        return SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.reals[i], 0, &p.lens[i]);
    default: {
        long long v = 0;
        // Each integer is read at its stored size and widened, so one binding serves them all. A
        // byte is unsigned: 0xFF arrives as 255, whereas a short of 0xFFFF arrives as -1.
        if (f.type == FieldType::Byte) v = *reinterpret_cast<const std::uint8_t*>(src);
        else if (f.type == FieldType::Short) { std::int16_t s; std::memcpy(&s, src, 2); v = s; }
        else { std::int32_t l; std::memcpy(&l, src, 4); v = l; }
        p.ints[i] = v;
        p.lens[i] = 0;
        return SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.ints[i], 0, &p.lens[i]);
    }
    }
}

}  // namespace

// Copies the string part by part and replaces the value after PWD or PASSWORD: "DSN=x;Pwd=abc;"
// becomes "DSN=x;Pwd=****;".
std::string maskedConnectionString(const std::string& cs) {
    std::string out;
    std::size_t pos = 0;
    while (pos < cs.size()) {
        auto semi = cs.find(';', pos);
        std::string part = cs.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        auto eq = part.find('=');
        if (eq != std::string::npos) {
            std::string key = part.substr(0, eq);
            // The key is compared without white space and in upper case, so " pwd =" matches too;
            // the output keeps the key as it was written.
            key.erase(std::remove_if(key.begin(), key.end(), [](unsigned char c) { return std::isspace(c); }), key.end());
            key = upper(std::move(key));
            if (key == "PWD" || key == "PASSWORD") part = part.substr(0, eq + 1) + "****";
        }
        out += part;
        if (semi == std::string::npos) break;
        out += ';';
        pos = semi + 1;
    }
    return out;
}

RemoteTable::RemoteTable(const dict::FileDef& file, std::unique_ptr<Handles> h) : def_(file), h_(std::move(h)) {}
// The body runs before `h_` is destroyed, so an open frame is rolled back while the connection
// still exists; ODBC refuses to disconnect in the middle of a transaction.
RemoteTable::~RemoteTable() { rollback(); }

std::unique_ptr<RemoteTable> RemoteTable::open(const std::string& connectionString, const dict::FileDef& file,
                                               Status& status) {
    if (connectionString.empty()) {
        status = Status::error(Err::NoFile, "no connection string");
        return nullptr;
    }
    auto h = std::make_unique<Handles>();
    // The order matters: ODBC wants the version set on the environment before a connection is
    // allocated from it. The first failure stops the chain, and `h` frees what was made so far.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h->env)) ||
        !SQL_SUCCEEDED(SQLSetEnvAttr(h->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h->env, &h->dbc))) {
        status = Status::error(Err::System, "ODBC is not available");
        return nullptr;
    }
    // The driver takes a writable, zero-terminated buffer, hence the copy. It is overwritten
    // before the result is examined, so success and failure both pass through that step.
    std::vector<SQLCHAR> cs(connectionString.begin(), connectionString.end());
    cs.push_back(0);
    SQLRETURN rc = SQLDriverConnect(h->dbc, nullptr, cs.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    std::fill(cs.begin(), cs.end(), 0);
    if (!SQL_SUCCEEDED(rc)) {
        status = Status::error(Err::AccessDenied, "connection failed: " + diagnostic(SQL_HANDLE_DBC, h->dbc));
        return nullptr;
    }
    std::unique_ptr<RemoteTable> table(new RemoteTable(file, std::move(h)));
    status = table->createIfMissing();
    if (!status) return nullptr;
    return table;
}

Status RemoteTable::createIfMissing() {
    {
        OdbcStatement probe(h_->dbc);
        // The condition is never true, so the probe returns no rows and merely shows whether the
        // table can be selected from. A table that answers is taken as it stands, without
        // comparing its columns.
        std::string sql = "SELECT 1 FROM " + ident(def_.label) + " WHERE 1=0";
        if (SQL_SUCCEEDED(SQLExecDirect(probe.h, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
            return Status::success();
    }
    std::string sql = "CREATE TABLE " + ident(def_.label) + " (";
    std::string buf;
    for (std::size_t i = 0; i < def_.fields.size(); ++i)
        sql += (i ? ", " : "") + ident(def_.fields[i].name) + " " + remoteColumnType(def_.fields[i], buf);
    sql += ")";
    // The table comes first, since the indexes refer to it. Index names join label and key name:
    // label "orders" and key "by_no" give "orders__by_no".
    std::vector<std::string> statements{sql};
    for (const auto& k : def_.keys) {
        std::string idx = std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX " +
                          ident(def_.label + "__" + k.name) + " ON " + ident(def_.label) + " (";
        for (std::size_t i = 0; i < k.parts.size(); ++i)
            idx += (i ? ", " : "") + ident(def_.fields[static_cast<std::size_t>(k.parts[i].field)].name);
        statements.push_back(idx + ")");
    }
    for (auto& s : statements) {
        OdbcStatement st(h_->dbc);
        if (!SQL_SUCCEEDED(SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS)))
            return Status::error(Err::System, "cannot create " + def_.label + ": " + diagnostic(SQL_HANDLE_STMT, st.h));
    }
    return Status::success();
}

Status RemoteTable::begin() {
    if (inFrame_) return Status::error(Err::System, "frame already open");
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                         SQL_IS_UINTEGER)))
        return Status::error(Err::System, diagnostic(SQL_HANDLE_DBC, h_->dbc));
    // Set only once autocommit is off, so a begin that failed leaves nothing for rollback() to
    // undo. ODBC has no begin call: the next statement starts the transaction.
    inFrame_ = true;
    return Status::success();
}

Status RemoteTable::commit() {
    if (!inFrame_) return Status::error(Err::System, "no frame open");
    // Cleared whatever the outcome: a failed commit is rolled back right here, and a later
    // rollback() finds nothing to do.
    inFrame_ = false;
    Status st;
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_COMMIT))) {
        st = Status::error(Err::System, diagnostic(SQL_HANDLE_DBC, h_->dbc));
        SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK);
    }
    SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    return st;
}

void RemoteTable::rollback() {
    if (!inFrame_) return;
    inFrame_ = false;
    // The rollback must come before autocommit is turned on again, because in ODBC turning it on
    // commits a transaction still open.
    SQLEndTran(SQL_HANDLE_DBC, h_->dbc, SQL_ROLLBACK);
    SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
}

// Prepares `sql` into `handle` the first time; later calls find it prepared and only
// drop the previous execution's cursor and parameters.
Status RemoteTable::prepared(SQLHSTMT& handle, const std::function<std::string()>& build) {
    if (handle != SQL_NULL_HSTMT) {
        SQLFreeStmt(handle, SQL_CLOSE);
        SQLFreeStmt(handle, SQL_RESET_PARAMS);
        return Status::success();
    }
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &st)))
        return Status::error(Err::System, diagnostic(SQL_HANDLE_DBC, h_->dbc));
    std::string sql = build();
    if (!SQL_SUCCEEDED(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) {
        Status failed = Status::error(Err::System, diagnostic(SQL_HANDLE_STMT, st));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return failed;
    }
    // Stored only after the prepare succeeded, so a failed one leaves the handle null and the next
    // call tries again.
    handle = st;
    return Status::success();
}

Status RemoteTable::add(const void* record) {
    auto& st = h_->insert;
    if (auto ready = prepared(st, [&] {
            std::string sql = "INSERT INTO " + ident(def_.label) + " (";
            // Names and marks are built in field order, the same order the binding loop follows;
            // three fields give "?,?,?".
            std::string marks;
            for (std::size_t i = 0; i < def_.fields.size(); ++i) {
                sql += (i ? ", " : "") + ident(def_.fields[i].name);
                marks += i ? ",?" : "?";
            }
            return sql + ") VALUES (" + marks + ")";
        });
        !ready)
        return ready;
    Params p(def_.fields.size());
    for (std::size_t i = 0; i < def_.fields.size(); ++i)
        if (!SQL_SUCCEEDED(bindParam(st, static_cast<SQLUSMALLINT>(i + 1), def_.fields[i], record, p)))
            return Status::error(Err::System, diagnostic(SQL_HANDLE_STMT, st));
    SQLRETURN rc = SQLExecute(st);
    // Taken before SQLFreeStmt, since the next call on a handle discards its earlier diagnostics.
    const std::string diag = SQL_SUCCEEDED(rc) ? std::string() : diagnostic(SQL_HANDLE_STMT, st);
    SQLFreeStmt(st, SQL_RESET_PARAMS);   // the parameters' storage ends here
    if (!SQL_SUCCEEDED(rc)) {
        // Drivers report a unique-key clash in different ways: look for the clashing key. A
        // look that fails finds no clash, and the add's own failure is answered.
        std::vector<char> probe(def_.recordSize);
        for (std::size_t k = 0; k < def_.keys.size(); ++k) {
            if (!def_.keys[k].unique) continue;
            // get() overwrites the record it is given when it finds a row, so each look starts
            // from a fresh copy and the caller's record stays untouched. The first unique key that
            // finds a row is the one named.
            std::memcpy(probe.data(), record, def_.recordSize);
            if (get(static_cast<int>(k), probe.data()).found() == Found::Row) {
                Status s = Status::error(Err::DupKey, diag);
                s.key = def_.keys[k].description;
                return s;
            }
        }
        return Status::error(Err::System, diag);
    }
    return Status::success();
}

// `record` supplies the key fields and receives the whole row. With a key that is not unique, one
// matching row is read, whichever the server delivers first, as the query sets no order.
ReadStatus RemoteTable::get(int key, void* record) {
    if (key < 0 || key >= static_cast<int>(def_.keys.size())) return Status::error(Err::System, "no such key");
    const auto& k = def_.keys[static_cast<std::size_t>(key)];
    // Sized for all keys at once, before a reference to an element is taken; a later resize could
    // move the handles.
    if (h_->byKey.size() < def_.keys.size()) h_->byKey.resize(def_.keys.size(), SQL_NULL_HSTMT);
    auto& handle = h_->byKey[static_cast<std::size_t>(key)];
    if (auto ready = prepared(handle, [&] {
            std::string sql = "SELECT ";
            for (std::size_t i = 0; i < def_.fields.size(); ++i) sql += (i ? ", " : "") + ident(def_.fields[i].name);
            sql += " FROM " + ident(def_.label) + " WHERE ";
            for (std::size_t i = 0; i < k.parts.size(); ++i)
                sql += (i ? " AND " : "") + ident(def_.fields[static_cast<std::size_t>(k.parts[i].field)].name) + " = ?";
            return sql;
        });
        !ready)
        return ready;
    // The cursor is closed and the parameters unbound when the statement is next used (or
    // freed): the parameters' storage must outlive only the execution.
    struct Finish {
        SQLHSTMT h;
        // Runs at each return below, so neither an open cursor nor bindings to the finished call's
        // storage remain on the kept statement.
        ~Finish() {
            SQLFreeStmt(h, SQL_CLOSE);
            SQLFreeStmt(h, SQL_RESET_PARAMS);
        }
    } st{handle};
    Params p(k.parts.size());
    for (std::size_t i = 0; i < k.parts.size(); ++i)
        bindParam(st.h, static_cast<SQLUSMALLINT>(i + 1), def_.fields[static_cast<std::size_t>(k.parts[i].field)], record, p);
    if (!SQL_SUCCEEDED(SQLExecute(st.h))) return Status::error(Err::System, diagnostic(SQL_HANDLE_STMT, st.h));
    SQLRETURN rc = SQLFetch(st.h);
    if (rc == SQL_NO_DATA) return Status::error(Err::NotFound);
    if (!SQL_SUCCEEDED(rc)) return Status::error(Err::System, diagnostic(SQL_HANDLE_STMT, st.h));
    // Cleared only after a row was fetched, so a key that is not found leaves the caller's record
    // as it was.
    def_.clear(record);
    // Columns are taken in rising order, which ODBC drivers may insist on for SQLGetData. A NULL
    // column becomes an empty text or 0.
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        const auto& f = def_.fields[i];
        auto col = static_cast<SQLUSMALLINT>(i + 1);
        SQLLEN ind = 0;
        if (f.type == FieldType::Text) {
            // One byte more than the width, for the terminator the driver writes; longer text is
            // cut to the field's width.
            std::vector<char> buf(static_cast<std::size_t>(f.width) + 1, 0);
            SQLGetData(st.h, col, SQL_C_CHAR, buf.data(), static_cast<SQLLEN>(buf.size()), &ind);
            dict::setFieldText(def_, record, static_cast<int>(i), ind == SQL_NULL_DATA ? "" : buf.data());
        } else if (f.type == FieldType::Real) {
            double v = 0;
            SQLGetData(st.h, col, SQL_C_DOUBLE, &v, 0, &ind);
            dict::setFieldReal(def_, record, static_cast<int>(i), ind == SQL_NULL_DATA ? 0 : v);
        } else {
            long long v = 0;
            SQLGetData(st.h, col, SQL_C_SBIGINT, &v, 0, &ind);
            dict::setFieldInt(def_, record, static_cast<int>(i), ind == SQL_NULL_DATA ? 0 : v);
        }
    }
    return Status::success();
}

}  // namespace tova::store
