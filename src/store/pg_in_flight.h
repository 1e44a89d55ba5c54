#pragma once
// Reads sent ahead on the data server's connection: their statements go at once and their
// answers are taken later, when a read needs one, or before anything else goes on the
// connection. The server works on the next pages of a walk while the program decodes and uses
// the one it holds, and through a LAN the round trip is hidden the same way.
//
// Each read goes in libpq's pipeline mode between a savepoint and its release; a sync ends the
// reads that went together.
// A read the server refuses (a lock another station holds past the wait, memory) then leaves
// the transaction it ran in failed only back to the savepoint, which the taker rolls back
// (undo()) once the reads sent after it are taken (they fail with it): a refusal of a read no
// read came to need changes nothing of the frame or snapshot it ran in. The connection stays
// in pipeline mode until the last answer is taken.
//
// Several reads may be in flight, sent together: a burst goes out before any of its answers is
// taken (a read sent after one was taken waits for the burst's last answer first), so that the
// connection waits on the server once a burst, which is the round trip a LAN sees. A burst's
// reads are queued as the program makes them and go out together when it ends, ended by one sync
// (which flushes them): sent as made, or each flushed by a sync of its own, the server could
// answer the first before the last had gone, and a LAN would see the burst as two round trips.
//
// A read sent ahead is owned once: by the page or plan that waits for its answer (ReadAhead),
// as a SentRead. The queue here only refers to it; an answer taken before its read needed it
// (something else had to go on the connection) is kept in it, and goes when its owner lets it
// go. So a read dropped (its file written, its block ended) has its answer taken from the
// connection and thrown away, and never answers a read.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/pg_pipeline.h"
#include "store/pg_rows.h"
#include "store/status.h"

struct pg_conn;

namespace tova::store {

// A read sent ahead, as its owner holds it (see above).
class ReadSentAhead {
public:
    // Whether its answer came and waits in it, taken from the connection.
    bool answered() const { return answered_; }

private:
    friend class InFlightReads;
    PgResult rows_;
    bool answered_ = false;
};
using SentRead = std::shared_ptr<ReadSentAhead>;

class InFlightReads {
public:
    // The most reads one burst holds: a told burst sends two a file told (its first ranges and the
    // rest of its batch), and a report tells up to six files a client (the ABC list: quotations,
    // issue-time copies, loans, charges, ledger and schedules), with room for the batches after a
    // rest. Each answer is a page (ReadAhead::kMostBytes at most).
    static constexpr std::size_t kMost = 16;
    // The statements one read sent ahead makes: the savepoint, the read and the release, and the
    // read's preparation when it goes with it.
    static int statements(bool withPreparation) { return withPreparation ? 4 : 3; }
    // The statement that undoes a refused read (one exchange).
    static const char* undoSql();

    // Whether another read may go: none is in flight, or a burst is open, none of its answers
    // was taken and it has room. Reads join the reads in flight only in a burst (sent one after
    // the other with nothing else between), so that the connection's waits are the round trips
    // a LAN sees: a read sent later, while others are in flight, would begin one or not by
    // whether the server had answered them yet.
    bool room() const { return reads_.empty() || (bursting_ && !taken_ && reads_.size() < kMost); }
    // A burst opens (the reads in flight taken first) and ends, its reads sent then.
    void openBurst() { bursting_ = reads_.empty(); }
    void endBurst(pg_conn* conn);
    // Sends `read` (with `preparation` first, when given, prepared under `preparedKey`), in a
    // burst when the burst ends. Null when the connection did not take it: nothing of it is in
    // flight then (a failure to enter pipeline mode), or it is, its answer to be taken and
    // dropped.
    SentRead send(pg_conn* conn, const PipedStatement* preparation, const std::string& preparedKey,
                  const PipedStatement& read);
    bool active() const { return !reads_.empty(); }
    // Whether the next answer in flight has come, so that taking it waits for nothing (what the
    // connection received is read into it first).
    bool arrived(pg_conn* conn) const;

    // Takes the next answer in flight from the connection (InFlightReads::take, with the
    // connection's accounting and its failure named as a read's of `what`), into `rows` unless
    // null: the connection's part of taking an answer (ServerSession).
    using Receive = std::function<Status(PgResult* rows, const std::string& what)>;
    // The answer of `read` into `rows` (its failure, named as a read's of `what`, in `status`),
    // the answers sent before it taken first and kept in their reads: false when it is no longer
    // to be had (dropped, or undone with a read refused before it), and the rows are then read
    // again.
    bool take(const SentRead& read, const Receive& receive, const std::string& what, PgResult& rows,
              Status& status);
    // Takes every answer in flight, each kept in its read while one waits for it: before
    // anything else goes on the connection. A failure is no one's: a read the server refused is
    // undone to its savepoint and made again when needed, a lost connection is found by the
    // statement that goes next, as it would be without it.
    void settle(const Receive& receive);
    // Takes, as settle does, the answers in flight that have come, waiting for none: whether
    // nothing is in flight then.
    bool settleArrived(pg_conn* conn, const Receive& receive);

    struct Answer {
        PgResult rows;               // the read's answer; null when none came (the connection went)
        std::string unprepared;      // the key of a preparation sent with it that did not run
        bool first = false;          // the burst's first answer: the connection waited on the server
        bool undo = false;           // the server refused the read: its savepoint is to be rolled back
    };
    // Reads the next answer in flight (waiting for it), leaving pipeline mode after the last.
    Answer take(pg_conn* conn);
    // The connection is reset (which ends pipeline mode): nothing is in flight any more, and
    // the answers kept go with the session.
    void forget();

private:
    // Takes the next answer in flight, kept in its read while it is held (at most kMost
    // answers kept: the oldest goes, its read made again when needed).
    void keepNext(const Receive& receive);
    bool holds(const ReadSentAhead* read) const;

    struct Read {
        std::weak_ptr<ReadSentAhead> owner;
        bool withPreparation = false;
        std::string preparedKey;
        bool first = false;   // sent with nothing in flight: it begins a round trip
        bool synced = false;  // the last of the reads that went together: a sync follows its answer
    };
    std::deque<Read> reads_;
    // The statements of the open burst's reads, not sent yet (each its preparation or none, and
    // the read).
    struct Queued {
        std::optional<PipedStatement> preparation;
        PipedStatement read;
    };
    std::vector<Queued> queued_;
    // Sends the queued reads.
    void flush(pg_conn* conn);
    bool taken_ = false;      // an answer of the reads in flight was taken
    bool bursting_ = false;
    // The reads whose answers were taken before they were needed, oldest first.
    std::deque<std::weak_ptr<ReadSentAhead>> kept_;
};

}  // namespace tova::store
