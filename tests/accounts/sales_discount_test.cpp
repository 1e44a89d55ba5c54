/*
 * Checks the sales discount from the splitting of an amount into cuts up to giving and reversing
 * it on a loan. Giving it takes the amount without VAT off the granted capital, spreads it over
 * the schedule and writes a ledger row; reversing it restores the loan and the instalments from
 * the cuts kept at the time. Typed answers go through a scripted prompter, and injected write
 * faults show that a half-finished discount leaves no trace.
 */
#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/refund.h"
#include "accounts/sales_discount.h"
#include "accounts/write_offs.h"
#include "bureau/bureau_export.h"
#include "bureau/bureau_figures.h"
#include "bureau/loan_closure.h"
#include "dictionary/money.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

// The cuts must add up to the total exactly, so the last row absorbs the rounding. For 10000 over
// 12 rows, 833.33 rounds to 833, eleven of them make 9163, and the last takes 837. No rows give no
// cuts.
TEST(DiscountCuts, EachCutRoundedToTheCentAndTheLastTakesTheRest) {
    struct Case {
        std::int64_t total;
        std::size_t rows;
        std::vector<std::int64_t> cuts;
    };
    const Case cases[] = {
        {10000, 10, std::vector<std::int64_t>(10, 1000)},
        {10000, 12, {833, 833, 833, 833, 833, 833, 833, 833, 833, 833, 833, 837}},
        {10000, 3, {3333, 3333, 3334}},
        // 66.666... is 66.67 to the cent, not 66.66: the last row takes the 66.66 left.
        {20000, 3, {6667, 6667, 6666}},
        {10000, 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(discountCuts(c.total, c.rows), c.cuts) << c.rows << " rows";
}

class SalesDiscount : public testing::AccountTest {
protected:
    // The typed amounts include VAT, while the loan, the schedule and the ledger credit carry the
    // amount without it.
    core::Result<> give(std::vector<std::optional<std::string>> typed) {
        for (auto& t : typed) prompter.answerText(t);
        ActionContext ctx{*db, session, prompter};
        return Give_Sales_Discount(ctx);
    }
    core::Result<> reverse() {
        ActionContext ctx{*db, session, prompter};
        return Reverse_Sales_Discount(ctx);
    }
    // A discount and its reversal both carry the DIS status, so after a reversal this returns two
    // rows, the discount first.
    std::vector<rec::TRANSACT> discountRows() {
        std::vector<rec::TRANSACT> rows;
        for (const auto& t : allRows<rec::TRANSACT>())
            if (t.STATUS == "DIS") rows.push_back(t);
        return rows;
    }
    // Pairs of instalment amount and amount received, in cents and in the order of the client key.
    std::vector<std::pair<std::int64_t, std::int64_t>> schedule() {
        std::vector<std::pair<std::int64_t, std::int64_t>> v;
        for (const auto& r : rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT))
            v.emplace_back(cents(r.AMOUNT), cents(r.RECEIVED));
        return v;
    }
    ScriptedPrompter prompter;
};

TEST_F(SalesDiscount, GivesTheDiscountWithoutVatAndSpreadsItOverTheSchedule) {
    // A figure already on the loan shows that giving a discount replaces this field: the result
    // below is 10000, not 10700.
    updateLoan([](rec::LOANS& l) { l.DISCOUNT = 7; });
    ASSERT_EQ(give({"115,00"}).kind(), core::ResultKind::Done);
    const auto l = loan();
    EXPECT_EQ(cents(l.LOAN_GRANTED), 90000);
    EXPECT_EQ(cents(l.DISCOUNT), 10000);
    // The instalments drop from 1376.00 to 1276.00 in all, the same 100.00 that leaves the granted
    // capital.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cut{{45900 - 3333, 0}, {45900 - 3333, 0}, {45800 - 3334, 0}};
    EXPECT_EQ(schedule(), cut);
    const auto rows = discountRows();
    ASSERT_EQ(rows.size(), 1u);
    const auto& t = rows[0];
    EXPECT_EQ(t.TYPE.str(), "Sales");
    EXPECT_EQ(t.ACCOUNT.str(), "Petty Cash");
    EXPECT_EQ(t.REMARKS.str(), "Sales Discount");
    EXPECT_EQ(cents(t.CREDIT), 10000);
    EXPECT_EQ(cents(t.CAPITAL), 10000);
    // VAT is held apart from the credit: 115.00 typed is 100.00 of discount plus 15.00 of VAT.
    EXPECT_EQ(cents(t.VAT_AMOUNT), 1500);
    EXPECT_EQ(t.HIDDEN, 1);
    EXPECT_EQ(t.ZDATE, ymd(2017, 6, 20));
    EXPECT_EQ(allRows<rec::PAID>().size(), 1u);
}

// L1 (1376.00 of contract totals) given a discount of 115.00 (100.00 without VAT) is charged
// 1276.00: the discount is in the capital, so what the loan still owes is 1276.00 less what it
// repaid, never less the discount a second time. A loan owing exactly its discount, or less,
// still owes, is not paid up for the bureau, and its schedule prints show what it owes.
TEST_F(SalesDiscount, ADiscountedLoanOwesItsContractLessWhatItRepaidOnly) {
    ASSERT_EQ(give({"115.00"}).kind(), core::ResultKind::Done);
    struct Case {
        const char* name;
        double repaid;
        bool owes;
        std::int64_t listBalance, repayBalance;   // the schedule prints' header balances
    };
    // The amounts repaid are chosen to expose a double deduction. With 1176.00 repaid, 1276.00 -
    // 1176.00 leaves 100.00, and taking the discount off again would give zero and a loan wrongly
    // paid up; with 1226.00 repaid, the 50.00 owed would turn into -50.00.
    const Case cases[] = {
        {"owes exactly its discount", 1176, true, 10000, 8800},
        {"owes less than its discount", 1226, true, 5000, 3800},
        {"paid up", 1276, false, 0, -1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        updateLoan([&](rec::LOANS& l) { l.AMOUNT_REPAID = c.repaid; });
        const auto l = loan();
        ASSERT_EQ(cents(l.LOAN_GRANTED), 90000);
        ASSERT_EQ(cents(l.DISCOUNT), 10000);
        EXPECT_EQ(bureau::loanStillOwes(l, std::nullopt), c.owes);
        // The bureau's checks have to agree with each other: a loan that still owes is paid up for
        // neither of them.
        EXPECT_EQ(bureau::paidUp(l), !c.owes);
        EXPECT_EQ(bureau::exportPaidUp(l, std::nullopt), !c.owes);
        EXPECT_EQ(schedulePrintFigures(l, false).balance, c.listBalance);
        // The repayment print's balance is 12.00 below the list's in each case, so a paid-up loan
        // shows -12.00 there.
        EXPECT_EQ(schedulePrintFigures(l, true).balance, c.repayBalance);
    }
}

TEST_F(SalesDiscount, EachInstalmentsCutIsRoundedAndTheReversalRestoresItExactly) {
    // Instalments of 800.00, 800.00 and 790.00 and a cut of 200.00 (230.00 with VAT).
    {
        // The key fields must be filled before set positions the file on L1's first line; each
        // next then steps one line and put rewrites it. The block ends the file's use before the
        // discount is given.
        store::File<rec::SCHEDULE> lines(*db);
        lines.clear();
        lines.rec.CLIENT_ID = kClient;
        lines.rec.LOAN_NO = 1;
        lines.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(lines.set(rec::SCHEDULE::Key::BY_CLIENT));
        for (double amount : {800.0, 800.0, 790.0}) {
            ASSERT_TRUE(lines.next());
            lines.rec.AMOUNT = amount;
            ASSERT_TRUE(lines.put());
        }
    }
    const auto before = schedule();
    ASSERT_EQ(give({"230.00"}).kind(), core::ResultKind::Done);
    // The cuts are 66.67, 66.67 and 66.66, so 800.00 becomes 733.33 twice and 790.00 becomes
    // 723.34.
    EXPECT_EQ(schedule(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{73333, 0}, {73333, 0}, {72334, 0}}));
    ASSERT_EQ(reverse().kind(), core::ResultKind::Done);
    EXPECT_EQ(schedule(), before);
}

TEST_F(SalesDiscount, ReversalPutsEverythingBack) {
    // The second pass takes a payment between the discount and its reversal, to show that undoing
    // the discount keeps what was repaid meanwhile.
    for (double between : {0.0, 500.0}) {
        SCOPED_TRACE(between);
        // Each pass needs a new database, or the first pass's rows would be counted in the second.
        TearDown();
        SetUp();
        updateLoan([](rec::LOANS& l) { l.DISCOUNT = 7; });
        const auto before = loan();
        const auto scheduleBefore = schedule();
        ASSERT_EQ(give({"115"}).kind(), core::ResultKind::Done);
        if (between > 0) {
            addTransaction(ymd(2017, 6, 25), "Payment", between);
            updateLoan([&](rec::LOANS& l) { l.AMOUNT_REPAID = between; });
        }
        ASSERT_EQ(reverse().kind(), core::ResultKind::Done);
        const auto after = loan();
        EXPECT_EQ(cents(after.LOAN_GRANTED), cents(before.LOAN_GRANTED));
        EXPECT_EQ(cents(after.DISCOUNT), cents(before.DISCOUNT));
        EXPECT_EQ(cents(after.AMOUNT_REPAID), cents(between));
        EXPECT_EQ(after.STATUS.str(), before.STATUS.str());
        auto expected = scheduleBefore;
        // The 500.00 fills the restored instalments from the first on: 459.00 is received in full,
        // the remaining 41.00 goes to the second, and the third gets nothing.
        if (between > 0) expected = {{45900, 45900}, {45900, 4100}, {45800, 0}};
        EXPECT_EQ(schedule(), expected);

        const auto rows = discountRows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].REMARKS.str(), "Discount Rev");
        // Credits less debits of the two rows must cancel out, and so must their split over the
        // payment parts.
        EXPECT_EQ(cents(rows[0].CREDIT) - cents(rows[0].DEBIT) + cents(rows[1].CREDIT) - cents(rows[1].DEBIT), 0);
        Components sum = paymentParts(rows[0]);
        sum += paymentParts(rows[1]);
        EXPECT_EQ(sum, Components{});
        for (const auto& p : allRows<rec::PAID>()) EXPECT_TRUE(p.STATUS.blank()) << p.ZUNIQUE.str();

        // Once reversed, a new discount may be given again, and nothing is left to reverse.
        prompter = ScriptedPrompter{};
        EXPECT_EQ(reverse().kind(), core::ResultKind::Refused);
        EXPECT_EQ(prompter.last().text, "There is no sales discount of this loan to reverse.");
    }
}

