/*
 * Runs a loan's refund and its reversal against the test database and compares the ledger rows
 * they write. Typed answers are queued on a scripted prompter before each action, and the messages
 * it collects show which answers were turned down. The tests follow refund and reversal through
 * two rounds, then check that a cancel or a failed insert leaves no rows behind.
 */
#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/refund.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"

namespace tova::accounts {
namespace {

using testing::ymd;

class Refund : public testing::AccountTest {
protected:
    // Answers are used in the order given, so a rejected amount must be followed by another
    // answer; nullopt stands for cancelling the question.
    core::Result<> refund(std::vector<std::optional<std::string>> typed) {
        for (auto& t : typed) prompter.answerText(t);
        ActionContext ctx{*db, session, prompter};
        return Refund_Sale(ctx);
    }
    core::Result<> reverse(std::vector<std::optional<std::string>> typed) {
        for (auto& t : typed) prompter.answerText(t);
        ActionContext ctx{*db, session, prompter};
        return Reverse_Refund(ctx);
    }
    // "remark status debit credit capital" of each row.
    std::vector<std::string> ledger() {
        // Amounts are in cents, and a blank status shows as two spaces in a row, as in "Refund
        // 25050 0 25050".
        std::vector<std::string> v;
        for (const auto& t : allRows<rec::TRANSACT>())
            v.push_back(t.REMARKS.str() + " " + t.STATUS.str() + " " + std::to_string(cents(t.DEBIT)) + " " +
                        std::to_string(cents(t.CREDIT)) + " " + std::to_string(cents(t.CAPITAL)));
        return v;
    }
    ScriptedPrompter prompter;
};

TEST_F(Refund, RefundThenReversalNetToZeroAndLeaveTheLoan) {
    session.LOGPROG = "clerk-two";
    const auto before = loan();
    // An empty amount is 0.00, a thousands group is no amount: both asked again.
    ASSERT_EQ(refund({"", "1,000", "250,50"}).kind(), core::ResultKind::Done);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Refund Error: Refund cannot be zero",
                                                          "Refund: Refund Value: \"1,000\" is not a valid amount."}));
    auto rows = allRows<rec::TRANSACT>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].TYPE.str(), "Sales");
    EXPECT_EQ(rows[0].EXPENSE.str(), "Refund");
    EXPECT_EQ(rows[0].X_ID.str(), "clerk-two");
    EXPECT_EQ(rows[0].HIDDEN, 0);
    // The comma in 250,50 is read as a decimal sign, giving 25050 cents as both debit and capital.
    EXPECT_EQ(ledger(), std::vector<std::string>{"Refund CV 25050 0 25050"});

    prompter = ScriptedPrompter{};
    EXPECT_EQ(refund({"10"}).kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.last().text, "Refund already taken place!");
    prompter = ScriptedPrompter{};  // the refused refund asked for no amount

    ASSERT_EQ(reverse({"1"}).kind(), core::ResultKind::Done);
    // The reversal adds a mirrored row instead of deleting the refund: capital 25050 and -25050
    // sum to zero. The CV status leaves the refund row and stands on the reversal.
    EXPECT_EQ(ledger(), (std::vector<std::string>{"Refund  25050 0 25050", "Refund Rev CV 0 25050 -25050"}));
    rows = allRows<rec::TRANSACT>();
    EXPECT_EQ(rows[1].EXPENSE.str(), "Refund Rev");
    const auto after = loan();
    EXPECT_EQ(contractTotals(after), contractTotals(before));
    EXPECT_EQ(cents(after.AMOUNT_REPAID), cents(before.AMOUNT_REPAID));

    // A second refund, then its reversal: only the later refund row is reversed.
    ASSERT_EQ(refund({"40"}).kind(), core::ResultKind::Done);
    ASSERT_EQ(reverse({"1"}).kind(), core::ResultKind::Done);
    EXPECT_EQ(ledger(), (std::vector<std::string>{"Refund  25050 0 25050", "Refund Rev CV 0 25050 -25050",
                                                  "Refund  4000 0 4000", "Refund Rev CV 0 4000 -4000"}));
    prompter = ScriptedPrompter{};
    // Both refunds already have their reversals, so a third attempt finds nothing to undo and must
    // be refused.
    EXPECT_EQ(reverse({"1"}).kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.last().text, "There is no refund of this loan to reverse.");
}

TEST_F(Refund, CancelAndFailuresWriteNothing) {
    EXPECT_EQ(refund({"-3", std::nullopt}).kind(), core::ResultKind::Cancelled);
    EXPECT_TRUE(session.CANCELLED);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Refund Error: Refund cannot be less than zero"});
    EXPECT_TRUE(allRows<rec::TRANSACT>().empty());

    using test::FaultBackend;
    // A refund makes at least two inserts. Failing the second one shows that the first is undone
    // too, and the next attempt would be refused if a refund row had survived.
    for (int nth : {1, 2}) {
        auto& faults = test::injectFaults(*db);
        faults.failAt(FaultBackend::Op::Insert, nth, FaultBackend::Fault::IoError);
        const auto result = refund({"12"});
        EXPECT_TRUE(result.isFailed());
        EXPECT_EQ(result.status().code, store::Err::System);
        EXPECT_TRUE(faults.fired());
        // The fault is lifted before the tables are read back.
        faults.clear();
        EXPECT_EQ(prompter.last().title, "Corruption Dedected");
        EXPECT_TRUE(allRows<rec::TRANSACT>().empty());
        EXPECT_TRUE(allRows<rec::PAID>().empty());
    }
}

}  // namespace
}  // namespace tova::accounts
