// The online enquiry against the local bureau: the client's arguments as the library takes
// them, the result messages, and Issue Quotation's NLR enquiry from its question to the
// reference handed to the quotation.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bureau/bureau_clock.h"
#include "bureau/bureau_login.h"
#include "bureau/online_enquiry.h"
#include "bureau/workspace_enquiry.h"
#include "bureau_test_support.h"
#include "core/session.h"
#include "platform/bureau/simulator.h"
#include "store/file.h"
#include "support/fault_backend.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;

namespace {

// The simulator, remembering what each enquiry was given.
struct RecordingBureau : Simulator {
    using Simulator::Simulator;
    // Each entry leaves out the password and the folder, so positions differ from the parameter
    // list: user is 0, id 1, format 18, kind 19, flag 20 and reply 21. The tests below read
    // position 19, so a value added before it would shift them.
    std::vector<std::vector<std::string>> calls;
    std::int32_t doOnlineEnquiry2(const std::string& user, const std::string& password, const std::string& id,
                                  const std::string& passport, const std::string& dob, const std::string& f1,
                                  const std::string& f2, const std::string& f3, const std::string& surname,
                                  const std::string& gender, const std::string& a1, const std::string& a2,
                                  const std::string& a3, const std::string& a4, const std::string& code,
                                  const std::string& hc, const std::string& ht, const std::string& wc,
                                  const std::string& wt, const std::string& dir, const std::string& format,
                                  std::int32_t kind, std::int32_t flag, const std::string& reply) override {
        // Recorded before the simulator is run, so a call that is scripted to fail is still
        // counted.
        calls.push_back({user, id, passport, dob, f1, f2, f3, surname, gender, a1, a2, a3, a4, code, hc, ht, wc, wt,
                         format, std::to_string(kind), std::to_string(flag), reply});
        return Simulator::doOnlineEnquiry2(user, password, id, passport, dob, f1, f2, f3, surname, gender, a1, a2,
                                           a3, a4, code, hc, ht, wc, wt, dir, format, kind, flag, reply);
    }
};

// The values sit on the edges of the argument rules: a blank first name, an address line of 32
// characters, a numeric postal code and a work number of 15 digits. A test that needs another ID
// number passes it in, and the rest stays the same.
rec::CLIENT client(const char* id = "8001015009087") {
    rec::CLIENT c;
    c.CLIENT_ID = "0010000001";
    c.ID_NUMBER = id;
    c.SURNAME = "Mokoena";
    c.FIRSTNAME = "";
    c.MIDDLENAME = "Lerato";
    c.GENDER = "Female";
    c.ZDOB = dayNumber(1980, 1, 1);
    c.H_ADDR1 = "Unit 12 Jacaranda Gardens Estate";
    c.H_ADDR2 = "Main Road";
    c.H_CODE = 181;
    c.PHONE_HOME = "0115551234";
    c.PHONE_WORK = "012345678901234";
    return c;
}

struct OnlineEnquiryTest : ::testing::Test {
    test::TempFolder tmp;
    fs::path work = tmp.path / "PUBLIC" / "PLEXA";
    // Declared ahead of the bureau, whose initializer already uses the session for its clock;
    // members are built in the order they are declared.
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    std::string key = newSecretKey().reveal();
    RecordingBureau bureau{tmp.path / "bureau", sessionClock(session)};
    ScriptedPrompter prompter;
    RecordingBrowser browser, viewer;
    DriveMap drives;
    // Declared last, so it is destroyed before the database and the other members it was built
    // from.
    std::unique_ptr<OnlineEnquiry> enquiry;

