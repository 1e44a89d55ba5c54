#include "bureau/final_payment_batch.h"

#include "bureau/batch_lines.h"
#include "bureau/jobs.h"
#include "bureau/queue_rows.h"
#include "dictionary/records.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {

FinalPaymentRows buildFinalPayments(store::Database& db, const std::filesystem::path& path, Progress& progress,
                                    DayNumber today) {
    FinalPaymentRows rows;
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
        if (writeBack = finals.put(); !writeBack) return store::Walk::Stop;
        rows.rows.push_back(finals.rowRef());
        return store::Walk::Next;
    });
    // A failed read sends nothing: the rows read before it are not the whole queue.
    if (!rows.failure.set(finals.label(), walked) || !rows.failure.set(finals.label(), writeBack)) rows.fileOk = false;
    if (!out.close()) rows.fileOk = false;
    if (rows.fileOk && !rows.rows.empty()) {
        store::File<rec::C5JOBID> jobs(db);
        jobs.rec = batchInFlight(path.filename().string(), BatchKind::FinalPayments, today);
        if (rows.failure.set(jobs.label(), jobs.add()))
            rows.jobRow = jobs.rowRef();
        else
            rows.fileOk = false;
    }
    if (rows.fileOk && !rows.failure.set(rec::C5JOBID::def().label, frame.commit())) rows.fileOk = false;
    if (!rows.fileOk) rows.rows.clear();   // nothing kept: the rows stay as they were
    return rows;
}

namespace {

store::Status updateRows(store::Database& db, const FinalPaymentRows& rows, std::int32_t job) {
    store::File<rec::C5REG_P1> finals(db);
    for (store::RowRef row : rows.rows) {   // a copy: a frame that fails leaves the kept version
        store::Status st;
        if (job != 0) {
            stampJob(finals.rec, job);
            st = finals.putFieldsAt(row, {"JOBID"});
        } else {
            finals.rec.FINISHED = 0;
            st = finals.putFieldsAt(row, {"FINISHED"});
        }
        if (!st) return st;
    }
    return {};
}

store::Status writeFinalJobRow(store::Database& db, store::RowRef row, std::int32_t job) {
    store::File<rec::C5JOBID> jobs(db);
    jobs.rec.JOB_ID = job;
    jobs.rec.PROCESSED = 0;
    return jobs.putFieldsAt(row, {"JOB_ID", "PROCESSED"});
}

}  // namespace

store::FileFailure stampFinalPayments(store::Database& db, const FinalPaymentRows& rows, std::int32_t job) {
    store::FileFailure failure;
    store::Transaction frame(db);
    if (!failure.set(rec::C5JOBID::def().label, frame.status())) return failure;
    if (!failure.set(rec::C5JOBID::def().label, writeFinalJobRow(db, rows.jobRow, job))) return failure;
    if (!failure.set(rec::C5REG_P1::def().label, updateRows(db, rows, job))) return failure;
    failure.set(rec::C5JOBID::def().label, frame.commit());
    return failure;
}

store::FileFailure releaseFinalPayments(store::Database& db, const FinalPaymentRows& rows) {
    store::FileFailure failure;
    store::Transaction frame(db);
    if (!failure.set(rec::C5REG_P1::def().label, frame.status())) return failure;
    if (!failure.set(rec::C5REG_P1::def().label, updateRows(db, rows, 0))) return failure;
    store::File<rec::C5JOBID> jobs(db);
    const store::ReadStatus read = jobs.reget(rows.jobRow.rowId);
    if (!failure.set(jobs.label(), read) || !failure.set(jobs.label(), jobs.del())) return failure;
    failure.set(rec::C5JOBID::def().label, frame.commit());
    return failure;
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
    const FinalPaymentRows rows = buildFinalPayments(run.db, path, *progress, s.today());
    std::error_code ec;
    if (rows.failure.failed()) {
        // The file, cut short, is not left to pass for a batch.
        progress.reset();
        std::filesystem::remove(path, ec);
        store::reportFileError(run.prompter, rows.failure.file, rows.failure.status);
        run.prompter.inform("Batch Error", "No batch file was written", Icon::Stop);
        return false;
    }
    if (!rows.fileOk) {
        progress.reset();
        std::filesystem::remove(path, ec);
        run.prompter.inform("Batch Error", "The batch file " + path.string() + " could not be written", Icon::Stop);
        return false;
    }
    if (rows.rows.empty()) return false;   // nothing to send; the empty file stays

    const std::optional<std::int32_t> sent = sendFile(run, path);
    progress.reset();
    const std::int32_t result = sent.value_or(0);
    std::optional<SendOutcome> outcome;
    if (sent) {
        outcome = sendOutcome(result, s.CS_JOBID);
        if (outcome->message) run.prompter.ask(*outcome->message);
    }
    if (!outcome || !outcome->isJob) {
        // Not sent (the log-in could not be read, told) or not taken: the rows go out with the next request.
        if (auto failure = releaseFinalPayments(run.db, rows); failure.failed())
            store::reportFileError(run.prompter, failure.file, failure.status);
        return outcome && result == code::NoConnection;
    }
    if (auto failure = stampFinalPayments(run.db, rows, result); failure.failed())
        if (!recordJobAlone(run.db, run.prompter, rows.jobRow, result, failure, path)) return false;
    run.prompter.inform("CompuScan Job ID", "Job ID " + std::to_string(result) + " successful", Icon::Information);
    return false;
}

}  // namespace tova::bureau
