// A read snapshot on both back-ends: the reads outside frames keep the data of the moment it
// began while another station lands changes, also across a cursor's pages; reads inside a
// frame see the newest rows and can change them; the other station is never held up.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "store/read_snapshot.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

std::string code(int i) { return "C" + std::to_string(100 + i); }

// The other station changes every amount to `amount`, adds a row and deletes the last, in one
// frame; it must not wait for the snapshot.
void changeEverything(Database& other, int rows, double amount) {
    other.setBusyWait(std::chrono::milliseconds(2000));
    ItemFile g(other);
    Transaction frame(other);
    ASSERT_TRUE(frame.ok()) << frame.status().text;
    for (int i = 0; i < rows; ++i) {
        g.clear();
        g.rec.CODE = code(i);
        ASSERT_TRUE(g.get(BY_CODE));
        if (i == rows - 1) {
            ASSERT_TRUE(g.del());
            continue;
        }
        g.rec.AMOUNT = amount;
        ASSERT_TRUE(g.put());
    }
    g.clear();
    g.rec.CODE = "C999";
    g.rec.AMOUNT = amount;
    ASSERT_TRUE(g.add());
    ASSERT_TRUE(frame.commit());
}

// Either use of the snapshot keeps the moment; one for a block that writes nothing may be
// kept on the block's own connection.
class SnapshotUses : public BothStores {
protected:
    void readsKeepTheMoment(ReadSnapshot::Use use);
};

TEST_P(SnapshotUses, ReadsOutsideFramesKeepTheMomentTheSnapshotBegan) {
    for (const auto use : {ReadSnapshot::Use::ReadsAndWrites, ReadSnapshot::Use::ReadsOnly}) {
        SCOPED_TRACE(use == ReadSnapshot::Use::ReadsOnly ? "reads only" : "reads and writes");
        ItemFile all(*db);
        std::vector<std::int64_t> rows;
        if (all.setFirst(BY_CODE))
            while (all.next()) rows.push_back(all.rowId());
        for (const auto row : rows) ASSERT_TRUE(all.reget(row) && all.del());
        readsKeepTheMoment(use);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Store, SnapshotUses, ::testing::Values(Where::Local, Where::Server), whereName);

void SnapshotUses::readsKeepTheMoment(ReadSnapshot::Use use) {
    constexpr int kRows = 60;   // several cursor pages
    ItemFile f(*db);
    for (int i = 0; i < kRows; ++i) ASSERT_TRUE(addItem(f, code(i), i, "N", 1.0));
    auto other = openDb();
    ASSERT_TRUE(other);

    std::vector<double> seen;
    {
        ReadSnapshot snapshot(*db, use);
        ASSERT_TRUE(snapshot.ok()) << snapshot.status().text;
        ASSERT_TRUE(f.setFirst(BY_CODE));
        ASSERT_TRUE(f.next());
        seen.push_back(f.rec.AMOUNT);
        {
            // A nested snapshot shares the outer one's moment and does not end it.
            ReadSnapshot inner(*db);
            ASSERT_TRUE(inner.ok());
        }
        changeEverything(*other, kRows, 2.0);
        while (f.next()) seen.push_back(f.rec.AMOUNT);
        EXPECT_EQ(f.count(), kRows);
        ItemFile single(*db);
        single.clear();
        single.rec.CODE = code(kRows - 1);
        EXPECT_TRUE(single.get(BY_CODE)) << "a row deleted after the snapshot began is still read";
        single.clear();
        single.rec.CODE = "C999";
        EXPECT_EQ(single.get(BY_CODE).code, Err::NotFound);
        EXPECT_TRUE(single.reget(f.rowId()));
        EXPECT_EQ(single.rec.AMOUNT, 1.0);
    }
    EXPECT_EQ(seen, std::vector<double>(kRows, 1.0)) << "the walk mixed rows from before and after the change";

    // The snapshot ended: the next reads see the change.
    ASSERT_TRUE(f.setFirst(BY_CODE));
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.rec.AMOUNT, 2.0);
    EXPECT_EQ(f.count(), kRows);
    f.clear();
    f.rec.CODE = code(kRows - 1);
    EXPECT_EQ(f.get(BY_CODE).code, Err::NotFound);
}

// A correction re-reads its row inside its frame: it sees the other station's change made
// after the snapshot began, and its change lands (no "changed by another station").
TEST_P(BothStores, ReadsInsideAFrameSeeTheNewestRowsAndChangeThem) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "A", 1, "N", 1.0));
    auto other = openDb();
    ASSERT_TRUE(other);
    ReadSnapshot snapshot(*db);
    ASSERT_TRUE(snapshot.ok()) << snapshot.status().text;
    f.clear();
    f.rec.CODE = "A";
    ASSERT_TRUE(f.get(BY_CODE));
    {
        ItemFile g(*other);
        g.clear();
        g.rec.CODE = "A";
        ASSERT_TRUE(g.get(BY_CODE));
        g.rec.AMOUNT = 5.0;
        ASSERT_TRUE(g.put());
    }
    // The row read from the snapshot is stale: a change from it is refused.
    f.rec.AMOUNT = 9.0;
    EXPECT_EQ(f.put().code, Err::Changed);

    Transaction frame(*db);
    ASSERT_TRUE(frame.ok()) << frame.status().text;
    f.clear();
    f.rec.CODE = "A";
    ASSERT_TRUE(f.get(BY_CODE));
    EXPECT_EQ(f.rec.AMOUNT, 5.0);
    f.rec.AMOUNT += 1.0;
    ASSERT_TRUE(f.put());
    ASSERT_TRUE(frame.commit());

    ItemFile g(*other);
    g.clear();
    g.rec.CODE = "A";
    ASSERT_TRUE(g.get(BY_CODE));
    EXPECT_EQ(g.rec.AMOUNT, 6.0);
}

// A file made after the snapshot began had no rows at its moment: reading it is no error.
TEST_P(BothStores, AFileMadeDuringTheSnapshotReadsEmpty) {
    ReadSnapshot snapshot(*db);
    ASSERT_TRUE(snapshot.ok()) << snapshot.status().text;
    ItemFile f(*db);
    std::int64_t rows = -1;
    ASSERT_TRUE(f.count(rows));
    EXPECT_EQ(rows, 0);
    ASSERT_TRUE(f.setFirst(BY_CODE));
    EXPECT_EQ(f.next().code, Err::EndOfFile);
}

}  // namespace
}  // namespace tova::store::testing
