/*
 * Tests how a query on a loan, or its reversal, is carried out: the menu and confirmation, the
 * chosen routine, the policy and bureau rows that follow it, and the roll-back when a step fails.
 * The fixture fills a routine table with recorders and queues answers in a scripted prompter.
 * Tests steer the routine's outcome through the shared answer field, then compare the recorded
 * calls, the messages and the stored rows.
 */
#include <gtest/gtest.h>

#include <optional>

#include "accounts/account_fixture.h"
#include "accounts/account_queries.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

// Routines that record their calls and answer as told; the write-off writes its status.
class AccountQuery : public testing::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        for (const auto& name : queryRoutines()) table[name] = recorder(name);
        for (const auto& name : reverseQueryRoutines()) table[name] = recorder(name);
        // Replaces the plain recorder from the loop above, so it must come after it. It writes a
        // real row before giving its answer, which lets the tests see whether that write stands or
        // is rolled back.
        table["Write_Off_Bad_Debt"] = [this](ActionContext& ctx) {
            calls.push_back("Write_Off_Bad_Debt");
            settlementSeen = ctx.session.SETTLEMENT_AMOUNT;
            store::File<rec::LOANS> loans(ctx.db);
            loans.clear();
            loans.rec.CLIENT_ID = ctx.session.CLIENT_ID;
            loans.rec.LOAN_NO = static_cast<std::int16_t>(ctx.session.LOAN_NO);
            loans.rec.LOAN_TYPE = "Short Term";
            if (!loans.get(rec::LOANS::Key::BY_CLIENT)) return core::Result<>::refused();
            loans.rec.STATUS = "BAD";
            return loans.put() ? answer : core::Result<>::refused();
        };
        store::File<rec::UNITY> unity(*db);
        unity.clear();
        unity.rec.CLIENT_ID = kClient;
        unity.rec.LOAN_NO = 1;
        // An active policy, so a test can tell whether the query set it to 0 or left it at 1.
        unity.rec.XACTIVE = 1;
        ASSERT_TRUE(unity.add());
    }

    AccountRoutine recorder(const std::string& name) {
        return [this, name](ActionContext&) {
            calls.push_back(name);
            // The statement routine succeeds whatever answer says, so a refused or failed answer
            // reaches only the chosen routine.
            return name == "Calc_Statement_Balance" ? core::Result<>::done() : answer;
        };
    }

    // The answers are taken in order, the menu choice first and then the confirmation: {1, 1} is
    // Bad Debt and yes, {8, 2} is Write-Off and no. The lambda takes the place of the loan number
    // prompt; loan() still passes L1 when loanNo names another loan.
    core::Result<QueryRun> query(std::vector<int> answers, int loanNo = 1) {
        for (int a : answers) prompter.answer(a);
        ActionContext ctx{*db, session, prompter};
        return Query_Action(ctx, loan(), [loanNo](Session& s) {
            s.LOAN_NO = loanNo;
            return true;
        }, table);
    }

    RoutineTable table;
    std::vector<std::string> calls;
    core::Result<> answer = core::Result<>::done();
    double settlementSeen = 0;
    ScriptedPrompter prompter;
};

TEST_F(AccountQuery, BadDebtRunsItsRoutineThenPolicyAndBureauRows) {
    EXPECT_TRUE(query({1, 1}).isDoneWith(QueryRun::RoutineDone));
    EXPECT_EQ(calls, (std::vector<std::string>{"Calc_Statement_Balance", "Write_Off_Bad_Debt"}));
    // Neither the fixture nor the recorders set this amount. The loan's figures add up to it: 1000
    // granted + 100 initiation fee + 24 VAT + 2 x 59 charges (25 + 10 + 20 + 4) = 1242.
    EXPECT_DOUBLE_EQ(settlementSeen, 1242);  // the re-total ran before the routine
    ASSERT_GE(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].message.title, "Select Query");
    EXPECT_EQ(prompter.shown[0].message.buttons.size(), 8u);
    EXPECT_EQ(prompter.texts()[1], "Bad Debt: Are you absolutely sure you want to Write-Off?|");

    auto policy = allRows<rec::UNITY>().at(0);
    EXPECT_EQ(policy.XACTIVE, 0);
    EXPECT_EQ(policy.SENT, 1);
    auto closures = allRows<rec::C5NLR_LC>();
    ASSERT_EQ(closures.size(), 1u);
    EXPECT_EQ(closures[0].NLR_LOAN_CLOSE_CODE.str(), "W");
    auto regs = allRows<rec::C5REG_PA>();
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].PAYMENT_AMOUNT, 1242);
    EXPECT_EQ(regs[0].PAYMENT_TYPE.str(), "F");
    EXPECT_EQ(regs[0].PAYMENT_DATE.str(), "20170620");
    EXPECT_EQ(regs[0].PAYMENT_REF_NO.str(), "PABC0000123ST1");
}

