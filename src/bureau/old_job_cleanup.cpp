/*
 * Collects the numbers of the jobs due for cleaning, then goes through the queue files one by one
 * and deletes the rows that carry such a number. Each file is read to its end before its first
 * delete and has its own transaction, so files already committed stay cleaned when a later one
 * fails. One shared result carries the count, the files skipped and the first failure, which stops
 * the rest.
 */
#include "bureau/old_job_cleanup.h"

#include <chrono>
#include <vector>

#include "dictionary/records.h"
#include "platform/bureau/gateway.h"
#include "store/file.h"
#include "store/walk.h"

namespace tova::bureau {

store::Status jobsToClean(store::Database& db, DayNumber today, std::set<std::int32_t>& jobs) {
    jobs.clear();
    store::File<rec::C5JOBID> file(db);
    return store::forEachInFileOrder(file, [&](const rec::C5JOBID& job) {
        // With today at 1000, a job received on day 994 is taken and one received on 995 stays. A
        // DATE_REC of 0 means no answer yet and must be tested apart, or it would count as very
        // old. ExcludedJob is taken whatever its date.
        if (job.JOB_ID == ExcludedJob || (job.DATE_REC != 0 && job.DATE_REC < today - 5)) jobs.insert(job.JOB_ID);
    });
}

namespace {

// Carries a record type as an ordinary argument, so that the generic lambda can recover it with
// decltype.
template <class R>
struct TypeTag {
    using type = R;
};

// The queue files whose rows carry a job number, in the order they are cleaned, with the
// name the window shows.
template <class F>
void forEachCleanedFile(F&& f) {
    f(TypeTag<rec::C5REG_LO>{}, "C5Reg_Lo");
    f(TypeTag<rec::C5ENQ_CL>{}, "C5Enq_Cl");
    f(TypeTag<rec::C5REG_AD>{}, "C5Reg_Ad");
    f(TypeTag<rec::C5REG_CL>{}, "C5Reg_Cl");
    f(TypeTag<rec::C5REG_EM>{}, "C5Reg_Em");
    f(TypeTag<rec::C5REG_PA>{}, "C5Reg_Pa");
    f(TypeTag<rec::C5REG_TE>{}, "C5Reg_Te");
    f(TypeTag<rec::C5UPD_CL>{}, "C5Upd_Cl");
    f(TypeTag<rec::C5ENQ_GL>{}, "C5Enq_Gl");
    f(TypeTag<rec::C5NLR_LR>{}, "C5NLR_LR");
    f(TypeTag<rec::C5NLR_LC>{}, "C5NLR_LC");
    f(TypeTag<rec::C5NLR_BB>{}, "C5NLR_BB");
}

template <class R>
void cleanFile(store::Database& db, const std::set<std::int32_t>& jobs, const char* shown,
               const CleanupDisplay& display, CleanupResult& result) {
    // The list of files has no early exit, so after a failure each remaining call returns here.
    if (!result.status) return;
    if (!db.ensureFile(R::def())) return;   // a file that cannot be opened has nothing to clean
    store::Transaction frame(db);
    if (!frame.ok()) {
        if (frame.status().code == store::Err::Busy) {
            result.leftForNextRun.push_back(R::def().label);
        } else {
            result.status = frame.status();
            result.failedFile = R::def().label;
        }
        return;
    }
    store::File<R> file(db);
    // Row ids are gathered first and deleted afterwards, so the walk never runs over a file that
    // is changing. ofJob runs parallel to rows.
    std::vector<std::int64_t> rows;
    std::vector<std::int32_t> ofJob;
    std::int64_t read = 0;
    auto walked = store::forEachInFileOrder(file, [&](const R& row) {
        ++read;
        if (jobs.count(row.JOBID)) {
            rows.push_back(file.rowId());
            ofJob.push_back(row.JOBID);
        }
        // Between deletes the display hears of every 500th row, with the last matching job or 0.
        if (display && read % 500 == 0) display(ofJob.empty() ? 0 : ofJob.back(), shown, read);
    });
    if (!walked) {
        result.status = walked;   // nothing of the file deleted: the run stops here
        result.failedFile = R::def().label;
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto st = file.reget(rows[i]);
        if (st) st = file.del();
        if (!st) {
            result.status = st;
            result.failedFile = R::def().label;
            return;   // the frame rolls the file's deletes back
        }
        if (display) display(ofJob[i], shown, read);
    }
    if (auto st = frame.commit(); !st) {
        result.status = st;
        result.failedFile = R::def().label;
        return;
    }
    // Counted only after the commit, so rolled-back deletes never show in the total.
    result.deleted += static_cast<std::int64_t>(rows.size());
}

}  // namespace

CleanupResult Clean_Up_Old_Jobs(store::Database& db, DayNumber today, const CleanupDisplay& display) {
    CleanupResult result;
    std::set<std::int32_t> jobs;
    if (auto st = jobsToClean(db, today, jobs); !st) {
        result.status = st;
        result.failedFile = rec::C5JOBID::def().label;
        return result;
    }
    if (jobs.empty()) return result;
    // Another station's frame is waited for a second at most; its file is cleaned next time.
    db.setBusyWait(std::chrono::seconds(1));
    forEachCleanedFile([&](auto t, const char* shown) {
        cleanFile<typename decltype(t)::type>(db, jobs, shown, display, result);
    });
    // Reached after a failed file as well, because cleanFile reports through the result.
    db.setBusyWait(std::chrono::seconds(10));
    return result;
}

}  // namespace tova::bureau
