#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "dictionary/zunique.h"

namespace tova {
namespace {

// Stands in for the Session: a date and time the test moves by hand.
struct FixedNow {
    DayNumber fixedToday = 80781;
    ClockCount fixedClock = clockCount(10, 0, 0);
    DayNumber today() const { return fixedToday; }
    ClockCount clock() const { return fixedClock; }
};

TEST(Zunique, TextIsTheDayNumberFollowedByTheClockCount) {
    EXPECT_EQ(zuniqueText(80781, clockCount(10, 0, 0)), "807813600001");
    EXPECT_EQ(zuniqueText(80781, 1), "807811");
    EXPECT_EQ(zuniqueText(99999, clockCount(23, 59, 59, 99)), "999998640000");
    EXPECT_LE(zuniqueText(99999, clockCount(23, 59, 59, 99)).size(), 14u);
}

TEST(Zunique, NeverRepeatsWhenTheClockStandsStillOrGoesBack) {
    FixedNow now;
    ZuniqueGenerator gen(now);
    struct Step { DayNumber day; ClockCount clock; const char* expected; };
    const Step steps[] = {
        {80781, 3600001, "807813600001"},
        {80781, 3600001, "807813600002"},  // same hundredth: the next clock count
        {80781, 3600001, "807813600003"},
        {80781, 3600002, "807813600004"},  // the clock caught up but not past
        {80781, 3600500, "807813600500"},  // the clock moved on
        {80781, 3600100, "807813600501"},  // the clock was set back
        {80782, 5, "807825"},              // a new day
        {80781, 9000, "807826"},           // the date was set back
    };
    for (const auto& s : steps) {
        now.fixedToday = s.day;
        now.fixedClock = s.clock;
        ZuniqueStamp stamp = gen.nextStamp();
        EXPECT_EQ(stamp.text(), s.expected);
    }
    // A clash with another workstation's row: the next value always moves on.
    std::string first = gen.next();
    EXPECT_NE(gen.next(), first);
}

TEST(Zunique, ThreadsSharingOneGeneratorGetDistinctTexts) {
    FixedNow now;
    ZuniqueGenerator gen(now);
    std::vector<std::vector<std::string>> got(4);
    std::vector<std::thread> threads;
    for (auto& out : got)
        threads.emplace_back([&gen, &out] {
            for (int i = 0; i < 500; ++i) out.push_back(gen.next());
        });
    for (auto& t : threads) t.join();
    std::set<std::string> all;
    for (const auto& out : got) all.insert(out.begin(), out.end());
    EXPECT_EQ(all.size(), 4u * 500u);
}

TEST(Zunique, CalendarGeneratorStampsToday) {
    ZuniqueGenerator gen;
    DayNumber before = today();
    ZuniqueStamp stamp = gen.nextStamp();
    EXPECT_GE(stamp.day, before);
    EXPECT_LE(stamp.day, today());
    EXPECT_GE(stamp.clock, 1);
    EXPECT_EQ(stamp.text(), std::to_string(stamp.day) + std::to_string(stamp.clock));
}

}  // namespace
}  // namespace tova
