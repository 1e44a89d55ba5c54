/*
 * Checks the date arithmetic behind repayments, from the text of a salary frequency to the day an
 * instalment falls due. A first date is worked out from the sale date and salary day, later dates
 * step on from it, and a separate move brings a due date back to a working day. The functions are
 * called on their own with fixed dates, so no store is needed. Month ends differ between the
 * steps: a first date rolls over into the next month, while a later one stops at the last day.
 */
#include <gtest/gtest.h>

#include <vector>

#include "origination/instalment_dates.h"
#include "origination/loan_fixtures.h"

namespace tova::origination {
namespace {

using testing::holidays;
using testing::ymd;
constexpr auto W = SalaryFrequency::Weekly;
constexpr auto F = SalaryFrequency::Fortnightly;
constexpr auto M = SalaryFrequency::Monthly;

// Trailing spaces are ignored, but case and leading spaces count. Text that does not match gives
// no value instead of a default frequency.
TEST(InstalmentDates, SalaryFrequencyIsMatchedExactly) {
    EXPECT_EQ(salaryFrequency("Weekly"), W);
    EXPECT_EQ(salaryFrequency("Fortnightly   "), F);
    EXPECT_EQ(salaryFrequency("Monthly"), M);
    EXPECT_EQ(salaryFrequency("monthly"), std::nullopt);
    EXPECT_EQ(salaryFrequency(" Monthly"), std::nullopt);
    EXPECT_EQ(salaryFrequency(""), std::nullopt);
}

TEST(InstalmentDates, FirstRepaymentDate) {
    // The first date falls after the sale, never on it. Weekly with day 0 adds 7 days and
    // fortnightly 14, while monthly adds 28: 10 March becomes 7 April. A monthly salary day must
    // be later than the sale date plus 7, or the next month is used.
    struct Case { SalaryFrequency f; int salaryDay; DayNumber sale, first; };
    const Case cases[] = {
        {W, 5, ymd(2025, 3, 14), ymd(2025, 3, 21)},    // sold on a Friday, paid on Fridays
        {W, 0, ymd(2025, 3, 14), ymd(2025, 3, 21)},
        {W, 3, ymd(2025, 3, 10), ymd(2025, 3, 12)},    // the first Wednesday after a Monday
        {W, 7, ymd(2025, 3, 10), ymd(2025, 3, 17)},
        {F, 1, ymd(2025, 3, 10), ymd(2025, 3, 17)},
        {F, 0, ymd(2025, 3, 10), ymd(2025, 3, 24)},
        {M, 25, ymd(2025, 3, 20), ymd(2025, 4, 25)},   // the 25th is not later than the 27th
        {M, 25, ymd(2025, 3, 10), ymd(2025, 3, 25)},
        {M, 0, ymd(2025, 3, 10), ymd(2025, 4, 7)},
        {M, 31, ymd(2025, 4, 5), ymd(2025, 5, 1)},     // day 31 of April rolls over into May
        {M, 5, ymd(2025, 12, 20), ymd(2026, 1, 5)},
        {M, 30, ymd(2024, 1, 25), ymd(2024, 3, 1)},    // day 30 of February 2024 is 1 March
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstRepaymentDate(c.sale, c.f, c.salaryDay), c.first) << frequencyText(c.f) << " " << c.salaryDay;
}

TEST(InstalmentDates, MonthStepKeepsTheAnchorDayInLeapYears) {
    struct Case { DayNumber start; std::vector<DayNumber> next; };
    const Case cases[] = {
        {ymd(2024, 1, 28), {ymd(2024, 2, 28), ymd(2024, 3, 28), ymd(2024, 4, 28)}},
        {ymd(2024, 1, 31), {ymd(2024, 2, 29), ymd(2024, 3, 31), ymd(2024, 4, 30), ymd(2024, 5, 31), ymd(2024, 6, 30),
                            ymd(2024, 7, 31), ymd(2024, 8, 31), ymd(2024, 9, 30)}},
        {ymd(2025, 1, 31), {ymd(2025, 2, 28), ymd(2025, 3, 31)}},
        {ymd(2024, 1, 30), {ymd(2024, 2, 29), ymd(2024, 3, 30)}},
        {ymd(2023, 1, 29), {ymd(2023, 2, 28), ymd(2023, 3, 29)}},
        {ymd(2024, 11, 30), {ymd(2024, 12, 30), ymd(2025, 1, 30), ymd(2025, 2, 28)}},
        {ymd(2100, 1, 29), {ymd(2100, 2, 28), ymd(2100, 3, 29)}},    // 2100 is no leap year
    };
    for (const auto& c : cases) {
        DayNumber d = c.start;
        for (DayNumber expected : c.next) {
            // The day of the start date is passed each time, not that of the previous result. From
            // 31 January 2024 the step gives 29 February and then 31 March; anchored on the 29th
            // it would stay there.
            d = nextInstalmentDate(d, M, dayOf(c.start));
            EXPECT_EQ(d, expected) << "anchored on " << dayOf(c.start);
        }
    }
    // Weekly and fortnightly steps add 7 and 14 days, across the leap day here, and the anchor
    // plays no part.
    EXPECT_EQ(nextInstalmentDate(ymd(2024, 2, 26), W, 26), ymd(2024, 3, 4));
    EXPECT_EQ(nextInstalmentDate(ymd(2024, 2, 26), F, 26), ymd(2024, 3, 11));
}

// The move goes backwards one day at a time until neither a weekend nor a holiday is left, so it
// can cross several in a row.
TEST(InstalmentDates, WorkingDayMoveSkipsWeekendsAndHolidays) {
    struct Case { DayNumber due, moved; };
    const Case cases[] = {
        {ymd(2025, 3, 12), ymd(2025, 3, 12)},   // a Wednesday
        {ymd(2025, 3, 16), ymd(2025, 3, 14)},   // Sunday to Friday
        {ymd(2025, 4, 20), ymd(2025, 4, 17)},   // Sunday, Saturday, then Good Friday
        {ymd(2025, 4, 28), ymd(2025, 4, 25)},   // a public-holiday Monday to the Friday before
        {ymd(2025, 12, 28), ymd(2025, 12, 24)}, // past Christmas and the Day of Goodwill
        {ymd(2025, 3, 21), ymd(2025, 3, 20)},   // a holiday Friday
    };
    for (const auto& c : cases) EXPECT_EQ(workingDayOnOrBefore(c.due, holidays()), c.moved);
    // An empty lookup means no holidays: this Friday stays put, though the holiday list above
    // moves it to the 20th.
    EXPECT_EQ(workingDayOnOrBefore(ymd(2025, 3, 21), HolidayLookup{}), ymd(2025, 3, 21));
}

}  // namespace
}  // namespace tova::origination
