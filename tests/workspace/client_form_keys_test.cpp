// The client form from the keyboard: Enter goes through every field of every tab before it
// saves, a refused field keeps the focus, and every Tab stop is a control one can see.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "support/modal_window.h"
#include "ui/update_form.h"
#include "workspace/ui/client_windows.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

// What a focus stop is called in the test's messages: its name, or its owner's name and
// its caption (an option of a group).
std::string stopName(const QWidget* w) {
    if (!w) return "(none)";
    if (!w->objectName().isEmpty()) return w->objectName().toStdString();
    std::string name = w->metaObject()->className();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) {
            name = p->objectName().toStdString() + "/" + name;
            break;
        }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) name += " " + b->text().toStdString();
    return name;
}

std::size_t indexOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return names.size();
}

class ClientFormKeysTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
        session.ID_NUMBER = "8001015009087";
    }
    core::ui::WindowContext context() { return core::ui::WindowContext{*db, session, prompter, nullptr, nullptr}; }
};

// Enter in ID Number reaches "Is it a Passport No?", Enter there reaches the date of birth,
// and so on through the Head Office, Financial, Expenses and Remarks tabs; the client is
// saved only by the Enter on the last field. A cellphone number with a blank is refused:
// the focus stays and nothing is saved.
TEST_F(ClientFormKeysTest, EnterVisitsEveryTabBeforeSaving) {
    std::vector<std::string> visited;
    std::vector<int> tabOf;
    bool refusedKeptFocus = false;
    bool openAfterLastButOne = false;
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<tova::ui::UpdateForm*>(w);
        ASSERT_NE(form, nullptr);
        QTimer::singleShot(20000, form, [form] { form->cancelButton()->click(); });
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, 2000));
        for (int presses = 0; presses < 200 && form->isVisible(); ++presses) {
            QWidget* field = QApplication::focusWidget();
            ASSERT_NE(field, nullptr);
            const std::string name = stopName(field);
            visited.push_back(name);
            tabOf.push_back(form->tabs()->currentIndex());
            if (name == "LOC:ACC_NO") QTest::keyClicks(field, "0010001234");
            if (name == "SURNAME") QTest::keyClicks(field, "Dlamini");
            if (name == "FIRSTNAME") QTest::keyClicks(field, "John");
            if (name == "PHONE_CELL") {
                QTest::keyClicks(field, "08 1234567");
                QTest::keyClick(field, Qt::Key_Return);
                refusedKeptFocus = QApplication::focusWidget() == field && form->isVisible();
                auto* cell = qobject_cast<QLineEdit*>(field);
                cell->selectAll();
                QTest::keyClicks(cell, "0821234567");
            }
            openAfterLastButOne = form->isVisible();
            QTest::keyClick(field, Qt::Key_Return);
        }
    });
    auto ctx = context();
    store::File<rec::CLIENT> client(*db);
    EXPECT_EQ(ui::Update_Clients(ctx, client, tova::ui::Request::Insert), tova::ui::Response::Completed);

    const auto id = indexOf(visited, "ID_NUMBER");
    ASSERT_LT(id + 2, visited.size());
    EXPECT_EQ(visited[id + 1], "PASSPORT");
    EXPECT_EQ(visited[id + 2], "ZDOB");
    // Each tab's first field is reached, in tab order, each on its own tab in front.
    std::size_t last = 0;
    const std::pair<const char*, int> firsts[] = {
        {"EMPNUMBER", 1}, {"PAYPOINT_NUMBER", 2}, {"RATES", 3}, {"CLI:REMARKS", 4}};
    for (const auto& [name, tab] : firsts) {
        SCOPED_TRACE(name);
        const auto at = indexOf(visited, name);
        ASSERT_LT(at, visited.size());
        EXPECT_GT(at, last);
        EXPECT_EQ(tabOf[at], tab);
        last = at;
    }
    EXPECT_TRUE(refusedKeptFocus);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Illegal Character: No spaces allowed in cellphone number"});
    // The last Enter saved; the one before left the form open.
    EXPECT_TRUE(openAfterLastButOne);
    EXPECT_EQ(tabOf.back(), 4);

    store::File<rec::CLIENT> saved(*db);
    saved.clear();
    saved.rec.CLIENT_ID = "0010001234";
    ASSERT_TRUE(saved.get(rec::CLIENT::Key::BY_CLIENT));
    EXPECT_EQ(saved.rec.SURNAME.str(), "Dlamini");
    EXPECT_EQ(saved.rec.PHONE_CELL.str(), "0821234567");
}

