#include "store/pg_session.h"
#include "store/field_values.h"
#include "store/key_sql.h"
#include "store/pg_landing.h"
#include "store/pg_read_server.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tova::store {
namespace {

using dict::FieldDef;
using dict::FileDef;
using dict::KeyDef;

using sql::ident;

// The key of the data's locks, with each table of the data beside it (one row, the table null,
// when there is none).
constexpr const char* kSessionAnswers =
    "SELECT hashtext(current_database() || '.' || coalesce(current_schema(), '')), t.relname FROM (SELECT 1) AS one "
    "LEFT JOIN pg_catalog.pg_class AS t ON t.relkind IN ('r', 'p') AND t.relnamespace = (SELECT oid FROM "
    "pg_catalog.pg_namespace WHERE nspname = current_schema())";

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The keep-alive probes of a connection, in whole seconds, for a link timeout: the first after
// a third of it without traffic, then one each sixth, so that the fourth unanswered falls at the
// timeout (where the system keeps TCP's user timeout, that ends the connection at the first
// probe past it).
struct Keepalives {
    int idle;
    int interval;
    int count;
};
Keepalives keepalivesFor(int linkTimeoutMs) {
    const int seconds = std::max(1, (linkTimeoutMs + 999) / 1000);
    return {std::max(1, (seconds + 2) / 3), std::max(1, (seconds + 5) / 6), 4};
}

// The SQLSTATE of the server's answer that ends a session idle in its transaction past
// idle_in_transaction_session_timeout.
constexpr const char* kFrameIdleTimeout = "25P03";

bool hasState(const PGresult* answer, const char* state) {
    const char* told = answer ? PQresultErrorField(answer, PG_DIAG_SQLSTATE) : nullptr;
    return told && std::strcmp(told, state) == 0;
}

// Whether the server ended the session because its transaction lay idle past its bound.
bool endedIdle(const PGresult* answer) { return hasState(answer, kFrameIdleTimeout); }

// Whether the server itself failed the statement (an ERROR, or the FATAL with which it ended the
// session), rather than the library telling that the connection went: the server then ran
// nothing that followed in the exchange, a commit among them.
bool failedByServer(const PGresult* answer) {
    return answer && PQresultErrorField(answer, PG_DIAG_SEVERITY_NONLOCALIZED) != nullptr;
}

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

ServerSession::Result::~Result() { PQclear(res_); }

void ServerSession::Result::reset(pg_result* res) {
    PQclear(res_);
    res_ = res;
}

PgResult ServerSession::Result::release() {
    PgResult owned(res_);
    res_ = nullptr;
    return owned;
}

int ServerSession::Result::rows() const { return PQntuples(res_); }
const char* ServerSession::Result::value(int row, int column) const { return PQgetvalue(res_, row, column); }
int ServerSession::Result::length(int row, int column) const { return PQgetlength(res_, row, column); }
std::int64_t ServerSession::Result::integer(int row, int column) const {
    return std::strtoll(value(row, column), nullptr, 10);
}

std::optional<ServerSnapshot> ServerSession::Result::moment() const {
    if (rows() != 1 || PQgetisnull(res_, 0, 0)) return std::nullopt;
    return ServerSnapshot::parse(std::string_view(value(0, 0), static_cast<std::size_t>(length(0, 0))));
}

bool ServerSession::Params::field(const FieldDef& f, const void* record) {
    std::string v;
    if (!fieldText(f, record, v)) {
        bad_ = true;
        return false;
    }
    values_.push_back(std::move(v));
    return true;
}

std::vector<const char*> ServerSession::Params::pointers() const {
    std::vector<const char*> p;
    for (const auto& v : values_) p.push_back(v.c_str());
    return p;
}

ServerSession::~ServerSession() {
    // Leaving with an open frame rolls it back: the server drops it with the connection.
    PQfinish(conn_);
}


std::unique_ptr<ServerSession> ServerSession::open(const ServerLogin& login, Err unreachable, Status& status) {
    std::unique_ptr<ServerSession> session(new ServerSession());
    status = session->connect(login, unreachable);
    if (!status) return nullptr;
    return session;
}

Status ServerSession::connect(const ServerLogin& login, Err unreachable) {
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
    // A server gone silent (a pulled cable, a switch, a machine that lost power) ends the
    // station's wait within the link timeout: a statement not acknowledged by then (TCP's user
    // timeout), or an answer awaited while the probes go unanswered, fails as the connection's
    // loss. A server that works on the statement acknowledges the probes, so none is cut.
    const Keepalives probes = keepalivesFor(login.linkTimeoutMs);
    pairs.emplace_back("keepalives", "1");
    pairs.emplace_back("keepalives_idle", std::to_string(probes.idle));
    pairs.emplace_back("keepalives_interval", std::to_string(probes.interval));
    pairs.emplace_back("keepalives_count", std::to_string(probes.count));
    pairs.emplace_back("tcp_user_timeout", std::to_string(std::max(1, login.linkTimeoutMs)));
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
    if (!conn) return Status::error(Err::System, "no memory for a server connection");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = firstLine(PQerrorMessage(conn));
        Err code = unreachable;
        if (PQconnectionNeedsPassword(conn) || contains(message, "authentication failed") ||
            contains(message, "pg_hba.conf") || (contains(message, "role") && contains(message, "does not exist")))
            code = Err::AccessDenied;
        else if (contains(message, "database") && contains(message, "does not exist"))
            code = Err::NoFile;
        PQfinish(conn);
        return Status::error(code, message);
    }
    // Server notices (for example "drop cascades to ...") are not for the user; the notice
    // processor stays with the connection through a reset.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    conn_ = conn;
    busyWaitMs_ = login.busyWaitMs > 0 ? login.busyWaitMs : 1;
    login_ = login;
    return setUpSession();
}

