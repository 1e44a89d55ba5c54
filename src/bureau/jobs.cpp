/*
 * Builds, reads and settles the job rows that follow a batch file from sending to answer.
 * PROCESSED carries the state: 2, 3 or 4 while the batch's rows still wait for their job number, 0
 * once they carry it, 1 when the response is in. newJob, batchInFlight and markReceived change a
 * record in memory and leave the write to the caller, while writeJobRow and dropJobRow go to the
 * store.
 */
#include "bureau/jobs.h"

#include "bureau/queue_rows.h"
#include "store/file.h"

namespace tova::bureau {

rec::C5JOBID newJob(std::string_view batchFileName, std::int32_t job, DayNumber today) {
    rec::C5JOBID row;
    row.FILENAME = batchFileName;  // cut to the field's 20 characters
    row.JOB_ID = job;
    row.DATE_SENT = today;
    row.DATE_REC = 0;
    row.PROCESSED = 0;
    return row;
}

rec::C5JOBID batchInFlight(std::string_view batchFileName, BatchKind kind, DayNumber today) {
    rec::C5JOBID row = newJob(batchFileName, 0, today);
    row.PROCESSED = static_cast<std::uint8_t>(kind);
    return row;
}

std::optional<BatchKind> inFlightKind(const rec::C5JOBID& job) {
    switch (job.PROCESSED) {
    case static_cast<std::uint8_t>(BatchKind::Send): return BatchKind::Send;
    case static_cast<std::uint8_t>(BatchKind::Resend): return BatchKind::Resend;
    case static_cast<std::uint8_t>(BatchKind::FinalPayments): return BatchKind::FinalPayments;
    default: return std::nullopt;
    }
}

store::Status writeJobRow(store::Database& db, store::RowRef row, std::int32_t job, bool landed) {
    store::File<rec::C5JOBID> jobs(db);
    jobs.rec.JOB_ID = job;
    // The fields to write are named because the rest of this fresh record was never read from the
    // row.
    if (!landed) return jobs.putFieldsAt(row, {"JOB_ID"});
    jobs.rec.PROCESSED = 0;
    return jobs.putFieldsAt(row, {"JOB_ID", "PROCESSED"});
}

store::Status dropJobRow(store::Database& db, store::RowRef row) {
    store::File<rec::C5JOBID> jobs(db);
    const store::ReadStatus read = jobs.reget(row.rowId);
    if (!read) return read;
    return jobs.del();
}

bool awaitingResponse(const rec::C5JOBID& job) {
    return job.DATE_REC <= 0 && job.PROCESSED != 1 && !inFlightKind(job);
}

void markReceived(rec::C5JOBID& job, DayNumber today) {
    job.DATE_REC = today;
    job.PROCESSED = 1;
}

std::string responseFileName(const rec::C5JOBID& job) {
    // Job 512 sent on 3 February 2003 gives Resp_20030203_512.pipe.
    return "Resp_" + createdDate(job.DATE_SENT) + "_" + std::to_string(job.JOB_ID) + ".pipe";
}

}  // namespace tova::bureau
