#pragma once
// Where the other subsystems plug their buttons into the client workspace.
//
// Every button of the workspace is a row of workspace::workspaceButtons() (control name,
// caption, place, end-of-day check, what a refusal does). When it is pressed the workspace
// runs those checks with the right named on the button's row, then the row: the action the
// program's procedure table (ui/procedure_table.h) holds under its control name, or one of
// the workspace's own rows for the buttons it runs itself (client insert, change, delete,
// re-activate, black list, lay-bye delete: ClientWorkspace::ownRows). A button with no row
// is shown disabled. An action is a plain function of the one context, which carries the
// rows the window has highlighted; it tells the window what to do afterwards.
//
//   // in the subsystem's own file, e.g. src/accounts/ui/payment_actions.cpp, beside its own
//   // askDate(ctx) and runPaymentForm(ctx, figures), the date prompt and the payment form:
//   tova::ui::ProcedureRows paymentActions() {
//       using tova::ui::After;
//       return {{tova::ui::Reach::Workspace, "?MAK_PAY", core::Right::session(&Session::RIGHT_MPAY),
//                [](tova::ui::WindowContext& ctx) {
//           if (!ctx.sale) return After::Nothing;
//           ActionContext work{ctx.db, ctx.session, ctx.prompter, ctx.transaction};
//           // The routine answers a core::Result: done, refused, cancelled, or failed with the
//           // store's status (a read or a write that failed; the file-error report was shown
//           // and nothing was written). The action tells the window what to do after each.
//           const core::Result<> made = Make_Payment_Action(
//               work, *ctx.sale, [&ctx](Session&) { return askDate(ctx); },
//               [&ctx](const LoanFigures& figures) { return runPaymentForm(ctx, figures); });
//           return made.isDone() || made.isFailed() ? After::Reset : After::Nothing;
//       }}};
//   }
//   // and its list joined to the table in src/app/procedures.cpp.
//
// The branch-limited workspace's five prints are rows reached from Reach::BranchWorkspace:
// "?LOAN_SUMMARY", "?PRN_CONT", "?PRN_SCHED", "?PRN_RECP", "?STAT". They run without a check
// and need no right.

#include "ui/procedure_table.h"

namespace tova::workspace::ui {

using tova::ui::After;
using tova::ui::WindowContext;
using WorkspaceAction = tova::ui::ProcedureRun;

// The actions one workspace finds in a procedure table (the full workspace's or the branch
// workspace's rows), by control name.
class WorkspaceActions {
public:
    WorkspaceActions(const tova::ui::ProcedureTable* table, tova::ui::Reach reach) : table_(table), reach_(reach) {}
    WorkspaceActions(const tova::ui::ProcedureTable& table, tova::ui::Reach reach) : WorkspaceActions(&table, reach) {}
    // None when there is no table or the table has no such row.
    const WorkspaceAction* find(const std::string& control) const {
        const auto* row = table_ ? table_->find(reach_, control) : nullptr;
        return row ? &row->run : nullptr;
    }

private:
    const tova::ui::ProcedureTable* table_;
    tova::ui::Reach reach_;
};

}  // namespace tova::workspace::ui
