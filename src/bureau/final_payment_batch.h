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
    std::vector<store::RowRef> rows;   // in the order written, each as written back with its mark
    store::RowRef jobRow;              // the batch's job row (none when nothing was written)
    bool fileOk = true;
    store::FileFailure failure;        // a read or write that failed: nothing is sent, nothing kept
};

// Writes the unsent final payments (JOBID 0 or below) into `file` in stored order, at most
// 5000, numbering and marking them (FINISHED 1), and adds the batch's job row, in one store frame.
FinalPaymentRows buildFinalPayments(store::Database& db, const std::filesystem::path& file, Progress& progress,
                                    DayNumber today);

// The bureau took the batch as `job`: the job number into its job row and onto exactly the
// written rows, in one frame that only writes. The first file that failed, if any.
store::FileFailure stampFinalPayments(store::Database& db, const FinalPaymentRows& rows, std::int32_t job);

// The bureau did not take it: the written rows are unsent again (FINISHED 0, line numbers kept)
// and the job row is removed, in one frame.
store::FileFailure releaseFinalPayments(store::Database& db, const FinalPaymentRows& rows);

// The whole step; true (stop) only when the bureau could not be reached. `openProgress` opens
// "Loan Closure Utility" ("Processing NLR Info, please wait ...").
bool Send_Final_Payments(BureauRun& run, const OpenProgress& openProgress);

}  // namespace tova::bureau
