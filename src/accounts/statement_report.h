#pragma once
// The printed client statement: the loan's particulars and instalment position, the opening
// balance, one line per charge and receipt with its running balance, and the totals.

#include "accounts/statement.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"

namespace tova::accounts {

// The statement's pages; `letterhead` is the business's name at the top.
report::PageSet statementPages(const Statement& statement, const std::string& letterhead, DayNumber date);

// The same, with the configuration's name as the letterhead and the session's date.
report::PageSet statementPages(store::Database& db, const Session& session, const Statement& statement);

// Shows a prepared statement in the preview, printed when the user chooses Print.
void showStatement(store::Database& db, const Session& session, const Statement& statement,
                   report::ReportOutput& output);

// Prepares the session's loan (clean-up and re-total first, as the statement balance does)
// and shows the statement in the preview, printed when the user chooses Print. False when
// the loan is deleted, missing or could not be read (nothing is shown then).
bool Print_Statement(store::Database& db, Session& session, Prompter& prompter, Progress& progress,
                     report::ReportOutput& output);

}  // namespace tova::accounts
