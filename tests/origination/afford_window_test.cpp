// The affordability and quotation window and the employment-date prompt, driven offscreen:
// what is typed reaches the form model, Generate fills the list, OK appears only once the
// generated schedule is confirmed, and OK saves the quotation.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "core/ui_support.h"
#include "dictionary/money.h"
#include "origination/loan_store_fixture.h"
#include "origination/ui/afford_window.h"
#include "platform/prompter.h"
#include "platform/report_output.h"

namespace tova::origination {
namespace {

using testing::ymd;

using core::testing::app;

// Setting a text from code does not make Qt emit editingFinished, so the signal is sent by hand,
// as if the clerk had left the field. A missing entry ends this helper only, and the test goes on.
void type(QLineEdit* entry, const QString& text) {
    ASSERT_NE(entry, nullptr);
    entry->setText(text);
    Q_EMIT entry->editingFinished();
}

// Supplies the repo rate without which the form does not open, and the VAT rate. The client has no
// income or expenses added here, so the tests start from an empty budget.
class AffordWindowTest : public testing::LoanStoreTest {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is made.
        app();
        LoanStoreTest::SetUp();
        store::File<rec::BDETAL> branch(*db);
        branch.clear();
        branch.rec.REPORATE = 7;
        ASSERT_TRUE(branch.add());
        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.VATRATE = 15;
        ASSERT_TRUE(config.add());
    }
};

// The schedule's totals line: "Totals" under "Date" and each total under the column it adds
// up ("Init Fee" to "Repay"), also after the columns are widened.
TEST_F(AffordWindowTest, TotalsStandUnderTheirColumns) {
    ScriptedPrompter prompter;
    AffordForm form(*db, session, prompter);
    // The date is set beforehand, so the function passed to open has nothing to do.
    session.EMP_DATE = ymd(2020, 6, 1);
    ASSERT_TRUE(form.open([](Session&) {}));
    report::RecordingReportOutput output;
    ui::AffordWindow w(form, output, {});
    w.resize(1300, 740);
    w.show();
    QWidget* sales = w.scheduleList()->parentWidget();
    // The page with the list must be the current tab and the events processed, or the positions
    // measured below would be those of widgets not yet laid out.
    w.findChild<QTabWidget*>()->setCurrentWidget(sales);
    QApplication::processEvents();
    QTableWidget* list = w.scheduleList();
    const QHeaderView* header = list->horizontalHeader();
    // Tells which column lies under the middle of a widget. The point goes through screen
    // coordinates into the list's viewport, because the total and the list have different parents
    // and the header counts its positions from the viewport's edge.
    auto columnUnder = [&](QWidget* cell) {
        const int middle = list->viewport()->mapFromGlobal(cell->mapToGlobal(QPoint(cell->width() / 2, 0))).x();
        return header->logicalIndexAt(middle);
    };
    const std::pair<const char*, int> totals[] = {{"TOT_INIT_FEE", 2}, {"TOT_MTH_FEE", 3}, {"TOT_INSURANCE", 4},
                                                  {"TOT_OPT_INS", 5},  {"TOT_HAND_FEE", 6}, {"TOT_INTEREST", 7},
                                                  {"TOT_VAT", 8},      {"TOT_REPAY", 9}};
    // The first round measures the columns as they are. The second widens column 1, which lies
    // left of the totals, so every total has to move 40 pixels with its column.
    for (int widen : {0, 40}) {
        SCOPED_TRACE(widen);
        if (widen) list->setColumnWidth(1, list->columnWidth(1) + widen);
        QApplication::processEvents();
        for (const auto& [name, column] : totals) EXPECT_EQ(columnUnder(w.shown(name)), column) << name;
        // The caption is looked up by its text; the assertion below stops the test if there is no
        // such label.
        QLabel* caption = nullptr;
        for (auto* l : w.findChildren<QLabel*>())
            if (l->text() == "Totals") caption = l;
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(columnUnder(caption), 0);
    }
}

TEST_F(AffordWindowTest, TypedSaleIsGeneratedConfirmedAndSaved) {
    ScriptedPrompter prompter;
    AffordForm form(*db, session, prompter);
    session.EMP_DATE = 0;
    // No employment date is known, so the function stands in for the prompt and enters one. The
    // end of this test checks that it reached the client's row.
    ASSERT_TRUE(form.open([](Session& s) { s.EMP_DATE = ymd(2020, 6, 1); }));
    report::RecordingReportOutput output;
    ui::AffordWindow w(form, output, {});
    EXPECT_EQ(w.windowTitle(), "Update the Affact File");
    EXPECT_EQ(w.shown("LOC:CLIENT_ID")->text(), "0010000001");
    EXPECT_EQ(w.entry("LOC:TERM")->text(), "18");
    EXPECT_EQ(w.entry("LOC:INT_RATE12")->text(), "25.40");
    EXPECT_EQ(w.choice("LOC:METH_REPAY")->currentText(), "Cash collection - office");

    type(w.entry("LOC:PAYSLIP_DATE"), "28/02/2025");
    type(w.entry("LOC:A_TOT"), "12000.00");
    type(w.entry("LOC:J_TOT"), "2000.00");
    // The comma that groups thousands is removed before comparing. The value is 12000 - 2000 =
    // 10000.
    EXPECT_EQ(w.shown("LOC:T_TOT")->text().remove(','), "10000.00");
    EXPECT_EQ(w.lightOf(0), "Green");
    type(w.entry("LOC:PURCHASE"), "5750.00");
    type(w.entry("LOC:CASHDEP"), "750.00");
    type(w.entry("LOC:HAND_FEE"), "115.00");
    type(w.entry("LOC:TERM"), "3");
    EXPECT_EQ(w.entry("LOC:LOAN_AMOUNT")->text().remove(','), "5000.00");
    EXPECT_EQ(w.entry("LOC:INIT_FEE")->text(), "500.00");
    EXPECT_EQ(w.shown("LOC:OPT_INS")->text(), "300.00");

    w.confirm()->click();  // before Generate
    EXPECT_EQ(prompter.last().text, "You did not hit the GENERATE Button");
    // Either the box is unticked or OK is hidden; the test leaves open which of the two the window
    // does after a tick that came too early.
    EXPECT_FALSE(w.confirm()->isChecked() && w.okButton()->isVisibleTo(&w));

    w.generateButton()->click();
    ASSERT_EQ(w.scheduleList()->rowCount(), 3);
    // Row 2 is the third and last instalment, and column 9 is the one the repayment total stands
    // under.
    EXPECT_EQ(w.scheduleList()->item(2, 9)->text().remove(','), "1208.39");
    EXPECT_EQ(w.entry("PAY_MONTHLY")->text().remove(','), "2554.00");
    EXPECT_EQ(w.shown("TOT_REPAY")->text().remove(','), "6316.39");
    EXPECT_EQ(w.lightOf(1), "Green");

    // A click toggles the box, and the early tick may have left it in either state. Clicking
    // without looking could take the confirmation away.
    if (!w.confirm()->isChecked()) w.confirm()->click();
    // The window is never shown in this test, so isVisible would be false for all its parts.
    // isVisibleTo asks whether the button would appear once the window does.
    EXPECT_TRUE(w.okButton()->isVisibleTo(&w));
    EXPECT_EQ(w.shown("LOC:LS_APPLICANT")->text(), "Approved");

    // Leaving an entry unchanged keeps the schedule; a new term takes the confirmation back
    // and empties the list.
    Q_EMIT w.entry("LOC:TERM")->editingFinished();
    Q_EMIT w.entry("LOC:PURCHASE")->editingFinished();
    EXPECT_TRUE(w.okButton()->isVisibleTo(&w));
    type(w.entry("LOC:TERM"), "4");
    EXPECT_FALSE(w.okButton()->isVisibleTo(&w));
    EXPECT_FALSE(w.confirm()->isChecked());
    EXPECT_EQ(w.scheduleList()->rowCount(), 0);
    type(w.entry("LOC:TERM"), "3");
    w.generateButton()->click();
    // The new term has unticked the box, as checked above, so a single click confirms the new
    // schedule.
    w.confirm()->click();
    ASSERT_TRUE(w.okButton()->isVisibleTo(&w));

    w.okButton()->click();
    EXPECT_TRUE(w.saved());
    const auto quotations = allRows<rec::QLOANS>();
    ASSERT_EQ(quotations.size(), 1u);
    EXPECT_EQ(cents(quotations[0].LOAN_GRANTED), cents(5000));
    EXPECT_EQ(output.previewed.size(), 1u);
    const auto clients = allRows<rec::CLIENT>();
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0].DATE_EMPLOYED, ymd(2020, 6, 1)) << "the employment date asked at open";
}

