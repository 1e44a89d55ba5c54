/*
 * Queues a frame's writes in the order they were made and turns them into the statements of one
 * exchange. The queue is taken whole, planned, and its answers are then walked in the order sent,
 * while preparations that did not run are forgotten in PreparedStatements. An inner frame's writes
 * lie at the end of the queue, so rolling it back before they are sent only cuts the tail.
 */
#include "store/pg_deferred_writes.h"

#include <algorithm>
#include <unordered_set>

namespace tova::store {
namespace {

// The writes as the planner sees them (pg_write_groups.h).
std::vector<PlannedWrite> planned(const std::vector<DeferredWrite>& writes) {
    // An entry that is neither a preparation nor a plain row write keeps PlannedWrite's defaults.
    // The plan points into `writes`, which must outlive it.
    std::vector<PlannedWrite> plan(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const DeferredWrite& w = writes[i];
        if (w.statement.prepare) {
            plan[i].kind = PlannedWrite::Kind::Preparation;
        } else if (w.write && !w.guarded && !w.answered) {
            plan[i].kind = PlannedWrite::Kind::Write;
            plan[i].table = &w.what;
            plan[i].shape = w.write->shape.get();
            plan[i].row = w.write->row;
        }
    }
    return plan;
}

}  // namespace

void DeferredWrites::prepare(PipedStatement preparation, const std::string& key, const std::string& what, int depth) {
    DeferredWrite w{std::move(preparation), what, depth};
    w.preparedKey = key;
    writes_.push_back(std::move(w));
}

bool DeferredWrites::full() const {
    // The totals are counted only when the length is a multiple of kMostDeferred. 64 writes
    // without a shape make 64 statements, so they are due; 64 small writes of one shape count as
    // one and go on waiting.
    if (writes_.size() < kMostDeferred || writes_.size() % kMostDeferred != 0) return false;
    std::size_t bytes = 0, statements = 0;
    std::unordered_set<const WriteShape*> shapes;
    for (const auto& d : writes_) {
        for (const auto& v : d.statement.values) bytes += v.size();
        if (!d.write || !d.write->shape || shapes.insert(d.write->shape.get()).second) ++statements;
    }
    return writes_.size() >= kMostDeferredWrites || bytes >= kMostDeferredBytes || statements >= kMostDeferred;
}

bool DeferredWrites::madeAt(int level) const {
    return std::any_of(writes_.begin(), writes_.end(), [&](const DeferredWrite& w) { return w.depth >= level; });
}

void DeferredWrites::breakFrame(Status failure, int depth) {
    broken_ = std::move(failure);
    brokenDepth_ = depth;
}

void DeferredWrites::dropAll(PreparedStatements& statements) {
    for (const auto& w : writes_)
        if (!w.preparedKey.empty()) statements.forget(w.preparedKey);
    writes_.clear();
    broken_ = Status::success();
}

bool DeferredWrites::dropFrame(int level, const std::string& savepoint, PreparedStatements& statements) {
    while (!writes_.empty() && writes_.back().depth >= level) {
        if (!writes_.back().preparedKey.empty()) statements.forget(writes_.back().preparedKey);
        writes_.pop_back();
    }
    // The savepoint's own entry must carry a depth below `level`, or the loop above would already
    // have removed it and the server would be thought to hold it.
    if (writes_.empty() || writes_.back().statement.sql != savepoint) return false;
    writes_.pop_back();
    return true;
}

void DeferredWrites::undoFrame(const std::string& savepoint, int depth) {
    broken_ = Status::success();
    writes_.push_back({{{}, "ROLLBACK TO " + savepoint, {}}, "frame", depth});
    // ROLLBACK TO leaves the savepoint itself standing, so it is released as well.
    writes_.push_back({{{}, "RELEASE " + savepoint, {}}, "frame", depth});
}

DeferredWrites::Exchange::Exchange(const std::vector<DeferredWrite>& writes, PreparedStatements& statements)
    : writes_(writes) {
    const auto plan = planWrites(planned(writes));
    // A group adds at most two statements, its preparation and itself, so the vector never
    // reallocates and the pointers in batch_ stay good.
    grouped_.reserve(2 * plan.size());   // the batch points into it
    for (const auto& statement : plan) {
        if (statement.size() == 1) {
            batch_.push_back(&writes[statement.front()].statement);
            // sent_ grows in step with batch_: entry j describes the statement whose answer is
            // answers.at(j).
            sent_.push_back({statement, {}});
            continue;
        }
        const WriteShape& shape = *writes[statement.front()].write->shape;
        const std::string key = shape.key + "/many";
        auto use = statements.use(key, [&] { return shape.sql; });
        if (use.preparation) {
            grouped_.push_back(std::move(*use.preparation));
            batch_.push_back(&grouped_.back());
            sent_.push_back({statement, key});
        }
        std::vector<const std::vector<std::string>*> rows;
        rows.reserve(statement.size());
        for (std::size_t i : statement) rows.push_back(&writes[i].statement.values);
        grouped_.push_back({use.name, {}, arrayParameters(rows)});
        batch_.push_back(&grouped_.back());
        sent_.push_back({statement, {}});
    }
}

void DeferredWrites::Exchange::forgetUnrun(const PipelineAnswers& answers, PreparedStatements& statements) const {
    for (std::size_t j = 0; j < sent_.size(); ++j) {
        if (answers.succeeded(j)) continue;
        if (!sent_[j].preparedKey.empty()) {
            statements.forget(sent_[j].preparedKey);
            continue;
        }
        // A preparation deferred by prepare() carries its key on the write, not on the Sent entry.
        for (std::size_t i : sent_[j].writes)
            if (!writes_[i].preparedKey.empty()) statements.forget(writes_[i].preparedKey);
    }
}

DeferredWrites::Exchange::Failed DeferredWrites::Exchange::answer(const PipelineAnswers& answers) const {
    for (std::size_t j = 0; j < sent_.size(); ++j) {
        if (answers.succeeded(j)) {
            if (sent_[j].preparedKey.empty())
                for (std::size_t i : sent_[j].writes)
                    if (writes_[i].answered) writes_[i].answered(answers.at(j));
            continue;
        }
        if (answers.skipped(j)) continue;
        if (!answers.at(j)) break;   // no answer: the connection went before it came
        // For a group, its first write stands for all of them in the failure.
        return {&writes_[sent_[j].writes.front()], answers.at(j)};
    }
    return {};
}

}  // namespace tova::store
