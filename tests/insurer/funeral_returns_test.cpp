// The funeral-plan returns against golden files, from a small book: the period presets, the
// policies the underwriter return takes by the client's latest loan, the qualifying payment
// of the policy return, the contacts, the address and a quoted employer.

#include <gtest/gtest.h>

#include <iostream>

#include "dictionary/picture.h"
#include "insurer/funeral_returns.h"
#include "insurer/unity_policies_report.h"
#include "insurer_fixture.h"

namespace tova::insurer {
namespace {

using testing::bytesOf;
using testing_support::firstDifference;
using testing_support::readGolden;

// Each case pins both ends of the preset. The start is the 17th of the month before today's, so 3
// January 2021 gives 17/12/2020, across the year end. The end lies in today's own month, on the
// 15th for January, October and November and on the 16th for March and December. The day of the
// month plays no part: 20 October still gets the period that ended on the 15th.
TEST(FuneralPeriod, FollowsThePresetTable) {
    struct Case {
        DayNumber today;
        const char* start;
        const char* end;
    } cases[] = {
        {dayNumber(2021, 1, 3), "17/12/2020", "15/01/2021"},  {dayNumber(2026, 3, 5), "17/02/2026", "16/03/2026"},
        {dayNumber(2026, 10, 20), "17/09/2026", "15/10/2026"}, {dayNumber(2026, 11, 1), "17/10/2026", "15/11/2026"},
        {dayNumber(2026, 12, 1), "17/11/2026", "16/12/2026"},
    };
    for (const auto& c : cases) {
        const Period p = funeralPeriod(c.today);
        EXPECT_EQ(format(p.start, "d06"), c.start);
        EXPECT_EQ(format(p.end, "d06"), c.end);
    }
}

// The helpers build the rows in layers: a member with a policy, then a loan, then a payment on
// that loan. Each writes through its own file handle to the fixture's `db`, so a test can leave a
// layer out to see what the return does without it.
class FuneralReturnTest : public testing::InsurerBook {
protected:
    // Only the id, surname, premium and cost vary between members; the rest is fixed so that a
    // golden row can be told by those alone.
    void addMember(const std::string& id, const std::string& surname, double premium, double cost) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        auto& c = clients.rec;
        c.CLIENT_ID = id;
        c.SURNAME = surname;
        c.FIRSTNAME = "Anna";
        c.MIDDLENAME = "Marie";
        c.ID_NUMBER = "8001010009087";
        c.UNPOL = 2500;
        c.UNPREM = premium;
        c.UNCOST = cost;
        // The comma is deliberate: in a comma-separated file this field has to be quoted or the
        // columns after it would shift.
        c.EMPLOYER = "Acme, Ltd";
        c.PHONE_WORK = "0115550100";
        c.H_ADDR1 = "12 Main Road";
        c.H_ADDR3 = "Soweto";
        c.H_CODE = 299;
        ASSERT_TRUE(clients.addNumbered(rec::CLIENT::Key::BY_NUMBER));
        addPolicy(id);
    }
    // Kept apart from addMember so that a test can add a policy whose client does not exist.
    void addPolicy(const std::string& id) {
        store::File<rec::UNITY> unity(*db);
        unity.clear();
        unity.rec.CLIENT_ID = id;
        unity.rec.POLICYNO = "POL-" + id;
        ASSERT_TRUE(unity.add());
    }
    // addLoan takes neither a date nor most of the amounts, so the row is added first, then read
    // back by its key and rewritten. The get must succeed before the put, as the put rewrites the
    // row just read.
    void datedLoan(const std::string& client, int number, DayNumber date) {
        addLoan(client, number, 12, 1000, 0, 0);
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = static_cast<std::int16_t>(number);
        loans.rec.LOAN_TYPE = "Loan";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        loans.rec.LOAN_DATE = date;
        loans.rec.MTH_FEE = 151.59;
        loans.rec.VAT = 112.80;
        loans.rec.AMOUNT_REPAID = 2554;
        loans.rec.INTEREST_AMOUNT = 300;
        loans.rec.INSURANCE_AMOUNT = 100;
        loans.rec.INIT_FEE = 500;
        loans.rec.HAND_FEE = 152;
        loans.rec.LOAN_GRANTED = 5000;
        ASSERT_TRUE(loans.put());
    }
    // The payment is always 100.00; `optIns` is the funeral premium recorded on it. The row is
    // found again by client, loan, type and day only, so keep to one payment a day for each loan,
    // or the premium may land on the wrong one.
    void premiumPayment(const std::string& client, int loan, DayNumber day, double optIns, const char* status = "") {
        addPayment(client, loan, day, 100, status);
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = client;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(loan);
        tra.rec.LOAN_TYPE = "Loan";
        tra.rec.ZDATE = day;
        ASSERT_TRUE(tra.get(rec::TRANSACT::Key::BY_CLIENT));
        tra.rec.OPT_INS = optIns;
        ASSERT_TRUE(tra.put());
    }
    // The whole file is compared byte for byte, line ends included. A failed ASSERT here leaves
    // only this helper, not the test that called it.
    void expectGolden(const ReturnOutcome& out, const char* golden) {
        ASSERT_TRUE(out.written()) << out.status.text << out.fileError;
        const std::string expected = readGolden(golden);
        const std::string actual = bytesOf(out.file);
        EXPECT_EQ(actual, expected) << firstDifference(expected, actual);
    }
    // The same dates the preset gives for 3 January 2021.
    const Period period{dayNumber(2020, 12, 17), dayNumber(2021, 1, 15)};
};

// None of these members has a payment, so U001's row also shows that this return asks for none.
// The cut-off falls between 31 July and 1 August 2017, and U001 has a loan on each side of it:
// judged by its first loan it would be out.
TEST_F(FuneralReturnTest, TheUnderwriterReturnTakesPoliciesByTheLatestLoan) {
    addMember("U001", "NKOSI", 25, 10);
    datedLoan("U001", 1, dayNumber(2017, 7, 31));
    datedLoan("U001", 2, dayNumber(2017, 8, 1));  // the latest loan: in
    addMember("U002", "OLD", 25, 10);
    datedLoan("U002", 1, dayNumber(2017, 7, 31));  // out
    addMember("U003", "NOLOAN", 25, 10);           // no loan: out
    addPolicy("U999");                             // no client, no loan: out
    NullProgress progress;
    const auto out = writeFuneralReturn(*db, folder, FuneralReturn::Underwriter, period, progress);
    EXPECT_EQ(out.file.filename(), "Under0305.csv");
    expectGolden(out, "funeral_underwriter.csv");
}

// Each payment or loan that must be refused fails on one point and is good on the others, so a
// rule that stopped working would add a row. P002's "REC" payment, for example, is of the full
// 25.00 and inside the period.
TEST_F(FuneralReturnTest, ThePolicyReturnTakesTheFirstQualifyingPayment) {
    addMember("P001", "MOKOENA", 25, 10);
    datedLoan("P001", 1, dayNumber(2020, 3, 15));
    premiumPayment("P001", 1, dayNumber(2020, 12, 20), 25);  // the first: this one
    premiumPayment("P001", 1, dayNumber(2021, 1, 5), 30);
    addMember("P002", "SHORT", 25, 10);
    datedLoan("P002", 1, dayNumber(2020, 3, 15));
    premiumPayment("P002", 1, dayNumber(2020, 12, 20), 24.99);  // one cent short: out
    premiumPayment("P002", 1, dayNumber(2021, 1, 6), 25, "REC");  // a status: out
    premiumPayment("P002", 1, dayNumber(2021, 1, 16), 25);  // after the period: out
    addMember("P003", "OLDLOAN", 25, 10);
    datedLoan("P003", 1, dayNumber(2017, 7, 31));
    premiumPayment("P003", 1, dayNumber(2020, 12, 20), 25);  // loan before August 2017: out
    NullProgress progress;
    const auto out = writeFuneralReturn(*db, folder, FuneralReturn::Policies, period, progress);
    EXPECT_EQ(out.file.filename(), "Unity0305.csv");
    expectGolden(out, "funeral_policies.csv");
    // P001 has two payments that qualify, yet gives one line.
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].surname, "MOKOENA");
    // The premium of 25.00 less the cost of 10.00.
    EXPECT_DOUBLE_EQ(out.lines[0].commission, 15);

    // The printed list shows the surname under "Surname", the cover under "Policy", the cost
    // under "Premium", and the totals.
    const auto pages = unityPoliciesReport(out);
    // An ASSERT, since the next line reads the first page.
    ASSERT_EQ(pages.size(), 1u);
    const std::string text = report::pageText(pages.pages[0]);
    EXPECT_NE(text.find("Client ID Surname ID No Policy Premium Commission"), std::string::npos) << text;
    EXPECT_NE(text.find("P001 MOKOENA 8001010009087   2500.00     10.00     15.00"), std::string::npos) << text;
    // The line breaks on both sides pin the totals to a line of their own. Its first figure is the
    // premium, 25.00, not the cover of 2500.00 that the client's row shows.
    EXPECT_NE(text.find("\n    25.00     10.00     15.00\n"), std::string::npos) << text;
}

