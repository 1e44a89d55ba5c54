#pragma once
// Whether rows held across a landing may be served to the next frame of this connection. When a
// frame ends, the frame lock is released and another station's frame or single write may land
// before this connection's next frame takes the lock again; the rows the last frame read ahead
// are kept for the next one only when the server proves that no transaction but this
// connection's could have changed them since they were read.
//
// The server numbers the transactions that write (a transaction that writes nothing takes no
// number) from one counter, in the order they first write. A snapshot of the server
// (pg_current_snapshot) has an `xmax`, the latest ended number + 1, and lists the numbers below
// it still in progress; a number at or above it may have ended after the snapshot or not at all,
// and one that took its number at or after it and is still in progress is in no list. The
// snapshots are taken in exchanges already made: one as each frame begins, once it holds the
// frame lock, and one just before the frame's commit, in the same exchange, with the frame's own
// number (or none).
//
// Nothing ended in between (nothingElseLanded): a transaction that ended between two snapshots
// raised the later one's xmax past its number, or was listed in the earlier one. With nothing
// listed at either, the span [first xmax, second xmax) holds what ended: while the frame ran (its
// begin to its commit) it must be empty; from its commit to the next begin, when the frame wrote
// nothing it must be empty, when it wrote, it must be the frame's number alone (xmax at the commit
// = the frame's number, at the next begin the number after it). That proves the rows as a
// snapshot of the next moment reads them: what is still in progress then stays unseen by it.
//
// Nothing in progress at the next frame's begin (nothingElseWrites): a frame reads committed rows
// at each statement, so a writer that holds no frame lock, took its number after a snapshot and is
// still in progress when the next frame begins (in no list) would be seen by the frame's reads
// once it commits, but not by the rows held. The next frame therefore takes its own number as it
// begins (pg_current_xact_id, in the statement that asks the snapshot: kProvingBeginQuery), which
// it does only when it has rows to prove. The snapshot is the statement's, taken just before the
// number: when its xmax equals that number and it lists nothing, every number given out before
// had ended (none lay between the last ended one and this frame's), so no transaction but this
// frame held one. With the span above that shows every writer since the rows were read ended
// before the next frame began and is seen: the rows held would show it, so they go. Writes made
// after the next frame began, by a writer that takes no frame lock, are not the program's: see
// docs/design.md ("Writers beside the stations").
//
// Anything else (another number, a transaction in progress, a savepoint of the frame that wrote
// and so took numbers of its own, an answer not understood) counts as a landing, and the rows
// held are dropped.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct pg_result;

namespace tova::store {

// A snapshot in the server's text form "xmin:xmax:in-progress,...".
struct ServerSnapshot {
    std::uint64_t xmin = 0;
    std::uint64_t xmax = 0;
    std::vector<std::uint64_t> inProgress;

    // Nothing when the text is not a snapshot.
    static std::optional<ServerSnapshot> parse(std::string_view text);
};

// A frame's landing: the snapshot it began with, and what the server answered just before its
// commit: the frame's transaction number (none when it wrote nothing) and the snapshot then.
struct FrameLanding {
    ServerSnapshot began;
    std::optional<std::uint64_t> xid;
    ServerSnapshot before;
};

// The statement sent just before a frame's commit, in the same exchange: its answer is a
// FrameLanding (readLanding).
inline constexpr const char* kLandingQuery = "SELECT pg_current_xact_id_if_assigned(), pg_current_snapshot()";
// The statement sent as a frame begins, after the frame lock is taken.
inline constexpr const char* kBeginSnapshotQuery = "SELECT pg_current_snapshot()";
// The same for a frame with rows held to prove: the snapshot, and the frame's own number.
inline constexpr const char* kProvingBeginQuery = "SELECT pg_current_snapshot(), pg_current_xact_id()";
// The server version from which both are understood (PQserverVersion).
inline constexpr int kLandingServerVersion = 130000;

// The landing of a frame that began with `began`, from the answer of kLandingQuery; nothing
// when it is not understood.
std::optional<FrameLanding> readLanding(const pg_result* answer, const ServerSnapshot& began);

// The frame's own number from the answer of kProvingBeginQuery; nothing when not understood.
std::optional<std::uint64_t> readBeganNumber(const pg_result* answer);

// True only when no transaction but the landed frame's own ended from its begin to the snapshot
// `next`, and none was in progress at any of the three snapshots' listed numbers (see above):
// the rows held are those a snapshot taken at `next` reads.
bool nothingElseLanded(const FrameLanding& landing, const ServerSnapshot& next);

// True only when, besides that, no other transaction was in progress as the next frame began:
// `next` is the snapshot and `number` the number the frame took in kProvingBeginQuery.
bool nothingElseWrites(const FrameLanding& landing, const ServerSnapshot& next, std::uint64_t number);

}  // namespace tova::store
