// The Statement button of the client workspace, offscreen: the loan is re-totalled, the
// preview opens with the statement's lines, and Exit prints nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "accounts/account_fixture.h"
#include "accounts/statement_report.h"
#include "accounts/ui/payment_actions.h"
#include "accounts/ui/statement_actions.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "ui/report/report_preview.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

QApplication& statementApp() {
    // The program's one application object, made and deleted by the test environment.
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

class StatementWindow : public testing::AccountTest {
protected:
    void SetUp() override {
        statementApp();
        AccountTest::SetUp();
        updateLoan([](rec::LOANS& l) {
            l.PURCHASE = 1000;
            l.INVNO = "INV0042";
        });
    }
    ScriptedPrompter prompter;
};

TEST_F(StatementWindow, StatementButtonShowsThePreviewOfTheSelectedSale) {
    const tova::ui::ProcedureTable table({statementActions()});
    workspace::ui::WorkspaceActions actions(table, tova::ui::Reach::Workspace), branch(table, tova::ui::Reach::BranchWorkspace);
    ASSERT_NE(branch.find("?STAT"), nullptr);
    EXPECT_TRUE(accountRoutines().count("Calc_Statement_Balance"));
    addCharge(ymd(2017, 6, 15), "Insure", 10);  // stray: deleted by the run

    // The statement opens in a window of its own and the button returns at once: the
    // workspace stays usable while the statement is shown.
    tova::ui::WindowContext a{*db, session, prompter};
    a.sale = loan();
    session.LOAN_NO = 9;  // the highlighted sale decides, not an earlier loan number
    session.CANCELLED = 0;
    EXPECT_EQ((*actions.find("?STAT"))(a), workspace::ui::After::Reset);
    std::string shown;
    tova::ui::ReportPreview* open = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<tova::ui::ReportPreview*>(w); preview && preview->isVisible()) {
            open = preview;
            shown = "pages|" + std::to_string(preview->navigator().pageCount());
        }
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->isModal());
    QPointer<tova::ui::ReportPreview> watch(open);
    open->exitAction()->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());  // closed and gone
    EXPECT_EQ(session.CANCELLED, 0);  // the statement ran on its own copy of the session
    EXPECT_NE(shown.find("|1"), std::string::npos) << shown;
    EXPECT_EQ(session.LOAN_NO, 1);
    EXPECT_DOUBLE_EQ(loan().INSCALC, 20);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(StatementWindow, PagesCarryTheHeaderFiguresAndRunningBalance) {
    NullProgress progress;
    report::RecordingReportOutput output;
    output.choosePrint(true);
    ASSERT_TRUE(Print_Statement(*db, session, prompter, progress, output));
    ASSERT_EQ(output.printed.size(), 1u);
    const std::string page = report::pageText(output.printed[0].pages[0]);
    for (const char* expected : {"Tova Branch Mafikeng", "Invoice #: INV0042", "Mokoena, T",
                                 "Opening Balance: 1100.00", "(Purchase Price + Handling Fee + Initiation Fee)",
                                 "Balance 1242.00", "Now Due 459.00", "Arrears 459.00", "Penalty Interest 0.00",
                                 "Monthly Fee", "1183.00", "TOTALS:", "142.00"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;

    session.LOAN_NO = 3;
    report::RecordingReportOutput none;
    EXPECT_TRUE(Print_Statement(*db, session, prompter, progress, none).isRefused());
    EXPECT_TRUE(none.previewed.empty());
    EXPECT_EQ(prompter.last().title, "Statement Error");
}

}  // namespace
}  // namespace tova::accounts
