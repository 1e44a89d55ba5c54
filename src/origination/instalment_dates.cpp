/*
 * Works out when instalments fall due: a first date from the sale date and salary day, following
 * dates one period apart, and a move back to a working day as a separate step. The functions keep
 * no state, so the caller chains them and carries the anchor day from one instalment to the next.
 */
#include "origination/instalment_dates.h"

#include <chrono>

#include "dictionary/text.h"

namespace tova::origination {

// The match is exact, case included; blank or unknown text gives no value and the caller decides
// what that means.
std::optional<SalaryFrequency> salaryFrequency(std::string_view text) {
    auto t = clip(text);
    if (t == "Weekly") return SalaryFrequency::Weekly;
    if (t == "Fortnightly") return SalaryFrequency::Fortnightly;
    if (t == "Monthly") return SalaryFrequency::Monthly;
    return std::nullopt;
}

const char* frequencyText(SalaryFrequency frequency) {
    switch (frequency) {
        case SalaryFrequency::Weekly: return "Weekly";
        case SalaryFrequency::Fortnightly: return "Fortnightly";
        case SalaryFrequency::Monthly: break;
    }
    return "Monthly";
}

int instalmentsPerMonth(SalaryFrequency frequency) {
    switch (frequency) {
        case SalaryFrequency::Weekly: return 4;
        case SalaryFrequency::Fortnightly: return 2;
        case SalaryFrequency::Monthly: break;
    }
    return 1;
}

namespace {

// Day `day` of the month of `date`, rolling over into the next month when the month is
// shorter (day 31 of April is 1 May).
DayNumber dayOfMonth(DayNumber date, int day) {
    auto ymd = calendarDate(date);
    return dayNumber(ymd.year() / ymd.month() / std::chrono::day{1}) + day - 1;
}

DayNumber sameDayNextMonth(DayNumber date, int day) {
    auto ymd = calendarDate(date);
    auto next = std::chrono::year_month{ymd.year(), ymd.month()} + std::chrono::months{1};
    return dayNumber(next / std::chrono::day{1}) + day - 1;
}

}  // namespace

DayNumber firstRepaymentDate(DayNumber saleDate, SalaryFrequency frequency, int salaryDay) {
    switch (frequency) {
        case SalaryFrequency::Weekly:
        case SalaryFrequency::Fortnightly: {
            if (salaryDay >= 1 && salaryDay <= 6) {
                // Days to the next salary weekday: from weekday 5 to salary day 2 is (2 - 5 + 7) %
                // 7 = 4. Zero means the sale is on that weekday, and becomes a full week.
                int ahead = (salaryDay - weekday(saleDate) + 7) % 7;
                return saleDate + (ahead == 0 ? 7 : ahead);
            }
            return saleDate + (frequency == SalaryFrequency::Weekly ? 7 : 14);
        }
        case SalaryFrequency::Monthly: break;
    }
    if (salaryDay == 0) return saleDate + 28;
    DayNumber thisMonth = dayOfMonth(saleDate, salaryDay);
    // A salary day within a week of the sale is skipped: for a sale on 10 March, day 15 gives 15
    // April but day 25 gives 25 March.
    if (thisMonth > saleDate + 7) return thisMonth;
    return sameDayNextMonth(saleDate, salaryDay);
}

// Pass the date as it was before any working-day move: 1 March moved back into February would give
// March again.
DayNumber nextInstalmentDate(DayNumber date, SalaryFrequency frequency, unsigned anchorDay) {
    switch (frequency) {
        case SalaryFrequency::Weekly: return date + 7;
        case SalaryFrequency::Fortnightly: return date + 14;
        case SalaryFrequency::Monthly: break;
    }
    using namespace std::chrono;
    auto ymd = calendarDate(date);
    auto next = year_month{ymd.year(), ymd.month()} + months{1};
    auto lastDay = static_cast<unsigned>(year_month_day_last{next / last}.day());
    // Clamping the anchor, not the previous date's day, lets a schedule recover after a short
    // month: anchor 31 gives 28 February, then 31 March.
    unsigned d = anchorDay < 1 ? 1 : (anchorDay > lastDay ? lastDay : anchorDay);
    return dayNumber(next / day{d});
}

DayNumber workingDayOnOrBefore(DayNumber date, const HolidayLookup& isHoliday) {
    // A run of closed days longer than a month would mean a broken holiday list; the move
    // stops there rather than walking back without end.
    for (int moved = 0; moved < 31; ++moved) {
        // Weekdays 0 and 6 are closed; an empty lookup means only weekends are skipped.
        int wd = weekday(date);
        if (wd != 0 && wd != 6 && !(isHoliday && isHoliday(date))) break;
        --date;
    }
    return date;
}

}  // namespace tova::origination
