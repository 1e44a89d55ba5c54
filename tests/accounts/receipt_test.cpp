/*
 * Checks the printed receipt along two paths: printing one for a payment row handed over directly,
 * and finding a stored payment again for a reprint. The fixture keeps printed pages in a recording
 * output, so the tests count expected texts on the page, and a text that belongs to both copies
 * must occur twice. The remaining tests check which ledger rows may have a receipt and that making
 * a payment passes re-totalled figures to the form.
 */
#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/payment_posting.h"
#include "accounts/receipt.h"
#include "accounts/refund.h"
#include "accounts/sale_actions.h"
#include "platform/profile_file.h"
#include "platform/prompter.h"
#include "platform/report_output.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

class Receipt : public testing::AccountTest {
protected:
    // The checks here are EXPECT, not ASSERT, because gtest's ASSERT can only return from a void
    // function. The early return therefore has to stop an empty print list from being indexed.
    std::string printedPage() {
        EXPECT_EQ(output.printed.size(), 1u);
        if (output.printed.empty()) return {};
        EXPECT_EQ(output.printed[0].pages.size(), 1u);  // both copies on one page
        return report::pageText(output.printed[0].pages.at(0));
    }
    // Each search resumes one character after the last match, which makes the loop advance and
    // also counts overlapping matches.
    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // A payment of 910.00 on the fixture's loan.
    static rec::TRANSACT payment() {
        // The row is built in memory and not stored, so a test using it checks printing without
        // any lookup of the payment.
        rec::TRANSACT t;
        t.CLIENT_ID = kClient;
        t.LOAN_NO = 1;
        t.LOAN_TYPE = "Short Term";
        t.TYPE = "Payment";
        t.ZDATE = ymd(2017, 6, 20);
        t.CREDIT = 910;
        return t;
    }

    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
};

TEST_F(Receipt, AmountPaidAndBalanceMessage) {
    struct Case {
        const char* name;
        const char* remarks;
        double repaid;
        double early;
        const char* amountLine;
        const char* message;
        const char* refund = nullptr;   // typed into the refund window first
    } cases[] = {
        {"a payment on a live loan", "ABC0000123 - 1", 910, 0, "Amount Paid: R 910.00",
         "The Balance Owing on Loan No: 1 is R 466.00"},
        {"an early settlement shows all that was repaid", "Early Settlement Full", 1376, 0, "Amount Paid: R 1376.00",
         "Thank you for paying back Loan No: 1"},
        {"early-settlement interest thanks the client", "", 910, 12.5, "Amount Paid: R 910.00",
         "Thank you for paying back Loan No: 1"},
        {"money paid back to the client after the loan was paid up is owed again", "", 1376, 0,
         "Amount Paid: R 910.00", "The Balance Owing on Loan No: 1 is R 57.00", "57"},
    };
    // The fixture is not rebuilt between cases, so the refund row written by the last case would
    // still count in any case placed after it. The balances follow from the 1376.00 contract:
    // 1376.00 - 910.00 repaid leaves 466.00, and 1376.00 repaid with 57.00 refunded leaves 57.00.
    // The payment itself is 910.00 throughout, so the 1376.00 printed for the early settlement
    // comes from the loan's repaid total.
    for (const auto& c : cases) {
        updateLoan([&](rec::LOANS& l) {
            l.AMOUNT_REPAID = c.repaid;
            l.INTEREST_EARLY = c.early;
        });
        if (c.refund) {
            prompter.answerText(c.refund);
            ActionContext ctx{*db, session, prompter};
            ASSERT_EQ(Refund_Sale(ctx).kind(), core::ResultKind::Done);
        }
        // Pages from the previous case must go, since printedPage accepts exactly one print.
        output = {};
        rec::TRANSACT t = payment();
        t.REMARKS = c.remarks;
        ASSERT_TRUE(Print_Receipt(*db, session, prompter, output, t));
        const std::string page = printedPage();
        EXPECT_EQ(count(page, c.amountLine), 2u) << c.name << "\n" << page;
        EXPECT_EQ(count(page, std::string("Receipt Message: ") + c.message), 2u) << c.name;
        EXPECT_EQ(count(page, "Client Name: T, Mokoena"), 2u);
        EXPECT_EQ(count(page, "Transaction Date: 20/06/2017"), 2u);
        EXPECT_EQ(count(page, "Signature of Client"), 1u);
    }
}

// The receipt names the payment's own client and loan, whichever the session names as current.
TEST_F(Receipt, NamesThePaymentsClientAndLoan) {
    updateLoan([](rec::LOANS& l) { l.AMOUNT_REPAID = 910; });
    // Neither value matches the payment row, so a receipt that took its client or loan from the
    // session would fail the counts below.
    session.CLIENT_ID = "XYZ0000999";
    session.LOAN_NO = 7;
    ASSERT_TRUE(Print_Receipt(*db, session, prompter, output, payment()));
    const std::string page = printedPage();
    EXPECT_EQ(count(page, "Client Name: T, Mokoena"), 2u) << page;
    EXPECT_EQ(count(page, "Receipt Message: The Balance Owing on Loan No: 1 is R 466.00"), 2u) << page;
}

