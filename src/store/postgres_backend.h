#pragma once
// The PostgreSQL back-end: the data of a branch on a database server that several
// workstations reach at once. One table per data file in the connection's schema, with the
// same columns as the local store, one index per key (text columns compare byte by byte),
// a hidden row identity and a row version that detects another station's change.
//
// Frames behave as on the local store: the outermost frame of a station waits for the frame
// of any other station on the same data to end (the busy wait, then Err::Busy), in the order
// the stations asked (the server's lock queue is first come, first served); inner frames
// are savepoints. A single write outside any frame is made in a frame of its own that waits for
// other stations' frames too (the frame lock, shared among single writes), so nothing another
// station writes lands while a frame of this station holds rows read ahead (pg_read_ahead.h).
// Data on the server is not encrypted by the store; its protection at rest is the server's.
//
// A lost connection (the server restarted, shut down or killed, the network gone) is taken
// up again by the next operation made outside a frame: the connection is reset, its settings
// made again and its statements prepared anew, so a restarted server costs no restart of the
// program. Inside a frame nothing reconnects: the server dropped the frame with the
// connection, so the frame's statements, and its commit, fail with Err::Unreachable (nothing
// of it was written) until it is rolled back; the reads of a snapshot whose connection went
// fail the same way until it ends, rather than read on outside it. A connection lost while a
// commit (a single write's own included) was under way gives Err::OutcomeUnknown: the
// server may have landed it or not, so it is reported and never tried again on a guess. The
// server's other failures come back as the store's errors by their SQLSTATE: a serialization
// failure or deadlock is Err::Busy (the user may try again), a refused transaction
// Err::Refused, a connection failure or server shutdown Err::Unreachable, a full disk or
// exhausted memory Err::ServerFull.

#include <chrono>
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
#include "store/pg_free_keys.h"
#include "store/pg_in_flight.h"
#include "store/pg_landing.h"
#include "store/pg_pipeline.h"
#include "store/pg_read_ahead.h"
#include "store/pg_row_ids.h"
#include "store/pg_write_groups.h"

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

class PostgresBackend : public Backend {
public:
    // The planner's cost of a page read out of order, for this program's sessions: a branch's
    // data fits in the server's memory (or a solid-state disk), where such a read costs about
    // what a read in order does, not the default's four times. At the default the planner
    // reads each of a statement's many small key ranges through a bitmap of its rows rather
    // than walking the index, which takes the server twice to three times as long.
    static constexpr const char* kRandomPageCost = "1.1";
    // Connects. A server that cannot be reached gives Err::System (Err::Unreachable once the
    // program works: see above), a refused login Err::AccessDenied, a missing database
    // Err::NoFile; the status detail says which.
    static std::unique_ptr<PostgresBackend> open(const ServerLogin& login, Status& status);
    ~PostgresBackend() override;

    // Whether the connection's schema holds any of these tables: exists (naming the first
    // found), absent, or the look-up's failure.
    TableStatus holdsTable(const std::vector<std::string>& tables);
    // Creates an empty table of that name, which marks the schema as holding the data.
    Status createMark(const std::string& table);

    TableStatus tableExists(const std::string& table) override;
    Status createTable(const dict::FileDef& file, const std::string& table) override;
    Status dropTable(const std::string& table) override;
    Status renameTable(const std::string& from, const std::string& to) override;
    Status copyTable(const std::string& from, const std::string& to, const dict::FileDef& layout) override;
    Status rebuildIndexes(const dict::FileDef& file, const std::string& table) override;

    // The wait covers another station's frame and a row another station's frame holds.
    void setBusyWait(std::chrono::milliseconds wait) override;
    // Connections of every station that hold or wait for the frame lock of this data.
    int writersQueued() const override;

    // The snapshot is a read-only transaction of repeatable reads on a second connection
    // with the same login, opened on first use and kept for the next: the frames of this
    // connection go on beside it, and it takes no lock that a writer waits for.
    Status beginSnapshot() override;
    void endSnapshot() override;
    // A snapshot for a block that writes nothing, or only in frames of its own, is kept on this
    // connection: a read-only transaction of repeatable reads, no second connection to open
    // (its login and the new server process's first reads cost more than a small report). A
    // frame or a single write ends that transaction in the exchange that begins it; the first
    // read outside a frame after it opens the next, the newest moment. A snapshot begun inside
    // one of either kind shares it.
    Status beginReadOnlySnapshot() override;
    void endReadOnlySnapshot() override;

