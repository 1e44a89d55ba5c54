// A batch the bureau took is recorded and none of its lines goes out again: the send, the
// re-send and the final-payment batch under a read failing at every point, a write failing once
// in the stamping frame and a write failing throughout; each followed by the next run, with the
// local bureau's own record of the jobs it took and was asked for.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bureau/batch_send.h"
#include "bureau/bureau_clock.h"
#include "bureau/final_payment_batch.h"
#include "bureau/job_status.h"
#include "bureau/jobs.h"
#include "bureau/queue_rows.h"
#include "bureau_branch_fixture.h"
#include "bureau_test_support.h"
#include "platform/bureau/simulator.h"
#include "store/file.h"
#include "support/read_faults.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;
using Fault = test::FaultBackend;

// A read failing at every point: each page read, then each read of one row by its id.
constexpr Fault::Op kReads[] = {Fault::Op::Fetch, Fault::Op::FetchRow};

namespace {

// The steps of the status request other than its job loop do nothing here.
struct NoSteps : JobStatusSteps {
    bool Clean_Up_Old_Jobs() override { return false; }
    bool Send_Final_Payments() override { return false; }
    bool Process_Response_File(const rec::C5JOBID&, const std::string&) override { return false; }
    bool Print_Processing_Results() override { return false; }
};

// A gateway in front of the simulator that lets a test act while the bureau has a batch and
// once it has taken it.
struct AfterSend : Simulator {
    using Simulator::Simulator;
    std::function<void()> duringSend;
    std::function<void()> afterSend;
    std::int32_t SendBatchData(const std::string& u, const std::string& p, const std::string& b, const std::string& f,
                               const std::string& ff, const std::string& rf, const std::string& v) override {
        if (duringSend) duringSend();
        const auto job = Simulator::SendBatchData(u, p, b, f, ff, rf, v);
        if (afterSend) afterSend();
        return job;
    }
};

struct TakenBatch : ::testing::Test {
    test::TempFolder tmp;
    fs::path work = tmp.path / "PUBLIC" / "PLEXA";
    fs::path workTemplate = tmp.path / "work-template";
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    std::string key = newSecretKey().reveal();
    std::unique_ptr<AfterSend> bureau;
    fs::path bureauFolder;
    int bureaus = 0;
    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    DriveMap drives;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::startBranchSession(session, work, clockCount(9, 30, 15)));
        ASSERT_NO_FATAL_FAILURE(test::openBranchWithLogin(db, work, key));
        newBureau(4711);
    }
    void newBureau(std::int32_t nextJob) {
        bureauFolder = tmp.path / ("bureau" + std::to_string(++bureaus));
        bureau = std::make_unique<AfterSend>(bureauFolder, sessionClock(session));
        bureau->requireLogin("ABC123-1", "s3cret", "ABC123");
        bureau->setNextJob(nextJob);
    }
    // Keeps the queue as it stands; fresh() puts it back, with a bureau of its own.
    void keep() {
        db.reset();
        test::copyWorkFolder(work, workTemplate);
    }
    store::Database& fresh(std::int32_t nextJob) {
        db.reset();
        test::copyWorkFolder(workTemplate, work);
        store::Status st;
        db = store::Database::open(work, "owner-secret", store::Database::Mode::OpenExisting, st);
        EXPECT_TRUE(db) << st.text;
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        session.fixedClock = clockCount(9, 30, 15);
        newBureau(nextJob);
        prompter = ScriptedPrompter{};
        return *db;
    }
    Fault* faults() { return db ? dynamic_cast<Fault*>(&db->backend()) : nullptr; }

    BureauRun run() { return BureauRun{*db, session, prompter, *bureau, drives, key}; }
    void send() {
        prompter.answer(1);
        BureauRun r = run();
        Comp_Send_Batch(r, [] { return std::make_unique<NullProgress>(); }, output);
    }
    void resend(std::int32_t job) {
        prompter.answer(1);
        BureauRun r = run();
        Comp_Resend_Batch(
            r, [job]() -> std::optional<std::int32_t> { return job; }, [] { return std::make_unique<NullProgress>(); },
            output);
    }
    bool sendFinalPayments() {
        BureauRun r = run();
        return Send_Final_Payments(r, [] { return std::make_unique<NullProgress>(); });
    }
    void requestStatus() {
        prompter.answer(1).answer(2);   // connected; no clean-up
        NoSteps steps;
        BureauRun r = run();
        Comp_Job_Status(r, steps, [](const std::string&, const std::string&) { return std::shared_ptr<void>(); });
    }
    // The next run at a later time, the faults gone.
    void later(ClockCount time) {
        if (auto* f = faults()) f->clear();
        session.fixedClock = time;
    }

    template <class R>
    void queue(std::int32_t job, const char* client = "A") {
        store::File<R> f(*db);
        startRow(f.rec, session.today(), session.clock());
        f.rec.JOBID = job;
        if constexpr (requires { f.rec.CLIENT_ID; }) f.rec.CLIENT_ID = client;
        if constexpr (requires { f.rec.LOAN_TYPE1; }) f.rec.LOAN_TYPE1 = "Short Term";
        if constexpr (std::is_same_v<R, rec::C5ENQ_GL>) {
            f.rec.LOAN_TYPE = "Short Term";
            f.rec.LOAN_NO = 1;
            f.rec.IDENTITY_NUMBER = "8001015009087";
            f.rec.SURNAME = "Dlamini";
        }
        if constexpr (std::is_same_v<R, rec::C5NLR_LC>) {
            f.rec.LOAN_TYPE = "Short Term";
            f.rec.NLR_LOAN_REG_NO = "AB12";
            f.rec.NLR_LOAN_CLOSE_CODE = "C";
        }
        if constexpr (std::is_same_v<R, rec::C5NLR_LR>) {
            f.rec.ACCOUNT_NO = "8001015009087";
            f.rec.LOAN_TYPE = "S";
            f.rec.TOTAL_AMOUNT_REPAYABLE = 1445;
        }
        if constexpr (std::is_same_v<R, rec::C5REG_PA> || std::is_same_v<R, rec::C5REG_P1>) {
            static int next = 0;
            f.rec.IDENTITY_NUMBER = "8001015009087";
            f.rec.PAYMENT_DATE = "20240410";
            f.rec.PAYMENT_AMOUNT = 500;
            f.rec.PAYMENT_TYPE = "F";
            f.rec.LOAN_REF_NO = "REF" + std::to_string(++next);
            f.rec.PAYMENT_REF_NO = "PREF" + std::to_string(next);
        }
        ASSERT_TRUE(addQueueRow(f, *session.stamps));
    }
    void history(const char* client) {
        store::File<rec::C5EHIST> f(*db);
        f.rec = {};
        f.rec.CLIENT_NO = client;
        f.rec.LOAN_TYPE = "Short Term";
        f.rec.LOAN_NO = 1;
        ASSERT_TRUE(f.add());
    }
    void jobRow(std::int32_t job) {
        store::File<rec::C5JOBID> f(*db);
        f.rec = newJob("77.txt", job, session.today());
        ASSERT_TRUE(f.add());
    }

    template <class R>
    std::vector<std::int32_t> jobsOf() {
        std::vector<std::int32_t> out;
        store::File<R> f(*db);
        EXPECT_TRUE(f.setFileOrder());
        while (f.next()) out.push_back(f.rec.JOBID);
        return out;
    }
    // The job of every queue row, file by file, and of the enquiry history.
    std::vector<std::int32_t> rowJobs() {
        std::vector<std::int32_t> all;
        for (auto v : {jobsOf<rec::C5ENQ_GL>(), jobsOf<rec::C5NLR_LC>(), jobsOf<rec::C5NLR_LR>(),
                       jobsOf<rec::C5REG_PA>(), jobsOf<rec::C5EHIST>()})
            all.insert(all.end(), v.begin(), v.end());
        return all;
    }
    std::vector<rec::C5JOBID> jobRows() {
        std::vector<rec::C5JOBID> out;
        store::File<rec::C5JOBID> f(*db);
        if (f.setFileOrder())
            while (f.next()) out.push_back(f.rec);
        return out;
    }
    // The lines of every batch the bureau took, in all.
    int linesTaken() {
        int lines = 0;
        for (const auto& e : fs::directory_iterator(bureauFolder / "batches")) {
            const auto text = test::readFile(e.path());
            for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
        }
        return lines;
    }
    bool bureauHas(std::int32_t job) { return fs::exists(bureauFolder / "batches" / (std::to_string(job) + ".txt")); }
    // Whether the bureau was asked for the job's response (its own record of the job).
    bool delivered(std::int32_t job) {
        const auto state = test::readFile(bureauFolder / "state.json");
        const auto at = state.find("\"job\": " + std::to_string(job));
        const auto entryStart = state.rfind('{', at);
        const auto entryEnd = state.find('}', at);
        return at != std::string::npos &&
               state.substr(entryStart, entryEnd - entryStart).find("\"delivered\": true") != std::string::npos;
    }
    // A job row the status request asks about, or one already answered: no batch is left
    // half recorded.
    static bool recorded(const rec::C5JOBID& j) { return j.JOB_ID > 0 && (awaitingResponse(j) || j.DATE_REC > 0); }
    std::string shown() const {
        std::string all;
        for (const auto& t : prompter.texts()) all += t + "\n";
        return all;
    }
};

