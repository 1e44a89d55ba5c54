// Writing named fields to a row kept from an earlier read, without reading it again: the fields
// named land, the others and the handle's own place are left as they were, and a row another
// station changed since is refused.

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// A handle stepping through the file writes a row it passed earlier: only NAME lands there
// (AMOUNT and CODE in the buffer are another row's), the handle's next row is still the one
// after its own, and the kept reference follows the row's new version to a second write.
TEST_P(BothStores, PutFieldsAtWritesTheNamedFieldsOfAKeptRowOnly) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "A1", 1, "one", 10));
    ASSERT_TRUE(addItem(f, "A2", 2, "two", 20));
    ASSERT_TRUE(addItem(f, "A3", 3, "three", 30));

    ASSERT_TRUE(f.setFirst(BY_CODE));
    ASSERT_TRUE(f.next());
    RowRef first = f.rowRef();
    ASSERT_TRUE(f.next());
    const std::int64_t second = f.rowId();
    f.rec.NAME = "renamed";
    f.rec.AMOUNT = 99;
    Status st = f.putFieldsAt(first, {"NAME"});
    ASSERT_TRUE(st) << st.text;
    EXPECT_EQ(f.rowId(), second);
    f.rec.NAME = "again";
    st = f.putFieldsAt(first, {"NAME"});
    ASSERT_TRUE(st) << st.text;
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.rec.CODE.str(), "A3");

    ItemFile check(*db);
    ASSERT_TRUE(check.reget(first.rowId));
    EXPECT_EQ(check.rec.CODE.str(), "A1");
    EXPECT_EQ(check.rec.NAME.str(), "again");
    EXPECT_EQ(check.rec.AMOUNT, 10.0);
    EXPECT_EQ(check.rec.NUMBER, 1);
    ASSERT_TRUE(check.reget(second));
    EXPECT_EQ(check.rec.NAME.str(), "two");
}

// Another station changed the row since it was kept: the write is refused and the row keeps the
// other station's change.
TEST_P(BothStores, PutFieldsAtRefusesARowChangedByAnotherStation) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "A1", 1, "one", 10));
    RowRef kept = f.rowRef();

    auto other = openDb();
    ASSERT_TRUE(other) << lastStatus.text;
    ItemFile g(*other);
    ASSERT_TRUE(g.reget(kept.rowId));
    g.rec.AMOUNT = 55;
    ASSERT_TRUE(g.put());

    f.rec.NAME = "mine";
    EXPECT_EQ(f.putFieldsAt(kept, {"NAME"}).code, Err::Changed);
    ItemFile check(*db);
    ASSERT_TRUE(check.reget(kept.rowId));
    EXPECT_EQ(check.rec.NAME.str(), "one");
    EXPECT_EQ(check.rec.AMOUNT, 55.0);
}

}  // namespace
}  // namespace tova::store::testing
