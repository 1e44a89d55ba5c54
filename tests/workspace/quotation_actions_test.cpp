// The Quotation tab's stored actions: deleting a quotation with its queued bureau rows,
// refunding lay-bye money, re-creating a missing loan.

#include <gtest/gtest.h>

#include <string>

#include "dictionary/money.h"
#include "origination/loan_store_fixture.h"
#include "platform/prompter.h"
#include "workspace/quotation_actions.h"

namespace tova::workspace {
namespace {

using origination::testing::ymd;

// Sets up quotations and lay-bye deposits in a test database, runs the stored actions on them and
// checks both the answer and the rows left behind. The helpers write under the session's client,
// the same client that the tests pass to the actions. Cases within a test build on each other: a
// deletion, refund or re-created loan stays in the store and decides what the next call may do, so
// their order matters.
class QuotationActions : public origination::testing::LoanStoreTest {
protected:
    // Writes one quotation, two schedule rows and one queued enquiry row, all under the same
    // client, sale number and loan type, so a test can see which of them an action removes. A
    // granted value of 1 marks the quotation as already issued.
    void quotation(int loanNo, double deposit, double cashDeposit, int granted = 0, const char* nlr = "") {
        store::File<rec::QLOANS> q(*db);
        q.clear();
        q.rec.CLIENT_ID = session.CLIENT_ID;
        q.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        q.rec.LOAN_TYPE = "Short Term";
        q.rec.LOAN_DATE = ymd(2025, 3, 10);
        q.rec.LOAN_GRANTED = 5000;
        q.rec.DEPOSIT = deposit;
        q.rec.CASHDEP = cashDeposit;
        q.rec.GRANTED = static_cast<std::uint8_t>(granted);
        q.rec.NLR_REG = nlr;
        ASSERT_TRUE(q.add());
        store::File<rec::QSCHED> s(*db);
        for (int i = 0; i < 2; ++i) {
            s.clear();
            s.rec.CLIENT_ID = session.CLIENT_ID;
            s.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
            s.rec.LOAN_TYPE = "Short Term";
            s.rec.ZDATE = ymd(2025, 4 + i, 28);
            s.rec.BRANCH_ID = "0010";
            // Sale number times ten plus the index keeps the keys apart: sale 1 gets 10 and 11,
            // sale 2 gets 20 and 21.
            s.rec.ZUNIQUE = std::to_string(loanNo * 10 + i);
            ASSERT_TRUE(s.add());
        }
        store::File<rec::C5ENQ_GL> e(*db);
        e.clear();
        e.rec.CLIENT_ID = session.CLIENT_ID;
        e.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        e.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(e.add());
    }
    void layBye(double credit, const char* status, const std::string& unique) {
        store::File<rec::TRANSACT> t(*db);
        t.clear();
        t.rec.CLIENT_ID = session.CLIENT_ID;
        t.rec.LOAN_NO = 7;
        t.rec.LOAN_TYPE = "Short Term";
        t.rec.TYPE = "LayBye";
        t.rec.STATUS = status;
        t.rec.CREDIT = credit;
        t.rec.BRANCH_ID = "0010";
        t.rec.ZUNIQUE = unique;
        ASSERT_TRUE(t.add());
    }
};

TEST_F(QuotationActions, DeleteQuotation) {
    quotation(1, 0, 0);
    quotation(2, 0, 0, 1);
    ScriptedPrompter prompter;
    prompter.answer(2);  // No: nothing happens
    EXPECT_TRUE(deleteQuotation(*db, session, prompter, session.CLIENT_ID, 1).isCancelled());
    // Two quotations with two schedule rows each: all four are still there after the No.
    EXPECT_EQ(allRows<rec::QSCHED>().size(), 4u);

    prompter.answer(1);
    EXPECT_TRUE(deleteQuotation(*db, session, prompter, session.CLIENT_ID, 1).isDoneWith(QuotationDeletion::Deleted));
    // The quotation row itself stays and is only marked DEL, while its schedule and enquiry rows
    // are removed. Sale 2 must keep its own.
    EXPECT_EQ(rowsOf<rec::QLOANS>(rec::QLOANS::Key::BY_CLIENT, session.CLIENT_ID, 1).at(0).STATUS, "DEL");
    EXPECT_TRUE(rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, session.CLIENT_ID, 1).empty());
    EXPECT_EQ(rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, session.CLIENT_ID, 2).size(), 2u);
    ASSERT_EQ(allRows<rec::C5ENQ_GL>().size(), 1u);
    EXPECT_EQ(allRows<rec::C5ENQ_GL>()[0].LOAN_NO, 2);

