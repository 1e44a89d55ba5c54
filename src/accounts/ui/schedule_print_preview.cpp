// The two schedule prints of the session's loan, built behind a progress window and shown
// in the preview.

#include "accounts/schedule_prints.h"
#include "accounts/ui/schedule_windows.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"

namespace tova::accounts::ui {
namespace {

// The inner block ends the progress window's life before the error message or the preview opens. A
// build that fails with an empty error text returns without a message.
void printKind(WindowContext& ctx, SchedulePrintKind kind) {
    report::PageSet pages;
    std::string error;
    bool built = false;
    {
        // Only the repayment print gets the longer wait text. The flag after the texts is the
        // opposite of repay: true for Schedule, false for RepaySchedule.
        const bool repay = kind == SchedulePrintKind::RepaySchedule;
        tova::ui::ProgressWindow progress(
            repay ? QStringLiteral("Generating Report") : QStringLiteral("Progress..."),
            repay ? QStringLiteral("Printing Repayment Schedule, please wait ...") : QStringLiteral("Repayment Schedule"),
            !repay, ctx.parent);
        progress.show();
        // The result decides whether there is anything to preview; the error text only decides
        // whether a failure is announced.
        built = schedulePrintPages(ctx.db, ctx.session, kind, progress, pages, error);
    }
    if (!built) {
        if (!error.empty()) ctx.prompter.inform("Repayment Schedule", error, Icon::Stop);
        return;
    }
    tova::ui::QtReportOutput output(ctx.prompter, ctx.parent);
    output.preview(pages, ctx.session.PRINT_FLAG);
}

}  // namespace

void Print_Schedule(WindowContext& ctx) { printKind(ctx, SchedulePrintKind::Schedule); }
void Print_Repay_Schedule(WindowContext& ctx) { printKind(ctx, SchedulePrintKind::RepaySchedule); }

}  // namespace tova::accounts::ui
