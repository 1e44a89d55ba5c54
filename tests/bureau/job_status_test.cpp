// Request Job Status end to end against the local bureau: a sent batch whose job is ready is
// fetched and posted once; a job not yet ready, or one the bureau answers with an error, stays
// unanswered and the user is told with the bureau's text.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bureau/batch_send.h"
#include "bureau/bureau_clock.h"
#include "bureau/bureau_login.h"
#include "bureau/job_status.h"
#include "bureau/jobs.h"
#include "bureau/ui/job_status_window.h"
#include "bureau/queue_rows.h"
#include "bureau_branch_fixture.h"
#include "bureau_test_support.h"
#include "core/ui_support.h"
#include "core/session.h"
#include "platform/bureau/simulator.h"
#include "platform/report_output.h"
#include "store/file.h"
#include "store/remote_table.h"
#include "support/fault_backend.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;

namespace {

struct JobStatus : ::testing::Test {
    test::TempFolder tmp;
    fs::path work = tmp.path / "PUBLIC" / "PLEXA";
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    std::unique_ptr<store::RemoteTable> log;
    std::string key = newSecretKey().reveal();
    Simulator bureau{tmp.path / "bureau", sessionClock(session)};
    ScriptedPrompter prompter;
    DriveMap drives;
    std::vector<std::string> windows;   // captions opened, in order

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::startBranchSession(session, work, clockCount(9, 30, 15)));
        ASSERT_NO_FATAL_FAILURE(test::openBranchWithLogin(db, work, key));
        store::Status st;
        log = store::RemoteTable::open("DRIVER=SQLite3;Database=" + (tmp.path / "resp.db").string() + ";Timeout=2000",
                                       rec::C5Resp::def(), st);
        ASSERT_TRUE(log) << st.detail;
        bureau.requireLogin("ABC123-1", "s3cret", "ABC123");
        bureau.setNextJob(4711);
    }

    // Queues one loan registration and sends it as a batch; the job the bureau took.
    void sendRegistration() {
        store::File<rec::C5NLR_LR> f(*db);
        startRow(f.rec, session.today(), session.clock());
        f.rec.CLIENT_ID = "C1";
        f.rec.LOAN_TYPE1 = "Short Term";
        f.rec.LOAN_NO = 3;
        f.rec.ACCOUNT_NO = "8001015009087";
        f.rec.LOAN_TYPE = "S";
        f.rec.TOTAL_AMOUNT_REPAYABLE = 1445;
        ASSERT_TRUE(addQueueRow(f, *session.stamps));
        prompter.answer(1);
        BureauRun r{*db, session, prompter, bureau, drives, key};
        report::RecordingReportOutput output;
        Comp_Send_Batch(r, [] { return std::make_unique<NullProgress>(); }, output);
        prompter.shown.clear();
    }

    // The run as the program makes it, the clean-up agreed to.
    void requestStatus() {
        prompter.answer(1).answer(1);   // connected; clean up
        runRequest();
    }
    void runRequest() {
        BureauRun r{*db, session, prompter, bureau, drives, key};
        ResponseContext ctx{*db, *log, *session.stamps, session.today(), session.clock(), "BR01",
                            test::noLoanWrittenOff()};
        BureauSteps steps(r, ctx, output, [] { return std::make_unique<NullProgress>(); }, nullptr);
        Comp_Job_Status(r, steps, [this](const std::string& caption, const std::string&) {
            windows.push_back(caption);
            return std::shared_ptr<void>();
        });
    }
    report::RecordingReportOutput output;

    // Closes the report preview once it opens (the progress windows before it are modal too).
    int previewsClosed = 0;
    int previewsToClose = 1;
    void closePreviewWhenShown() {
        tova::core::testing::whenModal([this](QWidget* w) {
            if (!w->inherits("tova::ui::ReportPreview")) return closePreviewWhenShown();
            ++previewsClosed;
            w->close();
            if (previewsClosed < previewsToClose) closePreviewWhenShown();
        });
    }

    rec::C5JOBID job() {
        store::File<rec::C5JOBID> f(*db);
        EXPECT_TRUE(f.setFileOrder());
        EXPECT_TRUE(f.next());
        return f.rec;
    }

    int results() {
        store::File<rec::C5ERROR> f(*db);
        int n = 0;
        if (f.setFileOrder())
            while (f.next()) ++n;
        return n;
    }

    // Every message but the questions, as "title: text".
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& shown : prompter.shown)
            if (shown.message.buttons.size() < 2) out.push_back(shown.message.title + ": " + shown.message.text);
        return out;
    }
};

