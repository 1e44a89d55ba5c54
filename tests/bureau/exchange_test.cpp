// The program's side of the exchange against the local bureau, both reading the session's
// clock: queue rows written into a batch file, sent with the log-in of MLCB, the job
// recorded, its status asked until ready and its response file found under the job's name;
// and an online enquiry whose NLR page gives back its reference.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "bureau/batch_lines.h"
#include "bureau/bureau_clock.h"
#include "bureau/bureau_login.h"
#include "bureau/enquiry_reference.h"
#include "bureau/jobs.h"
#include "bureau/queue_rows.h"
#include "bureau_branch_fixture.h"
#include "bureau_test_support.h"
#include "core/session.h"
#include "platform/bureau/simulator.h"
#include "store/file.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;

namespace {

// Plays a whole exchange between the program's files and a simulated bureau that runs on the same
// clock. Rows are queued and written to a batch file, their line numbers are saved back, and the
// file is sent for a job number. That number then leads to the status, the response file and the
// answers, which refer back to the line numbers. Moving the session's fixed day and time moves the
// bureau too, so waiting costs no real time. Online enquiries skip the batch and are read from a
// result page.
struct ProgramAndBureau : ::testing::Test {
    test::TempFolder tmp;
    fs::path work = tmp.path / "PUBLIC" / "PLEXA";
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    std::string key = newSecretKey().reveal();
    // Must stay below session, whose clock it is given; members are built in the order they are
    // declared.
    Simulator simulator{tmp.path / "bureau", sessionClock(session)};
    Gateway& bureau = simulator;  // the program knows only the gateway

    void SetUp() override {
        fs::create_directories(work);
        session.fixedToday = dayNumber(2024, 4, 15);
        // Five minutes before midnight, so that a job answered half an hour later falls on the
        // next day.
        session.fixedClock = clockCount(23, 55, 0);
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        // The helper fails with gtest assertions of its own; this wrapper ends SetUp when one of
        // them is fatal.
        ASSERT_NO_FATAL_FAILURE(test::openBranchWithLogin(db, work, key, "ABC12345"));
        // The simulator is told to expect these values, so a send succeeds only if the log-in read
        // back from the database matches them.
        simulator.requireLogin("ABC123-1", "s3cret", "ABC123");
    }
};

// Splits each line into its quoted fields. The outer quotes are cut off first and the rest is
// divided at each quote-bar-quote: from "7"|"NLR" remains 7"|"NLR, the separator is found at 1,
// and the next field starts at 4. Lines must carry their outer quotes, as the cut is made blindly;
// an empty line would make substr throw.
std::vector<std::vector<std::string>> answerLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The lines end in CR LF and getline removes only the LF; a CR left behind would be cut
        // off in place of the closing quote.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::string inner = line.substr(1, line.size() - 2);
        for (std::size_t start = 0;;) {
            auto at = inner.find("\"|\"", start);
            fields.push_back(inner.substr(start, at == std::string::npos ? std::string::npos : at - start));
            if (at == std::string::npos) break;
            start = at + 3;
        }
        lines.push_back(fields);
    }
    return lines;
}

