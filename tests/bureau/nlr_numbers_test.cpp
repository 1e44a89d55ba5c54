// A client's NLR numbers typed by hand: the two refusals, the client row and the latest Short
// Term loan written together, and the window that writes nothing when cancelled.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "bureau/nlr_numbers.h"
#include "bureau/ui/nlr_numbers_window.h"
#include "bureau_test_support.h"
#include "core/ui_support.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/file.h"
#include "support/fault_backend.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;

namespace tova::bureau::testing {
namespace {

const DayNumber kToday = dayNumber(2026, 12, 14);

TEST(NlrNumbersCheck, RefusalsInOrder) {
    struct Case {
        const char* name;
        NlrNumbers numbers;
        NlrRefusal expected;
    };
    const Case cases[] = {
        {"both blank", {"", "", 0}, NlrRefusal::None},
        {"registration without enquiry", {"  ", "REG1", kToday}, NlrRefusal::EnquiryBlank},
        {"expiry yesterday", {"ENQ1", "", kToday - 1}, NlrRefusal::ExpiryPast},
        {"expiry blank", {"ENQ1", "REG1", 0}, NlrRefusal::ExpiryPast},
        {"expiry today", {"ENQ1", "REG1", kToday}, NlrRefusal::None},
        {"blank enquiry, past date", {"", "", kToday - 10}, NlrRefusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkNlrNumbers(c.numbers, kToday), c.expected);
    }
}

class NlrNumbersTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame

    void SetUp() override {
        fs::create_directories(tmp.path / "work");
        store::Status st;
        db = store::Database::open(tmp.path / "work", "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        store::File<rec::CLIENT> client(*db);
        client.clear();
        client.rec.CLIENT_ID = "C1";
        client.rec.ST_NLR_REG = "OLDENQ";
        ASSERT_TRUE(client.add());
    }
    void addLoan(const char* client, int loanNo, const char* type) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = loanNo;
        loans.rec.LOAN_TYPE = type;
        ASSERT_TRUE(loans.add());
    }
    std::string loanEnquiry(const char* client, int loanNo, const char* type) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = loanNo;
        loans.rec.LOAN_TYPE = type;
        EXPECT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        return loans.rec.NLR_REG.str() + "/" + loans.rec.MFRC_REG.str();
    }
    NlrNumbers stored() {
        NlrNumbers n;
        EXPECT_TRUE(readNlrNumbers(*db, "C1", n));
        return n;
    }
};

// Short Term loans 3 then 1 (in the order added): loan 1, added last, gets the numbers; the
// Med Term loan added after it and another client's loan are left alone.
TEST_F(NlrNumbersTest, NumbersGoToTheShortTermLoanAddedLast) {
    addLoan("C1", 3, "Short Term");
    addLoan("C1", 1, "Short Term");
    addLoan("C1", 4, "Med Term");
    addLoan("C2", 5, "Short Term");
    ASSERT_TRUE(saveNlrNumbers(*db, "C1", {"ENQ9", "REG9", kToday}));
    EXPECT_EQ(stored().enquiry, "ENQ9");
    EXPECT_EQ(stored().registration, "REG9");
    EXPECT_EQ(stored().expiry, kToday);
    EXPECT_EQ(loanEnquiry("C1", 1, "Short Term"), "ENQ9/REG9");
    EXPECT_EQ(loanEnquiry("C1", 3, "Short Term"), "/");
    EXPECT_EQ(loanEnquiry("C1", 4, "Med Term"), "/");
    EXPECT_EQ(loanEnquiry("C2", 5, "Short Term"), "/");
}

TEST_F(NlrNumbersTest, BlankNumbersAndNoShortTermLoanChangeOnlyTheClient) {
    addLoan("C1", 1, "Med Term");
    ASSERT_TRUE(saveNlrNumbers(*db, "C1", {"ENQ9", "", kToday}));   // no Short Term loan
    EXPECT_EQ(loanEnquiry("C1", 1, "Med Term"), "/");
    addLoan("C1", 2, "Short Term");
    ASSERT_TRUE(saveNlrNumbers(*db, "C1", {"", "", 0}));            // blanks are saved, nothing copied
    EXPECT_EQ(stored().enquiry, "");
    EXPECT_EQ(loanEnquiry("C1", 2, "Short Term"), "/");
    EXPECT_EQ(saveNlrNumbers(*db, "NOSUCH", {"E", "", kToday}).code, store::Err::NotFound);
}

// The window: a refusal keeps it open and writes nothing, Cancel after typing writes nothing,
// OK writes the client and the loan.
TEST_F(NlrNumbersTest, WindowCancelWritesNothingAndOkSaves) {
    core::testing::app();
    addLoan("C1", 2, "Short Term");
    ScriptedPrompter prompter;
    {
        ui::NlrNumbersWindow window(*db, prompter, "C1", kToday);
        window.show();
        EXPECT_EQ(window.windowTitle(), "NLR Enquiry and Registration No's");
        EXPECT_EQ(window.enquiryEntry()->text(), "OLDENQ");
        window.enquiryEntry()->clear();
        QTest::keyClicks(window.registrationEntry(), "REG7");
        window.okButton()->click();
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Enquiry Number Error: Enquiry number is blank"});
        EXPECT_TRUE(window.isVisible());
        QTest::keyClicks(window.enquiryEntry(), "ENQ7");
        window.cancelButton()->click();
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_EQ(stored().enquiry, "OLDENQ");
    EXPECT_EQ(loanEnquiry("C1", 2, "Short Term"), "/");

    prompter.shown.clear();
    ui::NlrNumbersWindow window(*db, prompter, "C1", kToday);
    window.show();
    QTest::keyClicks(window.registrationEntry(), "REG7");
    window.expiryEntry()->setText("13/12/2026");
    window.okButton()->click();
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Expiry Date Error: Expiry Date cannot be earlier than today"});
    window.expiryEntry()->setText("14/12/2026");
    window.okButton()->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(stored().registration, "REG7");
    EXPECT_EQ(stored().expiry, kToday);
    EXPECT_EQ(loanEnquiry("C1", 2, "Short Term"), "OLDENQ/REG7");
}

// The window opened while the client's row cannot be read says so once and starts blank,
// rather than showing blank numbers as if they were the client's.
TEST_F(NlrNumbersTest, WindowWhoseClientReadFailsSaysSoOnce) {
    core::testing::app();
    ScriptedPrompter prompter;
    auto& faults = test::injectFaults(*db);
    faults.failAt(test::FaultBackend::Op::Fetch, 1, test::FaultBackend::Fault::IoError);
    ui::NlrNumbersWindow window(*db, prompter, "C1", kToday);
    faults.clear();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_NE(prompter.texts()[0].find("CLIENT"), std::string::npos) << prompter.texts()[0];
    EXPECT_EQ(window.enquiryEntry()->text(), "");
}

}  // namespace
}  // namespace tova::bureau::testing
