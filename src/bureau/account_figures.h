#pragma once
// The money an account record sends of a loan, and what it takes of a written-off loan: its
// balance and settlement amount are what it owes by its write-off, and its charge figures
// (total repayable, interest charge, total charge of credit) its totals as they stood just
// before the write-off (dictionary/written_off_loan.h). The loan account works both out; the
// bureau library keeps no ledger of a loan and is handed them by a function its caller gives.

#include <cstdint>
#include <functional>
#include <optional>

#include "dictionary/records.h"
#include "dictionary/written_off_loan.h"
#include "store/status.h"

namespace tova::bureau {

using tova::WrittenOffLoan;

// Gives `writtenOff` for a loan its write-off figures, leaves it empty for any other loan; a
// read that fails is returned.
using WrittenOffOf = std::function<store::Status(const rec::LOANS& loan, std::optional<WrittenOffLoan>& writtenOff)>;

// The loan whose charge totals a row sends: a written-off loan's as they stood before its
// write-off, any other loan's as stored.
inline const rec::LOANS& chargedTotals(const rec::LOANS& loan, const std::optional<WrittenOffLoan>& writtenOff) {
    return writtenOff ? writtenOff->charged : loan;
}

// The money an account record (C5NLR_BB, the export's and a payment's) sends of a loan, in
// cents, from the loan and what the loan account module says of its write-off (`writtenOff`,
// none for a live loan). The total repayable is accountRepayableCents (bureau/loan_totals.h) of
// the loan's charges (chargedTotals); the balance, sent as the settlement too, is what a
// written-off loan owes by its write-off, else that total less what the loan repaid; never
// below 0.
struct AccountFigures {
    std::int64_t repayable = 0;
    std::int64_t interest = 0;
    std::int64_t chargeOfCredit = 0;   // the total repayable less the amount granted
    std::int64_t balance = 0;
};
AccountFigures accountFigures(const rec::LOANS& loan, const std::optional<WrittenOffLoan>& writtenOff);

}  // namespace tova::bureau
