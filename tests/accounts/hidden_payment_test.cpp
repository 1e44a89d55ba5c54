// A write-off's hidden payment row is no money received, while the write-off stands and
// after its reversal: the repossession's code "REP", which counts on the loan's own payments,
// must not make its hidden row (or the reversal of it) count.

#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/loan_account.h"

namespace tova::accounts {
namespace {

using testing::ymd;

class HiddenPayment : public testing::AccountTest {
protected:
    void hideLast() {
        store::File<rec::TRANSACT> tra(*db);
        ASSERT_TRUE(tra.setFileOrder());
        std::int64_t last = 0;
        while (tra.next()) last = tra.rowId();
        ASSERT_TRUE(tra.reget(last));
        tra.rec.HIDDEN = 1;
        tra.rec.REMARKS = "Repossession";
        ASSERT_TRUE(tra.put());
    }
};

TEST_F(HiddenPayment, AReversedRepossessionsHiddenRowIsNoMoneyReceived) {
    // A payment of 300.00 coded by the repossession, the hidden row of 1076.00 and, after the
    // reversal, its reversal row (credit and debit swapped).
    addTransaction(ymd(2017, 6, 18), "Payment", 300, "REP");
    addTransaction(ymd(2017, 6, 20), "Payment", 1076, "REP");
    hideLast();
    addTransaction(ymd(2017, 6, 22), "Payment", 0, "REP", 1076);
    hideLast();
    LoanRows rows;
    ASSERT_TRUE(readLoanRows(*db, loan(), rows));
    EXPECT_EQ(rows.repaid, 30000);
    int counted = 0;
    for (const auto& t : allRows<rec::TRANSACT>()) counted += paymentCounts(t);
    EXPECT_EQ(counted, 1);
}

}  // namespace
}  // namespace tova::accounts
