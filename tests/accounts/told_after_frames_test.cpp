// No store frame waits for the clerk: the account routines reached from the workspace's Query
// and Reverse Query, and the statement, show every message and ask every question with no
// frame open, on the working folder's store and on the data server. The fixture's probe fails
// a case the moment a message is shown inside a frame; these cases drive the routines whose
// messages used to be shown there and check that every message is still told, in its order.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "accounts/account_fixture.h"
#include "accounts/account_queries.h"
#include "accounts/deletions.h"
#include "accounts/loan_account.h"
#include "accounts/statement.h"
#include "accounts/write_off_buttons.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

// A clerk who answers from a script; `meanwhile` runs when the message with that text is
// shown, as another station would write while the clerk reads it.
class ClerkWithAStationBeside : public ScriptedPrompter {
public:
    int ask(const Message& m) override {
        if (meanwhile && m.text == meanwhileAt) meanwhile();
        return ScriptedPrompter::ask(m);
    }
    std::string meanwhileAt;
    std::function<void()> meanwhile;
};

class ToldAfterFrames : public testing::AccountTest, public ::testing::WithParamInterface<bool> {
protected:
    bool onServer() const override { return GetParam(); }

    void SetUp() override {
        AccountTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        session.USER_CODE = 1;
        addCashPayment(ymd(2017, 6, 16), 300);
        updateLoan([](rec::LOANS& l) { l.AMOUNT_REPAID = 300; });
        registerWriteOffs(table);
        table["Calc_Statement_Balance"] = [this](ActionContext& ctx) { return Calc_Statement_Balance(ctx, progress); };
        table["Delete_Sale"] = Delete_Sale;
        table[questionsOf("Delete_Sale")] = Delete_Sale_Questions;
    }

    core::Result<QueryRun> query(std::initializer_list<int> answers) {
        for (int a : answers) clerk.answer(a);
        ActionContext ctx{*db, session, clerk};
        return Query_Action(ctx, loan(), [](Session& s) {
            s.LOAN_NO = 1;
            return true;
        }, table);
    }
    core::Result<QueryRun> reverseQuery(std::initializer_list<int> answers) {
        for (int a : answers) clerk.answer(a);
        ActionContext ctx{*db, session, clerk};
        return Reverse_Query_Action(ctx, loan(), [](Session& s) {
            s.LOAN_NO = 1;
            return true;
        }, table);
    }

    RoutineTable table;
    NullProgress progress;
    ClerkWithAStationBeside clerk;
};

bool shows(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Each write-off and its reversal through the Query: the reversal's re-allocation notices and
// the refusal of a second write-off reach the clerk after the frame, in their order.
TEST_P(ToldAfterFrames, WriteOffsAndTheirReversals) {
    for (const auto& k : writeOffKinds()) {
        SCOPED_TRACE(k.routine);
        TearDown();
        SetUp();
        clerk = {};
        ASSERT_TRUE(query({testing::queryButton(k.kind), 1}).isDoneWith(QueryRun::RoutineDone));
        EXPECT_EQ(loan().STATUS.str(), k.code);

        // The routine's own refusal of a loan written off already, from its frame.
        clerk = {};
        ActionContext ctx{*db, session, clerk};
        EXPECT_TRUE(writeOffLoan(ctx, k.kind).isRefused());
        EXPECT_EQ(clerk.texts(), std::vector<std::string>{std::string(k.errorTitle) + ": " + k.refusal});

        clerk = {};
        session.END_DATE = ymd(2017, 6, 30);
        ASSERT_TRUE(reverseQuery({testing::reverseButton(k.kind), 1}).isDoneWith(QueryRun::RoutineDone));
        EXPECT_EQ(loan().STATUS.str(), "");
        const auto texts = clerk.texts();
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[2], ": Client ABC0000123  Loan# 1");
        EXPECT_EQ(texts[3].rfind(": Cap 1000  Int ", 0), 0u) << texts[3];

        // A second reversal is refused from the routine's frame, and told after it.
        clerk = {};
        EXPECT_TRUE(reverseWriteOff(ctx, k.kind).isRefused());
        EXPECT_EQ(clerk.texts(),
                  std::vector<std::string>{std::string(k.errorTitle) + ": There is no write-off of this loan to reverse."});
    }
}

