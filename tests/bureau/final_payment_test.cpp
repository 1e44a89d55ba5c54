// The steps the job status request runs around its job loop: the final-payment batch against
// the local bureau, the clean-up of old jobs, the processing-results print, and the loop's
// order with recording steps.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bureau/bureau_clock.h"
#include "bureau/bureau_login.h"
#include "bureau/final_payment_batch.h"
#include "bureau/job_status.h"
#include "bureau/jobs.h"
#include "bureau/old_job_cleanup.h"
#include "bureau/processing_results.h"
#include "bureau/queue_rows.h"
#include "bureau_branch_fixture.h"
#include "bureau_test_support.h"
#include "platform/bureau/simulator.h"
#include "platform/report_output.h"
#include "store/file.h"
#include "support/fault_backend.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;

namespace {

// Runs the steps around the job status request one at a time, then the request itself with
// recording steps. The fixture opens a branch, fixes the time at 09:05:07 and lets the simulated
// bureau hand out job numbers from 4711. Its helpers queue payments, send them and read back rows,
// file lines and messages, which is how the tests see the outcome. As the clock stands still,
// batch files keep one name until a test moves it.
struct Steps : ::testing::Test {
    test::TempFolder tmp;
    fs::path work = tmp.path / "PUBLIC" / "PLEXA";
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    std::string key = newSecretKey().reveal();
    Simulator bureau{tmp.path / "bureau", sessionClock(session)};
    ScriptedPrompter prompter;
    DriveMap drives;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::startBranchSession(session, work, clockCount(9, 5, 7)));
        ASSERT_NO_FATAL_FAILURE(test::openBranchWithLogin(db, work, key));
        bureau.requireLogin("ABC123-1", "s3cret", "ABC123");
        bureau.setNextJob(4711);
    }
    // Adds n rows that differ only in their references. The counter behind the references is
    // static and runs on through later calls and tests in the process, so the test that expects
    // ABC1ST1 must be the first to queue rows.
    void queueFinalPayments(int n, std::int32_t job = 0, std::uint8_t finished = 0) {
        // Puts the inserts into one transaction, which is committed once after the loop, even for
        // thousands of rows.
        store::Transaction frame(*db);
        store::File<rec::C5REG_P1> f(*db);
        static int next = 0;
        for (int i = 0; i < n; ++i) {
            startRow(f.rec, session.today(), session.clock());
            f.rec.IDENTITY_NUMBER = "8001015009087";
            f.rec.PAYMENT_DATE = "20240410";
            f.rec.PAYMENT_AMOUNT = 500;
            f.rec.PAYMENT_TYPE = "F";
            f.rec.LOAN_REF_NO = "ABC" + std::to_string(++next) + "ST1";
            f.rec.PAYMENT_REF_NO = "PABC" + std::to_string(next) + "ST1";
            f.rec.JOBID = job;
            f.rec.FINISHED = finished;
            ASSERT_TRUE(f.add());
        }
        ASSERT_TRUE(frame.commit());
    }
    // The result tells the caller whether to stop: true means that the request should not go on.
    // The progress display is replaced by one that does nothing.
    bool sendFinalPayments() {
        BureauRun run{*db, session, prompter, bureau, drives, key};
        return Send_Final_Payments(run, [] { return std::make_unique<NullProgress>(); });
    }
    // Returns copies in file order, so an index matches the order of queueing.
    std::vector<rec::C5REG_P1> finals() {
        store::File<rec::C5REG_P1> f(*db);
        std::vector<rec::C5REG_P1> out;
        if (f.setFileOrder())
            while (f.next()) out.push_back(f.rec);
        return out;
    }
    // Counts only lines ended by CR LF; text after the last one would be dropped.
    std::vector<std::string> lines(const fs::path& file) {
        std::vector<std::string> out;
        std::string text = test::readFile(file), line;
        for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            out.push_back(text.substr(at, end - at));
        return out;
    }
    // Joins title and text as "title: text", so that a whole dialogue can be compared as one list.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& s : prompter.shown) out.push_back(s.message.title + ": " + s.message.text);
        return out;
    }
};

