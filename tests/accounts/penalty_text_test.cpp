// The payment form's "Penalty Interest Added": shown when the settlement amount is above the
// outstanding amount because more was charged than the contract asked, never for a loan in
// credit, whose settlement (0.00) is above its negative outstanding amount with no penalty.

#include <gtest/gtest.h>

#include <memory>

#include "accounts/account_fixture.h"
#include "accounts/loan_account.h"
#include "accounts/payment_entry.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"
#include "platform/profile_file.h"
#include "platform/prompter.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

class PenaltyText : public testing::AccountTest {
protected:
    // Make a Payment opened on L1 after the caller's re-total: the figures it shows and its text.
    PaymentDraft open() {
        ScriptedPrompter quiet;
        rec::LOANS l;
        LoanFigures f;
        EXPECT_TRUE(retotalLoan(*db, session, quiet, kClient, 1, "Short Term", l, f).isDoneWith(LoanRetotal::Retotalled));
        ProfileFile money(folder / "Money.ini");
        return openPayment(*db, session, f, money);
    }
};

// L1's contract asks 1376.00 and it was charged 1242.00 to date (fixture). A case charges more
// interest on three later months and takes one payment.
TEST_F(PenaltyText, ShowsOnlyForChargesAboveTheContract) {
    struct Case {
        const char* name;
        double interestPerMonth;
        double paid;
        bool splitOverCharges;   // the payment pays every charge first; otherwise all of it is capital
        std::int64_t amountLeft;
        std::int64_t settlement;
        const char* info;
    };
    const Case cases[] = {
        // 1576.00 paid, every charge in full and 1200.00 capital: 200.00 more than the contract
        // asks and than was charged; nothing is left to settle.
        {"a live loan in credit", 0, 1576, true, -20000, 0, ""},
        // The same 1576.00 all taken as capital: 1000.00 of capital paid off, 576.00 beyond it
        // settling nothing else (finance 90.00, insurance 20.00, optional insurance 8.00,
        // initiation fee 100.00, VAT 24.00 to settle).
        {"a live loan in credit with charges unpaid", 0, 1576, false, -20000, 24200, ""},
        // 3 x 100.00 more interest: charged 1542.00, above the 1376.00 the contract asks.
        {"interest charged past the contract", 100, 0, false, 137600, 154200, "Penalty Interest Added"},
        // The same after 1100.00 paid as capital: 1376.00 - 1100.00 outstanding; finance 390.00,
        // insurance 20.00, optional insurance 8.00, initiation fee 100.00, VAT 24.00 to settle.
        {"interest charged past the contract, partly paid", 100, 1100, false, 27600, 54200, "Penalty Interest Added"},
        {"a loan charged less than its contract", 0, 0, false, 137600, 124200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.interestPerMonth > 0)
            for (DayNumber d : {ymd(2017, 7, 16), ymd(2017, 8, 16), ymd(2017, 9, 16)})
                addCharge(d, "Int", c.interestPerMonth);
        if (c.splitOverCharges) {
            rec::TRANSACT added;
            addTransaction(ymd(2017, 6, 16), "Payment", c.paid, "", 0, [&](rec::TRANSACT& t) {
                t.X_DATE = t.ZDATE;
                t.ACCOUNT = "Cash";
                Components parts;
                parts[Part::Finance] = 9000;
                parts[Part::Insurance] = 2000;
                parts[Part::OptIns] = 800;
                parts[Part::InitFee] = 10000;
                parts[Part::Vat] = 2400;
                parts[Part::Capital] = cents(c.paid) - 24200;
                setPaymentParts(t, parts);
                added = t;
            });
            ASSERT_TRUE(Copy_To_Paid(*db, added));
        } else if (c.paid > 0) {
            addCashPayment(ymd(2017, 6, 16), c.paid);
        }
        updateLoan([&](rec::LOANS& l) { l.AMOUNT_REPAID = c.paid; });
        const PaymentDraft d = open();
        EXPECT_EQ(d.figures.amountLeft, c.amountLeft);
        EXPECT_EQ(d.figures.settlement, c.settlement);
        EXPECT_EQ(d.info, c.info);
    }
}

}  // namespace
}  // namespace tova::accounts
