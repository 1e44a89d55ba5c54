#pragma once
// What a written-off loan tells those outside the loan account: the bureau's rows and the
// funeral return. A write-off replaces the loan's charge totals with what was outstanding of
// them, so none of them takes the stored totals of a written-off loan: it is sent what the loan
// owes by its write-off and, where it sends charges, the totals as they stood just before the
// write-off. The loan account works both out (accounts::writtenOffFigures); the figures are
// kept here, below it, because the bureau library, which keeps no ledger of a loan, is handed
// them.

#include <cstdint>

#include "dictionary/records.h"

namespace tova {

struct WrittenOffLoan {
    std::int64_t owed = 0;  // cents, never below 0 (a loan written off in credit owes 0.00)
    rec::LOANS charged;     // the loan with its charge totals as they stood before the write-off
};

}  // namespace tova
