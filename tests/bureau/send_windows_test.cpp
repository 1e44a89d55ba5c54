// The bureau's menu procedures offscreen, through the workstation's bureau and log-in key:
// Send Batch File and Re-send Batch with their windows and previews, the three bulk utilities,
// and the workspace's closure of a sale.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "bureau/bureau_clock.h"
#include "bureau/bureau_export.h"
#include "bureau/bureau_login.h"
#include "bureau/queue_rows.h"
#include "bureau/ui/bureau_utility_windows.h"
#include "bureau/ui/bureau_windows.h"
#include "bureau_branch_fixture.h"
#include "bureau_test_support.h"
#include "core/ui_support.h"
#include "store/file.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;
using tova::core::testing::whenModal;

namespace {

// Acts on the first modal window of the class once it is up (modal progress windows before
// it are passed over).
void whenWindow(const char* className, std::function<void(QWidget*)> act) {
    // The watch serves one window, so a window of another class sets it again and the wait goes
    // on. Both captures are copies, because the handler runs after whenWindow has returned.
    whenModal([className, act](QWidget* w) {
        if (!w->inherits(className)) return whenWindow(className, act);
        act(w);
    });
}

struct SendWindows : ::testing::Test {
    // Declaration order matters: work is built from tmp.path, and members are destroyed in
    // reverse, so the settings, the probe and the database go before the temporary folder they
    // were made in.
    test::TempFolder tmp;
    fs::path work = tmp.path / "PUBLIC" / "PLEXA";
    Session session;
    std::unique_ptr<store::Database> db;
    // Takes db while the pointer is still null; SetUp fills that same pointer later, so the probe
    // has to refer to the member itself.
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    ScriptedPrompter prompter;
    std::string key = newSecretKey().reveal();
    std::unique_ptr<WorkstationSettings> settings;

    void SetUp() override {
        core::testing::app();
        // An ASSERT inside a helper leaves just the helper, so the wrapper is what stops SetUp
        // when the session or the database fails to start.
        ASSERT_NO_FATAL_FAILURE(test::startBranchSession(session, work, clockCount(9, 30, 15)));
        ASSERT_NO_FATAL_FAILURE(test::openBranchWithLogin(db, work, key));
        settings = std::make_unique<WorkstationSettings>(tmp.path / "settings");
        ASSERT_TRUE(settings->setValue("Bureau", "SimulatorFolder", (tmp.path / "bureau").string()));
        // Must be the key that openBranchWithLogin was given, since the procedures read the
        // branch's log-in through it.
        ASSERT_TRUE(settings->setSecret("Bureau", "PinKey", Secret(key)));
        // This simulator is gone when SetUp ends. The log-in rule and the next job number reach
        // the windows through the folder, which SimulatorFolder names as well.
        Simulator bureau(tmp.path / "bureau", sessionClock(session));
        bureau.requireLogin("ABC123-1", "s3cret", "ABC123");
        bureau.setNextJob(4711);

        // The row waiting to be sent. The tests follow its JOBID to see which job took it.
        store::File<rec::C5REG_PA> pay(*db);
        startRow(pay.rec, session.today(), session.clock());
        pay.rec.IDENTITY_NUMBER = "8001015009087";
        ASSERT_TRUE(pay.add());
    }
    tova::ui::WindowContext context() { return {.db = *db, .session = session, .prompter = prompter, .settings = settings.get()}; }
    std::int32_t paymentJob() {
        // A new file object on each call reads from the first row again, so a job number changed
        // by a procedure is seen. EXPECT is used because ASSERT cannot return from a function with
        // a result.
        store::File<rec::C5REG_PA> pay(*db);
        EXPECT_TRUE(pay.setFileOrder() && pay.next());
        return pay.rec.JOBID;
    }
};

TEST_F(SendWindows, SendThenResendThroughTheMenuProcedures) {
    auto ctx = context();
    int previews = 0;
    // The answer and the preview watch are set before the call, which does not return until its
    // modal windows are closed.
    prompter.answer(1);   // connected
    whenWindow("tova::ui::ReportPreview", [&](QWidget* w) { ++previews, w->close(); });
    bureau::ui::Comp_Send_Batch(ctx);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Enquiry: Are you connected to the internet?",
                                                          "CompuScan Job ID: Job ID 4711 successful"}));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(paymentJob(), 4711);
    // The name is the date followed by the time with no leading zero on the hour: 15 April 2024 at
    // 9:30:15 gives 2024041593015, while ten o'clock below gives 20240415100000.
    EXPECT_TRUE(fs::exists(work / "2024041593015.txt"));

    // Re-send job 4711 chosen in "Select Job ID": the row moves to the new job.
    session.fixedClock = clockCount(10, 0, 0);
    // Empties the record of the first send, so that the comparison of the whole list below covers
    // the re-send alone.
    prompter.shown.clear();
    prompter.answer(1);
    whenWindow("tova::bureau::ui::SelectJobWindow", [&](QWidget* w) {
        // The cast holds because whenWindow has already matched the class name.
        auto* window = static_cast<bureau::ui::SelectJobWindow*>(w);
        window->jobEntry()->setText("4711");
        // Set before the click, while the job window is still up, so the preview that follows
        // already has its handler.
        whenWindow("tova::ui::ReportPreview", [&](QWidget* p) { ++previews, p->close(); });
        window->processButton()->click();
    });
    bureau::ui::Comp_Resend_Batch(ctx);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Enquiry: Are you connected to the internet?",
                                                          "CompuScan Job ID: Job ID 4712 successful"}));
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(paymentJob(), 4712);
    EXPECT_TRUE(fs::exists(work / "20240415100000.txt"));

    // Cancelled in "Select Job ID": nothing sent, no preview.
    prompter.shown.clear();
    prompter.answer(1);
    whenWindow("tova::bureau::ui::SelectJobWindow", [](QWidget* w) { w->close(); });
    bureau::ui::Comp_Resend_Batch(ctx);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Enquiry: Are you connected to the internet?"});
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(paymentJob(), 4712);
}

