/*
 * Pins the day count in which 28/12/1800 is 0, from calendar date to number and back, together
 * with the weekday, month end and clock values that go with it.
 */
#include <gtest/gtest.h>

#include "dictionary/day_number.h"

namespace tova {
namespace {

TEST(DayNumber, KnownDatesBothWays) {
    struct Case { int y; unsigned m, d; DayNumber n; };
    const Case cases[] = {
        {1800, 12, 28, 0}, {1801, 1, 1, 4}, {2022, 2, 28, 80781}, {2009, 2, 16, 76021},
        {2024, 2, 29, 81512}, {2000, 3, 1, 72747},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dayNumber(c.y, c.m, c.d), c.n) << c.y << "-" << c.m << "-" << c.d;
        auto ymd = calendarDate(c.n);
        EXPECT_EQ(static_cast<int>(ymd.year()), c.y);
        EXPECT_EQ(static_cast<unsigned>(ymd.month()), c.m);
        EXPECT_EQ(static_cast<unsigned>(ymd.day()), c.d);
    }
    // 2023 has no 29 February. The result 0 is also the number of 28/12/1800, so a caller cannot
    // tell that day from an invalid date.
    EXPECT_EQ(dayNumber(2023, 2, 29), 0) << "an impossible date is no date";
}

TEST(DayNumber, WeekdayIsDayNumberModuloSeven) {
    // 28/02/2022 was a Monday; the day number modulo 7 is 0 on a Sunday.
    EXPECT_EQ(weekday(dayNumber(2022, 2, 28)), 1);
    EXPECT_STREQ(weekdayName(dayNumber(2022, 2, 27)), "Sunday");
    EXPECT_STREQ(weekdayName(dayNumber(2022, 3, 5)), "Saturday");
}

TEST(DayNumber, MonthEndAndClock) {
    EXPECT_EQ(monthEnd(dayNumber(2024, 2, 10)), dayNumber(2024, 2, 29));
    EXPECT_EQ(monthEnd(dayNumber(2023, 2, 10)), dayNumber(2023, 2, 28));
    EXPECT_EQ(clockCount(0, 0, 0), 1);
    // The clock counts hundredths of a second and midnight is 1, so the last hundredth of the day
    // is 24 * 60 * 60 * 100 = 8640000.
    EXPECT_EQ(clockCount(23, 59, 59, 99), 8640000);
}

}  // namespace
}  // namespace tova