// Queues 5200 rows, so that one request fills a batch and leaves 200 for the next.
TEST_F(Steps, FinalPaymentsGoFiveThousandAtATime) {
    queueFinalPayments(5200);
    EXPECT_FALSE(sendFinalPayments());
    EXPECT_EQ(messages(), std::vector<std::string>{"CompuScan Job ID: Job ID 4711 successful"});
    // 09:05:07: the time loses its leading zero in the name.
    const auto first = lines(work / "2024041590507.txt");
    ASSERT_EQ(first.size(), 5000u);
    // The payment reference is written before the loan reference, and both are padded with spaces.
    EXPECT_EQ(first[0], R"("CSREG"|"PAYMENT"|"1"|"20240415"|"090507"|"ZA"|"8001015009087"|"20240410"|"500"|"F"|)"
                        R"("PABC1ST1            "|"ABC1ST1             ")");
    EXPECT_TRUE(first[4999].starts_with(R"("CSREG"|"PAYMENT"|"5000"|)"));
    auto rows = finals();
    // Index 4999 is the last row of the full batch and 5000 the first one left over; together they
    // pin the limit from both sides.
    EXPECT_EQ(rows[4999].JOBID, 4711);
    EXPECT_EQ(rows[4999].FINISHED, 1);
    EXPECT_EQ(rows[4999].REFERENCE_NO, 5000);
    EXPECT_EQ(rows[5000].JOBID, 0);
    EXPECT_EQ(rows[5000].FINISHED, 0);

    store::File<rec::C5JOBID> jobs(*db);
    ASSERT_TRUE(jobs.setFileOrder());
    ASSERT_TRUE(jobs.next());
    EXPECT_EQ(jobs.rec.JOB_ID, 4711);
    EXPECT_EQ(jobs.rec.FILENAME.str(), "2024041590507.txt");

    // The remaining 200 go with the next request, numbered from 1 in their own file.
    session.fixedClock = clockCount(14, 5, 7);
    prompter.shown.clear();
    EXPECT_FALSE(sendFinalPayments());
    const auto second = lines(work / "20240415140507.txt");
    ASSERT_EQ(second.size(), 200u);
    EXPECT_TRUE(second[0].starts_with(R"("CSREG"|"PAYMENT"|"1"|)"));
    rows = finals();
    // The second send receives the next number after 4711, while its line numbers start over and
    // end at 200.
    EXPECT_EQ(rows.back().JOBID, 4712);
    EXPECT_EQ(rows.back().REFERENCE_NO, 200);
}

