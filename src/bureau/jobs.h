#pragma once
// The job record C5JOBID: one row per batch file the bureau took, and its life from sent to
// received.

#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// The row of a batch the bureau took as `job` today: the file's name (its first 20
// characters, without folder), nothing received yet.
rec::C5JOBID newJob(std::string_view batchFileName, std::int32_t job, DayNumber today);
// Adds that row to C5JOBID.
store::Status recordJob(store::Database& db, std::string_view batchFileName, std::int32_t job, DayNumber today);

// The job status request asks about a job while nothing has been received for it: DATE_REC
// not positive and PROCESSED not 1.
bool awaitingResponse(const rec::C5JOBID& job);
// The response file has been delivered: received today, processed.
void markReceived(rec::C5JOBID& job, DayNumber today);

// The name the bureau gives the job's response file: "Resp_", the day sent as yyyymmdd,
// "_", the job number, ".pipe".
std::string responseFileName(const rec::C5JOBID& job);

}  // namespace tova::bureau
