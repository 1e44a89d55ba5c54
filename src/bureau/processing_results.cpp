/*
 * Walks the C5ERROR rows once, lays out those not yet printed and remembers their row ids as it
 * goes. The id list is what ties printing to marking: only the rows that reached the pages are
 * marked, so a row stored between the two steps waits for the next report. The order is lay out,
 * check the read, mark, then preview.
 */
#include "bureau/processing_results.h"

#include "bureau/bureau_run.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "dictionary/text.h"
#include "platform/report_writer.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {

ProcessingResults processingResults(store::Database& db, const Session& session, const std::string& branchId) {
    const DayNumber day = session.today();
    report::Layout layout;
    layout.title = "After Quorvin Processing of CompuScan Data";
    layout.headings = {"Date: " + format(day, "@d06")};
    // Landscape: the remarks of 45 capitals end within the page.
    layout.landscape = true;
    // The two numbers are left edge and width: Remarks starts at 421 and ends at 721. The cells
    // passed to detail() must keep this order; the unheaded fifth column takes the loan number
    // beside its type.
    layout.columns = {{"Ref", 0, 40, report::Align::Right},
                      {"Client No", 48, 60},
                      {"Job ID", 112, 55, report::Align::Right},
                      {"Loan Type", 175, 55},
                      {"", 230, 20, report::Align::Right},
                      {"Enq No", 258, 80},
                      {"Reg No", 342, 75},
                      {"Remarks", 421, 300}};
    layout.footer = {format(day, "@d06"), format(session.clock(), "@t01"), branchId, session.VERSION, true};
    report::ReportWriter writer(layout);
    ProcessingResults out;
    store::File<rec::C5ERROR> results(db);
    out.read = store::forEachInFileOrder(results, [&](const rec::C5ERROR& r) {
        // Any non-zero value hides the row, not only the 1 that markPrinted writes.
        if (r.FINISHED != 0) return;
        writer.detail({std::to_string(r.REFERENCE_NO), r.CLIENT_ID.str(), std::to_string(r.JOBID), r.LOAN_TYPE.str(),
                       std::to_string(r.LOAN_NO), firstBytes(r.NLR_ENQ_REF_NO.view(), 15), r.NLR_LOAN_REG_NO.str(),
                       firstBytes(r.ERROR.view(), 45)});
        out.rows.push_back(results.rowId());
    });
    out.pages = writer.finish();
    return out;
}

store::Status markPrinted(store::Database& db, const ProcessingResults& printed) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    store::File<rec::C5ERROR> results(db);
    for (auto id : printed.rows) {
        // Rereading by id makes put() write back the row as it now stands, with only FINISHED
        // changed.
        if (auto st = results.reget(id); !st) return st;
        results.rec.FINISHED = 1;
        if (auto st = results.put(); !st) return st;
    }
    return frame.commit();
}

bool Print_Processing_Results(store::Database& db, Session& session, Prompter& prompter,
                              report::ReportOutput& output) {
    const ProcessingResults printed = processingResults(db, session, configBranch(db, prompter));
    if (!printed.read) {
        store::reportFileError(prompter, rec::C5ERROR::def().label, printed.read);
        return false;
    }
    // A failed mark is reported but does not stop the preview, as the pages are already complete.
    if (auto st = markPrinted(db, printed); !st) store::reportFileError(prompter, rec::C5ERROR::def().label, st);
    output.preview(printed.pages, session.PRINT_FLAG);
    return false;
}

}  // namespace tova::bureau