Status ServerSession::setUpSession() {
    // Texts travel as the bytes the program holds, in the server's own encoding, and floating
    // values in their exact shortest form. Waits for another station end after the busy wait.
    // The planner costs a page the way a branch's server reads it (kRandomPageCost). The same
    // exchange answers the key of the data's locks and the tables the data holds (a table the
    // program opens is then known to be there without asking the server once a table).
    const char* serverEncoding = PQparameterStatus(conn_, "server_encoding");
    const std::string encoding = serverEncoding ? serverEncoding : "SQL_ASCII";
    // Setting the encoding is a statement the connection waits on, like any other.
    ++traffic_.waits;
    ++traffic_.statements;
    if (PQsetClientEncoding(conn_, encoding.c_str()) != 0)
        return Status::error(Err::System, "the server's encoding " + encoding + " cannot be used");
    // Every transaction of the program reads committed rows at each statement, whatever the
    // server's or the role's default: a frame's reads must see what the station before it
    // landed once the frame lock is taken (a repeatable-read frame reads the moment of its lock
    // statement, taken before the wait, and numbers chosen from it clash); the snapshots name
    // their own level.
    // Each statement is planned once, at its first use, and that plan kept for any parameters:
    // the reads are shaped so that the key's index gives their order whatever the values, and
    // planning a told set's values or a walk's bounds again at every read took the server about
    // a tenth of its time on a report's statements (PostgreSQL 12 on; older servers plan as before).
    const std::string genericPlans =
        PQserverVersion(conn_) >= 120000 ? "SET plan_cache_mode = force_generic_plan; " : "";
    // The server's end of a station gone silent goes as the station's end does: its answers not
    // acknowledged, or its probes unanswered, within the link timeout, and a statement it runs
    // for a connection found dead is stopped (TCP only; PostgreSQL 12 and 14 on for the last two).
    // A frame left idle is ended by its own bound (PostgresBackend::beginStatements).
    const Keepalives probes = keepalivesFor(login_.linkTimeoutMs);
    std::string link = "SET tcp_keepalives_idle = " + std::to_string(probes.idle) +
                       "; SET tcp_keepalives_interval = " + std::to_string(probes.interval) +
                       "; SET tcp_keepalives_count = " + std::to_string(probes.count) + "; ";
    if (PQserverVersion(conn_) >= 120000)
        link += "SET tcp_user_timeout = " + std::to_string(std::max(1, login_.linkTimeoutMs)) + "; ";
    if (PQserverVersion(conn_) >= 140000)
        link += "SET client_connection_check_interval = " + std::to_string(probes.interval * 1000) + "; ";
    Result res;
    const std::string sql = link + "SET default_transaction_isolation = 'read committed'; SET extra_float_digits = 3; SET lock_timeout = " + std::to_string(busyWaitMs_) +
                            "; SET random_page_cost = " + kRandomPageCost + "; " + genericPlans + kSessionAnswers;
    if (auto st = issue([&] { return PQexec(conn_, sql.c_str()); }, Effect::Reads, res, "settings"); !st) return st;
    if (res.rows() < 1) return Status::error(Err::System, "the server did not answer the session's settings");
    lockKey_ = static_cast<std::int32_t>(res.integer(0, 0));
    for (int r = 0; r < res.rows(); ++r)
        if (!PQgetisnull(res.get(), r, 1))
            known_[std::string(res.value(r, 1), static_cast<std::size_t>(res.length(r, 1)))] = true;
    return Status::success();
}

