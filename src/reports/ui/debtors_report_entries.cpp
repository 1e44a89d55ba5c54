/*
 * Connects the debtors' menu entries to their reports. An entry that needs a period presets it in
 * the session, lets a dialog edit it and stops if CANCELLED no longer holds its preset value. The
 * report then runs inside a callback given to the shared runner, and errors are copied out of that
 * callback so that they can be shown once the runner has returned. The loan checks ask for nothing
 * and go straight to the runner.
 */
#include "reports/ui/debtors_report_entries.h"

#include <QApplication>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/audit_trail.h"
#include "reports/interest_insurance.h"
#include "reports/loan_checks.h"
#include "reports/management_report.h"
#include "reports/ui/report_run.h"
#include "reports/ui/selection_dialogs.h"
#include "ui/progress_window.h"
#include "ui/report/qt_report_output.h"

namespace tova::reports::ui {

namespace {

// Presets the reporting month and all branches, then asks the dates and the branch. False
// when the dialog was cancelled.
bool selectPeriodAndBranch(WindowContext& ctx) {
    auto [start, end] = reportingMonth(ctx.session.today());
    ctx.session.START_DATE = start;
    ctx.session.END_DATE = end;
    ctx.session.BRANCH.clear();
    // Set before the dialog opens, because the test after it compares against this value and a
    // cancel left from an earlier dialog would otherwise end the entry.
    ctx.session.CANCELLED = kNotCancelled;
    Get_Date_Range_Branch(ctx.session, ctx.prompter, ctx.parent, ctx.branches);
    return ctx.session.CANCELLED == kNotCancelled;
}

// The check selects both the progress text and the report, so a new check needs only an entry that
// names it.
void runLoanCheckEntry(WindowContext& ctx, LoanCheck check) {
    runReport(ctx, loanCheckProgressText(check),
              [&](Progress& progress) { return runLoanCheck(check, ctx.db, ctx.session, progress); });
}

// A list that could not be sorted gives no report; the user is told why.
void reportSortError(WindowContext& ctx, const std::string& title, const std::string& error) {
    // An empty error means the sort succeeded, so callers can call this after every run without
    // testing first.
    if (!error.empty()) ctx.prompter.inform(title, "The report could not be made. " + error, Icon::Stop);
}

}  // namespace

void Print_Interest_Insurance(WindowContext& ctx) {
    if (!selectPeriodAndBranch(ctx)) return;
    std::string sortError;
    runReport(ctx, "Printing Interest + Insurance, please wait ...",
              [&](Progress& progress) { return runInterestInsurance(ctx.db, ctx.session, progress, &sortError); });
    reportSortError(ctx, "Interest + Insurance", sortError);
}

void Print_Audit_Trail(WindowContext& ctx) {
    if (!selectPeriodAndBranch(ctx)) return;
    std::vector<std::string> failures;
    std::string sortError;
    runReport(ctx, "Printing Audit, please wait ...", [&](Progress& progress) {
        auto run = runAuditTrail(ctx.db, ctx.session, progress);
        // `run` ends with the callback, so its messages are copied to variables that outlive it.
        failures = run.failures;
        sortError = run.sortError;
        return run.pages;
    });
    // The sort error comes first, as it explains why there is no report; the failures are reported
    // separately and may appear as well.
    reportSortError(ctx, "Audit Trail", sortError);
    reportFailures(ctx, "Audit Trail", failures);
}

void Print_Management_Report(WindowContext& ctx) {
    const DayNumber today = ctx.session.today();
    // The period runs from the first of the current month up to today: on 17 May it is 1 May to 17
    // May.
    ctx.session.START_DATE = dayNumber(yearOf(today), monthOf(today), 1);
    ctx.session.END_DATE = today;
    ctx.session.BRANCH.clear();
    ctx.session.CANCELLED = kNotCancelled;
    Get_Date_Range_Branch(ctx.session, ctx.prompter, ctx.parent, ctx.branches);
    if (ctx.session.CANCELLED != kNotCancelled) return;
    // A blank branch would mean all branches, which this report does not accept. The entry ends
    // here instead of asking again, so the user has to start it from the menu once more.
    if (ctx.session.BRANCH.empty()) {
        ctx.prompter.inform("Branch Error", "For Management Report you need to select a Branch!", Icon::Question);
        return;
    }
    std::vector<std::string> failures;
    std::string readError;
    runReport(ctx, "Printing Management Report, please wait ...", [&](Progress& progress) {
        auto run = runManagementReport(ctx.db, ctx.session, progress);
        failures = run.failures;
        readError = run.readError;
        return run.pages;
    });
    // The read error is shown in addition to whatever pages the run returned, and before the list
    // of failures.
    if (!readError.empty())
        ctx.prompter.inform("Management Report", "The data files could not be read (" + readError + ").", Icon::Stop);
    reportFailures(ctx, "Management Report", failures);
}

void Print_VAT_Errors(WindowContext& ctx) { runLoanCheckEntry(ctx, LoanCheck::VatErrors); }
void Print_Possible_Cash_Sales(WindowContext& ctx) { runLoanCheckEntry(ctx, LoanCheck::PossibleCashSales); }
void Print_Loan_Errors(WindowContext& ctx) { runLoanCheckEntry(ctx, LoanCheck::LoanErrors); }
void Print_Insurance_Errors(WindowContext& ctx) { runLoanCheckEntry(ctx, LoanCheck::InsuranceErrors); }
void Print_QLoan_Errors(WindowContext& ctx) { runLoanCheckEntry(ctx, LoanCheck::QLoanErrors); }

// Only the dates are asked. The session's branch is neither cleared nor set here, unlike in the
// entries that use the branch dialog.
void Print_Sales(WindowContext& ctx) {
    auto [start, end] = salesPeriod(ctx.session.today());
    ctx.session.START_DATE = start;
    ctx.session.END_DATE = end;
    ctx.session.CANCELLED = kNotCancelled;
    Get_Date_Range(ctx.session, ctx.prompter, ctx.parent);
    if (ctx.session.CANCELLED != kNotCancelled) return;
    runReport(ctx, "Printing Sales, please wait ...",
              [&](Progress& progress) { return runSales(ctx.db, ctx.session, progress); });
}

}  // namespace tova::reports::ui
