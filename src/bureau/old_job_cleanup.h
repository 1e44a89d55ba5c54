#pragma once
// The clean-up of old jobs, run by the job status request when the user agrees: the queue rows
// of every job whose answer arrived more than five days ago (and of the held-back rows, once a
// job row 123321 exists) are deleted from the twelve sent queue files. Unsent rows are never
// touched, and the job rows stay in C5JOBID (a cleaned job finds nothing the next time).

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dictionary/day_number.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// The jobs to clean today: 123321 when C5JOBID holds it, and every job received before
// today - 5, into `jobs`; the failed read's status when the job file cannot be read to its end.
store::Status jobsToClean(store::Database& db, DayNumber today, std::set<std::int32_t>& jobs);

// What "File clean up" shows while it works: the job of the row deleted, the file being
// cleaned ("C5Enq_Gl", "C5NLR_LR", ...) and the rows read in it so far.
using CleanupDisplay = std::function<void(std::int32_t job, const std::string& file, std::int64_t rows)>;

struct CleanupResult {
    std::int64_t deleted = 0;
    std::vector<std::string> leftForNextRun;   // files whose frame was not had (another station's)
    std::string failedFile;                    // a delete the store refused
    store::Status status;
};

// Deletes the rows of those jobs, each file in one frame of its own; a file whose frame is
// not had within a second is left for the next run.
CleanupResult Clean_Up_Old_Jobs(store::Database& db, DayNumber today, const CleanupDisplay& display);

}  // namespace tova::bureau