    Status begin() override;
    Status commit() override;
    // The commit and the next frame's begin go in one exchange, the begin after the commit: a
    // station waiting for the frame lock is given it by the commit and goes first. A commit
    // that fails or whose connection went runs no begin (the outcome named as commit() names
    // it); a begin refused after a commit that landed leaves no frame open.
    Status commitAndBegin(Status& begun) override;
    void rollback() override;
    int depth() const override { return depth_; }

    Status insert(const dict::FileDef& file, const void* record, RowRef& ref) override;
    Status update(const dict::FileDef& file, RowRef& ref, const void* record) override;
    // Writes only the fields that differ from `before`, without reading the row first.
    Status updateChanged(const dict::FileDef& file, RowRef& ref, const void* record, const void* before) override;
    bool writesChangedFieldsOnly() const override { return true; }
    Status remove(const dict::FileDef& file, const RowRef& ref) override;
    Status fetch(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) override;
    Status fetchRow(const dict::FileDef& file, std::int64_t rowId, FetchedRow& row) override;
    // Kept for the reads of a frame or a snapshot (ReadAhead::expect): the rows of many ranges
    // in one statement.
    void expectRanges(const dict::FileDef& file, const FetchSpec& reads, int parts, int count,
                      const std::function<const void*(int)>& record) override;
    bool heldRange(const dict::FileDef& file, const FetchSpec& query, std::vector<FetchedRow>& rows) override;
    Status count(const dict::FileDef& file, std::int64_t& n) override;
    Status clear(const dict::FileDef& file) override;
    Status maxValue(const dict::FileDef& file, int field, std::int64_t& value) override;
    Status highestText(const dict::FileDef& file, int key, int field, const void* record, const std::string& low,
                       const std::string& high, std::string& value) override;
    bool keyTaken(const dict::FileDef& file, int key, const void* record, std::int64_t exceptRowId) override;

