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
//
// Where each piece is: the connection's session, its settings, statements, deferred writes and
// reads ahead (pg_session.h); in which state the connection is, the transaction open, the frames'
// depth and the snapshots held (ConnectionState, pg_connection_state.h); what each event drops of
// what the connection holds, and why (drop() below).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/backend.h"
#include "store/pg_deferred_writes.h"
#include "store/pg_free_keys.h"
#include "store/pg_landing.h"
#include "store/pg_row_ids.h"
#include "store/pg_session.h"
#include "store/pg_write_groups.h"

namespace tova::store {

// The back-end is its connection's session (pg_session.h) with the frames, the snapshots, the
// tables and the writes on top.
class PostgresBackend : public Backend, private ServerSession {
public:
    using ServerSession::kRandomPageCost;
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
    int depth() const override { return state_.depth(); }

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

    using ServerSession::SendPoint;
    void setSendHook(std::function<void(const SendPoint&)> hook) { sendHook_ = std::move(hook); }
    // For tests: whether a read sent ahead waits on this connection (or the snapshot's) for its
    // answer to be taken.
    bool readInFlight() const { return inFlight_.active() || (reader_ && reader_->readInFlight()); }

private:
    PostgresBackend() = default;
    // The session's exec, ending a read-only snapshot held on this connection first for a
    // statement that writes.
    Status exec(const std::string& sql, Effect effect = Effect::Writes);
    // The events after which something this connection holds of the server's data (the rows
    // held ahead, the identities reserved, the key spans known free, the statements prepared,
    // the tables known) may be untrue: drop() says, for each, what goes and why.
    enum class Event {
        FrameLanded,        // the outermost frame landed, with what shows the next frame whether anything else did
        FrameEnded,         // the outermost frame ended otherwise: rolled back, failed, or its landing not shown
        LandingProved,      // a frame or read-only snapshot began, and nothing else landed since the last frame
        LandingNotProved,   // the same, and something else may have landed
        BeginFailed,        // a frame or read-only snapshot did not begin
        SnapshotLeft,       // a frame or single write ended the read-only snapshot's transaction
        SnapshotEnded,      // the last read-only snapshot block ended
        OwnWrite,           // this connection writes a row of `file`
        FileCleared,        // this connection removes every row of `file`
        RolledBack,         // a frame rolled back (an inner one too), by the program or by the server
        SessionEnded,       // the connection was reset: the server ended the old session
        TableChanged,       // a table was dropped, renamed or had its indexes made again
        TableCopied,        // rows were copied into a table
    };
    void drop(Event event, const dict::FileDef* file = nullptr);
    void sessionEnded() override { drop(Event::SessionEnded); }
    // A question to the server's catalogue about one table, named by parameter $1.
    Status lookUp(const char* sql, const std::string& table, Result& result);
    Status createIndexes(const dict::FileDef& file, const std::string& table);
    // A write inside a frame whose answer nothing waits on (pg_deferred_writes.h): sent with the
    // next statement that waits; `write` when it writes a table's row.
    Status defer(PipedStatement statement, const std::string& what, std::optional<RowWrite> write = std::nullopt);
    // The shape of a file's writes kept under `key`, made by `make` the first time.
    template <class Make>
    std::shared_ptr<const WriteShape> shape(const std::string& key, Make make);
    // A write that may clash with another row's unique key: inside a frame it is kept to a
    // savepoint of its own and waited for, so that a refused change leaves the frame as it was.
    Status guardedWrite(PipedStatement statement, const std::string& what);
    // A write outside a frame: sent and waited for.
    Status sendNow(const PipedStatement& statement, const std::string& what);
    // Adds (insert()): whether no row can clash with the record on a unique key, answered
    // without the server, from rows held and spans known free; the identities of the table
    // asked for `wanted` files, waited for; the same asked with the frame's next wait.
    bool cannotClash(const dict::FileDef& file, const void* record);
    Status reserveRowIds(const std::vector<std::pair<const dict::FileDef*, int>>& wanted);
    void reserveAhead();
    // Inside an outermost frame of this connection, which holds the frame lock alone.
    bool exclusiveFrame() const { return state_.open() == ConnectionState::Open::Frame; }
    // The outermost frame ended (drop(): FrameLanded when it `landed`, FrameEnded otherwise).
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
    // The connection a read outside a frame goes to while a snapshot is held; none otherwise.
    ServerSession* snapshotReader() { return state_.snapshots > 0 && !state_.inFrame() ? reader_.get() : nullptr; }
    // The read-only snapshot on this connection (beginReadOnlySnapshot): its transaction opened
    // for a read outside a frame while it is held (the rows held kept when nothing else landed
    // since the last frame), and closed; leaving it keeps the rows held, unserved, for the
    // frame that follows to prove (pg_landing.h).
    Status readInOwnSnapshot();
    Status openOwnSnapshot();
    void leaveOwnSnapshot();
    // Leaves it and ends its transaction on the server, for a statement that must not run in it.
    Status endOwnSnapshot();

    std::unique_ptr<ServerSession> reader_;                    // the snapshot's connection, once opened
    RowIdBlocks rowIds_;                                       // identities held for adds
    FreeKeySpans freeKeys_;                                    // unique keys' spans known free
    std::unordered_map<std::string, std::shared_ptr<const WriteShape>> shapes_;  // key -> writes' shape
    // The snapshot the outermost frame began with, and the last frame's landing, while its rows
    // held wait for the next frame (pg_landing.h).
    std::optional<ServerSnapshot> began_;
    std::optional<FrameLanding> landing_;
};

}  // namespace tova::store
