/*
 * Turns the schedule rows of the session's current loan into report pages and hands them to the
 * caller's output. Building the pages is separate from showing them, so the pages can be had
 * without a preview.
 */
#include "reports/view_schedule.h"

#include "dictionary/records.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/walk.h"
#include "store/file.h"

namespace tova::reports {

report::PageSet schedulePages(store::Database& db, const Session& session) {
    report::Layout layout;
    layout.title = "SCHEDULE";
    layout.columns = {{"Amount", 0, 90, report::Align::Right}, {"Date", 110, 80}, {"Loan No", 200, 60}};
    layout.footer.date = report_kit::formatDate(session.today());
    layout.footer.time = report_kit::formatTime(session.clock());
    layout.footer.version = session.VERSION;
    report::ReportWriter w(layout);
    store::File<rec::SCHEDULE> f(db);
    // The buffer is cleared, then the three key parts are filled in; they select the rows.
    f.clear();
    f.rec.CLIENT_ID = session.CLIENT_ID;
    f.rec.LOAN_NO = static_cast<std::int16_t>(session.LOAN_NO);
    f.rec.LOAN_TYPE = session.LOAN_TYPE;
    // The 3 limits the walk to rows matching those three leading parts of BY_CLIENT.
    auto st = store::forEachInRange(f, rec::SCHEDULE::Key::BY_CLIENT, 3, [&](const rec::SCHEDULE& row) {
        w.detail({"R " + report_kit::formatAmount(row.AMOUNT), report_kit::formatDate(row.ZDATE),
                  std::to_string(row.LOAN_NO)});
    });
    // A read that failed ends the schedule there: its page says so.
    store::FileFailure incomplete;
    incomplete.set(f.label(), st);
    // Must come before finish(), which hands over the pages.
    report_kit::noteIfIncomplete(w, incomplete);
    return w.finish();
}

void View_Schedule(store::Database& db, const Session& session, report::ReportOutput& output) {
    // Tested first, so no schedule is read while printing is off.
    if (!session.PRINT_FLAG) return;
    output.preview(schedulePages(db, session), session.PRINT_FLAG);
}

}  // namespace tova::reports