// Sends each run with one page read failing, then the next send with none: every line of the
// queue went to the bureau exactly once, and every row carries the job that took it.
TEST_F(TakenBatch, ASendWithAReadFailingAnywhereAndTheNextSendTakeEachLineOnce) {
    queue<rec::C5ENQ_GL>(0, "A");
    queue<rec::C5NLR_LC>(0, "A");
    queue<rec::C5NLR_LR>(0, "B");
    queue<rec::C5REG_PA>(0);
    queue<rec::C5REG_PA>(-1);
    history("A");
    ASSERT_TRUE(db->ensureFile(rec::C5JOBID::def()));
    keep();
    int taken = 0;
    for (auto op : kReads)
    test::forEveryFailedRead([&]() -> store::Database& { return fresh(90); }, [&](store::Database&) { send(); },
                             [&](int) {
                                 const bool tookFirst = bureauHas(90);
                                 taken += tookFirst;
                                 later(clockCount(10, 0, 0));
                                 send();
                                 EXPECT_EQ(linesTaken(), 5) << shown();
                                 for (auto job : rowJobs()) EXPECT_TRUE(job == 90 || job == 91) << shown();
                                 if (tookFirst) EXPECT_EQ(jobRows().front().JOB_ID, 90);
                                 for (const auto& j : jobRows()) EXPECT_TRUE(recorded(j)) << j.JOB_ID;
                             }, Fault::Fault::IoError, op);
    EXPECT_GT(taken, 0);
}

