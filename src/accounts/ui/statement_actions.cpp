#include "accounts/ui/statement_actions.h"

#include "accounts/statement.h"
#include "accounts/statement_report.h"
#include "accounts/ui/payment_actions.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"

namespace tova::accounts {
namespace {

using workspace::ui::After;

const char* kProgressText = "Printing Client Statement, please wait ...";

// The statement of the highlighted sale: the progress window while the loan is cleaned up,
// re-totalled and its lines collected, then the preview.
After statement(workspace::ui::ActionContext& a) {
    if (!a.sale) return After::Nothing;
    a.session.CLIENT_ID = a.sale->CLIENT_ID.str();
    a.session.LOAN_NO = a.sale->LOAN_NO;
    Statement s;
    StatementOutcome outcome;
    {
        tova::ui::ProgressWindow progress(QString::fromUtf8(kProgressText), a.parent);
        progress.show();
        outcome = prepareStatement(a.db, a.session, a.prompter, progress, s);
    }
    if (outcome == StatementOutcome::Done) {
        tova::ui::QtReportOutput output(a.prompter, a.parent);
        showStatement(a.db, a.session, s, output);
    }
    return After::Reset;
}

}  // namespace

void registerStatementActions(workspace::ui::WorkspaceActions& actions, workspace::ui::WorkspaceActions& branchActions) {
    accountRoutines()["Calc_Statement_Balance"] = [](ActionContext& ctx) {
        tova::ui::ProgressWindow progress(QString::fromUtf8(kProgressText));
        progress.show();
        return Calc_Statement_Balance(ctx, progress);
    };
    actions.add("?STAT", statement);
    branchActions.add("?STAT", statement);
}

}  // namespace tova::accounts
