#pragma once
// The final-payment batch of the job status request: the final payments the Loan Closure
// Utility queued in C5REG_P1 go to the bureau as a batch of their own (at most 5000 lines, in
// the payment line form), named and placed as every batch file; the job the bureau gives is
// recorded like any other, so the job loop later fetches its answer.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "bureau/batch_send.h"

namespace tova::bureau {

inline constexpr std::int32_t kFinalPaymentLines = 5000;

// The rows of C5REG_P1 written into one final-payment batch.
struct FinalPaymentRows {
    std::vector<std::int64_t> ids;   // in the order written
    bool fileOk = true;
    store::FileFailure failure;      // the queue could not be read to its end: nothing is sent
};

// Writes the unsent final payments (JOBID 0 or below, also those a broken-off run left
// marked) into `file` in stored order, at most 5000, numbering and marking them (FINISHED 1)
// in one store frame.
FinalPaymentRows buildFinalPayments(store::Database& db, const std::filesystem::path& file, Progress& progress);

// The bureau took the batch as `job`: the job row and the job number on exactly the written
// rows, in one transaction.
store::Status stampFinalPayments(store::Database& db, const FinalPaymentRows& rows, const std::string& fileName,
                                 std::int32_t job, DayNumber today);

// The bureau did not take it: the written rows are unsent again (FINISHED 0, line numbers kept).
store::Status releaseFinalPayments(store::Database& db, const FinalPaymentRows& rows);

// The whole step; true (stop) only when the bureau could not be reached. `openProgress` opens
// "Loan Closure Utility" ("Processing NLR Info, please wait ...").
bool Send_Final_Payments(BureauRun& run, const OpenProgress& openProgress);

}  // namespace tova::bureau
