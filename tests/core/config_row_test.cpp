// The one reader of the configuration row tells the row, an empty file and a failed read apart,
// so that no reader takes a failed read for a VAT rate of 0 or a blank branch.

#include "core/config_row.h"

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "support/fault_backend.h"

namespace tova::core {
namespace {

class ConfigRowTest : public testing::CoreTest {};

TEST_F(ConfigRowTest, ReadsTheRowTellsAnEmptyFileAndAFailedRead) {
    installWork();
    rec::CONFIG cfg;
    auto st = core::readConfig(*db, cfg);
    ASSERT_EQ(st.found(), store::Found::Row) << st.text;
    EXPECT_EQ(cfg.VATRATE, 15);
    EXPECT_EQ(cfg.BRANCH_ID, "0001");

    // Every page read of the read failed in turn: a failure every time, never a row read as blank.
    auto& faults = test::injectFaults(*db);
    for (int nth = 1;; ++nth) {
        faults.failAt(test::FaultBackend::Op::Fetch, nth, test::FaultBackend::Fault::IoError);
        st = core::readConfig(*db, cfg);
        if (!faults.fired()) {
            EXPECT_EQ(st.found(), store::Found::Row);
            EXPECT_GT(nth, 1) << "no page read of the configuration was failed";
            break;
        }
        SCOPED_TRACE(nth);
        EXPECT_TRUE(st.failed());
        EXPECT_EQ(cfg.VATRATE, 0);
    }
    faults.clear();

    store::File<rec::CONFIG> config(*db);
    ASSERT_TRUE(config.setFileOrder());
    ASSERT_TRUE(config.next());
    ASSERT_TRUE(config.del());
    cfg.VATRATE = 15;
    st = core::readConfig(*db, cfg);
    EXPECT_EQ(st.found(), store::Found::NoRow);
    EXPECT_FALSE(st.failed());
    EXPECT_EQ(cfg.VATRATE, 0);
}

}  // namespace
}  // namespace tova::core