TEST_F(AccountQuery, RefusalsAndAnswersThatStopBeforeTheRoutine) {
    struct Case {
        const char* name;
        const char* status;
        std::vector<int> answers;
        const char* lastMessage;
        core::ResultKind kind;
    } cases[] = {
        {"written off: X-Off refused", "XOF", {8}, "Write Off Loan ERROR: This Loan has already been written off!",
         core::ResultKind::Refused},
        {"written off: no bad debt on top", "XOF", {1}, "Bad Debt ERROR: This Bad Debt has already been captured!",
         core::ResultKind::Refused},
        {"discounted: discount refused", "DIS", {6}, "Sales Discount ERROR: Sales Discount already taken place!",
         core::ResultKind::Refused},
        {"confirmation answered No", "", {8, 2}, "Write Off Loan: Are you absolutely sure you want to write off this loan?|",
         core::ResultKind::Cancelled},
        {"question closed", "", {0},
         "Select Query: Bad Debt|Delete Sale|Delete Transaction|Refund|Repossession|Sales "
         "Discount|Small Balance Write-Off|Write-Off?",
         core::ResultKind::Cancelled},
    };
    // The cases share one database, so each sets the status it needs and starts with empty calls
    // and a new prompter; otherwise an earlier case's answers or messages would count.
    for (const auto& c : cases) {
        updateLoan([&](rec::LOANS& l) { l.STATUS = c.status; });
        calls.clear();
        prompter = ScriptedPrompter{};
        EXPECT_EQ(query(c.answers).kind(), c.kind) << c.name;
        // The statement routine runs before the question is asked, so it is recorded even when the
        // user closes the menu.
        EXPECT_EQ(calls, std::vector<std::string>{"Calc_Statement_Balance"}) << c.name;
        EXPECT_EQ(prompter.texts().back(), c.lastMessage) << c.name;
    }
    EXPECT_TRUE(allRows<rec::C5REG_PA>().empty());
    EXPECT_EQ(allRows<rec::UNITY>().at(0).XACTIVE, 1);
}

TEST_F(AccountQuery, RoutineThatDidNothingWritesNoPolicyOrBureauRows) {
    answer = core::Result<>::refused();
    EXPECT_TRUE(query({1, 1}).isRefused());
    EXPECT_EQ(loan().STATUS.str(), "");  // its own write was taken back with it
    EXPECT_TRUE(allRows<rec::C5REG_PA>().empty());
    EXPECT_EQ(allRows<rec::UNITY>().at(0).XACTIVE, 1);
}