Status ServerSession::failure(const PGresult* res, const std::string& what, Effect effect) {
    std::string message = res ? firstLine(PQresultErrorMessage(res)) : std::string();
    if (message.empty()) message = firstLine(PQerrorMessage(conn_));
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The server ended the frame because it lay idle past its bound (kFrameIdleTimeout):
        // it ran nothing of what came after, a commit included, so nothing of it was written.
        if (endedIdle(res))
            return Status::error(Err::Unreachable, what + ": the server ended the frame, idle past its bound; "
                                                          "nothing of the frame was written: " + message);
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
bool ServerSession::closedByServer() {
    for (int i = 0; i < 4 && PQstatus(conn_) == CONNECTION_OK; ++i) {
        pollfd socket{PQsocket(conn_), POLLIN, 0};
        if (::poll(&socket, 1, 0) <= 0) break;
        if (PQconsumeInput(conn_) == 0) break;
        (void)PQisBusy(conn_);  // hands what was read to the connection (a notice, a parameter)
    }
    return PQstatus(conn_) != CONNECTION_OK;
}

Status ServerSession::reconnect() {
    // The reset ends the pipeline a read sent ahead left open; its answer goes with the session.
    inFlight_.forget();
    PQreset(conn_);
    sessionEnded();
    if (PQstatus(conn_) != CONNECTION_OK)
        return Status::error(Err::Unreachable, "reconnecting: " + firstLine(PQerrorMessage(conn_)));
    return setUpSession();
}

Status ServerSession::ready() {
    if (inTransaction()) {
        if (!deferred_.broken().ok()) return deferred_.broken();
        if (PQstatus(conn_) == CONNECTION_OK) return Status::success();
        return Status::error(Err::Unreachable,
                             "the connection to the server was lost with the open transaction, which wrote nothing: " +
                                 firstLine(PQerrorMessage(conn_)));
    }
    // Reads are sent ahead only inside a transaction; one left when it ended on a lost
    // connection is taken (or found lost) before the connection is looked at.
    settleAhead();
    if (!closedByServer()) return Status::success();
    return reconnect();
}

Status ServerSession::issue(const std::function<pg_result*()>& call, Effect effect, Result& result,
                            const std::string& what) {
    settleAhead();
    // A statement that waits takes the deferred writes before it: their failure is its own.
    if (!deferred_.empty())
        if (auto st = settle(nullptr, nullptr, Effect::Writes, what); !st) return st;
    if (sendHook_) sendHook_({false, effect == Effect::Commits, 1});
    ++traffic_.waits;
    ++traffic_.statements;
    result.reset(call());
    if (statementRan(result.get())) return Status::success();
    return failure(result.get(), what, effect);
}

void ServerSession::abandonTransaction() {
    // Writes not yet sent need no undoing; a failure of the frame ends with it.
    deferred_.dropAll(statements_);
    if (PQstatus(conn_) != CONNECTION_OK) return;
    Result res;
    (void)issue([&] { return PQexec(conn_, "ROLLBACK"); }, Effect::Reads, res, "roll-back");
}

Status ServerSession::exec(const std::string& sql, Effect effect) {
    if (auto st = ready(); !st) return st;
    Result res;
    return issue([&] { return PQexec(conn_, sql.c_str()); }, effect, res, "statement");
}

void ServerSession::sessionEnded() {
    // The rows held may have changed while the connection was away; the server forgot the
    // session's statements; tables are looked up again.
    readAhead_.dropAll();
    statements_.clear();
    known_.clear();
}

Status ServerSession::execParams(const std::string& sql, const Params& params, Result& result) {
    if (params.bad()) return Status::error(Err::System, "a text holds a zero byte, which the server cannot store");
    if (auto st = ready(); !st) return st;
    auto values = params.pointers();
    return issue(
        [&] { return PQexecParams(conn_, sql.c_str(), params.size(), nullptr, values.data(), nullptr, nullptr, 0); },
        Effect::Reads, result, "statement");
}

const std::string& ServerSession::statement(const FileDef& file, const std::string& key, const Build& build) {
    auto use = statements_.use(key, build);
    if (use.preparation) deferred_.prepare(std::move(*use.preparation), key, file.label, state_.depth());
    return use.name;
}

Status ServerSession::run(const FileDef& file, int op, const Build& build, const Params& params, Result& result,
                            const std::string& variant, int format) {
    if (params.bad()) return Status::error(Err::System, "a text holds a zero byte, which the server cannot store");
    if (auto st = ready(); !st) return st;
    const std::string& name = statement(file, statementKey(file, op, variant), build);
    const Effect effect = op == kInsert || op == kUpdate || op == kDelete ? Effect::Writes : Effect::Reads;
    // The writes deferred so far go out with it: one wait for all.
    if (!deferred_.empty()) {
        const PipedStatement piped{name, {}, params.values(), format};
        return settle(&piped, &result, effect, file.label);
    }
    auto values = params.pointers();
    return issue(
        [&] { return PQexecPrepared(conn_, name.c_str(), params.size(), values.data(), nullptr, nullptr, format); },
        effect, result, file.label);
}

Status ServerSession::openSnapshot() {
    // A repeatable-read transaction takes its snapshot at its first statement: now.
    if (auto st = exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; SELECT 1", Effect::Reads); !st) {
        abandonTransaction();
        return st;
    }
    state_.opened(ConnectionState::Open::Snapshot);
    readAhead_.open();
    return Status::success();
}

void ServerSession::closeSnapshot() {
    abandonTransaction();  // it read only: ending it either way is the same
    state_.closed();
    readAhead_.close();
}

ServerSession::ReadCall ServerSession::selectCall(const FileDef& file, const FetchSpec& query) const {
    const KeyDef* key = query.key >= 0 ? &file.keys[static_cast<std::size_t>(query.key)] : nullptr;
    const FieldSubset* fields = query.fields && !query.fields->fields.empty() ? query.fields : nullptr;
    ReadCall call;
    call.op = query.shape() >= 0 ? kFetch + query.shape() : query.shape();
    call.variant = fields ? fields->mask : std::string();
    Params& p = call.params;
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
    // The text is built only when the statement is prepared, while the query is still at hand
    // (a call never outlives the read that makes it).
    call.build = [&file, &query, lowParam, limitParam] { return fetchSelect(file, query, lowParam, limitParam); };
    return call;
}

ServerSession::ReadCall ServerSession::rangesCall(const FileDef& file, const FetchSpec& reads, int parts,
                                                      const std::vector<std::string>& values, int limit,
                                                      RangesRead how) const {
    const FieldSubset* fields = reads.fields && !reads.fields->fields.empty() ? reads.fields : nullptr;
    ReadCall call;
    const int base = how == RangesRead::Span ? kSpans : how == RangesRead::Set ? kSets : kRanges;
    call.op = base + reads.key * 100000 + parts * 1000 + reads.between.field + 1;
    call.variant = fields ? fields->mask : std::string();
    for (const auto& v : values) call.params.text(v);
    if (reads.between.field >= 0) {
        call.params.integer(reads.between.low);
        call.params.integer(reads.between.high);
    }
    call.params.integer(limit);
    call.build = [&file, &reads, parts, fields, how] {
        switch (how) {
            case RangesRead::Span:
                return spanSelect(file, reads.key, fields, reads.between);
            case RangesRead::Set:
                return setSelect(file, reads.key, fields, reads.between);
            case RangesRead::Each:
                break;
        }
        return rangesSelect(file, reads.key, parts, fields, reads.between);
    };
    return call;
}

std::string ServerSession::statementKey(const FileDef& file, int op, const std::string& variant) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(&file)) + "/" + std::to_string(op) + "/" + variant;
}

