// The rights of the program's procedure table and where they are checked: every menu item and
// every button of the client workspace reaches its row, the rows that need a right name the
// one expected (and the others none), and a refusal through the real menu item or button
// shows its message and does to the window what the button table says.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "accounts/account_queries.h"
#include "app/procedures.h"
#include "core/menu.h"
#include "core/rights.h"
#include "installed_program.h"
#include "windows_closed.h"
#include "workspace/ui/client_workspace.h"
#include "workspace/workspace_buttons.h"

namespace tova::core {

// A right by name in a failure message.
void PrintTo(const Right& right, std::ostream* os) {
    static const std::pair<std::uint8_t Session::*, const char*> fields[] = {
        {&Session::RIGHT_ED_CLI, "RIGHT_ED_CLI"}, {&Session::RIGHT_REACT, "RIGHT_REACT"},
        {&Session::RIGHT_MDEL, "RIGHT_MDEL"},     {&Session::RIGHT_ISSUE, "RIGHT_ISSUE"},
        {&Session::RIGHT_XOFF, "RIGHT_XOFF"},     {&Session::RIGHT_MPAY, "RIGHT_MPAY"},
        {&Session::RIGHT_SCHED2, "RIGHT_SCHED2"}, {&Session::RIGHT_U_REST, "RIGHT_U_REST"}};
    switch (right.kind) {
    case Right::Kind::None: *os << "no right"; return;
    case Right::Kind::DeleteQuotation: *os << "the delete-quotation rule"; return;
    case Right::Kind::UserCodeOne: *os << "user code one"; return;
    case Right::Kind::SessionField:
        for (auto [field, name] : fields)
            if (field == right.field) {
                *os << name;
                return;
            }
        *os << "another right of the session";
    }
}

}  // namespace tova::core

namespace tova::app {
namespace {

using core::Right;
using tova::ui::Reach;
using workspace::ui::ClientWorkspace;

const Right kEditClients = Right::session(&Session::RIGHT_ED_CLI);
const Right kIssue = Right::session(&Session::RIGHT_ISSUE);
const Right kQuery = Right::session(&Session::RIGHT_XOFF);

// The rights the rows name; every other row needs none.
const std::map<std::string, Right>& menuRights() {
    static const std::map<std::string, Right> rights{{"Restore_Data", Right::session(&Session::RIGHT_U_REST)},
                                                     {"Print_Management_Report", Right::session(&Session::RIGHT_R_MAN)}};
    return rights;
}
const std::map<std::string, Right>& buttonRights() {
    static const std::map<std::string, Right> rights{
        {"?REVATE", Right::session(&Session::RIGHT_REACT)},
        {"?INSERT", kEditClients},
        {"?CHANGE", kEditClients},
        {"?DELETE", kEditClients},
        {"?DELLAYBYE", Right::session(&Session::RIGHT_MDEL)},
        {"?INSERT:2", kIssue},
        {"?DELETE:2", Right::deleteQuotation()},
        {"?ISSUELOAN", kIssue},
        {"?CASHSALE", kIssue},
        {"?ISSUELOAN:2", kIssue},
        {"?QUERY", kQuery},
        {"?INT1602", Right::userCodeOne()},
        {"?DEBTCOUNCIL", Right::userCodeOne()},
        {"?MAK_PAY", Right::session(&Session::RIGHT_MPAY)},
        {"?REVQUERY", kQuery},
        {"?PAY_SCHED", Right::session(&Session::RIGHT_SCHED2)},
    };
    return rights;
}

Right expected(const std::map<std::string, Right>& rights, const std::string& name) {
    auto it = rights.find(name);
    return it == rights.end() ? Right::none() : it->second;
}

void menuItems(const std::vector<core::MenuItem>& items, std::vector<const core::MenuItem*>& out) {
    for (const auto& item : items) {
        if (!item.procedures.empty()) out.push_back(&item);
        menuItems(item.items, out);
    }
}

// A fresh installation without clients: the actions a case lets run find nothing highlighted
// and return at once.
class ProcedureRights : public InstalledProgram {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openProgram("rights"));
        registerProcedures(procedures, program());
    }

