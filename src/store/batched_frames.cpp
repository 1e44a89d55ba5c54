/*
 * Groups the writes of many units into one outer frame, bounded by a count and by a clock. open_
 * tells whether that frame is held: land() clears it before it commits and sets it again only if
 * the next frame really began. The clock is read only inside these calls, so one long unit can
 * outlast the hold.
 */
#include "store/batched_frames.h"

#include <utility>

namespace tova::store {

BatchedFrames::BatchedFrames(Database& db, Limits limits) : db_(db), limits_(limits) {}

BatchedFrames::~BatchedFrames() { abandon(); }

Status BatchedFrames::beginUnit() {
    if (open_) return Status::success();
    // The exchange hands the kept failure out once; the call after it tries a new begin.
    if (!beginFailure_.ok()) return std::exchange(beginFailure_, Status::success());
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
    return land(limits_.beginsNext);
}

Status BatchedFrames::landIfDue() {
    if (!open_ || std::chrono::steady_clock::now() - since_ < limits_.hold) return Status::success();
    return land(limits_.beginsNext);
}

Status BatchedFrames::finish() { return open_ ? land(false) : Status::success(); }

void BatchedFrames::abandon() {
    beginFailure_ = Status::success();
    if (!open_) return;
    open_ = false;
    pending_ = 0;
    db_.rollback();
}

Status BatchedFrames::land(bool goOn) {
    // Cleared first, so that after a failed commit abandon() and the destructor find no frame to
    // roll back.
    open_ = false;
    pending_ = 0;
    ++landings_;
    Status begun = Status::success();
    Status st = goOn ? db_.commitAndBegin(begun) : db_.commit();
    const auto now = std::chrono::steady_clock::now();
    if (now - since_ > longest_) longest_ = now - since_;
    if (goOn) {
        // A landing that failed ends the run's batch as before; the next unit opens one anew.
        if (begun) {
            open_ = true;
            since_ = now;
        } else if (st) {
            beginFailure_ = begun;
        }
    }
    return st;
}

}  // namespace tova::store