TEST_F(ProgramAndBureau, BatchSentAskedAboutAndAnswered) {
    // Three writers queue their rows.
    store::File<rec::C5NLR_LR> regs(*db);
    startRow(regs.rec, session.today(), session.clock());
    regs.rec.ACCOUNT_NO = "8001015009087";
    regs.rec.LOAN_TYPE = "1";
    regs.rec.NLR_ENQ_REF_NO = "NLR00000017";
    ASSERT_TRUE(addQueueRow(regs, *session.stamps));
    // The first stamp taken from the generator is exactly the text of the fixed day and time.
    EXPECT_EQ(regs.rec.ZUNIQUE, zuniqueText(session.today(), session.clock()));
    store::File<rec::C5REG_PA> payments(*db);
    // Two payments that differ only in amount, so that the 700 can later be recognised as the
    // second one.
    for (int amount : {500, 700}) {
        startRow(payments.rec, session.today(), session.clock());
        payments.rec.IDENTITY_NUMBER = "8001015009087";
        payments.rec.PAYMENT_AMOUNT = amount;
        ASSERT_TRUE(addQueueRow(payments, *session.stamps));
    }

    // The batch: every unsent row, numbered in the file's order.
    auto name = "2024041523550.txt";
    BatchFile batch(work / name);
    ASSERT_TRUE(regs.setFileOrder());
    while (regs.next()) {
        // write() returns the number of the line it wrote, and put() saves it in the row. The
        // registration gets 1 and the payments 2 and 3, because both files go into the same batch.
        setLineNumber(regs.rec, batch.write(regs.rec));
        ASSERT_TRUE(regs.put());
    }
    ASSERT_TRUE(payments.setFileOrder());
    while (payments.next()) {
        setLineNumber(payments.rec, batch.write(payments.rec));
        ASSERT_TRUE(payments.put());
    }
    // The batch is sent by its path, so it has to be closed before SendBatchData reads it.
    ASSERT_TRUE(batch.close());

    // Counted in hundredths of a second: 30 * 60 * 100 = 180000. Sent at 23:55, the job is ready
    // at 00:25.
    simulator.setReadyDelay(30 * 60 * 100);  // answered half an hour after the send
    simulator.scriptAnswer(3, {.status = "ERROR", .errorCode = "12", .message = "Invalid ID"});
    auto login = readBureauLogin(*db, key);
    auto job = bureau.SendBatchData(login.user, login.password.reveal(), login.branch, (work / name).string(),
                                    "PIPE", "HTML", "Quorvin Software");
    // A positive result is the job number.
    ASSERT_GT(job, 0) << simulator.lastRejection();
    ASSERT_TRUE(test::recordJob(*db, name, job, session.today()));

    store::File<rec::C5JOBID> jobs(*db);
    ASSERT_TRUE(jobs.setFileOrder());
    // The file stays on this row, so that it can be marked as received and saved further down.
    ASSERT_TRUE(jobs.next());
    ASSERT_TRUE(awaitingResponse(jobs.rec));
    // The clock still stands at 23:55, before the answer is due.
    EXPECT_EQ(bureau.RequestJobStatus(login.user, login.password.reveal(), login.branch, job), code::JobQueued);

    // Past midnight: the job is ready, its file still carries the day of the send.
    session.fixedToday += 1;
    // 00:30 on the following day, five minutes after the job became ready. Day and time must both
    // move; with the time alone the clock would run backwards.
    session.fixedClock = clockCount(0, 30, 0);
    ASSERT_EQ(bureau.RequestJobStatus(login.user, login.password.reveal(), login.branch, job), code::Ready);
    ASSERT_EQ(bureau.RequestResponseFile(login.user, login.password.reveal(), login.branch, work.string(), job, 0),
              code::Ready);
    markReceived(jobs.rec, session.today());
    ASSERT_TRUE(jobs.put());

    // The name comes from the job row and not from today's date, which is by now one day past the
    // send.
    auto response = work / responseFileName(jobs.rec);
    ASSERT_TRUE(fs::exists(response)) << response;
    auto lines = answerLines(test::readFile(response));
    ASSERT_EQ(lines.size(), 4u);  // a heading line and one answer per batch line
    std::vector<std::string> refs, statuses;
    // Starts at 1 to pass over the heading line.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Checked before the fields are used, because the indexes below reach up to 9.
        ASSERT_EQ(lines[i].size(), 14u);
        EXPECT_EQ(lines[i][0], std::to_string(job));
        refs.push_back(lines[i][3]);
        statuses.push_back(lines[i][4] + " " + lines[i][5]);
    }
    EXPECT_EQ(refs, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"SUCCESS 0", "SUCCESS 0", "ERROR 12"}));
    EXPECT_EQ(lines[1][2], "LOANREG");
    // The enquiry reference put into the registration row comes back with its answer.
    EXPECT_EQ(lines[1][9], "NLR00000017");
    EXPECT_FALSE(lines[1][7].empty()) << "a registered loan gets its NLR number";
    EXPECT_EQ(lines[3][6], "Invalid ID");

    // The rows carry the line numbers the answers refer to.
    ASSERT_TRUE(payments.setFileOrder());
    ASSERT_TRUE(payments.next());
    // The second next() moves on to the payment of 700, whose saved number 3 matches the answer
    // with the error.
    ASSERT_TRUE(payments.next());
    EXPECT_EQ(payments.rec.REFERENCE_NO, 3);
    EXPECT_EQ(payments.rec.PAYMENT_AMOUNT, 700);
}