// A re-send of job 77 taken as 91 with a page read failing anywhere: no row is left at 77 once
// the bureau took 91, and the status request asks the bureau for 91.
TEST_F(TakenBatch, AResendWithAReadFailingAnywhereMovesEveryRowAndItsJobIsAskedFor) {
    queue<rec::C5ENQ_GL>(77, "A");
    queue<rec::C5NLR_LR>(77, "B");
    queue<rec::C5REG_PA>(77);
    queue<rec::C5REG_PA>(0);
    jobRow(77);
    keep();
    int taken = 0;
    for (auto op : kReads)
    test::forEveryFailedRead([&]() -> store::Database& { return fresh(91); }, [&](store::Database&) { resend(77); },
                             [&](int) {
                                 later(clockCount(10, 0, 0));
                                 requestStatus();
                                 const std::vector<std::int32_t> moved = {91, 91, 91, 0};
                                 const std::vector<std::int32_t> left = {77, 77, 77, 0};
                                 const auto jobs = rowJobs();
                                 if (bureauHas(91)) {
                                     ++taken;
                                     EXPECT_EQ(jobs, moved) << shown();
                                     EXPECT_TRUE(delivered(91)) << shown();
                                 } else {
                                     EXPECT_EQ(jobs, left) << shown();
                                 }
                             }, Fault::Fault::IoError, op);
    EXPECT_GT(taken, 0);
}