    // The database has to be open before the enquiry is built, because building it dereferences
    // db. The date and time are fixed so that a run does not depend on the machine's clock.
    void SetUp() override {
        fs::create_directories(work);
        session.fixedToday = dayNumber(2025, 3, 10);
        session.fixedClock = clockCount(10, 30, 0);
        session.WORK_FOLDER = work;
        store::Status st;
        db = store::Database::open(work, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        enquiry = std::make_unique<OnlineEnquiry>(
            OnlineEnquiry{*db, session, prompter, bureau, browser, viewer, drives, key});
    }

    // The same user name and password go into the MLCB row and to the bureau, so an enquiry that
    // reads the row back is accepted. The row's password is set with the fixture's key, the one
    // the enquiry was given; another key here would break that match.
    void addLogin() {
        store::File<rec::MLCB> mlcb(*db);
        mlcb.rec.ACC = "ABC123-1";
        ASSERT_TRUE(setBureauPassword(mlcb.rec, key, "s3cret"));
        ASSERT_TRUE(mlcb.add());
        bureau.requireLogin("ABC123-1", "s3cret", "");
    }

    // A fresh start for the next case: the log-in stored or not, the answers queued.
    void startOver(bool login, const std::vector<int>& answers) {
        // Removing one row is enough, because the tests store at most one log-in at a time. The
        // answers are added to whatever is still queued: only the shown messages are cleared, so a
        // case that leaves an answer unused would pass it on to the next one.
        store::File<rec::MLCB> mlcb(*db);
        if (mlcb.setFileOrder() && mlcb.next()) ASSERT_TRUE(mlcb.del());
        if (login) addLogin();
        prompter.shown.clear();
        for (int a : answers) prompter.answer(a);
    }

    // An empty file and a file whose order cannot be set both give 0, so an expected count of 0
    // does not by itself show that the file was readable.
    template <class R>
    std::size_t rowCount() {
        store::File<R> f(*db);
        std::size_t n = 0;
        if (f.setFileOrder())
            while (f.next()) ++n;
        return n;
    }
    std::size_t historyRows() { return rowCount<rec::C5EHIST>(); }
};

TEST_F(OnlineEnquiryTest, TheClientsArgumentsAsTheLibraryTakesThem) {
    // The split of the telephone numbers is by position: 0115551234 gives code 011 and number
    // 5551234. The 15-digit work number gives code 012 and the 12 characters after it. The postal
    // code is stored as a number and goes out as its plain digits, 181.
    const EnquiryClient c = enquiryClient(client());
    EXPECT_EQ(c.idNumber, "8001015009087");
    EXPECT_EQ(c.passport, "N");
    EXPECT_EQ(c.dateOfBirth, "19800101");
    EXPECT_EQ(c.forename1, "Abc") << "a blank first name";
    EXPECT_EQ(c.forename2, "Lerato");
    EXPECT_EQ(c.forename3, "");
    EXPECT_EQ(c.gender, "F");
    // The first 25 characters end exactly after "Gardens", so the cut leaves no trailing blank and
    // drops " Estate".
    EXPECT_EQ(c.addr1, "Unit 12 Jacaranda Gardens") << "cut to 25 characters";
    EXPECT_EQ(c.postCode, "181");
    EXPECT_EQ(c.homeCode, "011");
    EXPECT_EQ(c.homeTel, "5551234");
    EXPECT_EQ(c.workCode, "012");
    EXPECT_EQ(c.workTel, "345678901234") << "characters 4 to 15";
    // A passport holder's number travels in the same ID field; the separate Y or N argument tells
    // the two apart.
    rec::CLIENT passport = client("AB1234567");
    passport.PASSPORT = 1;
    EXPECT_EQ(enquiryClient(passport).passport, "Y");
}

TEST_F(OnlineEnquiryTest, ResultMessages) {
    struct Case { std::int32_t result; std::int32_t kind; const char* shown; };
    // The sign counts: 316 has a text of its own, while -316 gives only "Enquiry Failed". That
    // general text takes its title from the kind of enquiry, "NLR Error" for an NLR enquiry and
    // "CompuScan Error" for a credit check. The second blank after some colons belongs to the
    // message text itself.
    const Case cases[] = {
        {316, NlrEnquiry, "CompuScan Error:  Problems looking for Experian Credits"},
        {-301, CreditCheck, "CompuScan Error:  Invalid Username or Password"},
        {317, NlrEnquiry,
         "CompuScan Error:  Experian link is down, please try again later.|CompuScan CreditCheck searches only for now"},
        {-316, NlrEnquiry, "NLR Error: Enquiry Failed"},
        {1, CreditCheck, "CompuScan Error: Enquiry Failed"},
    };
    addLogin();
    for (const auto& c : cases) {
        prompter.shown.clear();
        bureau.scriptEnquiry(c.result);
        EXPECT_EQ(onlineEnquiry(*enquiry, client(), "ABC123-1", Secret("s3cret"), c.kind), c.result);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.shown}) << c.result;
    }
    prompter.shown.clear();
    // The slash makes the ID number unacceptable before the bureau is reached. The number of calls
    // therefore stays at five, one for each case above.
    EXPECT_EQ(onlineEnquiry(*enquiry, client("8001/015"), "ABC123-1", Secret("s3cret"), NlrEnquiry),
              code::EnquiryParameterError);
    EXPECT_EQ(prompter.last().title, "CompuScan Error");
    EXPECT_EQ(bureau.calls.size(), std::size(cases)) << "no call for a refused ID number";
}

