// A read frame on the local store: the reads inside it see one moment while another station
// lands a change (and that station never waits for it); the change is seen once the frame
// ends; a write frame begun inside it works on the newest rows.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "store/read_frame.h"
#include "one_row_fixture.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// One row, C1 at 1.00, and another station's connection.
class ReadFrameTest : public OneRowAndAnotherStation {};

TEST_F(ReadFrameTest, KeepsOneMomentAndHoldsNoWriterOff) {
    {
        ReadFrame frame(*db);
        EXPECT_EQ(amountOf(*db, "C1"), 1.0);
        {
            ReadFrame inner(*db);   // nested: shares the outer frame and does not end it
        }
        landAmount(*other, "C1", 2.0);
        EXPECT_EQ(amountOf(*db, "C1"), 1.0) << "the second read saw another moment than the first";
    }
    EXPECT_EQ(amountOf(*db, "C1"), 2.0) << "the frame did not end with its scope";
    landAmount(*other, "C1", 3.0);
    EXPECT_EQ(amountOf(*db, "C1"), 3.0);
}

TEST_F(ReadFrameTest, AWriteFrameInsideItWritesOnTheNewestRows) {
    ReadFrame frame(*db);
    EXPECT_EQ(amountOf(*db, "C1"), 1.0);
    landAmount(*other, "C1", 2.0);
    {
        Transaction write(*db);
        ASSERT_TRUE(write.ok()) << write.status().text;
        ItemFile g(*db);
        g.clear();
        g.rec.CODE = "C1";
        ASSERT_TRUE(g.get(BY_CODE));
        EXPECT_EQ(g.rec.AMOUNT, 2.0) << "the write frame read the read frame's older row";
        g.rec.AMOUNT = 5.0;
        ASSERT_TRUE(g.put()) << "the write frame wrote from the read frame's older row";
        ASSERT_TRUE(write.commit());
    }
    EXPECT_EQ(amountOf(*other, "C1"), 5.0);
    landAmount(*other, "C1", 6.0);
    EXPECT_EQ(amountOf(*db, "C1"), 6.0) << "the reads after the write frame kept an old moment";
}

}  // namespace
}  // namespace tova::store::testing
