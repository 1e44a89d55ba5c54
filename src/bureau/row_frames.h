#pragma once
// Queues a long run of rows in frames of a fixed size, so that a run over a whole book
// neither holds one huge frame nor pays for a frame per row: a frame opens before the first
// write, lands after the last row it may hold, and a frame still open when the run returns
// early rolls back.
//
//   RowFrames frames(db, 200);
//   ... if (auto st = frames.open(); !st) return st;   // before each write
//   ... write the row ...
//   if (auto st = frames.counted(); !st) return st;    // lands a full frame
//   return frames.land();                              // the last, partial frame

#include <optional>

#include "store/database.h"

namespace tova::bureau {

class RowFrames {
public:
    RowFrames(store::Database& db, int perFrame) : db_(db), perFrame_(perFrame) {}

    // Opens a frame when none is open; the failure to begin one.
    store::Status open() {
        if (frame_) return {};
        frame_.emplace(db_);
        return frame_->ok() ? store::Status{} : frame_->status();
    }

    // Counts a row written in the open frame and lands the frame once it is full.
    store::Status counted() { return ++inFrame_ == perFrame_ ? land() : store::Status{}; }

    // Commits the open frame, if any.
    store::Status land() {
        if (!frame_) return {};
        auto st = frame_->commit();
        frame_.reset();
        inFrame_ = 0;
        return st;
    }

private:
    store::Database& db_;
    int perFrame_;
    std::optional<store::Transaction> frame_;
    int inFrame_ = 0;
};

}  // namespace tova::bureau