    // The count is taken before the call, because the prompter still holds the messages of the
    // earlier deletions.
    const auto shown = prompter.shown.size();
    EXPECT_TRUE(deleteQuotation(*db, session, prompter, session.CLIENT_ID, 1).isDoneWith(QuotationDeletion::NotThere))
        << "deleted already";
    EXPECT_EQ(prompter.shown.size(), shown) << "and nothing is said";

    // Sale 2 was stored with GRANTED at 1, and that refuses its deletion; the session is marked
    // cancelled as well.
    EXPECT_TRUE(deleteQuotation(*db, session, prompter, session.CLIENT_ID, 2).isRefused());
    EXPECT_EQ(prompter.last().title, "Delete Error");
    EXPECT_EQ(session.CANCELLED, kCancelled);
}

TEST_F(QuotationActions, RefundLayBye) {
    layBye(100, "", "1");
    layBye(100, "", "2");
    // A deleted deposit does not count towards the limit, so 100 and 100 leave 200 to refund, not
    // 700.
    layBye(500, "DEL", "3");
    session.END_DATE = ymd(2025, 3, 12);
    struct Case {
        double refund;
        bool booked;
        const char* text;
    };
    // The order matters, as the store is kept between cases: 250 is over the 200 available, 150 is
    // booked and leaves 50, and then 60 is too much.
    const Case cases[] = {
        {0, false, "Refund cannot be zero"},
        {-5, false, "Refund cannot be negative"},
        {250, false, "The refund cannot be more than the lay-bye deposits of sale number 7 (R 200.00)"},
        {150, true, nullptr},
        {60, false, "The refund cannot be more than the lay-bye deposits of sale number 7 (R 50.00)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refund);
        // A new prompter for each case makes sure that the last message belongs to this refund.
        ScriptedPrompter prompter;
        const auto booked = refundLayBye(*db, session, prompter, session.CLIENT_ID, 7, c.refund);
        EXPECT_EQ(booked.isDone(), c.booked);
        EXPECT_EQ(booked.isRefused(), !c.booked);
        if (c.text) EXPECT_EQ(prompter.last().text, c.text);
    }
    const auto sales = allRows<rec::SALENO>();
    ASSERT_EQ(sales.size(), 1u);
    // Money is compared in whole cents, so -150.00 is -15000 and rounding in the stored value does
    // not matter.
    EXPECT_EQ(cents(sales[0].DEPOSIT), -15000);
    int refunds = 0;
    for (const auto& t : allRows<rec::TRANSACT>())
        if (t.STATUS == "CV") {
            ++refunds;
            // The refund is a row of its own with a negative credit. The sale's undeleted credits
            // then add up to 100 + 100 - 150 = 50, the limit named in the last case.
            EXPECT_EQ(cents(t.CREDIT), -15000);
            EXPECT_EQ(cents(t.CAPITAL), 15000);
            // The refund is dated by the session's END_DATE, set above to 12 March.
            EXPECT_EQ(t.ZDATE, ymd(2025, 3, 12));
            EXPECT_EQ(t.REMARKS, "Refund");
            EXPECT_EQ(t.LOAN_NO, 7);
        }
    EXPECT_EQ(refunds, 1);
}

TEST_F(QuotationActions, RecreateSale) {
    quotation(1, 50, 100, 1, "NLR123");
    ScriptedPrompter prompter;
    ASSERT_TRUE(recreateSale(*db, session, prompter, session.CLIENT_ID, 1, ymd(2025, 4, 1)));
    const auto loans = allRows<rec::LOANS>();
    ASSERT_EQ(loans.size(), 1u);
    // The loan takes the date passed in, not the quotation's own date of 10 March.
    EXPECT_EQ(loans[0].LOAN_DATE, ymd(2025, 4, 1));
    EXPECT_EQ(cents(loans[0].DEPOSIT), 15000) << "deposit and cash deposit, as the issue";
    EXPECT_EQ(loans[0].NLR_REG, "NLR123");
    EXPECT_TRUE(allRows<rec::SCHEDULE>().empty()) << "only the loan row";

    // The loan now exists, so a second attempt is refused instead of adding a duplicate.
    EXPECT_FALSE(recreateSale(*db, session, prompter, session.CLIENT_ID, 1, ymd(2025, 4, 1)));
    EXPECT_EQ(prompter.last().title, "Re-create Error");
    EXPECT_FALSE(recreateSale(*db, session, prompter, session.CLIENT_ID, 9, ymd(2025, 4, 1)));
    // No quotation has number 9. Searching backwards from position 0 can match only at the start,
    // so this checks that the message begins with QLOANS.
    EXPECT_EQ(prompter.last().text.rfind("QLOANS", 0), 0u) << prompter.last().text;
    EXPECT_EQ(allRows<rec::LOANS>().size(), 1u);
}

}  // namespace
}  // namespace tova::workspace
