// A full disk, a drive that fails a read or write and an open the system refuses, met below
// the store (in its files on the drive): each is told as what it is, never as a damaged data
// file or a wrong password, and the data file is whole once the drive is fixed.

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/prompter.h"
#include "store/error_report.h"
#include "store/maintenance.h"
#include "store/store_fixture.h"
#include "support/faulty_files.h"

namespace tova::store::testing {
namespace {

class DriveFaultTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ItemFile f(*db);
        Transaction frame(*db);
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(addItem(f, "C" + std::to_string(i), i, "Name of item"));
        ASSERT_TRUE(frame.commit());
        // Connections opened from here on go through the faulty layer.
        db.reset();
        (void)test::faultyFiles();
    }

    // The data opens, has every item, is not marked damaged and checks clean.
    void expectWhole() {
        auto opened = openDb();
        ASSERT_TRUE(opened) << lastStatus.text << ": " << lastStatus.detail;
        EXPECT_FALSE(opened->damaged());
        ItemFile f(*opened);
        EXPECT_EQ(f.count(), 300);
        std::string answer;
        EXPECT_TRUE(integrityCheck(*opened, answer));
        EXPECT_EQ(answer, "ok");
        opened->waitForPageCheck();
        EXPECT_FALSE(opened->damaged());
    }
};

TEST_F(DriveFaultTest, OpeningOnAFullOrFailingDriveIsToldAsWhatItIs) {
    auto& files = test::faultyFiles();
    struct Case {
        const char* what;
        bool open;             // the open of the file is refused (else its writes fail)
        const char* file;      // the end of the file's path
        int error;
        Err expected;
        const char* text;
    };
    const Case cases[] = {
        // Opening sets up the shared-memory file beside the data, which takes a write.
        {"disk full", false, "tova-data.db-shm", ENOSPC, Err::DiskFull, "Disk Full"},
        {"drive fails a write", false, "tova-data.db-shm", EIO, Err::IoFault, "Disk Read Or Write Fault"},
        {"data file refused", true, "tova-data.db", EACCES, Err::AccessDenied, "Access Denied"},
        {"log refused", true, "tova-data.db-wal", EACCES, Err::AccessDenied, "Access Denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto fault = c.open ? files.refuseOpens(test::pathEndsWith(c.file), c.error)
                                : files.failWrites(test::pathEndsWith(c.file), c.error);
            EXPECT_FALSE(openDb());
            EXPECT_GT(files.refused(), 0);
            EXPECT_EQ(lastStatus.code, c.expected) << lastStatus.detail;
            EXPECT_EQ(lastStatus.text, c.text);
        }
        // The drive is fixed: the same file opens and checks clean.
        expectWhole();
    }
}

TEST_F(DriveFaultTest, APostingTheDriveRefusesIsNamedInTheFileErrorReport) {
    db = openDb();
    ASSERT_TRUE(db);
    auto& files = test::faultyFiles();
    struct Case {
        int error;
        const char* report;
    };
    for (const Case& c : {Case{ENOSPC, "Corruption Dedected: Please run \"Qrevon.EXE\"for file ITEM. Error is Disk Full"},
                          Case{EIO, "Corruption Dedected: Please run \"Qrevon.EXE\"for file ITEM. Error is Disk Read "
                                    "Or Write Fault"}}) {
        SCOPED_TRACE(c.error);
        ItemFile f(*db);
        Status refused;
        {
            auto fault = files.failWrites(test::pathEndsWith("tova-data.db-wal"), c.error);
            refused = addItem(f, "NEW", 1000, "Never written");
            EXPECT_GT(files.refused(), 0);
        }
        ScriptedPrompter prompter;
        EXPECT_FALSE(reportFileError(prompter, "ITEM", refused));
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.report});
        EXPECT_FALSE(db->damaged());
        EXPECT_EQ(f.count(), 300);
    }
    db.reset();
    expectWhole();
}

}  // namespace
}  // namespace tova::store::testing
