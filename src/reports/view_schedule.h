#pragma once
// View_Schedule: the "SCHEDULE" report of the current loan (session.CLIENT_ID, LOAN_NO,
// LOAN_TYPE): one line per schedule row, amount, date and loan number, through the
// preview; nothing while printing is off.

#include "core/session.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::reports {

report::PageSet schedulePages(store::Database& db, const Session& session);
void View_Schedule(store::Database& db, const Session& session, report::ReportOutput& output);

}  // namespace tova::reports
