#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tova::store::testing
