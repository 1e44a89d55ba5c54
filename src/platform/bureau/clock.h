#pragma once
// The clock the bureau's side reads: today's day number and the time of day as a clock
// count. The program hands the simulator the same clock it uses itself (the session's), so
// dates in file names agree; tests set that one clock.

#include <functional>

#include "dictionary/day_number.h"

namespace tova::bureau {

struct Clock {
    std::function<DayNumber()> today;
    std::function<ClockCount()> time;
    // The computer's calendar and time of day.
    static Clock system() { return {[] { return ::tova::today(); }, [] { return ::tova::clockNow(); }}; }
};

}  // namespace tova::bureau
