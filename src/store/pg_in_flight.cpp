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
    reads_.push_back(
        {ticket, preparation != nullptr, preparation ? preparedKey : std::string(), reads_.empty(), false});
    queued_.push_back({preparation ? std::optional<PipedStatement>(*preparation) : std::nullopt, read});
    if (!bursting_) flush(conn);
    return true;
}

void InFlightReads::endBurst(PGconn* conn) {
    bursting_ = false;
    flush(conn);
}

void InFlightReads::flush(PGconn* conn) {
    const PipedStatement savepoint{{}, kSavepoint, {}};
    const PipedStatement release{{}, kRelease, {}};
    // Whatever was queued goes (the sync flushes it); a send that failed leaves the connection
    // to be taken as it is, which the taker finds out (no answer comes).
    if (queued_.empty()) return;
    bool ok = true;
    for (const Queued& q : queued_) {
        ok = ok && sendPiped(conn, savepoint);
        if (ok && q.preparation) ok = sendPiped(conn, *q.preparation);
        ok = ok && sendPiped(conn, q.read) && sendPiped(conn, release);
    }
    if (ok) (void)PQpipelineSync(conn);
    reads_.back().synced = true;
    queued_.clear();
}

bool InFlightReads::arrived(PGconn* conn) const {
    return !reads_.empty() && queued_.empty() && PQconsumeInput(conn) == 1 && PQisBusy(conn) == 0;
}

InFlightReads::Answer InFlightReads::take(PGconn* conn) {
    flush(conn);  // a burst's reads all went before an answer is read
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
    // The sync after the last read that went with it; the connection leaves pipeline mode after
    // the last answer in flight (one that went stays in it until it is reset, which ends it).
    if (released && read.synced) (void)(reads_.empty() ? endPipeline(conn) : takeSync(conn));
    if ((!saved || !prepared) && read.withPreparation) a.unprepared = read.preparedKey;
    return a;
}

}  // namespace tova::store
