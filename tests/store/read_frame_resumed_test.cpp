// A read frame on the local store, and a snapshot kept on the block's own connection, across a
// write frame begun inside them: the write frame reads and writes the newest rows; once it
// ends (landed or rolled back) the reads see the newest data, its own rows included, and
// share that moment again while another station lands a change; the change is seen once the
// frame or snapshot ends.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "store/read_frame.h"
#include "store/read_snapshot.h"
#include "one_row_fixture.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

class ReadFrameResumedTest : public OneRowAndAnotherStation {};

TEST_F(ReadFrameResumedTest, TheReadsAfterAWriteFrameShareTheNewestMoment) {
    enum class Hold { ReadFrame, SnapshotBetweenFrames, SnapshotReadsOnly };
    struct Case {
        const char* name;
        Hold hold;
        bool land;       // the write frame inside lands, or is rolled back
        double after;    // what the reads after it see
    };
    const Case cases[] = {
        {"read frame, write landed", Hold::ReadFrame, true, 5.0},
        {"read frame, write rolled back", Hold::ReadFrame, false, 2.0},
        {"snapshot between frames, write landed", Hold::SnapshotBetweenFrames, true, 5.0},
        {"snapshot between frames, write rolled back", Hold::SnapshotBetweenFrames, false, 2.0},
        {"snapshot for reads only, write landed", Hold::SnapshotReadsOnly, true, 5.0},
    };
    double amount = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::optional<ReadFrame> frame;
            std::optional<ReadSnapshot> snapshot;
            if (c.hold == Hold::ReadFrame)
                frame.emplace(*db);
            else
                snapshot.emplace(*db, c.hold == Hold::SnapshotBetweenFrames ? ReadSnapshot::Use::ReadsBetweenFrames
                                                                           : ReadSnapshot::Use::ReadsOnly);
            if (snapshot) ASSERT_TRUE(snapshot->ok()) << snapshot->status().text;
            EXPECT_EQ(amountOf(*db, "C1"), amount);
            landAmount(*other, "C1", 2.0);
            if (HasFatalFailure()) return;
            EXPECT_EQ(amountOf(*db, "C1"), amount) << "the reads before the write frame saw two moments";

            landAmount(*db, "C1", 5.0, c.land);
            if (HasFatalFailure()) return;
            EXPECT_EQ(amountOf(*db, "C1"), c.after) << "the reads after the write frame kept an old moment";
            landAmount(*other, "C1", 7.0);
            if (HasFatalFailure()) return;
            EXPECT_EQ(amountOf(*db, "C1"), c.after) << "the reads after the write frame saw two moments";
        }
        EXPECT_EQ(amountOf(*db, "C1"), 7.0) << "the frame did not end with its scope";
        landAmount(*other, "C1", 1.0);
        if (HasFatalFailure()) return;
        amount = 1.0;
    }
}

}  // namespace
}  // namespace tova::store::testing
