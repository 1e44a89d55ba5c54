// The menu tree's dispatch: items run exactly their procedures, missing procedures leave
// their items disabled, and an item runs only when its procedure's right is granted (the
// restore right of Restore_Data, as its row names it: tests/app/procedure_rights_test.cpp).

#include "core/menu.h"

#include <gtest/gtest.h>

namespace tova::core::testing {
namespace {

// Checks what menu items do: which procedures they run, when they are available, and who may see
// or run them. Items are fetched by find, which searches the tree depth first for an exact
// caption, '&' included, and returns the first match or nullptr. The tests register small
// recording procedures under the real names and pass them to dispatch with a session and a
// prompter, then compare its return value with what ran and what was shown.
const MenuItem* find(const std::vector<MenuItem>& items, const std::string& caption) {
    for (const auto& item : items) {
        if (item.caption == caption) return &item;
        if (auto* inner = find(item.items, caption)) return inner;
    }
    return nullptr;
}

TEST(MenuTest, DispatchAndAvailability) {
    std::vector<std::string> called;
    Procedures procedures;
    for (const char* name : {"Update_Config", "Send_Unity_Policies", "Send_Unity_Underwriter", "Restore_Data"})
        procedures.add(name, [&called, name] { called.push_back(name); });

    const auto& bar = menuBar();
    const auto* config = find(bar, "&Configure System");
    const auto* users = find(bar, "&Users");
    const auto* resend = find(bar, "Resend UnitySure Data");
    const auto* restore = find(bar, "Restore Data");
    const auto* exit = find(bar, "E&xit");
    ASSERT_TRUE(config && users && resend && restore && exit);
    EXPECT_EQ(exit->hint, "Exit this application");
    EXPECT_EQ(find(bar, "P&rint Setup...")->hint, "Setup Printer");

    EXPECT_TRUE(isAvailable(*config, procedures));
    EXPECT_FALSE(isAvailable(*users, procedures));        // not part of this program: disabled
    // Exit is available although no procedure was registered for it, since it runs a standard
    // action instead.
    EXPECT_TRUE(isAvailable(*exit, procedures));
    EXPECT_FALSE(isAvailable(*find(bar, "&Utilities"), procedures));   // a submenu runs nothing itself

    Session session;
    ScriptedPrompter prompter;
    // An unavailable item gives false without a message; the prompter is still empty at the end.
    EXPECT_FALSE(dispatch(*users, session, prompter, procedures));
    EXPECT_TRUE(dispatch(*config, session, prompter, procedures));
    EXPECT_TRUE(dispatch(*resend, session, prompter, procedures));
    // One resend item runs two procedures, and their order counts. Restore_Data is registered but
    // not dispatched, so it must not appear.
    EXPECT_EQ(called, (std::vector<std::string>{"Update_Config", "Send_Unity_Policies", "Send_Unity_Underwriter"}));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(MenuTest, RestoreItemGuard) {
    struct Case {
        bool security;
        std::uint8_t right;
        bool runs;
    };
    // The pointer is used long after this statement, so menuBar() must return a reference to a
    // tree that lasts, not a temporary.
    const auto* restore = find(menuBar(), "Restore Data");
    ASSERT_TRUE(restore);
    // With security off the right is not looked at, so 0 still runs; with security on, only the
    // case with right 1 runs.
    for (const auto& c : {Case{false, 0, true}, Case{true, 1, true}, Case{true, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.security) + "/" + std::to_string(c.right));
        int runs = 0;
        Procedures procedures;
        procedures.add("Restore_Data", [&] { ++runs; }, Right::session(&Session::RIGHT_U_REST));
        Session session;
        session.SECURITY = c.security;
        session.RIGHT_U_REST = c.right;
        ScriptedPrompter prompter;
        EXPECT_EQ(dispatch(*restore, session, prompter, procedures), c.runs);
        EXPECT_EQ(runs, c.runs ? 1 : 0);
        EXPECT_EQ(prompter.texts(), c.runs ? std::vector<std::string>{}
                                           : std::vector<std::string>{
                                                 "Access Error: You do not have access rights to this option."});
    }
}

TEST(MenuTest, UsersItemOnlyForTheAdministrator) {
    const auto* users = find(menuBar(), "&Users");
    // Code 0 is what a session holds before anyone has logged in, and it must not count as the
    // administrator.
    for (int code : {0, 1, 2, 5}) {
        Session session;
        session.USER_CODE = code;
        EXPECT_EQ(isVisible(*users, session), code == 1);
    }
}

}  // namespace
}  // namespace tova::core::testing
