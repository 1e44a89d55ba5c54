#pragma once
// The job record C5JOBID: one row per batch file the bureau took, and its life from sent to
// received.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "store/backend.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// The row of a batch the bureau took as `job` today: the file's name (its first 20
// characters, without folder), nothing received yet.
rec::C5JOBID newJob(std::string_view batchFileName, std::int32_t job, DayNumber today);

// A batch with the bureau whose job is not yet recorded with its rows. Its job row is added
// (JOB_ID 0, PROCESSED the batch's kind) in the frame that marks the batch's rows, before the
// bureau is called; the job number lands in it together with the stamps (PROCESSED 0). When
// the stamps cannot land, the job number alone is written into it and the kind stays: the
// next run stamps the rows still marked. A row left with JOB_ID 0 is a batch the bureau never
// answered.
enum class BatchKind : std::uint8_t { Send = 2, Resend = 3, FinalPayments = 4 };
rec::C5JOBID batchInFlight(std::string_view batchFileName, BatchKind kind, DayNumber today);
// The kind of the batch whose stamps are still to land, if the row is one.
std::optional<BatchKind> inFlightKind(const rec::C5JOBID& job);

// The job number into a batch's job row kept from its add (`row`): with `landed` the batch's
// rows carry it too and the row stops being in flight (PROCESSED 0); without, the kind stays.
store::Status writeJobRow(store::Database& db, store::RowRef row, std::int32_t job, bool landed);
// Removes a batch's job row: the bureau never took the batch.
store::Status dropJobRow(store::Database& db, store::RowRef row);

// The job status request asks about a job while nothing has been received for it: DATE_REC
// not positive and PROCESSED not 1, and the job recorded with its rows.
bool awaitingResponse(const rec::C5JOBID& job);
// The response file has been delivered: received today, processed.
void markReceived(rec::C5JOBID& job, DayNumber today);

// The name the bureau gives the job's response file: "Resp_", the day sent as yyyymmdd,
// "_", the job number, ".pipe".
std::string responseFileName(const rec::C5JOBID& job);

}  // namespace tova::bureau
