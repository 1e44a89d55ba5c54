/*
 * Drives the payment form and the opening balances window with simulated keys and clicks on a test
 * store, then reads back the rows, messages and printed pages. SetUp re-totals loan 1 first, so
 * that each payment form opens on current figures. Typed text must first be readable as an amount,
 * and then pass the payment rules, before a TRANSACT row is written. The scripted prompter and
 * recording output collect what a user would see, so no test waits for an answer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "accounts/account_fixture.h"
#include "accounts/ui/payment_actions.h"
#include "accounts/ui/payment_form.h"
#include "accounts/ui/sale_action_windows.h"
#include "accounts/ui/statement_actions.h"
#include "dictionary/money.h"
#include "platform/profile_file.h"
#include "platform/prompter.h"
#include "platform/report_output.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

QApplication& app() {
    // The program's one application object, made and deleted by the test environment.
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

class PaymentWindow : public testing::AccountTest {
protected:
    void SetUp() override {
        app();
        AccountTest::SetUp();
        money = std::make_unique<ProfileFile>(folder / "Money.ini");
        ScriptedPrompter p;
        rec::LOANS l;
        // Fills figures, which the tests hand to openPayment. A failed ASSERT here makes gtest
        // skip the test body, so no form is opened on empty figures.
        ASSERT_TRUE(
            retotalLoan(*db, session, p, kClient, 1, "Short Term", l, figures).isDoneWith(LoanRetotal::Retotalled));
    }

    std::unique_ptr<ProfileFile> money;
    LoanFigures figures;
    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
};

TEST_F(PaymentWindow, RefusesTooMuchThenPostsTheTypedAmountWithItsReceipt) {
    PaymentServices sv{*db, session, prompter, output, *money, ""};
    PaymentForm form(sv, openPayment(*db, session, figures, *money), false);
    form.show();
    // 918.00 is two instalments of 459.00, the overdue one and the next, and stays below the
    // settlement amount of 1242.00 that would cap it.
    EXPECT_EQ(form.amountField()->text(), "918.00");  // the proposal
    EXPECT_EQ(form.remarksField()->text(), "ABC0000123 - 1");
    EXPECT_EQ(form.infoLabel()->text(), "");

    // Typed keys replace the selected proposal; without the selection they would be added to the
    // text already there.
    form.amountField()->selectAll();
    QTest::keyClicks(form.amountField(), "1300");
    QTest::mouseClick(form.acceptButton(), Qt::LeftButton);
    // 1300.00 lies between the settlement amount of 1242.00 and the outstanding 1376.00, so it is
    // the settlement rule that refuses it.
    ASSERT_EQ(prompter.texts().size(), 1u);
    EXPECT_EQ(prompter.texts()[0], "Payment Error: Payment is more than Settlement Amount");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(allRows<rec::TRANSACT>().empty());

    // The refusal left the form open, so the same form takes the second amount and its receipt
    // number.
    form.amountField()->selectAll();
    QTest::keyClicks(form.amountField(), "910");
    QTest::keyClicks(form.receiptField(), "R123");
    form.printReceiptBox()->setChecked(true);
    QTest::mouseClick(form.acceptButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    auto rows = allRows<rec::TRANSACT>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].CREDIT, 910);
    EXPECT_EQ(rows[0].RECEIPT_NO.str(), "R123");
    EXPECT_EQ(output.printed.size(), 1u);
    EXPECT_TRUE(session.PRINT_RECEIPT);  // the tick is kept for the next payment
}

TEST_F(PaymentWindow, AmountIsTypedWithACommaOrAPointAndNothingElse) {
    PaymentServices sv{*db, session, prompter, output, *money, ""};
    PaymentForm form(sv, openPayment(*db, session, figures, *money), false);
    form.show();
    // Start of the message for text the field cannot take as an amount; the typed text follows in
    // quotes.
    const std::string kit = "Make a Payment - Record Will Be Added: Payment Amount: ";
    struct Case { const char* typed; std::string refusal; };
    const Case refused[] = {
        {"1,000", kit + "\"1,000\" is not a valid amount."},        // a thousands group is three decimals
        {"1 000,50", kit + "\"1 000,50\" is not a valid amount."},
        {"1,000.50", kit + "\"1,000.50\" is not a valid amount."},
        {"8,4,5", kit + "\"8,4,5\" is not a valid amount."},
        {"abc", kit + "\"abc\" is not a valid amount."},
        {"1000000000", kit + "\"1000000000\" is more than the field can hold."},
        // Refused as typed, not cut to the picture's width (which would be another amount).
        {"12345678901234567890", kit + "\"12345678901234567890\" is more than the field can hold."},
        {"-5", "Payment Error: Payment cannot be negative"},          // the picture has a sign: the field's rule
    };
    // One form serves all the cases, each typed over the text refused before it. Messages pile up
    // in the prompter, so the last one is compared; the expected texts all differ, so a message
    // left from an earlier case cannot pass for this one's.
    for (const auto& c : refused) {
        form.amountField()->selectAll();
        QTest::keyClicks(form.amountField(), c.typed);
        QTest::mouseClick(form.acceptButton(), Qt::LeftButton);
        ASSERT_FALSE(prompter.texts().empty()) << c.typed;
        EXPECT_EQ(prompter.texts().back(), c.refusal);
        EXPECT_TRUE(form.isVisible()) << c.typed;
    }
    EXPECT_TRUE(allRows<rec::TRANSACT>().empty());

    // Once the field is left it shows the amount it took.
    form.amountField()->selectAll();
    QTest::keyClicks(form.amountField(), "84,50");
    // The test does not move the focus, so it emits the signal itself. The form then rewrites
    // 84,50 as 84.50, having read the comma as the decimal sign.
    emit form.amountField()->editingFinished();
    EXPECT_EQ(form.amountField()->text(), "84.50");
    QTest::mouseClick(form.acceptButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    auto rows = allRows<rec::TRANSACT>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(cents(rows[0].CREDIT), 8450);
    EXPECT_EQ(form.amountField()->text(), "84.50");
}

TEST_F(PaymentWindow, ChangeRequestIsRefused) {
    PaymentServices sv{*db, session, prompter, output, *money, ""};
    // A Change request ends in one message and Cancelled, with no row written.
    EXPECT_EQ(Update_Payment_New(sv, figures, ui::Request::Change), ui::Response::Cancelled);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(allRows<rec::TRANSACT>().empty());
}

TEST_F(PaymentWindow, OpeningBalancesWindowChecksThenSaves) {
    // The window gets its loan through the session in ctx, so the number is set before the window
    // is made.
    session.LOAN_NO = 1;
    ActionContext ctx{*db, session, prompter};
    OpeningBalancesWindow window(ctx);
    window.show();
    QTest::keyClicks(window.insuranceField(), "6");
    QTest::mouseClick(window.okButton(), Qt::LeftButton);
    // Insurance alone is not enough: with no interest typed yet, OK is refused and the window
    // stays open.
    EXPECT_EQ(prompter.texts().back(), "Balance Error: Balance as at 16/02/2009 cannot be zero");
    EXPECT_TRUE(window.isVisible());

    QTest::keyClicks(window.interestField(), "40");
    QTest::mouseClick(window.okButton(), Qt::LeftButton);
    // This message only warns: the window still closes as accepted and saves both amounts, the 6
    // having stayed in its field since the refused OK.
    EXPECT_EQ(prompter.texts().back(), "Possible Term Error: Remaining Term as at 16/02/2009 is zero");
    EXPECT_EQ(window.result(), QDialog::Accepted);
    rec::LOANS l = loan();
    EXPECT_DOUBLE_EQ(l.INT1602, 40);
    EXPECT_DOUBLE_EQ(l.INS1602, 6);
}

TEST_F(PaymentWindow, WorkspaceButtonsArePluggedInOnlyWhenTheirProceduresExist) {
    WorkstationSettings settings(folder / "settings");
    // Every routine Query calls is among the account routines (the statement balance too), so
    // Query is in the list.
    const tova::ui::ProcedureTable table({paymentActions(settings)});
    // Looking up a button's control name gives its action, or null when no list in the table
    // supplies one; both answers are checked below.
    const workspace::ui::WorkspaceActions actions(table, tova::ui::Reach::Workspace);
    for (const char* control : {"?MAK_PAY", "?PRN_RECP", "?INT1602", "?DEBTCOUNCIL", "?VAT_RECALC",
                                "?UPDATELOANINTRANS", "?LOANUPD", "?REMARKS", "?ALLOCATE", "?QUERY", "?REVQUERY"})
        EXPECT_NE(actions.find(control), nullptr) << control;
    EXPECT_TRUE(routinesPresent(accountRoutines(), queryRoutines()));
    // The schedule's and the statement's buttons come with their own lists.
    for (const char* control : {"?PAY_SCHED", "?STAT"})
        EXPECT_EQ(actions.find(control), nullptr) << control;

    // "Update Transact file" from its button: L1 gets its missing "Loan" row.
    tova::ui::WindowContext a{*db, session, prompter};
    // Runs the action as the button would, and the re-read below shows that it added one row, the
    // 1000.00 lent, as a debit.
    EXPECT_EQ((*actions.find("?UPDATELOANINTRANS"))(a), workspace::ui::After::Reset);
    auto rows = allRows<rec::TRANSACT>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].TYPE.str(), "Loan");
    EXPECT_DOUBLE_EQ(rows[0].DEBIT, 1000);
}

}  // namespace
}  // namespace tova::accounts
