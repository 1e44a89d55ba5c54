// A write-off's hidden payment row is no money received, while the write-off stands and
// after its reversal: the repossession's code "REP", which counts on the loan's own payments,
// must not make its hidden row (or the reversal of it) count.

#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/hidden_row.h"
#include "accounts/loan_account.h"

namespace tova::accounts {
namespace {

using testing::ymd;

using HiddenPayment = testing::AccountTest;

TEST_F(HiddenPayment, AReversedRepossessionsHiddenRowIsNoMoneyReceived) {
    // A payment of 300.00 coded by the repossession, the hidden row of 1076.00 and, after the
    // reversal, its reversal row (credit and debit swapped).
    addTransaction(ymd(2017, 6, 18), "Payment", 300, "REP");
    addTransaction(ymd(2017, 6, 20), "Payment", 1076, "REP");
    testing::hideLastRow(*db);
    addTransaction(ymd(2017, 6, 22), "Payment", 0, "REP", 1076);
    testing::hideLastRow(*db);
    LoanRows rows;
    ASSERT_TRUE(readLoanRows(*db, loan(), rows));
    EXPECT_EQ(rows.repaid, 30000);
    int counted = 0;
    for (const auto& t : allRows<rec::TRANSACT>()) counted += paymentCounts(t);
    EXPECT_EQ(counted, 1);
}

}  // namespace
}  // namespace tova::accounts
