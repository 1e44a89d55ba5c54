// Query and Reverse Query from the client workspace on the demo folder: after the routine,
// the workspace's lists show the loan as it now stands, without the clerk changing tab.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <string>
#include <vector>

#include "core/rights.h"
#include "installed_program.h"
#include "store/file.h"
#include "workspace/client_panel.h"
#include "support/modal_window.h"
#include "workspace/ui/client_workspace.h"

namespace tova::app {
namespace {

using workspace::ui::ClientWorkspace;

// The buttons of the two questions the workspace asks: which routine, then "Yes".
constexpr int kQueryWriteOff = 8;     // "&Bad|&Del Sale|&Del Tran|Re&fund|&Repo|&Disc|&S B X-Off|&X-Off"
constexpr int kReverseWriteOff = 6;   // "&Bad|Re&f|&Repo|&Disc|&S B X-Off|&X-Off"
constexpr int kYes = 1;

class WorkspaceQueries : public InstalledProgram {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openProgram("workspace-queries", kBusinessDay));
        session.fixedToday = kBusinessDay;
        ASSERT_NO_FATAL_FAILURE(logInAsFirstUser());
        registerProcedures(procedures, program());
    }

    // Presses `control` on the highlighted sale, answering the loan prompt with the sale's
    // number and the questions with `answers`.
    void pressOnSale(ClientWorkspace& window, const char* control, std::vector<int> answers) {
        const auto sale = window.sales()->currentAs<rec::LOANS>();
        ASSERT_TRUE(sale);

        for (int a : answers) prompter.answer(a);
        tova::test::whenModal([loanNo = sale->LOAN_NO](QWidget* w) {
            auto* loan = w->findChild<QLineEdit*>("?GLO:LOAN_NO");
            ASSERT_TRUE(loan) << w->objectName().toStdString();
            loan->setText(QString::number(loanNo));
            for (auto* b : w->findChildren<QPushButton*>())
                if (b->isDefault()) b->click();
        });
        window.press(control);
    }

    const DayNumber kBusinessDay = dayNumber(2026, 12, 8);
};

TEST_F(WorkspaceQueries, TheSalesTabShowsTheLoanAsTheRoutineLeftIt) {
    tova::ui::WindowContext wc{db(), session, prompter};
    wc.settings = &settings();
    wc.procedures = &program().procedures;
    ClientWorkspace window(wc, workspace::Workspace::Full);
    window.start();
    window.show();
    // A written-off client is handed over and inactive: the list shows inactive clients too,
    // so that the client stays highlighted (as a clerk ticks "Inactive" to follow it).
    window.inactiveBox()->setChecked(true);
    window.tabs()->setCurrentIndex(window.salesTab());
    ASSERT_GT(window.sales()->rowCount(), 0);
    window.sales()->setCurrentRow(0);
    const std::string client = window.sales()->currentAs<rec::LOANS>()->CLIENT_ID.str();
    const int status = 10;   // "Stat"
    auto shownStatus = [&] { return window.sales()->model().text(0, status).toStdString(); };
    ASSERT_EQ(shownStatus(), "");

    struct Step {
        const char* control;
        std::vector<int> answers;
        std::string status;   // the sale's status as the list shows it afterwards
        bool owing;           // the panel's balance counts the loan (a live loan)
        bool reallocates;     // the routine re-splits the payments (and says which loan)
    };
    const Step steps[] = {
        {"?QUERY", {kQueryWriteOff, kYes}, "XOF", false, false},
        {"?REVQUERY", {kReverseWriteOff, kYes}, "", true, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.control);
        const auto before = prompter.shown.size();
        ASSERT_NO_FATAL_FAILURE(pressOnSale(window, step.control, step.answers));
        // The questions were answered as scripted, and the routine did its work (the
        // reversal's re-allocation says which loan it re-spread; the write-off leaves the
        // payments' split as it is and says nothing more).
        if (step.reallocates) {
            ASSERT_GT(prompter.shown.size(), before + step.answers.size()) << prompter.texts().back();
            EXPECT_EQ(prompter.texts()[before + step.answers.size()], ": Client " + client + "  Loan# 1");
        } else {
            EXPECT_EQ(prompter.shown.size(), before + step.answers.size()) << prompter.texts().back();
        }
        EXPECT_EQ(window.tabs()->currentIndex(), window.salesTab());
        EXPECT_EQ(window.sales()->currentAs<rec::LOANS>()->CLIENT_ID.str(), client);
        EXPECT_EQ(shownStatus(), step.status);
        const auto computed = workspace::Compute_Client_Balance(db(), client, workspace::Workspace::Full);
        ASSERT_TRUE(computed.isDone());
        const double balance = computed.value();
        EXPECT_EQ(balance > 0, step.owing) << balance;
        ASSERT_TRUE(window.panel().balance.has_value());
        EXPECT_DOUBLE_EQ(*window.panel().balance, balance);
    }
}

}  // namespace
}  // namespace tova::app
