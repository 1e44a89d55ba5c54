// Writes inside a frame whose answers nothing waits on: on the data server they go out with the
// frame's next statement that waits, yet a row another station changed and a unique key's
// clash are still refused, and the frame lands nothing of the unit that failed.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "store/batched_frames.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

class DeferredWrites : public BothStores {
protected:
    // Items A.. with amount 0.
    void addItems(const std::string& codes) {
        ItemFile f(*db);
        int n = 0;
        for (char c : codes) ASSERT_TRUE(addItem(f, std::string(1, c), ++n, std::string("Item ") + c));
    }
    // Sets the amount of the item with the code through a get and a put.
    Status setAmount(ItemFile& f, const std::string& code, double amount) {
        f.clear();
        f.rec.CODE = code;
        if (auto st = f.get(BY_CODE); !st) return st;
        f.rec.AMOUNT = amount;
        return f.put();
    }
    // Code -> amount of every item, read by a fresh connection.
    std::map<std::string, double> amounts() {
        auto other = openDb();
        std::map<std::string, double> out;
        if (!other) return out;
        ItemFile f(*other);
        if (!f.setFirst(BY_CODE)) return out;
        while (f.next()) out[f.rec.CODE.str()] = f.rec.AMOUNT;
        return out;
    }
};

// The row is read before another station changes it; its change then fails with the frame's
// other writes around it (on the server, at the end of the unit that made it at the latest).
TEST_P(DeferredWrites, ARowAnotherStationChangedIsRefusedAndItsUnitLandsNothing) {
    struct Case {
        const char* name;
        bool units;                              // each change in an inner frame of its own
        std::map<std::string, double> expected;  // after the frame
    };
    for (const Case& c : {Case{"one frame", false, {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 50}}},
                          Case{"a unit each", true, {{"A", 1}, {"B", 1}, {"C", 0}, {"D", 1}, {"E", 50}}}}) {
        SCOPED_TRACE(c.name);
        {
            ItemFile f(*db);
            ASSERT_TRUE(f.empty());
        }
        addItems("ABCDE");
        ItemFile stale(*db);
        stale.clear();
        stale.rec.CODE = "E";
        ASSERT_TRUE(stale.get(BY_CODE));
        {
            auto station = openDb();
            ASSERT_TRUE(station);
            ItemFile theirs(*station);
            ASSERT_TRUE(setAmount(theirs, "E", 50));
        }

        ItemFile f(*db);
        Status failed;
        {
            Transaction frame(*db);
            ASSERT_TRUE(frame.ok());
            // A unit: the change of one row, then (in its own frame) the stale row's with C's.
            auto unit = [&](const std::function<Status()>& work) {
                if (!c.units) return work();
                Transaction inner(*db);
                if (!inner.ok()) return inner.status();
                Status st = work();
                return st ? inner.commit() : st;
            };
            ASSERT_TRUE(unit([&] { return setAmount(f, "A", 1); }));
            ASSERT_TRUE(unit([&] { return setAmount(f, "B", 1); }));
            failed = unit([&] {
                if (auto st = setAmount(f, "C", 1); !st) return st;
                stale.rec.AMOUNT = 7;
                return stale.put();
            });
            if (c.units) {
                EXPECT_EQ(failed.code, Err::Changed) << failed.detail;
                ASSERT_TRUE(unit([&] { return setAmount(f, "D", 1); }));
                const Status landed = frame.commit();
                EXPECT_TRUE(landed) << landed.detail;
            } else {
                // On the server the stale change fails the next statement that waits: D's read.
                if (failed) failed = setAmount(f, "D", 1);
                if (failed) failed = frame.commit();
                EXPECT_EQ(failed.code, Err::Changed) << failed.detail;
            }
        }
        EXPECT_EQ(amounts(), c.expected);
    }
}

