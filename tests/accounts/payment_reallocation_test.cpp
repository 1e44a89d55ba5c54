/*
 * Checks how a loan's payments are split again from the start. Reallocate_Payments replays the
 * payments in date order, charging daily interest on the balance each one finds, and leaves the
 * settlement figures in the session. resplitPayment does one payment of that replay, so its edge
 * cases are tested directly with amounts set by hand. Parts are whole cents and must add up to the
 * payment.
 */
#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/loan_account.h"
#include "accounts/payment_reallocation.h"
#include "dictionary/money.h"
#include "platform/prompter.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

// Inside the tests plain Reallocation means this fixture, which is why the routine's results are
// written accounts::Reallocation.
class Reallocation : public testing::AccountTest {};

TEST_F(Reallocation, ReplaysTheLoanAndLeavesTheReTotalsSettlement) {
    // Statement charges that agree with the stored totals: interest 30.00, insurance 20.00,
    // optional insurance 8.00.
    ASSERT_TRUE(db->emptyFile(rec::CSTAT::def()));
    for (DayNumber d : {ymd(2017, 5, 16), ymd(2017, 6, 16)}) {
        addCharge(d, "Int", 15);
        addCharge(d, "Insure", 10);
        addCharge(d, "Opt Ins", 4);
    }
    updateLoan([](rec::LOANS& l) {
        l.INTCALC = 30;
        l.INSCALC = 20;
        l.OPTINSCALC = 8;
    });
    // 22 days after the loan date, then 30 days later; a deleted payment keeps its split.
    addTransaction(ymd(2017, 6, 7), "Payment", 500);
    addTransaction(ymd(2017, 6, 20), "Payment", 70, "DEL");
    addTransaction(ymd(2017, 7, 7), "Payment", 300);
    ScriptedPrompter prompter;
    ASSERT_TRUE(Reallocate_Payments(*db, session, prompter).isDoneWith(accounts::Reallocation::Resplit));
    ASSERT_EQ(prompter.texts().size(), 2u);
    EXPECT_EQ(prompter.texts()[0], ": Client ABC0000123  Loan# 1");
    EXPECT_EQ(prompter.texts()[1], ": Cap 1000  Int 30  Ins 20  OptIns 8  Hand 0");

    auto rows = rowsOfL1<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT);
    ASSERT_EQ(rows.size(), 3u);
    // First: 1100.00 at 0.1 % a day for 22 days = 24.20 interest; insurance, optional
    // insurance, the initiation fee with its VAT, the rest capital.
    Components first = paymentParts(rows[0]);
    EXPECT_EQ(first[Part::Finance], 2420);
    EXPECT_EQ(first[Part::Insurance], 2000);
    EXPECT_EQ(first[Part::OptIns], 800);
    EXPECT_EQ(first[Part::InitFee], 10000);
    EXPECT_EQ(first[Part::Vat], 1500);
    // What is left of the payment: 500.00 - 24.20 - 20.00 - 8.00 - 100.00 - 15.00 = 332.80.
    EXPECT_EQ(first[Part::Capital], 33280);
    EXPECT_EQ(first.sum(), 50000);
    // The deleted 70.00 gets no parts, and the balance worked out below leaves it out too.
    EXPECT_EQ(paymentParts(rows[1]).sum(), 0);
    // Second: the balance 1182.00 + 24.20 - 500.00 = 706.20 for 30 days = 21.19 interest.
    Components second = paymentParts(rows[2]);
    EXPECT_EQ(second[Part::Finance], 2119);
    // The first payment cleared the insurances and the fee, so all but the interest is capital:
    // 300.00 - 21.19 = 278.81.
    EXPECT_EQ(second[Part::Capital], 27881);
    EXPECT_EQ(second.sum(), 30000);

    LoanFigures now;
    ASSERT_TRUE(currentFigures(*db, loan(), now));
    EXPECT_EQ(cents(session.SETTLEMENT_AMOUNT), now.settlement);
    // Capital left is 1000.00 - 332.80 - 278.81 = 388.39; VAT left is 24.00 - 15.00 = 9.00.
    EXPECT_EQ(now.settlement, 38839 + 900);  // capital and VAT left
    EXPECT_DOUBLE_EQ(session.OUT_CAPITAL, 388.39);
    EXPECT_DOUBLE_EQ(session.VAT_RATE, 15);
}

TEST_F(Reallocation, FeeThatThePaymentCannotCoverKeepsItsVatToTheCent) {
    rec::LOANS l = loan();
    ReallocationStep step;
    step.credit = 5000;
    step.outstanding[Part::Finance] = 1000;
    step.outstanding[Part::InitFee] = 10000;
    step.outstanding[Part::Vat] = 2400;
    step.outstanding[Part::Capital] = 100000;
    // Interest takes 10.00 of the 50.00, and the other 40.00 must cover fee and VAT together, so
    // nothing reaches the capital.
    Components c = resplitPayment(step, l, 15, 0);
    EXPECT_EQ(c[Part::Finance], 1000);
    EXPECT_EQ(c[Part::InitFee], 3478);  // 40.00 / 1.15
    EXPECT_EQ(c[Part::Vat], 522);       // 34.78 x 15 % = 5.22 to the cent, the rest of 40.00
    EXPECT_EQ(c.sum(), 5000);
}

TEST_F(Reallocation, InterestBeyondTheContractFinanceGoesToCapital) {
    rec::LOANS l = loan();  // interest 150.00
    ReallocationStep step;
    step.credit = 5000;
    step.outstanding[Part::Finance] = 2000;
    step.outstanding[Part::Capital] = 100000;
    // The last argument, 15000 cents, already equals the contract interest of 150.00. No interest
    // is taken although 20.00 is outstanding; the test above passes 0 and gets its interest.
    Components c = resplitPayment(step, l, 15, 15000);
    EXPECT_EQ(c[Part::Finance], 0);
    EXPECT_EQ(c[Part::Capital], 5000);
}

TEST_F(Reallocation, LoanWithoutPaymentsKeepsTheFigures) {
    // An arbitrary amount, so that any recalculation of the session's figure would show.
    session.SETTLEMENT_AMOUNT = 12.34;
    ScriptedPrompter prompter;
    EXPECT_TRUE(Reallocate_Payments(*db, session, prompter).isDoneWith(accounts::Reallocation::NoPayments));
    EXPECT_DOUBLE_EQ(session.SETTLEMENT_AMOUNT, 12.34);
    EXPECT_EQ(prompter.shown.size(), 2u);
}

}  // namespace
}  // namespace tova::accounts
