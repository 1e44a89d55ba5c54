#pragma once
// Frames of many units of work for a run that writes across the book (the interest run, the
// corrections a report makes): one outer frame holds the writer lock for a batch of units, and
// each unit still runs in its own frame nested inside it, so a unit that fails undoes only its
// own rows. A batch ends (lands) after `units` units or once it has held the writer lock for
// `hold`, whichever comes first, so a posting at another counter waits at most about that long.
//
// A run whose units follow one another (every loan read in a unit) asks for the next batch to
// begin with each landing (Limits::beginsNext): on a data server the commit and the begin go in
// one exchange, the commit first, so that a station waiting for the writer lock is let in
// between the two batches. The batch then stays open() after a landing made at a unit's end or a
// walk's check; landings() counts the batches landed, after which a row read before may have
// been changed by another station. finish() lands the last batch and begins none. A run that
// corrects few of the rows it reads leaves it off: its reading between corrections then holds no
// batch.
//
// A kill or a failed landing loses the open batch whole: every unit in it is untouched, every
// unit of an earlier batch is whole. A run that re-reads what it changes inside its unit's
// frame can therefore simply be run again to finish.
//
//   BatchedFrames batch(db);
//   for (each unit) {
//       if (auto st = batch.beginUnit(); !st) ...   // opens a batch when none is open
//       ... the unit's own Transaction, re-reading and writing ...
//       if (auto st = batch.endUnit(); !st) ...     // may land the batch
//       if (auto st = batch.landIfDue(); !st) ...   // between units far apart
//   }
//   batch.finish();                                  // lands the last batch
// Leaving without finish() rolls the open batch back.

#include <chrono>

#include "store/database.h"
#include "store/status.h"

namespace tova::store {

class BatchedFrames {
public:
    struct Limits {
        int units = 200;
        std::chrono::milliseconds hold{50};
        bool beginsNext = false;   // a landing mid-run begins the next batch with it
    };

    explicit BatchedFrames(Database& db) : BatchedFrames(db, Limits{}) {}
    BatchedFrames(Database& db, Limits limits);
    ~BatchedFrames();
    BatchedFrames(const BatchedFrames&) = delete;
    BatchedFrames& operator=(const BatchedFrames&) = delete;

    // Opens a batch when none is open (waiting for the writer lock as any frame does). A batch
    // that could not begin with the last landing gives that failure here first.
    Status beginUnit();
    // Counts the unit done; lands the batch when it is full or has held the lock long enough.
    // A unit that wrote nothing is not counted (a batch of units that only read holds nothing
    // to land): the batch then lands only when it has held the lock long enough.
    Status endUnit(bool wrote = true);
    // Lands the open batch when it has held the writer lock for its time, without counting a
    // unit: for a walk whose units are far apart (a report correcting few of the loans it
    // reads) to call between them, so that its reading does not keep the lock.
    Status landIfDue();
    // Lands the open batch, if any.
    Status finish();
    // Rolls the open batch back, if any.
    void abandon();

    bool open() const { return open_; }
    // Batches landed (or tried to land) so far.
    int landings() const { return landings_; }
    // Units in the open batch.
    int pending() const { return pending_; }
    // The longest time a batch of this run held the writer lock, landing included.
    std::chrono::steady_clock::duration longestHold() const { return longest_; }

private:
    // Lands the open batch; with `goOn`, begins the next with it.
    Status land(bool goOn);

    Database& db_;
    Limits limits_;
    bool open_ = false;
    int pending_ = 0;
    int landings_ = 0;
    Status beginFailure_ = Status::success();   // the begin that went with the last landing
    std::chrono::steady_clock::time_point since_{};
    std::chrono::steady_clock::duration longest_{};
};

}  // namespace tova::store
