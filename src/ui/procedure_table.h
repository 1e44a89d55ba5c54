#pragma once
// The program's procedures as one table: every procedure a menu item calls, every action of a
// client workspace button and every account routine a dialogue calls by name is a row, with
// where it is reached from, its name, the right it needs before it runs and the function it
// runs on the program's one context (window_context.h). The right is named on the row only;
// the menu and the client workspace check it, as core::checkRight, before they run the row.
// Each subsystem lists its rows; the program joins the lists once at start-up
// (src/app/procedures.cpp). No row depends on another having been added before it: where one
// procedure goes on into another, it calls that one itself. A name given twice is refused, so
// the order of the lists can never decide which row wins.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/rights.h"
#include "ui/window_context.h"

namespace tova::ui {

// What the window that ran a row does afterwards. The client workspace acts on it; the menu
// has nothing to refresh and ignores it.
enum class After {
    Reset,        // re-read every list and recompute the client panel
    Nothing,      // leave the window as it is
    CloseWindow,  // close the workspace
};

// Where a row is reached from.
enum class Reach {
    Menu,             // a menu item names it: "Calc_Monthly_Interest"
    Workspace,        // a button of the client workspace, by control name: "?MAK_PAY"
    BranchWorkspace,  // a print button of the branch-limited workspace: "?STAT"
    Routine,          // an account routine Query and Reverse Query call by name: "Refund_Sale"
};

using ProcedureRun = std::function<After(WindowContext&)>;
// A routine answers its caller, which goes on only after one that did its work: done, refused
// (its message was shown), cancelled, or failed (the file-error report was shown).
using RoutineRun = std::function<core::Result<>(WindowContext&)>;

struct ProcedureRow {
    Reach reach;
    std::string name;
    core::Right right;   // checked before `run` by the menu and the client workspace's buttons
    ProcedureRun run;    // every row but a routine's
    RoutineRun routine = {};   // a Reach::Routine row's; the dialogue that calls it checked the right
};

using ProcedureRows = std::vector<ProcedureRow>;

// A menu procedure's row: the function runs on the context and leaves nothing to refresh.
// Without a right, anyone who sees the item may run it.
template <typename Run>
ProcedureRow menuRow(std::string name, core::Right right, Run run) {
    return {Reach::Menu, std::move(name), right, [run = std::move(run)](WindowContext& ctx) {
                run(ctx);
                return After::Nothing;
            }};
}
template <typename Run>
ProcedureRow menuRow(std::string name, Run run) {
    return menuRow(std::move(name), core::Right::none(), std::move(run));
}

// An account routine's row: called by name from a dialogue that checked its own right.
inline ProcedureRow routineRow(std::string name, RoutineRun routine) {
    return {Reach::Routine, std::move(name), core::Right::none(), {}, std::move(routine)};
}

class ProcedureTable {
public:
    ProcedureTable() = default;
    // The rows of every list; throws std::logic_error naming a row given twice.
    explicit ProcedureTable(const std::vector<ProcedureRows>& lists);

    void add(ProcedureRow row);   // throws std::logic_error when the name is taken
    const ProcedureRow* find(Reach reach, const std::string& name) const;
    // The rows reached from `reach`, by name.
    std::vector<const ProcedureRow*> rows(Reach reach) const;

private:
    std::map<std::pair<Reach, std::string>, ProcedureRow> rows_;
};

}  // namespace tova::ui