// A routine that failed, or a follow-up write or commit that failed after it, ends the query
// failed with the store's status; nothing of the routine or its follow-up stands.
TEST_F(AccountQuery, FailedWritesFailTheQueryAndWriteNothing) {
    using test::FaultBackend;
    const store::Status lost = FaultBackend::statusOf(FaultBackend::Fault::IoError);
    auto& faults = test::injectFaults(*db);
    // A copy, since the loop replaces the table entry with a wrapper that calls it; going through
    // the table would make the wrapper call itself.
    const AccountRoutine writeOff = table["Write_Off_Bad_Debt"];
    struct Case {
        const char* name;
        std::optional<FaultBackend::Op> fault;  // met after the routine; none: the routine fails
        const char* report;                     // the file the query's report names
    } cases[] = {
        {"the routine failed", std::nullopt, nullptr},
        {"the policy not written", FaultBackend::Op::Update, "UNITY"},
        {"the commit", FaultBackend::Op::Commit, "TRANSACT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter = ScriptedPrompter{};
        answer = c.fault ? core::Result<>::done() : core::Result<>::failed(lost);
        table["Write_Off_Bad_Debt"] = [&](ActionContext& ctx) {
            auto done = writeOff(ctx);
            // Armed after the routine's own put, so the first Update it meets is the policy row
            // and not the loan.
            if (c.fault) faults.failAt(*c.fault, 1, FaultBackend::Fault::IoError);
            return done;
        };
        const auto result = query({1, 1});
        // Read before clear. It shows that the planned fault was met, and that the first case
        // failed by its answer alone.
        EXPECT_EQ(faults.fired(), c.fault.has_value());
        faults.clear();
        EXPECT_TRUE(result.isFailed());
        EXPECT_EQ(result.status().code, lost.code);
        if (c.report) EXPECT_NE(prompter.last().text.find(std::string("for file ") + c.report), std::string::npos);
        EXPECT_EQ(loan().STATUS.str(), "");
        EXPECT_EQ(allRows<rec::UNITY>().at(0).XACTIVE, 1);
        EXPECT_TRUE(allRows<rec::C5REG_PA>().empty());
    }
}

TEST_F(AccountQuery, DeletedOrMissingLoanEndsSilently) {
    // There is no loan 7, and a loan with status DEL is treated the same. Both count as done, and
    // no question is shown, so the queued answers go unused.
    EXPECT_TRUE(query({1, 1}, 7).isDoneWith(QueryRun::NoLoan));
    updateLoan([](rec::LOANS& l) { l.STATUS = "DEL"; });
    EXPECT_TRUE(query({1, 1}).isDoneWith(QueryRun::NoLoan));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(AccountQuery, BadDebtWithoutRegistrationQueuesOnlyThePayment) {
    // Only MFRC_REG is emptied. NLR_REG keeps its value, so it is the former that decides whether
    // the closure row is written.
    updateLoan([](rec::LOANS& l) { l.MFRC_REG = ""; });
    EXPECT_TRUE(query({1, 1}).isDoneWith(QueryRun::RoutineDone));
    EXPECT_TRUE(allRows<rec::C5NLR_LC>().empty());
    EXPECT_EQ(allRows<rec::C5REG_PA>().size(), 1u);
}

TEST_F(AccountQuery, ReverseQueryGatesTheWriteOffsOnTheNamedLoan) {
    ActionContext ctx{*db, session, prompter};
    auto reverse = [&](std::vector<int> answers) {
        for (int a : answers) prompter.answer(a);
        return Reverse_Query_Action(ctx, loan(), [](Session&) { return true; }, table);
    };
    // The reverse menu has its own numbering: 6 is the write-off and 2 the refund. L1 has no
    // status yet, so there is no write-off to reverse.
    EXPECT_TRUE(reverse({6}).isRefused());
    EXPECT_EQ(prompter.texts().back(), "Write Off Loan ERROR: This Loan has not been written off!");
    EXPECT_TRUE(reverse({2, 1}).isDoneWith(QueryRun::RoutineDone));  // a refund reversal is not gated
    // The whole list is compared: the refused choice ran no routine, and no statement routine
    // comes first as it does in a query.
    EXPECT_EQ(calls, std::vector<std::string>{"Reverse_Refund"});
    updateLoan([](rec::LOANS& l) { l.STATUS = "XOF"; });
    EXPECT_TRUE(reverse({6, 1}).isDoneWith(QueryRun::RoutineDone));
    EXPECT_EQ(calls.back(), "Reverse_Write_Off");
}

TEST_F(AccountQuery, ButtonsWaitForEveryRoutine) {
    EXPECT_TRUE(routinesPresent(table, queryRoutines()));
    // One missing name is enough for false. Refund_Sale is not among the reverse routines, so that
    // list is still complete.
    table.erase("Refund_Sale");
    EXPECT_FALSE(routinesPresent(table, queryRoutines()));
    EXPECT_TRUE(routinesPresent(table, reverseQueryRoutines()));
}

}  // namespace
}  // namespace tova::accounts