TEST_F(SendWindows, TheBulkUtilitiesAndTheWorkspaceClosure) {
    {
        // The inner block closes both files before the utilities open their own.
        store::File<rec::CLIENT> c(*db);
        c.rec.CLIENT_ID = "ABC0000123";
        c.rec.ID_NUMBER = "8001015009087";
        c.rec.SURNAME = "Dlamini";
        c.rec.ST_MFRC_REG = "REG1";
        ASSERT_TRUE(c.addNumbered(rec::CLIENT::Key::BY_NUMBER));
        store::File<rec::LOANS> l(*db);
        l.rec.CLIENT_ID = "ABC0000123";
        l.rec.LOAN_NO = 1;
        l.rec.LOAN_TYPE = "Short Term";
        l.rec.LOAN_DATE = dayNumber(2024, 1, 1);
        l.rec.WRITEOFF_AMOUNT = 1;
        // Granted and repaid are both 1000, which makes this the paid-up loan the closure utility
        // looks for.
        l.rec.LOAN_GRANTED = l.rec.AMOUNT_REPAID = 1000;
        l.rec.MFRC_REG = "REG1";
        ASSERT_TRUE(l.add());
    }
    auto ctx = context();
    bureau::ui::Comp_Register_All(ctx);
    store::File<rec::C5REG_TE> phones(*db);
    EXPECT_EQ(phones.count(), 3);

    bureau::ui::Comp_Loan_Closures(ctx);
    store::File<rec::C5REG_P1> finals(*db);
    EXPECT_EQ(finals.count(), 1);

    bureau::ui::Comp_Export(ctx);
    // Looks at the last message alone, since the prompter still holds whatever the earlier
    // utilities showed.
    EXPECT_EQ(prompter.texts().back(),
              "CompuScan file: This process will produce a \"CompExp.CSV\" file. Please e-mail this file to CompuScan");
    // The comparison is of the whole file: one client gives one line with no heading, and empty
    // fields keep their quotes.
    EXPECT_EQ(test::readFile(work / kExportFileName),
              "\"ABC123\",\"ABC0000123\",\"AB\",\"Dlamini\",\"8001015009087\",\"N\",\"\",\"\",\"\",\"\"\r\n");
    store::File<rec::C5NLR_LC> closures(*db);
    EXPECT_EQ(closures.count(), 1);   // the paid-up loan closes

    tova::ui::WindowContext action{*db, session, prompter};
    // action.sale is still unset here, so the closure count must stay at 1.
    EXPECT_EQ(bureau::ui::closeSaleFromWorkspace(action), workspace::ui::After::Nothing);   // no sale: nothing
    EXPECT_EQ(closures.count(), 1);
    store::File<rec::LOANS> l(*db);
    ASSERT_TRUE(l.setFileOrder() && l.next());
    action.sale = l.rec;
    prompter.answer(2);   // "&Closed"
    bureau::ui::closeSaleFromWorkspace(action);
    // The sale already has a closure row from the utilities, yet the workspace adds another: 1
    // becomes 2.
    EXPECT_EQ(closures.count(), 2);
    EXPECT_EQ(prompter.shown.back().message.title, "Reason for Closure");
}

}  // namespace
