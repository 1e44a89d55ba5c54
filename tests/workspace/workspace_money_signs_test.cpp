// The client workspace's lists and amount texts show a negative amount with its minus sign,
// also in the columns whose picture has none ("n_10.2"): a write-off of a loan in credit, a
// lay-bye refund and a sale's negative total read as what they are, not as money owed or paid.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <string>
#include <vector>

#include "accounts/loan_account.h"
#include "accounts/write_offs.h"
#include "workspace/quotation_actions.h"
#include "workspace/ui/client_workspace.h"
#include "workspace/ui/record_list.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

using ui::ClientWorkspace;
using ui::RecordList;

class WorkspaceMoneySignsTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
        session.END_DATE = session.today();
    }
    core::ui::WindowContext context() { return core::ui::WindowContext{*db, session, prompter, nullptr, nullptr}; }

    // Each row of a list as its texts in the columns named, joined by " | ".
    static std::vector<std::string> cells(RecordList* list, const std::vector<int>& columns) {
        std::vector<std::string> rows;
        for (int r = 0; r < list->rowCount(); ++r) {
            std::string row;
            for (int c : columns) row += (row.empty() ? "" : " | ") + list->model().text(r, c).toStdString();
            rows.push_back(row);
        }
        return rows;
    }
};

// Client 0010000002 paid 1,200.00 on a sale of 1,000.00 and its loan, 200.00 in credit, was
// written off: the write-off's hidden payment and its "Admin" row carry -200.00.
TEST_F(WorkspaceMoneySignsTest, AWriteOffOfALoanInCreditShowsMinusTwoHundred) {
    addClient("0010000002", "Botha");
    addLoan("0010000002", 1, [](rec::LOANS& l) {
        l.LOAN_GRANTED = 1000;
        l.AMOUNT_REPAID = 1200;
    });
    addTransaction("0010000002", 1, "Loan", 0, 1000);
    addTransaction("0010000002", 1, "Payment", 1200, 0, [](rec::TRANSACT& t) { t.CAPITAL = 1200; });
    session.CLIENT_ID = "0010000002";
    session.LOAN_NO = 1;
    rec::LOANS loan;
    accounts::LoanFigures figures;
    ASSERT_TRUE(accounts::retotalLoan(*db, session, prompter, "0010000002", 1, "Short Term", loan, figures));
    ASSERT_EQ(figures.balance, -20000) << "the loan is in credit";
    session.STATEMENT_BALANCE = -200;
    accounts::ActionContext actions{*db, session, prompter};
    ASSERT_TRUE(accounts::writeOffLoan(actions, accounts::WriteOffKind::WriteOff));

    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    // The write-off made the client inactive: the list shows it with "Inactive" ticked.
    window.findChild<QCheckBox*>("?SHOW_INACTIVE")->click();
    ASSERT_EQ(session.CLIENT_ID, "0010000002");
    ASSERT_EQ(window.sales()->rowCount(), 1);
    // Type, Credit, Debit.
    const auto rows = cells(window.transactions(), {1, 3, 4});
    for (const char* row : {"Payment | -200.00 | 0.00", "Admin | 0.00 | -200.00", "Payment | 1200.00 | 0.00"})
        EXPECT_THAT(rows, ::testing::Contains(std::string(row)));
}

// A lay-bye of 300.00 and 250.00 refunded whole: the refund is -550.00 in the Lay Byes list.
TEST_F(WorkspaceMoneySignsTest, ALayByeRefundShowsMinusFiveHundredAndFifty) {
    addClient("0010000002", "Botha");
    for (double paid : {300.0, 250.0}) addTransaction("0010000002", 4, "LayBye", paid, 0);
    session.CLIENT_ID = "0010000002";
    ASSERT_TRUE(refundLayBye(*db, session, prompter, "0010000002", 4, 550));

    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    // No, Credit.
    const auto rows = cells(window.layByes(), {0, 2});
    for (const char* row : {"4 | 300.00", "4 | 250.00", "4 | -550.00"})
        EXPECT_THAT(rows, ::testing::Contains(std::string(row)));
}

// The sale's totals under its transactions keep their sign in both workspaces: a payment taken
// back as a negative payment leaves a credit total below zero.
TEST_F(WorkspaceMoneySignsTest, TheSaleTotalsKeepTheirSign) {
    addClient("0010000001", "Abrahams");
    addLoan("0010000001", 1, [](rec::LOANS& l) { l.LOAN_GRANTED = 500; });
    addTransaction("0010000001", 1, "Loan", 0, 500);
    addTransaction("0010000001", 1, "Payment", 100, 0);
    addTransaction("0010000001", 1, "Payment", -350, 0);
    session.USER_BRANCH = "001";   // the branch workspace's clients
    for (auto mode : {Workspace::Full, Workspace::Branch}) {
        SCOPED_TRACE(mode == Workspace::Full ? "full" : "branch");
        auto ctx = context();
        ClientWorkspace window(ctx, mode);
        window.start();
        ASSERT_DOUBLE_EQ(window.totalCredit(), -250);
        auto shown = [&window](const char* name) { return window.findChild<QLabel*>(name)->text().trimmed().toStdString(); };
        EXPECT_EQ(shown("TOTAL_CREDIT"), "-250.00");
        EXPECT_EQ(shown("TOTAL_DEBIT"), "500.00");
    }
}

}  // namespace
}  // namespace tova::workspace::testing
