/*
 * Converts every amount to cents before adding, and builds the account total on the registration
 * total, so the two differ by the diverse costs alone.
 */
#include "bureau/loan_totals.h"

#include "dictionary/money.h"

namespace tova::bureau {

std::int64_t registrationTotalCents(const rec::LOANS& l) {
    return cents(l.LOAN_GRANTED) + cents(l.INTEREST_AMOUNT) + cents(l.INSURANCE_AMOUNT) + cents(l.INIT_FEE) +
           cents(l.MTH_FEE) + cents(l.VAT);
}

std::int64_t accountRepayableCents(const rec::LOANS& l) { return registrationTotalCents(l) + cents(l.DIVERSE_COSTS); }

std::int64_t loanRecordRepayableCents(const rec::LOANS& l) {
    // 1000.00 at a rate of 12.5 gives 100000 + 12500 = 112500.
    return cents(l.LOAN_GRANTED) + cents(l.LOAN_GRANTED * l.INTEREST_RATE / 100);
}

std::int32_t wholeRand(std::int64_t c) { return static_cast<std::int32_t>(roundRand(fromCents(c))); }

}  // namespace tova::bureau
