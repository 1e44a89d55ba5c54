#include "reports/layby_report.h"

#include "dictionary/money.h"
#include "platform/report_writer.h"
#include "reports/book_reading.h"
#include "reports/client_list.h"
#include "reports/branch_code_repair.h"
#include "report_kit/report_format.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::reports {

namespace {

bool laybyPassedOver(const rec::CLIENT& c, const std::string& branch) {
    return !(c.BRANCH_CODE == branch) || c.INACTIVE == 1 || c.FIRSTNAME == "CASH SALE" || c.SURNAME == "CASH SALE";
}

bool listed(const rec::TRANSACT& t, DayNumber start, DayNumber end) {
    return t.TYPE == "LayBye" && !statusIn(t.STATUS.view(), {"DEL", "JNL"}) && t.ZDATE >= start && t.ZDATE <= end;
}

}  // namespace

void presetLayByeSelection(Session& session) {
    const auto today = calendarDate(session.today());
    session.START_DATE = dayNumber(int(today.year()), unsigned(today.month()), 1);
    session.END_DATE = session.today();
    session.BRANCH.clear();
    session.CANCELLED = kNotCancelled;
}

LayByeRun runLayByeReport(store::Database& db, const Session& session, Progress& progress) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    LayByeRun run;
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    const auto config = readConfig(db);

    report::Layout layout;
    layout.company = report_kit::headerAddress(config);
    layout.title = "LayByes";
    layout.headings = {"From " + report_kit::formatDate(session.START_DATE) + " to " + report_kit::formatDate(session.END_DATE)};
    layout.columns = {{"Date", 0, 60},
                      {"Account No", 65, 65},
                      {"Seq #", 135, 35, report::Align::Right},
                      {"First Name", 180, 110},
                      {"Surname", 295, 130},
                      {"LayBye", 430, 70, report::Align::Right}};
    layout.footer = report_kit::standardFooter(session, runDate, runTime);
    layout.footer.branchId = config.BRANCH_ID.str();
    report::ReportWriter w(layout);

    store::File<rec::CLIENT> clients(db);
    store::File<rec::TRANSACT> tra(db);
    ProgressCounter counter(progress, clientRecordCount(db));
    CentSum sum;
    if (clients.setFileOrder())
        while (clients.next()) {
            if (!counter.step()) return run;
            rec::CLIENT client = clients.rec;
            repairBranchCode(db, client, clients.rowId(), run.failures);
            if (laybyPassedOver(client, session.BRANCH)) continue;
            tra.clear();
            tra.rec.CLIENT_ID = client.CLIENT_ID;
            if (!tra.setRange(rec::TRANSACT::Key::BY_CLIENT, 1)) continue;
            while (tra.next() && tra.rec.CLIENT_ID == client.CLIENT_ID) {
                if (!listed(tra.rec, session.START_DATE, session.END_DATE)) continue;
                w.detail({report_kit::formatDate(tra.rec.ZDATE), client.CLIENT_ID.str(), std::to_string(tra.rec.LOAN_NO),
                          client.FIRSTNAME.str(), client.SURNAME.str(), report_kit::formatAmount(tra.rec.CREDIT)});
                sum += tra.rec.CREDIT;
            }
        }
    w.total({"", "", "", "", "Total", report_kit::formatAmount(sum.amount())});
    run.pages = w.finish();
    return run;
}

}  // namespace tova::reports
