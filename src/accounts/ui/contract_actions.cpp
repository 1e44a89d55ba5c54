#include "accounts/ui/contract_actions.h"

#include "accounts/contract_print.h"
#include "ui/report/qt_report_output.h"

namespace tova::accounts::ui {

namespace {

using workspace::ui::ActionContext;
using workspace::ui::After;

workspace::ui::WorkspaceAction contractAction(report::ReportOutput* output, bool offerChoice) {
    return [output, offerChoice](ActionContext& a) {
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

void registerContractActions(workspace::ui::WorkspaceActions& actions, workspace::ui::WorkspaceActions& branchActions,
                             report::ReportOutput* output) {
    actions.add("?PRN_CONT", contractAction(output, true));
    branchActions.add("?PRN_CONT", contractAction(output, false));
}

}  // namespace tova::accounts::ui
