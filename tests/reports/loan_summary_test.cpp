// The client loan summary: which rows give lines, their markers, the running balance ending at
// the loan's outstanding amount, and the printed page.

#include "reports/loan_summary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "accounts/loan_account.h"
#include "accounts/write_offs.h"
#include "debtors_fixture.h"

namespace tova::reports::testing {
namespace {

// Every test starts from the same issued loan and its "Loan" row, then adds rows or alters the
// records. Record amounts are in currency units, while the summary's are in cents, so 1000 here
// reads as 100000 in a summary line.
class LoanSummaryTest : public DebtorsBookTest {
protected:
    void SetUp() override {
        DebtorsBookTest::SetUp();
        addClient("A1", "001", "MOKOENA", "T");
        // L1 as issued: granted 1000.00 and 376.00 of contract costs.
        auto l = loan("A1", 1);
        l.LOAN_DATE = d26(5, 16);
        l.LOAN_GRANTED = 1000;
        l.INTEREST_AMOUNT = 150;
        // Equal to the interest now, so the "Loan" line starts without a marker.
        l.INTEREST_ORG = 150;
        l.INSURANCE_AMOUNT = 30;
        l.OPT_INS = 12;
        l.INIT_FEE = 100;
        l.MTH_FEE = 60;
        l.VAT = 24;
        // Not among the costs: 150 + 30 + 12 + 100 + 60 + 24 = 376 without this 3.
        l.WRITEOFF_AMOUNT = 3;
        addLoan(l);
        addRow(d26(5, 16), "Loan", 0, 1000);
        // Print_Loan_Summary takes the client and loan from the session, whereas read() passes
        // them itself.
        session.CLIENT_ID = "A1";
        session.LOAN_NO = 1;
    }

    // Credit comes before debit: money received is a credit, an amount charged a debit. Client and
    // loan type are fixed, and only TRANSACT is written, so the loan's own record, AMOUNT_REPAID
    // included, stays as it was.
    void addRow(DayNumber date, const char* type, double credit, double debit = 0, const char* status = "",
                          const char* remarks = "", double finance = 0, int loanNo = 1, int hidden = 0) {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        auto& t = tra.rec;
        t.CLIENT_ID = "A1";
        t.LOAN_NO = static_cast<std::int16_t>(loanNo);
        t.LOAN_TYPE = "Short Term";
        t.ZDATE = date;
        t.TYPE = type;
        t.CREDIT = credit;
        t.DEBIT = debit;
        t.STATUS = status;
        t.REMARKS = remarks;
        t.FINANCE = finance;
        t.HIDDEN = static_cast<std::uint8_t>(hidden);
        // After the call, "T" plus stamps is still the stamp of the row just added; the write-off
        // test relies on this to refer to its Admin row.
        t.ZUNIQUE = "T" + std::to_string(++stamps);
        EXPECT_TRUE(tra.add());
    }