    const tova::ui::ProcedureTable& table() { return program().procedures; }
    tova::ui::WindowContext workspaceContext(Session& s, Prompter& p) {
        tova::ui::WindowContext wc{db(), s, p};
        wc.settings = &settings();
        wc.procedures = &program().procedures;
        return wc;
    }
};

TEST_F(ProcedureRights, EveryMenuItemReachesItsRowWithItsRight) {
    std::vector<const core::MenuItem*> items;
    menuItems(core::menuBar(), items);
    for (const auto* item : items) {
        SCOPED_TRACE(item->caption);
        EXPECT_TRUE(core::isAvailable(*item, procedures));
        for (const auto& name : item->procedures) {
            const auto* row = table().find(Reach::Menu, name);
            ASSERT_NE(row, nullptr) << name;
            EXPECT_EQ(row->right, expected(menuRights(), name)) << name;
            if (procedures.has(name)) EXPECT_EQ(procedures.right(name), row->right) << name;
        }
    }
    // The menu checks the row's right before the procedure runs: without the right, under
    // security, the item opens nothing (Reports > Management used to list the branch's
    // debtors to a user whose "Management Report" was not ticked).
    auto itemOf = [&items](const std::string& procedure) {
        return *std::find_if(items.begin(), items.end(),
                             [&](auto* i) { return i->procedures == std::vector<std::string>{procedure}; });
    };
    session.SECURITY = true;
    session.USER_CODE = 2;
    for (const auto& [procedure, right] : menuRights()) {
        SCOPED_TRACE(procedure);
        ScriptedPrompter refused;
        session.*right.field = 0;
        WindowsClosed closed;
        EXPECT_FALSE(core::dispatch(*itemOf(procedure), session, refused, procedures));
        EXPECT_EQ(refused.texts(), std::vector<std::string>{"Access Error: You do not have access rights to this option."});
        EXPECT_EQ(closed.captions(), std::vector<std::string>{});
    }
    // With the right ticked, Management opens its selection of dates and branch.
    session.RIGHT_R_MAN = 1;
    WindowsClosed closed;
    EXPECT_TRUE(core::dispatch(*itemOf("Print_Management_Report"), session, prompter, procedures));
    EXPECT_EQ(closed.captions(), std::vector<std::string>{"Select Date Range and Branch"});
}

TEST_F(ProcedureRights, EveryWorkspaceButtonFindsItsRightOnItsRow) {
    auto wc = workspaceContext(session, prompter);
    ClientWorkspace window(wc, workspace::Workspace::Full);
    for (const auto& button : workspace::workspaceButtons()) {
        const std::string control = button.control;
        // Close is the window's own; Inactive is a check box that filters the list.
        if (control == "?CLOSE" || control == "?SHOW_INACTIVE") continue;
        SCOPED_TRACE(control);
        const auto* row = window.row(QString::fromStdString(control));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->right, expected(buttonRights(), control));
    }
    // The branch workspace's prints run without a check: their rows name no right.
    for (const auto* row : table().rows(Reach::BranchWorkspace)) EXPECT_EQ(row->right, Right::none()) << row->name;
}

