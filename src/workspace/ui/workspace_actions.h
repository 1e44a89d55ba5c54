#pragma once
// Where the other subsystems plug their buttons into the client workspace.
//
// Every button of the workspace is a row of workspace::workspaceButtons() (control name,
// caption, rights and end-of-day checks). The workspace runs a button's checks when it is
// pressed and then the action registered under its control name; a button with no action
// registered is shown disabled. An action is a plain function of the rows the window has
// highlighted; it tells the window what to do afterwards.
//
//   // in the subsystem's own file, e.g. src/accounts/ui/payment_actions.cpp:
//   void registerPaymentActions(workspace::ui::WorkspaceActions& actions) {
//       actions.add("?MAK_PAY", [](workspace::ui::ActionContext& ctx) {
//           if (!ctx.sale) return workspace::ui::After::Nothing;
//           ... Update_Payment_New(ctx.db, ctx.session, ctx.prompter, *ctx.sale, ctx.parent) ...
//           return workspace::ui::After::Reset;
//       });
//   }
//   // and one line in src/app/procedures.cpp:
//   registerPaymentActions(workspace::ui::workspaceActions());
//
// The branch-limited workspace has a table of its own (branchWorkspaceActions()) for its
// five prints: "?LOAN_SUMMARY", "?PRN_CONT", "?PRN_SCHED", "?PRN_RECP", "?STAT".

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "ui/update_form.h"

namespace tova::workspace::ui {

// What an action gets: the program's data and session, and the rows highlighted in the
// window's lists when the button was pressed (empty when that list shows no row). The rows
// are copies; an action reads a row again before it changes it.
struct ActionContext {
    store::Database& db;
    Session& session;
    Prompter& prompter;
    QWidget* parent = nullptr;
    tova::ui::FieldHistory* history = nullptr;
    std::optional<rec::CLIENT> client;       // the client list
    std::optional<rec::QLOANS> quotation;    // the quotation list
    std::optional<rec::TRANSACT> layBye;     // the lay-bye list
    std::optional<rec::LOANS> sale;          // the sales list
    std::optional<rec::TRANSACT> transaction; // the sale's transactions list
};

// What the window does after an action.
enum class After {
    Reset,        // re-read every list and recompute the client panel
    Nothing,      // leave the window as it is
    CloseWindow,  // close the workspace
};

using WorkspaceAction = std::function<After(ActionContext&)>;

class WorkspaceActions {
public:
    // Registers (or replaces) the action of a button by its control name ("?MAK_PAY").
    void add(const std::string& control, WorkspaceAction action) { actions_[control] = std::move(action); }
    const WorkspaceAction* find(const std::string& control) const {
        auto it = actions_.find(control);
        return it == actions_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, WorkspaceAction> actions_;
};

// The program's tables, filled at start-up (src/app/procedures.cpp).
WorkspaceActions& workspaceActions();
WorkspaceActions& branchWorkspaceActions();

}  // namespace tova::workspace::ui