Status ServerSession::select(const FileDef& file, const FetchSpec& query, PgResult& rows) {
    const ReadCall call = selectCall(file, query);
    Result res;
    if (auto st = run(file, call.op, call.build, call.params, res, call.variant, 1); !st) return st;
    rows = res.release();
    return Status::success();
}

Status ServerSession::selectRanges(const FileDef& file, const FetchSpec& reads, int parts,
                                     const std::vector<std::string>& values, int limit, RangesRead how,
                                     PgResult& rows) {
    const ReadCall call = rangesCall(file, reads, parts, values, limit, how);
    Result res;
    if (auto st = run(file, call.op, call.build, call.params, res, call.variant, 1); !st) return st;
    rows = res.release();
    return Status::success();
}

bool ServerSession::readsAhead(bool told) const {
    // A frame's walks write what they read, and a page sent ahead of a file it then writes is
    // read for nothing (the monthly run: more waits, not fewer): inside a frame only the ranges
    // a report told go ahead, and none of a file the frame wrote (ReadAhead::wrote). A single
    // write's own frame reads nothing ahead.
    if (!readAhead_.isOpen()) return false;
    switch (state_.open()) {
        case ConnectionState::Open::Frame:
            return told;
        case ConnectionState::Open::None:
        case ConnectionState::Open::SingleWrite:
            return false;
        case ConnectionState::Open::ReadOnlySnapshot:
        case ConnectionState::Open::Snapshot:
        case ConnectionState::Open::TableCreation:
            break;
    }
    return true;
}

