#include "store/batched_frames.h"

namespace tova::store {

BatchedFrames::BatchedFrames(Database& db, Limits limits) : db_(db), limits_(limits) {}

BatchedFrames::~BatchedFrames() { abandon(); }

Status BatchedFrames::beginUnit() {
    if (open_) return Status::success();
    if (auto st = db_.begin(); !st) return st;
    open_ = true;
    pending_ = 0;
    since_ = std::chrono::steady_clock::now();
    return Status::success();
}

Status BatchedFrames::endUnit(bool wrote) {
    if (!wrote) return landIfDue();
    if (!open_) return Status::success();
    ++pending_;
    if (pending_ < limits_.units && std::chrono::steady_clock::now() - since_ < limits_.hold)
        return Status::success();
    return land();
}

Status BatchedFrames::landIfDue() {
    if (!open_ || std::chrono::steady_clock::now() - since_ < limits_.hold) return Status::success();
    return land();
}

Status BatchedFrames::finish() { return open_ ? land() : Status::success(); }

void BatchedFrames::abandon() {
    if (!open_) return;
    open_ = false;
    pending_ = 0;
    db_.rollback();
}

Status BatchedFrames::land() {
    open_ = false;
    pending_ = 0;
    Status st = db_.commit();
    const auto held = std::chrono::steady_clock::now() - since_;
    if (held > longest_) longest_ = held;
    return st;
}

}  // namespace tova::store
