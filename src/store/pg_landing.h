#pragma once
// Whether anything landed on the data server between two frames of this connection. When a
// frame ends, the frame lock is released and another station's frame or single write may land
// before this connection's next frame takes the lock again; the rows the last frame read ahead
// are kept for the next one only when the server shows that no transaction but the frame's own
// ended in between.
//
// The server numbers the transactions that write (a transaction that writes nothing takes no
// number) from one counter. A snapshot of the server (pg_current_snapshot) tells, of every
// number below its `xmax`, whether that transaction was still in progress (listed) or had
// ended; every number from `xmax` on had not ended yet. The snapshots are taken in exchanges
// already made: one as each frame begins, once it holds the frame lock, and one just before
// the frame's commit, in the same exchange, with the frame's own number (or none). A
// transaction that ended between two snapshots had not ended at the first and had at the
// second: with nothing in progress at either, it lies in [first xmax, second xmax). While the
// frame ran (its begin to its commit) that span must be empty: nothing that holds no frame lock
// ended under it. From its commit to the next frame's begin, when the frame wrote nothing the
// span must be empty; when it wrote, it must be the frame's own number alone (xmax at the commit
// = the frame's number, at the next begin the number after it). Anything else (another number, a
// transaction in progress, a savepoint of the frame that wrote and so took numbers of its own,
// an answer not understood) counts as a landing, and the rows held are dropped.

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
// The server version from which both are understood (PQserverVersion).
inline constexpr int kLandingServerVersion = 130000;

// The landing of a frame that began with `began`, from the answer of kLandingQuery; nothing
// when it is not understood.
std::optional<FrameLanding> readLanding(const pg_result* answer, const ServerSnapshot& began);

// True only when no transaction but the landed frame's own ended from its begin to the snapshot
// `next`, and none was in progress at any of the three (see above).
bool nothingElseLanded(const FrameLanding& landing, const ServerSnapshot& next);

}  // namespace tova::store
