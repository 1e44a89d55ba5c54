/*
 * Runs the deletion of transactions and of whole sales against a store, then reads the ledger,
 * paid copies, loan and schedule back to see what changed. Deleted transactions and loans stay in
 * their files with a "DEL" status, whereas deleting a sale removes its schedule rows. The fixture
 * posts a small ledger, and the tests pick rows by their position in it, so the order of posting
 * matters. Other tests cover refusals, a cancelled question and failed writes, each of which must
 * leave the data as it was.
 */
#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/deletions.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"

namespace tova::accounts {
namespace {

using testing::ymd;

// L1 with, on 20/06/2017 (the date asked), two payments, a deposit and a "Sales" row, and a
// payment of 10/06; every payment and deposit has its paid copy.
class Deletions : public testing::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // User 1 passes the administrator check of the sale deletion; user 2 is refused below.
        session.USER_CODE = 1;
        // The rows take positions 0 to 4 in the order posted, and rows added by a test start at 5.
        // Posting them does not update the loan, so AMOUNT_REPAID stays 0 until a deletion
        // recalculates it.
        addTransaction(ymd(2017, 6, 10), "Payment", 200);
        addTransaction(ymd(2017, 6, 20), "Payment", 100);
        addTransaction(ymd(2017, 6, 20), "Sales", 0, "", 30);
        addTransaction(ymd(2017, 6, 20), "Deposit", 40);
        addTransaction(ymd(2017, 6, 20), "Payment", 50);
        for (const auto& t : allRows<rec::TRANSACT>())
            if (t.TYPE != "Sales") ASSERT_TRUE(Copy_To_Paid(*db, t));
    }
    // Reads the file again on each call, so it shows the row as it stands now; at() throws if the
    // position does not exist.
    rec::TRANSACT row(std::size_t i) { return allRows<rec::TRANSACT>().at(i); }
    core::Result<> deleteTransaction(const rec::TRANSACT& selected) {
        ActionContext ctx{*db, session, prompter, selected};
        return Delete_Transaction(ctx);
    }
    core::Result<> deleteSale() {
        ActionContext ctx{*db, session, prompter};
        return Delete_Sale(ctx);
    }
    // "type status deleted-date sent" of each row.
    std::vector<std::string> ledger() {
        // A blank status leaves two spaces together, which is why an untouched row reads "Payment
        // 0".
        std::vector<std::string> v;
        for (const auto& t : allRows<rec::TRANSACT>())
            v.push_back(t.TYPE.str() + " " + t.STATUS.str() + " " + std::to_string(t.DELETED));
        return v;
    }
    std::vector<std::int64_t> received() {
        std::vector<std::int64_t> v;
        for (const auto& r : allRows<rec::SCHEDULE>()) v.push_back(cents(r.RECEIVED));
        return v;
    }
    ScriptedPrompter prompter;
};

TEST_F(Deletions, EveryPaymentAndDepositOfTheDateGoesWhicheverRowIsSelected) {
    const auto day = std::to_string(ymd(2017, 6, 20));
    ASSERT_EQ(deleteTransaction(row(2)).kind(), core::ResultKind::Done);  // the "Sales" row is selected
    // Row 0 is dated 10/06 and stays, and so does the "Sales" row, even though it was the one
    // selected.
    EXPECT_EQ(ledger(), (std::vector<std::string>{"Payment  0", "Payment DEL " + day, "Sales  0",
                                                  "Deposit DEL " + day, "Payment DEL " + day}));
    // The payments' copies take the date and are sent again; the deposit's copy is not touched.
    for (const auto& p : allRows<rec::PAID>()) {
        // The deposit's copy is told apart by its amount, 40.00 or 4000 cents; the copies of
        // 100.00 and 50.00 are the ones that must carry the date.
        const bool deleted = p.ZDATE == ymd(2017, 6, 20) && cents(p.CREDIT) != 4000;
        EXPECT_EQ(p.DELETED, deleted ? ymd(2017, 6, 20) : 0) << cents(p.CREDIT);
        EXPECT_EQ(p.STATUS.str(), "");
    }
    const auto l = loan();
    // Only the 200.00 of 10/06 is left, so the total, the last repayment date and the first
    // instalment's received amount all fall back to it.
    EXPECT_EQ(cents(l.AMOUNT_REPAID), 20000);
    EXPECT_EQ(l.DATE_REPAID, ymd(2017, 6, 10));
    EXPECT_EQ(received(), (std::vector<std::int64_t>{20000, 0, 0}));

    // The day has nothing left: a second delete still lays the schedule and writes the totals.
    ASSERT_EQ(deleteTransaction(row(2)).kind(), core::ResultKind::Done);
    EXPECT_EQ(cents(loan().AMOUNT_REPAID), 20000);
}

