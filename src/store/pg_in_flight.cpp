#include "store/pg_in_flight.h"

#include <libpq-fe.h>

namespace tova::store {
namespace {

constexpr const char* kSavepoint = "SAVEPOINT ahead";
constexpr const char* kRelease = "RELEASE SAVEPOINT ahead";

// The next statement's answer in the pipeline, and the null that ends it; null when the
// connection went before it came.
PGresult* next(PGconn* conn) {
    PGresult* r = PQgetResult(conn);
    if (!r) return nullptr;
    while (PGresult* more = PQgetResult(conn)) PQclear(more);
    return r;
}

bool ran(const PGresult* r) {
    const auto rs = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return rs == PGRES_COMMAND_OK || rs == PGRES_TUPLES_OK;
}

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
    PGresult* savepoint = next(conn);
    const bool saved = ran(savepoint);
    PQclear(savepoint);
    if (preparation) {
        PGresult* prepared = next(conn);
        a.prepared = ran(prepared);
        PQclear(prepared);
    }
    a.rows.reset(savepoint ? next(conn) : nullptr);
    PGresult* release = a.rows ? next(conn) : nullptr;
    a.undo = saved && a.rows && !ran(a.rows.get()) && PQstatus(conn) == CONNECTION_OK;
    bool ok = release != nullptr;
    PQclear(release);
    if (ok) {
        PGresult* sync = PQgetResult(conn);
        ok = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
        PQclear(sync);
    }
    // A connection that went stays in pipeline mode until it is reset, which ends it.
    a.complete = ok && PQexitPipelineMode(conn) == 1;
    if (!saved) a.prepared = false;
    return a;
}

}  // namespace tova::store
