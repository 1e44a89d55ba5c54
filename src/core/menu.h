#pragma once
// The menu bar of the frame as data: captions ('&' before the hot key), hints, the rules
// that show or hide items, and the procedures each item calls. The frame builds its menus
// from this tree; an item whose procedure is not part of the program yet stays disabled.
// The right a procedure needs is no part of the item: it comes with the procedure (its row
// of the procedure table) and is checked here before the item runs.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/rights.h"
#include "core/session.h"
#include "platform/prompter.h"

namespace tova::core {

enum class Visibility {
    Shown,            // visible from the start
    AdminOnly,        // hidden; shown when USER_CODE is 1
    AllScope,         // hidden; shown when USER_BRANCH is "All"
    BranchScope,      // hidden; shown when USER_BRANCH is not "All"
    HiddenForBranch,  // visible; hidden when USER_BRANCH is not "All"
};

// Exit closes the frame itself. The printer set-up is the procedure "Print_Setup" of the
// printing kit, so that the printer chosen is the one the reports print on.
enum class Standard { None, Exit };

struct MenuItem {
    std::string caption;                  // empty for a separator
    std::string hint;                     // status bar zone 1
    Visibility visibility = Visibility::Shown;
    std::vector<std::string> procedures;  // called one after the other; empty for a submenu
    Standard standard = Standard::None;
    std::vector<MenuItem> items;          // a submenu's items

    bool separator() const { return caption.empty(); }
    bool submenu() const { return !items.empty(); }
};

// The menus of the menu bar, in order.
const std::vector<MenuItem>& menuBar();

// Whether the item shows, for the user and branch scope decided at start-up.
bool isVisible(const MenuItem& item, const Session& session);

// The procedures of the program by name, each with the right it needs before it runs. A
// menu item works when every procedure it calls is registered.
class Procedures {
public:
    using Procedure = std::function<void()>;
    void add(const std::string& name, Procedure procedure, Right right = Right::none()) {
        table_[name] = {std::move(procedure), right};
    }
    bool has(const std::string& name) const { return table_.count(name) != 0; }
    const Right& right(const std::string& name) const { return table_.at(name).right; }
    void call(const std::string& name) const { table_.at(name).run(); }

private:
    struct Entry {
        Procedure run;
        Right right;
    };
    std::map<std::string, Entry> table_;
};

// True when the item can be chosen: a standard action, or every procedure it calls exists.
bool isAvailable(const MenuItem& item, const Procedures& procedures);

// Checks the rights of the item's procedures, then runs them in order; false when a right
// was refused (its message shown, nothing run) or the item has nothing to run.
bool dispatch(const MenuItem& item, const Session& session, Prompter& prompter, const Procedures& procedures);

}  // namespace tova::core
