#include "reports/client_list.h"

#include "platform/csv_writer.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/walk.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::reports {

std::filesystem::path clientListFile(const Session& session) { return session.WORK_FOLDER / "ClientList.CSV"; }

std::string clientListNotice(const Session& session) {
    return "A file ClientList.CSV will be created in your " + session.WORK_FOLDER.string() + " folder";
}

std::int64_t clientRecordCount(store::Database& db) {
    store::File<rec::CLIENT> clients(db);
    std::int64_t n = 0;
    return clients.count(n) ? n : 0;
}

ClientListRun runClientList(store::Database& db, const Session& session, Progress& progress,
                            std::function<void(report::Page&&)> pageSink) {
    store::ReadSnapshot snapshot(db);  // the figures of one moment
    ClientListRun run;
    CsvWriter csv(clientListFile(session), {{"SURNAME", 25, "Surname"},
                                            {"FIRSTNAME", 20, "Firstname"},
                                            {"PHONE_HOME", 15, "Home Tel No"},
                                            {"PHONE_WORK", 15, "Work Tel No"},
                                            {"PHONE_CELL", 15, "Cell No"},
                                            {"H_ADDR3", 30, "Town"}});
    if (csv.create()) csv.writeHeader();

    report::Layout layout;
    layout.title = "Client List";
    // Landscape, so that each column holds its field's widest value: a surname of 25
    // capitals, a first name of 20, a town of 30 characters, telephone numbers of 15.
    layout.landscape = true;
    layout.columns = {{"Surname", 0, 134}, {"First Name", 138, 108}, {"", 250, 164},
                      {"Tel (H)", 418, 74}, {"Tel (W)", 496, 74},   {"Cell", 574, 74}};
    layout.footer.date = report_kit::formatDate(session.today());
    layout.footer.time = report_kit::formatTime(session.clock());
    report::ReportWriter w(layout);
    if (pageSink) w.setPageSink(std::move(pageSink));

    store::File<rec::CLIENT> clients(db);
    ProgressCounter counter(progress, clientRecordCount(db));
    bool stopped = false;
    auto st = store::forEach(clients, rec::CLIENT::Key::BY_NAME, [&](const rec::CLIENT& c) {
        if (!counter.step()) {
            stopped = true;
            return store::Walk::Stop;
        }
        w.detail({c.SURNAME.str(), c.FIRSTNAME.str(), c.H_ADDR3.str(), c.PHONE_HOME.str(), c.PHONE_WORK.str(),
                  c.PHONE_CELL.str()});
        csv.write({c.SURNAME.str(), c.FIRSTNAME.str(), c.PHONE_HOME.str(), c.PHONE_WORK.str(), c.PHONE_CELL.str(),
                   c.H_ADDR3.str()});
        return store::Walk::Next;
    });
    if (stopped) {
        // A stopped run leaves no part of the list that could pass for the whole.
        csv.discard();
        return run;
    }
    // A read that failed ends the list there: its last page says so, and no file is left.
    if (!st) csv.discardUnread(clients.label(), st.text);
    if (!csv.close()) run.fileError = csv.error().empty() ? "Unable to write " + csv.file().string() : csv.error();
    store::FileFailure incomplete;
    incomplete.set(clients.label(), st);
    report_kit::noteIfIncomplete(w, incomplete);
    run.pages = w.finish();
    return run;
}

}  // namespace tova::reports