// Opens the gateway from stored settings instead of using the fixture's simulator. The state file
// in the configured folder shows that the setting was followed.
TEST_F(ProgramAndBureau, GatewayFromTheWorkstationSettings) {
    WorkstationSettings settings(tmp.path / "settings");
    ASSERT_TRUE(settings.setValue("Bureau", "SimulatorFolder", (tmp.path / "jobs").string()));
    auto gateway = openGateway(settings, sessionClock(session));
    // The unnamed stream is closed at the end of the statement, so the file is complete before it
    // is sent. Binary mode keeps the CR LF as written on every platform.
    std::ofstream(work / "b.txt", std::ios::binary)
        << "\"NLR\"|\"LOANCLOSE\"|\"1\"|\"20240415\"|\"093015\"|\"ZA\"|\"RG000000000001\"|\"C\"\r\n";
    EXPECT_GT(gateway->SendBatchData("ABC123-1", "s3cret", "ABC123", (work / "b.txt").string(), "PIPE", "HTML",
                                     settings.vendorName()), 0);
    EXPECT_TRUE(fs::exists(tmp.path / "jobs" / "state.json"));
}

TEST_F(ProgramAndBureau, OnlineEnquiryPageGivesItsReference) {
    fs::path results = tmp.path / "Plexa";
    fs::create_directories(results);
    auto login = readBureauLogin(*db, key);
    // Only the identity number varies between the calls. A result of 0 means that the enquiry ran,
    // unlike SendBatchData, where success is a positive number.
    auto enquire = [&](const std::string& id) {
        return bureau.doOnlineEnquiry2(login.user, login.password.reveal(), id, "N", "19800101", "Thabo", "", "",
                                       "Dlamini", "M", "12 Long Street", "Gardens", "Cape Town", "", "8001",
                                       "021", "4615502", "", "", results.string(), "HTML", NlrEnquiry, 1, "");
    };

    ASSERT_EQ(enquire("8001015009087"), 0);
    auto page = enquiryPagePath(results, "8001015009087", EnquiryPage::Nlr);
    ASSERT_TRUE(page);
    // Empty when the page has no reference line, hence the check before it is dereferenced.
    auto generated = readEnquiryReference(*page);
    ASSERT_TRUE(generated);
    EXPECT_TRUE(referenceAccepted(*generated)) << *generated;

    simulator.scriptEnquiryReference("NLR1234567");  // ten characters: the enquiry failed
    // The call still returns 0; that the enquiry failed shows only in the reference on the page.
    ASSERT_EQ(enquire("8001015009087"), 0);
    // Reads the same path as before: a new enquiry for the same identity number replaces the
    // earlier page.
    EXPECT_EQ(readEnquiryReference(*page), "NLR1234567");
    EXPECT_FALSE(referenceAccepted("NLR1234567"));

    simulator.scriptEnquiryReference(std::nullopt);  // a page without the markers
    ASSERT_EQ(enquire("A1234567"), 0);
    EXPECT_EQ(readEnquiryReference(*enquiryPagePath(results, "A1234567", EnquiryPage::Nlr)), std::nullopt);
    // A page that does not exist gives the same empty result as a page without markers.
    EXPECT_EQ(readEnquiryReference(results / "Enq_none_NLR.HTML"), std::nullopt);

    // Keeps apart two kinds of nothing: nullopt when the line has no marker, and an empty string
    // when a start marker is there but no reference stands between it and a later end marker.
    struct Case {
        const char* line;
        std::optional<std::string> reference;
    };
    const std::vector<Case> cases = {
        {"<p>START_ENQ_REF_NUMBER##NLR12345678##END_ENQ_REF_NUMBER</p>", "NLR12345678"},
        {"START_ENQ_REF_NUMBER####END_ENQ_REF_NUMBER", ""},
        {"START_ENQ_REF_NUMBER##NLR12345678 (no end marker)", ""},
        {"##END_ENQ_REF_NUMBER x START_ENQ_REF_NUMBER##NLR12345678", ""},  // the end marker comes first
        {"<p>no marker here</p>", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(referenceInLine(c.line), c.reference) << c.line;

    // Numbers that could name a path are refused; no page is looked for.
    for (const char* id : {"../etc/passwd", "..\\x", "80 01", "", "C:x", "8001015009087\n"}) {
        // The refusal is an empty optional. The empty number is refused as well, so callers must
        // check the result before using it.
        EXPECT_FALSE(enquiryPagePath(results, id, EnquiryPage::CreditCheck)) << id;
        EXPECT_NE(refusedIdMessage(id).find("only letters and digits"), std::string::npos);
    }
}

}  // namespace
