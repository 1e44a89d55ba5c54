#include "bureau/write_off_rows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "bureau/loan_registration.h"
#include "bureau/queue_rows.h"
#include "dictionary/records.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {
namespace {

// In a batch the bureau is answering, or carrying the job of a batch it took.
template <QueueRow R>
bool withTheBureau(const R& row) {
    const RowState state = stateOf(row);
    return awaitingAnswer(row) || state == RowState::Sent || state == RowState::Finished;
}

// Not with the bureau, and either still to go out with the next batch or held back for good.
template <QueueRow R>
bool takenBackable(const R& row) {
    const RowState state = stateOf(row);
    return !awaitingAnswer(row) &&
           (state == RowState::Queued || state == RowState::InBatch || state == RowState::HeldBack);
}

// Deletes the rows of the file that `ofWriteOff` picks and no batch has taken to the bureau.
template <QueueRow R, class Pick>
void takeBack(store::Database& db, Pick&& ofWriteOff, TakenBack& out) {
    const std::string& label = R::def().label;
    if (!out.failure.set(label, db.ensureFile(R::def()))) return;
    store::File<R> file(db);
    std::vector<std::int64_t> rows;
    const auto walked = store::forEachInFileOrder(file, [&](const R& row) {
        if (!ofWriteOff(row)) return;
        if (takenBackable(row))
            rows.push_back(file.rowId());
        else if (withTheBureau(row))
            out.withBureau = true;
    });
    if (!out.failure.set(label, walked)) return;   // nothing is taken back from a file read in part
    for (const auto id : rows) {
        if (!out.failure.set(label, file.reget(id))) return;
        if (!out.failure.set(label, file.del())) return;
    }
}

}  // namespace

TakenBack takeBackWriteOffRows(store::Database& db, const WriteOffMoment& w) {
    const std::string date = createdDate(w.day);
    const std::string time = createdTime(w.time);
    TakenBack out;
    takeBack<rec::C5NLR_LC>(
        db,
        [&](const rec::C5NLR_LC& c) {
            return c.CLIENT_ID == w.clientId && c.LOAN_TYPE == w.loanType && c.LOAN_NO == w.loanNo &&
                   c.NLR_LOAN_CLOSE_CODE == "W" && c.TRANS_CREATED_DATE == date && c.TRANS_CREATED_TIME == time;
        },
        out);
    if (out.failure.failed()) return out;
    const std::string reference = loanReference(w.clientId, w.loanType, w.loanNo);
    takeBack<rec::C5REG_PA>(
        db,
        [&](const rec::C5REG_PA& p) {
            return p.LOAN_REF_NO == reference && p.PAYMENT_TYPE == "F" && p.TRANS_CREATED_DATE == date &&
                   p.TRANS_CREATED_TIME == time;
        },
        out);
    return out;
}

}  // namespace tova::bureau
