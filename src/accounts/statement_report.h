#pragma once
// The printed client statement: the loan's particulars and instalment position, the opening
// balance, one line per charge and receipt with its running balance, and the totals.

#include "accounts/statement.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"

namespace tova::accounts {

// The statement's pages; `letterhead` is the business's name at the top.
report::PageSet statementPages(const Statement& statement, const std::string& letterhead, DayNumber date);

// The same, with the configuration's name read with the statement as the letterhead and the
// session's date.
report::PageSet statementPages(const Session& session, const Statement& statement);

// Shows a prepared statement in the preview, printed when the user chooses Print.
void showStatement(const Session& session, const Statement& statement, report::ReportOutput& output);

// Prepares the session's loan (clean-up and re-total first, as the statement balance does)
// and shows the statement in the preview, printed when the user chooses Print. Answers the
// preparation's result when it stopped: refused when the loan is deleted or missing, failed
// when a read or write failed (the file-error report was shown); nothing is shown then.
core::Result<> Print_Statement(store::Database& db, Session& session, Prompter& prompter, Progress& progress,
                               report::ReportOutput& output);

}  // namespace tova::accounts