// A written-off loan's charge totals are what was outstanding when it was written off: the
// insurer is sent what the loan owes by its write-off, here the 800.00 written off less the
// 100.00 received since, not its totals less all it ever repaid.
TEST_F(FuneralReturnTest, AWrittenOffLoanSendsWhatItOwes) {
    addMember("W001", "WRITTEN", 25, 10);
    datedLoan("W001", 1, dayNumber(2020, 3, 15));
    store::File<rec::LOANS> loans(*db);
    loans.clear();
    loans.rec.CLIENT_ID = "W001";
    loans.rec.LOAN_NO = 1;
    loans.rec.LOAN_TYPE = "Loan";
    ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
    // The loan's own status is set as well as the write-off transaction's below, so the book shows
    // the write-off in both places.
    loans.rec.STATUS = "XOF";
    ASSERT_TRUE(loans.put());
    store::File<rec::TRANSACT> tra(*db);
    tra.clear();
    tra.rec.CLIENT_ID = "W001";
    tra.rec.LOAN_NO = 1;
    tra.rec.LOAN_TYPE = "Loan";
    // Dated before the payment of 20 December, so that the payment counts as received since the
    // write-off.
    tra.rec.ZDATE = dayNumber(2020, 11, 30);
    tra.rec.TYPE = "Admin";
    tra.rec.DEBIT = 800;
    tra.rec.STATUS = "XOF";
    tra.rec.REMARKS = "Bad Debt Write Off";
    tra.rec.ZUNIQUE = "WO1";
    ASSERT_TRUE(tra.add());
    // This serves twice: its premium of 25.00 inside the period qualifies the policy for the
    // return, and its 100.00 brings the 800.00 down to 700.00.
    premiumPayment("W001", 1, dayNumber(2020, 12, 20), 25);
    NullProgress progress;
    const auto out = writeFuneralReturn(*db, folder, FuneralReturn::Policies, period, progress);
    ASSERT_TRUE(out.written()) << out.status.text << out.fileError;
    const std::string file = bytesOf(out.file);
    // Only the start of the row is pinned: after the identity number come the cover, 2500, and
    // what is owed, 700.
    EXPECT_NE(file.find("W001,Anna Marie,WRITTEN,8001010009087,2500,700,"), std::string::npos) << file;
}

