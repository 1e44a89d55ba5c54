#include "store/pg_in_flight.h"

#include <libpq-fe.h>

#include <algorithm>

namespace tova::store {
namespace {

constexpr const char* kSavepoint = "SAVEPOINT ahead";
constexpr const char* kRelease = "RELEASE SAVEPOINT ahead";

}  // namespace

const char* InFlightReads::undoSql() { return "ROLLBACK TO SAVEPOINT ahead; RELEASE SAVEPOINT ahead"; }

bool InFlightReads::holds(const ReadSentAhead* read) const {
    return std::any_of(reads_.begin(), reads_.end(), [&](const Read& r) { return r.owner.lock().get() == read; });
}

SentRead InFlightReads::send(PGconn* conn, const PipedStatement* preparation, const std::string& preparedKey,
                             const PipedStatement& read) {
    if (PQenterPipelineMode(conn) != 1) return nullptr;
    auto sent = std::make_shared<ReadSentAhead>();
    reads_.push_back(
        {sent, preparation != nullptr, preparation ? preparedKey : std::string(), reads_.empty(), false});
    queued_.push_back({preparation ? std::optional<PipedStatement>(*preparation) : std::nullopt, read});
    if (!bursting_) flush(conn);
    return sent;
}

bool InFlightReads::take(const SentRead& read, const Receive& receive, const std::string& what, PgResult& rows,
                         Status& status) {
    if (read->answered_) {
        rows = std::move(read->rows_);
        read->answered_ = false;
        status = Status::success();
        return true;
    }
    if (!holds(read.get())) return false;
    // The answers sent before it come first: kept for their reads. One that failed is not kept:
    // its read is made again when needed and meets the failure itself (a refusal, a lost
    // connection), never an empty page.
    while (active() && reads_.front().owner.lock() != read) keepNext(receive);
    if (!holds(read.get())) return false;   // undone with a read refused before it
    status = receive(&rows, what);
    return true;
}

void InFlightReads::settle(const Receive& receive) {
    while (active()) keepNext(receive);
}

bool InFlightReads::settleArrived(PGconn* conn, const Receive& receive) {
    while (arrived(conn)) keepNext(receive);
    return !active();
}

void InFlightReads::keepNext(const Receive& receive) {
    const SentRead owner = reads_.front().owner.lock();
    PgResult rows;
    const bool kept = receive(&rows, "read ahead") && owner;
    std::erase_if(kept_, [](const std::weak_ptr<ReadSentAhead>& k) {
        const SentRead read = k.lock();
        return !read || !read->answered_;
    });
    if (!kept) return;
    if (kept_.size() >= kMost) {
        const SentRead oldest = kept_.front().lock();
        oldest->rows_.reset();
        oldest->answered_ = false;
        kept_.pop_front();
    }
    owner->rows_ = std::move(rows);
    owner->answered_ = true;
    kept_.push_back(owner);
}

void InFlightReads::forget() {
    reads_.clear();
    queued_.clear();
    taken_ = false;
    bursting_ = false;
    for (const auto& k : kept_)
        if (const SentRead read = k.lock()) {
            read->rows_.reset();
            read->answered_ = false;
        }
    kept_.clear();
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
