// Send Batch File against the local bureau: which rows go into the file and under which line
// numbers, what each library answer does to the rows and the job file, and that only the rows
// written into the file take the job.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bureau/batch_send.h"
#include "bureau/bureau_clock.h"
#include "bureau/bureau_login.h"
#include "bureau/queue_rows.h"
#include "bureau_branch_fixture.h"
#include "bureau_test_support.h"
#include "core/session.h"
#include "platform/bureau/simulator.h"
#include "store/file.h"
#include "support/read_faults.h"
#include "support/store_snapshot.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;

namespace {

// A gateway in front of the simulator that lets a test act while the library holds the file.
struct InterposedGateway : Simulator {
    using Simulator::Simulator;
    std::function<void()> duringSend;
    std::int32_t SendBatchData(const std::string& u, const std::string& p, const std::string& b,
                               const std::string& f, const std::string& ff, const std::string& rf,
                               const std::string& v) override {
        if (duringSend) duringSend();
        return Simulator::SendBatchData(u, p, b, f, ff, rf, v);
    }
};

struct SendBatch : ::testing::Test {
    test::TempFolder tmp;
    fs::path work = tmp.path / "PUBLIC" / "PLEXA";
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    std::string key = newSecretKey().reveal();
    InterposedGateway bureau{tmp.path / "bureau", sessionClock(session)};
    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    DriveMap drives;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::startBranchSession(session, work, clockCount(9, 30, 15)));
        ASSERT_NO_FATAL_FAILURE(test::openBranchWithLogin(db, work, key));
        bureau.requireLogin("ABC123-1", "s3cret", "ABC123");
        bureau.setNextJob(4711);
    }

    void run(bool connected = true) {
        prompter.answer(connected ? 1 : 2);   // "Are you connected to the internet?"
        BureauRun r{*db, session, prompter, bureau, drives, key};
        Comp_Send_Batch(r, [] { return std::make_unique<NullProgress>(); }, output);
    }

    template <class R>
    R& start(store::File<R>& f) {
        startRow(f.rec, session.today(), session.clock());
        return f.rec;
    }

    void enquiry(const char* client, const char* id, const char* forename = "Thabo") {
        store::File<rec::C5ENQ_GL> f(*db);
        auto& r = start(f);
        r.CLIENT_ID = client;
        r.LOAN_TYPE = "Short Term";
        r.LOAN_NO = 1;
        r.IDENTITY_NUMBER = id;
        r.SURNAME = "Dlamini";
        r.FORENAME1 = forename;
        r.NLR_ENQUIRY = "Y";
        r.NLR_LOAN_AMT = 1000;
        ASSERT_TRUE(addQueueRow(f, *session.stamps));
    }
    void closure(const char* client, const char* reg, const char* code) {
        store::File<rec::C5NLR_LC> f(*db);
        auto& r = start(f);
        r.CLIENT_ID = client;
        r.LOAN_TYPE = "Short Term";
        r.LOAN_NO = 2;
        r.NLR_LOAN_REG_NO = reg;
        r.NLR_LOAN_CLOSE_CODE = code;
        ASSERT_TRUE(addQueueRow(f, *session.stamps));
    }
    void registration(const char* client, std::int32_t jobid = 0) {
        store::File<rec::C5NLR_LR> f(*db);
        auto& r = start(f);
        r.CLIENT_ID = client;
        r.LOAN_TYPE1 = "Short Term";
        r.LOAN_NO = 3;
        r.ACCOUNT_NO = "8001015009087";
        r.LOAN_TYPE = "S";
        r.TOTAL_AMOUNT_REPAYABLE = 1445;
        r.JOBID = jobid;
        ASSERT_TRUE(addQueueRow(f, *session.stamps));
    }
    void payment(std::int32_t jobid = 0) {
        store::File<rec::C5REG_PA> f(*db);
        auto& r = start(f);
        r.IDENTITY_NUMBER = "8001015009087";
        r.PAYMENT_DATE = "20240410";
        r.PAYMENT_AMOUNT = 500;
        r.PAYMENT_TYPE = "F";
        r.LOAN_REF_NO = "PABC0000123ST2";
        r.JOBID = jobid;
        ASSERT_TRUE(addQueueRow(f, *session.stamps));
    }
    void history(const char* client, std::int32_t jobid, std::uint8_t online) {
        store::File<rec::C5EHIST> f(*db);
        f.rec = {};
        f.rec.CLIENT_NO = client;
        f.rec.LOAN_TYPE = "Short Term";
        f.rec.LOAN_NO = 1;
        f.rec.JOBID = jobid;
        f.rec.ONLINE = online;
        ASSERT_TRUE(f.add());
    }

    // "JOBID/REFERENCE_NO/FINISHED" of each row of the file, in stored order.
    template <class R>
    std::vector<std::string> states() {
        store::File<R> f(*db);
        std::vector<std::string> out;
        EXPECT_TRUE(f.setFileOrder());
        while (f.next())
            out.push_back(std::to_string(f.rec.JOBID) + "/" + std::to_string(f.rec.REFERENCE_NO) + "/" +
                          std::to_string(f.rec.FINISHED));
        return out;
    }
    std::vector<std::int32_t> jobs() {
        store::File<rec::C5JOBID> f(*db);
        std::vector<std::int32_t> out;
        if (f.setFileOrder())
            while (f.next()) out.push_back(f.rec.JOB_ID);
        return out;
    }
    std::vector<std::string> reportCells() {
        std::vector<std::string> cells;
        for (const auto& page : output.previewed.back().pages)
            for (const auto& item : page.texts) cells.push_back(item.text);
        return cells;
    }
};

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(BatchFileName, DateAndTimeTakenAsNumbers) {
    struct Case {
        ClockCount time;
        const char* name;
    };
    for (const auto& c : std::vector<Case>{{clockCount(9, 30, 15), "2024041593015.txt"},
                                           {clockCount(0, 5, 3), "20240415503.txt"},
                                           {clockCount(14, 5, 7), "20240415140507.txt"}})
        EXPECT_EQ(batchFileName(dayNumber(2024, 4, 15), c.time), c.name);
}

