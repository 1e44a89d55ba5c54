#pragma once
// The bookkeeping utilities of the interest runs: set the loans' interest-calculation date
// back to the last good run, back one run day's charges out, remove every charge, and the
// one-off correction of the 2010 insurance totals. Each lands in one store transaction.

#include "core/result.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::accounts {

// Every live loan's LOA:INTCALCDATE becomes `day`, never a date before the loan's date; the
// register's first row becomes `day`.
store::Status setIntCalcDate(store::Database& db, DayNumber day, Progress& progress);

// Backs the charges dated `day` out of their loans' totals (LOA:REMTERM given back to a loan
// whose charges of the day go), deletes them and that day's penalty-interest rows, and sets
// the register's first row to 0.
store::Status removeInterestRun(store::Database& db, DayNumber day, Progress& progress);

// Empties the statement charges and the run register and zeroes every loan's interest totals
// and interest-calculation date.
store::Status removeAllInterest(store::Database& db, Progress& progress);

// The correction of the insurance totals around the 2010 runs; refuses ("Utility Error") once
// the register holds 16/07/2010 or when it holds no 16/06/2010 run. A failed read or write
// leaves the file-error report to the caller.
core::Result<> correctInsuranceAmounts(store::Database& db, Prompter& prompter, Progress& progress);

}  // namespace tova::accounts