SentRead ServerSession::sendAhead(const FileDef& file, const ReadCall& call, bool told) {
    if (!readsAhead(told) || !inFlight_.room() || !deferred_.empty() || !deferred_.broken().ok() || call.params.bad() ||
        PQstatus(conn_) != CONNECTION_OK)
        return nullptr;
    // The statement's first use goes with its preparation, as in an exchange of writes.
    const std::string key = statementKey(file, call.op, call.variant);
    auto use = statements_.use(key, call.build);
    std::optional<PipedStatement>& preparation = use.preparation;
    const PipedStatement read{use.name, {}, call.params.values(), 1};
    const int n = InFlightReads::statements(preparation.has_value());
    if (sendHook_) sendHook_({false, false, n, true});
    traffic_.statements += n;
    SentRead sent = inFlight_.send(conn_, preparation ? &*preparation : nullptr, key, read);
    if (!sent) {
        if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF) {
            // Nothing went (nothing else is in flight either): the read is made when it is needed,
            // as without reading ahead.
            traffic_.statements -= n;
            if (preparation) statements_.forget(key);
            return nullptr;
        }
        // Counted as sent, never answered: its read is made when it is needed.
        sent = std::make_shared<ReadSentAhead>();
    }
    if (sendHook_) sendHook_({true, false, n, true});
    return sent;
}

void ServerSession::settleAhead() {
    if (inFlight_.active()) inFlight_.settle(receiver());
}

bool ServerSession::settleArrived() { return inFlight_.settleArrived(conn_, receiver()); }

InFlightReads::Receive ServerSession::receiver() {
    return [this](PgResult* rows, const std::string& what) { return receiveAhead(rows, what); };
}

InFlightReads::Answer ServerSession::takeInFlight() {
    InFlightReads::Answer answer = inFlight_.take(conn_);
    // A preparation that went with it and did not run is made again with the statement's next use.
    if (!answer.unprepared.empty()) statements_.forget(answer.unprepared);
    return answer;
}

