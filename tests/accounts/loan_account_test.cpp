/*
 * Checks how a loan's totals are worked out from its statement charges and payment rows, and which
 * of them are stored. Most tests shape the fixture's loan with updateLoan, addCharge or
 * addTransaction, run retotal, then compare the returned figures with the row read again through
 * loan(). Others call the steps directly with rows built in memory: chargeKind, LivePaymentStatus
 * with applyLoanRows, and the figure functions. The returned figures are whole cents, while the
 * record and the session hold rands, so 137600 in one is 1376.00 in the other.
 */
#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/hidden_row.h"
#include "accounts/loan_account.h"
#include "dictionary/money.h"
#include "platform/prompter.h"

namespace tova::accounts {
namespace {

using testing::ymd;

class LoanAccount : public testing::AccountTest {
protected:
    // Runs the retotal for loan 1 and checks its outcome, so a test that expects a refusal has to
    // pass true. The figures come back in both cases. The record filled by the call is dropped,
    // which is why tests read the stored row again with loan().
    LoanFigures retotal(ScriptedPrompter& prompter, bool refused = false) {
        rec::LOANS l;
        LoanFigures f;
        const auto result = retotalLoan(*db, session, prompter, testing::kClient, 1, "Short Term", l, f);
        if (refused) EXPECT_TRUE(result.isRefused());
        else EXPECT_TRUE(result.isDoneWith(LoanRetotal::Retotalled));
        return f;
    }
};

TEST_F(LoanAccount, WorkedLoanReTotalsToItsOutstandingAndSettlement) {
    ScriptedPrompter prompter;
    LoanFigures f = retotal(prompter);
    // With nothing repaid, the amount left is the whole contract, 1376.00. The settlement is lower
    // because it rests on what has been charged to date.
    EXPECT_EQ(f.amountLeft, 137600);
    EXPECT_EQ(f.settlement, 124200);
    EXPECT_EQ(f.balance, 124200);
    EXPECT_EQ(f.outstanding[Part::Finance], 9000);     // two "Int" and two "Mth Fee" rows
    EXPECT_EQ(f.outstanding[Part::Insurance], 2000);
    EXPECT_EQ(f.outstanding[Part::OptIns], 800);
    EXPECT_EQ(f.outstanding[Part::MthFee], 0);         // charged inside finance
    EXPECT_EQ(f.outstanding[Part::Vat], 2400);
    // The retotal also leaves its results in the session, in rands: 137600 cents appear here as
    // 1376.00.
    EXPECT_DOUBLE_EQ(session.AMOUNT_LEFT, 1376.00);
    EXPECT_DOUBLE_EQ(session.SETTLEMENT_AMOUNT, 1242.00);
    EXPECT_DOUBLE_EQ(session.OUT_FINANCE, 90.00);
    EXPECT_DOUBLE_EQ(session.OUT_CAPITAL, 1000.00);

    rec::LOANS l = loan();
    EXPECT_DOUBLE_EQ(l.INTCALC, 90);
    EXPECT_DOUBLE_EQ(l.INSCALC, 20);
    EXPECT_DOUBLE_EQ(l.OPTINSCALC, 8);
    EXPECT_EQ(l.SENT, 0);  // the totals were written
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(LoanAccount, OpeningAmountsCountOnceInTheComponentsOnly) {
    // Opening rows dated on the cut-over day stay out of the stored totals; the opening
    // amounts enter the components beside them.
    updateLoan([](rec::LOANS& l) {
        // The three opening amounts come to 40 + 6 + 2 = 48.00, the 4800 cents by which the
        // settlement must grow.
        l.INT1602 = 40;
        l.INS1602 = 6;
        l.OPTINS1602 = 2;
    });
    // These charges repeat two of the opening amounts on the cut-over day. Were they counted as
    // well, INTCALC would be 130 instead of 90 and finance would hold the 40.00 twice.
    addCharge(cutOverDate(), "Interest", 40);
    addCharge(cutOverDate(), "Insure", 6);
    ScriptedPrompter prompter;
    LoanFigures f = retotal(prompter);
    rec::LOANS l = loan();
    EXPECT_DOUBLE_EQ(l.INTCALC, 90);
    EXPECT_DOUBLE_EQ(l.INSCALC, 20);
    // The worked loan's 9000, 2000 and 800 cents, raised by 4000, 600 and 200.
    EXPECT_EQ(f.outstanding[Part::Finance], 13000);
    EXPECT_EQ(f.outstanding[Part::Insurance], 2600);
    EXPECT_EQ(f.outstanding[Part::OptIns], 1000);
    EXPECT_EQ(f.settlement, 124200 + 4800);
}

// A named type settles the kind by itself. "Penalty" names none, so its debit is compared with the
// loan's monthly shares: 4 matches optional insurance, 10 matches insurance, and 9.99 matches
// neither and falls to finance.
TEST_F(LoanAccount, ChargeKindsByTypeAndByAmount) {
    struct Case {
        const char* type;
        double debit;
        Part kind;
    } cases[] = {
        {"Int", 25, Part::Finance},          {"Interest", 4, Part::Finance},
        {"Mth Fee", 4, Part::Finance},       // a named type is never classified by amount
        {"Insure", 4, Part::Insurance},      {"Opt Ins", 10, Part::OptIns},
        {"Funeral Policy", 7, Part::OptIns}, {"Penalty", 4, Part::OptIns},  // 12.00 / 3
        {"Penalty", 10, Part::Insurance},    // 30.00 / 3
        {"Penalty", 9.99, Part::Finance},
    };
    rec::LOANS l = loan();
    for (const auto& c : cases) {
        rec::CSTAT row;
        row.TYPE = c.type;
        row.DEBIT = c.debit;
        EXPECT_EQ(chargeKind(row, l), c.kind) << c.type << " " << c.debit;
    }
    // WRITEOFF_AMOUNT is the term that the monthly shares are divided by. The zero debit below
    // would equal a share that came out as 0, so Finance shows that no share is matched without a
    // term.
    l.WRITEOFF_AMOUNT = 0;  // no term: nothing is classified by amount
    rec::CSTAT row;
    row.TYPE = "Penalty";
    row.DEBIT = 0;
    EXPECT_EQ(chargeKind(row, l), Part::Finance);
}

// The amounts are chosen so that a wrong total points to the row behind it. Payments that count
// are 100 + 200 + 64 + 5 = 369; the deleted, journal and hidden rows stay out. Deposits are 50 +
// 30 = 80, without the deleted 70.
TEST_F(LoanAccount, PaymentsThatCountAndDeposits) {
    addTransaction(ymd(2017, 5, 16), "Deposit", 50);
    addTransaction(ymd(2017, 5, 17), "Deposit", 70, "DEL");
    addTransaction(ymd(2017, 5, 18), "Deposit", 30, "XOF");      // deposits count whatever the code
    addTransaction(ymd(2017, 6, 1), "Payment", 100);
    addTransaction(ymd(2017, 6, 2), "Payment", 200, "REP");      // a repossession's payment counts
    addTransaction(ymd(2017, 6, 3), "Payment", 400, "DEL");
    addTransaction(ymd(2017, 6, 4), "Payment", 800, "JNL");
    addTransaction(ymd(2017, 6, 5), "Payment", 1600, "SBX");
    // Acts on the row added last, so it must directly follow the add it belongs to.
    testing::hideLastRow(*db);                                     // a write-off's own hidden row
    addTransaction(ymd(2017, 6, 6), "Payment", 3200, "BAD");
    testing::hideLastRow(*db);
    addTransaction(ymd(2017, 6, 7), "Payment", 64, "XOF");        // a payment a write-off re-coded counts
    addTransaction(ymd(2017, 6, 8), "Payment", 5, "CV");
    ScriptedPrompter prompter;
    LoanFigures f = retotal(prompter);
    rec::LOANS l = loan();
    EXPECT_DOUBLE_EQ(l.AMOUNT_REPAID, 369);
    EXPECT_DOUBLE_EQ(l.DEPOSIT, 80);
    // The 369.00 of payments comes off both figures. The 80.00 of deposits is stored on the loan
    // but lowers neither.
    EXPECT_EQ(f.amountLeft, 137600 - 36900);
    EXPECT_EQ(f.balance, 124200 - 36900);
    EXPECT_EQ(l.STATUS.str(), "");  // the last counted payment carries no write-off code
}

TEST_F(LoanAccount, OnlyALiveWriteOffCodeOfTheLastPaymentGoesIntoABlankStatus) {
    // One payment row fed to the tracker. The hidden flag defaults to 0, so ordinary receipts can
    // leave it out.
    struct Step {
        const char* status;
        double credit, debit;
        std::uint8_t hidden = 0;   // a write-off's own row
    };
    struct Case {
        const char* name;
        std::vector<Step> payments;
        const char* loanStatus;
        const char* expected;
    } cases[] = {
        {"receipt on a written-off loan", {{"XOF", 900, 0}, {"REC", 50, 0}}, "", ""},
        {"write-off last", {{"", 100, 0}, {"XOF", 900, 0}}, "", "XOF"},
        {"repossession last", {{"REP", 900, 0}}, "", "REP"},
        {"write-off undone by its reversal", {{"XOF", 900, 0}, {"XOF", 0, 900}}, "", ""},
        {"loan status kept", {{"BAD", 900, 0}}, "DIS", "DIS"},
        // A write-off of a nil balance and its reversal are both rows of nothing.
        {"nil write-off standing", {{"", 100, 0}, {"SBX", 0, 0, 1}}, "", "SBX"},
        {"nil write-off undone by its reversal", {{"", 100, 0}, {"SBX", 0, 0, 1}, {"SBX", 0, 0, 1}}, "", ""},
        {"a later nil write-off", {{"SBX", 0, 0, 1}, {"SBX", 0, 0, 1}, {"XOF", 0, 0, 1}}, "", "XOF"},
        // A loan in credit writes off a negative amount; its reversal debits it.
        {"write-off of a credit standing", {{"", 100, 0}, {"BAD", -12.45, 0, 1}}, "", "BAD"},
        {"write-off of a credit undone by its reversal", {{"", 100, 0}, {"BAD", -12.45, 0, 1}, {"BAD", 0, -12.45, 1}},
         "", ""},
    };
    // No store is involved: the rows go through LivePaymentStatus in list order, and the code it
    // ends with is handed to applyLoanRows, which fills the loan's status if that is blank.
    for (const auto& c : cases) {
        // The tracker remembers the rows it has seen, so each case needs a new one.
        LivePaymentStatus live;
        for (const auto& p : c.payments) {
            rec::TRANSACT t;
            t.TYPE = "Payment";
            t.STATUS = p.status;
            t.CREDIT = p.credit;
            t.DEBIT = p.debit;
            t.HIDDEN = p.hidden;
            // Order matters. After a hidden nil SBX row the code SBX stands; a second such row
            // takes it back and leaves the code blank; a later XOF row then stands as a new
            // write-off.
            live.see(t);
        }
        rec::LOANS l;
        l.STATUS = c.loanStatus;
        LoanRows rows;
        rows.writeOffCode = live.code();
        applyLoanRows(l, rows);
        EXPECT_EQ(l.STATUS.str(), c.expected) << c.name;
    }
}

TEST_F(LoanAccount, WritesOnlyWhatChanged) {
    ScriptedPrompter prompter;
    retotal(prompter);
    // SENT serves as the write detector. The first retotal stored the totals and cleared it; set
    // to 1 by hand, it stays 1 unless the row is written again.
    updateLoan([](rec::LOANS& l) { l.SENT = 1; });
    retotal(prompter);
    EXPECT_EQ(loan().SENT, 1);  // nothing changed: the row was not written
    addTransaction(ymd(2017, 6, 20), "Payment", 10);
    retotal(prompter);
    EXPECT_EQ(loan().SENT, 0);
    EXPECT_DOUBLE_EQ(loan().AMOUNT_REPAID, 10);
}

// The refusal comes late: the message is shown and the result is refused, yet INTCALC has already
// moved from 0 to 90 in the stored row.
TEST_F(LoanAccount, DeletedLoanIsRefusedAfterItsTotalsAreWritten) {
    updateLoan([](rec::LOANS& l) { l.STATUS = "DEL"; });
    ScriptedPrompter prompter;
    retotal(prompter, /*refused=*/true);
    ASSERT_EQ(prompter.texts().size(), 1u);
    EXPECT_EQ(prompter.texts()[0], "Statement Error: This loan has been deleted");
    EXPECT_DOUBLE_EQ(loan().INTCALC, 90);
}

TEST_F(LoanAccount, RowFiguresKeepTheSignOfACredit) {
    rec::LOANS l = loan();
    l.INTCALC = 90;
    l.INSCALC = 20;
    l.OPTINSCALC = 8;
    // 1300.00 lies between the two totals, so one result is positive and the other negative:
    // 1376.00 - 1300.00 = 76.00 left of the contract, and 1242.00 - 1300.00 = -58.00 on the list.
    // Clamping at zero would hide the credit.
    l.AMOUNT_REPAID = 1300;  // paid more than charged so far
    EXPECT_EQ(contractTotalCents(l), 137600);
    EXPECT_EQ(outstandingCents(l, LoanLedger{}), 7600);
    EXPECT_EQ(listBalanceCents(l, LoanLedger{}), -5800);
    EXPECT_EQ(loanFigures(l, LoanRows{}).settlement, 124200);  // nothing paid per component: all outstanding
}

// Gives the same figures as a retotal while the stored row keeps INTCALC at 0 and SENT at 1.
TEST_F(LoanAccount, CurrentFiguresWriteNothing) {
    LoanFigures f;
    ASSERT_TRUE(currentFigures(*db, loan(), f));
    EXPECT_EQ(f.settlement, 124200);
    EXPECT_EQ(f.amountLeft, 137600);
    EXPECT_DOUBLE_EQ(loan().INTCALC, 0);
    EXPECT_EQ(loan().SENT, 1);
}

}  // namespace
}  // namespace tova::accounts