// Every stop of the Tab chain, from the first field round to it again, is a control that
// is shown and enabled on the form (a tab bar shows no focus of its own), in the order the
// form reads: Account No, then Branch Code.
TEST_F(ClientFormKeysTest, EveryTabStopIsAVisibleControl) {
    std::vector<std::string> hidden;
    std::vector<std::string> order;
    std::size_t stops = 0;
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<tova::ui::UpdateForm*>(w);
        ASSERT_NE(form, nullptr);
        QTimer::singleShot(20000, form, [form] { form->cancelButton()->click(); });
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, 2000));
        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        QWidget* at = first;
        do {
            QTest::keyClick(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr);
            ++stops;
            order.push_back(stopName(at));
            if (!at->isVisible() || !at->isEnabled() || at->window() != form || at->width() <= 0 ||
                qobject_cast<QTabBar*>(at))
                hidden.push_back(stopName(at));
        } while (at != first && stops < 300);
        form->cancelButton()->click();
    });
    auto ctx = context();
    store::File<rec::CLIENT> client(*db);
    ui::Update_Clients(ctx, client, tova::ui::Request::Insert);
    EXPECT_LT(stops, 300u);
    EXPECT_EQ(hidden, std::vector<std::string>{});
    // The walk starts in Account No and ends there.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "LOC:ACC_NO");
    EXPECT_EQ(order.front(), "BRANCH_CODE");
}

// Enter passes the entries the form fills in itself or through a "..." button (Branch Code,
// Client No, Created, Initials, Employer, Gross Income, Benefit / Cover, Premium): typing there
// would be dropped. Tab still reaches Employer's "..." button, and Space on it opens the
// employer list.
TEST_F(ClientFormKeysTest, EnterPassesTheReadOnlyEntriesWhoseButtonsStayReachable) {
    const std::pair<const char*, const char*> walks[] = {
        {"LOC:ACC_NO", "SURNAME"}, {"SURNAME", "FIRSTNAME"}, {"OCCUPATION", "DOM_ADD1"}, {"HP_3", "UNUSE"},
        {"UNUSE", "RATES"},   // Benefit / Cover and Premium passed, on to the Expenses tab
    };
    std::vector<std::pair<std::string, std::string>> reached;
    std::vector<std::string> tabStops;
    std::string listOpened;
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<tova::ui::UpdateForm*>(w);
        ASSERT_NE(form, nullptr);
        QTimer::singleShot(20000, form, [form] { form->cancelButton()->click(); });
        ASSERT_TRUE(tova::test::activate(form));
        for (const auto& [from, to] : walks) {
            auto* field = form->findChild<QWidget*>(from);
            ASSERT_NE(field, nullptr) << from;
            form->focusControl(field);
            QTest::keyClick(field, Qt::Key_Return);
            reached.emplace_back(from, stopName(QApplication::focusWidget()));
        }
        // Tab from Occupation: Employer (shown), then its "..." button.
        QWidget* at = form->findChild<QWidget*>("OCCUPATION");
        form->focusControl(at);
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
            tabStops.push_back(stopName(at));
        }
        whenModal([&](QWidget* list) {
            listOpened = list->windowTitle().toStdString();
            list->close();
        }, form);
        QTest::keyClick(at, Qt::Key_Space);
        form->cancelButton()->click();
    });
    auto ctx = context();
    store::File<rec::CLIENT> client(*db);
    ui::Update_Clients(ctx, client, tova::ui::Request::Insert);
    ASSERT_EQ(reached.size(), std::size(walks));
    for (std::size_t i = 0; i < reached.size(); ++i) EXPECT_EQ(reached[i].second, walks[i].second) << reached[i].first;
    EXPECT_EQ(tabStops, (std::vector<std::string>{"EMPLOYER", "?EMPLOYER_LOOKUP"}));
    EXPECT_EQ(listOpened, "Browse the Employer File");
    EXPECT_TRUE(prompter.texts().empty());
}

}  // namespace
}  // namespace tova::workspace::testing