TEST_F(Deletions, RefusalsWriteNothing) {
    addTransaction(ymd(2017, 5, 16), "Loan", 0, "", 1000);
    addTransaction(ymd(2017, 6, 20), "Payment", 10, "XOF");
    struct Case {
        std::size_t row;
        std::string text;
    } cases[] = {{5, "You cannot delete this loan here."}, {6, "You cannot delete this record."}};
    for (const auto& c : cases) {
        const auto before = ledger();
        // A new prompter for each case lets the check demand exactly one message.
        prompter = ScriptedPrompter{};
        EXPECT_EQ(deleteTransaction(row(c.row)).kind(), core::ResultKind::Refused) << c.text;
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Delete Error: " + c.text});
        EXPECT_EQ(ledger(), before);
    }
    session.SECURITY = true;
    session.RIGHT_XOFF = false;
    prompter = ScriptedPrompter{};
    // Row 1 is an ordinary payment that can otherwise be deleted, so this refusal comes from the
    // missing right alone.
    EXPECT_EQ(deleteTransaction(row(1)).kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.last().text, "You do not have authority to do this!");
    EXPECT_EQ(cents(loan().AMOUNT_REPAID), 0);
}

// The legal row's debit of 75.00 is matched against the credits of the "Admin" rows. Row 5 misses
// by one cent (7501 against 7500) and row 6 has no write-off code, so row 7 is taken; row 8 would
// match too but is left alone.
TEST_F(Deletions, LegalCostsTakeTheFirstMatchingWrittenOffAdminRowOnly) {
    addTransaction(ymd(2017, 6, 1), "Admin", 75.01, "XOF");  // not the same cents
    addTransaction(ymd(2017, 6, 1), "Admin", 75, "");        // not written off
    addTransaction(ymd(2017, 6, 1), "Admin", 75, "BAD");
    addTransaction(ymd(2017, 6, 1), "Admin", 75, "XOF");
    addTransaction(ymd(2017, 6, 1), "Legal", 0, "", 75);
    ASSERT_EQ(deleteTransaction(row(9)).kind(), core::ResultKind::Done);
    const auto rows = allRows<rec::TRANSACT>();
    std::vector<std::string> status;
    for (std::size_t i = 5; i < rows.size(); ++i) status.push_back(rows[i].STATUS.str());
    EXPECT_EQ(status, (std::vector<std::string>{"XOF", "", "DEL", "XOF", "DEL"}));
    // The payments of the date asked stay.
    EXPECT_EQ(rows[1].STATUS.str(), "");
    // 200 + 100 + 50 = 350.00; the deposit of 40.00 is not part of the amount repaid.
    EXPECT_EQ(cents(loan().AMOUNT_REPAID), 35000);
}

