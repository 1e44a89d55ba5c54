#include "accounts/ui/statement_actions.h"

#include "accounts/statement.h"
#include "accounts/statement_report.h"
#include "accounts/ui/payment_actions.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"
#include "ui/report/report_preview.h"

#include <QDialog>
#include <memory>

namespace tova::accounts {
namespace {

using workspace::ui::After;

const char* kProgressText = "Printing Client Statement, please wait ...";

// The statement's pages in a preview window of their own that does not block the workspace:
// the window keeps the pages and prints them when Print is chosen.
void openStatementWindow(report::PageSet pages, Prompter& prompter, QWidget* parent) {
    auto* preview = new tova::ui::ReportPreview(std::move(pages), true, parent);
    preview->setObjectName("Print_Statement");
    preview->setModal(false);
    QObject::connect(preview, &QDialog::finished, preview, [preview, &prompter] {
        if (preview->printChosen()) tova::ui::QtReportOutput(prompter, preview->parentWidget()).print(preview->pages());
        preview->deleteLater();
    });
    preview->show();
}

// The statement of the highlighted sale: the progress window while the loan is cleaned up,
// re-totalled and its lines collected, then the statement's own window. The work runs on a
// copy of the session (as a statement started apart from the workspace does) and its own
// file handles; the workspace only takes the sale's client and loan number.
After statement(tova::ui::WindowContext& a) {
    if (!a.sale) return After::Nothing;
    a.session.CLIENT_ID = a.sale->CLIENT_ID.str();
    a.session.LOAN_NO = a.sale->LOAN_NO;
    Session own = a.session;
    Statement s;
    bool prepared = false;
    {
        tova::ui::ProgressWindow progress(QString::fromUtf8(kProgressText), a.parent);
        progress.show();
        prepared = prepareStatement(a.db, own, a.prompter, progress, s).isDone();
    }
    if (prepared) openStatementWindow(statementPages(own, s), a.prompter, a.parent);
    return After::Reset;
}

}  // namespace

AccountRoutine statementBalanceRoutine() {
    return [](ActionContext& ctx) {
        tova::ui::ProgressWindow progress(QString::fromUtf8(kProgressText));
        progress.show();
        return Calc_Statement_Balance(ctx, progress);
    };
}

tova::ui::ProcedureRows statementActions() {
    return {{tova::ui::Reach::Workspace, "?STAT", core::Right::none(), statement},
            {tova::ui::Reach::BranchWorkspace, "?STAT", core::Right::none(), statement}};
}

}  // namespace tova::accounts
