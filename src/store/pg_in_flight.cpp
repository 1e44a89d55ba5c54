#include "store/pg_in_flight.h"

#include <libpq-fe.h>

namespace tova::store {
namespace {

constexpr const char* kSavepoint = "SAVEPOINT ahead";
constexpr const char* kRelease = "RELEASE SAVEPOINT ahead";

}  // namespace

const char* InFlightRead::undoSql() { return "ROLLBACK TO SAVEPOINT ahead; RELEASE SAVEPOINT ahead"; }

bool InFlightRead::send(PGconn* conn, const PipedStatement* preparation, const PipedStatement& read,
                        std::uint64_t ticket) {
    if (PQenterPipelineMode(conn) != 1) return false;
    const PipedStatement savepoint{{}, kSavepoint, {}};
    const PipedStatement release{{}, kRelease, {}};
    bool ok = sendPiped(conn, savepoint);
    if (ok && preparation) ok = sendPiped(conn, *preparation);
    ok = ok && sendPiped(conn, read) && sendPiped(conn, release) && PQpipelineSync(conn) == 1;
    // Whatever was queued goes (the sync flushes it); a send that failed leaves the connection
    // to be taken as it is, which the next statement finds out.
    ticket_ = ticket;
    withPreparation_ = preparation != nullptr;
    return ok;
}

InFlightRead::Answer InFlightRead::take(PGconn* conn) {
    Answer a;
    const bool preparation = withPreparation_;
    forget();
    PGresult* savepoint = nextAnswer(conn);
    const bool saved = statementRan(savepoint);
    PQclear(savepoint);
    if (preparation) {
        PGresult* prepared = nextAnswer(conn);
        a.prepared = statementRan(prepared);
        PQclear(prepared);
    }
    a.rows.reset(savepoint ? nextAnswer(conn) : nullptr);
    PGresult* release = a.rows ? nextAnswer(conn) : nullptr;
    a.undo = saved && a.rows && !statementRan(a.rows.get()) && PQstatus(conn) == CONNECTION_OK;
    const bool released = release != nullptr;
    PQclear(release);
    a.complete = released && endPipeline(conn);
    if (!saved) a.prepared = false;
    return a;
}

}  // namespace tova::store
