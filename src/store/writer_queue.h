#pragma once
// The queue in front of the store's write lock. Writers from every connection (every
// workstation and every window with a connection of its own) take a ticket and enter their
// frame in ticket order, so a writer that waits is never overtaken again and again by later
// ones. The queue lives in a small file next to the data, with open-file-description
// locks: a ticket whose holder ended (or whose program died) no longer holds anyone up.
//
// File layout: bytes 0-7 the next ticket; from byte 64, one 8-byte ticket per slot (the
// ticket in it, or all ones when free). Lock bytes lie past the data: byte kDoorway guards
// taking a ticket, byte kSlotLocks + i is held by the waiter or writer in slot i.

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace tova::store {

class WriterQueue {
public:
    // Opens (creates) the queue file; a queue that cannot be opened leaves writers unordered.
    explicit WriterQueue(const std::filesystem::path& file);
    ~WriterQueue();
    WriterQueue(const WriterQueue&) = delete;
    WriterQueue& operator=(const WriterQueue&) = delete;

    bool usable() const { return fd_ >= 0; }

    // Takes a ticket and waits until every older ticket has left; false (and no ticket held)
    // when `deadline` passes first.
    bool enter(std::chrono::steady_clock::time_point deadline);
    // Leaves the queue: the next ticket's writer goes in.
    void leave();

    // Writers holding or waiting for a ticket, this one included.
    int waiting() const;

private:
    bool olderWaiting(std::uint64_t ticket) const;
    bool slotHeld(int slot) const;

    int fd_ = -1;
    int slot_ = -1;
};

}  // namespace tova::store
