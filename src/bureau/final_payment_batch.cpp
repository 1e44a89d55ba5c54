#include "bureau/final_payment_batch.h"

#include "bureau/batch_lines.h"
#include "bureau/jobs.h"
#include "bureau/queue_rows.h"
#include "dictionary/records.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {

FinalPaymentRows buildFinalPayments(store::Database& db, const std::filesystem::path& path, Progress& progress) {
    FinalPaymentRows rows;
    BatchFile out(path);
    rows.fileOk = out.ok();
    store::File<rec::C5REG_P1> finals(db);
    ProgressCounter counter(progress, finals.count());
    store::Transaction frame(db);   // the numbering and marks land whole or not at all
    if (!frame.ok() || !rows.fileOk) {
        rows.failure.set(finals.label(), frame.status());
        rows.ids.clear();
        rows.fileOk = false;
        return rows;
    }
    auto walked = store::forEachInFileOrder(finals, [&](rec::C5REG_P1& row) {
        if (row.JOBID > 0) return store::Walk::Next;   // sent, or held back
        counter.step();
        if (out.lines() == kFinalPaymentLines) return store::Walk::Stop;   // the rest go with the next request
        const std::int32_t line = out.write(row, BatchRun::Send);
        if (line == 0) {
            rows.fileOk = false;
            return store::Walk::Stop;
        }
        setLineNumber(row, line);
        row.FINISHED = 1;
        if (!finals.put()) {
            rows.fileOk = false;
            return store::Walk::Stop;
        }
        rows.ids.push_back(finals.rowId());
        return store::Walk::Next;
    });
    // A failed read sends nothing: the rows read before it are not the whole queue.
    if (!rows.failure.set(finals.label(), walked)) rows.fileOk = false;
    if (!out.close()) rows.fileOk = false;
    if (!rows.fileOk || !frame.commit()) {
        rows.ids.clear();   // nothing marked: the rows stay as they were
        rows.fileOk = false;
    }
    return rows;
}

namespace {

store::Status updateRows(store::Database& db, const FinalPaymentRows& rows,
                         void (*change)(rec::C5REG_P1&, std::int32_t), std::int32_t job) {
    store::File<rec::C5REG_P1> finals(db);
    for (auto id : rows.ids) {
        if (auto st = finals.reget(id); !st) return st;
        change(finals.rec, job);
        if (auto st = finals.put(); !st) return st;
    }
    return {};
}

}  // namespace

store::Status stampFinalPayments(store::Database& db, const FinalPaymentRows& rows, const std::string& fileName,
                                 std::int32_t job, DayNumber today) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    if (auto st = db.ensureFile(rec::C5JOBID::def()); !st) return st;
    if (auto st = recordJob(db, fileName, job, today); !st) return st;
    if (auto st = updateRows(db, rows, [](rec::C5REG_P1& r, std::int32_t j) { stampJob(r, j); }, job); !st) return st;
    return frame.commit();
}

store::Status releaseFinalPayments(store::Database& db, const FinalPaymentRows& rows) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    if (auto st = updateRows(db, rows, [](rec::C5REG_P1& r, std::int32_t) { r.FINISHED = 0; }, 0); !st) return st;
    return frame.commit();
}

bool Send_Final_Payments(BureauRun& run, const OpenProgress& openProgress) {
    Session& s = run.session;
    Find_Install_Drive(s, run.prompter, run.drives);
    if (auto st = run.db.ensureFile(rec::C5REG_P1::def()); !st) {
        store::reportFileError(run.prompter, rec::C5REG_P1::def().label, st);
        return false;
    }
    const std::string name = batchFileName(s.today(), s.clock());
    const auto path = installFolder(s, run.drives) / name;
    auto progress = openProgress();
    const FinalPaymentRows rows = buildFinalPayments(run.db, path, *progress);
    if (rows.failure.failed()) {
        progress.reset();
        store::reportFileError(run.prompter, rows.failure.file, rows.failure.status);
        return false;
    }
    if (!rows.fileOk) {
        progress.reset();
        run.prompter.inform("Batch Error", "The batch file " + path.string() + " could not be written", Icon::Stop);
        return false;
    }
    if (rows.ids.empty()) return false;   // nothing to send; the empty file stays

    const std::optional<std::int32_t> sent = sendFile(run, path);
    progress.reset();
    if (!sent) {
        // The log-in could not be read (told): nothing was sent; the rows go out with the next request.
        if (auto st = releaseFinalPayments(run.db, rows); !st)
            store::reportFileError(run.prompter, rec::C5REG_P1::def().label, st);
        return false;
    }
    const std::int32_t result = *sent;
    const SendOutcome outcome = sendOutcome(result, s.CS_JOBID);
    if (outcome.message) run.prompter.ask(*outcome.message);
    if (!outcome.isJob) {
        if (auto st = releaseFinalPayments(run.db, rows); !st)
            store::reportFileError(run.prompter, rec::C5REG_P1::def().label, st);
        return result == code::NoConnection;
    }
    if (auto st = stampFinalPayments(run.db, rows, name, result, s.today()); !st) {
        // Nothing was stamped: the rows go out again with the next request.
        store::reportFileError(run.prompter, rec::C5JOBID::def().label, st);
        (void)releaseFinalPayments(run.db, rows);
        return false;
    }
    run.prompter.inform("CompuScan Job ID", "Job ID " + std::to_string(result) + " successful", Icon::Information);
    return false;
}

}  // namespace tova::bureau
