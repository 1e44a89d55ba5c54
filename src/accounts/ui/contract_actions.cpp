/*
 * Ties one print action to the same control on both workspaces; the rows differ only in whether
 * the user is offered a choice. The action needs a highlighted sale and answers After::Nothing in
 * every case.
 */
#include "accounts/ui/contract_actions.h"

#include "accounts/contract_print.h"
#include "ui/report/qt_report_output.h"

namespace tova::accounts::ui {

namespace {

using tova::ui::WindowContext;
using workspace::ui::After;

workspace::ui::WorkspaceAction contractAction(report::ReportOutput* output, bool offerChoice) {
    // The action keeps the bare pointer, so a given output must outlive the returned rows.
    return [output, offerChoice](WindowContext& a) {
        if (!a.sale) return After::Nothing;
        if (output) {
            (void)Print_Contract_Action(a.db, a.session, a.prompter, *output, *a.sale, offerChoice);
        } else {
            tova::ui::QtReportOutput screen(a.prompter, a.parent);
            (void)Print_Contract_Action(a.db, a.session, a.prompter, screen, *a.sale, offerChoice);
        }
        return After::Nothing;
    };
}

}  // namespace

tova::ui::ProcedureRows contractActions(report::ReportOutput* output) {
    return {{tova::ui::Reach::Workspace, "?PRN_CONT", core::Right::none(), contractAction(output, true)},
            {tova::ui::Reach::BranchWorkspace, "?PRN_CONT", core::Right::none(), contractAction(output, false)}};
}

}  // namespace tova::accounts::ui
