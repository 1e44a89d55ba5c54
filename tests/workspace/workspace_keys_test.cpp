// The client workspace from the keyboard: a key tab chosen with its hot key takes the typing
// into its locator; "&Outstanding Sales" runs Outstanding through the action table.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "workspace/ui/client_workspace.h"
#include "workspace/ui/selling_actions.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

using ui::ClientWorkspace;

class WorkspaceKeysTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
    }
    core::ui::WindowContext context() { return core::ui::WindowContext{*db, session, prompter, nullptr, nullptr}; }
};

// Alt+S chooses "By &Surname" (the hot key is shared with "&Sales": a second press moves on
// to it and a third comes back); the letters typed next find the client.
TEST_F(WorkspaceKeysTest, KeyTabTakesTheTypingIntoItsLocator) {
    addClient("0010000001", "Abrahams");
    addClient("0010000002", "Botha");
    addClient("0010000003", "Cele");
    auto ctx = context();
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    for (int press = 0; press < 3 && window.tabs()->currentIndex() != ClientWorkspace::SurnameTab; ++press)
        QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(window.tabs()->currentIndex(), ClientWorkspace::SurnameTab);
    QWidget* typing = QApplication::focusWidget();
    ASSERT_NE(typing, nullptr);
    EXPECT_EQ(typing->objectName(), "locator1");
    QTest::keyClicks(typing, "Bo");
    ASSERT_TRUE(window.clients()->currentAs<rec::CLIENT>());
    EXPECT_EQ(window.clients()->currentAs<rec::CLIENT>()->SURNAME.str(), "Botha");

    // "By &Client No" the same way, by its own hot key.
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    if (window.tabs()->currentIndex() != ClientWorkspace::ClientNoTab) QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(window.tabs()->currentIndex(), ClientWorkspace::ClientNoTab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "locator0");
    window.close();
}

// The button is enabled once the selling actions are registered, and lists the highlighted
// client's loans that still owe money.
TEST_F(WorkspaceKeysTest, OutstandingSalesRunsOutstanding) {
    const tova::ui::ProcedureTable table({ui::sellingActions()});
    addClient("0010000001", "Abrahams");
    addLoan("0010000001", 1, [](rec::LOANS& l) {
        l.LOAN_GRANTED = 500;
        l.AMOUNT_REPAID = 100;
    });
    addLoan("0010000001", 2, [](rec::LOANS& l) {
        l.LOAN_GRANTED = 300;
        l.AMOUNT_REPAID = 300;
    });
    auto ctx = context();
    ctx.procedures = &table;
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    window.show();
    window.tabs()->setCurrentIndex(window.quotationTab());
    QPushButton* button = window.button("?OUTSTAND");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QString title;
    QStringList shown;
    whenModal([&](QWidget* w) {
        title = w->windowTitle();
        auto* list = w->findChild<QTableWidget*>("?QUE:LOAN_NO");
        if (list)
            for (int r = 0; r < list->rowCount(); ++r) shown << list->item(r, 0)->text() + " " + list->item(r, 1)->text();
        w->findChild<QPushButton*>("?OKBUTTON")->click();
    });
    window.press("?OUTSTAND");
    EXPECT_EQ(title, "Outstanding Loans");
    EXPECT_EQ(shown, QStringList{"1 R400.00"});
    window.close();
}

}  // namespace
}  // namespace tova::workspace::testing