TEST(SendOutcomes, EachResultItsMessage) {
    struct Case {
        std::int32_t result;
        bool job;
        bool preview;
        std::string shown;   // "title: text", empty for none
    };
    const std::vector<Case> cases = {
        {4711, true, true, ""},
        {-403, false, true, "Batch Error: Invalid Username or Password"},
        {0, false, false, "Connect Error: Failed to connect to CompuScan"},
        {-17, false, true, "Batch Error: Unknown result from CompuScan: -17"},
        {1 - 2, false, true, "Batch Error: Unknown result from CompuScan: -1"},
        {-305, false, true, "Batch Error: File format not correct"},
        {-311, false, true, "Server Error: Incorrect Branch User. Job ID 77"},
        {-315, false, true, "Server Error: Batches busy processing, cannot cancel job now. Job ID 77"},
    };
    for (const auto& c : cases) {
        auto o = sendOutcome(c.result, 77);
        EXPECT_EQ(o.isJob, c.job) << c.result;
        EXPECT_EQ(o.preview, c.preview) << c.result;
        EXPECT_EQ(o.message ? o.message->title + ": " + o.message->text : "", c.shown) << c.result;
        if (o.message) EXPECT_EQ(o.message->icon, Icon::Question);
    }
}

TEST_F(SendBatch, HeldBackRowsTakeNoLineAndTheJobLandsOnTheWrittenRows) {
    enquiry("A", "8001015009087");
    enquiry("B", "");
    enquiry("C", "7502025009081", "");
    closure("", "XX00000000001", "C");   // D: no client
    closure("D2", "AB12", "C");
    registration("E");
    registration("F", -1);                // a stray NLR row is never sent
    payment(-1);                          // a plain row sent before without a job goes again
    history("A", 0, 0);
    history("A", 0, 1);                   // an online enquiry's history is not the batch's
    history("Z", 0, 0);                   // a client whose enquiry is not in the file

    run();

    ASSERT_EQ(jobs(), std::vector<std::int32_t>{4711}) << bureau.lastRejection();
    EXPECT_EQ(prompter.texts().back(), "CompuScan Job ID: Job ID 4711 successful");
    EXPECT_EQ(test::readFile(work / "2024041593015.txt"),
              test::readFile(fs::path(TOVA_FIXTURES) / "bureau" / "batch_send_held_back.txt"));

    EXPECT_EQ(states<rec::C5ENQ_GL>(), (std::vector<std::string>{"4711/1/0", "123321/0/1", "4711/2/0"}));
    EXPECT_EQ(states<rec::C5NLR_LC>(), (std::vector<std::string>{"123321/0/1", "4711/3/0"}));
    EXPECT_EQ(states<rec::C5NLR_LR>(), (std::vector<std::string>{"4711/4/0", "-1/0/0"}));
    EXPECT_EQ(states<rec::C5REG_PA>(), (std::vector<std::string>{"4711/5/0"}));
    store::File<rec::C5EHIST> hist(*db);
    std::vector<std::int32_t> histJobs;
    ASSERT_TRUE(hist.setFileOrder());
    while (hist.next()) histJobs.push_back(hist.rec.JOBID);
    EXPECT_EQ(histJobs, (std::vector<std::int32_t>{4711, 0, 0}));
    store::File<rec::C5ENQ_GL> enq(*db);
    ASSERT_TRUE(enq.setFileOrder());
    ASSERT_TRUE(enq.next() && enq.next() && enq.next());
    EXPECT_EQ(enq.rec.FORENAME1.str(), "Abc");

    ASSERT_EQ(output.previewed.size(), 1u);
    auto cells = reportCells();
    for (const char* text : {"CompuScan Send Results", "Date: 15/04/2024", "Enquiry", "Closure", "Registration",
                             "Job ID", "4711"})
        EXPECT_TRUE(contains(cells, text)) << text;
    EXPECT_FALSE(contains(cells, "B"));
}