    ServerTraffic traffic() const override;
    int wholePage() const override { return ReadAhead::kMostRows; }
    // The most rows one page read ahead has held on this back-end's connections (ReadAhead).
    int mostRowsHeldAhead() const;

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
    void setSendHook(std::function<void(const SendPoint&)> hook) { sendHook_ = std::move(hook); }
    // For tests: whether a read sent ahead waits on this connection (or the snapshot's) for its
    // answer to be taken.
    bool readInFlight() const { return inFlight_.active() || (reader_ && reader_->readInFlight()); }

private:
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
    class Result;
    class Params;
    // A read's statement: its operation code and variant (as run() takes them), how it is built,
    // its parameters.
    struct ReadCall;
    // What a statement does, which decides what losing the connection during it means.
    enum class Effect { Reads, Writes, Commits };
    explicit PostgresBackend(pg_conn* conn) : conn_(conn) {}
    // Connects with the login; a server that cannot be reached gives `unreachable`.
    static std::unique_ptr<PostgresBackend> connect(const ServerLogin& login, Err unreachable, Status& status);
    // The connection's settings, made at connecting and again after a reset.
    Status setUpSession();
    Status exec(const std::string& sql, Effect effect = Effect::Writes);
    Status execParams(const std::string& sql, const Params& params, Result& result);
    // A question to the server's catalogue about one table, named by parameter $1.
    Status lookUp(const char* sql, const std::string& table, Result& result);
    // A statement of a file's operation, prepared once per file, operation code and `variant`
    // (a read's field list); `format` 1 asks for the answer in binary form.
    template <class Build>
    Status run(const dict::FileDef& file, int op, Build build, const Params& params, Result& result,
               const std::string& variant = std::string(), int format = 0);
    // Before a statement: outside a transaction, a connection the server closed is reset;
    // inside one, a lost connection fails the statement (the transaction went with it).
    Status ready();
    Status reconnect();
    bool closedByServer();
    // Sends a statement (`call` issues it on the connection) and tells how it went.
    template <class Call>
    Status issue(Call call, Effect effect, Result& result, const std::string& what);
    Status failure(const pg_result* res, const std::string& what, Effect effect);
    // A transaction of this connection is open: a frame, a table's creation, the snapshot.
    bool inTransaction() const { return depth_ > 0 || transactionOpen_; }
    // Ends the server's transaction after a failure, unless the connection already took it.
    void abandonTransaction();
    Status createIndexes(const dict::FileDef& file, const std::string& table);
    // The name of a file's statement, prepared on first use under `key` (the file and its
    // operation); null with `status` set when it could not be prepared.
    template <class Build>
    const std::string* statement(const dict::FileDef& file, const std::string& key, Build build, Status& status);
    // A write inside a frame whose answer nothing waits on: sent with the next statement that
    // waits. A write of a table's row (`row`) is planned with the others sent with it; one of a
    // `shape` may go in one statement with the others of its shape (pg_write_groups.h).
    struct RowWrite {
        std::int64_t row = 0;
        std::shared_ptr<const WriteShape> shape;
    };
    Status defer(PipedStatement statement, const std::string& what, std::optional<RowWrite> write = std::nullopt);
    // The shape of a file's writes kept under `key`, made by `make` the first time.
    template <class Make>
    std::shared_ptr<const WriteShape> shape(const std::string& key, Make make);
    // Sends the deferred writes and then `last` (when given) in one exchange, and waits for
    // every answer; a deferred write that failed fails the frame (see broken_).
    // The statements of `then` (when given) go after `last`, their answers in `thenResults`
    // (one each): statements that run only when everything before them succeeded.
    Status settle(const PipedStatement* last, Result* lastResult, Effect effect, const std::string& what,
                  const std::vector<PipedStatement>* then = nullptr, Result* thenResults = nullptr);
    // A write that may clash with another row's unique key: inside a frame it is kept to a
    // savepoint of its own and waited for, so that a refused change leaves the frame as it was.
    Status guardedWrite(PipedStatement statement, const std::string& what);
    // A write outside a frame: sent and waited for.
    Status sendNow(const PipedStatement& statement, const std::string& what);
    Status writeFailure(const pg_result* res, const std::string& what, Effect effect);
    // Adds (insert()): whether no row can clash with the record on a unique key, answered
    // without the server, from rows held and spans known free; the identities of the table
    // asked for `wanted` files, waited for; the same asked with the frame's next wait.
    bool cannotClash(const dict::FileDef& file, const void* record);
    Status reserveRowIds(const std::vector<std::pair<const dict::FileDef*, int>>& wanted);
    void reserveAhead();
    // Inside an outermost frame of this connection, which holds the frame lock alone.
    bool exclusiveFrame() const { return exclusive_ && depth_ > 0; }
    // The outermost frame ended: what only its lock kept true goes; the rows held ahead are
    // kept, unserved, when it `landed` with what shows the next frame whether anything else did.
    void frameEnded(bool landed);
    // The update of the fields marked '1' in `changed` (every field when null).
    Status writeFields(const dict::FileDef& file, RowRef& ref, const void* record, const std::string* changed);
    Status commitInner();
    // Ends the outermost frame; with `next`, begins the next frame in the same exchange, its
    // outcome there.
    Status commitOuter(Status* next);
    // The statements that begin an outermost frame holding the frame lock (`lock`), and with
    // `snapshot` the server's snapshot taken once it is held, the last statement (with `number`
    // the frame's own number beside it: kProvingBeginQuery).
    std::vector<std::string> beginStatements(const char* lock, bool snapshot, bool number = false) const;
    // The outermost frame began holding the frame lock, with began_ its snapshot and `number` its
    // own: the rows held since `landing` are kept only when nothing else landed since, nor was in
    // progress as it began (pg_landing.h).
    void frameBegan(const std::optional<FrameLanding>& landing, std::optional<std::uint64_t> number);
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
    // The key a file's statement is prepared under.
    static std::string statementKey(const dict::FileDef& file, int op, const std::string& variant);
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
    // A write outside any frame, made in a frame of its own that takes the frame lock beside
    // the frames of other stations (shared: single writes do not wait for one another), so that
    // no write lands while a frame reads ahead.
    template <class Write>
    Status alone(Write write);
    // Opens the server's transaction holding the frame lock of this data (`lock`: the
    // exclusive or the shared advisory lock function); with `snapshot`, the server's snapshot
    // taken once the lock is held, in the same exchange (none when its answer is not understood).
    // With `number`, the frame also takes its own number (pg_landing.h), answered there.
    Status beginLocked(const char* lock, std::optional<ServerSnapshot>* snapshot = nullptr,
                       std::optional<std::uint64_t>* number = nullptr);
    void forget();
    // The connection a read outside a frame goes to while a snapshot is held; none otherwise.
    PostgresBackend* snapshotReader() { return snapshots_ > 0 && depth_ == 0 ? reader_.get() : nullptr; }
    // The read-only snapshot on this connection (beginReadOnlySnapshot): its transaction opened
    // for a read outside a frame while it is held (the rows held kept when nothing else landed
    // since the last frame), and closed; leaving it keeps the rows held, unserved, for the
    // frame that follows to prove (pg_landing.h).
    Status readInOwnSnapshot();
    Status openOwnSnapshot();
    void leaveOwnSnapshot();
    // Leaves it and ends its transaction on the server, for a statement that must not run in it.
    Status endOwnSnapshot();

