#pragma once
// Reallocate_Payments: re-splits every payment of the session's loan that counts as money
// received (accounts::paymentCounts) into its components by replaying the loan in date
// order; deleted and journalled payments and a write-off's own hidden row keep their split.
// Simple interest at the loan's annual rate / 365 a day runs on the balance between
// payments; each payment pays the period's interest first, then insurance, optional
// insurance, the fees (with their VAT where VAT is charged) and capital. The payment rows
// are rewritten in one store transaction; afterwards the session's outstanding values and
// settlement are the loan account's, after the last payment. The write-offs and their
// reversals call it as well as the workspace's "Re-allocate Distribution".

#include <cstdint>

#include "accounts/loan_account.h"
#include "core/result.h"
#include "core/session.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::accounts {

// The period's interest and the outstanding values a payment is split against.
struct ReallocationStep {
    std::int64_t credit = 0;
    std::int64_t periodInterest = 0;
    Components outstanding;  // finance = the period's interest
};

// One payment's re-split (whole cents); the parts add up to the credit. `interestAmount`
// and `financePaid` decide the move of interest beyond LOA:INTEREST_AMOUNT to capital.
Components resplitPayment(const ReallocationStep& step, const rec::LOANS& loan, double vatRate,
                          std::int64_t financePaidBefore);

// What a done re-allocation did: the payments re-split, or nothing (the loan has none).
enum class Reallocation { Resplit, NoPayments };

// The loan of session.CLIENT_ID, LOAN_NO, LOAN_TYPE. Shows its two messages first. Failed: a
// read or write failed, the file-error report was shown, nothing written.
core::Result<Reallocation> Reallocate_Payments(store::Database& db, Session& session, Prompter& prompter);

}  // namespace tova::accounts
