#pragma once
// One connection to the data server and what lives as long as its session: the session's
// settings (made at connecting and again after a reset), the statements prepared on it
// (pg_statements.h), the statements deferred to its next exchange and their failure
// (pg_deferred_writes.h), the rows it holds ahead and the reads it has in flight
// (pg_read_ahead.h, pg_in_flight.h), and its traffic. It sends a statement, tells how it went
// (a lost connection by what the statement did) and takes a connection the server closed up
// again outside a transaction.
//
// The back-end (PostgresBackend) is one such session with the frames, the snapshots, the
// tables and the writes on top; a snapshot's second connection is a session alone: a
// transaction of repeatable reads that reads (ahead), and nothing else.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/workstation_settings.h"
#include "store/backend.h"
#include "store/pg_connection_state.h"
#include "store/pg_deferred_writes.h"
#include "store/pg_in_flight.h"
#include "store/pg_landing.h"
#include "store/pg_pipeline.h"
#include "store/pg_read_ahead.h"
#include "store/pg_rows.h"
#include "store/pg_statements.h"
#include "store/status.h"

struct pg_conn;
struct pg_result;

namespace tova::store {

// How to reach the server. The password is never written into an error text or a log.
struct ServerLogin {
    std::string host;               // name, address, or a folder holding the server's Unix socket
    std::string port;               // empty: the server's default
    std::string database;
    std::string user;
    Secret password;
    std::string sslMode = "verify-full";
    std::string sslRootCert;        // the CA file that signs the server's certificate
    int busyWaitMs = 10000;         // how long a station waits for another's frame or row
    // How long the server keeps a frame of this station that lies idle, waiting for the
    // station's next statement: past it the server ends the session, the frame rolls back and
    // its frame lock goes to the next station (see kFrameIdleTimeout).
    int frameIdleMs = 30000;
    // How long either end keeps a connection whose other end has gone silent: data sent and
    // not acknowledged, or keep-alive probes unanswered, for that long end it (TCP's user
    // timeout and keep-alives, on the station's end and, set by the session, on the server's).
    int linkTimeoutMs = 30000;
    // Further connection keywords (for example "options"), passed as they are.
    std::vector<std::pair<std::string, std::string>> extra;

    // "<database> on <host>[:<port>]": which data a station works on, for the user.
    std::string describe() const;
};

class ServerSession {
public:
    // The planner's cost of a page read out of order, for this program's sessions: a branch's
    // data fits in the server's memory (or a solid-state disk), where such a read costs about
    // what a read in order does, not the default's four times. At the default the planner
    // reads each of a statement's many small key ranges through a bitmap of its rows rather
    // than walking the index, which takes the server twice to three times as long.
    static constexpr const char* kRandomPageCost = "1.1";

    // A session of its own (a snapshot's connection); a server that cannot be reached gives
    // `unreachable`.
    static std::unique_ptr<ServerSession> open(const ServerLogin& login, Err unreachable, Status& status);
    virtual ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    // The session's snapshot: a read-only transaction of repeatable reads, its moment now, whose
    // reads read ahead until it ends. Until then a lost connection fails the reads instead of
    // reconnecting outside the snapshot.
    Status openSnapshot();
    void closeSnapshot();

    // The session's reads: the rows held ahead answer what they hold (ReadAhead), the server the rest.
    Status readRows(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows);
    Status readRow(const dict::FileDef& file, std::int64_t rowId, FetchedRow& row);
    Status countRows(const dict::FileDef& file, std::int64_t& n);
    bool rowsHeld(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) {
        return readAhead_.held(file, query, rows);
    }
    // The ranges a walk will read next, named (ReadAhead::expect).
    void expect(const dict::FileDef& file, const FetchSpec& reads, int parts, const std::vector<std::string>& names) {
        readAhead_.expect(file, reads, parts, names);
    }

    const ServerTraffic& ownTraffic() const { return traffic_; }
    int mostRowsHeld() const { return readAhead_.mostRowsHeld(); }
    bool readInFlight() const { return inFlight_.active(); }