// Delete Sale over a loan with several live rows asks before its frame; rows changed while the
// clerk read the question refuse the delete, told after the frame, and nothing is deleted.
TEST_P(ToldAfterFrames, DeleteSaleAsksFirstAndRefusesWhatChangedMeanwhile) {
    // The payment coded, so that only the loan's "Loan" and a deposit row are live.
    store::File<rec::TRANSACT> tra(*db);
    std::vector<std::int64_t> paid;
    ASSERT_TRUE(tra.setFileOrder());
    while (tra.next()) paid.push_back(tra.rowId());
    for (auto id : paid) {
        ASSERT_TRUE(tra.reget(id));
        tra.rec.STATUS = "REC";
        ASSERT_TRUE(tra.put());
    }
    addTransaction(ymd(2017, 6, 20), "Loan", 0, "", 1000);
    addTransaction(ymd(2017, 6, 20), "Deposit", 50);

    struct Case {
        const char* name;
        std::function<void()> meanwhile;   // written while the clerk reads "Do you want to DELETE anyway?"
        core::ResultKind kind;
        const char* last;                  // the last message told
        const char* loanStatus;
    } cases[] = {
        {"a payment taken meanwhile", [&] { addCashPayment(ymd(2017, 6, 20), 40); }, core::ResultKind::Refused,
         "Delete Error: You cannot DELETE this Sale. You must DELETE all Payments first!", ""},
        {"another row meanwhile", [&] { addTransaction(ymd(2017, 6, 20), "Deposit", 20); }, core::ResultKind::Refused,
         "Loan Delete Error: The transactions of this loan changed while you were asked. Nothing was deleted.", ""},
        {"nothing changed", {}, core::ResultKind::Done, "Delete Sale: Do you want to DELETE anyway?", "DEL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clerk = {};
        clerk.meanwhileAt = "Do you want to DELETE anyway?";
        clerk.meanwhile = c.meanwhile;
        // "&Del Sale", Yes, OK to the rows' warning, Yes to delete anyway.
        const auto outcome = query({2, 1, 1, 1});
        EXPECT_EQ(outcome.kind(), c.kind);
        const auto texts = clerk.texts();
        EXPECT_TRUE(shows(texts, "Loan Delete Error: This loan has more than one transaction present."));
        EXPECT_EQ(texts.back(), c.last);
        EXPECT_EQ(loan().STATUS.str(), c.loanStatus);
        // What the case wrote meanwhile goes again, so that each case starts from the same rows.
        std::vector<std::int64_t> written;
        ASSERT_TRUE(tra.setFileOrder());
        while (tra.next())
            if (cents(tra.rec.CREDIT) == 4000 || cents(tra.rec.CREDIT) == 2000) written.push_back(tra.rowId());
        for (auto id : written) {
            ASSERT_TRUE(tra.reget(id));
            ASSERT_TRUE(tra.del());
        }
    }
    EXPECT_TRUE(allRows<rec::SCHEDULE>().empty());
}

// The statement of a deleted loan commits its re-total, then tells the clerk.
TEST_P(ToldAfterFrames, TheStatementOfADeletedLoan) {
    updateLoan([](rec::LOANS& l) {
        l.STATUS = "DEL";
        l.AMOUNT_REPAID = 0;
    });
    ActionContext ctx{*db, session, clerk};
    EXPECT_TRUE(Calc_Statement_Balance(ctx, progress).isRefused());
    EXPECT_EQ(clerk.texts(), std::vector<std::string>{"Statement Error: This loan has been deleted"});
    EXPECT_EQ(cents(loan().AMOUNT_REPAID), 30000);  // the re-total stands
}

// A re-total whose loan cannot be read tells the file-error report once its frame has been
// rolled back, and leaves the loan as it was.
TEST_P(ToldAfterFrames, ARetotalWhoseLoanCannotBeRead) {
    using test::FaultBackend;
    auto& faults = test::injectFaults(*db);
    faults.failAt(FaultBackend::Op::Fetch, 1, FaultBackend::Fault::IoError, 1, "LOANS");
    rec::LOANS read;
    LoanFigures figures;
    const auto retotal = retotalLoan(*db, session, clerk, kClient, 1, "Short Term", read, figures);
    EXPECT_TRUE(faults.fired());
    faults.clear();
    EXPECT_TRUE(retotal.isFailed());
    EXPECT_EQ(clerk.texts(), std::vector<std::string>{"Corruption Dedected: Please run \"Qrevon.EXE\"for file LOANS. "
                                                      "Error is File System Error"});
    EXPECT_EQ(cents(loan().AMOUNT_REPAID), 30000);
}

INSTANTIATE_TEST_SUITE_P(Stores, ToldAfterFrames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Server" : "Folder"; });

}  // namespace
}  // namespace tova::accounts