// A page read that fails anywhere in a send (a queue section, the enquiry history, the job
// file, the login, the configuration): the failure is told and no row takes a job (while the
// queue is read every file is as before; past the send, the rows stay numbered as after a
// refused send and go out whole with the next batch); or the send is the clean one. Part of a
// queue read to a failure never goes out as the batch.
TEST_F(SendBatch, AReadFailingAnywhereSendsNothingOrTheWholeBatch) {
    enquiry("A", "8001015009087");
    enquiry("B", "");
    closure("D2", "AB12", "C");
    registration("E");
    payment(-1);
    history("A", 0, 0);
    ASSERT_TRUE(db->ensureFile(rec::C5JOBID::def()));
    const fs::path workTemplate = tmp.path / "work-template";
    db.reset();
    fs::copy(work, workTemplate, fs::copy_options::recursive);
    // The bureau of each run starts anew, so that each gives the batch the same job number.
    std::unique_ptr<InterposedGateway> gateway;
    int gateways = 0;
    auto send = [&] {
        prompter.answer(1);
        BureauRun r{*db, session, prompter, *gateway, drives, key};
        Comp_Send_Batch(r, [] { return std::make_unique<NullProgress>(); }, output);
    };
    // Rows only: a run may make an empty queue file the template does not hold yet.
    auto rows = [](store::Database& d) {
        auto all = test::snapshot(d);
        std::erase_if(all, [](const auto& file) { return file.second.empty(); });
        return all;
    };
    auto fresh = [&]() -> store::Database& {
        db.reset();
        test::copyWorkFolder(workTemplate, work);
        store::Status st;
        db = store::Database::open(work, "owner-secret", store::Database::Mode::OpenExisting, st);
        EXPECT_TRUE(db) << st.text;
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        gateway = std::make_unique<InterposedGateway>(tmp.path / ("bureau" + std::to_string(++gateways)),
                                                      sessionClock(session));
        gateway->requireLogin("ABC123-1", "s3cret", "ABC123");
        gateway->setNextJob(4711);
        prompter = ScriptedPrompter{};
        output = report::RecordingReportOutput{};
        return *db;
    };
    const auto before = rows(fresh());
    send();
    ASSERT_EQ(jobs(), std::vector<std::int32_t>{4711}) << gateway->lastRejection();
    const auto clean = rows(*db);

    int held = 0, runs = 0;
    test::forEveryFailedRead(fresh, [&](store::Database&) { send(); },
                             [&](int) {
                                 static_cast<test::FaultBackend&>(db->backend()).clear();
                                 ++runs;
                                 const auto now = rows(*db);
                                 const bool sent = !prompter.texts().empty() &&
                                                   prompter.texts().back().find("successful") != std::string::npos;
                                 // Not sent, or sent and not stamped (the rows go out again): no
                                 // row took the job, and the failure was told.
                                 const bool ok = sent ? now == clean
                                                      : prompter.texts().size() > 1 && jobs().empty() &&
                                                            (now == before || prompter.texts().back().find(
                                                                                  "C5JOBID") != std::string::npos ||
                                                             prompter.texts().back().find("file MLCB") !=
                                                                 std::string::npos ||
                                                             prompter.texts().back().find("Batch Error") == 0);
                                 EXPECT_TRUE(ok) << (prompter.texts().empty() ? "" : prompter.texts().back());
                                 // A log-in that could not be read is never sent blank in its place: the
                                 // run ends with its failure, no answer of the bureau after it.
                                 const auto texts = prompter.texts();
                                 for (std::size_t i = 0; i + 1 < texts.size(); ++i)
                                     EXPECT_EQ(texts[i].find("file MLCB"), std::string::npos) << texts[i + 1];
                                 held += ok;
                             });
    std::cout << "[ held ] " << held << " of " << runs << " runs\n";
}

