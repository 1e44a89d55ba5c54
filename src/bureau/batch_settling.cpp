#include "bureau/batch_settling.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <type_traits>
#include <vector>

#include "bureau/batch_rows.h"
#include "bureau/batch_sections.h"
#include "bureau/queue_rows.h"
#include "dictionary/records.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/page_cache.h"
#include "store/walk.h"

namespace tova::bureau {

namespace {

// The rows a settled batch left marked: stamped with `job`, or unmarked (job 0). A send's rows
// are the unsent ones, a re-send's those that carry a job.
template <class R>
store::Status settleRows(store::Database& db, BatchKind kind, std::int32_t job, WrittenRows& stamped) {
    if (auto st = db.ensureFile(R::def()); !st) return st;
    store::File<R> file(db);
    return store::forEachInFileOrder(file, [&](R& row) -> store::Status {
        if (!awaitingAnswer(row) || (kind == BatchKind::Send ? !isUnsent(row) : row.JOBID <= 0)) return {};
        unmarkAwaiting(row);
        if (job != 0) {
            if constexpr (std::is_same_v<R, rec::C5ENQ_GL>)
                if (kind == BatchKind::Send)
                    stamped.enquiryLoans.insert({row.CLIENT_ID.str(), row.LOAN_TYPE.str(), static_cast<int>(row.LOAN_NO)});
            stampJob(row, job);
        }
        return file.put();
    });
}

// A final-payment batch's rows: those written into it and not yet sent (the batch's own mark).
store::Status settleFinalPayments(store::Database& db, std::int32_t job) {
    if (auto st = db.ensureFile(rec::C5REG_P1::def()); !st) return st;
    store::File<rec::C5REG_P1> file(db);
    return store::forEachInFileOrder(file, [&](rec::C5REG_P1& row) -> store::Status {
        if (!isUnsent(row) || !inFinalPaymentBatch(row)) return {};
        if (job != 0)
            stampJob(row, job);
        else
            unmarkFinalPaymentBatch(row);
        return file.put();
    });
}

// One batch an earlier run left: its rows stamped (the job recorded) or unmarked and its job row
// removed (never answered), in one frame.
store::FileFailure settle(store::Database& db, const rec::C5JOBID& batch, BatchKind kind, store::RowRef jobRow) {
    store::FileFailure failure;
    const std::int32_t job = batch.JOB_ID;
    store::PageCacheLimit cache(db, kBatchCacheKib);
    store::Transaction frame(db);
    if (!failure.set(rec::C5JOBID::def().label, frame.status())) return failure;
    if (kind == BatchKind::FinalPayments) {
        if (!failure.set(rec::C5REG_P1::def().label, settleFinalPayments(db, job))) return failure;
    } else {
        WrittenRows stamped;
        forEachSection([&](auto t) {
            using R = typename decltype(t)::type;
            if (!failure.failed()) failure.set(R::def().label, settleRows<R>(db, kind, job, stamped));
        });
        if (failure.failed()) return failure;
        if (!failure.set(rec::C5EHIST::def().label, readHistory(db, stamped))) return failure;
        if (!failure.set(rec::C5EHIST::def().label, stampHistory(db, stamped, job))) return failure;
    }
    if (!failure.set(rec::C5JOBID::def().label, job != 0 ? writeJobRow(db, jobRow, job, true) : dropJobRow(db, jobRow)))
        return failure;
    failure.set(rec::C5JOBID::def().label, frame.commit());
    return failure;
}

// The job number a run wrote beside its batch file when the store refused even the job row:
// 0 when there is no such file, nullopt when it cannot be read.
std::optional<std::int32_t> takenJobBeside(const std::filesystem::path& batchFile) {
    const auto jobFile = takenJobFile(batchFile);
    std::error_code ec;
    if (!std::filesystem::exists(jobFile, ec)) return ec ? std::nullopt : std::optional<std::int32_t>(0);
    std::ifstream in(jobFile, std::ios::binary);
    std::int64_t job = 0;
    if (!(in >> job) || job <= 0 || job > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(job);
}

// How long a batch can be with the bureau at most: a batch of another station begun less long
// ago may still be in its call.
constexpr ClockCount kLongestBureauCall = 100 * 60 * 60;   // an hour, in hundredths

// Whether a batch may still be with the bureau: begun (DATE_SENT, at the time its file's name
// holds) less than the longest call ago.
bool mayBeInCall(const rec::C5JOBID& batch, DayNumber today, ClockCount now) {
    const std::optional<ClockCount> begun = batchBegun(batch.FILENAME.str());
    if (!begun) return batch.DATE_SENT >= today;   // no time to go by: the day only
    const std::int64_t since = static_cast<std::int64_t>(today - batch.DATE_SENT) * clockCount(24, 0, 0) + now - *begun;
    return since < kLongestBureauCall;
}

}  // namespace

bool settleBatches(BureauRun& run, std::optional<BatchKind> ownKind) {
    struct Left {
        rec::C5JOBID row;
        BatchKind kind;
        store::RowRef ref;
        std::filesystem::path jobFile;   // the job number written beside the batch file, if any
    };
    store::Database& db = run.db;
    Prompter& prompter = run.prompter;
    const std::filesystem::path folder = installFolder(run.session, run.drives);
    std::vector<Left> left;
    if (auto st = db.ensureFile(rec::C5JOBID::def()); !st) {
        store::reportFileError(prompter, rec::C5JOBID::def().label, st);
        return false;
    }
    store::File<rec::C5JOBID> jobs(db);
    bool unreadable = false;
    std::set<BatchKind> busy;                   // kinds with a batch that may still be in its call
    std::optional<rec::C5JOBID> elsewhere;      // such a batch of this run's own kind
    auto walked = store::forEachInFileOrder(jobs, [&](const rec::C5JOBID& job) {
        const auto kind = inFlightKind(job);
        if (!kind) return;
        if (job.JOB_ID > 0) {
            left.push_back({job, *kind, jobs.rowRef(), {}});
            return;
        }
        const auto batchFile = folder / job.FILENAME.str();
        const std::optional<std::int32_t> taken = takenJobBeside(batchFile);
        if (!taken) {
            unreadable = true;
            return;
        }
        if (*taken > 0) {
            rec::C5JOBID recorded = job;
            recorded.JOB_ID = *taken;
            left.push_back({recorded, *kind, jobs.rowRef(), takenJobFile(batchFile)});
        } else if (mayBeInCall(job, run.session.today(), run.session.clock())) {
            busy.insert(*kind);
            if (kind == ownKind) elsewhere = job;
        } else if (kind == ownKind) {
            left.push_back({job, *kind, jobs.rowRef(), {}});
        }
    });
    if (!walked) {
        store::reportFileError(prompter, jobs.label(), walked);
        return false;
    }
    if (unreadable) {
        prompter.inform("Batch Error", "The Job ID written beside a batch file in " + folder.string() +
                                           " could not be read", Icon::Stop);
        return false;
    }
    // A recorded job first: its rows are the ones still marked. A kind with a batch that may
    // still be in its call is left alone: the marked rows of that kind may be that batch's.
    std::stable_partition(left.begin(), left.end(), [](const Left& l) { return l.row.JOB_ID > 0; });
    for (const auto& batch : left) {
        if (busy.count(batch.kind)) continue;
        if (auto failure = settle(db, batch.row, batch.kind, batch.ref); failure.failed()) {
            store::reportFileError(prompter, failure.file, failure.status);
            return false;
        }
        std::error_code ec;
        if (!batch.jobFile.empty()) std::filesystem::remove(batch.jobFile, ec);
    }
    if (elsewhere) {
        // Another station may be waiting for the bureau's answer to it: its rows stay as they are.
        prompter.inform("Batch Information",
                        "A batch is being sent from another station (" + elsewhere->FILENAME.str() +
                            ").|Please try again once it has been answered.",
                        Icon::Information);
        return false;
    }
    return true;
}

}  // namespace tova::bureau