    LoanSummary read() {
        NullProgress progress;
        return readLoanSummary(*db, "A1", 1, progress);
    }
};

// Gives type, capital/costs/received in cents and marker. The space before the marker is always
// there, so a line without one ends in a space, as in "Payment 0/0/91000 ".
std::string describe(const SummaryLine& l) {
    return l.type + " " + std::to_string(l.capital) + "/" + std::to_string(l.costs) + "/" + std::to_string(l.received) +
           " " + l.marker;
}

TEST_F(LoanSummaryTest, EndsAtTheOutstandingAmountWithoutDepositsOrLayByes) {
    addRow(d26(5, 16), "Deposit", 200);
    addRow(d26(6, 1), "LayBye", 50);
    addRow(d26(6, 16), "Payment", 910);
    auto s = read();
    // 100000 + 37600 - 91000 = 46600. Counting the deposit and the lay-bye would take off another
    // 25000.
    EXPECT_EQ(summaryBalance(s), 46600);

    store::File<rec::LOANS> loans(*db);
    loans.clear();
    loans.rec.CLIENT_ID = "A1";
    loans.rec.LOAN_NO = 1;
    loans.rec.LOAN_TYPE = "Short Term";
    ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
    // Set in the record buffer only, never stored. It brings the loan's own figure into line with
    // the payment row, so that two independent routes to the balance can be compared.
    loans.rec.AMOUNT_REPAID = 910;
    EXPECT_EQ(accounts::outstandingCents(loans.rec, accounts::LoanLedger{}), summaryBalance(s));

    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(describe(s.lines[0]), "Loan 100000/37600/0 ");
    EXPECT_EQ(describe(s.lines[1]), "Payment 0/0/91000 ");
}

TEST_F(LoanSummaryTest, LoanLineMarkers) {
    // The interest as issued is set against the loan's present interest of 150; the status goes on
    // the "Loan" row, not on the loan.
    struct Case {
        double interestOrg;
        const char* loanRowStatus;
        const char* marker;
    };
    const Case cases[] = {
        {200, "", "$"},      // interest as issued above the interest now: early settlement
        {100, "", "!!"},     // below: penalty interest added
        {150, "", ""},       // equal: no mark
        {200, "BAD", "**"},  // a written-off posting is marked as such instead, whatever the kind
        {200, "XOF", "**"},
        {100, "SBX", "**"},
        {150, "REP", "**"},
    };
    // Each pass rewrites the same loan and row, setting both fields afresh, so nothing carries
    // over from the case before.
    for (const auto& c : cases) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = "A1";
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        loans.rec.INTEREST_ORG = c.interestOrg;
        ASSERT_TRUE(loans.put());
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = "A1";
        tra.rec.LOAN_NO = 1;
        tra.rec.LOAN_TYPE = "Short Term";
        // Loan 1 has a single row on this date, so the key leads to its "Loan" row.
        tra.rec.ZDATE = d26(5, 16);
        ASSERT_TRUE(tra.get(rec::TRANSACT::Key::BY_CLIENT));
        tra.rec.STATUS = c.loanRowStatus;
        ASSERT_TRUE(tra.put());
        auto s = read();
        ASSERT_EQ(s.lines.size(), 1u);
        EXPECT_EQ(s.lines[0].marker, c.marker) << c.interestOrg << " " << c.loanRowStatus;
    }
}

// A written-off loan's "Loan" line costs its charges as they stood before the write-off (what
// the write-off kept for its reversal), not the totals it replaced with what was outstanding
// of them; and its interest then, as issued, marks no early settlement. The summary ends at what
// the loan owes by its write-off (900.00): a "Write Off" line on the write-off's date costs
// what was charged by then less the contract's costs.
TEST_F(LoanSummaryTest, AWrittenOffLoansLineCostsItsChargesBeforeTheWriteOff) {
    const auto& k = accounts::writeOffText(accounts::WriteOffKind::WriteOff);
    // The debit of 900 is what the loan owes by its write-off.
    addRow(d26(6, 20), "Admin", 0, 900, k.code, k.remark);   // its stamp "T<stamps>", no branch
    store::File<rec::LOANS> loans(*db);
    loans.clear();
    loans.rec.CLIENT_ID = "A1";
    loans.rec.LOAN_NO = 1;
    loans.rec.LOAN_TYPE = "Short Term";
    ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
    store::File<rec::ADJKEEP> keep(*db);
    keep.clear();
    keep.rec.CLIENT_ID = "A1";
    keep.rec.LOAN_NO = 1;
    keep.rec.LOAN_TYPE = "Short Term";
    keep.rec.STATUS = k.code;
    // Ties the kept charges to the Admin row above through that row's stamp. No other row may be
    // added in between, or the counter would point elsewhere.
    keep.rec.ADMIN_UNIQUE = "T" + std::to_string(stamps);
    // Copies the charges from the loan into the kept record. This must come before they are
    // overwritten below, or the 376.00 would be lost.
    accounts::copyParts(keep.rec, accounts::kKeptChargeFields, loans.rec, accounts::kChargeFields);
    ASSERT_TRUE(keep.add());
    // What was outstanding of the charges when it was written off.
    loans.rec.STATUS = k.code;
    loans.rec.WRITEOFF_DATE = d26(6, 20);
    // INTEREST_ORG stays at 150, so comparing it with this 60 would give the "$" of an early
    // settlement. The expected line has no marker, since the kept interest of 150 counts instead.
    loans.rec.INTEREST_AMOUNT = 60;
    loans.rec.INSURANCE_AMOUNT = 10;
    loans.rec.OPT_INS = 4;
    loans.rec.INIT_FEE = 0;
    loans.rec.MTH_FEE = 0;
    loans.rec.VAT = 0;
    ASSERT_TRUE(loans.put());

    const auto s = read();
    EXPECT_FALSE(s.incomplete.failed());
    ASSERT_FALSE(s.lines.empty());
    EXPECT_EQ(describe(s.lines[0]), "Loan 100000/37600/0 ");
    ASSERT_EQ(s.lines.size(), 2u);
    // 90000 - 137600 = -47600: the line carries a negative cost that brings the balance from the
    // full contract down to the amount owed.
    EXPECT_EQ(describe(s.lines[1]), "Write Off 0/-47600/0 **");
    EXPECT_EQ(s.lines[1].date, d26(6, 20));
    EXPECT_EQ(summaryBalance(s), 90000);
}

TEST_F(LoanSummaryTest, TransactionLinesAndTheirMarkers) {
    addRow(d26(6, 1), "Payment", 100, 0, "REC");                                  // after a write-off: "#"
    // The 300 credited is not used: the line shows FINANCE, with 40.004 rounded to 4000 cents.
    addRow(d26(6, 2), "Payment", 300, 0, "", "Early Settlement Deducted", 40.004);  // finance as received, "$"
    addRow(d26(6, 3), "Admin", 0, 25, "BAD");                                     // written off: "**"
    addRow(d26(6, 3), "Payment", 60, 0, "XOF");                                   // coded by any write-off: "**"
    addRow(d26(6, 3), "Payment", 70, 0, "SBX");
    addRow(d26(6, 3), "Payment", 80, 0, "REP");
    // Charged and received alike, so the line shows 8000 on both sides and leaves the balance as
    // it was.
    addRow(d26(6, 4), "Sales", 80, 80, "CV");                                     // both sides
    // None of these gives a line.
    addRow(d26(6, 5), "Payment", 500, 0, "DEL");
    // The last argument sets HIDDEN. The same code on a visible payment above does give a line, so
    // it is the flag that keeps this row out.
    addRow(d26(6, 5), "Payment", 500, 0, "XOF", "", 0, 1, 1);  // a write-off's hidden row is no money received
    addRow(d26(6, 5), "Payment", 500, 0, "BAD", "", 0, 1, 1);
    addRow(d26(6, 5), "Admin", 0, 500, "JNL");
    addRow(d26(6, 5), "Admin", 0, 500, "DEL");
    // Has no status code; the remark alone tells that it belongs to a write-off.
    addRow(d26(6, 5), "Admin", 500, 0, "", "Bad Debt Write Off");
    addRow(d26(6, 5), "Admin", 0, 500, "REP", "Repossession");             // a write-off's own rows
    addRow(d26(6, 5), "Admin", 0, 500, "SBX", "Small Balance Write Off");
    addRow(d26(6, 5), "Deposit", 500);
    addRow(d26(6, 5), "Payment", 500, 0, "", "", 0, 2);  // another loan
    auto s = read();
    std::vector<std::string> got;
    for (const auto& l : s.lines) got.push_back(describe(l));
    EXPECT_EQ(got, (std::vector<std::string>{"Loan 100000/37600/0 ", "Payment 0/0/10000 #", "Payment 0/0/4000 $",
                                             "Admin 2500/0/0 **", "Payment 0/0/6000 **", "Payment 0/0/7000 **",
                                             "Payment 0/0/8000 **", "Sales 8000/0/8000 "}));
    // Starts from the loan's 100000 + 37600. The Sales line is left out of the sum because its two
    // sides cancel.
    EXPECT_EQ(summaryBalance(s), 137600 - 10000 - 4000 + 2500 - 6000 - 7000 - 8000);
}

TEST_F(LoanSummaryTest, LetterOfDemandFeeGivesThreeCostLines) {
    // The debit is the sum of the three parts filled in below: 100 + 50 + 22.50 = 172.50.
    addRow(d26(7, 1), "Loan", 0, 172.5, "", "LOD Fee");
    store::File<rec::TRANSACT> tra(*db);
    tra.clear();
    tra.rec.CLIENT_ID = "A1";
    tra.rec.LOAN_NO = 1;
    tra.rec.LOAN_TYPE = "Short Term";
    // The fee is the only row on this date, so the lookup finds it and not the loan's first row.
    tra.rec.ZDATE = d26(7, 1);
    ASSERT_TRUE(tra.get(rec::TRANSACT::Key::BY_CLIENT));
    tra.rec.DIVERSE = 100;
    tra.rec.MTH_FEE = 50;
    tra.rec.VAT_AMOUNT = 22.5;
    ASSERT_TRUE(tra.put());
    addRow(d26(6, 16), "Payment", 910);  // sorted by date between the loan and the fee
    auto s = read();
    std::vector<std::string> got;
    for (const auto& l : s.lines) got.push_back(describe(l));
    // The fee's row is split by its parts, and all three count as costs; its type is "Loan", yet
    // no capital is added.
    EXPECT_EQ(got, (std::vector<std::string>{"Loan 100000/37600/0 ", "Payment 0/0/91000 ", "LOD 0/10000/0 ",
                                             "Mth Fee 0/5000/0 ", "VAT 0/2250/0 "}));
}

TEST_F(LoanSummaryTest, PageCarriesHeaderRunningBalanceTotalsLegendAndNotice) {
    store::File<rec::CONFIG> config(*db);
    // Sets file order, so that next() goes to the first configuration record without a key.
    ASSERT_TRUE(config.setFileOrder());
    ASSERT_TRUE(config.next());
    config.rec.TRADING_NAME = "Tova Home";
    ASSERT_TRUE(config.put());
    addRow(d26(6, 16), "Payment", 910);
    report::RecordingReportOutput output;
    NullProgress progress;
    Print_Loan_Summary(*db, session, progress, output);
    ASSERT_EQ(output.previewed.size(), 1u);
    auto all = lines(output.previewed[0]);
    auto has = [&](const std::string& text) {
        // Looks for the text anywhere within a line, on any page, so an expected entry may be just
        // part of what is printed.
        return std::any_of(all.begin(), all.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    // The running balance goes from 1000.00 + 376.00 = 1376.00 to 1376.00 - 910.00 = 466.00, and
    // the totals line must end at the same 466.00.
    for (const char* expected :
         {"Client Loan Summary", "Tova Furnishers", "T/A Tova Home", "Client Name: MOKOENA, T", "Client No: A1",
          "16/05/2026 Loan Short Term 1 1000.00 376.00 0.00 1376.00", "16/06/2026 Payment Short Term 1 910.00 0.00 466.00",
          "TOTALS: 1000.00 376.00 910.00 0.00 466.00", "(!! - denotes penalty interest added))",
          "(% - denotes Add Hoc correction)", "Printed without prejudice of rights",
          "and should a Letter of demand be sent those costs will also be recovered from you.",
          "Report Date/Time: 14/12/2026 09:05 0010"})
        EXPECT_TRUE(has(expected)) << expected;
}

TEST_F(LoanSummaryTest, MissingLoanAndNoTransactions) {
    // The client exists but has no loan 7. The page must still be previewed, with zero totals and
    // the notice, and nothing of loan 1 may find its way into them.
    session.LOAN_NO = 7;
    report::RecordingReportOutput output;
    NullProgress progress;
    Print_Loan_Summary(*db, session, progress, output);
    ASSERT_EQ(output.previewed.size(), 1u);
    auto all = lines(output.previewed[0]);
    EXPECT_NE(std::find(all.begin(), all.end(), "TOTALS: 0.00 0.00 0.00 0.00 0.00"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "Printed without prejudice of rights"), all.end());
}

}  // namespace
}  // namespace tova::reports::testing
