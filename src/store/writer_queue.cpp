#include "store/writer_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <limits>
#include <thread>

namespace tova::store {

namespace {

constexpr int kSlots = 1024;
constexpr off_t kTickets = 64;                    // first slot's ticket
constexpr off_t kDoorway = 1 << 20;               // lock byte that guards taking a ticket
constexpr off_t kSlotLocks = kDoorway + 1;        // lock byte of slot 0
constexpr std::uint64_t kFree = std::numeric_limits<std::uint64_t>::max();

bool lockByte(int fd, off_t at, short type, bool wait) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &l) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool readWord(int fd, off_t at, std::uint64_t& value) {
    std::uint64_t v = 0;
    auto n = pread(fd, &v, sizeof v, at);
    if (n != static_cast<ssize_t>(sizeof v)) return n == 0 && (value = 0, true);  // not written yet
    value = v;
    return true;
}

bool writeWord(int fd, off_t at, std::uint64_t value) {
    return pwrite(fd, &value, sizeof value, at) == static_cast<ssize_t>(sizeof value);
}

}  // namespace

WriterQueue::WriterQueue(const std::filesystem::path& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

WriterQueue::~WriterQueue() {
    leave();
    if (fd_ >= 0) ::close(fd_);
}

bool WriterQueue::slotHeld(int slot) const {
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = kSlotLocks + slot;
    l.l_len = 1;
    if (fcntl(fd_, F_OFD_GETLK, &l) != 0) return false;
    return l.l_type != F_UNLCK;
}

bool WriterQueue::olderWaiting(std::uint64_t ticket) const {
    std::array<std::uint64_t, kSlots> tickets;
    auto n = pread(fd_, tickets.data(), sizeof tickets, kTickets);
    const int known = n > 0 ? static_cast<int>(n / static_cast<ssize_t>(sizeof(std::uint64_t))) : 0;
    for (int i = 0; i < known; ++i)
        if (i != slot_ && tickets[static_cast<std::size_t>(i)] < ticket && slotHeld(i)) return true;
    return false;
}

bool WriterQueue::enter(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0 || slot_ >= 0) return true;
    // Taking a ticket is quick: the doorway is held only while the counter moves on.
    if (!lockByte(fd_, kDoorway, F_WRLCK, true)) return true;   // no lock support: unordered
    std::uint64_t ticket = 0;
    bool taken = readWord(fd_, 0, ticket) && writeWord(fd_, 0, ticket + 1);
    const int slot = static_cast<int>(ticket % kSlots);
    // A slot still held means more than kSlots writers queue at once: refused like a wait
    // that ran out.
    taken = taken && lockByte(fd_, kSlotLocks + slot, F_WRLCK, false);
    if (taken && !writeWord(fd_, kTickets + slot * 8, ticket)) {
        lockByte(fd_, kSlotLocks + slot, F_UNLCK, false);
        taken = false;
    }
    lockByte(fd_, kDoorway, F_UNLCK, false);
    if (!taken) return false;
    slot_ = slot;
    // Wait for every older ticket to leave. Its holder's frame is short, so a brief pause
    // between looks costs little and keeps the queue file quiet.
    while (olderWaiting(ticket)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            leave();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

void WriterQueue::leave() {
    if (fd_ < 0 || slot_ < 0) return;
    (void)writeWord(fd_, kTickets + slot_ * 8, kFree);
    lockByte(fd_, kSlotLocks + slot_, F_UNLCK, false);
    slot_ = -1;
}

int WriterQueue::waiting() const {
    if (fd_ < 0) return 0;
    int n = 0;
    for (int i = 0; i < kSlots; ++i) n += (i == slot_ || slotHeld(i)) ? 1 : 0;
    return n;
}

}  // namespace tova::store
