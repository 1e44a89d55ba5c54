#pragma once
// Schedule maintenance: the instalments of one loan listed with their totals, and the line
// form that adds an instalment, moves one's date or changes its amount. What the list and
// the form decide and write is here; the windows (accounts/ui/schedule_windows.h) only
// gather the choice and show the result.
//
// Checks before the form opens: the right (GLO:RIGHT_SCHED for a "Short Term" loan,
// GLO:RIGHT_T_SCHED for others, only with security on), a "BAD" loan, a settled loan (its
// outstanding amount 0.00 or less, in whole cents), an older loan of a client whose latest
// "Short Term" schedule line belongs to a later loan (insert), a fully received line (change
// and delete). A change moves a line at most 45 days past its first date (SCH:ORIGDATE; a
// line without one is anchored on its date before the change, which is then stored as its
// first date) and records each changed date and amount in the audit trail, in the same
// store transaction as the line.

#include <cstdint>

#include "accounts/loan_rows.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::accounts {

enum class LineRequest { Insert, Change, Delete };

// The list's totals over the loan's lines, in whole cents.
struct ScheduleTotals {
    std::int64_t amount = 0;    // "Amt to Pay"
    std::int64_t received = 0;  // "Received"
    std::int64_t interest = 0;  // "Int Amt"
};
store::Status scheduleTotals(store::Database& db, const LoanKey& key, ScheduleTotals& totals);

// A line due on a Saturday is shown on a pink background.
bool dueOnSaturday(const rec::SCHEDULE& line);

// The rights check of the list's buttons: "Access Error" / "You do not have access rights to
// this option." when the user lacks the right of the session's loan type. True when allowed.
bool scheduleRightGranted(const Session& session, Prompter& prompter);

// The checks before the line form opens for `request` on the session's loan (`loan`, the row
// the workspace selected, read again here) and, for change and delete, the highlighted line.
// Shows the refusal and returns false when the form must not open.
bool scheduleLineAllowed(store::Database& db, const Session& session, Prompter& prompter, const rec::LOANS& loan,
                         LineRequest request, const rec::SCHEDULE* line);

// A new line of the session's loan before the user fills in its date and amounts.
void primeScheduleLine(const Session& session, rec::SCHEDULE& line);

// Adds the new line in the handle's buffer; its date becomes its first date (SCH:ORIGDATE).
store::Status addScheduleLine(store::File<rec::SCHEDULE>& line);

// A change of a line: opened on `before` (as read), the handle's buffer holds the line as
// the user left it. lineDateAllowed() is the 45-day rule ("Date Error" / "Cannot schedule
// repayment date more than 45 days from original date" when refused); it applies only when
// the date changed.
bool lineDateAllowed(const rec::SCHEDULE& before, const rec::SCHEDULE& after);
void refuseLineDate(Prompter& prompter);
// Writes the audit rows of a changed date and a changed amount, then the line (with
// SCH:SENT 0 and, for a line without one, its first date), in one store transaction.
store::Status saveScheduleChange(store::Database& db, const Session& session, store::File<rec::SCHEDULE>& line,
                                 const rec::SCHEDULE& before);

}  // namespace tova::accounts
