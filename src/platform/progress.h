#pragma once
// How long-running work (a report reading its files, a batch run, an export) tells the user
// how far it has come, without knowing anything about windows. The Qt progress window
// implements it; tests and unattended runs use NullProgress or a recorder of their own.

#include <cstdint>
#include <string_view>

namespace tova {

class Progress {
public:
    virtual ~Progress() = default;

    // The bar's percentage (0 to 100) and the number of records read so far. Also gives the
    // window system a turn, so the window repaints and its Cancel button can be pressed.
    virtual void step(int percent, std::int64_t records) = 0;

    // True once the user has asked to stop (only where the work offers a Cancel).
    virtual bool cancelled() = 0;

    // The branch and the step in hand, for work that walks a book in named steps; shown
    // under the bar. Work without steps never calls it.
    virtual void status(std::string_view /*branch*/, std::string_view /*stepText*/) {}
};

class NullProgress : public Progress {
public:
    void step(int, std::int64_t) override {}
    bool cancelled() override { return false; }
};

// Counts the records of a walk over a known number of rows and shows the whole part of the
// running percentage after each one. An empty file stays at 0 %. The percentage is worked
// out in whole numbers, so the last of n rows shows exactly 100.
class ProgressCounter {
public:
    ProgressCounter(Progress& progress, std::int64_t total) : progress_(progress), total_(total) {
        progress_.step(0, 0);
    }

    // One more record read; false when the user has asked to stop.
    bool step() {
        ++records_;
        progress_.step(percent(), records_);
        return !progress_.cancelled();
    }

    // Records read so far, told by the reader (a walk whose cursor passes over rows its
    // callback never sees); false when the user has asked to stop.
    bool stepTo(std::int64_t records) {
        records_ = records;
        progress_.step(percent(), records_);
        return !progress_.cancelled();
    }

    int percent() const {
        if (total_ <= 0) return 0;
        auto p = records_ * 100 / total_;
        return static_cast<int>(p > 100 ? 100 : p);
    }
    std::int64_t records() const { return records_; }
    std::int64_t total() const { return total_; }

private:
    Progress& progress_;
    std::int64_t total_;
    std::int64_t records_ = 0;
};

}  // namespace tova
