// The online NLR enquiry before a sale, against the local bureau simulator: the questions,
// the history row, the reference read from the page, and the failure codes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bureau/bureau_clock.h"
#include "bureau/bureau_login.h"
#include "origination/loan_store_fixture.h"
#include "origination/nlr_enquiry.h"
#include "platform/bureau/browser.h"
#include "platform/bureau/simulator.h"
#include "platform/prompter.h"

namespace tova::origination {
namespace {

namespace fs = std::filesystem;

// Adds to the fresh store what an enquiry needs: a drive map, a bureau log-in, a client with
// identity and address, and a simulator in place of the bureau. SetUp runs anew for each test, so
// a test may empty files or script failures freely.
class NlrEnquiry : public testing::LoanStoreTest {
protected:
    void SetUp() override {
        // Must come first: it creates the folder, the database and the session used below.
        LoanStoreTest::SetUp();
        // Drive C holds the program; its Plexa folder takes the result pages.
        fs::create_directories(folder / "c" / "public" / "plexa");
        std::ofstream(folder / "c" / "public" / "plexa" / "Tova.EXE") << "x";
        fs::create_directories(folder / "c" / "Plexa");
        drives.set('C', folder / "c");
        settings = std::make_unique<WorkstationSettings>(folder / "settings");
        auto pin = bureau::bureauPinKey(*settings);
        ASSERT_TRUE(pin);
        // The key that protects the stored password is also the one run hands to the enquiry, so
        // the two have to stay the same.
        key = pin->reveal();
        store::File<rec::MLCB> mlcb(*db);
        mlcb.clear();
        mlcb.rec.ACC = "ABC123-1";
        ASSERT_TRUE(bureau::setBureauPassword(mlcb.rec, key, "s3cret"));
        ASSERT_TRUE(mlcb.add());

        store::File<rec::CLIENT> c(*db);
        c.clear();
        c.rec.CLIENT_ID = session.CLIENT_ID;
        // Reads the client the base SetUp added, so that put rewrites that row instead of adding
        // another.
        ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
        c.rec.ID_NUMBER = "8001015009087";
        c.rec.ZDOB = testing::ymd(1980, 1, 1);
        c.rec.H_ADDR1 = "12 Long Street";
        c.rec.H_CODE = 2001;
        c.rec.PHONE_HOME = "0115551234";
        ASSERT_TRUE(c.put());
        // Copied after the put, so the enquiry gets the same values as the stored row.
        client = c.rec;
        simulator = std::make_unique<bureau::Simulator>(folder / "bureau", bureau::sessionClock(session));
    }

    bool run() {
        // busy adds 1 when true and 0 when false, so busyCalls counts the times the busy sign goes
        // on, not the times it goes off.
        NlrEnquiryServices services{*simulator, browser, drives, key, [this](bool busy) { busyCalls += busy; }};
        return onlineNlrEnquiry(*db, session, prompter, client, services);
    }

    DriveMap drives;
    std::unique_ptr<WorkstationSettings> settings;
    std::string key;
    rec::CLIENT client{};
    // Held by pointer because its folder and clock are known only once SetUp has run.
    std::unique_ptr<bureau::Simulator> simulator;
    bureau::RecordingBrowser browser;
    ScriptedPrompter prompter;
    int busyCalls = 0;
};

TEST_F(NlrEnquiry, ASuccessfulEnquiryKeepsItsReferenceAndShowsThePage) {
    // Eleven characters, which is long enough to be kept; the next test shows that ten are
    // refused.
    simulator->scriptEnquiryReference("NLR00001234");
    prompter.answer(1).answer(1);  // connected; Enquiry
    EXPECT_TRUE(run());
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Enquiry: Are you connected to the internet?",
                                                          "NLR: Enquiry or Cancel?"}));
    EXPECT_EQ(session.INSTALL_DRIVE, "C:\\");
    EXPECT_EQ(session.NLR_ENQ_REF, "NLR00001234");
    EXPECT_EQ(busyCalls, 1);
    ASSERT_EQ(browser.opened.size(), 1u);
    // The page is named after the client's ID number, so this depends on the ID_NUMBER set in
    // SetUp.
    EXPECT_EQ(browser.opened[0].filename(), "Enq_8001015009087_NLR.HTML");
    EXPECT_TRUE(fs::exists(folder / "c" / "Plexa" / "Enq_8001015009087_NLR.TXT"));
    const auto history = allRows<rec::C5EHIST>();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].CLIENT_NO.str(), session.CLIENT_ID);
    EXPECT_EQ(history[0].ONLINE, 1);
    EXPECT_EQ(history[0].JOBID, 0);
}