    // For tests: told each time statements go to the server, before they are sent (`sent`
    // false) and, for an exchange of several, once they went and before their answers are read
    // (`sent` true); `statements` of them, a frame's commit among them or not, a read sent
    // ahead (`ahead`, its answer taken later) or not. A test stops the server there to lose the
    // connection at a known point.
    struct SendPoint {
        bool sent = false;
        bool commit = false;
        int statements = 0;
        bool ahead = false;
    };

protected:
    ServerSession() = default;

    // Operation codes of the per-file statement cache.
    enum : int {
        kInsert = 1,
        kUpdate,
        kDelete,
        kCount,
        kRow,
        kTaken = 1000,
        kFetch = 2000,
        kMax = 100000,
        kHighest = 1000000,
        kRanges = 20000000,
        kSpans = 40000000,
        kSets = 60000000
    };
    // A statement's answer, cleared when it goes.
    class Result {
    public:
        Result() = default;
        ~Result();
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;
        void reset(pg_result* res);
        pg_result* get() const { return res_; }
        PgResult release();
        int rows() const;
        const char* value(int row, int column) const;
        int length(int row, int column) const;
        std::int64_t integer(int row, int column) const;
        // The server's moment named by the one row of a snapshot query's answer, when it names one.
        std::optional<ServerSnapshot> moment() const;

    private:
        pg_result* res_ = nullptr;
    };
    // Statement parameters in the server's text form.
    class Params {
    public:
        // False (and nothing added) when the field's value cannot be stored on the server.
        bool field(const dict::FieldDef& f, const void* record);
        void integer(std::int64_t v) { values_.push_back(std::to_string(v)); }
        void text(std::string v) { values_.push_back(std::move(v)); }
        bool bad() const { return bad_; }
        const std::vector<std::string>& values() const { return values_; }
        int size() const { return static_cast<int>(values_.size()); }
        std::vector<const char*> pointers() const;

    private:
        std::vector<std::string> values_;
        bool bad_ = false;
    };
    // A statement's text, made when it is prepared.
    using Build = std::function<std::string()>;
    // A read's statement: its operation code and variant (as run() takes them), how it is built,
    // its parameters.
    struct ReadCall {
        int op = 0;
        std::string variant;
        Build build;
        Params params;
    };
    // What a statement does, which decides what losing the connection during it means.
    enum class Effect { Reads, Writes, Commits };

    // Connects with the login and makes the session's settings; a server that cannot be reached
    // gives `unreachable`, a refused login Err::AccessDenied, a missing database Err::NoFile.
    Status connect(const ServerLogin& login, Err unreachable);
    // The connection's settings, made at connecting and again after a reset.
    Status setUpSession();
    // The connection was reset: what the old session held goes with it.
    virtual void sessionEnded();
    Status exec(const std::string& sql, Effect effect = Effect::Writes);
    Status execParams(const std::string& sql, const Params& params, Result& result);
    // A statement of a file's operation, prepared once per file, operation code and `variant`
    // (a read's field list); `format` 1 asks for the answer in binary form.
    Status run(const dict::FileDef& file, int op, const Build& build, const Params& params, Result& result,
               const std::string& variant = std::string(), int format = 0);
    // Before a statement: outside a transaction, a connection the server closed is reset;
    // inside one, a lost connection fails the statement (the transaction went with it).
    Status ready();
    Status reconnect();
    bool closedByServer();
    // Sends a statement (`call` issues it on the connection) and tells how it went.
    Status issue(const std::function<pg_result*()>& call, Effect effect, Result& result, const std::string& what);
    Status failure(const pg_result* res, const std::string& what, Effect effect);
    // A write that failed: a row changed or removed since it was read is Err::Changed.
    Status writeFailure(const pg_result* res, const std::string& what, Effect effect);
    // A transaction of this connection is open: a frame, a table's creation, the snapshot.
    bool inTransaction() const { return state_.inTransaction(); }
    // Ends the server's transaction after a failure, unless the connection already took it.
    void abandonTransaction();
    // The name of a file's statement kept under `key` (the file and its operation); its
    // preparation, the first time, goes with the deferred writes, before its first use.
    const std::string& statement(const dict::FileDef& file, const std::string& key, const Build& build);
    // The key a file's statement is prepared under.
    static std::string statementKey(const dict::FileDef& file, int op, const std::string& variant);
    // Sends the deferred writes and then `last` (when given) in one exchange, and waits for
    // every answer; a deferred write that failed fails the frame (DeferredWrites::broken).
    // The statements of `then` (when given) go after `last`, their answers in `thenResults`
    // (one each): statements that run only when everything before them succeeded.
    Status settle(const PipedStatement* last, Result* lastResult, Effect effect, const std::string& what,
                  const std::vector<PipedStatement>* then = nullptr, Result* thenResults = nullptr);
    // Sends one exchange's statements (settle) and reads every answer, `complete` when all came:
    // Err::Unreachable, nothing sent, when the server closed the connection meanwhile.
    Status send(const std::vector<const PipedStatement*>& batch, Effect effect, const std::string& what,
                PipelineAnswers& answers, bool& complete);
    // The deferred write `failed` was refused with `answer`: a guarded write is undone to its
    // savepoint and the frame goes on; any other breaks its frame.
    Status writeRefused(const DeferredWrite& failed, const pg_result* answer);

