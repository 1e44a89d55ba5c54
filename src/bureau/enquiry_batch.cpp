/*
 * Moves prepared enquiries from C5BATCH, after the user's choice, into the queue C5ENQ_GL.
 * markClientLoan flips TOBPROC on the batch rows; confirmEnquiryBatch later reads that mark,
 * queues and logs the rows without it, and empties the batch row by row. markEnquiriesToProcess
 * works on the queue, where the same field set to 1 means to be processed instead of cancelled.
 */
#include "bureau/enquiry_batch.h"

#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {

store::Status markClientLoan(store::Database& db, const std::string& clientId, int loanNo,
                             const std::string& loanType) {
    store::File<rec::C5BATCH> batch(db);
    batch.clear();
    batch.rec.CLIENT_ID = clientId;
    // Only CLIENT_ID is set for the range, so loan number and type are tested on each row the walk
    // brings.
    return store::forEachInRange(batch, rec::C5BATCH::Key::BY_CLIENT, 1, [&](rec::C5BATCH& row) -> store::Status {
        if (row.LOAN_NO != loanNo || !(row.LOAN_TYPE == loanType)) return {};
        // confirmEnquiryBatch leaves out rows holding 1, so flipping a row back to 0 before
        // confirming brings it in again.
        row.TOBPROC = row.TOBPROC == 0 ? 1 : 0;
        return batch.put();
    });
}

rec::C5ENQ_GL queuedEnquiry(const rec::C5BATCH& b) {
    // Value-initialised, so the queue fields that are not copied below keep their defaults rather
    // than stray contents.
    rec::C5ENQ_GL q{};
    q.TRANS_TYPE = b.TRANS_TYPE;
    q.TRANS_SUB_TYPE = b.TRANS_SUB_TYPE;
    q.REFERENCE_NO = b.REFERENCE_NO;
    q.TRANS_CREATED_DATE = b.TRANS_CREATED_DATE;
    q.TRANS_CREATED_TIME = b.TRANS_CREATED_TIME;
    q.COUNTRY_OF_ORIG = b.COUNTRY_OF_ORIG;
    q.CC_ENQUIRY = b.CC_ENQUIRY;
    q.NLR_ENQUIRY = b.NLR_ENQUIRY;
    q.CON_ENQUIRY = b.CON_ENQUIRY;
    q.IDENTITY_NUMBER = b.IDENTITY_NUMBER;
    q.SURNAME = b.SURNAME;
    q.FORENAME1 = b.FORENAME1;
    q.FORENAME2 = b.FORENAME2;
    q.FORENAME3 = b.FORENAME3;
    q.CON_DATE_OF_BIRTH = b.CON_DATE_OF_BIRTH;
    q.CON_CURR_ADD_1 = b.CON_CURR_ADD_1;
    q.CON_CURR_ADD_2 = b.CON_CURR_ADD_2;
    q.CON_CURR_ADD_3 = b.CON_CURR_ADD_3;
    q.CON_CURR_ADD_4 = b.CON_CURR_ADD_4;
    q.CON_CURR_ADD_POST_CODE = b.CON_CURR_ADD_POST_CODE;
    q.CON_HOME_TEL_CODE = b.CON_HOME_TEL_CODE;
    q.CON_HOME_TEL_NO = b.CON_HOME_TEL_NO;
    q.CON_WORK_TEL_CODE = b.CON_WORK_TEL_CODE;
    q.CON_WORK_TEL_NO = b.CON_WORK_TEL_NO;
    q.CON_CELL_TEL_NO = b.CON_CELL_TEL_NO;
    q.NLR_LOAN_AMT = b.NLR_LOAN_AMT;
    q.JOBID = b.JOBID;
    q.FINISHED = b.FINISHED;
    q.CLIENT_ID = b.CLIENT_ID;
    q.LOAN_NO = b.LOAN_NO;
    q.LOAN_TYPE = b.LOAN_TYPE;
    q.TOBPROC = b.TOBPROC;
    return q;
}

store::Status confirmEnquiryBatch(store::Database& db, DayNumber today, ClockCount now, std::string& failedFile) {
    store::File<rec::C5BATCH> batch(db);
    store::File<rec::C5ENQ_GL> queue(db);
    store::File<rec::C5EHIST> history(db);
    auto fail = [&failedFile](const std::string& file, store::Status st) {
        failedFile = file;
        return st;
    };
    // Done before the loop, so a history file that cannot be made stops the run before a row is
    // touched.
    if (auto st = db.ensureFile(rec::C5EHIST::def()); !st) return fail(history.label(), st);
    // A read that fails stops the run there: the rows confirmed before it have landed, each
    // with its own frame, and the rest stay in the batch for the next run.
    if (auto st = batch.setFileOrder(); !st) return fail(batch.label(), st);
    for (;;) {
        store::ReadStatus read = batch.next();
        // Tested ahead of the failure check, so that running out of rows ends the run with
        // success.
        if (read.isEndOfFile()) break;
        if (!read) return fail(batch.label(), read);
        // Opened per row and after the read: a return before commit gives up this row's adds and
        // delete, but not the rows already committed.
        store::Transaction frame(db);
        if (!frame.ok()) return fail(batch.label(), frame.status());
        // Of three rows with TOBPROC 0, 1 and 0, the first and third are queued and logged; all
        // three reach the delete below.
        if (batch.rec.TOBPROC != 1) {
            queue.rec = queuedEnquiry(batch.rec);
            if (auto st = queue.add(); !st) return fail(queue.label(), st);
            history.rec = {};
            history.rec.DATE = today;
            history.rec.TIME = now;
            history.rec.CLIENT_NO = batch.rec.CLIENT_ID;
            history.rec.LOAN_TYPE = batch.rec.LOAN_TYPE;
            history.rec.LOAN_NO = static_cast<std::int16_t>(batch.rec.LOAN_NO);
            history.rec.JOBID = 0;
            history.rec.ONLINE = 0;
            if (auto st = history.add(); !st) return fail(history.label(), st);
        }
        if (auto st = batch.del(); !st) return fail(batch.label(), st);
        if (auto st = frame.commit(); !st) return fail(batch.label(), st);
    }
    return {};
}

store::Status markEnquiriesToProcess(store::Database& db, const std::string& clientId, int loanNo,
                                     const std::string& loanType) {
    store::File<rec::C5ENQ_GL> enquiries(db);
    // The callback returns no status, so a refused write cannot end the scan.
    return store::forEachInFileOrder(enquiries, [&](rec::C5ENQ_GL& row) {
        if (row.CLIENT_ID != clientId || row.LOAN_NO != loanNo || row.LOAN_TYPE != loanType) return;
        row.TOBPROC = 1;
        (void)enquiries.put();   // a write the store refuses passes the row over
    });
}

}  // namespace tova::bureau
