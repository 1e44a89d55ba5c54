/*
 * Runs a batch of statements through libpq's pipeline mode in one round trip. exchange queues them
 * with sendPiped, closes the batch with a sync, then collects one answer per statement with
 * nextAnswer, and endPipeline takes the sync and leaves the mode. Answers must be read in the
 * order sent, and all of them before the sync. PipelineAnswers owns the results until they are
 * released.
 */
#include "store/pg_pipeline.h"

#include <libpq-fe.h>

namespace tova::store {

PipelineAnswers::~PipelineAnswers() {
    // PQclear ignores null, so slots released or never answered need no test.
    for (auto* r : results_) PQclear(r);
}

bool statementRan(const PGresult* answer) {
    const auto rs = answer ? PQresultStatus(answer) : PGRES_FATAL_ERROR;
    return rs == PGRES_COMMAND_OK || rs == PGRES_TUPLES_OK;
}

bool PipelineAnswers::succeeded(std::size_t i) const { return statementRan(results_[i]); }

bool PipelineAnswers::skipped(std::size_t i) const {
    return results_[i] && PQresultStatus(results_[i]) == PGRES_PIPELINE_ABORTED;
}

pg_result* PipelineAnswers::release(std::size_t i) {
    pg_result* r = results_[i];
    // The emptied slot keeps the destructor from clearing a result the caller now owns.
    results_[i] = nullptr;
    return r;
}

bool sendPiped(PGconn* conn, const PipedStatement& s) {
    if (s.prepare) return PQsendPrepare(conn, s.prepared.c_str(), s.sql.c_str(), 0, nullptr) == 1;
    // These pointers borrow from `s.values`, which must stay unchanged until the send call
    // returns.
    std::vector<const char*> values;
    values.reserve(s.values.size());
    for (const auto& v : s.values) values.push_back(v.c_str());
    const int n = static_cast<int>(values.size());
    if (s.prepared.empty())
        return PQsendQueryParams(conn, s.sql.c_str(), n, nullptr, values.data(), nullptr, nullptr, s.resultFormat) == 1;
    return PQsendQueryPrepared(conn, s.prepared.c_str(), n, values.data(), nullptr, nullptr, s.resultFormat) == 1;
}

// A statement of this store returns one result.
PGresult* nextAnswer(PGconn* conn) {
    PGresult* r = PQgetResult(conn);
    if (!r) return nullptr;
    // In pipeline mode a null closes each statement's results; reading up to it puts the next call
    // at the next statement. Only the first result is kept.
    while (PGresult* more = PQgetResult(conn)) {
        if (PQresultStatus(more) == PGRES_PIPELINE_SYNC) {
            PQclear(more);
            break;
        }
        PQclear(more);
    }
    return r;
}

bool takeSync(PGconn* conn) {
    PGresult* sync = PQgetResult(conn);
    const bool ok = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    return ok;
}

bool endPipeline(PGconn* conn) {
    // A connection that went stays in pipeline mode until it is reset, which ends it.
    return takeSync(conn) && PQexitPipelineMode(conn) == 1;
}

bool exchange(PGconn* conn, const std::vector<const PipedStatement*>& statements, PipelineAnswers& answers,
              const std::function<void()>& sent) {
    for (auto* r : answers.results_) PQclear(r);
    // Sized before anything can fail, so each index of `statements` has a slot, null until its
    // answer comes.
    answers.results_.assign(statements.size(), nullptr);
    answers.taken_ = 0;
    if (PQenterPipelineMode(conn) != 1) return false;
    bool ok = true;
    for (const auto* s : statements) {
        // After the first refusal nothing more is queued, so `taken_` counts a prefix: if the
        // second of three is refused, it is 1.
        if (ok) ok = sendPiped(conn, *s);
        if (ok) ++answers.taken_;
    }
    // The sync ends the exchange: it sends what is queued, and the server answers it last.
    if (ok) ok = PQpipelineSync(conn) == 1;
    if (ok && sent) sent();
    for (std::size_t i = 0; ok && i < statements.size(); ++i) {
        answers.results_[i] = nextAnswer(conn);
        // A failed or skipped statement still brings an answer and does not stop the loop; callers
        // must check each one with succeeded, even when exchange returns true.
        if (!answers.results_[i] || PQstatus(conn) != CONNECTION_OK) ok = false;
    }
    return ok && endPipeline(conn);
}

}  // namespace tova::store