TEST_F(SalesDiscount, ReversalGivesEachInstalmentBackItsOwnCut) {
    // 100.00 cut as 33.33, 33.33, 33.34; then a line is added and the second one deleted
    // before the reversal. Each remaining instalment gets back exactly what was cut from it;
    // the new line keeps its amount.
    ASSERT_EQ(give({"115"}).kind(), core::ResultKind::Done);
    // With the added line and the deletion, the schedule again has three lines. Splitting 100.00
    // afresh over them would restore the last original line to 457.99 and raise the new one to
    // 83.34, so the result depends on cuts kept per instalment.
    addInstalment(ymd(2017, 9, 18), 50);
    {
        store::File<rec::SCHEDULE> lines(*db);
        lines.clear();
        lines.rec.CLIENT_ID = kClient;
        lines.rec.LOAN_NO = 1;
        lines.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(lines.set(rec::SCHEDULE::Key::BY_CLIENT));
        ASSERT_TRUE(lines.next());
        // The second step moves onto the second instalment, the one del removes.
        ASSERT_TRUE(lines.next());
        ASSERT_TRUE(lines.del());
    }
    ASSERT_EQ(reverse().kind(), core::ResultKind::Done);
    EXPECT_EQ(schedule(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{45900, 0}, {45800, 0}, {5000, 0}}));
    // The kept cuts go with the reversal.
    EXPECT_TRUE(allRows<rec::ADJKEEP>().empty());
}