// Final payments with a page read failing anywhere, then the next batch: each payment went once.
TEST_F(TakenBatch, FinalPaymentsWithAReadFailingAnywhereGoOnce) {
    for (int i = 0; i < 3; ++i) queue<rec::C5REG_P1>(0);
    ASSERT_TRUE(db->ensureFile(rec::C5JOBID::def()));
    keep();
    for (auto op : kReads)
    test::forEveryFailedRead([&]() -> store::Database& { return fresh(88); },
                             [&](store::Database&) { (void)sendFinalPayments(); },
                             [&](int) {
                                 later(clockCount(10, 0, 0));
                                 (void)sendFinalPayments();
                                 EXPECT_EQ(linesTaken(), 3) << shown();
                                 for (auto job : jobsOf<rec::C5REG_P1>()) EXPECT_TRUE(job == 88 || job == 89) << shown();
                             }, Fault::Fault::IoError, op);
}

// A write the store refuses once in the stamping frame: the job is recorded alone, the failure
// names the file, and the next run (each of the four) stamps the job's rows before anything else.
TEST_F(TakenBatch, AWriteRefusedOnceInTheStampingFrameIsStampedByTheNextRun) {
    struct Case {
        int update;            // which write after the bureau's answer fails
        const char* file;      // the file the message names
        const char* nextRun;
    };
    const Case cases[] = {{1, "C5JOBID", "send"},        {2, "C5EHIST", "re-send"},
                          {3, "C5ENQ_GL", "status"},     {4, "C5REG_PA", "final payments"}};
    queue<rec::C5ENQ_GL>(0, "A");
    queue<rec::C5REG_PA>(0);
    history("A");
    ASSERT_TRUE(db->ensureFile(rec::C5JOBID::def()));
    keep();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nextRun);
        fresh(4711);
        auto& faults = test::injectFaults(*db);
        bureau->afterSend = [&] { faults.failAt(Fault::Op::Update, c.update, Fault::Fault::IoError); };
        send();
        EXPECT_TRUE(faults.fired());
        EXPECT_NE(shown().find("Please run \"Qrevon.EXE\"for file " + std::string(c.file)), std::string::npos)
            << shown();
        ASSERT_EQ(jobRows().size(), 1u);
        EXPECT_EQ(jobRows()[0].JOB_ID, 4711);
        bureau->afterSend = nullptr;
        later(clockCount(10, 0, 0));
        const std::string next = c.nextRun;
        if (next == "send") send();
        if (next == "re-send") resend(4711);
        if (next == "status") requestStatus();
        if (next == "final payments") (void)sendFinalPayments();
        EXPECT_EQ(rowJobs(), (std::vector<std::int32_t>{next == "re-send" ? 4712 : 4711, next == "re-send" ? 4712 : 4711,
                                                        4711}))
            << shown();
        EXPECT_EQ(linesTaken(), next == "re-send" ? 4 : 2);
        for (const auto& j : jobRows()) EXPECT_TRUE(recorded(j)) << j.JOB_ID;
    }
}