TEST_F(OnlineEnquiryTest, QuotationEnquiryHandsTheReferenceToTheQuotation) {
    addLogin();
    prompter.answer(1).answer(1).answer(1);   // On-line enquiry, connected, Enquiry
    EXPECT_TRUE(quotationNlrEnquiry(*enquiry, client()));
    ASSERT_EQ(bureau.calls.size(), 1u);
    // Position 19 is the kind of enquiry, recorded as text.
    EXPECT_EQ(bureau.calls[0][19], "2") << "an NLR enquiry";
    // The reference has eleven characters, the length that is accepted; the second half of the
    // test hands back one that is a character shorter.
    EXPECT_EQ(session.NLR_ENQ_REF, "NLR00000001");
    EXPECT_EQ(historyRows(), 1u);
    ASSERT_EQ(viewer.opened.size(), 1u);
    EXPECT_EQ(viewer.opened[0].filename(), "Enq_8001015009087_NLR.HTML");
    EXPECT_TRUE(fs::exists(work / "Enq_8001015009087_NLR.TXT"));
    for (const auto& s : prompter.shown) EXPECT_EQ(s.message.text.find("s3cret"), std::string::npos);

    // A reference of ten characters: the enquiry failed, the quotation still goes on.
    session.NLR_ENQ_REF.clear();
    prompter.shown.clear();
    // "NLR0000002" has ten characters. The session's reference was emptied first, so finding it
    // still empty at the end shows that the short one was not handed over, and not merely that an
    // old one was left.
    bureau.scriptEnquiryReference("NLR0000002");
    prompter.answer(1).answer(1).answer(1);
    EXPECT_TRUE(quotationNlrEnquiry(*enquiry, client()));
    EXPECT_EQ(prompter.texts().back(), "NLR Error: Enquiry Failed");
    EXPECT_EQ(session.NLR_ENQ_REF, "");
}

