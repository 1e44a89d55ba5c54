/*
 * Puts progress windows and error messages around the bureau's bulk runs. The registration and
 * closure runs report into a window opened here beforehand and name the file that failed through a
 * string passed by reference. The export instead receives a function that opens its window,
 * because the number of clients is known only inside it.
 */
#include "bureau/ui/bureau_utility_windows.h"

#include "accounts/payment_bureau.h"
#include "bureau/bureau_export.h"
#include "bureau/loan_closure.h"
#include "bureau/register_all.h"
#include "store/error_report.h"
#include "ui/progress_window.h"
#include "ui/wait_cursor.h"

namespace tova::bureau::ui {

namespace {

std::unique_ptr<tova::ui::ProgressWindow> openProgress(QWidget* parent, const char* caption, const char* text,
                                                       std::int64_t total = -1) {
    auto window = std::make_unique<tova::ui::ProgressWindow>(QString::fromUtf8(caption), QString::fromUtf8(text),
                                                             false, parent);
    // The default of -1 means the total is not known yet; a total of 0 is still passed on.
    if (total >= 0) window->setTotal(total);
    window->show();
    return window;
}

}  // namespace

void Comp_Register_All(core::ui::WindowContext& ctx) {
    auto progress = openProgress(ctx.parent, "Register All Clients Utility", "Preparing Batch File, please wait ...");
    std::string failed;
    auto st = registerAllClients(ctx.db, ctx.session, *progress, failed);
    // Takes the progress window down before any error message is shown.
    progress.reset();
    // The run lands in frames: the clients queued before a stop stay queued, and a second run
    // queues every client again (as every run does).
    if (!st) store::reportFileError(ctx.prompter, failed, st, store::Work::Requeue);
}

void Comp_Export(WindowContext& ctx) {
    auto& w = ctx;
    // A missing key setting yields a default Secret, so the export is still called.
    const std::string key = ctx.settings->secret("Bureau", "PinKey").value_or(Secret{}).reveal();
    bureau::Comp_Export(
        w.db, w.session, w.prompter, key,
        [parent = w.parent](std::int64_t clients) {
            // The cast turns the window's pointer into one to its Progress base, the type this
            // function hands back.
            return std::unique_ptr<Progress>(
                openProgress(parent, "Generating File", "Generating CompuScan file, please wait ...", clients));
        },
        accounts::writtenOffForBureauOn(w.db));
}

void Comp_Loan_Closures(core::ui::WindowContext& ctx) {
    auto progress = openProgress(ctx.parent, "Loan Closure Utility", "Processing Loans, please wait ...");
    store::File<rec::LOANS> loans(ctx.db);
    progress->setTotal(loans.count());
    std::string failed;
    // Declared outside the block so that the status outlives the wait cursor, which ends with the
    // block and is gone before a message can appear.
    store::Status st;
    {
        tova::ui::WaitCursor busy;
        st = queueFinalPayments(ctx.db, ctx.session, *progress, failed);
    }
    progress.reset();
    // The run lands in frames: the loans queued before a stop stay queued, and a second run
    // passes over them.
    if (!st) store::reportFileError(ctx.prompter, failed, st, store::Work::Run);
}

workspace::ui::After closeSaleFromWorkspace(tova::ui::WindowContext& action) {
    if (!action.sale) return workspace::ui::After::Nothing;
    Loan_Closure(action.db, action.session, action.prompter, *action.sale);
    return workspace::ui::After::Nothing;
}

}  // namespace tova::bureau::ui
