#pragma once
// Print_Audit_Trail: every money movement of a period, for one branch or all, one line per
// movement with its split into capital, fees, interest, insurance and VAT, grouped by branch
// and by kind with totals per kind and per branch and the net movement.

#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/report_pages.h"
#include "reports/period_transactions.h"
#include "store/database.h"

namespace tova::reports {

// The pages of a sorted list (entries with neither debit nor credit are passed over).
report::PageSet auditTrailReport(const rec::CONFIG& config, const Session& session, DayNumber runDate,
                                 ClockCount runTime, const std::vector<PeriodEntry>& entries,
                                 const std::string& shortName, DayNumber start, DayNumber end);

struct AuditTrailRun {
    std::optional<report::PageSet> pages;  // none when the user stopped the run
    std::vector<std::string> failures;     // corrections that could not be saved
    std::string sortError;                 // the list could not be sorted: no pages
};

// The run after the selection (the session's dates and branch): first the cash-sale
// interest corrections, then the list, its order and its pages (the list is sorted a
// chunk at a time through temporary files and printed as it comes out of the sort).
AuditTrailRun runAuditTrail(store::Database& db, Session& session, Progress& progress);

}  // namespace tova::reports
