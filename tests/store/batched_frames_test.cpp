// Batches of frames: a batch lands after its units or its time of holding the writer lock, also
// between units far apart, the next one begun with the landing; what a batch holds lands or goes
// as a whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "store/batched_frames.h"
#include "store/postgres_backend.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

TEST_P(BothStores, ABatchLandsAfterItsUnitsOrItsTimeEvenBetweenUnits) {
    struct Case {
        const char* what;
        BatchedFrames::Limits limits;
        int units;
        bool landIfDue;
        int landings;
        bool openAfter;
    };
    const Case cases[] = {
        {"units below the limit, time not up", {3, hours(1)}, 2, false, 0, true},
        {"the unit limit reached", {3, hours(1)}, 3, false, 1, false},
        {"time up: the next unit's end lands it", {200, milliseconds(0)}, 1, false, 1, false},
        {"time not up: a walk's check keeps it open", {200, hours(1)}, 1, true, 0, true},
        {"the unit limit reached, the next batch begun with it", {3, hours(1), true}, 3, false, 1, true},
        {"time up: the unit's end and the walk's check each land one, the next begun with each",
         {200, milliseconds(0), true}, 1, true, 2, true},
    };
    for (const auto& c : cases) {
        BatchedFrames batch(*db, c.limits);
        for (int i = 0; i < c.units; ++i) {
            ASSERT_TRUE(batch.beginUnit()) << c.what;
            ASSERT_TRUE(batch.endUnit()) << c.what;
        }
        if (c.landIfDue) ASSERT_TRUE(batch.landIfDue()) << c.what;
        EXPECT_EQ(batch.landings(), c.landings) << c.what;
        EXPECT_EQ(batch.open(), c.openAfter) << c.what;
        EXPECT_EQ(db->inTransaction(), c.openAfter) << c.what;
        EXPECT_EQ(batch.pending(), c.landings == 0 ? c.units : 0) << c.what;
        ASSERT_TRUE(batch.finish());
        EXPECT_FALSE(batch.open()) << c.what;
        EXPECT_FALSE(db->inTransaction()) << c.what;
    }

    // A batch open while a walk reads with no unit in sight lands at the walk's check once its
    // time is up, and its rows are there for every other station.
    BatchedFrames batch(*db, {200, milliseconds(0)});
    ItemFile f(*db);
    ASSERT_TRUE(batch.beginUnit());
    ASSERT_TRUE(addItem(f, "W1", 1, "Walk"));
    ASSERT_TRUE(batch.landIfDue());
    EXPECT_EQ(batch.landings(), 1);
    EXPECT_FALSE(batch.open());
    EXPECT_FALSE(db->inTransaction());
    auto other = openDb();
    ASSERT_TRUE(other);
    ItemFile theirs(*other);
    theirs.clear();
    theirs.rec.CODE = "W1";
    EXPECT_TRUE(theirs.get(BY_CODE));
}

TEST_P(BothStores, ABatchLeftWithoutLandingTakesItsUnitsAway) {
    ItemFile f(*db);
    {
        BatchedFrames batch(*db, {200, hours(1)});
        ASSERT_TRUE(batch.beginUnit());
        ASSERT_TRUE(addItem(f, "L1", 1, "Landed"));
        ASSERT_TRUE(batch.endUnit());
        ASSERT_TRUE(batch.finish());
        ASSERT_TRUE(batch.beginUnit());
        ASSERT_TRUE(addItem(f, "G1", 2, "Gone"));
        ASSERT_TRUE(batch.endUnit());
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(f.count(), 1);
    f.clear();
    f.rec.CODE = "G1";
    EXPECT_EQ(f.get(BY_CODE).code, Err::NotFound);
}

// A station that waits for the writer lock while a batch holds it gets in at the batch's landing,
// before the next batch, which begins with the landing: its posting has landed by the time the
// next batch reads.
TEST_P(BothStores, AStationWaitingForTheWriterLockGetsInBetweenTwoBatches) {
    auto other = openDb();
    ASSERT_TRUE(other);
    ItemFile f(*db);
    BatchedFrames batch(*db, {1, hours(1), true});
    ASSERT_TRUE(batch.beginUnit());
    ASSERT_TRUE(addItem(f, "B1", 1, "Batch"));
    std::atomic<bool> posted{false};
    std::thread station([&] {
        Transaction frame(*other);
        if (!frame.ok()) return;
        ItemFile theirs(*other);
        if (!addItem(theirs, "P1", 2, "Posting")) return;
        // Held a while: a batch that went on without waiting would read before this lands.
        std::this_thread::sleep_for(milliseconds(30));
        posted = frame.commit().ok();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (db->writersQueued() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_GE(db->writersQueued(), 2) << "the station never waited for the batch";
    ASSERT_TRUE(batch.endUnit());   // its one unit: it lands, the next batch begins
    EXPECT_EQ(batch.landings(), 1);
    ASSERT_TRUE(batch.beginUnit());
    f.clear();
    f.rec.CODE = "P1";
    EXPECT_TRUE(f.get(BY_CODE)) << "the next batch began before the waiting station's posting landed";
    ASSERT_TRUE(batch.endUnit());
    ASSERT_TRUE(batch.finish());
    station.join();
    EXPECT_TRUE(posted);
}

// On the data server a batch's landing and the next batch's begin are one wait, the writes of
// the batch sent with them; the last landing begins nothing.
TEST_F(ServerStore, ABatchLandsAndTheNextBeginsInOneWait) {
    auto& server = dynamic_cast<PostgresBackend&>(db->backend());
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "A0", 0, "Before"));
    BatchedFrames batch(*db, {1, hours(1), true});
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(batch.beginUnit());
        f.clear();
        f.rec.CODE = "A0";
        ASSERT_TRUE(f.get(BY_CODE));
        f.rec.AMOUNT = i;
        ASSERT_TRUE(f.put());   // deferred: it goes with the landing
        const auto before = server.traffic().waits;
        ASSERT_TRUE(batch.endUnit());
        EXPECT_EQ(server.traffic().waits - before, 1) << "landing " << i;
        EXPECT_TRUE(batch.open());
        EXPECT_TRUE(db->inTransaction());
    }
    const auto before = server.traffic().waits;
    ASSERT_TRUE(batch.finish());
    EXPECT_EQ(server.traffic().waits - before, 1);
    EXPECT_FALSE(db->inTransaction());
    auto other = openDb();
    ASSERT_TRUE(other);
    ItemFile theirs(*other);
    theirs.clear();
    theirs.rec.CODE = "A0";
    ASSERT_TRUE(theirs.get(BY_CODE));
    EXPECT_EQ(theirs.rec.AMOUNT, 3);
}

}  // namespace
}  // namespace tova::store::testing
