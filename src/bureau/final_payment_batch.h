#pragma once
// The final-payment batch of the job status request: the final payments the Loan Closure
// Utility queued in C5REG_P1 go to the bureau as a batch of their own (at most 5000 lines, in
// the payment line form), named and placed as every batch file and sent on the one send path
// (sendBuilt); the job the bureau gives is recorded like any other, so the job loop later
// fetches its answer.

#include <cstdint>
#include <filesystem>

#include "bureau/batch_send.h"

namespace tova::bureau {

inline constexpr std::int32_t kFinalPaymentLines = 5000;

// Writes the unsent final payments (JOBID 0 or below) into `file` in stored order, at most
// 5000, numbering and marking them (markFinalPaymentBatch), and adds the batch's job row, in
// one store frame. The rows' stamp writes the job number alone (the line numbers stay) or, for
// a batch given up, takes the mark off.
WrittenRows buildFinalPayments(store::Database& db, const std::filesystem::path& file, Progress& progress,
                               DayNumber today);

// The whole step; true (stop) only when the bureau could not be reached. `openProgress` opens
// "Loan Closure Utility" ("Processing NLR Info, please wait ...").
bool Send_Final_Payments(BureauRun& run, const OpenProgress& openProgress);

}  // namespace tova::bureau
