#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dictionary/records.h"
#include "store/stamped_add.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// Two workstations whose clocks give the same stamps: every row still lands.
TEST_P(BothStores, StampClashesTakeTheNextStampAndLoseNothing) {
    auto fixedNow = [] { return std::pair<DayNumber, ClockCount>(80781, 3600001); };
    ZuniqueGenerator mine(fixedNow), theirs(fixedNow);
    auto other = openDb();
    ASSERT_TRUE(other) << lastStatus.detail;
    File<rec::PAID> a(*db), b(*other);
    for (int i = 0; i < 3; ++i) {
        a.clear();
        a.rec.BRANCH_ID = "0305";
        a.rec.CREDIT = 10 + i;
        ASSERT_TRUE(addStamped(a, "ZUNIQUE", mine));
        b.clear();
        b.rec.BRANCH_ID = "0305";
        b.rec.CREDIT = 20 + i;
        ASSERT_TRUE(addStamped(b, "ZUNIQUE", theirs));
    }
    EXPECT_EQ(a.count(), 6);

    // A clash on a key without the stamp is reported at once, not retried.
    ItemFile items(*db);
    ASSERT_TRUE(addItem(items, "SAME", 1, ""));
    items.clear();
    items.rec.CODE = "SAME";
    EXPECT_EQ(addStamped(items, "NAME", mine).key, "Itm:By_Code");
    EXPECT_EQ(items.count(), 1);
}

// Two stations on one clock that does not move: the first runs ahead of the clock with a
// long run of rows, the second then starts at the same time. Every row lands with a stamp
// of its own, and each station's stamps keep rising as it wrote them.
TEST_P(BothStores, StationsOnAFrozenClockEachTakeTheNextFreeStamp) {
    auto frozen = [] { return std::pair<DayNumber, ClockCount>(80781, 3600001); };
    ZuniqueGenerator firstStation(frozen), secondStation(frozen);
    auto other = openDb();
    ASSERT_TRUE(other) << lastStatus.detail;
    File<rec::PAID> first(*db), second(*other);
    std::vector<std::int64_t> firstStamps, secondStamps;
    auto post = [](File<rec::PAID>& f, ZuniqueGenerator& stamps, int rows, std::vector<std::int64_t>& taken) {
        for (int i = 0; i < rows; ++i) {
            f.clear();
            f.rec.BRANCH_ID = "0305";
            f.rec.CREDIT = 1 + i;
            Status st = addStamped(f, "ZUNIQUE", stamps);
            ASSERT_TRUE(st) << st.text << " " << st.key << ": " << st.detail;
            taken.push_back(std::stoll(f.rec.ZUNIQUE.str()));
        }
    };
    ASSERT_NO_FATAL_FAILURE(post(first, firstStation, 30, firstStamps));
    ASSERT_NO_FATAL_FAILURE(post(second, secondStation, 5, secondStamps));
    ASSERT_NO_FATAL_FAILURE(post(first, firstStation, 5, firstStamps));

    std::set<std::int64_t> all(firstStamps.begin(), firstStamps.end());
    all.insert(secondStamps.begin(), secondStamps.end());
    EXPECT_EQ(all.size(), firstStamps.size() + secondStamps.size()) << "a stamp was given twice";
    EXPECT_TRUE(std::is_sorted(firstStamps.begin(), firstStamps.end()));
    EXPECT_TRUE(std::is_sorted(secondStamps.begin(), secondStamps.end()));
    EXPECT_EQ(firstStamps.front(), 807813600001);
    // The second station starts after the first one's run, and the first goes on after it.
    EXPECT_EQ(secondStamps.front(), 807813600031);
    EXPECT_EQ(firstStamps.back(), 807813600040);
}

// The next free stamp past the last clock count of one width of digits is the first count of
// the next width, and the rows already there are passed over too.
TEST_P(BothStores, TheNextFreeStampCarriesIntoTheNextWidthOfDigits) {
    File<rec::C5NLR_BB> queue(*db);
    for (const char* taken : {"80781998", "80781999", "807811000", "807811001"}) {
        queue.clear();
        queue.rec.ZUNIQUE = taken;
        ASSERT_TRUE(queue.add());
    }
    ZuniqueGenerator stamps([] { return std::pair<DayNumber, ClockCount>(80781, 998); });
    queue.clear();
    Status st = addStamped(queue, "ZUNIQUE", stamps);
    ASSERT_TRUE(st) << st.text << ": " << st.detail;
    EXPECT_EQ(queue.rec.ZUNIQUE.str(), "807811002");
}

// A stamp that goes into a ledger row and its paid copy is free in both files: passing the
// stamps of one file can land on a stamp the other holds, and the other branch's rows never
// stand in the way.
TEST_P(BothStores, AStampForSeveralFilesIsFreeInEachOfThem) {
    auto add = [](auto& f, const char* branch, const char* stamp) {
        f.clear();
        f.rec.BRANCH_ID = branch;
        f.rec.ZUNIQUE = stamp;
        ASSERT_TRUE(f.add());
    };
    File<rec::TRANSACT> ledger(*db);
    File<rec::PAID> paid(*db);
    ASSERT_NO_FATAL_FAILURE(add(ledger, "0305", "807813600001"));
    ASSERT_NO_FATAL_FAILURE(add(paid, "0305", "807813600002"));
    ASSERT_NO_FATAL_FAILURE(add(paid, "0305", "807813600003"));
    ASSERT_NO_FATAL_FAILURE(add(paid, "0999", "807813600005"));
    struct Case {
        ClockCount from;
        ClockCount taken;
    };
    const Case cases[] = {{3600001, 3600004}, {3600004, 3600004}, {3600005, 3600005}, {3599990, 3600004}};
    for (const Case& c : cases) {
        ledger.clear();
        paid.clear();
        ledger.rec.BRANCH_ID = "0305";
        paid.rec.BRANCH_ID = "0305";
        ZuniqueStamp stamp{80781, c.from};
        Status st = passTakenStamps({&ledger, &paid}, "ZUNIQUE", stamp);
        ASSERT_TRUE(st) << st.text << ": " << st.detail;
        EXPECT_EQ(stamp, (ZuniqueStamp{80781, c.taken})) << "from " << c.from;
    }
}

}  // namespace
}  // namespace tova::store::testing