Status ServerSession::receiveAhead(PgResult* rows, const std::string& what) {
    InFlightReads::Answer answer = takeInFlight();
    // One wait a burst: its reads went together, and their answers come one after the other.
    if (answer.first) ++traffic_.waits;
    const auto rs = answer.rows ? PQresultStatus(answer.rows.get()) : PGRES_FATAL_ERROR;
    Status st = rs == PGRES_TUPLES_OK ? Status::success() : failure(answer.rows.get(), what, Effect::Reads);
    if (answer.undo) {
        // The reads sent after the refused one failed with it (the transaction stood failed):
        // their answers go, and are read again when needed.
        while (inFlight_.active()) (void)takeInFlight();
        // The refused read is undone to its savepoint: the transaction goes on as before it.
        ++traffic_.waits;
        traffic_.statements += 2;
        Result undone;
        undone.reset(PQexec(conn_, InFlightReads::undoSql()));
    }
    if (st && rows) *rows = std::move(answer.rows);
    return st;
}

// The read-ahead asks this connection for rows through here: read now, or sent ahead and taken
// from the reads in flight.
class ServerSession::ReadAheadServer final : public ReadServer {
public:
    ReadAheadServer(ServerSession& pg, const FileDef& file) : ReadServer(pg.readsAhead(false)), pg_(pg), file_(file) {}

    Status read(const RowsAsked& asked, PgResult& rows) override {
        if (!asked.ranges) return pg_.select(asked.file, asked.reads, rows);
        const RangesAsked& r = *asked.ranges;
        return pg_.selectRanges(asked.file, asked.reads, r.parts, r.values, r.limit, r.how, rows);
    }
    SentRead sendAhead(const RowsAsked& asked) override {
        if (asked.ranges) {
            const RangesAsked& r = *asked.ranges;
            return pg_.sendAhead(asked.file, pg_.rangesCall(asked.file, asked.reads, r.parts, r.values, r.limit, r.how),
                                 true);
        }
        if (!pg_.readsAhead(false)) return nullptr;
        // Another walk's page in flight leaves room once its answer has come: taken then,
        // without a wait, so that this walk need not wait for its page when it gets there.
        if (!pg_.inFlight_.room() && !pg_.settleArrived()) return nullptr;
        return pg_.sendAhead(asked.file, pg_.selectCall(asked.file, asked.reads), false);
    }
    bool take(const SentRead& read, PgResult& rows, Status& status) override {
        return pg_.inFlight_.take(read, pg_.receiver(), file_.label, rows, status);
    }
    void burst(bool begins) override {
        if (!begins) return pg_.inFlight_.endBurst(pg_.conn_);
        // A burst begins with nothing in flight: its first read is the round trip's.
        pg_.settleAhead();
        pg_.inFlight_.openBurst();
    }
    bool idle() override { return pg_.settleArrived(); }

private:
    ServerSession& pg_;
    const FileDef& file_;
};

Status ServerSession::readRows(const FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) {
    ReadAheadServer server(*this, file);
    return readAhead_.fetch(file, query, rows, server);
}

Status ServerSession::readRow(const FileDef& file, std::int64_t rowId, FetchedRow& row) {
    if (readAhead_.rowById(file, rowId, row)) return Status::success();
    Params p;
    p.integer(rowId);
    Result res;
    Status st = run(
        file, kRow,
        [&] { return "SELECT " + selectedColumns(file, nullptr) + " FROM " + ident(file.label) + " WHERE _rid=$1"; },
        p, res, std::string(), 1);
    if (!st) return st;
    if (res.rows() == 0) return Status::error(Err::NotFound);
    decodeRow(file, res.get(), 0, columnsOfFields(file, nullptr), nullptr, row);
    return Status::success();
}

Status ServerSession::countRows(const FileDef& file, std::int64_t& n) {
    Result res;
    Status st = run(file, kCount, [&] { return "SELECT count(*) FROM " + ident(file.label); }, Params{}, res);
    n = st ? res.integer(0, 0) : 0;
    return st;
}

// A write that failed: a row changed or removed since it was read is Err::Changed.
Status ServerSession::writeFailure(const pg_result* res, const std::string& what, Effect effect) {
    const char* state = res && PQstatus(conn_) == CONNECTION_OK ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    if (state && std::strcmp(state, "22012") == 0)
        return Status::error(Err::Changed, what + ": the row was changed or removed by another station");
    return failure(res, what, effect);
}

