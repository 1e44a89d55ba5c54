#pragma once
// "Update Transact file": a utility over the whole data that adds the TRANSACT rows a sale
// should have and lacks, in three passes under the progress window:
//   1. every live sale with capital: its "Loan" row, and for a sale fully paid at issue (no
//      interest, repaid equal to capital plus handling fee, issued on its repayment date)
//      without any "Payment" row, its "Payment" row;
//   2. every PAID copy without its TRANSACT row: the row restored from the copy;
//   3. every lay-bye deposit without a TRANSACT row of its date and amount: a "LayBye" row.
// Each pass first looks for the row it would add, so a second run adds nothing. The rows of
// one sale land together; a failed write shows the file-error report and ends the run.

#include <cstdint>

#include "accounts/account_queries.h"
#include "platform/progress.h"

namespace tova::accounts {

struct TransactUpdateCounts {
    std::int64_t loanRows = 0;
    std::int64_t paymentRows = 0;
    std::int64_t restoredRows = 0;
    std::int64_t layByeRows = 0;
};

// One progress object per pass (the window "Loans Utility" shows each in turn). False after
// a failed write.
bool updateTransactFile(ActionContext& ctx, Progress& progress, TransactUpdateCounts& counts);

}  // namespace tova::accounts