TEST_F(SalesDiscount, RefusalsAndCancelWriteNothing) {
    // Cancel, and amounts that are asked again until cancelled.
    EXPECT_EQ(give({std::nullopt}).kind(), core::ResultKind::Cancelled);
    // The cap is compared with the typed amount, VAT included: 1376.01 is one cent over the
    // 1376.00 outstanding and is asked again.
    EXPECT_EQ(give({"0", "-5", "abc", "1376.01", std::nullopt}).kind(), core::ResultKind::Cancelled);
    std::vector<std::string> texts = prompter.texts();
    const std::vector<std::string> expected{
        "Sales Discount ERROR: The discount must be more than 0.00.",
        "Sales Discount ERROR: The discount must be more than 0.00.",
        "Remarks: Discount (INCL): \"abc\" is not a valid amount.",
        "Sales Discount ERROR: The discount is more than the loan's outstanding amount.",
    };
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(discountRows().empty());
    EXPECT_EQ(cents(loan().LOAN_GRANTED), 100000);

    // A second discount while one stands.
    ASSERT_EQ(give({"1376.00"}).kind(), core::ResultKind::Done);
    prompter = ScriptedPrompter{};
    EXPECT_EQ(give({"10"}).kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.last().text, "Sales Discount already taken place!");
    EXPECT_EQ(discountRows().size(), 1u);
}