TEST_F(OnlineEnquiryTest, WhereTheQuotationEnquiryStops) {
    struct Case {
        const char* name;
        bool login;
        // One answer for each question in the order asked: on-line enquiry, connected, then
        // Enquiry or Cancel. The log-in is looked up between the last two, which is why the case
        // without one needs only two answers.
        std::vector<int> answers;
        // Declining the enquiry lets the quotation go on. Stopping at a later step, after the
        // enquiry was wanted, ends it.
        bool goesOn;
        const char* lastMessage;
    };
    const Case cases[] = {
        {"no enquiry wanted", true, {2}, true, "Affordability Requirement: Do you want to do an On-Line NLR Enquiry?"},
        {"not connected", true, {1, 2}, false,
         "Connect Error: Please first connect to the internet before trying again"},
        {"no log-in", false, {1, 1}, false, "Compuscan Error: Please enter your Compuscan Username and Password"},
        {"cancelled", true, {1, 1, 2}, false, "NLR: Enquiry or Cancel?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver(c.login, c.answers);
        EXPECT_EQ(quotationNlrEnquiry(*enquiry, client()), c.goesOn);
        // Where the clerk declines or cancels, the last message is the question itself, so nothing
        // further was told.
        EXPECT_EQ(prompter.texts().back(), c.lastMessage);
        EXPECT_TRUE(bureau.calls.empty());
        EXPECT_EQ(historyRows(), 0u);
    }

    // A failed call is told and the quotation still goes on, with nothing written.
    prompter.shown.clear();
    // This run relies on the log-in that the last case of the loop stored; a case without one
    // placed last would stop it before the bureau is called.
    bureau.scriptEnquiry(-203);
    prompter.answer(1).answer(1).answer(1);
    EXPECT_TRUE(quotationNlrEnquiry(*enquiry, client()));
    EXPECT_EQ(prompter.texts().back(), "CompuScan Error:  Error connection to Compuscan Server");
    EXPECT_EQ(historyRows(), 0u);
    EXPECT_TRUE(viewer.opened.empty());
}

// A log-in that cannot be read is told as the failed read it is, with the file-error report,
// and then what became of the action: no enquiry was made (and at Issue Quotation, after the
// clerk's two Yes, no quotation was started: the action ends as for a missing log-in). The
// bureau is not called, and the clerk is not asked for a user name and password as if none
// were stored.
TEST_F(OnlineEnquiryTest, ALogInThatCannotBeReadIsToldAsAFailedRead) {
    struct Case {
        const char* name;
        std::vector<int> answers;
        // The two entry points report their end differently, one as true or false and one as a
        // WorkspaceEnquiryEnd. Each is wrapped so that false means the action stopped.
        std::function<bool()> goesOn;
        const char* told;
    };
    const Case cases[] = {
        {"Issue Quotation", {1, 1}, [&] { return quotationNlrEnquiry(*enquiry, client()); },
         "Compuscan Error: The Compuscan log-in could not be read: no enquiry was made and no quotation was started."},
        {"the workspace's NLR Enqiry", {1},
         [&] { return workspaceNlrEnquiry(*enquiry, client(), rec::LOANS{}) != WorkspaceEnquiryEnd::Nothing; },
         "Compuscan Error: The Compuscan log-in could not be read: no enquiry was made."},
    };
    auto& faults = test::injectFaults(*db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.buttonAnswers.clear();
        // This comes before the fault is set, because it reads and deletes the MLCB row itself and
        // would otherwise use up the failing fetch.
        startOver(true, c.answers);
        // The log-in is the first row read once the clerk says the internet is connected.
        faults.failAt(test::FaultBackend::Op::Fetch, 1, test::FaultBackend::Fault::IoError);
        EXPECT_FALSE(c.goesOn());
        EXPECT_EQ(faults.firedOn(), "MLCB");
        // Cleared before the history rows are counted and before the next case prepares its
        // log-in, since both fetch rows. A fault still waiting could cut the count short and look
        // like an empty file.
        faults.clear();
        const auto texts = prompter.texts();
        // Stops the test here if fewer than two messages came, as the unsigned size minus 2 would
        // wrap round and index far outside the list.
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[texts.size() - 2],
                  "Corruption Dedected: Please run \"Qrevon.EXE\"for file MLCB. Error is File System Error");
        EXPECT_EQ(texts.back(), c.told);
        EXPECT_EQ(prompter.shown.back().message.icon, Icon::Stop);
        EXPECT_TRUE(prompter.buttonAnswers.empty()) << "nothing asked after the Yes answers";
        // The message for a missing log-in contains "Username"; a failed read must not end in that
        // one.
        for (const auto& text : texts) EXPECT_EQ(text.find("Username"), std::string::npos) << text;
        EXPECT_TRUE(bureau.calls.empty());
        EXPECT_EQ(historyRows(), 0u);
        EXPECT_TRUE(browser.opened.empty());
    }
}

}  // namespace

// The workspace's "&NLR Enqiry": a credit check of the highlighted client (or its last page
// again), or the closure of the highlighted sale's registration.
namespace {

struct WorkspaceEnquiryTest : OnlineEnquiryTest {
    rec::LOANS sale;

    // The base set-up comes first because it opens the database that the client row is added to.
    // The sale is kept only in memory and handed to each call, as the highlighted row would be.
    void SetUp() override {
        OnlineEnquiryTest::SetUp();
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        store::File<rec::CLIENT> clients(*db);
        clients.rec = client();
        clients.rec.ST_MFRC_REG = "ST0000000077";
        ASSERT_TRUE(clients.add());
        sale.CLIENT_ID = "0010000001";
        sale.LOAN_NO = 2;
        sale.LOAN_TYPE = "Short Term";
        sale.MFRC_REG = "ST0000000077";
    }