    pg_conn* conn_;
    ServerLogin login_;                                        // opens the snapshot's connection
    std::unique_ptr<PostgresBackend> reader_;                  // the snapshot's connection, once opened
    int snapshots_ = 0;                                        // snapshots begun and not yet ended
    int ownSnapshots_ = 0;                                     // read-only snapshots held on this connection
    bool ownOpen_ = false;                                     // and their transaction is open
    std::unordered_map<std::string, std::string> prepared_;   // file and operation -> statement name
    std::unordered_map<std::string, bool> known_;             // table -> exists
    std::unordered_map<std::string, int> changedShapes_;      // file -> statements of changed fields
    int nextStatement_ = 0;
    int depth_ = 0;
    bool transactionOpen_ = false;                             // a transaction outside the frames
    int busyWaitMs_ = 10000;                                   // the connection's lock wait
    std::int32_t lockKey_ = 0;                                 // the frame lock of this data
    ReadAhead readAhead_;                                      // rows held in a snapshot or an outermost frame
    bool alone_ = false;                                       // a single write's own frame is open
    bool exclusive_ = false;                                   // an outermost frame (begin()) is open
    RowIdBlocks rowIds_;                                       // identities held for adds
    FreeKeySpans freeKeys_;                                    // unique keys' spans known free
    mutable ServerTraffic traffic_;                            // this connection's own waits (a const look-up counts too)
    struct DeferredWrite {
        PipedStatement statement;
        std::string what;                                      // the file, for its failure
        int depth = 0;                                         // the frame depth it was made at
        bool guarded = false;                                  // undone to savepoint u when refused
        // Told the statement's answer when it succeeded (an add's identity, identities taken).
        std::function<void(const pg_result*)> answered = {};
        std::string preparedKey = {};                          // a preparation: its statement's key
        std::optional<RowWrite> write = {};                    // a write of a table's row
    };
    // The writes as the planner sees them (pg_write_groups.h).
    static std::vector<PlannedWrite> planned(const std::vector<DeferredWrite>& writes);
    // Forgets the statements whose preparation went with writes that were never sent or failed.
    void unprepared(const DeferredWrite& w);
    // Deferred writes are sent once they would go as kMostDeferred statements, or are
    // kMostDeferredWrites writes or hold kMostDeferredBytes of values: an exchange stays bounded.
    static constexpr std::size_t kMostDeferred = 64;
    static constexpr std::size_t kMostDeferredWrites = 1024;
    static constexpr std::size_t kMostDeferredBytes = 256 * 1024;
    std::vector<DeferredWrite> deferred_;                      // writes sent with the next wait
    std::unordered_map<std::string, std::shared_ptr<const WriteShape>> shapes_;  // key -> writes' shape
    Status broken_;                                            // a deferred write's failure
    int brokenDepth_ = 0;                                      // the frame depth of that write
    std::function<void(const SendPoint&)> sendHook_;
    InFlightReads inFlight_;                                   // reads sent ahead, their answers not taken
    // The snapshot the outermost frame began with, and the last frame's landing, while its rows
    // held wait for the next frame (pg_landing.h).
    std::optional<ServerSnapshot> began_;
    std::optional<FrameLanding> landing_;
};

}  // namespace tova::store
