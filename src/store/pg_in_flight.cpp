#include "store/pg_in_flight.h"

#include <libpq-fe.h>

#include <algorithm>

namespace tova::store {
namespace {

constexpr const char* kSavepoint = "SAVEPOINT ahead";
constexpr const char* kRelease = "RELEASE SAVEPOINT ahead";

}  // namespace

const char* InFlightReads::undoSql() { return "ROLLBACK TO SAVEPOINT ahead; RELEASE SAVEPOINT ahead"; }

bool InFlightReads::holds(std::uint64_t ticket) const {
    return std::any_of(reads_.begin(), reads_.end(), [&](const Read& r) { return r.ticket == ticket; });
}

bool InFlightReads::send(PGconn* conn, const PipedStatement* preparation, const std::string& preparedKey,
                         const PipedStatement& read, std::uint64_t ticket) {
    if (PQenterPipelineMode(conn) != 1) return false;
    const PipedStatement savepoint{{}, kSavepoint, {}};
    const PipedStatement release{{}, kRelease, {}};
    bool ok = sendPiped(conn, savepoint);
    if (ok && preparation) ok = sendPiped(conn, *preparation);
    ok = ok && sendPiped(conn, read) && sendPiped(conn, release) && PQpipelineSync(conn) == 1;
    // Whatever was queued goes (the sync flushes it); a send that failed leaves the connection
    // to be taken as it is, which the next statement finds out.
    reads_.push_back({ticket, preparation != nullptr, preparation ? preparedKey : std::string(), reads_.empty()});
    return ok;
}

InFlightReads::Answer InFlightReads::take(PGconn* conn) {
    Answer a;
    const Read read = reads_.front();
    reads_.pop_front();
    a.first = read.first;
    taken_ = !reads_.empty();
    PGresult* savepoint = nextAnswer(conn);
    const bool saved = statementRan(savepoint);
    PQclear(savepoint);
    bool prepared = true;
    if (read.withPreparation) {
        PGresult* preparation = nextAnswer(conn);
        prepared = statementRan(preparation);
        PQclear(preparation);
    }
    a.rows.reset(savepoint ? nextAnswer(conn) : nullptr);
    PGresult* release = a.rows ? nextAnswer(conn) : nullptr;
    a.undo = saved && a.rows && !statementRan(a.rows.get()) && PQstatus(conn) == CONNECTION_OK;
    const bool released = release != nullptr;
    PQclear(release);
    // The read's sync; the connection leaves pipeline mode after the burst's last answer (one
    // that went stays in it until it is reset, which ends it).
    if (released) (void)(reads_.empty() ? endPipeline(conn) : takeSync(conn));
    if ((!saved || !prepared) && read.withPreparation) a.unprepared = read.preparedKey;
    return a;
}

}  // namespace tova::store
