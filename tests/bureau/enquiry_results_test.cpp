// View Enquiry Results: the job's result page is looked for in the "Plexa" folder at the root
// of the installation drive and handed to the browser; an empty list opens nothing.

#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bureau/enquiry_results.h"
#include "bureau/ui/enquiry_results_window.h"
#include "bureau_test_support.h"
#include "core/session.h"
#include "core/ui_support.h"
#include "platform/bureau/browser.h"
#include "platform/prompter.h"
#include "store/file.h"
#include "ui/browse_window.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;

namespace tova::bureau::testing {
namespace {

class EnquiryResults : public ::testing::Test {
protected:
    test::TempFolder tmp;
    fs::path drive = tmp.path / "d";
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    Session session;
    ScriptedPrompter prompter;
    std::unique_ptr<WorkstationSettings> settings;
    RecordingBrowser browser;

    void SetUp() override {
        core::testing::app();
        // The program on drive D, its result pages in "plexa" (any spelling) at the root.
        fs::create_directories(drive / "PUBLIC" / "PLEXA");
        // A second folder beside PUBLIC, spelled in lower case. The page must be sought here and
        // not in the program's own PLEXA folder.
        fs::create_directories(drive / "plexa");
        std::ofstream(drive / "PUBLIC" / "PLEXA" / "TOVA.EXE") << "x";
        store::Status st;
        db = store::Database::open(drive / "PUBLIC" / "PLEXA", "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        // The session's only hint of where the program lives; INSTALL_DRIVE is not set here and is
        // expected to be filled in by the call under test.
        session.WORK_FOLDER = drive / "PUBLIC" / "PLEXA";
        settings = std::make_unique<WorkstationSettings>(tmp.path / "settings");
        ASSERT_TRUE(settings->setDrive('D', drive));
    }
};

TEST_F(EnquiryResults, TheJobsMenuPageOfThePlexaFolderIsOpened) {
    rec::C5JOBID job;
    job.JOB_ID = 47;
    job.DATE_SENT = dayNumber(2024, 5, 7);
    // The name joins the sending date as year, month and day with the job number: 7 May 2024 and
    // job 47 give 20240507 and 47, the job number without leading zeros.
    EXPECT_EQ(enquiryMenuPageName(job), "ENQ_20240507_47_MENU.HTML");
    ASSERT_TRUE(viewEnquiryInfo(session, prompter, DriveMap::fromSettings(*settings), browser, job));
    EXPECT_EQ(session.INSTALL_DRIVE, "D:\\");
    ASSERT_EQ(browser.opened.size(), 1u);
    // The expected path keeps the folder's spelling on disk, "plexa".
    EXPECT_EQ(browser.opened[0], drive / "plexa" / "ENQ_20240507_47_MENU.HTML");
}

TEST_F(EnquiryResults, TheButtonShowsTheHighlightedJobAndNothingForAnEmptyList) {
    ui::WindowContext ctx{.db = *db, .session = session, .prompter = prompter, .settings = settings.get()};
    // The empty list has to come first, because the job added in the second pass stays in the
    // database.
    for (bool withJob : {false, true}) {
        if (withJob) {
            store::File<rec::C5JOBID> jobs(*db);
            jobs.clear();
            jobs.rec.JOB_ID = 12;
            jobs.rec.DATE_SENT = dayNumber(2024, 2, 15);
            ASSERT_TRUE(jobs.add());
        }
        // Set up before the window is opened: the callback presses the button and closes the list,
        // which lets Comp_View_Enq return.
        core::testing::whenModal([](QWidget* w) {
            auto* list = qobject_cast<tova::ui::BrowseWindow*>(w);
            ASSERT_TRUE(list);
            EXPECT_EQ(list->windowTitle(), "View Enquiry Results");
            for (auto* b : list->findChildren<QPushButton*>())
                if (b->text() == "&View Enquiry Info") b->click();
            list->closeList();
        });
        ui::Comp_View_Enq(ctx, &browser);
        // The recorder is not cleared between passes, so the count runs on: 0 after the empty
        // list, 1 after the list with the job.
        EXPECT_EQ(browser.opened.size(), withJob ? 1u : 0u);
    }
    EXPECT_EQ(browser.opened.back().filename(), "ENQ_20240215_12_MENU.HTML");
}

}  // namespace
}  // namespace tova::bureau::testing