    // The rows of a fetch as the server answers them (pg_rows.h): the statement of its shape
    // and field list, in binary form.
    Status select(const dict::FileDef& file, const FetchSpec& query, PgResult& rows);
    // The rows of many ranges (rangesSelect, spanSelect or setSelect, as `how` reads them), in
    // binary form.
    Status selectRanges(const dict::FileDef& file, const FetchSpec& reads, int parts,
                        const std::vector<std::string>& values, int limit, RangesRead how, PgResult& rows);
    ReadCall selectCall(const dict::FileDef& file, const FetchSpec& query) const;
    ReadCall rangesCall(const dict::FileDef& file, const FetchSpec& reads, int parts,
                        const std::vector<std::string>& values, int limit, RangesRead how) const;
    // The read-ahead's way to this connection (ReadServer, pg_read_server.h), for one fetch.
    class ReadAheadServer;
    // Reads sent ahead (pg_in_flight.h, ReadAhead): inside a snapshot that reads ahead, and of
    // the told ranges (`told`) inside a frame too, with no write waiting to go and room in
    // flight (InFlightReads::room). Null when not sent.
    SentRead sendAhead(const dict::FileDef& file, const ReadCall& call, bool told);
    // Whether reads may go ahead now: a walk's pages (`told` false) or a plan's batches.
    bool readsAhead(bool told) const;
    // Before anything else goes on the connection: the answers in flight are taken, each kept in
    // its read while a page or plan still waits for it (InFlightReads::settle).
    void settleAhead();
    // Takes, as settleAhead does, the answers in flight that have come, waiting for none:
    // whether nothing is in flight then.
    bool settleArrived();
    // Takes the next answer in flight into `rows` (dropped when null); a wait when it is the
    // first of its burst (or alone), whether or not it had come already (the round trip the
    // proxy counts began when it was sent).
    Status receiveAhead(PgResult* rows, const std::string& what);
    // receiveAhead, as the reads in flight take their answers.
    InFlightReads::Receive receiver();
    // Takes the next answer in flight, forgetting a preparation sent with it that did not run.
    InFlightReads::Answer takeInFlight();

    pg_conn* conn_ = nullptr;
    ServerLogin login_;                                        // its settings made again after a reset; a snapshot's connection's
    PreparedStatements statements_;                           // the statements prepared on the connection
    std::unordered_map<std::string, bool> known_;             // table -> exists
    ConnectionState state_;                                    // the transaction open, the frames and snapshots held
    int busyWaitMs_ = 10000;                                   // the connection's lock wait
    std::int32_t lockKey_ = 0;                                 // the frame lock of this data
    ReadAhead readAhead_;                                      // rows held in a snapshot or an outermost frame
    mutable ServerTraffic traffic_;                            // this connection's own waits (a const look-up counts too)
    DeferredWrites deferred_;                                  // writes sent with the next wait, their failure
    std::function<void(const SendPoint&)> sendHook_;
    InFlightReads inFlight_;                                   // reads sent ahead, their answers not taken
};

}  // namespace tova::store
