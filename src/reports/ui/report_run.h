#pragma once
// What the report menu entries share: the wait cursor, running a report under "Generating
// Report", showing its pages, and naming the corrections a run could not save.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/ui/debtors_report_entries.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"
#include "ui/wait_cursor.h"

namespace tova::reports::ui {

// Builds the pages under the report window ("Record n of m" when `records` is known, that is
// not negative); the window closes before the pages are shown.
template <class Build>
std::optional<report::PageSet> underProgress(WindowContext& ctx, std::string_view text, std::int64_t records,
                                             Build build) {
    tova::ui::ProgressWindow progress(QStringLiteral("Generating Report"),
                                      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), true,
                                      ctx.parent);
    if (records >= 0) progress.setTotal(records);
    progress.show();
    tova::ui::WaitCursor wait;
    return build(progress);
}

// Shows the pages in the preview (or the context's own output); a stopped run has none.
inline void showPages(WindowContext& ctx, const std::optional<report::PageSet>& pages) {
    if (!pages) return;
    tova::ui::QtReportOutput screen(ctx.prompter, ctx.parent);
    report::ReportOutput& output = ctx.output ? *ctx.output : screen;
    output.preview(*pages, ctx.session.PRINT_FLAG);
}

// Builds the pages under the report window, then shows them (unless the run was stopped).
template <class Build>
void runReport(WindowContext& ctx, std::string_view text, Build build) {
    showPages(ctx, underProgress(ctx, text, -1, build));
}

// Names the corrections that could not be saved, once the run has ended.
inline void reportFailures(WindowContext& ctx, const std::string& title,
                           const std::vector<std::string>& failures) {
    if (failures.empty()) return;
    std::string text = std::to_string(failures.size()) + " correction(s) could not be saved:";
    for (const auto& f : failures) text += "|" + f;
    ctx.prompter.inform(title, text);
}

}  // namespace tova::reports::ui
