#include "reports/ui/debtors_report_entries.h"

#include <QApplication>
#include <optional>

#include "reports/interest_insurance.h"
#include "reports/ui/selection_dialogs.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"

namespace tova::reports::ui {

namespace {

// The wait cursor for the length of a block.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Presets the reporting month and all branches, then asks the dates and the branch. False
// when the dialog was cancelled.
bool selectPeriodAndBranch(DebtorsReportContext& ctx) {
    auto [start, end] = reportingMonth(ctx.session.today());
    ctx.session.START_DATE = start;
    ctx.session.END_DATE = end;
    ctx.session.BRANCH.clear();
    ctx.session.CANCELLED = kNotCancelled;
    Get_Date_Range_Branch(ctx.session, ctx.prompter, ctx.parent, ctx.branches);
    return ctx.session.CANCELLED == kNotCancelled;
}

// Builds the pages under the report window, then shows them (unless the run was stopped).
template <class Build>
void runReport(DebtorsReportContext& ctx, const char* text, Build build) {
    std::optional<report::PageSet> pages;
    {
        tova::ui::ProgressWindow progress(QStringLiteral("Generating Report"), QString::fromUtf8(text), true,
                                          ctx.parent);
        progress.show();
        WaitCursor wait;
        pages = build(progress);
    }
    if (!pages) return;
    tova::ui::QtReportOutput screen(ctx.prompter, ctx.parent);
    report::ReportOutput& output = ctx.output ? *ctx.output : screen;
    output.preview(*pages, ctx.session.PRINT_FLAG);
}

}  // namespace

void Print_Interest_Insurance(DebtorsReportContext& ctx) {
    if (!selectPeriodAndBranch(ctx)) return;
    runReport(ctx, "Printing Interest + Insurance, please wait ...",
              [&](Progress& progress) { return runInterestInsurance(ctx.db, ctx.session, progress); });
}

}  // namespace tova::reports::ui