// A change that would give a row another row's unique key is refused at once, and the frame
// goes on with its other writes, deferred before and after it.
TEST_P(DeferredWrites, AUniqueKeysClashIsRefusedAtOnceAndTheFrameGoesOn) {
    addItems("ABCD");
    ItemFile f(*db), moved(*db);
    Transaction frame(*db);
    ASSERT_TRUE(frame.ok());
    ASSERT_TRUE(setAmount(f, "A", 1));
    moved.clear();
    moved.rec.CODE = "B";
    ASSERT_TRUE(moved.get(BY_CODE));
    moved.rec.CODE = "C";
    moved.rec.AMOUNT = 9;
    const Status clash = moved.put();
    EXPECT_EQ(clash.code, Err::DupKey) << clash.detail;
    EXPECT_EQ(clash.key, "Itm:By_Code");
    ASSERT_TRUE(setAmount(f, "D", 1));
    const Status landed = frame.commit();
    ASSERT_TRUE(landed) << landed.detail;
    EXPECT_EQ(amounts(), (std::map<std::string, double>{{"A", 1}, {"B", 0}, {"C", 0}, {"D", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Stores, DeferredWrites, ::testing::Values(Where::Local, Where::Server), whereName);

// The waits a frame's writes cost on the server: none of their own. A walk changes every row
// it reads (whole, or the fields it read); the frame waits as often as the same walk that
// changes nothing, and the fields it did not read keep their values.
TEST_F(ServerStore, AFramesChangesOfRowsItReadCostNoWaitOfTheirOwn) {
    ItemFile f(*db);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(addItem(f, "I" + std::to_string(100 + i), i, "Name " + std::to_string(i)));
    struct Case {
        const char* name;
        bool inPart;  // the walk reads CODE and AMOUNT only, and writes them back
        bool change;
    };
    std::map<std::string, ServerTraffic> cost;
    // Twice: the first round prepares the connection's statements, the second is counted.
    const Case cases[] = {Case{"whole, read", false, false}, Case{"whole, changed", false, true},
                          Case{"in part, read", true, false}, Case{"in part, changed", true, true}};
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ItemFile walk(*db);
            if (c.inPart) ASSERT_TRUE(walk.readFields({"CODE", "AMOUNT"}));
            const ServerTraffic before = db->backend().traffic();
            {
                Transaction frame(*db);
                ASSERT_TRUE(frame.ok());
                ASSERT_TRUE(walk.setFirst(BY_CODE));
                while (walk.next()) {
                    if (!c.change) continue;
                    walk.rec.AMOUNT += 1;
                    ASSERT_TRUE(c.inPart ? walk.putFieldsRead() : walk.put());
                }
                ASSERT_TRUE(frame.commit());
            }
            const ServerTraffic after = db->backend().traffic();
            cost[c.name] = {after.waits - before.waits, after.statements - before.statements};
        }
    }
    EXPECT_EQ(cost["whole, changed"].waits, cost["whole, read"].waits);
    EXPECT_EQ(cost["in part, changed"].waits, cost["in part, read"].waits);
    // The changes of the same fields go together, not one statement a change.
    EXPECT_LE(cost["in part, changed"].statements, cost["in part, read"].statements + 4);

    // Each row changed four times, its name (never read in part) as it was.
    ItemFile check(*db);
    ASSERT_TRUE(check.setFirst(BY_CODE));
    int rows = 0;
    while (check.next()) {
        EXPECT_EQ(check.rec.AMOUNT, 4) << check.rec.CODE.str();
        EXPECT_EQ(check.rec.NAME.str(), "Name " + std::to_string(rows));
        ++rows;
    }
    EXPECT_EQ(rows, 40);
}

// A change the frame has not yet sent still loses nothing to another station: that station's
// single write takes the frame lock beside the frames, so it waits for the frame and is refused
// as busy while the frame holds; once the frame has landed, its write of the row it read before
// the frame is refused as a row another station changed. The frame lands whole.
TEST_F(ServerStore, AChangeNotYetSentLosesNothingToAnotherStationsSingleWrite) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "R1", 1, "Row"));
    ASSERT_TRUE(addItem(f, "R2", 2, "Row"));
    auto second = openDb();
    ASSERT_TRUE(second);
    second->backend().setBusyWait(std::chrono::milliseconds(300));
    ItemFile g(*second);
    g.clear();
    g.rec.CODE = "R1";
    ASSERT_TRUE(g.get(BY_CODE));
    {
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (const char* code : {"R2", "R1"}) {
            f.clear();
            f.rec.CODE = code;
            ASSERT_TRUE(f.get(BY_CODE));
            f.rec.NAME = "Frame's";
            ASSERT_TRUE(f.put());
        }
        g.rec.NAME = "Theirs";
        EXPECT_EQ(g.put().code, Err::Busy) << "the single write waits for the frame";
        ASSERT_TRUE(frame.commit());
    }
    EXPECT_EQ(g.put().code, Err::Changed) << "the row changed since that station read it";
    for (const char* code : {"R1", "R2"}) {
        f.clear();
        f.rec.CODE = code;
        ASSERT_TRUE(f.get(BY_CODE));
        EXPECT_EQ(f.rec.NAME.str(), "Frame's") << code << ": the frame landed whole";
    }
}

}  // namespace
}  // namespace tova::store::testing