// Typing a new price and pressing Enter tells the clerk once that the fee is at its maximum.
TEST_F(AffordWindowTest, ANewPriceTellsTheFeeCapOnce) {
    ScriptedPrompter prompter;
    AffordForm form(*db, session, prompter);
    ASSERT_TRUE(form.open([](Session& s) { s.EMP_DATE = ymd(2020, 6, 1); }));
    report::RecordingReportOutput output;
    ui::AffordWindow w(form, output, {});
    w.show();
    QLineEdit* price = w.entry("LOC:PURCHASE");
    ASSERT_NE(price, nullptr);
    // Types with real key events, unlike the type helper, because the test is about what Return
    // sets off in the field. The old text is deleted first, or the new digits would be mixed with
    // it.
    auto keyIn = [&](const QString& text) {
        price->setFocus();
        price->selectAll();
        price->del();
        QTest::keyClicks(price, text);
        QTest::keyClick(price, Qt::Key_Return);
    };
    // The first price already brings the fee to its maximum and its message is discarded. The
    // second has to give exactly one message, although the fee stays at 1050.
    keyIn("12000");
    prompter.shown.clear();
    keyIn("13000");
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Initiation Fee Error: Initiation Fee cannot exceed 1050"});
    EXPECT_EQ(w.entry("LOC:INIT_FEE")->text().remove(','), "1050.00");
}

