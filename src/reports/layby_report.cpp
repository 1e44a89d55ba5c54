/*
 * Prints the lay-byes of one branch in a period, with a single total at the end. The clients are
 * walked in file order; each has its branch code repaired and is then tested against the
 * selection, and the matching transactions of those kept are printed and summed as they are read.
 * presetLayByeSelection fills the session's dates and branch with starting values, and
 * runLayByeReport reads the same session fields.
 */
#include "reports/layby_report.h"

#include "dictionary/money.h"
#include "platform/report_writer.h"
#include "reports/book_reading.h"
#include "reports/client_list.h"
#include "reports/branch_code_repair.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/walk.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::reports {

namespace {

// A blank `branch` does not mean every branch here: it matches only clients whose own code is
// blank. "CASH SALE" in either name field is enough to leave a client out.
bool laybyPassedOver(const rec::CLIENT& c, const std::string& branch) {
    return !(c.BRANCH_CODE == branch) || c.INACTIVE == 1 || c.FIRSTNAME == "CASH SALE" || c.SURNAME == "CASH SALE";
}

bool listed(const rec::TRANSACT& t, DayNumber start, DayNumber end) {
    return t.TYPE == "LayBye" && !statusIn(t.STATUS.view(), {"DEL", "JNL"}) && t.ZDATE >= start && t.ZDATE <= end;
}

}  // namespace

void presetLayByeSelection(Session& session) {
    const auto today = calendarDate(session.today());
    // On 15 March the period becomes 1 to 15 March; on the first of a month both dates are the
    // same day.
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
    // A read that fails ends the list there; its last page says so.
    store::FileFailure incomplete;
    const auto config = report_kit::readHeaderConfig(db, incomplete);

    report::Layout layout;
    layout.company = report_kit::headerAddress(config);
    layout.title = "LayByes";
    layout.headings = {"From " + report_kit::formatDate(session.START_DATE) + " to " + report_kit::formatDate(session.END_DATE)};
    layout.columns = {{"Date", 0, 60},
                      {"Account No", 65, 65},
                      {"Seq #", 135, 35, report::Align::Right},
                      {"First Name", 180, 110},
                      {"Surname", 295, 132},
                      {"LayBye", 431, 70, report::Align::Right}};
    layout.footer = report_kit::standardFooter(session, runDate, runTime);
    // Must follow the line above, which replaces the whole footer.
    layout.footer.branchId = config.BRANCH_ID.str();
    report::ReportWriter w(layout);

    store::File<rec::CLIENT> clients(db);
    store::File<rec::TRANSACT> tra(db);
    ProgressCounter counter(progress, clientRecordCount(db));
    CentSum sum;
    bool stopped = false;
    auto st = store::forEachInFileOrder(clients, [&](const rec::CLIENT& row) {
        if (!counter.step()) {
            stopped = true;
            return store::Walk::Stop;
        }
        // The walk's row is read-only, so the repair works on a copy. It has to come before the
        // selection test, which compares the branch code.
        rec::CLIENT client = row;
        repairBranchCode(db, client, clients.rowId(), run.failures);
        if (laybyPassedOver(client, session.BRANCH)) return store::Walk::Next;
        tra.clear();
        tra.rec.CLIENT_ID = client.CLIENT_ID;
        auto read = store::forEachInRange(tra, rec::TRANSACT::Key::BY_CLIENT, 1, [&](const rec::TRANSACT& t) {
            if (!listed(t, session.START_DATE, session.END_DATE)) return;
            w.detail({report_kit::formatDate(t.ZDATE), client.CLIENT_ID.str(), std::to_string(t.LOAN_NO),
                      client.FIRSTNAME.str(), client.SURNAME.str(), report_kit::formatAmount(t.CREDIT)});
            sum += t.CREDIT;
        });
        // A failed transaction read ends the client walk too, so the list has no gap in its
        // middle.
        return incomplete.set(tra.label(), read) ? store::Walk::Next : store::Walk::Stop;
    });
    // A stopped run returns without pages, but the repair failures gathered so far go back with
    // it.
    if (stopped) return run;
    incomplete.set(clients.label(), st);
    // Adds up just the lines printed, so after a failed read it is the total of a partial list.
    w.total({"", "", "", "", "Total", report_kit::formatAmount(sum.amount())});
    report_kit::noteIfIncomplete(w, incomplete);
    run.pages = w.finish();
    return run;
}

}  // namespace tova::reports
