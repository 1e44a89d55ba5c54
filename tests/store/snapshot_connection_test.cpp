// A snapshot for a block that writes nothing, or only in frames of its own, kept on the data
// server by the block's own connection: no second connection is opened for it; a frame or a
// single write made inside it lands as it would outside, and the reads after it see the newest
// rows (another station's change that landed meanwhile included), never a row held from the
// moment before.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "store/read_snapshot.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

constexpr int kSnapshotItems = 60;   // several pages read ahead

std::string itemCode(int i) { return "C" + std::to_string(100 + i); }

class SnapshotConnection : public ServerStore {
protected:
    void SetUp() override {
        ServerStore::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The connections of this test's stations are told apart on the server by their name.
        application = "tova-" + schema;
        login.extra.emplace_back("application_name", application);
        db = openDb();
        ASSERT_TRUE(db) << lastStatus.text;
        ItemFile f(*db);
        for (int i = 0; i < kSnapshotItems; ++i) ASSERT_TRUE(addItem(f, itemCode(i), i, "N", 1.0));
    }

    // The server's connections of this test's stations.
    int connections() {
        PGconn* admin = TestServer::get().session();
        if (!admin) return -1;
        const char* values[] = {application.c_str()};
        PGresult* res = PQexecParams(admin, "SELECT count(*) FROM pg_stat_activity WHERE application_name = $1", 1,
                                     nullptr, values, nullptr, nullptr, 0);
        const int n = PQresultStatus(res) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(res, 0, 0)) : -1;
        PQclear(res);
        PQfinish(admin);
        return n;
    }

    // Every amount in key order, read through `f`.
    static std::vector<double> amounts(ItemFile& f) {
        std::vector<double> seen;
        EXPECT_TRUE(f.setFirst(BY_CODE));
        for (;;) {
            const ReadStatus st = f.next();
            if (!st) {
                EXPECT_EQ(st.code, Err::EndOfFile) << st.text;
                break;
            }
            seen.push_back(f.rec.AMOUNT);
        }
        return seen;
    }

    std::string application;
};

TEST_F(SnapshotConnection, ABlockThatWritesNothingReadsOnItsOwnConnection) {
    auto other = openDb();
    ASSERT_TRUE(other);
    const int before = connections();
    ASSERT_EQ(before, 2);
    ItemFile f(*db);
    {
        ReadSnapshot snapshot(*db, ReadSnapshot::Use::ReadsOnly);
        ASSERT_TRUE(snapshot.ok()) << snapshot.status().text;
        EXPECT_EQ(amounts(f), std::vector<double>(kSnapshotItems, 1.0));
        EXPECT_EQ(connections(), before) << "a second connection was opened for the snapshot";
        // Another station's change does not reach the block's reads.
        ItemFile g(*other);
        ASSERT_TRUE(g.setFirst(BY_CODE));
        ASSERT_TRUE(g.next());
        g.rec.AMOUNT = 2.0;
        ASSERT_TRUE(g.put());
        EXPECT_EQ(amounts(f), std::vector<double>(kSnapshotItems, 1.0));
    }
    std::vector<double> after(kSnapshotItems, 1.0);
    after[0] = 2.0;
    EXPECT_EQ(amounts(f), after);
}

// What the block writes inside the snapshot: each ends the snapshot's moment where it is made,
// and another station's change that lands before it or after it is read after it.
TEST_F(SnapshotConnection, AWriteInsideEndsTheMomentAndTheReadsAfterItSeeTheNewestRows) {
    enum class Write { FrameOfOwnChange, EmptyFrame, SingleWrite };
    const struct {
        Write write;
        bool otherFirst;   // the other station's change lands before the block's write, or after
        const char* name;
    } cases[] = {
        {Write::FrameOfOwnChange, true, "a frame that changes a row, after the other station's change"},
        {Write::FrameOfOwnChange, false, "a frame that changes a row, before the other station's change"},
        {Write::EmptyFrame, true, "a frame that writes nothing, after the other station's change"},
        {Write::EmptyFrame, false, "a frame that writes nothing, before the other station's change"},
        {Write::SingleWrite, true, "a single write, after the other station's change"},
        {Write::SingleWrite, false, "a single write, before the other station's change"},
    };
    auto other = openDb();
    ASSERT_TRUE(other);
    ItemFile f(*db), g(*other), w(*db);
    const auto setAmount = [](ItemFile& file, int row, double amount) {
        file.clear();
        file.rec.CODE = itemCode(row);
        ASSERT_TRUE(file.get(BY_CODE));
        file.rec.AMOUNT = amount;
        ASSERT_TRUE(file.put());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < kSnapshotItems; ++i) setAmount(g, i, 1.0);
        ReadSnapshot snapshot(*db, ReadSnapshot::Use::ReadsBetweenFrames);
        ASSERT_TRUE(snapshot.ok()) << snapshot.status().text;
        ASSERT_EQ(amounts(f), std::vector<double>(kSnapshotItems, 1.0));   // rows held ahead
        std::vector<double> expected(kSnapshotItems, 1.0);
        // Another station changes a row among the last held.
        const int changed = kSnapshotItems - 5;
        const auto otherChange = [&] {
            setAmount(g, changed, 2.0);
            expected[static_cast<std::size_t>(changed)] = 2.0;
        };
        if (c.otherFirst) otherChange();
        if (HasFatalFailure()) return;
        if (c.write == Write::EmptyFrame) {
            Transaction frame(*db);
            ASSERT_TRUE(frame.ok()) << frame.status().text;
            ASSERT_TRUE(frame.commit());
        } else {
            std::optional<Transaction> frame;
            if (c.write == Write::FrameOfOwnChange) {
                frame.emplace(*db);
                ASSERT_TRUE(frame->ok()) << frame->status().text;
            }
            setAmount(w, kSnapshotItems - 1, 3.0);
            if (frame) ASSERT_TRUE(frame->commit());
            expected[kSnapshotItems - 1] = 3.0;
            // Landed at once, for every station, while the block goes on.
            g.clear();
            g.rec.CODE = itemCode(kSnapshotItems - 1);
            ASSERT_TRUE(g.get(BY_CODE));
            EXPECT_EQ(g.rec.AMOUNT, 3.0);
        }
        if (!c.otherFirst) otherChange();
        if (HasFatalFailure()) return;
        f.clear();
        f.rec.CODE = itemCode(changed);
        ASSERT_TRUE(f.get(BY_CODE));
        EXPECT_EQ(f.rec.AMOUNT, 2.0) << "a row held from before the write was served after it";
        EXPECT_EQ(amounts(f), expected);
    }
}

}  // namespace
}  // namespace tova::store::testing
