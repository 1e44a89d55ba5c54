// The cash sale and lay-bye deposit forms, driven offscreen: what is typed reaches the
// postings, and a refusal keeps the form open on its field.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/ui_support.h"
#include "dictionary/money.h"
#include "origination/loan_store_fixture.h"
#include "origination/ui/selling_windows.h"
#include "platform/prompter.h"
#include "support/modal_window.h"
#include "ui/window_fit.h"

namespace tova::origination {
namespace {

using testing::ymd;

using core::testing::app;

class SellingWindows : public testing::LoanStoreTest {
protected:
    void SetUp() override {
        app();
        LoanStoreTest::SetUp();
    }
};

TEST_F(SellingWindows, CashSaleForm) {
    ScriptedPrompter prompter;
    ui::CashSaleWindow w(*db, session, prompter, ymd(2025, 3, 14));
    EXPECT_EQ(w.windowTitle(), "Update Cash Sales");
    EXPECT_EQ(w.date()->text(), "14/03/2025") << "the date asked before the form";
    w.description()->setPlainText("Kettle");
    w.purchase()->setText("575.00");
    w.discount()->setText("25.00");
    w.handlingFee()->setText("57.50");
    EXPECT_EQ(w.subTotal()->text(), "607.50");
    EXPECT_EQ(w.amountPaid()->text(), "607.50");

    w.okButton()->click();  // no invoice number yet
    EXPECT_FALSE(w.saved());
    EXPECT_EQ(prompter.last().title, "Invoice No Error");
    EXPECT_TRUE(allRows<rec::QLOANS>().empty());

    w.invoiceNo()->setText("INV77");
    w.receiptNo()->setText("R500");
    w.okButton()->click();
    EXPECT_TRUE(w.saved());
    const auto loans = allRows<rec::LOANS>();
    ASSERT_EQ(loans.size(), 1u);
    EXPECT_EQ(cents(loans[0].LOAN_GRANTED), 55000) << "amount paid less the fee (50.00) and its VAT";
    EXPECT_EQ(loans[0].LOAN_DATE, ymd(2025, 3, 14));
}

TEST_F(SellingWindows, DepositForm) {
    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    session.LOAN_NO = 4;
    session.PRINT_RECEIPT = true;
    ui::DepositWindow w(*db, session, prompter, output);
    EXPECT_EQ(w.windowTitle(), "Make a Deposit");
    EXPECT_EQ(w.saleNo()->text(), "1");
    EXPECT_EQ(w.remarks()->text(), "0010000001 - 4");
    EXPECT_TRUE(w.printReceipt()->isChecked());

    w.acceptButton()->click();  // amount 0
    EXPECT_FALSE(w.saved());
    EXPECT_EQ(prompter.last().text, "Deposit cannot be ZERO");
    EXPECT_TRUE(w.amount()->hasFocus() || !w.isVisible());

    w.amount()->setText("150.00");
    w.receiptNo()->setText("R42");
    w.acceptButton()->click();
    EXPECT_TRUE(w.saved());
    ASSERT_EQ(allRows<rec::SALENO>().size(), 1u);
    EXPECT_EQ(cents(allRows<rec::SALENO>()[0].DEPOSIT), 15000);
    EXPECT_EQ(output.printed.size(), 1u) << "the receipt, straight to the printer";
}

// The form opens on its first field, the description's box. The date's "..." button is a Tab
// stop (the calendar opens from the keyboard with Space), and Enter on the date passes it to
// the next field, so typing on never lands in the date.
TEST_F(SellingWindows, KeyboardOpensOnTheDescriptionAndPassesTheDatesButton) {
    static bool settled = false;  // the program's rules for every window, as the program installs them
    if (!settled) tova::ui::settleEveryWindow(app()), settled = true;
    ScriptedPrompter prompter;
    ui::CashSaleWindow w(*db, session, prompter, ymd(2025, 3, 14));
    w.show();
    ASSERT_TRUE(test::activate(&w));
    EXPECT_EQ(QApplication::focusWidget(), w.description()) << "the form opens on its first field";
    w.date()->setFocus();
    QTest::keyClick(w.date(), Qt::Key_Tab);
    auto* dots = qobject_cast<QToolButton*>(QApplication::focusWidget());
    ASSERT_NE(dots, nullptr) << "Tab from the date reaches its button";
    EXPECT_EQ(dots->text(), "...");
    w.date()->setFocus();
    QTest::keyClick(w.date(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), w.date());
    EXPECT_EQ(qobject_cast<QToolButton*>(QApplication::focusWidget()), nullptr) << "Enter passes the button";
    EXPECT_EQ(w.date()->text(), "14/03/2025");
}

// The amounts of both forms typed as a clerk types them: a decimal comma is the point, and
// a thousands group is refused at the field, naming it.
TEST_F(SellingWindows, AmountsTypedWithADecimalComma) {
    ScriptedPrompter prompter;
    {
        ui::CashSaleWindow w(*db, session, prompter, ymd(2025, 3, 14));
        w.description()->setPlainText("Kettle");
        w.invoiceNo()->setText("INV78");
        w.receiptNo()->setText("R501");
        w.purchase()->selectAll();
        QTest::keyClicks(w.purchase(), "1,000");
        w.okButton()->click();
        EXPECT_FALSE(w.saved());
        EXPECT_EQ(prompter.texts().back(),
                  "Update Cash Sales: Incl Purchase Price: \"1,000\" is not a valid amount.");
        w.purchase()->selectAll();
        QTest::keyClicks(w.purchase(), "84,50");
        EXPECT_EQ(w.amountPaid()->text(), "84.50");
        w.okButton()->click();
        EXPECT_TRUE(w.saved());
        const auto loans = allRows<rec::LOANS>();
        ASSERT_EQ(loans.size(), 1u);
        EXPECT_EQ(cents(loans[0].LOAN_GRANTED), 8450);
    }
    {
        report::RecordingReportOutput output;
        session.LOAN_NO = 4;
        ui::DepositWindow w(*db, session, prompter, output);
        w.receiptNo()->setText("R43");
        w.amount()->selectAll();
        QTest::keyClicks(w.amount(), "8,4,5");
        w.acceptButton()->click();
        EXPECT_FALSE(w.saved());
        EXPECT_EQ(prompter.texts().back(), "Make a Deposit: Payment Amount: \"8,4,5\" is not a valid amount.");
        w.amount()->selectAll();
        QTest::keyClicks(w.amount(), "84,50");
        w.acceptButton()->click();
        EXPECT_TRUE(w.saved());
        const auto sales = allRows<rec::SALENO>();
        ASSERT_FALSE(sales.empty());
        EXPECT_EQ(cents(sales.back().DEPOSIT), 8450);
    }
}

}  // namespace
}  // namespace tova::origination
