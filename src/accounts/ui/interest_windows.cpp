#include "accounts/ui/interest_windows.h"

#include <QLabel>
#include <QLayout>
#include <functional>

#include "accounts/interest_recalc.h"
#include "accounts/interest_run.h"
#include "accounts/interest_utilities.h"
#include "core/config_row.h"
#include "dictionary/records.h"
#include "reports/ui/selection_dialogs.h"
#include "store/error_report.h"
#include "ui/browse_window.h"
#include "ui/progress_window.h"
#include "ui/update_form.h"

namespace tova::accounts::ui {
namespace {

DayNumber sixteenthOfThisMonth(const Session& s) {
    const DayNumber today = s.today();
    return dayNumber(yearOf(today), monthOf(today), 16);
}

// Asks the date with Get_Date, preset to `preset`; false when cancelled.
bool askDate(WindowContext& ctx, DayNumber preset) {
    ctx.session.END_DATE = preset;
    reports::Get_Date(ctx.session, ctx.prompter, ctx.parent);
    return ctx.session.CANCELLED != kCancelled;
}

// A progress window with the line of the item in hand under its bar.
struct StatusProgress {
    StatusProgress(const char* caption, const char* text, bool cancel, QWidget* parent)
        : window(caption, text, cancel, parent), line(new QLabel(&window)) {
        line->setObjectName("StatusLine");
        window.layout()->addWidget(line);
        window.show();
    }
    void status(const std::string& text) { line->setText(QString::fromStdString(text)); }
    tova::ui::ProgressWindow window;
    QLabel* line;
};

// Runs a utility or a loan's recalculation (one frame, or reads), reporting its failure; Yes to
// "Data Files Busy" runs it again.
void runReported(WindowContext& ctx, const char* file, const std::function<store::Status()>& utility) {
    (void)store::tryAgainWhileBusy(ctx.prompter, file, utility);
}

void runInterestWindow(WindowContext& ctx, const RunSettings& settings, DayNumber preset) {
    if (!askDate(ctx, preset)) return;
    const DayNumber runDate = ctx.session.END_DATE;
    if (runDate == 0) {
        ctx.prompter.inform("Calc Interest Error", "Please enter the date of the run", Icon::Stop);
        return;
    }
    if (!startRun(ctx.db, ctx.prompter, runDate)) return;

    std::int64_t loans = 0;
    if (auto ct = store::File<rec::LOANS>(ctx.db).count(loans); !ct) loans = 0;
    StatusProgress progress(settings.caption.c_str(), "Calculating Interest, please wait ...", true, ctx.parent);
    progress.window.setTotal(loans);
    // The run lands in batches: what it charged before it stopped stays charged.
    const auto result = runInterestTryingAgain(ctx.db, ctx.prompter, ctx.session, settings, runDate, progress.window,
                                               [&](const std::string& line) { progress.status(line); });
    progress.window.close();
    tellRunEnd(ctx.prompter, settings, result);
}

}  // namespace

void Calc_Monthly_Interest(WindowContext& ctx) { runInterestWindow(ctx, monthlyRun(), sixteenthOfThisMonth(ctx.session)); }

void Calc_Annual_Interest(WindowContext& ctx) {
    runInterestWindow(ctx, yearEndRun(), dayNumber(yearOf(ctx.session.today()), 2, 28));
}

void Set_IntCalc_Date(WindowContext& ctx) {
    ctx.prompter.inform("Interest Date", "Please enter the date of the last successful Calulate Interest routine");
    if (!askDate(ctx, sixteenthOfThisMonth(ctx.session))) return;
    StatusProgress progress("Monthly Interest Utility 2", "Updating Calc Int Date, please wait ...", false, ctx.parent);
    progress.status("Update Int Calc Date");
    runReported(ctx, "LOANS", [&] { return setIntCalcDate(ctx.db, ctx.session.END_DATE, progress.window); });
}

void Remove_Interest_Run(WindowContext& ctx) {
    ctx.session.END_DATE = sixteenthOfThisMonth(ctx.session);
    ctx.prompter.inform("Select Date", "Please enter the date you want to remove the interest that was calculated");
    reports::Get_Date(ctx.session, ctx.prompter, ctx.parent);
    if (ctx.session.CANCELLED == kCancelled) return;
    StatusProgress progress("Monthly Interest Utility", "Deleting Interest, please wait ...", false, ctx.parent);
    progress.status("Updating Loans file");
    runReported(ctx, "CSTAT", [&] { return removeInterestRun(ctx.db, ctx.session.END_DATE, progress.window); });
}

void Remove_All_Interest(WindowContext& ctx) {
    if (!ctx.prompter.confirm("Monthly Interest Utility",
                              "Remove every interest, insurance and optional insurance charge and the run register?"))
        return;
    StatusProgress progress("Monthly Interest Utility", "Removing Interest, please wait ...", false, ctx.parent);
    runReported(ctx, "LOANS", [&] { return removeAllInterest(ctx.db, progress.window); });
}

void Correct_Insurance_Amounts(WindowContext& ctx) {
    StatusProgress progress("Insurance Utility", "Correcting Insurance Errors, please wait ...", false, ctx.parent);
    progress.status("Updating STAT file");
    // A failed try wrote nothing: Yes runs the utility again from its first check.
    runReported(ctx, "CSTAT", [&] { return correctInsuranceAmounts(ctx.db, ctx.prompter, progress.window).status(); });
}

tova::ui::Response UpdateStat(store::FileBase& row, tova::ui::Request request, Prompter& prompter, QWidget* parent) {
    tova::ui::UpdateForm form(row, request, prompter, "Form Stat", parent);
    form.refuse(tova::ui::Request::Insert);
    form.refuse(tova::ui::Request::Change);
    form.addTab("&1) General");
    form.addEntry("Client ID", "CLIENT_ID");
    form.addEntry("Loan No", "LOAN_NO");
    form.addEntry("Loan Type", "LOAN_TYPE");
    form.addDate("ZD ate", "ZDATE");
    form.addEntry("Credit", "CREDIT");
    form.addEntry("Debit", "DEBIT");
    form.addTab("&2) General (cont.)");
    form.addEntry("Status", "STATUS");
    form.addEntry("Branch ID", "BRANCH_ID");
    form.addEntry("ZUnique", "ZUNIQUE");
    return form.run();
}

namespace {

// The Delete button: recalculates the interest of the selected row's loan. Completed when the
// loan's charges were posted again (the list shows them), cancelled when nothing was written.
tova::ui::Response recalculate(WindowContext& ctx, const rec::CSTAT& row) {
    using tova::ui::Response;
    const LoanKey key{row.CLIENT_ID.str(), row.LOAN_NO, row.LOAN_TYPE.str()};
    // A loan that may not be recalculated is refused before any date is asked.
    auto allowed = core::Result<LoanRecalc>::cancelled();
    runReported(ctx, "LOANS", [&] {
        allowed = checkRecalculation(ctx.db, ctx.prompter, key);
        return allowed.status();
    });
    if (!allowed.isDoneWith(LoanRecalc::Recalculated)) return Response::Cancelled;
    // The recalculation charges VAT at the configuration's rate: a read that fails stops it (an
    // empty file keeps the session's rate).
    if (!core::readSessionVat(ctx.db, ctx.session, ctx.prompter)) return Response::Cancelled;
    ctx.session.END_DATE = row.ZDATE;
    ctx.session.START_DATE = 0;
    ctx.prompter.inform("Dates",
                        "The START DATE must be the date where the interest was last correct and the END Date would be "
                        "the last date that Interest was calculated");
    reports::Get_Range(ctx.session, ctx.prompter, ctx.parent);
    if (ctx.session.CANCELLED == kCancelled) return Response::Cancelled;
    if (!ctx.prompter.confirm("Interest Calculations",
                              "Delete this loan's interest rows from the start date and post them again?"))
        return Response::Cancelled;
    auto recalc = core::Result<LoanRecalc>::cancelled();
    runReported(ctx, "CSTAT", [&] {
        recalc = recalculateInterest(ctx.db, ctx.session, ctx.prompter, key, ctx.session.START_DATE,
                                     ctx.session.END_DATE);
        return recalc.status();
    });
    return recalc.isDoneWith(LoanRecalc::Recalculated) ? Response::Completed : Response::Cancelled;
}

}  // namespace

tova::ui::BrowseDef statBrowse(WindowContext& ctx, store::File<rec::CSTAT>& stat) {
    tova::ui::BrowseDef def;
    def.title = "Browse the Stat file";
    def.message = "Browsing the Stat file";
    def.columns = {{"CLIENT_ID", "Client ID"}, {"LOAN_NO", "Loan No"}, {"ZDATE", "ZD ate"}, {"DEBIT", "Debit"},
                   {"STATUS", "Status"},       {"BRANCH_ID", "Branch ID"}, {"TYPE", "Type"}};
    def.tabs = {{"By Client", "BY_CLIENT", "Client No"}};
    def.filter = [](const void* record) { return static_cast<const rec::CSTAT*>(record)->TYPE == "Int"; };
    def.form = [&](tova::ui::Request request, store::FileBase& row) {
        // Delete recalculates instead of deleting the row; the list is read again after a
        // recalculation, around the row it showed.
        if (request == tova::ui::Request::Delete) return recalculate(ctx, stat.rec);
        return UpdateStat(row, request, ctx.prompter, ctx.parent);
    };
    return def;
}

void Browse_Stat(WindowContext& ctx) {
    store::File<rec::CSTAT> stat(ctx.db);
    tova::ui::BrowseWindow list(stat, statBrowse(ctx, stat), tova::ui::Request::None, ctx.parent);
    list.run();
}

}  // namespace tova::accounts::ui