// Query and Reverse Query find their routines in the program's table, as its Routine rows: every
// routine either dialogue can call is there, runs on its own function and needs no right of its
// own (the button checked the user's write-off right before the dialogue), and the routines are
// reached from nowhere else. The branch workspace prints the receipt as the full one does.
TEST_F(ProcedureRights, QueryFindsEveryRoutineItCallsInTheTable) {
    std::vector<std::string> called = accounts::queryRoutines();
    called.insert(called.end(), accounts::reverseQueryRoutines().begin(), accounts::reverseQueryRoutines().end());
    for (const auto& name : called) {
        SCOPED_TRACE(name);
        const auto* row = table().find(Reach::Routine, name);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->routine);
        EXPECT_EQ(row->right, Right::none());
        for (auto other : {Reach::Menu, Reach::Workspace, Reach::BranchWorkspace})
            EXPECT_EQ(table().find(other, name), nullptr);
    }
    for (const char* control : {"?QUERY", "?REVQUERY"})
        EXPECT_EQ(table().find(Reach::Workspace, control)->right, kQuery) << control;
    for (const char* print : {"?LOAN_SUMMARY", "?PRN_CONT", "?PRN_SCHED", "?PRN_RECP", "?STAT"})
        EXPECT_NE(table().find(Reach::BranchWorkspace, print), nullptr) << print;
}

TEST_F(ProcedureRights, AButtonRefusedByItsRowsRightShowsWhyAndMovesTheWindow) {
    const std::string noRight = "Access Error: You do not have access rights to this option.";
    const std::string endOfDay = "Access Denied: End of Day procedure completed";
    enum Where { ClientNoTab, SurnameTab, SalesTab, Closed };
    struct Case {
        const char* control;
        bool security, eod;
        int userCode;
        std::uint8_t Session::*granted;   // when not null
        std::vector<std::string> messages;   // none: the action ran
        Where after;                         // the window pressed on the Sales tab
    };
    const Case cases[] = {
        // A right of the session (the action's row, or the workspace's own).
        {"?MAK_PAY", true, false, 2, nullptr, {noRight}, SurnameTab},
        {"?MAK_PAY", true, false, 2, &Session::RIGHT_MPAY, {}, SalesTab},
        {"?MAK_PAY", false, false, 2, nullptr, {}, SalesTab},
        {"?MAK_PAY", true, true, 2, nullptr, {endOfDay, noRight}, SurnameTab},
        {"?REVATE", true, false, 2, nullptr, {noRight}, ClientNoTab},
        {"?REVATE", true, false, 2, &Session::RIGHT_REACT, {}, SalesTab},
        {"?DELLAYBYE", true, false, 2, nullptr, {noRight}, SalesTab},
        {"?INSERT", true, false, 2, nullptr, {noRight}, Closed},
        // The delete-quotation rule: the workspace's "Short Term" asks RIGHT_MDEL.
        {"?DELETE:2", true, false, 2, &Session::RIGHT_T_DEL, {noRight}, SurnameTab},
        {"?DELETE:2", true, false, 2, &Session::RIGHT_MDEL, {}, SalesTab},
        // User code one, whatever the security switch says.
        {"?INT1602", false, false, 2, nullptr, {"Access Denied: You do not have access to this option"}, SalesTab},
        {"?INT1602", true, false, 1, nullptr, {}, SalesTab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + (c.security ? " security" : "") + (c.eod ? " eod" : "") + " user " +
                     std::to_string(c.userCode) + (c.granted ? " granted" : ""));
        Session s;
        s.WORK_FOLDER = session.WORK_FOLDER;
        s.SECURITY = c.security;
        s.EOD = c.eod;
        s.USER_CODE = c.userCode;
        if (c.granted) s.*c.granted = 1;
        ScriptedPrompter p;
        auto wc = workspaceContext(s, p);
        ClientWorkspace window(wc, workspace::Workspace::Full);
        window.start();
        window.show();
        window.tabs()->setCurrentIndex(window.salesTab());
        window.press(c.control);
        EXPECT_EQ(p.texts(), c.messages);
        EXPECT_EQ(s.CANCELLED, c.messages.empty() ? kNotCancelled : kCancelled);
        EXPECT_EQ(window.isVisible(), c.after != Closed);
        if (c.after == Closed) continue;
        const int tab[] = {ClientWorkspace::ClientNoTab, ClientWorkspace::SurnameTab, window.salesTab()};
        EXPECT_EQ(window.tabs()->currentIndex(), tab[c.after]);
    }
}

}  // namespace
}  // namespace tova::app