// Having no policies is not a failure: the file must still be written, as expectGolden checks
// before it compares.
TEST_F(FuneralReturnTest, AnEmptyPolicyFileGivesTitlesAndZeroTotals) {
    NullProgress progress;
    const auto out = writeFuneralReturn(*db, folder, FuneralReturn::Policies, period, progress);
    expectGolden(out, "funeral_empty.csv");
}

}  // namespace
}  // namespace tova::insurer

namespace tova::insurer {
namespace {

// Both funeral returns run once for every page read with that read failing: each answers the
// failed read or writes exactly the clean run's file.
TEST_F(FuneralReturnTest, AFailedReadIsTheAnswerOrTheFileIsWhole) {
    // Both members suit both returns: the loans are later than July 2017, and each has a payment
    // inside the period with a premium of at least 25.00. One book therefore serves both passes of
    // the loop.
    addMember("U001", "NKOSI", 25, 10);
    datedLoan("U001", 1, dayNumber(2020, 3, 15));
    premiumPayment("U001", 1, dayNumber(2020, 12, 20), 25);
    addMember("U002", "MOKOENA", 25, 10);
    datedLoan("U002", 1, dayNumber(2020, 3, 15));
    premiumPayment("U002", 1, dayNumber(2021, 1, 5), 30);
    keepBook();
    for (const auto which : {FuneralReturn::Underwriter, FuneralReturn::Policies}) {
        SCOPED_TRACE(which == FuneralReturn::Policies ? "policies" : "underwriter");
        int held = 0, reads = 0;
        const std::string clean = returnUnderFailedReads(
            [&](store::Database& run) {
                NullProgress progress;
                return writeFuneralReturn(run, folder, which, period, progress);
            },
            held, reads);
        // Guards the comparison itself: if the clean run listed nobody, a return cut short by a
        // failed read could match it.
        EXPECT_NE(clean.find("NKOSI"), std::string::npos);
        std::cout << "[ held ] funeral return (" << (which == FuneralReturn::Policies ? "policies" : "underwriter")
                  << "): " << held << " of " << reads << "\n";
    }
}

}  // namespace
}  // namespace tova::insurer
