#pragma once
// What every writer and reader of the bureau's queue files shares: the record kind of each
// queue file, the common head and tail a writer fills, and the states a queued row passes
// through (queued, in a batch, sent, held back, finished).
//
//   store::File<rec::C5NLR_LR> regs(db);
//   bureau::startRow(regs.rec, session.today(), session.clock());   // head and tail
//   regs.rec.ACCOUNT_NO = ...;
//   bureau::addQueueRow(regs, *session.stamps);                      // ZUNIQUE where the file has one

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "dictionary/zunique.h"
#include "platform/bureau/gateway.h"
#include "store/file.h"
#include "store/stamped_add.h"

namespace tova::bureau {

// The transaction type and sub-type that name a queue file's record kind to the bureau.
// Files that no procedure writes (C5ENQ_CL, C5UPD_CL) have none.
template <class R>
struct QueueKind {
    static constexpr std::string_view type{};
    static constexpr std::string_view subType{};
};
#define TOVA_QUEUE_KIND(FILE, TYPE, SUB)                      \
    template <>                                               \
    struct QueueKind<rec::FILE> {                             \
        static constexpr std::string_view type = TYPE;        \
        static constexpr std::string_view subType = SUB;      \
    };
TOVA_QUEUE_KIND(C5ENQ_GL, "CSENQ", "GLOBAL2")
TOVA_QUEUE_KIND(C5BATCH, "CSENQ", "GLOBAL2")
TOVA_QUEUE_KIND(C5NLR_LC, "NLR", "LOANCLOSE")
TOVA_QUEUE_KIND(C6NLR_LC, "NLR", "LOANCLOSE")
TOVA_QUEUE_KIND(C5NLR_LR, "NLR", "LOANREG")
TOVA_QUEUE_KIND(C5NLR_BB, "NLR", "BATB2")
TOVA_QUEUE_KIND(C6NLR_BB, "NLR", "BATB2")
TOVA_QUEUE_KIND(C5REG_AD, "CSREG", "ADDRESS")
TOVA_QUEUE_KIND(C5REG_CL, "CSREG", "CLIENT")
TOVA_QUEUE_KIND(C5REG_EM, "CSREG", "EMPLOYER")
TOVA_QUEUE_KIND(C5REG_LO, "CSREG", "LOAN")
TOVA_QUEUE_KIND(C5REG_PA, "CSREG", "PAYMENT")
TOVA_QUEUE_KIND(C5REG_P1, "CSREG", "PAYMENT")
TOVA_QUEUE_KIND(C5REG_TE, "CSREG", "TELEPHONE")
#undef TOVA_QUEUE_KIND

// A record with the common head and tail of the queue files.
template <class R>
concept QueueRow = requires(R r) {
    r.TRANS_TYPE;
    r.TRANS_SUB_TYPE;
    r.REFERENCE_NO;
    r.TRANS_CREATED_DATE;
    r.TRANS_CREATED_TIME;
    r.COUNTRY_OF_ORIG;
    r.JOBID;
    r.FINISHED;
};

// The three NLR queue files, whose unsent rows are those with JOBID exactly 0.
template <class R>
inline constexpr bool isNlrQueue = std::is_same_v<R, rec::C5NLR_LC> || std::is_same_v<R, rec::C5NLR_LR> ||
                                   std::is_same_v<R, rec::C5NLR_BB>;

// Created date and time of a queue row: "yyyymmdd" and "hhmmss" (hour with a leading zero).
std::string createdDate(DayNumber day);
std::string createdTime(ClockCount clock);

// Fills the common head with the record kind, created date and time and "ZA", the
// reference number 0, and the tail's JOBID and FINISHED 0.
template <QueueRow R>
void fillHead(R& row, std::string_view type, std::string_view subType, DayNumber today, ClockCount now) {
    row.TRANS_TYPE = type;
    row.TRANS_SUB_TYPE = subType;
    row.REFERENCE_NO = 0;
    row.TRANS_CREATED_DATE = createdDate(today);
    row.TRANS_CREATED_TIME = createdTime(now);
    row.COUNTRY_OF_ORIG = "ZA";
    row.JOBID = 0;
    row.FINISHED = 0;
}

// A blank row of the file's own record kind with head and tail filled: what a writer adds.
template <QueueRow R>
void startRow(R& row, DayNumber today, ClockCount now) {
    row = R{};
    fillHead(row, QueueKind<R>::type, QueueKind<R>::subType, today, now);
}

// Adds the row; in a file whose rows end with ZUNIQUE (the three NLR queue files) the row
// gets the next stamp of the program's generator, and another on a clash.
template <QueueRow R>
store::Status addQueueRow(store::File<R>& file, ZuniqueGenerator& stamps) {
    if constexpr (requires { file.rec.ZUNIQUE; })
        return store::addStamped(file, "ZUNIQUE", stamps);
    else
        return file.add();
}

// The states of a queue row.
enum class RowState {
    Queued,    // JOBID 0 (or negative in a plain file), no line number yet
    InBatch,   // written into a batch file (line number set), no job yet
    Sent,      // carries the job number of the batch the bureau took
    HeldBack,  // the sender found it unsendable: JOBID 123321, FINISHED 1
    Finished,  // the bureau's answer was posted (FINISHED 1)
    Stray,     // a negative JOBID in an NLR file: never sent, never answered
};

// Whether the next batch takes the row: JOBID 0 or below in a plain queue file, exactly 0 in
// the three NLR files.
template <QueueRow R>
bool isUnsent(const R& row) {
    return isNlrQueue<R> ? row.JOBID == 0 : row.JOBID <= 0;
}

template <QueueRow R>
RowState stateOf(const R& row) {
    if (row.JOBID == ExcludedJob) return RowState::HeldBack;
    if (isUnsent(row)) return row.REFERENCE_NO == 0 ? RowState::Queued : RowState::InBatch;
    if (row.JOBID < 0) return RowState::Stray;
    return row.FINISHED == 1 ? RowState::Finished : RowState::Sent;
}

// The row was written as this line of a batch file.
template <QueueRow R>
void setLineNumber(R& row, std::int32_t line) {
    row.REFERENCE_NO = line;
}
// The bureau took the batch that carried the row.
template <QueueRow R>
void stampJob(R& row, std::int32_t job) {
    row.JOBID = job;
}
// A row written into a batch that is with the bureau, whose answer is not yet recorded on it:
// FINISHED carries this mark beside its own value until the job number lands on the row or
// the batch is given up (the bureau took no job, or the program ended before it answered).
// The mark leaves the row's JOBID as it was.
inline constexpr std::uint8_t kAwaitingMark = 2;
template <QueueRow R>
bool awaitingAnswer(const R& row) {
    return (row.FINISHED & kAwaitingMark) != 0;
}
template <QueueRow R>
void markAwaiting(R& row) {
    row.FINISHED = static_cast<std::uint8_t>(row.FINISHED | kAwaitingMark);
}
template <QueueRow R>
void unmarkAwaiting(R& row) {
    row.FINISHED = static_cast<std::uint8_t>(row.FINISHED & ~kAwaitingMark);
}

// A final payment (C5REG_P1) written into a final-payment batch carries FINISHED 1 while it is
// unsent: the mark keeps it out of the next batch until the bureau's job number lands on it,
// and is taken off again when the batch is given up. (FINISHED stays 1 once the job lands.)
inline bool inFinalPaymentBatch(const rec::C5REG_P1& row) { return row.FINISHED != 0; }
inline void markFinalPaymentBatch(rec::C5REG_P1& row) { row.FINISHED = 1; }
inline void unmarkFinalPaymentBatch(rec::C5REG_P1& row) { row.FINISHED = 0; }

// The row cannot be sent: out of every later batch for good.
template <QueueRow R>
void holdBack(R& row) {
    row.JOBID = ExcludedJob;
    row.FINISHED = 1;
}

}  // namespace tova::bureau