Status ServerSession::settle(const PipedStatement* last, Result* lastResult, Effect effect, const std::string& what,
                             const std::vector<PipedStatement>* then, Result* thenResults) {
    // The exchange goes after the answer of a read sent ahead (ReadAhead), which it drops.
    settleAhead();
    const std::vector<DeferredWrite> writes = deferred_.take();
    DeferredWrites::Exchange outgoing(writes, statements_);
    std::vector<const PipedStatement*>& batch = outgoing.statements();
    if (last) batch.push_back(last);
    if (last && then)
        for (const auto& statement : *then) batch.push_back(&statement);
    PipelineAnswers answers;
    bool complete = false;
    if (auto st = send(batch, effect, what, answers, complete); !st) return st;
    const bool commit = effect == Effect::Commits;
    const std::size_t at = outgoing.size();
    // Once the connection took the commit it may have reached the server and landed, whatever
    // came back: a connection lost then leaves the outcome unknown, whichever statement of the
    // exchange tells of it first, unless the server itself failed a statement before the commit.
    const bool commitWent = commit && last && answers.taken() > at;
    // A preparation that did not run (skipped after a failure, or lost) is made again at the
    // statement's next use.
    outgoing.forgetUnrun(answers, statements_);
    if (const auto refused = outgoing.answer(answers); refused.write) {
        if (commitWent && PQstatus(conn_) != CONNECTION_OK && !failedByServer(refused.answer))
            return failure(refused.answer, what, Effect::Commits);
        return writeRefused(*refused.write, refused.answer);
    }
    // A commit whose own answer came landed (the statements sent after it are the next frame's).
    const bool landed = commit && last && answers.succeeded(at);
    if (!complete && !landed && (!last || !answers.at(at) || answers.succeeded(at))) {
        // A commit the connection never took was never sent: the frame went with the connection.
        const Effect lost = !last ? Effect::Writes : commit && !commitWent ? Effect::Writes : effect;
        return failure(last ? answers.at(at) : nullptr, what, lost);
    }
    if (!last) return Status::success();
    if (then)
        for (std::size_t i = 0; i < then->size(); ++i) thenResults[i].reset(answers.release(at + 1 + i));
    lastResult->reset(answers.release(at));
    if (statementRan(lastResult->get())) return Status::success();
    return failure(lastResult->get(), what, effect);
}

Status ServerSession::send(const std::vector<const PipedStatement*>& batch, Effect effect, const std::string& what,
                           PipelineAnswers& answers, bool& complete) {
    const bool commit = effect == Effect::Commits;
    const int n = static_cast<int>(batch.size());
    if (sendHook_) sendHook_({false, commit, n});
    // A connection the server closed while the frame lay idle took the frame with it.
    if (PQstatus(conn_) != CONNECTION_OK || closedByServer())
        return Status::error(Err::Unreachable, what + ": the connection to the server was lost, nothing of the frame "
                                                      "was written: " + firstLine(PQerrorMessage(conn_)));
    ++traffic_.waits;
    traffic_.statements += n;
    std::function<void()> onSent;
    if (sendHook_) onSent = [&] { sendHook_({true, commit, n}); };
    complete = exchange(conn_, batch, answers, onSent);
    return Status::success();
}

Status ServerSession::writeRefused(const DeferredWrite& failed, const pg_result* answer) {
    Status st = writeFailure(answer, failed.what, Effect::Writes);
    // A row write sent without its answer awaited is an add whose unique keys the frame found
    // free (cannotClash): a writer outside the stations' frames took one meanwhile. Tried
    // again, the frame chooses anew.
    if (st.code == Err::DupKey && failed.write && !failed.guarded)
        st = Status::error(Err::Busy, failed.what + ": a key the frame found free was taken meanwhile");
    if (failed.guarded && PQstatus(conn_) == CONNECTION_OK) {
        // Undone to its own savepoint: the frame stands as before the write.
        deferred_.push({{{}, "ROLLBACK TO u", {}}, "frame", state_.depth()});
        const PipedStatement release{{}, "RELEASE u", {}};
        Result res;
        if (auto restored = settle(&release, &res, Effect::Writes, "frame"); !restored) return restored;
        return st;
    }
    // Outside a transaction (a statement's preparation that failed) nothing is left broken.
    if (inTransaction()) deferred_.breakFrame(st, failed.depth);
    return st;
}

}  // namespace tova::store