TEST_F(Deletions, SaleDeletionMarksTheLoanItsRowAndCopyAndDropsTheSchedule) {
    // An uncoded payment blocks it; the user must be the administrator.
    ASSERT_EQ(deleteSale().kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.last().text, "You cannot DELETE this Sale. You must DELETE all Payments first!");
    // The payments still stand here, yet the only message concerns authority, so that check comes
    // before the one on payments.
    session.USER_CODE = 2;
    prompter = ScriptedPrompter{};
    ASSERT_EQ(deleteSale().kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Delete Error: You do not have authority to do this!"});
    session.USER_CODE = 1;

    // Payments deleted or coded no longer block; the "Loan" row of the date asked goes.
    ASSERT_EQ(deleteTransaction(row(1)).kind(), core::ResultKind::Done);
    {
        store::File<rec::TRANSACT> tra(*db);
        ASSERT_TRUE(tra.setFileOrder());
        while (tra.next())
            if (tra.rec.ZDATE == ymd(2017, 6, 10)) {
                tra.rec.STATUS = "REC";
                ASSERT_TRUE(tra.put());
            }
    }
    addTransaction(ymd(2017, 6, 20), "Loan", 0, "", 1000);
    ASSERT_TRUE(Copy_To_Paid(*db, row(5)));
    // Two uncoded rows ("Sales" and "Loan"): asked, and No stops it.
    prompter = ScriptedPrompter{};
    // The first answer closes the notice and the second, button 2, is the No to the question.
    prompter.answer(1).answer(2);
    EXPECT_EQ(deleteSale().kind(), core::ResultKind::Cancelled);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Loan Delete Error: This loan has more than one transaction present.",
                                                           "Delete Sale: Do you want to DELETE anyway?"}));
    EXPECT_EQ(loan().STATUS.str(), "");
    prompter = ScriptedPrompter{};
    prompter.answer(1).answer(1);
    ASSERT_EQ(deleteSale().kind(), core::ResultKind::Done);
    EXPECT_EQ(row(5).STATUS.str(), "DEL");
    EXPECT_EQ(row(5).DELETED, ymd(2017, 6, 20));
    // The "Sales" row is uncoded and of the same date, but only the "Loan" row is marked.
    EXPECT_EQ(row(2).STATUS.str(), "");
    EXPECT_EQ(loan().STATUS.str(), "DEL");
    EXPECT_TRUE(allRows<rec::SCHEDULE>().empty());
    bool copy = false;
    // The paid copy is found by the ZUNIQUE it shares with its transaction; the flag stays false
    // if no copy matches.
    for (const auto& p : allRows<rec::PAID>())
        if (p.ZUNIQUE == row(5).ZUNIQUE) copy = p.STATUS == "DEL" && p.SENT == 0;
    EXPECT_TRUE(copy);
}

TEST_F(Deletions, AFailedWriteLeavesNothing) {
    using test::FaultBackend;
    const auto ledgerBefore = ledger();
    const auto receivedBefore = received();
    for (auto op : {FaultBackend::Op::Update, FaultBackend::Op::Commit}) {
        auto& faults = test::injectFaults(*db);
        // Failing the third update means that two have already gone through, and failing the
        // commit means that all have, so both cases need the earlier writes undone.
        faults.failAt(op, op == FaultBackend::Op::Update ? 3 : 1, FaultBackend::Fault::IoError);
        // A lost write, the commit's among them, is a failure, never a refusal.
        const auto result = deleteTransaction(row(2));
        EXPECT_TRUE(result.isFailed());
        EXPECT_EQ(result.status().code, store::Err::System);
        // Confirms that the injected fault was reached, so the failure above is not due to
        // something else.
        EXPECT_TRUE(faults.fired());
        // The fault is removed before the files are read back and before the next round sets its
        // own.
        faults.clear();
        EXPECT_EQ(prompter.last().title, "Corruption Dedected");
        EXPECT_EQ(ledger(), ledgerBefore);
        EXPECT_EQ(received(), receivedBefore);
        EXPECT_EQ(cents(loan().AMOUNT_REPAID), 0);
        for (const auto& p : allRows<rec::PAID>()) EXPECT_EQ(p.DELETED, 0);
    }
}

}  // namespace
}  // namespace tova::accounts
