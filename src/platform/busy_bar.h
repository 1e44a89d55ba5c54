#pragma once
// The busy bar of the reports that do not know how many rows they will read: it moves by 0.1
// per record toward 100 and, on reaching it, back toward 0, while the record count runs on.

#include <cstdint>

#include "platform/progress.h"

namespace tova {

class BusyBar {
public:
    explicit BusyBar(Progress& progress) : progress_(progress) {}
    // One more record read; false when the user has asked to stop.
    bool step() {
        ++records_;
        tenths_ += rising_ ? 1 : -1;
        if (tenths_ >= 1000) rising_ = false;
        if (tenths_ <= 0) rising_ = true;
        progress_.step(tenths_ / 10, records_);
        return !progress_.cancelled();
    }

private:
    Progress& progress_;
    std::int64_t records_ = 0;
    int tenths_ = 0;
    bool rising_ = true;
};

}  // namespace tova