TEST_F(AffordWindowTest, SaleAmountsAreTypedWithADecimalComma) {
    ScriptedPrompter prompter;
    AffordForm form(*db, session, prompter);
    ASSERT_TRUE(form.open([](Session& s) { s.EMP_DATE = ymd(2020, 6, 1); }));
    report::RecordingReportOutput output;
    ui::AffordWindow w(form, output, {});
    w.show();
    // A widget has the keyboard focus only in the active window, so the hasFocus check at the end
    // depends on this.
    ASSERT_TRUE(core::testing::activate(&w));
    w.tabs()->setCurrentIndex(1);
    QLineEdit* purchase = w.entry("LOC:PURCHASE");
    // Tab moves the focus on, which is what makes the field hand its text to the form.
    auto typeAndLeave = [&](const char* text) {
        purchase->setFocus();
        purchase->selectAll();
        QTest::keyClicks(purchase, text);
        QTest::keyClick(purchase, Qt::Key_Tab);
    };

    typeAndLeave("8000,50");
    EXPECT_EQ(cents(form.quotation().PURCHASE), 800050);
    EXPECT_EQ(w.entry("LOC:LOAN_AMOUNT")->text().remove(','), "8000.50");

    prompter.shown.clear();
    // The comma that made 8000.50 with two digits behind it is refused with three, so the text
    // turns into neither 1.00 nor 1000.00.
    typeAndLeave("1,000");
    ASSERT_EQ(prompter.texts().size(), 1u);
    EXPECT_EQ(prompter.texts()[0], "Update the Affact File: Incl Purchase Price: \"1,000\" is not a valid amount.");
    EXPECT_EQ(cents(form.quotation().PURCHASE), 800050) << "a refused text changes nothing";
    EXPECT_TRUE(purchase->hasFocus()) << "the refusal keeps the clerk in the field";
}

// An income or an expense is never negative: its line refuses a minus at the field; the
// totals worked out from the lines still show one.
TEST_F(AffordWindowTest, IncomeAndExpenseLinesRefuseAMinus) {
    ScriptedPrompter prompter;
    AffordForm form(*db, session, prompter);
    ASSERT_TRUE(form.open([](Session& s) { s.EMP_DATE = ymd(2020, 6, 1); }));
    report::RecordingReportOutput output;
    ui::AffordWindow w(form, output, {});
    w.show();
    struct Case {
        const char *line, *caption;
        // A pointer to the quotation's member, so one loop can check a different field for each
        // line.
        double Quotation::*value;
    };
    const Case cases[] = {
        {"LOC:A_TOT", "Basic monthly salary as on Payslip", &Quotation::A_TOT},
        {"LOC:B_TOT", "Regular allowances/bonusses/overtime (Monthly)", &Quotation::B_TOT},
        {"LOC:E_TOT", "Micro - and other loans", &Quotation::E_TOT},
        {"LOC:X_TOT", "Credit Card", &Quotation::X_TOT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A valid amount goes in first. Without it, an unchanged value after the refusal could not
        // be told from a line that was never filled.
        type(w.entry(c.line), "300");
        EXPECT_EQ(cents(form.quotation().*c.value), 30000);
        prompter.shown.clear();
        type(w.entry(c.line), "-5");
        EXPECT_EQ(prompter.texts(),
                  std::vector<std::string>{"Update the Affact File: " + std::string(c.caption) + ": \"-5\" is not a valid amount."});
        EXPECT_EQ(cents(form.quotation().*c.value), 30000) << "a refused text changes nothing";
    }
    // Expenses above the income: the disposable income shows its minus.
    type(w.entry("LOC:A_TOT"), "100");
    // The amounts accepted in the loop are still there: 100 + 300 of income against 300 + 300 of
    // expenses makes -200.00.
    EXPECT_TRUE(w.findChild<QLabel*>("LOC:T_TOT")->text().contains('-'));
}

TEST_F(AffordWindowTest, EmploymentDatePromptRefusesABlankDate) {
    // The prompt opens with the session's date filled in. With a blank date OK gives a message and
    // the dialog is not accepted; with a valid one it is accepted and the session receives the
    // date.
    ScriptedPrompter prompter;
    session.EMP_DATE = ymd(2025, 3, 10);
    ui::EmpDateWindow w(session, prompter);
    EXPECT_EQ(w.windowTitle(), "Action Date");
    EXPECT_EQ(w.date()->text(), "10/03/2025");
    w.date()->setText("");
    w.okButton()->click();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Date Error: Please enter an Employemnt Date"});
    EXPECT_EQ(w.result(), QDialog::Rejected);
    w.date()->setText("01/06/2020");
    w.okButton()->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(session.EMP_DATE, ymd(2020, 6, 1));
}

}  // namespace
}  // namespace tova::origination
