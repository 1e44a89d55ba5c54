#include "reports/ui/client_documents_actions.h"

#include <QApplication>

#include "reports/client_documents.h"
#include "reports/loan_summary.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"

namespace tova::reports::ui {

namespace {

using workspace::ui::ActionContext;
using workspace::ui::After;

// The wait pointer for the length of a block.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Runs `use` with the given output, or with the program's preview and printer.
template <class Use>
void withOutput(ActionContext& a, report::ReportOutput* given, Use use) {
    if (given) return use(*given);
    tova::ui::QtReportOutput screen(a.prompter, a.parent);
    use(screen);
}

}  // namespace

void registerClientDocumentActions(workspace::ui::WorkspaceActions& actions,
                                   workspace::ui::WorkspaceActions& branchActions, report::ReportOutput* output) {
    // The summary of the highlighted sale's loan.
    auto summary = [output](ActionContext& a) {
        if (!a.sale) return After::Nothing;
        a.session.CLIENT_ID = a.sale->CLIENT_ID.str();
        a.session.LOAN_NO = a.sale->LOAN_NO;
        const DayNumber runDate = a.session.today();
        const ClockCount runTime = a.session.clock();
        LoanSummary s;
        {
            tova::ui::ProgressWindow progress(QStringLiteral("Printing Client Statement, please wait ..."), a.parent);
            progress.show();
            s = readLoanSummary(a.db, a.session.CLIENT_ID, a.session.LOAN_NO, progress);
        }
        withOutput(a, output, [&](report::ReportOutput& out) {
            out.preview(loanSummaryPages(s, a.session, runDate, runTime), a.session.PRINT_FLAG);
        });
        return After::Nothing;
    };
    actions.add("?LOAN_SUMMARY", summary);
    branchActions.add("?LOAN_SUMMARY", summary);

    const std::pair<const char*, FuneralForm> forms[] = {
        {"?UNITY_APPLICATION", FuneralForm::Application}, {"?UNITY_ANNEXA", FuneralForm::AnnexA},
        {"?UNITY_ANNEXB", FuneralForm::AnnexB},           {"?UNITY_EMPLOYED", FuneralForm::Employed},
        {"?UNITY_UNEMPLOYED", FuneralForm::Unemployed},
    };
    for (auto [control, form] : forms)
        actions.add(control, [output, form = form](ActionContext& a) {
            withOutput(a, output, [&](report::ReportOutput& out) {
                WaitCursor wait;
                printFuneralForm(a.db, form, out);
            });
            return After::Nothing;
        });
}

}  // namespace tova::reports::ui
