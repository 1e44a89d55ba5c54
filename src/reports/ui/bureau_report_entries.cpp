/*
 * Runs the bureau reports through one shared routine: preset and ask the period, build the pages,
 * then show them in the preview. The public entries differ only in the report they name. The
 * period travels through the session, which the dialog edits and the report run is then handed.
 */
#include "reports/ui/bureau_report_entries.h"

#include <optional>

#include "reports/bureau_reports.h"
#include "reports/ui/selection_dialogs.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"
#include "ui/wait_cursor.h"

namespace tova::reports::ui {

namespace {

void runBureauEntry(WindowContext& ctx, BureauReport report) {
    // A report without a preset period skips the dialog and leaves the session's dates as they
    // were.
    if (auto preset = bureauReportPreset(report, ctx.session.today())) {
        ctx.session.START_DATE = preset->first;
        ctx.session.END_DATE = preset->second;
        ctx.session.CANCELLED = kNotCancelled;
        Get_Range(ctx.session, ctx.prompter, ctx.parent);
        if (ctx.session.CANCELLED != kNotCancelled) return;
    }
    std::optional<report::PageSet> pages;
    const std::string text = bureauReportProgressText(report);
    // An empty progress text means the report runs without a window, on a progress object that
    // shows nothing.
    if (text.empty()) {
        NullProgress none;
        pages = runBureauReport(report, ctx.db, ctx.session, none);
    } else {
        tova::ui::ProgressWindow progress(QStringLiteral("Generating Report"), QString::fromStdString(text), true,
                                          ctx.parent);
        progress.show();
        tova::ui::WaitCursor wait;
        pages = runBureauReport(report, ctx.db, ctx.session, progress);
    }
    // Without pages there is nothing to preview, so the entry ends here.
    if (!pages) return;
    tova::ui::QtReportOutput screen(ctx.prompter, ctx.parent);
    report::ReportOutput& output = ctx.output ? *ctx.output : screen;
    output.preview(*pages, ctx.session.PRINT_FLAG);
}

}  // namespace

void Print_Enquiry_Errors(WindowContext& ctx) { runBureauEntry(ctx, BureauReport::EnquiryErrors); }
void Print_No_NLR_Reg(WindowContext& ctx) { runBureauEntry(ctx, BureauReport::NoNlrNumbers); }
void Print_Enquiry_Success(WindowContext& ctx) { runBureauEntry(ctx, BureauReport::EnquirySuccess); }
void Print_NLR_Enquiries(WindowContext& ctx) { runBureauEntry(ctx, BureauReport::NlrEnquiries); }
void Print_NLR_Numbers(WindowContext& ctx) { runBureauEntry(ctx, BureauReport::NlrNumbers); }

}  // namespace tova::reports::ui
