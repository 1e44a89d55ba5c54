#pragma once
// A charge posted on a loan: one CSTAT row (interest, insurance, optional insurance) as the
// interest postings write it. The row's stamp is the caller's: each posting makes its stamps
// its own way.

#include "accounts/loan_rows.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "store/file.h"

namespace tova::accounts {

// Clears the buffer of `charges` and fills it as the loan's charge of `type` on `day`,
// debiting `debit`, unsent, by the session's user and branch; ZUNIQUE stays blank.
void fillCharge(store::File<rec::CSTAT>& charges, const LoanKey& key, const Session& s, DayNumber day,
                const char* type, Cents debit);

}  // namespace tova::accounts