TEST_F(SendBatch, RefusedOrUnknownAnswersStampNothing) {
    struct Case {
        std::int32_t result;
        std::string shown;
        std::size_t previews;
    };
    const std::vector<Case> cases = {
        {-403, "Batch Error: Invalid Username or Password", 1},
        {0, "Connect Error: Failed to connect to CompuScan", 0},
        {-17, "Batch Error: Unknown result from CompuScan: -17", 1},
    };
    payment();
    for (const auto& c : cases) {
        output.previewed.clear();
        bureau.scriptSend(c.result);
        run();
        EXPECT_EQ(prompter.texts().back(), c.shown);
        EXPECT_EQ(output.previewed.size(), c.previews) << c.result;
        EXPECT_TRUE(jobs().empty()) << c.result;
        // The row stays unsent with its new line number: the next run takes it again.
        EXPECT_EQ(states<rec::C5REG_PA>(), std::vector<std::string>{"0/1/0"}) << c.result;
    }
    run();
    EXPECT_EQ(jobs(), std::vector<std::int32_t>{4711});
    EXPECT_EQ(states<rec::C5REG_PA>(), std::vector<std::string>{"4711/1/0"});
}

TEST_F(SendBatch, RowQueuedDuringTheSendKeepsNoJob) {
    payment();
    registration("E");
    bureau.duringSend = [this] {
        payment();
        registration("G");
    };
    run();
    ASSERT_EQ(jobs(), std::vector<std::int32_t>{4711});
    EXPECT_EQ(states<rec::C5REG_PA>(), (std::vector<std::string>{"4711/2/0", "0/0/0"}));
    EXPECT_EQ(states<rec::C5NLR_LR>(), (std::vector<std::string>{"4711/1/0", "0/0/0"}));
}

TEST_F(SendBatch, NothingUnsentSendsNothing) {
    payment(4000);
    registration("E", -1);
    run();
    EXPECT_EQ(prompter.texts().back(), "Batch Information: No data to send in Batch");
    EXPECT_FALSE(fs::exists(work / "2024041593015.txt"));
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(output.previewed.size(), 1u);
}

TEST_F(SendBatch, NotConnectedEndsBeforeAnyFile) {
    payment();
    run(false);
    EXPECT_EQ(prompter.texts().back(), "Connect Error: Please first connect to the internet before trying again");
    EXPECT_EQ(states<rec::C5REG_PA>(), std::vector<std::string>{"0/0/0"});
    EXPECT_EQ(output.previewed.size(), 1u);
}

TEST_F(SendBatch, FileGoesToTheInstallationFolderOfTheLastDriveFound) {
    for (char d : {'D', 'F'}) {
        fs::create_directories(tmp.path / std::string(1, d) / "public" / "plexa");
        std::ofstream(tmp.path / std::string(1, d) / "public" / "plexa" / "tova.exe") << "x";
        drives.set(d, tmp.path / std::string(1, d));
    }
    payment();
    run();
    EXPECT_TRUE(contains(prompter.texts(),
                         "Quorvin Error: More than one instance of the Quorvin executable program has been found on "
                         "your PC. Please contact your IT technician to rectify!"));
    EXPECT_EQ(session.INSTALL_DRIVE, "F:\\");
    EXPECT_TRUE(fs::exists(tmp.path / "F" / "public" / "plexa" / "2024041593015.txt"));
    EXPECT_EQ(jobs(), std::vector<std::int32_t>{4711});
}

