/*
 * Builds the table rows that tie the workspace's document buttons to their actions. Each action
 * gets the window context when it is pressed and sends its pages either to the output given at
 * build time or to a screen output made on the spot. The actions keep that output as a bare
 * pointer, so a given output must outlive the rows.
 */
#include "reports/ui/client_documents_actions.h"

#include "reports/client_documents.h"
#include "reports/loan_summary.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"
#include "ui/wait_cursor.h"

namespace tova::reports::ui {

namespace {

using tova::ui::WindowContext;
using tova::ui::After;

// Runs `use` with the given output, or with the program's preview and printer.
template <class Use>
void withOutput(WindowContext& a, report::ReportOutput* given, Use use) {
    // Returning here means the Qt output is not constructed when the caller supplied its own.
    if (given) return use(*given);
    tova::ui::QtReportOutput screen(a.prompter, a.parent);
    use(screen);
}

}  // namespace

tova::ui::ProcedureRows clientDocumentActions(report::ReportOutput* output) {
    using tova::ui::Reach;
    // The summary of the highlighted sale's loan.
    auto summary = [output](WindowContext& a) {
        // Checked before the session is touched, so a press with no sale highlighted leaves its
        // client and loan unchanged.
        if (!a.sale) return After::Nothing;
        a.session.CLIENT_ID = a.sale->CLIENT_ID.str();
        a.session.LOAN_NO = a.sale->LOAN_NO;
        const DayNumber runDate = a.session.today();
        const ClockCount runTime = a.session.clock();
        LoanSummary s;
        {
            // The inner block closes the progress window before the preview opens.
            tova::ui::ProgressWindow progress(QStringLiteral("Printing Client Statement, please wait ..."), a.parent);
            progress.show();
            s = readLoanSummary(a.db, a.session.CLIENT_ID, a.session.LOAN_NO, progress);
        }
        withOutput(a, output, [&](report::ReportOutput& out) {
            out.preview(loanSummaryPages(s, a.session, runDate, runTime), a.session.PRINT_FLAG);
        });
        return After::Nothing;
    };
    // Both workspaces share one action, so a change to it affects the two buttons alike.
    tova::ui::ProcedureRows rows{{Reach::Workspace, "?LOAN_SUMMARY", core::Right::none(), summary},
                                 {Reach::BranchWorkspace, "?LOAN_SUMMARY", core::Right::none(), summary}};

    const std::pair<const char*, FuneralForm> forms[] = {
        {"?UNITY_APPLICATION", FuneralForm::Application}, {"?UNITY_ANNEXA", FuneralForm::AnnexA},
        {"?UNITY_ANNEXB", FuneralForm::AnnexB},           {"?UNITY_EMPLOYED", FuneralForm::Employed},
        {"?UNITY_UNEMPLOYED", FuneralForm::Unemployed},
    };
    // The form is copied into each action by name, since the loop's variables are gone by the time
    // a button is pressed.
    for (auto [control, form] : forms)
        rows.push_back({Reach::Workspace, control, core::Right::none(), [output, form = form](WindowContext& a) {
                            withOutput(a, output, [&](report::ReportOutput& out) {
                                tova::ui::WaitCursor wait;
                                printFuneralForm(a.db, form, out);
                            });
                            return After::Nothing;
                        }});
    return rows;
}

}  // namespace tova::reports::ui