TEST_F(JobStatus, AReadyJobIsFetchedAndPostedOnce) {
    sendRegistration();
    ASSERT_EQ(job().JOB_ID, 4711);
    requestStatus();
    EXPECT_EQ(messages(), std::vector<std::string>{"CompuScan Confirmation: Complete transaction successful. Job ID 4711"});
    EXPECT_EQ(windows, (std::vector<std::string>{"Connected to CompuScan", "Request successful"}));
    EXPECT_EQ(job().DATE_REC, session.today());
    EXPECT_EQ(job().PROCESSED, 1);
    EXPECT_EQ(session.CS_JOBID, 4711);
    EXPECT_EQ(results(), 1);

    // Received: the next run does not ask about it again and posts nothing more.
    prompter.shown.clear();
    windows.clear();
    bureau.scriptStatus(code::Ready);
    requestStatus();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(windows, std::vector<std::string>{"Connected to CompuScan"});
    EXPECT_EQ(results(), 1);
}

TEST_F(JobStatus, TwoReadyJobsAreHandledInStoredOrder) {
    sendRegistration();
    sendRegistration();
    requestStatus();
    EXPECT_EQ(messages(), (std::vector<std::string>{"CompuScan Confirmation: Complete transaction successful. Job ID 4711",
                                                    "CompuScan Confirmation: Complete transaction successful. Job ID 4712"}));
    EXPECT_EQ(windows, (std::vector<std::string>{"Connected to CompuScan", "Request successful", "Request successful"}));
    store::File<rec::C5JOBID> jobs(*db);
    ASSERT_TRUE(jobs.setFileOrder());
    while (jobs.next()) EXPECT_EQ(jobs.rec.PROCESSED, 1) << jobs.rec.JOB_ID;
    EXPECT_EQ(results(), 2);
    // Each job's results print on their own, after its posting.
    ASSERT_EQ(output.previewed.size(), 2u);
    const std::string first = report::pageText(output.previewed[0].pages.at(0));
    const std::string second = report::pageText(output.previewed[1].pages.at(0));
    EXPECT_NE(first.find(" 4711 "), std::string::npos) << first;
    EXPECT_EQ(first.find(" 4712 "), std::string::npos) << first;
    EXPECT_NE(second.find(" 4712 "), std::string::npos) << second;
    EXPECT_EQ(second.find(" 4711 "), std::string::npos) << second;
}

TEST_F(JobStatus, AJobNotYetReadyStaysUnanswered) {
    bureau.setReadyDelay(8640000);
    sendRegistration();
    requestStatus();
    EXPECT_EQ(messages(), std::vector<std::string>{"Status Notice: Job queued. Job ID 4711"});
    EXPECT_EQ(job().DATE_REC, 0);
    EXPECT_EQ(job().PROCESSED, 0);
    EXPECT_EQ(results(), 0);
}

TEST_F(JobStatus, FailuresAreReportedAndTheJobIsAskedAgain) {
    struct Case {
        std::int32_t status;
        std::int32_t response;   // scripted only after a ready status
        std::vector<std::string> shown;
        Icon icon;
    };
    const std::vector<Case> cases = {
        {-403, 0, {"Server Error: Invalid Username or Password. Job ID 4711"}, Icon::Question},
        {-202, 0, {"Status Error: Error connecting to server. Job ID 4711"}, Icon::Question},
        {6, 0, {"Status Notice: Job cancelled. Job ID 4711"}, Icon::Information},
        {7, 0, {}, Icon::None},
        {-100, 0, {}, Icon::None},
        {0, -209, {"Response Error: Timeout reached on request. Job ID 4711"}, Icon::Question},
        {0, -310, {"Server Error: Problems reading response file. Job ID 4711"}, Icon::Question},
        {0, -204, {"Response Error: Error unzipping data. Job ID 4711"}, Icon::Question},
        {0, -42, {}, Icon::None},
    };
    sendRegistration();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.response));
        prompter.shown.clear();
        bureau.scriptStatus(c.status);
        if (c.status == 0) bureau.scriptResponse(c.response);
        requestStatus();
        EXPECT_EQ(messages(), c.shown);
        if (!c.shown.empty()) EXPECT_EQ(prompter.shown.back().message.icon, c.icon);
        EXPECT_EQ(job().DATE_REC, 0);
        EXPECT_EQ(job().PROCESSED, 0);
    }
    EXPECT_EQ(results(), 0);
}