TEST_F(Receipt, NothingPrintsWithoutThePrintRight) {
    // Lacking the right counts as success, not failure: the call returns true and leaves the
    // output empty, even for a blank row.
    session.PRINT_FLAG = false;
    EXPECT_TRUE(Print_Receipt(*db, session, prompter, output, rec::TRANSACT{}));
    EXPECT_TRUE(output.printed.empty());
}

TEST_F(Receipt, ReprintFindsThePaymentOfTheSelectedRow) {
    auto money = ProfileFile(folder / "Money.ini");
    rec::LOANS l;
    LoanFigures f;
    ASSERT_TRUE(
        retotalLoan(*db, session, prompter, kClient, 1, "Short Term", l, f).isDoneWith(LoanRetotal::Retotalled));
    PaymentDraft d = openPayment(*db, session, f, money);
    d.row.CREDIT = 910;
    PaymentServices sv{*db, session, prompter, output, money, ""};
    ASSERT_EQ(acceptPayment(sv, d).kind(), core::ResultKind::Done);
    ASSERT_TRUE(output.printed.empty());  // the tick was not set

    // Only the fixed date and clock are carried over. The client, loan and transaction stamp must
    // come from receiptRequest, so the reprint cannot lean on what acceptPayment left in the other
    // session.
    Session reprint;  // a fresh session, as the workspace hands the receipt
    reprint.fixedToday = session.fixedToday;
    reprint.fixedClock = session.fixedClock;
    const auto row = rowsOfL1<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT).at(0);
    ASSERT_TRUE(receiptRequest(reprint, kClient, loan(), row));
    EXPECT_TRUE(reprintReceipt(*db, reprint, prompter, output).isDoneWith(true));
    EXPECT_EQ(count(printedPage(), "Amount Paid: R 910.00"), 2u);
}

TEST(ReceiptRequest, OnlyLivePaymentsHaveAReceipt) {
    const std::string client = "0010000001";
    rec::LOANS sale;
    sale.LOAN_NO = 3;
    struct Case {
        const char* type;
        const char* status;
        bool printed;
    };
    // REP still allows a receipt, while DEL, JNL and a row of another type do not.
    for (const auto& c : {Case{"Payment", "", true}, Case{"Payment", "REP", true}, Case{"Payment", "DEL", false},
                          Case{"Payment", "JNL", false}, Case{"Loan", "", false}}) {
        Session s;
        rec::TRANSACT row;
        row.TYPE = c.type;
        row.STATUS = c.status;
        row.X_DATE = 80000;
        row.X_TIME = 4200;
        EXPECT_EQ(receiptRequest(s, client, sale, row), c.printed) << c.type << " " << c.status;
        // A refused request must leave the session untouched, hence the zeros and empty texts. An
        // accepted one copies X_DATE and X_TIME into the LAST_TRAN fields that identify the
        // payment.
        EXPECT_EQ(s.LOAN_NO, c.printed ? 3 : 0);
        EXPECT_EQ(s.LAST_TRAN_DATE, c.printed ? 80000 : 0);
        EXPECT_EQ(s.LAST_TRAN_TIME, c.printed ? 4200 : 0);
        EXPECT_EQ(s.CLIENT_ID, c.printed ? client : "");
        EXPECT_EQ(s.LOAN_TYPE, c.printed ? "Short Term" : "");
    }
}

TEST_F(Receipt, MakePaymentRunsTheFormWithTheReTotalledFigures) {
    ActionContext ctx{*db, session, prompter};
    std::optional<LoanFigures> seen;
    auto form = [&](const LoanFigures& f) {
        seen = f;
        return core::Result<>::done();
    };
    auto date = [](Session& s) {
        s.END_DATE = ymd(2017, 6, 20);
        return true;
    };
    EXPECT_TRUE(Make_Payment_Action(ctx, loan(), date, form).isDone());
    ASSERT_TRUE(seen);
    // The figures are in cents but the session amount is not: 124200 is the 1242.00 to settle,
    // against 1376.00 outstanding.
    EXPECT_EQ(seen->settlement, 124200);
    EXPECT_DOUBLE_EQ(session.AMOUNT_LEFT, 1376);

    // Cleared so that the later check on it proves the form ran neither after the cancelled date
    // nor for the journal loan.
    seen.reset();
    EXPECT_TRUE(Make_Payment_Action(ctx, loan(), [](Session&) { return false; }, form).isCancelled());  // date cancelled
    rec::LOANS journal = loan();
    journal.STATUS = "JNL";
    EXPECT_TRUE(Make_Payment_Action(ctx, journal, date, form).isRefused());
    EXPECT_FALSE(seen);
    EXPECT_TRUE(prompter.shown.empty());
}

}  // namespace
}  // namespace tova::accounts
