#pragma once
// The interest recalculation of one loan over a period: the loan's interest, insurance and
// optional-insurance charges after the last correct day `start` up to `end` are deleted,
// backed out of its totals, and posted again day by day (billing on the 16th).

#include <string>

#include "accounts/loan_rows.h"
#include "core/result.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::accounts {

// What a done recalculation did: the loan's charges posted again, or nothing (no such loan).
enum class LoanRecalc { Recalculated, NoLoan };

// Whether the loan may be recalculated, asked before its dates are: done with Recalculated
// when it may (nothing is written yet), with NoLoan when there is no such loan. A written-off
// loan (a write-off code) is refused: its charge totals are what the write-off left of them,
// and charges posted again from those would stay after the write-off is reversed. A deleted
// loan ("DEL") is refused too, as the monthly run passes it over. A failed read leaves the
// file-error report to the caller.
core::Result<LoanRecalc> checkRecalculation(store::Database& db, Prompter& prompter, const LoanKey& key);

// Refuses what checkRecalculation() refuses, and a start of 0 or before the loan date
// ("Dates"); recomputes LOA:VAT at session.VAT_RATE by the fee VAT rule; lands in one
// transaction. A failed read or write leaves the file-error report to the caller.
core::Result<LoanRecalc> recalculateInterest(store::Database& db, const Session& session, Prompter& prompter,
                                             const LoanKey& key, DayNumber start, DayNumber end);

}  // namespace tova::accounts