// A response file that cannot be read is named in one message box, its lines split by the
// box's own line break; the job waits to be asked again.
TEST_F(JobStatus, AnUnreadableResponseFileIsNamedInOneMessage) {
    sendRegistration();
    bureau.scriptResponseForm(Simulator::ResponseForm::Empty);
    requestStatus();
    const auto notice = std::find_if(prompter.shown.begin(), prompter.shown.end(),
                                     [](const auto& shown) { return shown.message.title == "Pipe file Error"; });
    ASSERT_NE(notice, prompter.shown.end());
    const std::string& text = notice->message.text;
    EXPECT_EQ(text.rfind("Pipe file not processed|" + responseFileName(job()) + ": ", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(results(), 0);
}

TEST_F(JobStatus, NotConnectedAsksNothing) {
    sendRegistration();
    prompter.answer(2);
    bureau.scriptStatus(-403);   // would be shown if the bureau were asked
    runRequest();
    EXPECT_EQ(messages(), std::vector<std::string>{"Connect Error: Please first connect to the internet before trying again"});
    EXPECT_EQ(job().PROCESSED, 0);
}

// The log-in is read before the bureau is asked: a read of MLCB that failed is told with the
// file-error report and the bureau is not asked (blank values would go out as the log-in); an
// empty MLCB gives blank values, and the bureau's answer to them is shown.
TEST_F(JobStatus, AFailedReadOfTheLogInAsksTheBureauNothing) {
    struct Case {
        const char* name;
        bool failRead;   // the read of MLCB fails; otherwise the file is emptied
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"MLCB cannot be read", true,
         {"Corruption Dedected: Please run \"Qrevon.EXE\"for file MLCB. Error is File System Error"}},
        {"MLCB is empty", false, {"Status Error: Some of the parameters are empty. Job ID 4711"}},
    };
    sendRegistration();
    auto& faults = test::injectFaults(*db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        if (!c.failRead) {
            store::File<rec::MLCB> mlcb(*db);
            ASSERT_TRUE(mlcb.setFileOrder());
            while (mlcb.next()) ASSERT_TRUE(mlcb.del());
        }
        prompter.answer(1).answer(1);   // connected; clean up
        BureauRun r{*db, session, prompter, bureau, drives, key};
        ResponseContext ctx{*db, *log, *session.stamps, session.today(), session.clock(), "BR01",
                            test::noLoanWrittenOff()};
        BureauSteps steps(r, ctx, output, [] { return std::make_unique<NullProgress>(); }, nullptr);
        // The log-in is the first read once "Connected to CompuScan" is open.
        Comp_Job_Status(r, steps, [&](const std::string& caption, const std::string&) {
            if (c.failRead && caption == "Connected to CompuScan")
                faults.failAt(test::FaultBackend::Op::Fetch, 1, test::FaultBackend::Fault::IoError);
            return std::shared_ptr<void>();
        });
        if (c.failRead) EXPECT_EQ(faults.firedOn(), "MLCB");
        EXPECT_EQ(messages(), c.shown);
        EXPECT_EQ(job().DATE_REC, 0);
        EXPECT_EQ(job().PROCESSED, 0);
    }
}

// The menu procedure: the same run through the workstation's bureau, log-in key and the
// response table named by the connection string.
TEST_F(JobStatus, TheMenuProcedureFetchesAndPosts) {
    tova::core::testing::app();
    sendRegistration();
    WorkstationSettings settings(tmp.path / "settings");
    ASSERT_TRUE(settings.setValue("Bureau", "SimulatorFolder", (tmp.path / "bureau").string()));
    ASSERT_TRUE(settings.setSecret("Bureau", "PinKey", Secret(key)));
    session.CONNECT_STRING = "DRIVER=SQLite3;Database=" + (tmp.path / "resp.db").string() + ";Timeout=2000";
    session.BRANCH_ID = "BR01";
    prompter.answer(1).answer(1);
    tova::ui::WindowContext ctx{.db = *db, .session = session, .prompter = prompter, .settings = &settings};
    // The posted job's received-data report, then the results print, each in the preview.
    previewsToClose = 2;
    closePreviewWhenShown();
    bureau::ui::Comp_Job_Status(ctx);
    EXPECT_EQ(messages(), std::vector<std::string>{"CompuScan Confirmation: Complete transaction successful. Job ID 4711"});
    EXPECT_EQ(job().PROCESSED, 1);
    EXPECT_EQ(results(), 1);
    EXPECT_EQ(previewsClosed, 2);
}

}  // namespace
