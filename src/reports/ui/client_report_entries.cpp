/*
 * Runs the lay-bye report, the client list and the ABC list from selection to preview. Lay-byes
 * are built whole and then shown. The other two stream their pages to a growing preview when no
 * output is set in the context, and are built whole when one is. Problems a run met are told to
 * the user after the report has been made.
 */
#include "reports/ui/client_report_entries.h"

#include <QApplication>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/abc_list.h"
#include "reports/client_list.h"
#include "reports/layby_report.h"
#include "reports/ui/report_run.h"
#include "reports/ui/selection_dialogs.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"
#include "ui/report/report_preview.h"

#include <memory>

namespace tova::reports::ui {

void Print_LayByes(WindowContext& ctx) {
    presetLayByeSelection(ctx.session);
    // Asks again until a branch is chosen; cancelling the dialog is the only other way out. The
    // presets are set once, before the loop, so what the user typed is kept between rounds.
    for (;;) {
        Get_Date_Range_Branch(ctx.session, ctx.prompter, ctx.parent, ctx.branches);
        if (ctx.session.CANCELLED != kNotCancelled) return;
        if (!ctx.session.BRANCH.empty()) break;
        ctx.prompter.inform("Branch Error", "Please select a Branch for this report", Icon::Question);
    }
    LayByeRun run;
    // The whole run is stored outside the callback because its failures are still needed after the
    // pages have been shown.
    auto pages = underProgress(ctx, "Printing LayByes List, please wait ...", clientRecordCount(ctx.db), [&](Progress& p) {
        run = runLayByeReport(ctx.db, ctx.session, p);
        return run.pages;
    });
    showPages(ctx, pages);
    reportFailures(ctx, "LayByes", run.failures);
}

using PageSink = std::function<void(report::Page&&)>;

// A report that prints as it reads, on screen: its pages go to a spool file, the preview opens
// on page 1 while the rest are made (its page count growing) and Print waits for the last
// page. `run(progress, sink)` makes the report into the sink and says whether it ran to its
// end; `ended` runs once the report window has closed. A stopped run offers nothing.
template <class Run, class Ended>
void streamReport(WindowContext& ctx, const char* text, std::int64_t records, bool landscape, Run run,
                  Ended ended) {
    auto spool = std::make_shared<report::PageSpool>();
    // Landscape is the A4 page with its height and width swapped, and it is set before any page is
    // added.
    if (landscape) spool->setSize(report::kA4Height, report::kA4Width);
    std::unique_ptr<tova::ui::ReportPreview> preview;
    // The first page creates the preview and later pages only tell it to recount. Each page enters
    // the spool first, so the preview has something to show when it opens.
    PageSink sink = [&](report::Page&& page) {
        spool->add(page);
        if (preview) return preview->pagesAdded();
        preview = std::make_unique<tova::ui::ReportPreview>(spool, ctx.session.PRINT_FLAG, ctx.parent);
        preview->show();
    };
    bool whole = false;
    {
        tova::ui::ProgressWindow progress(QStringLiteral("Generating Report"), QString::fromUtf8(text), true, ctx.parent);
        // A negative count means the total is not known, and the window is then given none.
        if (records >= 0) progress.setTotal(records);
        progress.show();
        tova::ui::WaitCursor wait;
        whole = run(static_cast<Progress&>(progress), sink);
    }
    spool->finish();
    // Called for stopped runs too, so that what went wrong is reported even when nothing is
    // offered for printing.
    ended();
    // No preview exists when the run made no page, even if it reached its end.
    if (!whole || !preview) return;
    preview->pagesAdded();
    preview->hide();  // shown again as the modal window it ends as: Print or Exit
    preview->exec();
    // Printing waits until the modal preview has closed, and reads the finished spool rather than
    // pages held in memory.
    if (preview->printChosen()) tova::ui::QtReportOutput(ctx.prompter, ctx.parent).print(*spool);
}

void Print_Client_List(WindowContext& ctx) {
    ctx.prompter.inform("CSV File", clientListNotice(ctx.session), Icon::Question);
    ClientListRun run;
    // Reads `run` by reference, so it has to be called after the run has been assigned; an empty
    // error shows nothing.
    auto fileError = [&] {
        if (!run.fileError.empty()) ctx.prompter.inform("File Error", run.fileError, Icon::Question);
    };
    if (!ctx.output)
        return streamReport(
            ctx, "Printing Client List, please wait ...", clientRecordCount(ctx.db), false,
            [&](Progress& p, const PageSink& sink) {
                run = runClientList(ctx.db, ctx.session, p, sink);
                // The pages optional serves here only as the sign of a completed run; the pages
                // themselves went to the sink.
                return run.pages.has_value();
            },
            fileError);
    auto pages = underProgress(ctx, "Printing Client List, please wait ...", clientRecordCount(ctx.db), [&](Progress& p) {
        run = runClientList(ctx.db, ctx.session, p);
        return run.pages;
    });
    fileError();
    showPages(ctx, pages);
}

void Print_ABC_List(WindowContext& ctx) {
    presetAbcSelection(ctx.session);
    Get_Date_Branch(ctx.session, ctx.prompter, ctx.parent, ctx.branches);
    if (ctx.session.CANCELLED != kNotCancelled) return;
    AbcRun run;
    // The stream is used only for the real screen; an output in the context gets the complete page
    // set instead.
    if (!ctx.output)
        return streamReport(
            ctx, "Printing ABC List, please wait ...", -1, true,
            [&](Progress& p, const PageSink& sink) {
                run = runAbcList(ctx.db, ctx.session, p, sink);
                return run.pages.has_value();
            },
            [&] { reportFailures(ctx, "ABC List", run.failures); });
    auto pages = underProgress(ctx, "Printing ABC List, please wait ...", -1, [&](Progress& p) {
        run = runAbcList(ctx.db, ctx.session, p);
        return run.pages;
    });
    showPages(ctx, pages);
    reportFailures(ctx, "ABC List", run.failures);
}

}  // namespace tova::reports::ui