// A status request settling a job recorded alone, with a read failing at every point, then the
// next status request: the job's rows carry it, once, and nothing is left half recorded.
TEST_F(TakenBatch, AStatusRequestWithAReadFailingAnywhereSettlesAJobRecordedAlone) {
    queue<rec::C5ENQ_GL>(0, "A");
    queue<rec::C5REG_PA>(0);
    history("A");
    ASSERT_TRUE(db->ensureFile(rec::C5JOBID::def()));
    auto& faults = test::injectFaults(*db);
    bureau->afterSend = [&] { faults.failAt(Fault::Op::Update, 2, Fault::Fault::IoError); };
    send();
    ASSERT_TRUE(faults.fired());
    bureau->afterSend = nullptr;
    keep();
    for (auto op : kReads)
        test::forEveryFailedRead([&]() -> store::Database& { return fresh(5000); },
                                 [&](store::Database&) { requestStatus(); },
                                 [&](int) {
                                     later(clockCount(10, 0, 0));
                                     requestStatus();
                                     EXPECT_EQ(rowJobs(), (std::vector<std::int32_t>{4711, 4711, 4711})) << shown();
                                     const auto jobs = jobRows();
                                     ASSERT_EQ(jobs.size(), 1u);
                                     EXPECT_EQ(jobs[0].JOB_ID, 4711);
                                     EXPECT_TRUE(recorded(jobs[0]));
                                 }, Fault::Fault::IoError, op);
}

// Every write failing after the bureau's answer: the clerk is shown the job number and the file;
// once the store is healthy again, the next run records that job on its rows: the next send
// takes none of them again, and the status request asks the bureau for that job.
TEST_F(TakenBatch, AJobThatCannotBeRecordedIsShownAndTakenUpByTheNextRun) {
    queue<rec::C5ENQ_GL>(0, "A");
    queue<rec::C5REG_PA>(0);
    history("A");
    ASSERT_TRUE(db->ensureFile(rec::C5JOBID::def()));
    keep();
    for (const char* next : {"send", "status"}) {
        SCOPED_TRACE(next);
        fresh(4711);
        auto& faults = test::injectFaults(*db);
        bureau->afterSend = [&] { faults.failAt(Fault::Op::Update, 1, Fault::Fault::DiskFull, 1000); };
        send();
        EXPECT_NE(shown().find("CompuScan took the batch as Job ID 4711, but the job could not be recorded: C5JOBID "
                               "(Disk Full).|Please note the Job ID."),
                  std::string::npos)
            << shown();
        EXPECT_EQ(shown().find("successful"), std::string::npos);
        bureau->afterSend = nullptr;
        later(clockCount(10, 0, 0));
        if (std::string(next) == "send") {
            queue<rec::C5REG_PA>(0);
            send();
            EXPECT_EQ(linesTaken(), 3) << shown();   // two lines as 4711, the new one as 4712
            EXPECT_EQ(rowJobs(), (std::vector<std::int32_t>{4711, 4711, 4712, 4711})) << shown();
        } else {
            requestStatus();
            EXPECT_TRUE(delivered(4711)) << shown();
            EXPECT_EQ(rowJobs(), (std::vector<std::int32_t>{4711, 4711, 4711})) << shown();
        }
        for (const auto& j : jobRows()) EXPECT_TRUE(recorded(j)) << j.JOB_ID;
    }
}

// Answers that are not a job undo the marks: the rows go out again, nothing is left in flight.
TEST_F(TakenBatch, ARefusedSendLeavesItsRowsQueued) {
    queue<rec::C5REG_PA>(0);
    queue<rec::C5REG_P1>(0);
    for (std::int32_t answer : {0, -403}) {
        bureau->scriptSend(answer);
        send();
        bureau->scriptSend(answer);
        (void)sendFinalPayments();
        EXPECT_TRUE(jobRows().empty()) << answer;
        store::File<rec::C5REG_PA> pa(*db);
        ASSERT_TRUE(pa.setFileOrder() && pa.next());
        EXPECT_EQ(pa.rec.FINISHED, 0) << answer;
        EXPECT_EQ(jobsOf<rec::C5REG_P1>(), std::vector<std::int32_t>{0});
    }
}

