#pragma once
// The two printed repayment schedules of the session's loan (CLIENT_ID, LOAN_NO, LOAN_TYPE):
// Print_Schedule, from the schedule list and the branch workspace, and Print_Repay_Schedule,
// from the client workspace. Both show the header figures (loan value, costs, balance) and
// one line per instalment; they differ in the figures (loan_account.h) and in the balance
// column: the schedule's stored running total, or a running sum of what is still to pay.
// Nothing is written; the windows (accounts/ui/schedule_windows.h) show the pages in the
// preview, which prints them on request only while printing is allowed (GLO:PRINT_FLAG).

#include "core/session.h"
#include "platform/progress.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::accounts {

enum class SchedulePrintKind {
    Schedule,       // Print_Schedule
    RepaySchedule,  // Print_Repay_Schedule
};

// The report's pages. False when the user cancelled in the progress window or a read
// failed (`error` then names it); a loan without lines gives the header only.
bool schedulePrintPages(store::Database& db, const Session& session, SchedulePrintKind kind, Progress& progress,
                        report::PageSet& pages, std::string& error);

}  // namespace tova::accounts
