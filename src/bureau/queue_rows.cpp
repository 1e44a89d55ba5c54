#include "bureau/queue_rows.h"

#include <cstdio>

namespace tova::bureau {

std::string createdDate(DayNumber day) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", yearOf(day), monthOf(day), dayOf(day));
    return buf;
}

std::string createdTime(ClockCount clock) {
    int seconds = clock > 0 ? (clock - 1) / 100 : 0;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

}  // namespace tova::bureau
