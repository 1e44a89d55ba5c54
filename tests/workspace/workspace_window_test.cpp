#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "workspace/ui/client_windows.h"
#include "workspace/ui/client_workspace.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

using ui::ClientWorkspace;

class WorkspaceWindowTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
    }
    core::ui::WindowContext context() { return core::ui::WindowContext{*db, session, prompter, nullptr, nullptr}; }
};

TEST_F(WorkspaceWindowTest, ListsFollowTheHighlightedClient) {
    addClient("0010000001", "Abrahams");
    addClient("0010000002", "Botha");
    addLoan("0010000002", 1, [](rec::LOANS& l) { l.LOAN_GRANTED = 900; });
    addLoan("0010000002", 2, [](rec::LOANS& l) { l.LOAN_GRANTED = 500; });
    addTransaction("0010000002", 2, "Payment", 100, 0);
    addTransaction("0010000002", 2, "Loan", 0, 500);
    addLoan("0010000003", 1);   // another client's sale: never listed

    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    EXPECT_EQ(window.clients()->rowCount(), 2);
    EXPECT_EQ(session.CLIENT_ID, "0010000001");
    EXPECT_EQ(window.sales()->rowCount(), 0);

    window.clients()->moveBy(1);
    EXPECT_EQ(session.CLIENT_ID, "0010000002");
    ASSERT_EQ(window.sales()->rowCount(), 2);
    // The latest sale is under the cursor, with its own transactions.
    EXPECT_EQ(window.sales()->currentAs<rec::LOANS>()->LOAN_NO, 2);
    EXPECT_EQ(window.transactions()->rowCount(), 2);
    EXPECT_DOUBLE_EQ(window.totalCredit(), 100);
    EXPECT_DOUBLE_EQ(window.totalDebit(), 500);
    window.sales()->moveBy(-1);
    EXPECT_EQ(window.transactions()->rowCount(), 0);
}

}  // namespace
}  // namespace tova::workspace::testing
