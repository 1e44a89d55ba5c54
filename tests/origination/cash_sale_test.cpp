// The cash sale: its worked figures, what it books, the lay-byes it takes over, and its
// refusals.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dictionary/money.h"
#include "origination/cash_sale.h"
#include "origination/layby_deposit.h"
#include "origination/loan_store_fixture.h"
#include "platform/prompter.h"
#include "support/read_faults.h"
#include "support/store_snapshot.h"

namespace tova::origination {
namespace {

using testing::ymd;

class CashSaleTest : public testing::LoanStoreTest {
protected:
    // Writes the TRANSACT row directly instead of posting a deposit, which lets a test choose the
    // status, such as DEL, and an amount without any checks. Callers pass a different unique value
    // for each row.
    void layBye(int saleNo, double credit, const char* status, const std::string& unique) {
        store::File<rec::TRANSACT> t(*db);
        t.clear();
        t.rec.CLIENT_ID = session.CLIENT_ID;
        t.rec.LOAN_NO = static_cast<std::int16_t>(saleNo);
        t.rec.LOAN_TYPE = "Short Term";
        t.rec.ZDATE = ymd(2025, 2, 1);
        t.rec.TYPE = "LayBye";
        t.rec.STATUS = status;
        t.rec.CREDIT = credit;
        t.rec.BRANCH_ID = "0010";
        t.rec.ZUNIQUE = unique;
        ASSERT_TRUE(t.add());
    }
    // The worked sale: purchase 575.00, discount 25.00, handling fee 57.50.
    CashSale worked() {
        CashSale s;
        s.SALES_DESCRIP = "Kettle";
        s.PURCHASE = 575;
        s.DISCOUNT = 25;
        s.HAND_FEE = 57.5;
        s.INVNO = "INV77";
        s.RECEIPT_NO = "R500";
        s.DATE = ymd(2025, 3, 14);  // a Friday
        // The deposit is read from the store under the session's next sale number, so lay-byes
        // must be added before this is called. Rows added later would not be in the sale's
        // figures.
        EXPECT_TRUE(depositAlreadyPaid(*db, session.CLIENT_ID, session.NEW_LOAN_NO, s.DEPOSIT));
        return s;
    }
};

// Follows one sale from its figures through the checks to the rows it books. The lay-byes of 60
// and 40 count towards it and the deleted 80 does not.
TEST_F(CashSaleTest, TheWorkedSaleIsBookedSettled) {
    layBye(1, 60, "", "1");
    layBye(1, 40, "", "2");
    layBye(1, 80, "DEL", "3");
    CashSale sale = worked();
    EXPECT_EQ(cents(sale.DEPOSIT), 10000) << "the deleted deposit does not count";
    // 575.00 less the discount of 25.00 plus the fee of 57.50 gives 607.50; taking off the deposit
    // of 100.00 leaves 507.50 to pay.
    EXPECT_EQ(cents(sale.subTotal()), 60750);
    EXPECT_EQ(cents(sale.amountPaid()), 50750);
    // At 15 percent the fee of 57.50 splits into 50.00 and 7.50 VAT. The amount granted is what is
    // paid without the fee: 507.50 less 57.50 is 450.00.
    const CashSaleFees fees = cashSaleFees(sale, 15);
    EXPECT_EQ(cents(fees.feeExcl), 5000);
    EXPECT_EQ(cents(fees.vat), 750);
    EXPECT_EQ(cents(fees.granted), 45000);

    ScriptedPrompter prompter;
    EXPECT_EQ(checkCashSale(sale, prompter), CashSaleField::None);
    ASSERT_TRUE(postCashSale(*db, session, prompter, sale));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(session.LOAN_NO, 1);

    const auto q = allRows<rec::QLOANS>().at(0);
    EXPECT_EQ(q.GRANTED, 1);
    EXPECT_EQ(cents(q.LOAN_GRANTED), 45000);
    EXPECT_EQ(cents(q.HAND_FEE), 5000);
    EXPECT_EQ(cents(q.VAT), 750);
    EXPECT_EQ(q.WRITEOFF_AMOUNT, 1.0);
    EXPECT_EQ(q.PAYMENT_FREQUENCY, "Monthly");
    // Five days from the 14th is the 19th, and Sunday the 16th adds one more day.
    EXPECT_EQ(q.EXPIRE_DATE, ymd(2025, 3, 20)) << "one Sunday in the five days after a Friday";

    const auto loans = allRows<rec::LOANS>();
    ASSERT_EQ(loans.size(), 1u);
    EXPECT_EQ(cents(loans[0].LOAN_GRANTED), 45000);
    EXPECT_EQ(cents(loans[0].DEPOSIT), 10000);
    // The amount repaid equals the whole 507.50 payable, which is what makes the loan settled from
    // the start.
    EXPECT_EQ(cents(loans[0].AMOUNT_REPAID), 50750);
    EXPECT_TRUE(loans[0].NLR_REG.blank());
    EXPECT_EQ(allRows<rec::ORIGLOAN>().size(), 1u);

    // The rows are summed by type because the lay-bye rows are in the same file and must not enter
    // the balance. Loan debits and Payment credits must both come to 507.50.
    double debit = 0, credit = 0;
    for (const auto& t : allRows<rec::TRANSACT>()) {
        if (t.TYPE == "Loan") {
            debit += t.DEBIT;
            // The Loan row carries the invoice number in its receipt field, while the Payment row
            // carries the real receipt number.
            EXPECT_EQ(t.RECEIPT_NO, "INV77");
            EXPECT_EQ(cents(t.CAPITAL), 45000);
        }
        if (t.TYPE == "Payment") {
            credit += t.CREDIT;
            EXPECT_EQ(t.RECEIPT_NO, "R500");
            // This field holds 1 here, not the VAT amount of 7.50.
            EXPECT_EQ(t.VAT, 1);
        }
    }
    EXPECT_EQ(cents(debit), 50750);
    EXPECT_EQ(cents(credit), 50750);
    const auto taken = allRows<rec::LAY2DEP>();
    ASSERT_EQ(taken.size(), 2u);
    // The rows taken over bear the date of the sale, not 1 February, when the lay-byes were paid.
    EXPECT_EQ(taken[0].ZDATE, ymd(2025, 3, 14));
    EXPECT_TRUE(allRows<rec::SCHEDULE>().empty());
    EXPECT_TRUE(allRows<rec::C5REG_LO>().empty());
}

// Whatever page read fails, a cash sale or a lay-bye deposit is booked as a clean read books
// it, or fails with the file-error report and writes nothing: no sale priced from a calendar,
// a sale number or lay-byes read short.
TEST_F(CashSaleTest, APostingWhoseReadFailsWritesNothing) {
    struct Case {
        const char* name;
        // The database is a parameter because the fixture's store is rebuilt for each run, so a
        // case must not hold on to an earlier one.
        std::function<core::Result<>(store::Database&, ScriptedPrompter&)> post;
    };
    const Case cases[] = {
        {"cash sale",
         [&](store::Database& d, ScriptedPrompter& prompter) {
             // Invoice and receipt numbers stay blank and the posting still succeeds: those checks
             // belong to checkCashSale, which a caller has to run first.
             CashSale sale;
             sale.SALES_DESCRIP = "Kettle";
             sale.PURCHASE = 575;
             sale.HAND_FEE = 57.5;
             sale.DEPOSIT = 60;   // the lay-bye the sale takes over
             sale.DATE = ymd(2025, 3, 14);
             return postCashSale(d, session, prompter, sale);
         }},
        {"lay-bye deposit",
         [&](store::Database& d, ScriptedPrompter& prompter) {
             rec::TRANSACT written;
             DepositField focus;
             return postLayByeDeposit(d, session, prompter, {ymd(2025, 3, 11), 2, 150, "R42", "deposit"}, written,
                                      focus);
         }},
    };
    test::StoreSnapshot before;
    // Runs the fixture's own teardown and setup to get a new store with one lay-bye of 60. The
    // snapshot is taken again each time, so that "nothing written" is measured against the store
    // just built.
    auto fresh = [&]() -> store::Database& {
        TearDown();
        SetUp();
        layBye(1, 60, "", "1");
        before = test::snapshot(*db);
        return *db;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        // The run without failures has to succeed first, as its result is the yardstick for the
        // others. Comparing whole snapshots needs the posting to write the same rows each time.
        ASSERT_TRUE(c.post(fresh(), prompter));
        const test::StoreSnapshot clean = test::snapshot(*db);
        // Starts as cancelled, an outcome the check does not accept, so a run that never reached
        // the posting could not pass.
        core::Result<> result = core::Result<>::cancelled();
        int held = 0;
        const int reads = test::forEveryFailedRead(
            fresh,
            [&](store::Database& d) {
                // A new prompter for each run keeps the message count to that run alone.
                prompter = ScriptedPrompter();
                result = c.post(d, prompter);
            },
            [&](int) {
                const test::StoreSnapshot after = test::snapshot(*db);
                // Only two outcomes are allowed. Either the posting is done, the store matches the
                // clean run and nothing was shown, or it failed, the store is unchanged and
                // exactly one message appeared. A half-written sale or a silent failure fits
                // neither.
                const bool asClean = result.isDone() && after == clean && prompter.shown.empty();
                const bool failed = result.isFailed() && after == before && prompter.shown.size() == 1;
                EXPECT_TRUE(asClean || failed) << "done " << result.isDone() << ", messages " << prompter.shown.size();
                held += asClean || failed;
            });
        // Puts the tally in the test report, so that a drop in the number of reads covered can be
        // noticed even when the test passes.
        RecordProperty(std::string("held ") + c.name, std::to_string(held) + " of " + std::to_string(reads));
    }
}

// Each row spoils one thing in a sale that is otherwise good, and checkCashSale must name the
// field to return to. Answer 1 to the fee question goes back to edit the fee, and 2 carries on
// without it.
TEST_F(CashSaleTest, RefusalsLeaveTheCursorInTheirField) {
    struct Case {
        const char* name;
        void (*change)(CashSale&);
        int answer;  // to the handling fee question
        CashSaleField field;
        const char* title;
    };
    const Case cases[] = {
        {"blank date", [](CashSale& s) { s.DATE = 0; }, 2, CashSaleField::Date, "Date Error"},
        {"no invoice", [](CashSale& s) { s.INVNO = "  "; }, 2, CashSaleField::InvoiceNo, "Invoice No Error"},
        {"no receipt", [](CashSale& s) { s.RECEIPT_NO = ""; }, 2, CashSaleField::ReceiptNo, "Receipt No Error"},
        {"no fee, edit it", [](CashSale& s) { s.HAND_FEE = 0; }, 1, CashSaleField::HandFee, "Handling Fee ZERO"},
        {"no price", [](CashSale& s) { s.PURCHASE = 0; s.HAND_FEE = 0; }, 2, CashSaleField::Purchase,
         "Purchase Price Error"},
        {"discount above the price", [](CashSale& s) { s.DISCOUNT = 700; }, 2, CashSaleField::Purchase,
         "Amount Paid Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that one change does not carry over into the next.
        CashSale sale = worked();
        c.change(sale);
        ScriptedPrompter prompter;
        prompter.answer(c.answer);
        EXPECT_EQ(checkCashSale(sale, prompter), c.field);
        EXPECT_EQ(prompter.last().title, c.title);
    }
    // No fee, answered No: the sale goes on without fee and VAT.
    CashSale sale = worked();
    sale.HAND_FEE = 0;
    ScriptedPrompter prompter;
    prompter.answer(2);
    EXPECT_EQ(checkCashSale(sale, prompter), CashSaleField::None);
    // Without a fee there is no VAT to take out, so the amount granted equals the amount paid:
    // 575.00 less 25.00 is 550.00.
    EXPECT_EQ(cents(cashSaleFees(sale, 15).granted), cents(sale.amountPaid()));
}

// The number is checked by the posting itself, so a sale prepared while it was still free is
// refused without leaving any rows behind.
TEST_F(CashSaleTest, ASaleNumberTakenMeanwhileWritesNothing) {
    CashSale sale = worked();
    ScriptedPrompter prompter;
    ASSERT_TRUE(postCashSale(*db, session, prompter, sale));  // sale number 1
    EXPECT_FALSE(postCashSale(*db, session, prompter, sale)); // another window still on 1
    EXPECT_EQ(prompter.last().title, "Sale Number Taken");
    EXPECT_EQ(allRows<rec::LOANS>().size(), 1u);
    // These are the Loan and Payment rows of the first sale.
    EXPECT_EQ(allRows<rec::TRANSACT>().size(), 2u);
}

// The steps build on each other: two deposits under number 1, refusals that must not disturb them,
// the sale that uses the number up, and then the receipt of the last deposit.
TEST_F(CashSaleTest, LayByeDepositsAndTheirReceipt) {
    LayByeDeposit d{ymd(2025, 3, 11), 1, 150, "R42", defaultLayByeRemark(session.CLIENT_ID, 3)};
    EXPECT_EQ(d.REMARKS, "0010000001 - 3");
    ScriptedPrompter prompter;
    rec::TRANSACT written;
    DepositField focus;
    ASSERT_TRUE(postLayByeDeposit(*db, session, prompter, d, written, focus));
    d.CREDIT = 50;
    ASSERT_TRUE(postLayByeDeposit(*db, session, prompter, d, written, focus)) << "two deposits under one number";
    // A number row is written for each deposit, even when both are under the same sale number.
    EXPECT_EQ(allRows<rec::SALENO>().size(), 2u);
    EXPECT_EQ(allRows<rec::LAY2DEP>().size(), 2u);
    EXPECT_EQ(written.TYPE, "LayBye");
    EXPECT_EQ(written.ACCOUNT, "Petty Cash");
    EXPECT_EQ(written.EXPENSE, "0");
    EXPECT_EQ(session.LAST_TRAN_DATE, written.X_DATE);
    double paid = 0;
    ASSERT_TRUE(depositAlreadyPaid(*db, session.CLIENT_ID, 1, paid));
    // 150.00 and 50.00 under sale 1 add up to 200.00.
    EXPECT_EQ(cents(paid), 20000);

    struct Case {
        const char* name;
        LayByeDeposit d;
        DepositField field;
        const char* text;
    };
    // The zero test works on the rounded amount: 0.004 is above zero but comes to 0.00 in cents.
    const Case refused[] = {
        {"rounds to zero", {ymd(2025, 3, 11), 1, 0.004, "", ""}, DepositField::Amount, "Deposit cannot be ZERO"},
        {"negative", {ymd(2025, 3, 11), 1, -10, "", ""}, DepositField::Amount, "Deposit cannot be negative"},
        {"blank date", {0, 1, 10, "", ""}, DepositField::Date, "Please enter the Date"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(postLayByeDeposit(*db, session, prompter, c.d, written, focus));
        EXPECT_EQ(focus, c.field);
        EXPECT_EQ(prompter.last().text, c.text);
        EXPECT_EQ(session.CANCELLED, kCancelled);
    }

    // Once sale 1 is sold, a deposit under it is refused.
    CashSale sale = worked();
    ASSERT_TRUE(postCashSale(*db, session, prompter, sale));
    // The deposit itself is still valid, so the number now sold is the only ground for refusal.
    d.LOAN_NO = 1;
    EXPECT_FALSE(postLayByeDeposit(*db, session, prompter, d, written, focus));
    EXPECT_EQ(prompter.last().text, "Sale number can only be for a new sale. Sale number 1 already exists! ");
    EXPECT_EQ(focus, DepositField::SaleNo);

    report::RecordingReportOutput output;
    session.PRINT_FLAG = false;
    // With the print flag off no page may be produced; the same call with the flag on gives one.
    Print_Deposit_Receipt(*db, session, output, written);
    EXPECT_TRUE(output.printed.empty());
    session.PRINT_FLAG = true;
    Print_Deposit_Receipt(*db, session, output, written);
    ASSERT_EQ(output.printed.size(), 1u);
    const std::string text = report::pageText(output.printed[0].pages.at(0));
    // The 50.00 shows that the record still holds the second deposit: the refused postings since
    // then left it alone.
    EXPECT_NE(text.find("Deposit Paid: R 50.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Transaction Date: 11/03/2025"), std::string::npos) << text;
    EXPECT_NE(text.find("Mokoena"), std::string::npos) << text;

    // The receipt names the deposit's own client, whichever client the session names.
    session.CLIENT_ID = "XYZ0000999";
    Print_Deposit_Receipt(*db, session, output, written);
    ASSERT_EQ(output.printed.size(), 2u);
    // Comparing the whole page shows that nothing on the receipt depends on the session's client.
    EXPECT_EQ(report::pageText(output.printed[1].pages.at(0)), text);
}

}  // namespace
}  // namespace tova::origination