// Money paid back to the client is owed again: the discount may go up to the outstanding
// amount with the refunds.
TEST_F(SalesDiscount, TheCapCountsTheRefunds) {
    prompter.answerText("100");
    ActionContext ctx{*db, session, prompter};
    ASSERT_EQ(Refund_Sale(ctx).kind(), core::ResultKind::Done);
    // The 100.00 refunded lifts the cap from 1376.00 to 1476.00; one cent more is still turned
    // down and asked again.
    EXPECT_EQ(give({"1476.01", "1476.00"}).kind(), core::ResultKind::Done);
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Sales Discount ERROR: The discount is more than the loan's outstanding amount."});
}

TEST_F(SalesDiscount, AFailedWriteLeavesNothing) {
    using test::FaultBackend;
    // The third update and the third insert fail after earlier writes have succeeded, so those
    // cases pass only if the finished writes are rolled back as well.
    for (auto [op, nth] : {std::pair{FaultBackend::Op::Update, 1}, {FaultBackend::Op::Update, 3},
                           {FaultBackend::Op::Insert, 1}, {FaultBackend::Op::Insert, 3}}) {
        SCOPED_TRACE(nth);
        TearDown();
        SetUp();
        const auto before = loan();
        const auto scheduleBefore = schedule();
        auto& faults = test::injectFaults(*db);
        faults.failAt(op, nth, FaultBackend::Fault::DiskFull);
        const auto result = give({"115"});
        EXPECT_TRUE(result.isFailed());
        // The store's own error code must reach the caller, not a general failure.
        EXPECT_EQ(result.status().code, store::Err::DiskFull);
        EXPECT_TRUE(faults.fired());
        faults.clear();
        EXPECT_EQ(prompter.last().title, "Corruption Dedected");
        EXPECT_EQ(cents(loan().LOAN_GRANTED), cents(before.LOAN_GRANTED));
        // Both sides of the change are compared with their state before the attempt, because a
        // loan cut without its schedule, or the reverse, would no longer add up.
        EXPECT_EQ(schedule(), scheduleBefore);
        EXPECT_TRUE(discountRows().empty());
        EXPECT_TRUE(allRows<rec::ADJKEEP>().empty());
    }
}

}  // namespace
}  // namespace tova::accounts