    std::size_t closureRows() { return rowCount<rec::C5NLR_LC>(); }
};

TEST_F(WorkspaceEnquiryTest, CreditCheckShowsItsPageAndResetsTheWorkspace) {
    addLogin();
    // Any number but 0 will do, so that the reset to 0 below can be seen.
    session.LOAN_NO = 5;
    prompter.answer(1).answer(1).answer(1);   // connected, Enquiry, Comp
    EXPECT_EQ(workspaceNlrEnquiry(*enquiry, client(), sale), WorkspaceEnquiryEnd::Reset);
    ASSERT_EQ(bureau.calls.size(), 1u);
    EXPECT_EQ(bureau.calls[0][19], "1") << "a credit check";
    EXPECT_EQ(session.LOAN_NO, 0);
    EXPECT_EQ(session.LOAN_TYPE, "Short Term");
    // Three messages are the three questions, so a successful credit check tells the clerk nothing
    // more; its page is the result.
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[1].message.buttons, (std::vector<std::string>{"&Enquiry", "&Closure", "Cance&l"}));
    EXPECT_EQ(prompter.texts()[2], "Enquiry Type: CompuScan / Old Result / Cancel ?");
    EXPECT_EQ(prompter.shown[2].message.buttons, (std::vector<std::string>{"&Comp", "&Old", "&Cancel"}));
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0].filename(), "Enq_8001015009087_CC.HTML");
    EXPECT_TRUE(viewer.opened.empty()) << "shown without waiting";
    EXPECT_EQ(historyRows(), 0u) << "a credit check writes no row";
    EXPECT_EQ(closureRows(), 0u);

    // "Old": the last page again, nothing called.
    prompter.answer(1).answer(1).answer(2);
    // Nothing is returned here, so showing the old page leaves the workspace as it was. The count
    // of calls stays at 1 from the first run.
    EXPECT_EQ(workspaceNlrEnquiry(*enquiry, client(), sale), WorkspaceEnquiryEnd::Nothing);
    EXPECT_EQ(bureau.calls.size(), 1u);
    ASSERT_EQ(browser.opened.size(), 2u);
    EXPECT_EQ(browser.opened[1].filename(), "Enq_8001015009087_CC.HTML");

    // A failed call is told, shows no page and still resets the workspace.
    bureau.scriptEnquiry(-301);
    prompter.answer(1).answer(1).answer(1);
    // The reset follows from the bureau having been called, whether or not the call succeeded. The
    // two pages counted below are the first check's and the old result's.
    EXPECT_EQ(workspaceNlrEnquiry(*enquiry, client(), sale), WorkspaceEnquiryEnd::Reset);
    EXPECT_EQ(prompter.texts().back(), "CompuScan Error:  Invalid Username or Password");
    EXPECT_EQ(browser.opened.size(), 2u);
}

TEST_F(WorkspaceEnquiryTest, ClosureQueuesTheSalesClosureAndCallsNothing) {
    addLogin();
    prompter.answer(1).answer(2).answer(3);   // connected, Closure, "&Early Settle"
    EXPECT_EQ(workspaceNlrEnquiry(*enquiry, client(), sale), WorkspaceEnquiryEnd::Nothing);
    EXPECT_EQ(prompter.last().title, "Reason for Closure");
    EXPECT_TRUE(bureau.calls.empty());
    store::File<rec::C5NLR_LC> c(*db);
    ASSERT_TRUE(c.setFileOrder() && c.next());
    EXPECT_EQ(c.rec.NLR_LOAN_REG_NO, "ST0000000077");
    // The third button of the reason question, "&Early Settle", is queued as code T.
    EXPECT_EQ(c.rec.NLR_LOAN_CLOSE_CODE, "T");
    EXPECT_EQ(c.rec.LOAN_NO, 2);

    // No sale highlighted: the reason is asked, nothing is queued.
    prompter.answer(1).answer(2).answer(1);
    EXPECT_EQ(workspaceNlrEnquiry(*enquiry, client(), rec::LOANS{}), WorkspaceEnquiryEnd::Nothing);
    // The one row is the first closure; a sale without values adds none, although the reason was
    // asked.
    EXPECT_EQ(closureRows(), 1u);
}

TEST_F(WorkspaceEnquiryTest, WhereTheWorkspaceEnquiryStops) {
    struct Case {
        const char* name;
        bool login;
        // There is no opening question whether an enquiry is wanted, so these lists are one
        // shorter than the quotation's. The log-in is looked up right after the connected
        // question. Button 3 is the cancel in both later questions.
        std::vector<int> answers;
        const char* lastMessage;
    };
    const Case cases[] = {
        {"not connected", true, {2}, "Connect Error: Please first connect to the internet before trying again"},
        {"no log-in", false, {1}, "Compuscan Error: Please enter your Compuscan Username and Password"},
        {"cancelled", true, {1, 3}, "NLR: Enquiry, Closure or Cancel?"},
        {"no enquiry type", true, {1, 1, 3}, "Enquiry Type: CompuScan / Old Result / Cancel ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startOver(c.login, c.answers);
        EXPECT_EQ(workspaceNlrEnquiry(*enquiry, client(), sale), WorkspaceEnquiryEnd::Nothing);
        EXPECT_EQ(prompter.texts().back(), c.lastMessage);
        // The recorded calls and opened pages are not emptied between cases, so each check also
        // covers the cases before it.
        EXPECT_TRUE(bureau.calls.empty());
        EXPECT_TRUE(browser.opened.empty());
        EXPECT_EQ(closureRows(), 0u);
    }
}

}  // namespace
