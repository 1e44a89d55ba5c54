/*
 * Adds up a loan's contract in whole cents: each component field is rounded to the cent on its own
 * before the integer sum, so the total can differ from one rounding of the summed doubles.
 */
#include "dictionary/loan_components.h"

namespace tova {

std::int64_t Components::sum() const {
    std::int64_t s = 0;
    for (auto c : cents) s += c;
    return s;
}

Components& Components::operator+=(const Components& o) {
    for (int i = 0; i < kParts; ++i) cents[i] += o.cents[i];
    return *this;
}

Components contractTotals(const rec::LOANS& loan) { return partsOf(loan, kContractFields); }

std::int64_t contractTotalCents(const rec::LOANS& loan) { return contractTotals(loan).sum(); }

std::int64_t contractPaidCents(const rec::LOANS& loan) { return cents(loan.AMOUNT_REPAID); }

std::int64_t contractOwedCents(const rec::LOANS& loan) { return contractTotalCents(loan) - contractPaidCents(loan); }

}  // namespace tova
