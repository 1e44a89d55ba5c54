#pragma once
// "After Quorvin Processing of CompuScan Data": after each job's answer is posted, the result
// rows (C5ERROR) not printed before, so the user sees at once which registrations, closures
// and account records the bureau accepted or refused. A row is printed once: the printed
// rows are marked (FINISHED 1) in one transaction once the pages are laid out.

#include <string>
#include <vector>

#include "core/session.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

struct ProcessingResults {
    report::PageSet pages;
    std::vector<std::int64_t> rows;   // the result rows printed, to be marked
    store::Status read;               // a failed read of the result rows: the pages are not whole
};

// Lays out every unprinted result row in stored order (`branchId` is CON:BRANCH_ID).
ProcessingResults processingResults(store::Database& db, const Session& session, const std::string& branchId);

// Marks those rows printed, in one transaction.
store::Status markPrinted(store::Database& db, const ProcessingResults& results);

// The whole step: lays out, marks and shows the report (also with no row: an empty page); a
// mark the store refuses shows the file-error report and the rows print again next time. Result
// rows that cannot be read show the file-error report, and nothing is shown or marked.
// Returns the stop flag, always clear.
bool Print_Processing_Results(store::Database& db, Session& session, Prompter& prompter,
                              report::ReportOutput& output);

}  // namespace tova::bureau
