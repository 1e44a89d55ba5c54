// A job's response, end to end: rows queued, sent to the local bureau, the response file it
// delivers posted onto the loans and clients; a second run posts nothing; a bad file is
// refused with nothing written.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bureau/batch_lines.h"
#include "bureau/bureau_clock.h"
#include "bureau/bureau_login.h"
#include "bureau/jobs.h"
#include "bureau/processing_results.h"
#include "bureau/queue_rows.h"
#include "bureau/response_posting.h"
#include "bureau_test_support.h"
#include "core/session.h"
#include "platform/bureau/simulator.h"
#include "platform/report_output.h"
#include "store/file.h"
#include "store/remote_table.h"
#include "support/fault_backend.h"
#include "support/read_faults.h"
#include "support/store_snapshot.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;

namespace {

struct ResponsePosting : ::testing::Test {
    test::TempFolder tmp;
    fs::path work = tmp.path / "PUBLIC" / "PLEXA";
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    std::unique_ptr<store::RemoteTable> log;
    Simulator simulator{tmp.path / "bureau", sessionClock(session)};
    std::int32_t job = 0;

    void SetUp() override {
        fs::create_directories(work);
        session.fixedToday = dayNumber(2024, 2, 15);
        session.fixedClock = clockCount(10, 0, 0);
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        store::Status st;
        db = store::Database::open(work, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        log = store::RemoteTable::open("DRIVER=SQLite3;Database=" + (tmp.path / "resp.db").string() + ";Timeout=2000",
                                       rec::C5Resp::def(), st);
        ASSERT_TRUE(log) << st.detail;

        store::File<rec::CLIENT> clients(*db);
        clients.rec.CLIENT_ID = "C1";
        clients.rec.ID_NUMBER = "8001015009087";
        ASSERT_TRUE(clients.add());
        store::File<rec::LOANS> loans(*db);
        for (const char* type : {"Short Term", "Med Term"}) {
            loans.clear();
            loans.rec.CLIENT_ID = "C1";
            loans.rec.LOAN_NO = 1;
            loans.rec.LOAN_TYPE = type;
            loans.rec.LOAN_GRANTED = 1000;
            loans.rec.INTEREST_AMOUNT = 300;
            loans.rec.INSURANCE_AMOUNT = 20;
            loans.rec.INIT_FEE = 50;
            loans.rec.MTH_FEE = 60;
            loans.rec.VAT = 15.40;
            loans.rec.INTEREST_RATE = 25.4;
            loans.rec.WRITEOFF_AMOUNT = 1;
            loans.rec.PURPOSE = "Furniture";
            loans.rec.LOAN_DATE = dayNumber(2024, 2, 1);
            ASSERT_TRUE(loans.add());
        }
    }

    // What the loan account would tell of a written-off loan: none is, unless a case says so.
    WrittenOffOf writtenOffOf = test::noLoanWrittenOff();
    ResponseContext context() {
        return {*db, *log, *session.stamps, session.today(), session.clock(), "BR01", writtenOffOf};
    }

    // Queues a registration of the Short Term loan and an enquiry of the Med Term loan, and
    // sends both; the bureau's answer for line 1 (the registration) as given.
    void sendBatch(Simulator::Answer registration) {
        store::File<rec::C5NLR_LR> regs(*db);
        startRow(regs.rec, session.today(), session.clock());
        regs.rec.ACCOUNT_NO = "C1";
        regs.rec.LOAN_TYPE = "1";
        regs.rec.NLR_ENQ_REF_NO = "NLR00000017";
        regs.rec.CLIENT_ID = "C1";
        regs.rec.LOAN_NO = 1;
        regs.rec.LOAN_TYPE1 = "Short Term";
        ASSERT_TRUE(addQueueRow(regs, *session.stamps));
        store::File<rec::C5ENQ_GL> enq(*db);
        startRow(enq.rec, session.today(), session.clock());
        enq.rec.IDENTITY_NUMBER = "8001015009087";
        enq.rec.SURNAME = "Dlamini";
        enq.rec.FORENAME1 = "Thabo";
        enq.rec.CLIENT_ID = "C1";
        enq.rec.LOAN_NO = 1;
        enq.rec.LOAN_TYPE = "Med Term";
        ASSERT_TRUE(addQueueRow(enq, *session.stamps));
        store::File<rec::SCHEDULE> sch(*db);
        for (auto [day, amount] : {std::pair{dayNumber(2024, 5, 31), 0.0}, std::pair{dayNumber(2024, 6, 30), 722.7}}) {
            sch.clear();
            sch.rec.AMOUNT = amount;
            sch.rec.CLIENT_ID = "C1";
            sch.rec.LOAN_NO = 1;
            sch.rec.LOAN_TYPE = "Med Term";
            sch.rec.ZDATE = day;
            ASSERT_TRUE(sch.add());
        }

        const auto name = "2024021510000.txt";
        BatchFile batch(work / name);
        ASSERT_TRUE(regs.setFileOrder());
        while (regs.next()) {
            setLineNumber(regs.rec, batch.write(regs.rec));
            ASSERT_TRUE(regs.put());
        }
        ASSERT_TRUE(enq.setFileOrder());
        while (enq.next()) {
            setLineNumber(enq.rec, batch.write(enq.rec));
            ASSERT_TRUE(enq.put());
        }
        ASSERT_TRUE(batch.close());
        simulator.scriptAnswer(1, registration);
        job = simulator.SendBatchData("u", "p", "b", (work / name).string(), "PIPE", "HTML", "v");
        ASSERT_GT(job, 0) << simulator.lastRejection();
        ASSERT_TRUE(test::recordJob(*db, name, job, session.today()));
        // The sender stamps the sent rows with their job.
        ASSERT_TRUE(regs.setFileOrder());
        while (regs.next()) {
            regs.rec.JOBID = job;
            ASSERT_TRUE(regs.put());
        }
        ASSERT_TRUE(enq.setFileOrder());
        while (enq.next()) {
            enq.rec.JOBID = job;
            ASSERT_TRUE(enq.put());
        }
    }

    fs::path deliver(Simulator::ResponseForm form = Simulator::ResponseForm::Normal) {
        simulator.scriptResponseForm(form);
        EXPECT_EQ(simulator.RequestResponseFile("u", "p", "b", work.string(), job, 0), code::Ready);
        rec::C5JOBID row;
        row.JOB_ID = job;
        row.DATE_SENT = session.today();
        return work / responseFileName(row);
    }

    rec::C5JOBID jobRow() {
        store::File<rec::C5JOBID> jobs(*db);
        jobs.rec.JOB_ID = job;
        EXPECT_TRUE(jobs.get(rec::C5JOBID::Key::BY_JOBID));
        return jobs.rec;
    }
    template <class R>
    std::int64_t rows() {
        store::File<R> f(*db);
        return f.count();
    }

    // Posts the delivered job with the nth call of `op` failing, for n = 1, 2, ... until the
    // posting no longer meets the fault: every failed run leaves every file as it was, the job
    // unanswered and no line logged, names the store's error, and gives the connection its own
    // page cache back; the run past the last such call posts the job.
    void expectEveryFaultLeavesNothing(test::FaultBackend& faults, test::FaultBackend::Op op,
                                       test::FaultBackend::Fault fault) {
        const std::string error = store::errorText(test::FaultBackend::statusOf(fault).code);
        auto file = deliver();
        const auto before = test::snapshot(*db);
        const std::int64_t ownCache = db->backend().setPageCacheKib(512);
        db->backend().setPageCacheKib(ownCache);
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE("call " + std::to_string(nth));
            faults.failAt(op, nth, fault);
            auto ctx = context();
            auto failed = postJobResponse(ctx, job, file);
            if (!faults.fired()) {
                // Past the last such call the posting makes: this run posted the job.
                ASSERT_GT(nth, 2) << "the posting makes this call";
                EXPECT_TRUE(failed.result.isDoneWith(JobResponse::Posted));
                EXPECT_FALSE(awaitingResponse(jobRow()));
                EXPECT_NE(test::snapshot(*db), before);
                return;
            }
            EXPECT_TRUE(failed.result.isFailed()) << "fault on " << faults.firedOn();
            EXPECT_EQ(failed.result.status().code, test::FaultBackend::statusOf(fault).code);
            ASSERT_FALSE(failed.notices.empty()) << "fault on " << faults.firedOn();
            // The fault is in the local data files, not in the bureau's response log.
            EXPECT_EQ(failed.notices.back().title, "File Error");
            EXPECT_EQ(failed.notices.back().text, error);
            EXPECT_EQ(test::snapshot(*db), before);
            EXPECT_TRUE(awaitingResponse(jobRow()));
            rec::C5Resp logged;
            logged.JOBID = job;
            logged.REFERENCE_NO = 1;
            EXPECT_FALSE(log->get(static_cast<int>(rec::C5Resp::Key::BY_JOBID), &logged));
            EXPECT_EQ(db->backend().setPageCacheKib(ownCache), ownCache);
        }
    }
};

TEST_F(ResponsePosting, RegistrationAndEnquiryPostedOnceOntoTheirLoans) {
    // A held closure of the registered loan goes out with the registration number.
    store::File<rec::C6NLR_LC> held(*db);
    held.rec.TRANS_TYPE = "NLR";
    held.rec.TRANS_SUB_TYPE = "LOANCLOSE";
    held.rec.CLIENT_ID = "C1";
    held.rec.LOAN_TYPE = "Short Term";
    held.rec.LOAN_NO = 1;
    held.rec.NLR_LOAN_CLOSE_CODE = "C";
    ASSERT_TRUE(held.add());
    // Held account records: one waiting for the number, one already sent with job 5.
    store::File<rec::C6NLR_BB> heldAccounts(*db);
    for (std::int32_t sentWith : {0, 5}) {
        heldAccounts.clear();
        heldAccounts.rec.TRANS_TYPE = "NLR";
        heldAccounts.rec.TRANS_SUB_TYPE = "BATB2";
        heldAccounts.rec.SURNAME = "Dlamini";
        heldAccounts.rec.CURRENT_BALANCE = 812;
        heldAccounts.rec.CLIENT_ID = "C1";
        heldAccounts.rec.LOAN_TYPE1 = "Short Term";
        heldAccounts.rec.LOAN_NO = 1;
        heldAccounts.rec.JOBID = sentWith;
        ASSERT_TRUE(heldAccounts.add());
    }

    sendBatch({});
    auto file = deliver();
    auto ctx = context();
    report::RecordingReportOutput screen;
    ctx.receivedOutput = &screen;
    ctx.version = "[1.10 e]";
    auto posted = postJobResponse(ctx, job, file);
    ASSERT_TRUE(posted.result.isDoneWith(JobResponse::Posted))
        << (posted.notices.empty() ? "" : posted.notices[0].text);
    // The received-data report, shown once the job has landed: both answers with their numbers.
    ASSERT_EQ(screen.previewed.size(), 1u);
    const std::string page = report::pageText(screen.previewed[0].pages.at(0));
    EXPECT_NE(page.find("Complete Data Received from CompuScan"), std::string::npos) << page;
    EXPECT_NE(page.find("LOANREG"), std::string::npos) << page;
    EXPECT_NE(page.find("GLOBAL2"), std::string::npos) << page;
    EXPECT_NE(page.find("15/02/2024"), std::string::npos) << page;

    store::File<rec::LOANS> loans(*db);
    loans.rec.CLIENT_ID = "C1";
    loans.rec.LOAN_NO = 1;
    loans.rec.LOAN_TYPE = "Short Term";
    ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
    const std::string registration = loans.rec.MFRC_REG.str();
    EXPECT_EQ(registration.substr(0, 3), "REG");
    loans.rec.LOAN_TYPE = "Med Term";
    ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
    const std::string reference = loans.rec.NLR_REG.str();
    EXPECT_EQ(reference.substr(0, 3), "NLR");

    store::File<rec::CLIENT> clients(*db);
    clients.rec.CLIENT_ID = "C1";
    ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
    EXPECT_EQ(clients.rec.ST_MFRC_REG, registration);
    EXPECT_TRUE(clients.rec.MT_MFRC_REG.blank());
    EXPECT_EQ(clients.rec.MT_NLR_REG, reference);
    EXPECT_EQ(clients.rec.MT_DATE, dayNumber(2024, 7, 31));  // 31 days after the last instalment
    EXPECT_EQ(clients.rec.MT_MFRC_DATE, dayNumber(2024, 7, 31));

    store::File<rec::C5ERROR> results(*db);
    ASSERT_TRUE(results.setFileOrder());
    ASSERT_TRUE(results.next());
    EXPECT_EQ(results.rec.NLR_LOAN_REG_NO, registration);
    EXPECT_EQ(results.rec.NLR_ENQ_REF_NO, "NLR00000017");
    EXPECT_TRUE(results.rec.ERROR.blank());
    EXPECT_EQ(results.rec.BRANCH_ID, "BR01");
    EXPECT_FALSE(results.next());

    store::File<rec::C5NLR_LC> released(*db);
    ASSERT_TRUE(released.setFileOrder());
    ASSERT_TRUE(released.next());
    EXPECT_EQ(released.rec.NLR_LOAN_REG_NO, registration);
    EXPECT_EQ(released.rec.JOBID, 0);
    ASSERT_TRUE(held.setFileOrder());
    ASSERT_TRUE(held.next());
    EXPECT_EQ(held.rec.JOBID, job);
    EXPECT_EQ(held.rec.FINISHED, 1);
    store::File<rec::C5NLR_BB> releasedAccounts(*db);
    ASSERT_TRUE(releasedAccounts.setFileOrder());
    ASSERT_TRUE(releasedAccounts.next());
    EXPECT_EQ(releasedAccounts.rec.NLR_LOAN_REG_NO, registration);
    EXPECT_EQ(releasedAccounts.rec.SURNAME, "Dlamini");
    EXPECT_EQ(releasedAccounts.rec.CURRENT_BALANCE, 812);
    EXPECT_EQ(releasedAccounts.rec.LOAN_TYPE1, "Short Term");
    EXPECT_EQ(releasedAccounts.rec.JOBID, 0);
    EXPECT_FALSE(releasedAccounts.rec.ZUNIQUE.blank());
    EXPECT_FALSE(releasedAccounts.next());
    ASSERT_TRUE(heldAccounts.setFileOrder());
    for (std::int32_t jobAfter : {job, 5}) {
        ASSERT_TRUE(heldAccounts.next());
        EXPECT_EQ(heldAccounts.rec.JOBID, jobAfter);
        EXPECT_EQ(heldAccounts.rec.FINISHED, jobAfter == job ? 1 : 0);
    }

    // The enquired loan's registration is queued for the next batch.
    store::File<rec::C5NLR_LR> regs(*db);
    ASSERT_TRUE(regs.setFileOrder());
    ASSERT_TRUE(regs.next());  // the one just answered
    ASSERT_TRUE(regs.next());
    EXPECT_EQ(regs.rec.JOBID, 0);
    EXPECT_EQ(regs.rec.LOAN_TYPE1, "Med Term");
    EXPECT_EQ(regs.rec.ACCOUNT_NO, "8001015009087");
    EXPECT_EQ(regs.rec.LOAN_TYPE, "1");
    EXPECT_EQ(regs.rec.DATE_LOAN_DISBURSED, "20240201");
    EXPECT_EQ(regs.rec.TOTAL_AMOUNT_REPAYABLE, 1445);
    EXPECT_EQ(regs.rec.RAND_VALUE_TOT_CHARGE_OF_CREDIT, 445);
    EXPECT_EQ(regs.rec.ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT, 25);
    EXPECT_EQ(regs.rec.MONTHLY_INSTALMENT, 722);
    EXPECT_EQ(regs.rec.LOAN_PURPOSE, "F");
    EXPECT_EQ(regs.rec.REPAYMENT_PERIOD, 1);
    EXPECT_EQ(regs.rec.NLR_ENQ_REF_NO, reference);
    EXPECT_FALSE(regs.next());

    rec::C5Resp logged;
    logged.JOBID = job;
    logged.REFERENCE_NO = 2;
    ASSERT_TRUE(log->get(static_cast<int>(rec::C5Resp::Key::BY_JOBID), &logged));
    EXPECT_EQ(logged.TRANS_TYPE, "CSENQ");
    EXPECT_EQ(logged.NLR_ENQ_REF_NO, reference);
    EXPECT_FALSE(awaitingResponse(jobRow()));

    // The same file again: nothing changes.
    auto again = postJobResponse(ctx, job, file);
    EXPECT_TRUE(again.result.isDoneWith(JobResponse::AlreadyReceived));
    EXPECT_EQ(screen.previewed.size(), 1u);
    EXPECT_EQ(rows<rec::C5ERROR>(), 1);
    EXPECT_EQ(rows<rec::C5NLR_LC>(), 1);
    EXPECT_EQ(rows<rec::C5NLR_BB>(), 1);
    EXPECT_EQ(rows<rec::C5NLR_LR>(), 2);
    EXPECT_EQ(rows<rec::NLRHIST>(), 0);  // the enquiry was of a Med Term loan
}

// A refused registration, account record and closure: each result row names the queue row's
// loan type as that row carries it (the bureau's code for the first two, the text for a
// closure), and the processing-results print shows it so.
// A job of three refused answers: a registration, an account record and a closure.
struct RefusedJob : ResponsePosting {
    void send() {
        store::File<rec::C5NLR_LR> regs(*db);
        startRow(regs.rec, session.today(), session.clock());
        regs.rec.LOAN_TYPE = "1";
        regs.rec.CLIENT_ID = "C1";
        regs.rec.LOAN_NO = 1;
        regs.rec.LOAN_TYPE1 = "Short Term";
        ASSERT_TRUE(addQueueRow(regs, *session.stamps));
        store::File<rec::C5NLR_BB> accounts(*db);
        startRow(accounts.rec, session.today(), session.clock());
        accounts.rec.LOAN_TYPE = "2";
        accounts.rec.CLIENT_ID = "C1";
        accounts.rec.LOAN_NO = 1;
        accounts.rec.LOAN_TYPE1 = "Med Term";
        ASSERT_TRUE(addQueueRow(accounts, *session.stamps));
        store::File<rec::C5NLR_LC> closures(*db);
        startRow(closures.rec, session.today(), session.clock());
        closures.rec.NLR_LOAN_CLOSE_CODE = "C";
        closures.rec.CLIENT_ID = "C1";
        closures.rec.LOAN_NO = 1;
        closures.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(addQueueRow(closures, *session.stamps));
    
        const auto name = "2024021510000.txt";
        BatchFile batch(work / name);
        ASSERT_TRUE(regs.setFileOrder() && regs.next());
        setLineNumber(regs.rec, batch.write(regs.rec));
        ASSERT_TRUE(accounts.setFileOrder() && accounts.next());
        setLineNumber(accounts.rec, batch.write(accounts.rec));
        ASSERT_TRUE(closures.setFileOrder() && closures.next());
        setLineNumber(closures.rec, batch.write(closures.rec));
        ASSERT_TRUE(batch.close());
        for (int line : {1, 2, 3}) simulator.scriptAnswer(line, {.status = "ERROR", .errorCode = "1", .message = "Rejected"});
        job = simulator.SendBatchData("u", "p", "b", (work / name).string(), "PIPE", "HTML", "v");
        ASSERT_GT(job, 0) << simulator.lastRejection();
        ASSERT_TRUE(test::recordJob(*db, name, job, session.today()));
        regs.rec.JOBID = accounts.rec.JOBID = closures.rec.JOBID = job;
        ASSERT_TRUE(regs.put());
        ASSERT_TRUE(accounts.put());
        ASSERT_TRUE(closures.put());
    }
};

TEST_F(RefusedJob, RefusalsRecordTheQueueRowsLoanType) {
    ASSERT_NO_FATAL_FAILURE(send());

    auto ctx = context();
    ASSERT_TRUE(postJobResponse(ctx, job, deliver()).result.isDoneWith(JobResponse::Posted));
    std::map<std::int32_t, std::string> loanTypes;
    store::File<rec::C5ERROR> results(*db);
    ASSERT_TRUE(results.setFileOrder());
    while (results.next()) loanTypes[results.rec.REFERENCE_NO] = results.rec.LOAN_TYPE.str();
    EXPECT_EQ(loanTypes, (std::map<std::int32_t, std::string>{{1, "1"}, {2, "2"}, {3, "Short Term"}}));

    const auto printed = processingResults(*db, session, "BR01");
    ASSERT_FALSE(printed.pages.empty());
    const std::string page = report::pageText(printed.pages.pages.at(0));
    const std::string client = "C1 " + std::to_string(job) + " ";
    for (const char* loanType : {"1 1", "2 1", "Short Term 1"})
        EXPECT_NE(page.find(client + loanType), std::string::npos) << loanType << "\n" << page;
    EXPECT_EQ(page.find("Med Term"), std::string::npos) << page;
}

// Another station on the same frozen clock has already logged answers under the stamps this
// station's generator hands out next: the answers are logged under the next free stamps, and
// the clerk sees no error.
TEST_F(RefusedJob, StampsAnotherStationTookInTheResponseLogArePassedOver) {
    ASSERT_NO_FATAL_FAILURE(send());
    ZuniqueGenerator otherStation(session);
    std::set<std::string> stamps;
    for (int i = 0; i < 12; ++i) {
        rec::C5Resp other;
        other.JOBID = job + 1000;
        other.REFERENCE_NO = i + 1;
        other.TRANS_TYPE = "CSENQ";
        other.ZUNIQUE = otherStation.next();
        ASSERT_TRUE(log->add(&other));
        stamps.insert(other.ZUNIQUE.str());
    }
    auto ctx = context();
    auto posted = postJobResponse(ctx, job, deliver());
    ASSERT_TRUE(posted.result.isDoneWith(JobResponse::Posted))
        << (posted.notices.empty() ? "" : posted.notices[0].text);
    for (int line : {1, 2, 3}) {
        rec::C5Resp logged;
        logged.JOBID = job;
        logged.REFERENCE_NO = line;
        ASSERT_TRUE(log->get(static_cast<int>(rec::C5Resp::Key::BY_JOBID), &logged)) << line;
        EXPECT_TRUE(stamps.insert(logged.ZUNIQUE.str()).second) << "stamp given twice: " << logged.ZUNIQUE.str();
    }
}

struct RefusedCode {
    const char* code;
    bool backInQueue;
    bool clearsHistory;
    bool registersClient = false;  // the six client registration rows
    bool registersLoanAgain = false;  // a new C5NLR_LR row
    bool recordsLoan = false;      // a C5REG_LO row
};
void PrintTo(const RefusedCode& c, std::ostream* os) { *os << "code " << c.code; }
struct RefusedRegistration : ResponsePosting, ::testing::WithParamInterface<RefusedCode> {};

TEST_P(RefusedRegistration, ResultRowAndQueueRowByCode) {
    {
        const auto& c = GetParam();
        store::File<rec::NLRHIST> history(*db);
        history.rec.CLIENT_ID = "C1";
        history.rec.LOAN_NO = 1;
        history.rec.ENQ_NO = "NLR00000017";
        history.rec.ENQ_EXPIRY_DATE = dayNumber(2024, 5, 14);
        ASSERT_TRUE(history.add());
        // The refused loan pays weekly: its follow-up rows carry the monthly figure.
        store::File<rec::LOANS> weekly(*db);
        weekly.rec.CLIENT_ID = "C1";
        weekly.rec.LOAN_NO = 1;
        weekly.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(weekly.get(rec::LOANS::Key::BY_CLIENT));
        weekly.rec.PAYMENT_FREQUENCY = "Weekly";
        weekly.rec.NLR_REG = "NLR00000017";
        weekly.rec.REPAY_DATE = dayNumber(2024, 3, 14);
        ASSERT_TRUE(weekly.put());
        store::File<rec::SCHEDULE> sch(*db);
        for (double amount : {0.0, 100.60, 100.60}) {
            sch.clear();
            sch.rec.CLIENT_ID = "C1";
            sch.rec.LOAN_NO = 1;
            sch.rec.LOAN_TYPE = "Short Term";
            sch.rec.AMOUNT = amount;
            ASSERT_TRUE(sch.add());
        }
        store::File<rec::CLIENT> client(*db);
        client.rec.CLIENT_ID = "C1";
        ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
        client.rec.SURNAME = "Dlamini";
        client.rec.H_ADDR1 = "12 Long Street";
        client.rec.H_ADDR3 = "Durban";
        client.rec.PHONE_CELL = "0821234567";
        ASSERT_TRUE(client.put());
        sendBatch({.status = "ERROR", .errorCode = c.code, .message = "Rejected"});
        auto ctx = context();
        ASSERT_TRUE(postJobResponse(ctx, job, deliver()).result.isDoneWith(JobResponse::Posted));
        store::File<rec::C5NLR_LR> regs(*db);
        ASSERT_TRUE(regs.setFileOrder());
        ASSERT_TRUE(regs.next());
        EXPECT_EQ(regs.rec.JOBID == 0 && regs.rec.REFERENCE_NO == 0, c.backInQueue) << c.code;
        store::File<rec::C5ERROR> results(*db);
        ASSERT_TRUE(results.setFileOrder());
        ASSERT_TRUE(results.next());
        EXPECT_EQ(results.rec.ERROR, "Rejected");
        EXPECT_TRUE(results.rec.NLR_LOAN_REG_NO.blank());
        store::File<rec::LOANS> loans(*db);
        loans.rec.CLIENT_ID = "C1";
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        EXPECT_TRUE(loans.rec.MFRC_REG.blank()) << c.code;
        ASSERT_TRUE(history.setFileOrder());
        ASSERT_TRUE(history.next());
        EXPECT_EQ(history.rec.ENQ_NO.blank(), c.clearsHistory) << c.code;
        EXPECT_EQ(history.rec.ENQ_EXPIRY_DATE == 0, c.clearsHistory) << c.code;
        // The same codes ask again: an enquiry history row and a new NLR enquiry of the loan.
        store::File<rec::C5EHIST> asked(*db);
        EXPECT_EQ(asked.setFileOrder() && asked.next(), c.clearsHistory) << c.code;
        store::File<rec::C5ENQ_GL> enq(*db);
        ASSERT_TRUE(enq.setFileOrder());
        ASSERT_TRUE(enq.next());  // the one sent
        bool again = enq.next().ok();
        EXPECT_EQ(again, c.clearsHistory) << c.code;
        if (again) {
            EXPECT_EQ(enq.rec.LOAN_TYPE, "Short Term");
            EXPECT_EQ(enq.rec.NLR_ENQUIRY, "Y");
            EXPECT_EQ(enq.rec.IDENTITY_NUMBER, "8001015009087");
            EXPECT_EQ(enq.rec.FORENAME1, "Abc");
            EXPECT_EQ(enq.rec.NLR_LOAN_AMT, 1000);
            EXPECT_EQ(enq.rec.JOBID, 0);
        }

        // Codes 10, 22 and 23: the client's particulars again, dated today, in file order.
        EXPECT_EQ(rows<rec::C5REG_CL>(), c.registersClient ? 1 : 0) << c.code;
        EXPECT_EQ(rows<rec::C5REG_AD>() + rows<rec::C5REG_TE>() + rows<rec::C5REG_EM>(), c.registersClient ? 5 : 0);
        if (c.registersClient) {
            store::File<rec::C5REG_CL> cl(*db);
            ASSERT_TRUE(cl.setFileOrder() && cl.next());
            EXPECT_EQ(cl.rec.TRANS_CREATED_DATE, "20240215");
            EXPECT_EQ(cl.rec.SURNAME, "Dlamini");
            EXPECT_EQ(cl.rec.CLIENT_NO, "C1");
            store::File<rec::C5REG_AD> ad(*db);
            ASSERT_TRUE(ad.setFileOrder() && ad.next());
            EXPECT_TRUE(ad.rec.ADDRESS_LINE_2.blank());  // the stored lines as they are
            EXPECT_EQ(ad.rec.ADDRESS_LINE_3, "Durban");
            store::File<rec::C5REG_TE> te(*db);
            ASSERT_TRUE(te.setFileOrder());
            for (const char* type : {"H", "W", "C"}) {
                ASSERT_TRUE(te.next());
                EXPECT_EQ(te.rec.TELEPHONE_TYPE, type);
            }
            EXPECT_EQ(te.rec.TELEPHONE_NO, "0821234567");
        }
        // Code 21: the loan registered again, disbursed today, with the loan's enquiry number.
        EXPECT_EQ(rows<rec::C5NLR_LR>(), c.registersLoanAgain ? 3 : 2) << c.code;  // + the enquired loan's
        if (c.registersLoanAgain) {
            ASSERT_TRUE(regs.next());
            EXPECT_EQ(regs.rec.DATE_LOAN_DISBURSED, "20240215");
            EXPECT_EQ(regs.rec.NLR_ENQ_REF_NO, "NLR00000017");
            EXPECT_EQ(regs.rec.MONTHLY_INSTALMENT, 402);  // 4 x 100.60, whole rand
            EXPECT_EQ(regs.rec.TOTAL_AMOUNT_REPAYABLE, 1445);
            EXPECT_EQ(regs.rec.LOAN_TYPE1, "Short Term");
            EXPECT_EQ(regs.rec.JOBID, 0);
        }
        // Code 23: and the bureau's loan record.
        EXPECT_EQ(rows<rec::C5REG_LO>(), c.recordsLoan ? 1 : 0) << c.code;
        if (c.recordsLoan) {
            store::File<rec::C5REG_LO> lo(*db);
            ASSERT_TRUE(lo.setFileOrder() && lo.next());
            EXPECT_EQ(lo.rec.LOAN_TOT_AMT_REPAYABLE, 1254);   // 1000 and 25.4 % of it
            EXPECT_EQ(lo.rec.LOAN_INST_AMT, 402);
            EXPECT_EQ(lo.rec.LOAN_ISSUED_DATE, "20240215");
            EXPECT_EQ(lo.rec.LOAN_DUE_DATE, "20240314");
            EXPECT_EQ(lo.rec.LOAN_REF_NO, "C1ST1");
            EXPECT_EQ(lo.rec.IDENTITY_NUMBER, "8001015009087");
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Codes, RefusedRegistration,
                         ::testing::Values(RefusedCode{"99", true, false}, RefusedCode{"10", true, false, true},
                                           RefusedCode{"22", true, false, true}, RefusedCode{"1", false, false},
                                           RefusedCode{"7", false, true}, RefusedCode{"15", false, true},
                                           RefusedCode{"21", false, false, false, true},
                                           RefusedCode{"23", false, false, true, false, true}),
                         [](const auto& info) { return std::string("code") + info.param.code; });

// The registrations the posting queues for a written-off loan (a new one after a refusal with
// code 21, and the enquired loan's) take what the loan account tells of it: what it owes, to
// the nearest rand, as the balance and settlement amount, and its charges as they stood before
// the write-off (interest 500 where the write-off left 300).
TEST_F(ResponsePosting, RegistrationsOfAWrittenOffLoanTakeTheLoanAccountsFigures) {
    writtenOffOf = [](const rec::LOANS& loan, std::optional<WrittenOffLoan>& written) {
        written = WrittenOffLoan{21950, loan};
        written->charged.INTEREST_AMOUNT = 500;
        return store::Status::success();
    };
    sendBatch({.status = "ERROR", .errorCode = "21", .message = "Rejected"});
    auto ctx = context();
    ASSERT_TRUE(postJobResponse(ctx, job, deliver()).result.isDoneWith(JobResponse::Posted));
    store::File<rec::C5NLR_LR> regs(*db);
    ASSERT_TRUE(regs.setFileOrder());
    ASSERT_TRUE(regs.next());   // the one refused
    std::vector<std::string> queued;
    while (regs.next()) {
        SCOPED_TRACE(regs.rec.LOAN_TYPE1.str());
        queued.push_back(regs.rec.LOAN_TYPE1.str());
        EXPECT_EQ(regs.rec.TOTAL_AMOUNT_REPAYABLE, 1645);   // 1000 + 500 + 20 + 50 + 60 + 15.40
        EXPECT_EQ(regs.rec.RAND_VALUE_INTEREST_CHARGE, 500);
        EXPECT_EQ(regs.rec.RAND_VALUE_TOT_CHARGE_OF_CREDIT, 645);
        EXPECT_EQ(regs.rec.CURRENT_BALANCE, 220);
        EXPECT_EQ(regs.rec.SETTLEMENT_AMOUNT, 220);
    }
    EXPECT_EQ(queued, (std::vector<std::string>{"Short Term", "Med Term"}));
}

TEST_F(ResponsePosting, BadFileRefusedWithNothingWritten) {
    sendBatch({});
    for (auto form : {Simulator::ResponseForm::Malformed, Simulator::ResponseForm::Empty}) {
        auto file = deliver(form);
        auto ctx = context();
        auto refused = postJobResponse(ctx, job, file);
        EXPECT_TRUE(refused.result.isRefused());
        ASSERT_FALSE(refused.notices.empty());
        EXPECT_EQ(refused.notices[0].title, "Pipe file Error");
        EXPECT_EQ(refused.notices[0].text.substr(0, 23), "Pipe file not processed");
        EXPECT_TRUE(awaitingResponse(jobRow()));
        EXPECT_EQ(rows<rec::C5ERROR>(), 0);
        rec::C5Resp logged;
        logged.JOBID = job;
        logged.REFERENCE_NO = 1;
        EXPECT_FALSE(log->get(static_cast<int>(rec::C5Resp::Key::BY_JOBID), &logged));
    }
    // A foreign file: another job's answers under this job's name.
    auto file = deliver();
    auto ctx = context();
    EXPECT_TRUE(postJobResponse(ctx, job + 1, file).result.isRefused());
    EXPECT_EQ(shortTermExpiryDays(dayNumber(2024, 2, 15)), 89);
    EXPECT_EQ(shortTermExpiryDays(dayNumber(2024, 7, 10)), 92);
}

// The job's row that cannot be read is a failure naming the store's error, not a job another
// run posted: nothing is written and the job stays unanswered.
TEST_F(ResponsePosting, AJobThatCannotBeReadFailsAndStaysUnanswered) {
    sendBatch({});
    auto file = deliver();
    const auto before = test::snapshot(*db);
    auto& faults = test::injectFaults(*db);
    faults.failAt(test::FaultBackend::Op::Fetch, 1, test::FaultBackend::Fault::IoError);
    auto ctx = context();
    auto failed = postJobResponse(ctx, job, file);
    EXPECT_TRUE(faults.fired());
    faults.clear();
    EXPECT_TRUE(failed.result.isFailed());
    EXPECT_EQ(failed.result.status().code, store::Err::System);
    ASSERT_FALSE(failed.notices.empty());
    EXPECT_EQ(failed.notices.back().title, "File Error");
    EXPECT_EQ(test::snapshot(*db), before);
    EXPECT_TRUE(awaitingResponse(jobRow()));
    EXPECT_TRUE(postJobResponse(ctx, job, file).result.isDoneWith(JobResponse::Posted));
}


// A page read that fails anywhere in a job's posting (the job's row, the queue rows the answers
// name, the loans, clients, schedules and enquiry history written from them, the held closures
// and account records): the posting fails naming the store's error, every file is as before,
// no line is logged and the job stays unanswered, so the next run posts it whole; or the
// posting met no failed read of its own and wrote exactly what a clean run writes.
struct PostingUnderAFailedRead : ResponsePosting, ::testing::WithParamInterface<const char*> {
    fs::path workTemplate = tmp.path / "work-template";
    fs::path logFile = tmp.path / "resp.db";
    fs::path logTemplate = tmp.path / "resp-template.db";
    fs::path file;

    // The held closure and account record a registration releases, and the batch answered
    // with the parameter's code on the registration ("" for an accepted one).
    void prepare() {
        store::File<rec::C6NLR_LC> held(*db);
        held.rec.TRANS_TYPE = "NLR";
        held.rec.TRANS_SUB_TYPE = "LOANCLOSE";
        held.rec.CLIENT_ID = "C1";
        held.rec.LOAN_TYPE = "Short Term";
        held.rec.LOAN_NO = 1;
        ASSERT_TRUE(held.add());
        store::File<rec::C6NLR_BB> heldAccounts(*db);
        heldAccounts.rec.TRANS_TYPE = "NLR";
        heldAccounts.rec.TRANS_SUB_TYPE = "BATB2";
        heldAccounts.rec.CLIENT_ID = "C1";
        heldAccounts.rec.LOAN_TYPE1 = "Short Term";
        heldAccounts.rec.LOAN_NO = 1;
        ASSERT_TRUE(heldAccounts.add());
        store::File<rec::NLRHIST> history(*db);
        history.rec.CLIENT_ID = "C1";
        history.rec.LOAN_NO = 1;
        history.rec.ENQ_NO = "NLR00000017";
        ASSERT_TRUE(history.add());
        const std::string code = GetParam();
        if (code.empty())
            sendBatch({});
        else
            sendBatch({.status = "ERROR", .errorCode = code, .message = "Refused"});
        file = deliver();
        db.reset();
        log.reset();
        std::filesystem::copy(work, workTemplate, std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(logFile, logTemplate);
    }

    // The fixture as it was before the posting: the data files, the response log and the
    // stamps handed out.
    store::Database& fresh() {
        db.reset();
        log.reset();
        test::copyWorkFolder(workTemplate, work);
        std::filesystem::copy_file(logTemplate, logFile, std::filesystem::copy_options::overwrite_existing);
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        store::Status st;
        db = store::Database::open(work, "owner-secret", store::Database::Mode::OpenExisting, st);
        EXPECT_TRUE(db) << st.text;
        log = store::RemoteTable::open("DRIVER=SQLite3;Database=" + logFile.string() + ";Timeout=2000",
                                       rec::C5Resp::def(), st);
        EXPECT_TRUE(log) << st.detail;
        return *db;
    }

    bool lineLogged() {
        rec::C5Resp logged;
        logged.JOBID = job;
        logged.REFERENCE_NO = 1;
        return static_cast<bool>(log->get(static_cast<int>(rec::C5Resp::Key::BY_JOBID), &logged));
    }
};

TEST_P(PostingUnderAFailedRead, FailsWithNothingWrittenOrPostsWhole) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    const auto before = test::snapshot(fresh());
    auto ctx = context();
    ASSERT_TRUE(postJobResponse(ctx, job, file).result.isDoneWith(JobResponse::Posted));
    const auto clean = test::snapshot(*db);
    ASSERT_NE(clean, before);

    std::optional<PostResult> posted;
    int held = 0, runs = 0;
    test::forEveryFailedRead([&]() -> store::Database& { return fresh(); },
                             [&](store::Database&) {
                                 auto c = context();
                                 posted = postJobResponse(c, job, file);
                             },
                             [&](int) {
                                 static_cast<test::FaultBackend&>(db->backend()).clear();
                                 ++runs;
                                 bool ok = false;
                                 if (posted->result.isFailed()) {
                                     EXPECT_EQ(posted->result.status().code, store::Err::System);
                                     EXPECT_FALSE(posted->notices.empty());
                                     ok = !posted->notices.empty() && posted->notices.back().title == "File Error" &&
                                          test::snapshot(*db) == before && awaitingResponse(jobRow()) &&
                                          !lineLogged();
                                 } else {
                                     ok = posted->result.isDoneWith(JobResponse::Posted) &&
                                          test::snapshot(*db) == clean && lineLogged();
                                 }
                                 EXPECT_TRUE(ok) << (posted->notices.empty() ? "" : posted->notices.back().text);
                                 held += ok;
                             });
    std::cout << "[ held ] " << held << " of " << runs << " runs\n";
}

// An accepted registration (held rows released, numbers written onto the loan, the client and
// the history) and refusals that queue a new enquiry, the client's particulars again, or a
// new registration.
INSTANTIATE_TEST_SUITE_P(Answers, PostingUnderAFailedRead, ::testing::Values("", "7", "23", "21"),
                         [](const auto& info) {
                             return std::string(info.param).empty() ? std::string("accepted")
                                                                    : std::string("code") + info.param;
                         });

// A write that fails anywhere in the job leaves every file as it was, the job unanswered and
// no line logged, and the connection's page cache its own again; a run without the fault posts.
TEST_F(ResponsePosting, AWriteFailingAnywhereLeavesNothingAndTheJobPostsLater) {
    sendBatch({.status = "ERROR", .errorCode = "10", .message = "Client particulars incomplete"});
    expectEveryFaultLeavesNothing(test::injectFaults(*db), test::FaultBackend::Op::Insert,
                                  test::FaultBackend::Fault::IoError);
}

// The same for a file the posting reads or writes that is not in the store yet and cannot be
// created (a full disk): the held closures and account records and the enquiry history of a
// registration. A walk over such a file must not take it for an empty file and post the job.
TEST_F(ResponsePosting, AFileThatCannotBeCreatedLeavesNothingAndTheJobPostsLater) {
    sendBatch({});
    expectEveryFaultLeavesNothing(test::injectFaults(*db), test::FaultBackend::Op::Create,
                                  test::FaultBackend::Fault::DiskFull);
}

TEST_F(ResponsePosting, TwoStationsAtOncePostOnce) {
    sendBatch({});
    auto file = deliver();
    std::optional<core::Result<JobResponse>> outcomes[2];
    auto station = [&](int i) {
        store::Status st;
        auto own = store::Database::open(work, "owner-secret", store::Database::Mode::OpenExisting, st);
        auto ownLog = store::RemoteTable::open(
            "DRIVER=SQLite3;Database=" + (tmp.path / "resp.db").string() + ";Timeout=5000", rec::C5Resp::def(), st);
        if (!own || !ownLog) return;
        ResponseContext ctx{*own, *ownLog, *session.stamps, session.today(), session.clock(), "BR01",
                            test::noLoanWrittenOff()};
        outcomes[i] = postJobResponse(ctx, job, file).result;
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();
    auto was = [&](int i, JobResponse what) { return outcomes[i] && outcomes[i]->isDoneWith(what); };
    EXPECT_TRUE(was(0, JobResponse::Posted) != was(1, JobResponse::Posted));
    EXPECT_TRUE(was(0, JobResponse::AlreadyReceived) || was(1, JobResponse::AlreadyReceived));
    EXPECT_EQ(rows<rec::C5ERROR>(), 1);
}

TEST_F(ResponsePosting, AnswerToARemovedRowAndAFileDatedTheNextDay) {
    sendBatch({});
    store::File<rec::C5NLR_LR> regs(*db);
    ASSERT_TRUE(regs.setFileOrder());
    ASSERT_TRUE(regs.next());
    ASSERT_TRUE(regs.del());
    auto file = deliver();
    rec::C5JOBID row = jobRow();
    rec::C5JOBID nextDay = row;
    nextDay.DATE_SENT += 1;
    fs::rename(file, work / responseFileName(nextDay));

    auto ctx = context();
    ctx.workingFolder = tmp.path;
    ASSERT_TRUE(postDeliveredJob(ctx, row, work).result.isDoneWith(JobResponse::Posted));
    auto copy = test::readFile(tmp.path / "Test.CSV");
    EXPECT_NE(copy.find("\"LOANREG\",\"1\",\"SUCCESS\""), std::string::npos) << copy;
    EXPECT_EQ(copy, test::readFile(work / fs::path(responseFileName(nextDay)).replace_extension(".txt")));
    store::File<rec::C5ERROR> results(*db);
    ASSERT_TRUE(results.setFileOrder());
    ASSERT_TRUE(results.next());
    EXPECT_EQ(results.rec.ERROR, "LOANREG - Record not found");
    EXPECT_EQ(results.rec.NLR_ENQ_REF_NO, "NLR00000017");
    EXPECT_TRUE(results.rec.NLR_LOAN_REG_NO.blank());
    EXPECT_TRUE(results.rec.CLIENT_ID.blank());
}

}  // namespace
