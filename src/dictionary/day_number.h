#pragma once
// Dates are day numbers: days since 28 December 1800 (day 0), so 1 January 1801 is 4 and
// 28/02/2022 is 80781; 0 means no date. Times are clock counts: hundredths of a second
// since midnight, plus one. All conversions go through std::chrono here.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tova {

using DayNumber = std::int32_t;
using ClockCount = std::int32_t;

DayNumber dayNumber(std::chrono::year_month_day ymd);
DayNumber dayNumber(int year, unsigned month, unsigned day);
std::chrono::year_month_day calendarDate(DayNumber day);

// Day of the week: 0 is Sunday, 6 Saturday (day number modulo 7).
int weekday(DayNumber day);
// "Sunday" .. "Saturday".
const char* weekdayName(DayNumber day);

DayNumber today();                 // the local calendar date
ClockCount clockNow();             // the local time of day
ClockCount clockCount(int hours, int minutes, int seconds, int hundredths = 0);

int yearOf(DayNumber day);
unsigned monthOf(DayNumber day);
unsigned dayOf(DayNumber day);
// The last day of the month that `day` falls in.
DayNumber monthEnd(DayNumber day);

}  // namespace tova