struct ResendBatch : SendBatch {
    void resend(std::int32_t job) {
        prompter.answer(1);   // connected
        BureauRun r{*db, session, prompter, bureau, drives, key};
        Comp_Resend_Batch(
            r, [job]() -> std::optional<std::int32_t> { return job; },
            [] { return std::make_unique<NullProgress>(); }, output);
    }
};

TEST_F(ResendBatch, RowsMoveToTheNewJobUnderTheirNewLineNumbers) {
    enquiry("A", "8001015009087", "");
    payment();
    registration("E");
    run();
    ASSERT_EQ(jobs(), std::vector<std::int32_t>{4711});
    payment();                       // queued after the send: not part of job 4711
    history("A", 0, 0);             // the re-send leaves the enquiry history alone

    session.fixedClock = clockCount(10, 0, 0);
    resend(4711);

    EXPECT_EQ(jobs(), (std::vector<std::int32_t>{4711, 4712}));
    EXPECT_EQ(prompter.texts().back(), "CompuScan Job ID: Job ID 4712 successful");
    // New file order: enquiries, NLR files, plain files; the bureau answers by these numbers.
    EXPECT_EQ(states<rec::C5ENQ_GL>(), std::vector<std::string>{"4712/1/0"});
    EXPECT_EQ(states<rec::C5NLR_LR>(), std::vector<std::string>{"4712/2/0"});
    EXPECT_EQ(states<rec::C5REG_PA>(), (std::vector<std::string>{"4712/3/0", "0/0/0"}));
    store::File<rec::C5ENQ_GL> enq(*db);
    ASSERT_TRUE(enq.setFileOrder() && enq.next());
    EXPECT_EQ(enq.rec.FORENAME1.str(), "Abc");
    store::File<rec::C5EHIST> h(*db);
    ASSERT_TRUE(h.setFileOrder() && h.next());
    EXPECT_EQ(h.rec.JOBID, 0);
    auto lines = test::readFile(work / "20240415100000.txt");
    EXPECT_NE(lines.find("\"CSREG\"|\"PAYMENT\"|\"3\"|"), std::string::npos) << lines;
}

TEST_F(ResendBatch, RefusalsAndAReceivedJob) {
    payment();
    run();
    store::File<rec::C5JOBID> j(*db);
    ASSERT_TRUE(j.setFileOrder() && j.next());
    j.rec.PROCESSED = 1;
    ASSERT_TRUE(j.put());

    ScriptedPrompter ask;
    EXPECT_FALSE(mayResend(*db, ask, 0));
    ask.answer(2);
    EXPECT_FALSE(mayResend(*db, ask, 4711));
    ask.answer(1);
    EXPECT_TRUE(mayResend(*db, ask, 4711));
    EXPECT_TRUE(mayResend(*db, ask, 5000));   // a number not in the job file asks nothing
    EXPECT_EQ(ask.texts(), (std::vector<std::string>{
                               "Job ID Error: Please select a JOB ID",
                               "Batch Re-send: This job has been received!|Do you wish to re-send anyway?",
                               "Batch Re-send: This job has been received!|Do you wish to re-send anyway?"}));

    session.fixedClock = clockCount(10, 0, 0);
    resend(5000);   // no rows: nothing is sent
    EXPECT_EQ(prompter.texts().back(), "Batch Information: No data to send in Batch");
    EXPECT_EQ(jobs(), std::vector<std::int32_t>{4711});

    bureau.scriptSend(-311);
    resend(4711);
    EXPECT_EQ(prompter.texts().back(), "Batch Error: Incorrect Branch User");
    EXPECT_EQ(jobs(), std::vector<std::int32_t>{4711});
    EXPECT_EQ(states<rec::C5REG_PA>(), std::vector<std::string>{"4711/1/0"});
}

}  // namespace
