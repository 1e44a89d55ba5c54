#pragma once
// A read sent ahead on the data server's connection: its statement goes at once and its answer
// is taken later, when a read needs it, or before anything else goes on the connection. The
// server works on the next page of a walk while the program decodes and uses the one it holds,
// and through a LAN the round trip is hidden the same way.
//
// The read goes in libpq's pipeline mode between a savepoint and its release, all sent at once
// and ended by a sync. A read the server refuses (a lock another station holds past the wait,
// memory) then leaves the transaction it ran in failed only back to the savepoint, which the
// taker rolls back (undo()): a refusal of a read no read came to need changes nothing of the
// frame or snapshot it ran in. The connection stays in pipeline mode until the answer is taken.

#include <cstdint>

#include "store/pg_pipeline.h"
#include "store/pg_rows.h"

struct pg_conn;

namespace tova::store {

class InFlightRead {
public:
    // The statements one read sent ahead makes: the savepoint, the read and the release, and the
    // read's preparation when it goes with it.
    static int statements(bool withPreparation) { return withPreparation ? 4 : 3; }
    // The statement that undoes a refused read (one exchange).
    static const char* undoSql();

    // Sends `read` (with `preparation` first, when given); `ticket` names it for the taker.
    // False when the connection did not take it: nothing is in flight then.
    bool send(pg_conn* conn, const PipedStatement* preparation, const PipedStatement& read, std::uint64_t ticket);
    bool active() const { return ticket_ != 0; }
    std::uint64_t ticket() const { return ticket_; }

    struct Answer {
        PgResult rows;               // the read's answer; null when none came (the connection went)
        bool prepared = true;        // the preparation sent with it ran
        bool complete = false;       // every answer came and the connection left pipeline mode
        bool undo = false;           // the server refused the read: its savepoint is to be rolled back
    };
    // Reads every answer of the read in flight (waiting for them) and leaves pipeline mode.
    Answer take(pg_conn* conn);
    // The connection is reset (which ends pipeline mode): nothing is in flight any more.
    void forget() { ticket_ = 0; withPreparation_ = false; }

private:
    std::uint64_t ticket_ = 0;
    bool withPreparation_ = false;
};

}  // namespace tova::store
