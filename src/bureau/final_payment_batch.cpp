#include "bureau/final_payment_batch.h"

#include "bureau/batch_lines.h"
#include "bureau/batch_settling.h"
#include "bureau/jobs.h"
#include "bureau/queue_rows.h"
#include "dictionary/records.h"
#include "platform/bureau/gateway.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {

namespace {

// The job number onto the written final payments (their line numbers stay), or, for job 0,
// the batch's mark taken off them.
store::Status stampFinalPayments(store::Database& db, const WrittenFile& rows, std::int32_t job) {
    store::File<rec::C5REG_P1> finals(db);
    for (store::RowRef row : rows.rows) {   // a copy: a frame that fails leaves the kept version
        store::Status st;
        if (job != 0) {
            stampJob(finals.rec, job);
            st = finals.putFieldsAt(row, {"JOBID"});
        } else {
            unmarkFinalPaymentBatch(finals.rec);
            st = finals.putFieldsAt(row, {"FINISHED"});
        }
        if (!st) return st;
    }
    return {};
}

}  // namespace

WrittenRows buildFinalPayments(store::Database& db, const std::filesystem::path& path, Progress& progress,
                               DayNumber today) {
    WrittenRows rows;
    WrittenFile written{rec::C5REG_P1::def().label, {}, {}, {}, &stampFinalPayments};
    BatchFile out(path);
    rows.fileOk = out.ok();
    store::File<rec::C5REG_P1> finals(db);
    ProgressCounter counter(progress, finals.count());
    store::Transaction frame(db);   // the numbering, the marks and the job row land whole or not at all
    if (!rows.failure.set(finals.label(), frame.status()) || !rows.fileOk) {
        rows.fileOk = false;
        return rows;
    }
    store::Status writeBack;
    auto walked = store::forEachInFileOrder(finals, [&](rec::C5REG_P1& row) {
        if (!isUnsent(row)) return store::Walk::Next;   // sent, or held back
        counter.step();
        if (out.lines() == kFinalPaymentLines) return store::Walk::Stop;   // the rest go with the next request
        const std::int32_t line = out.write(row, BatchRun::Send);
        if (line == 0) {
            rows.fileOk = false;
            return store::Walk::Stop;
        }
        setLineNumber(row, line);
        markFinalPaymentBatch(row);
        if (writeBack = finals.put(); !writeBack) return store::Walk::Stop;
        written.rows.push_back(finals.rowRef());
        written.lines.push_back(line);
        return store::Walk::Next;
    });
    // A failed read sends nothing: the rows read before it are not the whole queue.
    if (!rows.failure.set(finals.label(), walked) || !rows.failure.set(finals.label(), writeBack)) rows.fileOk = false;
    if (!out.close()) rows.fileOk = false;
    rows.lines = out.lines();
    if (rows.fileOk && !written.rows.empty()) {
        store::File<rec::C5JOBID> jobs(db);
        jobs.rec = batchInFlight(path.filename().string(), BatchKind::FinalPayments, today);
        if (rows.failure.set(jobs.label(), jobs.add()))
            rows.jobRow = jobs.rowRef();
        else
            rows.fileOk = false;
    }
    if (rows.fileOk && !rows.failure.set(rec::C5JOBID::def().label, frame.commit())) rows.fileOk = false;
    // Nothing kept when the build failed: the rows stay as they were.
    if (rows.fileOk && !written.rows.empty()) rows.byFile.push_back(std::move(written));
    return rows;
}

bool Send_Final_Payments(BureauRun& run, const OpenProgress& openProgress) {
    Session& s = run.session;
    Find_Install_Drive(s, run.prompter, run.drives);
    if (auto st = run.db.ensureFile(rec::C5REG_P1::def()); !st) {
        store::reportFileError(run.prompter, rec::C5REG_P1::def().label, st);
        return false;
    }
    if (!settleBatches(run, BatchKind::FinalPayments)) return false;
    const std::string name = batchFileName(s.today(), s.clock());
    const auto path = installFolder(s, run.drives) / name;
    auto progress = openProgress();
    const WrittenRows rows = buildFinalPayments(run.db, path, *progress, s.today());
    // Only a bureau that cannot be reached stops the request; an empty batch passes in silence,
    // its file left where it is.
    return sendBuilt(run, rows, path, progress, &sendOutcome, EmptyBatch::Kept).answer == code::NoConnection;
}

}  // namespace tova::bureau
