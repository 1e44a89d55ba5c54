#pragma once
// The five printed reports of the bureau exchange: the posting's result rows, the owing loans
// without bureau numbers, the share of a period's loans that got their numbers, the enquiries
// made, and the numbers of a period's loans. They read the bureau's files and change nothing.

#include <optional>
#include <string>
#include <utility>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "platform/progress.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::reports {

enum class BureauReport {
    EnquiryErrors,   // Print_Enquiry_Errors
    NoNlrNumbers,    // Print_No_NLR_Reg
    EnquirySuccess,  // Print_Enquiry_Success
    NlrEnquiries,    // Print_NLR_Enquiries
    NlrNumbers,      // Print_NLR_Numbers
};

// The period a report presets before asking it: the first of this month to today, or today
// to today; nothing for the report that asks no period.
std::optional<std::pair<DayNumber, DayNumber>> bureauReportPreset(BureauReport report, DayNumber today);

// The progress window's line ("Printing NLR No's, please wait ..."); empty for the report
// that shows none.
std::string bureauReportProgressText(BureauReport report);

// The report over the session's START_DATE to END_DATE; nothing when the user stopped it.
std::optional<report::PageSet> runBureauReport(BureauReport report, store::Database& db, const Session& session,
                                               Progress& progress);

}  // namespace tova::reports
