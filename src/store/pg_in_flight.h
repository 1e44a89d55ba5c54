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

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "store/pg_pipeline.h"
#include "store/pg_rows.h"

struct pg_conn;

namespace tova::store {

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
    // burst when the burst ends; `ticket` names it for the taker. False when the connection did
    // not take it: nothing of it is in flight then (a failure to enter pipeline mode), or it is,
    // to be taken as it is.
    bool send(pg_conn* conn, const PipedStatement* preparation, const std::string& preparedKey,
              const PipedStatement& read, std::uint64_t ticket);
    bool active() const { return !reads_.empty(); }
    // Whether the next answer in flight has come, so that taking it waits for nothing (what the
    // connection received is read into it first).
    bool arrived(pg_conn* conn) const;
    bool holds(std::uint64_t ticket) const;
    // The ticket of the read whose answer comes next.
    std::uint64_t next() const { return reads_.empty() ? 0 : reads_.front().ticket; }

    struct Answer {
        PgResult rows;               // the read's answer; null when none came (the connection went)
        std::string unprepared;      // the key of a preparation sent with it that did not run
        bool first = false;          // the burst's first answer: the connection waited on the server
        bool undo = false;           // the server refused the read: its savepoint is to be rolled back
    };
    // Reads the next answer in flight (waiting for it), leaving pipeline mode after the last.
    Answer take(pg_conn* conn);
    // The connection is reset (which ends pipeline mode): nothing is in flight any more.
    void forget() {
        reads_.clear();
        queued_.clear();
        taken_ = false;
        bursting_ = false;
    }

private:
    struct Read {
        std::uint64_t ticket = 0;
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
};

}  // namespace tova::store
