// The payment form's "Penalty Interest Added": shown when the settlement amount is above the
// outstanding amount because more was charged than the contract asked, never for a loan in
// credit, whose settlement (0.00) is above its negative outstanding amount with no penalty.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "accounts/account_fixture.h"
#include "accounts/loan_account.h"
#include "accounts/payment_entry.h"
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

// L1's contract asks 1376.00 and it was charged 1242.00 to date (fixture).
TEST_F(PenaltyText, ShowsOnlyForChargesAboveTheContract) {
    struct Case {
        const char* name;
        std::function<void(PenaltyText&)> make;
        std::int64_t amountLeft;
        std::int64_t settlement;
        const char* info;
    };
    const Case cases[] = {
        // Paid 1576.00: 200.00 more than the contract asks, and more than was charged.
        {"a live loan in credit",
         [](PenaltyText& t) {
             t.addCashPayment(ymd(2017, 6, 16), 1576);
             t.updateLoan([](rec::LOANS& l) { l.AMOUNT_REPAID = 1576; });
         },
         -20000, 0, ""},
        // Interest of 100.00 on each of three later months: charged 1542.00, above the 1376.00
        // the contract asks.
        {"interest charged past the contract",
         [](PenaltyText& t) {
             for (DayNumber d : {ymd(2017, 7, 16), ymd(2017, 8, 16), ymd(2017, 9, 16)}) t.addCharge(d, "Int", 100);
         },
         137600, 154200, "Penalty Interest Added"},
        // The same charges after 1400.00 paid: 142.00 still to settle, -24.00 on the contract.
        {"interest charged past the contract of a loan in credit",
         [](PenaltyText& t) {
             for (DayNumber d : {ymd(2017, 7, 16), ymd(2017, 8, 16), ymd(2017, 9, 16)}) t.addCharge(d, "Int", 100);
             t.addCashPayment(ymd(2017, 6, 16), 1400);
             t.updateLoan([](rec::LOANS& l) { l.AMOUNT_REPAID = 1400; });
         },
         -2400, 14200, ""},
        {"a loan charged less than its contract", [](PenaltyText&) {}, 137600, 124200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.make(*this);
        const PaymentDraft d = open();
        EXPECT_EQ(d.figures.amountLeft, c.amountLeft);
        EXPECT_EQ(d.figures.settlement, c.settlement);
        EXPECT_EQ(d.info, c.info);
    }
}

}  // namespace
}  // namespace tova::accounts