// Has the bureau turn down the same rows three times in different ways, then accept them. After
// each refusal the rows must be unsent again, or the next send would miss them.
TEST_F(Steps, AFinalPaymentBatchTheBureauRefusesIsSentAgain) {
    queueFinalPayments(2);
    queueFinalPayments(1, ExcludedJob, 1);   // held back: never written
    queueFinalPayments(1, 0, 1);             // left marked by a broken-off run: written again
    struct Case {
        std::int32_t result;
        bool stop;
        std::string shown;
    };
    const Case cases[] = {
        {-311, false, "Server Error: Incorrect Branch User. Job ID 0"},
        {0, true, "Connect Error: Failed to connect to CompuScan"},
        {-17, false, "Batch Error: Unknown result from CompuScan: -17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        prompter.shown.clear();
        // Sets the bureau's next answer. Of the three, only 0, a failed connection, makes the
        // request stop.
        bureau.scriptSend(c.result);
        EXPECT_EQ(sendFinalPayments(), c.stop);
        EXPECT_EQ(messages(), std::vector<std::string>{c.shown});
        // The three rows other than the held-back one. The name is the same in each pass, so a
        // count of 3 also shows that the file is written anew and not added to.
        EXPECT_EQ(lines(work / "2024041590507.txt").size(), 3u);
        for (const auto& r : finals()) {
            // For the held-back row this compares 1 with 1 and so passes; the other rows must have
            // FINISHED back at 0.
            EXPECT_EQ(r.JOBID == ExcludedJob ? 1 : r.FINISHED, r.JOBID == ExcludedJob ? 1 : 0);
            EXPECT_NE(r.JOBID, 4711);
        }
    }
    store::File<rec::C5JOBID> jobs(*db);
    EXPECT_EQ(jobs.count(), 0);

    prompter.shown.clear();
    EXPECT_FALSE(sendFinalPayments());
    const auto rows = finals();
    // The refused sends used up no job number, so the first accepted one is still 4711.
    EXPECT_EQ(rows[0].JOBID, 4711);
    EXPECT_EQ(rows[2].JOBID, ExcludedJob);
    EXPECT_EQ(rows[3].JOBID, 4711);
    EXPECT_EQ(rows[3].REFERENCE_NO, 3);

    // Nothing left: nothing sent, nothing shown, the empty file stays.
    session.fixedClock = clockCount(14, 5, 7);
    prompter.shown.clear();
    EXPECT_FALSE(sendFinalPayments());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(fs::exists(work / "20240415140507.txt"));
    // Still the one job of the accepted send; the empty batch recorded none.
    EXPECT_EQ(jobs.count(), 1);
}

TEST_F(Steps, AJobThatCannotBeRecordedLeavesTheRowsUnsent) {
    queueFinalPayments(2);
    // Put in place after the rows are queued; otherwise the first insert to fail would be a
    // payment and not the job row.
    auto& faults = test::injectFaults(*db);
    faults.failAt(test::FaultBackend::Op::Insert, 1, test::FaultBackend::Fault::DiskFull);   // the job row
    EXPECT_FALSE(sendFinalPayments());
    // The job row is added with the marks, before the call: nothing is sent, and no file is left.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].message.title, "Corruption Dedected");
    EXPECT_EQ(prompter.shown[1].message.text, "No batch file was written");
    EXPECT_FALSE(fs::exists(work / "2024041590507.txt"));
    // The marks must be undone together with the failed job row, so that the rows are picked up by
    // a later send.
    for (const auto& r : finals()) {
        EXPECT_EQ(r.JOBID, 0);
        EXPECT_EQ(r.FINISHED, 0);
    }
    store::File<rec::C5JOBID> jobs(*db);
    EXPECT_EQ(jobs.count(), 0);
}

TEST_F(Steps, CleanUpDeletesOnlyTheRowsOfOldJobs) {
    // Every job is sent on 1 April, so only the day of the answer, or 0 for none, tells the jobs
    // apart.
    auto job = [&](std::int32_t number, DayNumber received) {
        store::File<rec::C5JOBID> f(*db);
        f.rec = newJob("x.txt", number, dayNumber(2024, 4, 1));
        f.rec.DATE_REC = received;
        ASSERT_TRUE(f.add());
    };
    auto payment = [&](std::int32_t number) {
        store::File<rec::C5REG_PA> f(*db);
        startRow(f.rec, session.today(), session.clock());
        f.rec.JOBID = number;
        ASSERT_TRUE(f.add());
    };
    auto registration = [&](std::int32_t number) {
        store::File<rec::C5NLR_LR> f(*db);
        startRow(f.rec, session.today(), session.clock());
        f.rec.JOBID = number;
        ASSERT_TRUE(addQueueRow(f, *session.stamps));
    };
    job(501, dayNumber(2024, 4, 9));    // six days ago
    // With today at 15 April, 15 - 10 = 5 days is still kept, while the 6 days of job 501 are too
    // many.
    job(502, dayNumber(2024, 4, 10));   // five days ago
    job(503, 0);                        // not answered
    // Both files get one row for each job, plus one unsent row (0) and one held-back row.
    for (std::int32_t n : {501, 502, 503, 0, ExcludedJob}) {
        payment(n);
        registration(n);
    }
    std::vector<std::string> shown;
    auto run = [&] {
        return Clean_Up_Old_Jobs(*db, session.today(), [&](std::int32_t, const std::string& file, std::int64_t) {
            // Progress may be reported many times for one file; noting a name only when it changes
            // leaves the files in the order they were worked through.
            if (shown.empty() || shown.back() != file) shown.push_back(file);
        });
    };
    auto jobsLeft = [&](auto file) {
        std::vector<std::int32_t> out;
        if (file.setFileOrder())
            while (file.next()) out.push_back(file.rec.JOBID);
        return out;
    };
    auto result = run();
    ASSERT_TRUE(result.status);
    // One payment and one registration, both of job 501.
    EXPECT_EQ(result.deleted, 2);
    const std::vector<std::int32_t> kept = {502, 503, 0, ExcludedJob};
    EXPECT_EQ(jobsLeft(store::File<rec::C5REG_PA>(*db)), kept);
    EXPECT_EQ(jobsLeft(store::File<rec::C5NLR_LR>(*db)), kept);
    EXPECT_EQ(shown, (std::vector<std::string>{"C5Reg_Pa", "C5NLR_LR"}));

    // Held-back rows go once a job row 123321 exists; the job rows all stay.
    job(ExcludedJob, 0);
    ASSERT_TRUE(run().status);
    EXPECT_EQ(jobsLeft(store::File<rec::C5REG_PA>(*db)), (std::vector<std::int32_t>{502, 503, 0}));
    store::File<rec::C5JOBID> jobs(*db);
    // 501, 502, 503 and the held-back number: the clean-up leaves even the row of the job whose
    // entries it deleted.
    EXPECT_EQ(jobs.count(), 4);
}

TEST_F(Steps, ProcessingResultsPrintEachRowOnce) {
    // Reference 1 is used twice, so the client is added to UNIQUE to keep the rows apart:
    // "1ABC0000123" and "1XYZ0000001".
    auto result = [&](std::int32_t ref, std::int32_t job, const char* client, const char* error) {
        store::File<rec::C5ERROR> f(*db);
        f.rec = {};
        f.rec.REFERENCE_NO = ref;
        f.rec.JOBID = job;
        f.rec.CLIENT_ID = client;
        f.rec.LOAN_TYPE = "Short Term";
        f.rec.LOAN_NO = 2;
        f.rec.NLR_ENQ_REF_NO = "ENQ12345678901234567";
        f.rec.NLR_LOAN_REG_NO = "REG1234567890X";
        f.rec.ERROR = error;
        f.rec.UNIQUE = std::to_string(ref) + client;
        ASSERT_TRUE(f.add());
    };
    result(1, 4711, "ABC0000123", "");
    result(12345, 4711, "", "LOANREG - Record not found");
    report::RecordingReportOutput output;
    Print_Processing_Results(*db, session, prompter, output);
    // Added between two prints: the second print must show this row and not repeat the two from
    // the first.
    result(1, 4712, "XYZ0000001", "");
    Print_Processing_Results(*db, session, prompter, output);
    Print_Processing_Results(*db, session, prompter, output);
    ASSERT_EQ(output.previewed.size(), 3u);
    const std::string first = report::pageText(output.previewed[0].pages.at(0));
    EXPECT_NE(first.find("After Quorvin Processing of CompuScan Data"), std::string::npos);
    // The enquiry reference is cut to its first 15 characters, ENQ123456789012, while the 14
    // characters of the registration number fit.
    EXPECT_NE(first.find("1 ABC0000123 4711 Short Term 2 ENQ123456789012 REG1234567890X"), std::string::npos) << first;
    // This row has no client, so the job number follows the reference directly.
    EXPECT_NE(first.find("12345 4711 Short Term 2"), std::string::npos) << first;   // "Ref" whole
    EXPECT_EQ(first.find("XYZ0000001"), std::string::npos);
    const std::string second = report::pageText(output.previewed[1].pages.at(0));
    EXPECT_NE(second.find("XYZ0000001"), std::string::npos);
    EXPECT_EQ(second.find("ABC0000123"), std::string::npos);
    // Nothing left unprinted: an empty page is still shown.
    ASSERT_EQ(output.previewed[2].pages.size(), 1u);
    // Both job numbers in this test start with 471, but 4711 belongs to the first print alone, so
    // its absence shows that those rows were not repeated.
    EXPECT_EQ(report::pageText(output.previewed[2].pages[0]).find("4711"), std::string::npos);
    EXPECT_TRUE(prompter.shown.empty());
}

// The request's order of work, with steps that record what they are asked to do.
struct Recorder : JobStatusSteps {
    std::vector<std::string> calls;
    // Lets a test play the broken connection, after which the request must not go on to the jobs.
    bool stopAtFinalPayments = false;
    // As with the other steps, false means carry on.
    bool Clean_Up_Old_Jobs() override {
        calls.push_back("clean-up");
        return false;
    }
    bool Send_Final_Payments() override {
        calls.push_back("final payments");
        return stopAtFinalPayments;
    }
    bool Process_Response_File(const rec::C5JOBID& job, const std::string&) override {
        calls.push_back("process " + std::to_string(job.JOB_ID));
        return false;
    }
    bool Print_Processing_Results() override {
        calls.push_back("print");
        return false;
    }
};

// Checks the order of the steps for two open jobs: clean-up if agreed to, final payments, then
// processing and a print for each job. A stop from the final payments ends the request before the
// first job is processed.
TEST_F(Steps, TheRequestRunsItsStepsInOrder) {
    for (std::int32_t n : {77, 78}) {
        store::File<rec::C5JOBID> f(*db);
        f.rec = newJob("x.txt", n, session.today());
        ASSERT_TRUE(f.add());
    }
    struct Case {
        int cleanUpAnswer;
        bool stop;
        std::vector<std::string> calls;
        std::vector<std::string> shown;   // after the two questions
    };
    const Case cases[] = {
        {1, false, {"clean-up", "final payments", "process 77", "print", "process 78", "print"},
         {"CompuScan Confirmation: Complete transaction successful. Job ID 77",
          "CompuScan Confirmation: Complete transaction successful. Job ID 78"}},
        {2, true, {"final payments"}, {"CompuScan File Clean-up: It is strongly recommended that you do this process"}},
    };
    for (const auto& c : cases) {
        Recorder steps;
        steps.stopAtFinalPayments = c.stop;
        prompter.shown.clear();
        // The first answer is for the opening question, the second for the clean-up. With 2 the
        // clean-up is skipped and a recommendation is shown instead.
        prompter.answer(1).answer(c.cleanUpAnswer);
        // One status and one response for each of the two jobs; 0 stands for success in both.
        bureau.scriptStatus(0);
        bureau.scriptStatus(0);
        bureau.scriptResponse(0);
        bureau.scriptResponse(0);
        BureauRun run{*db, session, prompter, bureau, drives, key};
        Comp_Job_Status(run, steps, [](const std::string&, const std::string&) { return std::shared_ptr<void>(); });
        EXPECT_EQ(steps.calls, c.calls);
        // Guards the index below and the begin() + 2 further down, which would run past the end of
        // a shorter list.
        ASSERT_GE(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown[1].message.title, "CompuScan File Clean-up");
        // Button 2 declines, so pressing Enter does not start the deletion.
        EXPECT_EQ(prompter.shown[1].message.defaultButton, 2);
        const auto shown = messages();
        EXPECT_EQ(std::vector<std::string>(shown.begin() + 2, shown.end()), c.shown);
    }
}

}  // namespace