// A batch another station is still sending is left alone: a second station's send during the
// first one's call takes none of its lines and says why. A batch whose program ended during the
// call (the store as it stood then) is left alone while the call may last, then undone: the
// next send takes its rows once.
TEST_F(TakenBatch, ABatchStillWithTheBureauIsLeftAloneUntilItCannotBe) {
    queue<rec::C5ENQ_GL>(0, "A");
    queue<rec::C5REG_PA>(0);
    history("A");
    ASSERT_TRUE(db->ensureFile(rec::C5JOBID::def()));
    keep();

    fresh(4711);
    ScriptedPrompter second;
    bureau->duringSend = [&] {
        store::Status st;
        auto other = store::Database::open(work, "owner-secret", store::Database::Mode::OpenExisting, st);
        ASSERT_TRUE(other) << st.text;
        Session station = session;
        station.fixedClock = clockCount(9, 31, 0);
        second.answer(1);
        BureauRun r{*other, station, second, *bureau, drives, key};
        bureau->duringSend = nullptr;
        Comp_Send_Batch(r, [] { return std::make_unique<NullProgress>(); }, output);
    };
    send();
    std::string secondShown;
    for (const auto& t : second.texts()) secondShown += t + "\n";
    EXPECT_NE(secondShown.find("A batch is being sent from another station"), std::string::npos) << secondShown;
    EXPECT_EQ(linesTaken(), 2) << shown() << secondShown;
    EXPECT_EQ(rowJobs(), (std::vector<std::int32_t>{4711, 4711, 4711})) << shown();

    struct Case {
        ClockCount next;
        bool undone;
    };
    const Case cases[] = {{clockCount(10, 0, 0), false}, {clockCount(10, 45, 0), true}};
    const fs::path ended = tmp.path / "ended";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.undone ? "begun over an hour ago" : "begun a moment ago");
        fresh(4711);
        bureau->duringSend = [&] {
            fs::remove_all(ended);
            fs::copy(work, ended, fs::copy_options::recursive);
        };
        send();
        db.reset();
        test::copyWorkFolder(ended, work);
        store::Status st;
        db = store::Database::open(work, "owner-secret", store::Database::Mode::OpenExisting, st);
        ASSERT_TRUE(db) << st.text;
        newBureau(5000);
        prompter = ScriptedPrompter{};
        later(c.next);
        send();
        if (c.undone) {
            EXPECT_EQ(linesTaken(), 2) << shown();
            EXPECT_EQ(rowJobs(), (std::vector<std::int32_t>{5000, 5000, 5000})) << shown();
        } else {
            EXPECT_EQ(linesTaken(), 0) << shown();
            EXPECT_NE(shown().find("A batch is being sent from another station"), std::string::npos) << shown();
            EXPECT_EQ(rowJobs(), (std::vector<std::int32_t>{0, 0, 0})) << shown();
        }
    }
}

// A build stopped by a failed read of its queue leaves no batch file behind and says so.
TEST_F(TakenBatch, ABuildStoppedByAFailedReadLeavesNoFile) {
    queue<rec::C5REG_PA>(0);
    queue<rec::C5REG_P1>(0);
    auto& faults = test::injectFaults(*db);
    struct Case {
        const char* queueFile;
        std::function<void()> run;
    };
    const Case cases[] = {{"C5REG_PA", [&] { send(); }}, {"C5REG_P1", [&] { (void)sendFinalPayments(); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queueFile);
        bool met = false;
        for (int nth = 1; nth < 30 && !met; ++nth) {
            prompter = ScriptedPrompter{};
            faults.failAt(Fault::Op::Fetch, nth, Fault::Fault::IoError);
            c.run();
            met = faults.firedOn() == c.queueFile;
            faults.clear();
        }
        ASSERT_TRUE(met);
        EXPECT_NE(shown().find("Batch Error: No batch file was written"), std::string::npos) << shown();
        EXPECT_FALSE(fs::exists(work / "2024041593015.txt"));
    }
}

}  // namespace
