// The capture windows driven offscreen: the capture form's recalculation and OK, the list's
// rights and refusals, and two outstanding-balance windows open side by side.

#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "core/ui_support.h"
#include "dictionary/money.h"
#include "origination/loan_store_fixture.h"
#include "origination/ui/captured_sales_windows.h"
#include "platform/prompter.h"
#include "ui/browse_window.h"

namespace tova::origination {
namespace {

using testing::ymd;

using core::testing::app;

// Runs `action` on the modal window once it is up (from inside its event loop).
void onModal(std::function<void(QWidget*)> action) {
    // Opening a modal window blocks its caller, so the action must be queued beforehand and run by
    // the window's own event loop. A turn that finds no modal window yet queues the action again.
    // It is captured by value because this function has returned by the time the timer fires.
    QTimer::singleShot(0, [action] {
        if (QWidget* w = QApplication::activeModalWidget()) action(w);
        else onModal(action);
    });
}

// QLineEdit::setText clears the modified flag and sends no editingFinished, so both are supplied
// here to make the field look as if a user had left it. The order matters: setting the flag before
// setText would lose it.
void typeInto(QLineEdit* e, const QString& text) {
    ASSERT_NE(e, nullptr);
    e->setText(text);
    e->setModified(true);
    emit e->editingFinished();
}

class CapturedWindows : public testing::LoanStoreTest {
protected:
    // The application object comes first because widgets cannot exist without it. The wrapper
    // around addBranchConfig is needed since a fatal assertion inside a helper returns from that
    // helper only.
    void SetUp() override {
        app();
        LoanStoreTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(addBranchConfig());
        // User 1 may use the list's change option; the list test switches to user 2 to get the
        // refusal.
        session.USER_CODE = 1;
    }
    ScriptedPrompter prompter;
    // The context refers to the fixture's session rather than a copy, so a test can change the
    // user or read CANCELLED while a window is open.
    ui::WindowContext ctx() { return {*db, session, prompter, &history, nullptr}; }
    tova::ui::FieldHistory history;
};

// One form goes through a refused OK and then an accepted one, so the values typed before the
// refusal must survive it.
TEST_F(CapturedWindows, TheCaptureFormRecalculatesAndSavesTheSale) {
    auto c = ctx();
    store::File<rec::QLOANS> sale(*db);
    ui::CapturedSaleForm form(c, sale, tova::ui::Request::Insert);
    ASSERT_TRUE(form.start());
    form.show();
    EXPECT_EQ(form.accessibleName(), "Form QLoans");
    EXPECT_EQ(form.entry("CLIENT_ID")->text(), "0010000001") << "the current client";

    typeInto(form.entry("PURCHASE"), "1150.00");
    typeInto(form.entry("DEPOSIT"), "100.00");
    typeInto(form.initFee(), "115.00");
    typeInto(form.handFee(), "57.50");
    form.optIns()->clear();
    // Real key events are sent here because setText would bypass the handling of typed characters.
    // The comma must end up as a decimal point: 2300 cents are read back from the store below.
    QTest::keyClicks(form.optIns(), "23,00");   // a decimal comma, as clerks type it
    EXPECT_EQ(form.entry("LOAN_GRANTED")->text().trimmed(), "900.00");
    // The 22.50 is the VAT inside the two fees: 15.00 out of 115.00 and 7.50 out of 57.50.
    EXPECT_EQ(form.entry("VAT")->text().trimmed(), "22.50");

    form.okButton()->click();   // nothing else typed yet
    EXPECT_EQ(prompter.last().title, "Invoice No Error");
    // focusWidget gives the child that last took the focus within the form, so this works even
    // when the offscreen window is not the active one.
    EXPECT_EQ(form.focusWidget(), form.entry("INVNO"));
    EXPECT_EQ(session.CANCELLED, kCancelled);
    EXPECT_TRUE(allRows<rec::QLOANS>().empty());

    typeInto(form.entry("INVNO"), "P-1187");
    typeInto(form.entry("LOAN_DATE"), "06/01/2025");
    typeInto(form.entry("LOAN_NO"), "3");
    typeInto(form.entry("WRITEOFF_AMOUNT"), "3");
    typeInto(form.entry("INTEREST_RATE"), "25");
    typeInto(form.entry("INTEREST_AMOUNT"), "200.00");
    typeInto(form.entry("INSURANCE_AMOUNT"), "90.00");
    form.firstAmount()->clear();
    QTest::keyClicks(form.firstAmount(), "400,00");
    form.lastAmount()->setText("410.00");
    // Dates are typed day first, so this is 5 January, one day before the loan date of 6 January.
    // The message comes on leaving the field, before OK is pressed.
    typeInto(form.firstDate(), "05/01/2025");
    EXPECT_EQ(prompter.last().text, "Repay Date cannot be earlier than Purchase Date");
    typeInto(form.firstDate(), "31/01/2025");
    // Earlier steps have already shown messages, so the count is taken here to prove that the
    // second OK adds none.
    const auto shown = prompter.shown.size();
    form.okButton()->click();
    EXPECT_EQ(prompter.shown.size(), shown) << prompter.last().text;
    EXPECT_EQ(form.response(), tova::ui::Response::Completed);
    EXPECT_EQ(session.CANCELLED, kNotCancelled);

    const auto q = allRows<rec::QLOANS>();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(cents(q[0].OPT_INS), 2300);
    // The fee was typed as 115.00 with VAT and is stored without it, as 100.00.
    EXPECT_EQ(cents(q[0].INIT_FEE), 10000);
    EXPECT_EQ(allRows<rec::SCHEDULE>().size(), 3u);
    EXPECT_EQ(allRows<rec::LOANS>().size(), 1u);
    EXPECT_EQ(allRows<rec::TRANSACT>().size(), 1u);
}

// The whole script is queued before the list opens, since the call that opens it returns only once
// the list is closed. What must hold afterwards is checked below that call.
TEST_F(CapturedWindows, TheListGuardsChangeAndDeleteAndOpensBalanceWindowsSideBySide) {
    // A quotation in the list.
    store::File<rec::QLOANS> quotation(*db);
    quotation.clear();
    quotation.rec.CLIENT_ID = session.CLIENT_ID;
    quotation.rec.LOAN_NO = 1;
    quotation.rec.LOAN_TYPE = "Short Term";
    quotation.rec.EXPIRE_DATE = ymd(2025, 3, 15);
    ASSERT_TRUE(quotation.add());

    session.USER_CODE = 2;
    auto c = ctx();
    // A QPointer turns null when its widget is destroyed, so a window that closed itself can still
    // be asked about.
    std::vector<QPointer<QWidget>> balances;
    onModal([&](QWidget* w) {
        auto* list = qobject_cast<tova::ui::BrowseWindow*>(w);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), "Browse the Loans file");
        EXPECT_EQ(list->insertButton()->text(), "&Insert Normal Old Loans");

        // The user's right is checked before the kind of sale: user 2 gets the authorization
        // message, and user 1, on the same row, gets as far as the quotation refusal.
        list->changeButton()->click();
        EXPECT_EQ(prompter.texts().back(), "Edit Error: You are not authorized to use this option");
        session.USER_CODE = 1;
        list->changeButton()->click();
        EXPECT_EQ(prompter.texts().back(),
                  "Edit Error: Only a captured existing sale can be changed here.|This sale is a quotation or a cash sale.");
        list->deleteButton()->click();
        EXPECT_EQ(prompter.texts().back(), "Invalid Request: This form cannot be used to delete a record");

        QPushButton* insertBalance = nullptr;
        for (auto* b : list->findChildren<QPushButton*>())
            if (b->text() == "Insert Outstanding Balance Only") insertBalance = b;
        ASSERT_NE(insertBalance, nullptr);
        // A modal window would hold up the first click until it was closed, so two clicks in a row
        // also show that these windows do not block.
        insertBalance->click();
        insertBalance->click();
        ASSERT_EQ(balances.size(), 2u);
        auto* first = static_cast<ui::OutBalWindow*>(balances[0].data());
        auto* second = static_cast<ui::OutBalWindow*>(balances[1].data());
        EXPECT_TRUE(first->isVisible() && second->isVisible());
        EXPECT_FALSE(first->isModal());

        // The second window is filled in while the first still waits.
        typeInto(second->entry("CLIENT_ID"), "0010000001");
        typeInto(second->entry("LOAN_NO"), "4");
        // The refusal leaves the window open with its entries, so only the balance has to be
        // added. A negative balance such as -80.00 is accepted.
        second->okButton()->click();
        EXPECT_EQ(prompter.texts().back(), "Outstanding Balance Error: Please enter the Outstanding Balance");
        typeInto(second->entry("LOAN_GRANTED"), "-80.00");
        second->okButton()->click();
        // The null test must come first, because the window may already be deleted after OK; the
        // raw pointer is not used again for the same reason.
        EXPECT_TRUE(balances[1].isNull() || !balances[1]->isVisible()) << "it closes itself after OK";

        typeInto(first->entry("CLIENT_ID"), "0010000001");
        typeInto(first->entry("LOAN_NO"), "4");
        typeInto(first->entry("LOAN_GRANTED"), "1500.00");
        // Number 4 was free when this window opened and was taken by the other one since, so the
        // check has to look at the store when OK is pressed.
        first->okButton()->click();
        EXPECT_EQ(prompter.texts().back(),
                  "Loan No Error: This client already has a sale with this number.|Please enter another Loan No");
        typeInto(first->entry("LOAN_NO"), "5");
        first->okButton()->click();
        insertBalance->click();   // a third window, left open
        list->closeButton()->click();
    });
    ui::Browse_QLoans(c, &balances);
    QApplication::processEvents();
    ASSERT_EQ(balances.size(), 3u);
    ASSERT_FALSE(balances[2].isNull()) << "an open window outlives the list";
    EXPECT_TRUE(balances[2]->isVisible());
    // Closed here so that the window does not outlive the fixture members its context refers to.
    balances[2]->close();
    QApplication::processEvents();

    const auto sales = allRows<rec::QLOANS>();
    ASSERT_EQ(sales.size(), 3u) << "the quotation stays; two balances were captured";
    const auto loans = allRows<rec::LOANS>();
    ASSERT_EQ(loans.size(), 2u);
    // The second window saved first, as loan 4 with -80.00; the first followed as loan 5 with
    // 1500.00. The third window was closed without OK and added nothing.
    EXPECT_EQ(cents(loans[0].LOAN_GRANTED), -8000);
    EXPECT_EQ(cents(loans[1].LOAN_GRANTED), 150000);
}

}  // namespace
}  // namespace tova::origination
