#include "reports/view_schedule.h"

#include "dictionary/records.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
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
    f.clear();
    f.rec.CLIENT_ID = session.CLIENT_ID;
    f.rec.LOAN_NO = static_cast<std::int16_t>(session.LOAN_NO);
    f.rec.LOAN_TYPE = session.LOAN_TYPE;
    if (f.setRange(rec::SCHEDULE::Key::BY_CLIENT, 3))
        while (f.next() && f.rec.CLIENT_ID == session.CLIENT_ID && f.rec.LOAN_NO == session.LOAN_NO &&
               f.rec.LOAN_TYPE == session.LOAN_TYPE)
            w.detail({"R " + report_kit::formatAmount(f.rec.AMOUNT), report_kit::formatDate(f.rec.ZDATE), std::to_string(f.rec.LOAN_NO)});
    return w.finish();
}

void View_Schedule(store::Database& db, const Session& session, report::ReportOutput& output) {
    if (!session.PRINT_FLAG) return;
    output.preview(schedulePages(db, session), session.PRINT_FLAG);
}

}  // namespace tova::reports