// A failed enquiry does not hold up the sale: run still returns true and the reference stays
// empty. A case with an empty message list must go on silently.
TEST_F(NlrEnquiry, AShortOrMissingReferenceAndFailureCodesGoOnWithoutOne) {
    struct Case {
        const char* name;
        std::function<void(bureau::Simulator&)> script;
        std::vector<std::string> after;  // the messages after the two questions
    } cases[] = {
        {"ten characters", [](bureau::Simulator& s) { s.scriptEnquiryReference("NLR0000123"); }, {"NLR Error: Enquiry Failed"}},
        {"no markers", [](bureau::Simulator& s) { s.scriptEnquiryReference(std::nullopt); }, {}},
        {"invalid log-in", [](bureau::Simulator& s) { s.scriptEnquiry(-301); }, {"CompuScan Error:  Invalid Username or Password"}},
        {"unlisted code", [](bureau::Simulator& s) { s.scriptEnquiry(-999); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new prompter drops the messages of the case before, and clearing the reference makes
        // the last check speak for this run alone.
        prompter = ScriptedPrompter{};
        session.NLR_ENQ_REF.clear();
        c.script(*simulator);
        prompter.answer(1).answer(1);
        EXPECT_TRUE(run());
        auto texts = prompter.texts();
        // Drops the two questions. It relies on both having been asked, since erasing past the end
        // would be undefined.
        texts.erase(texts.begin(), texts.begin() + 2);
        EXPECT_EQ(texts, c.after);
        EXPECT_EQ(session.NLR_ENQ_REF, "");
    }
}

TEST_F(NlrEnquiry, NotConnectedNoLogInOrCancelStopsTheSale) {
    prompter.answer(2);
    EXPECT_FALSE(run());
    EXPECT_EQ(prompter.last().text, "Please first connect to the internet before trying again");

    prompter = ScriptedPrompter{};
    prompter.answer(1).answer(2);  // connected; Cancel
    EXPECT_FALSE(run());
    // The question itself is the last text, so Cancel ends the enquiry with no further message.
    EXPECT_EQ(prompter.last().text, "Enquiry or Cancel?");

    // Emptied only after the Cancel case, which is meant to run with a log-in present.
    ASSERT_TRUE(db->emptyFile(rec::MLCB::def()));
    prompter = ScriptedPrompter{};
    prompter.answer(1);
    EXPECT_FALSE(run());
    EXPECT_EQ(prompter.texts().back(), "Compuscan Error: Please enter your Compuscan Username and Password");
    // Covers all three attempts: none of them may leave a history row or open a page.
    EXPECT_TRUE(allRows<rec::C5EHIST>().empty());
    EXPECT_TRUE(browser.opened.empty());
}

// An empty reference and no reference are different results. In the second case the first line has
// the start marker but no end marker, which gives an empty string; the complete pair on the next
// line is not looked at. Without a start marker the result is nullopt.
TEST(EnquiryReference, IsTheTextBetweenTheMarkersOfTheFirstLineHoldingTheStart) {
    const fs::path file = fs::temp_directory_path() / "tova-enquiry-reference.txt";
    struct Case {
        const char* text;
        std::optional<std::string> reference;
    } cases[] = {
        {"<p>x</p>\n<p>START_ENQ_REF_NUMBER##NLR12345678##END_ENQ_REF_NUMBER</p>\n", "NLR12345678"},
        {"START_ENQ_REF_NUMBER##NLR1\nSTART_ENQ_REF_NUMBER##X##END_ENQ_REF_NUMBER\n", ""},
        {"no markers at all\n", std::nullopt},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of the statement, so the scan reads a complete
        // file, and trunc clears the text of the case before.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(scanEnquiryReference(file), c.reference) << c.text;
    }
    fs::remove(file);
}

}  // namespace
}  // namespace tova::origination
