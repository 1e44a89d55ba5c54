/*
 * Converts between calendar dates and day numbers by shifting the days of the chrono epoch by a
 * fixed offset, and turns the local clock into clock counts.
 */
#include "dictionary/day_number.h"

#include <ctime>

namespace tova {
namespace {
using namespace std::chrono;
// 28 December 1800 as days since the civil epoch.
constexpr int kEpochOffset = sys_days{year{1800} / December / 28}.time_since_epoch().count();

struct tm localNow(int& hundredths) {
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // Keeps the milliseconds within the current second and cuts them to hundredths: 987 ms becomes
    // 98.
    hundredths = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10);
    struct tm local {};
    localtime_r(&t, &local);
    return local;
}
}  // namespace

DayNumber dayNumber(year_month_day ymd) {
    // An impossible date such as 31 February gives 0, the value for no date.
    if (!ymd.ok()) return 0;
    return static_cast<DayNumber>(sys_days{ymd}.time_since_epoch().count() - kEpochOffset);
}

DayNumber dayNumber(int y, unsigned m, unsigned d) { return dayNumber(year{y} / month{m} / day{d}); }

year_month_day calendarDate(DayNumber d) { return year_month_day{sys_days{days{d + kEpochOffset}}}; }

// The second modulo keeps the result in 0 to 6 for negative numbers too: day -1 gives -1, then 6,
// a Saturday. weekdayName relies on this range for its index.
int weekday(DayNumber d) { return ((d % 7) + 7) % 7; }

const char* weekdayName(DayNumber d) {
    static const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return names[weekday(d)];
}

DayNumber today() {
    int h;
    struct tm t = localNow(h);
    return dayNumber(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday));
}

ClockCount clockNow() {
    int h;
    struct tm t = localNow(h);
    return clockCount(t.tm_hour, t.tm_min, t.tm_sec, h);
}

// Midnight gives 1, not 0, and 23:59:59.99 gives 8640000.
ClockCount clockCount(int hours, int minutes, int seconds, int hundredths) {
    return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths + 1;
}

int yearOf(DayNumber d) { return static_cast<int>(calendarDate(d).year()); }
unsigned monthOf(DayNumber d) { return static_cast<unsigned>(calendarDate(d).month()); }
unsigned dayOf(DayNumber d) { return static_cast<unsigned>(calendarDate(d).day()); }

// Leap years come from chrono: any day in February 2024 gives the 29th. Day 0 is treated as a real
// date and gives 3, so callers must test for no date first.
DayNumber monthEnd(DayNumber d) {
    auto ymd = calendarDate(d);
    return dayNumber(year_month_day{ymd.year() / ymd.month() / last});
}

}  // namespace tova
