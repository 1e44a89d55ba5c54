#pragma once
// What the bureau is told of a written-off loan. A write-off replaces the loan's charge totals
// with what was outstanding of them, so no row for the bureau takes the stored totals of a
// written-off loan: its balance and settlement amount are what it owes by its write-off
// (never below 0.00: a loan written off in credit owes 0.00), and its charge figures (total
// repayable, interest charge, total charge of credit) are its totals as they stood just before
// the write-off. The loan account works both out; the bureau library keeps no ledger of a loan
// and is handed them by a function its caller gives.

#include <cstdint>
#include <functional>
#include <optional>

#include "dictionary/records.h"
#include "store/status.h"

namespace tova::bureau {

struct WrittenOffLoan {
    std::int64_t owed = 0;  // cents, never below 0
    rec::LOANS charged;     // the loan with its charge totals as they stood before the write-off
};

// Gives `writtenOff` for a loan its write-off figures, leaves it empty for any other loan; a
// read that fails is returned.
using WrittenOffOf = std::function<store::Status(const rec::LOANS& loan, std::optional<WrittenOffLoan>& writtenOff)>;

// The loan whose charge totals a row sends: a written-off loan's as they stood before its
// write-off, any other loan's as stored.
inline const rec::LOANS& chargedTotals(const rec::LOANS& loan, const std::optional<WrittenOffLoan>& writtenOff) {
    return writtenOff ? writtenOff->charged : loan;
}

// The money an account record (C5NLR_BB, the export's and a payment's) sends of a loan, in
// cents, summed in whole cents. The total repayable is the amount granted and the contract's
// charges the bureau's balance counts (optional insurance and the handling fee are not among
// them), of `charged` (chargedTotals); the balance, sent as the settlement too, is `owed` for
// a written-off loan (what it owes by its write-off), else that total of the loan as stored
// less what it repaid; never below 0.
struct AccountFigures {
    std::int64_t repayable = 0;
    std::int64_t interest = 0;
    std::int64_t chargeOfCredit = 0;   // the total repayable less the amount granted
    std::int64_t balance = 0;
};
AccountFigures accountFigures(const rec::LOANS& loan, const rec::LOANS& charged, std::optional<std::int64_t> owed);
// That total repayable of a loan's totals as they stand.
std::int64_t accountRepayableCents(const rec::LOANS& loan);

}  // namespace tova::bureau
