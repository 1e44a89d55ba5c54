// Two workstations on one folder whose clocks stand still at the same moment: their stamp
// generators hand out the same stamps, and every posting still lands, each row with a stamp
// no other row of the branch holds in the files it goes into.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "accounts/account_fixture.h"
#include "accounts/account_queries.h"
#include "accounts/sales_discount.h"
#include "accounts/statement.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"
#include "platform/prompter.h"

namespace tova::accounts {
namespace {

using testing::kClient;

class TwoStationsOnAFrozenClock : public testing::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        store::Status st;
        otherDb = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
        ASSERT_TRUE(otherDb) << st.text;
        other = session;
        other.LOGPROG = "branchclerk-two";
        other.stamps = std::make_shared<ZuniqueGenerator>(other);
    }
    void TearDown() override {
        otherDb.reset();
        AccountTest::TearDown();
    }

    // Every stamp of the branch's rows in one file, each once; a repeat fails the test.
    template <class R>
    void expectStampsDistinct() {
        std::set<std::string> seen;
        for (const auto& r : allRows<R>())
            EXPECT_TRUE(seen.insert(r.BRANCH_ID.str() + " " + r.ZUNIQUE.str()).second)
                << R::def().label << " repeats " << r.ZUNIQUE.str();
    }

    std::unique_ptr<store::Database> otherDb;
    Session other;
};

// The second station gives a sales discount: its ledger row, kept cut rows and their stamps.
// The first station, whose generator stands where the second's started, then writes the
// loan off; its payment's stamp is kept beside the payment (ADJKEEP), where one of the
// second station's cut rows may already hold it.
TEST_F(TwoStationsOnAFrozenClock, AWriteOffAfterAnotherStationsDiscountTakesAStampFreeInEveryFileItGoesInto) {
    updateLoan([](rec::LOANS& l) { l.DISCOUNT = 7; });
    ScriptedPrompter otherPrompter;
    otherPrompter.answerText("115,00");
    ActionContext otherCtx{*otherDb, other, otherPrompter};
    ASSERT_EQ(Give_Sales_Discount(otherCtx).kind(), core::ResultKind::Done)
        << ::testing::PrintToString(otherPrompter.texts());

    rec::LOANS current;
    LoanFigures figures;
    ScriptedPrompter quiet;
    ASSERT_TRUE(retotalLoan(*db, session, quiet, kClient, 1, "Short Term", current, figures)
                    .isDoneWith(LoanRetotal::Retotalled));
    session.STATEMENT_BALANCE = fromCents(figures.settlement);
    ScriptedPrompter prompter;
    ActionContext ctx{*db, session, prompter};
    EXPECT_EQ(writeOffLoan(ctx, WriteOffKind::WriteOff).kind(), core::ResultKind::Done)
        << ::testing::PrintToString(prompter.texts());

    expectStampsDistinct<rec::TRANSACT>();
    expectStampsDistinct<rec::PAID>();
    expectStampsDistinct<rec::ADJKEEP>();
    // The write-off's payment is kept under its own stamp.
    bool kept = false;
    for (const auto& t : allRows<rec::TRANSACT>())
        if (t.TYPE == "Payment" && t.HIDDEN == 1)
            for (const auto& k : allRows<rec::ADJKEEP>()) kept = kept || k.ZUNIQUE == t.ZUNIQUE;
    EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace tova::accounts
