// The bureau reports' figures: which loans still owe, which lack bureau numbers, the remark
// of an enquiry, and the enquiry success totals over a month.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "bureau/bureau_figures.h"
#include "bureau_test_support.h"
#include "store/file.h"

namespace fs = std::filesystem;

namespace tova::bureau::testing {
namespace {

// A loan of `granted` given a discount of `discount`, which lowered its capital.
rec::LOANS owing(double granted, double repaid, double discount) {
    rec::LOANS l{};
    l.LOAN_GRANTED = granted - discount;
    l.INTEREST_AMOUNT = 100.10;
    l.VAT = 14.01;
    l.HAND_FEE = 0.29;
    l.AMOUNT_REPAID = repaid;
    l.DISCOUNT = discount;
    return l;
}

// What the loan account says a written-off loan owes by its write-off, in cents.
std::optional<std::int64_t> owesByWriteOff(std::int64_t owed) { return owed; }

// A live loan owes what its contract totals ask beyond what was repaid (a discount is in its
// capital, so it is not taken off again). A
// written-off loan's stored totals are what was outstanding of its charges when it was written
// off, so set against everything it ever repaid they say nothing of what it owes: it owes what
// the loan account says it owes by its write-off.
TEST(BureauFigures, LoansWithoutNumbersThatStillOwe) {
    struct Case {
        const char* name;
        rec::LOANS loan;
        const char* status;
        const char* enquiry;
        std::optional<std::int64_t> writtenOffOwed;
        bool printed;
    };
    const Case cases[] = {
        {"owes one cent", owing(1000, 1014.39, 100), "", "", {}, true},
        {"repaid with discount to the cent", owing(1000, 1014.40, 100), "", "", {}, false},
        {"owes exactly its discount", owing(1000, 914.40, 100), "", "", {}, true},
        {"overpaid", owing(1000, 1200, 0), "", "", {}, false},
        {"owing but has an enquiry number", owing(1000, 0, 0), "", "ENQ1", {}, false},
        {"owing but deleted", owing(1000, 0, 0), "DEL", "", {}, false},
        {"owing but bad", owing(1000, 0, 0), "BAD", "", {}, false},
        // Its totals left no more than it repaid, but it owes 219.00 by its write-off.
        {"repossessed owing", owing(1000, 1114.40, 0), "REP", "", owesByWriteOff(21900), true},
        {"written off owing", owing(1000, 1114.40, 0), "XOF", "", owesByWriteOff(21900), true},
        {"small balance written off owing one cent", owing(1000, 1114.40, 0), "SBX", "", owesByWriteOff(1), true},
        // Its totals ask more than it repaid, but it owes nothing by its write-off.
        {"written off owing nothing", owing(1000, 0, 0), "XOF", "", owesByWriteOff(0), false},
        {"bad debt owing", owing(1000, 1114.40, 0), "BAD", "", owesByWriteOff(21900), false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.loan.STATUS = c.status;
        c.loan.NLR_REG = c.enquiry;
        EXPECT_EQ(lacksNlrNumbers(c.loan, c.writtenOffOwed), c.printed);
    }
}

TEST(BureauFigures, EnquiryRemarkAndPercentages) {
    rec::C5EHIST online{};
    online.ONLINE = 1;
    rec::C5EHIST unsent{};
    rec::C5EHIST sent{};
    sent.JOBID = 47;
    EXPECT_EQ(enquiryRemark(online), "");
    EXPECT_EQ(enquiryRemark(unsent), "Batch not sent yet");
    EXPECT_EQ(enquiryRemark(sent), "");
    EXPECT_EQ(percentText(6, 8), "75.00%");
    EXPECT_EQ(percentText(3, 8), "37.50%");
    EXPECT_EQ(percentText(1, 3), "33.33%");
    EXPECT_EQ(percentText(2, 3), "66.67%");
    EXPECT_EQ(percentText(0, 0), "0.00%");
}

// Eight loans in December, six with an enquiry number, three with a registration; a deleted
// loan and loans of the months around are not counted.
TEST(BureauFigures, EnquirySuccessOverAMonth) {
    test::TempFolder tmp;
    fs::create_directories(tmp.path / "work");
    store::Status st;
    auto db = store::Database::open(tmp.path / "work", "owner-secret", store::Database::Mode::CreateNew, st);
    ASSERT_TRUE(db) << st.text;
    const DayNumber first = dayNumber(2026, 12, 1), today = dayNumber(2026, 12, 14);
    int loanNo = 0;
    auto add = [&](DayNumber date, const char* status, const char* enquiry, const char* registration) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = "C" + std::to_string(loanNo % 3);
        loans.rec.LOAN_NO = ++loanNo;
        loans.rec.LOAN_TYPE = "Short Term";
        loans.rec.LOAN_DATE = date;
        loans.rec.STATUS = status;
        loans.rec.NLR_REG = enquiry;
        loans.rec.MFRC_REG = registration;
        ASSERT_TRUE(loans.add());
    };
    for (int i = 0; i < 8; ++i)
        add(i < 4 ? first : today, "", i < 6 ? "ENQ" : "", i < 3 ? "REG" : "");
    add(today, "DEL", "ENQ", "REG");
    add(first - 1, "", "ENQ", "REG");
    add(today + 1, "", "ENQ", "REG");

    EnquirySuccess totals;
    ASSERT_TRUE(countEnquirySuccess(*db, first, today, totals));
    EXPECT_EQ(totals.loans, 8);
    EXPECT_EQ(totals.enquiries, 6);
    EXPECT_EQ(totals.registrations, 3);
    EXPECT_EQ(percentText(totals.enquiries, totals.loans), "75.00%");
    EXPECT_EQ(percentText(totals.registrations, totals.loans), "37.50%");
}

}  // namespace
}  // namespace tova::bureau::testing
