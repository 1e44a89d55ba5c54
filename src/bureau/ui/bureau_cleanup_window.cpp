/*
 * Shows the clean-up's progress in a window and hands the clearing of files straight on. The
 * clean-up drives the window through two callbacks, stage first and then step, which share the
 * current window and its total.
 */
#include "bureau/ui/bureau_cleanup_window.h"

#include <memory>

#include "bureau/bureau_cleanup.h"
#include "ui/progress_window.h"

namespace tova::bureau::ui {

void Comp_Cleanup(WindowContext& ctx) {
    auto& w = ctx;
    // One window per stage: its line, "n of m" and the bar.
    std::unique_ptr<tova::ui::ProgressWindow> window;
    int total = 0;
    CleanupProgress progress;
    progress.stage = [&](const std::string& line, int count) {
        // Closes the old window first; the assignment alone would build the new one while the old
        // still stood.
        window.reset();
        window = std::make_unique<tova::ui::ProgressWindow>(QStringLiteral("CompuScan Clean-up Utility"),
                                                            QString::fromStdString(line), false, w.parent);
        total = count;
        window->setTotal(count);
        window->show();
        window->step(0, 0);
    };
    progress.step = [&](int done) {
        // Whole percent: 50 of 200 gives 25. An empty stage stays at 0 instead of dividing by
        // zero.
        if (window) window->step(total == 0 ? 0 : done * 100 / total, done);
    };
    bureau::Comp_Cleanup(w.db, w.session, w.prompter, DriveMap::fromSettings(*ctx.settings), progress);
}

void Comp_Clear_Files(WindowContext& ctx) { bureau::Comp_Clear_Files(ctx.db, ctx.prompter); }

}  // namespace tova::bureau::ui
