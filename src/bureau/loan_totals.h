#pragma once
// The bureau's totals of a loan, each summed in whole cents here and nowhere else. The bureau's
// records each carry their own set of the loan's charges, as the bureau's formats define them;
// each set below is named for the record it serves and says why it differs from the others.
// Each takes the loan whose charges it sends: a written-off loan's as they stood before its
// write-off (chargedTotals, bureau/account_figures.h) where the record sends charges.

#include <cstdint>

#include "dictionary/loan_components.h"
#include "dictionary/records.h"

namespace tova::bureau {

// The whole contract (the amount granted and all eight charge totals) is the loan's one sum,
// contractTotalCents (dictionary/loan_components.h). The paid-up tests take it (the export's
// closing of a paid-up loan, the loan-closure utility's final payments, the bureau reports'
// loans still owing): a loan is paid up only when every charge is repaid, the optional
// insurance and handling fee that the sets below leave out among them.

// The account record's total repayable (C5NLR_BB, the export's and a payment's): the amount
// granted, interest, insurance, initiation and monthly fees, VAT and diverse costs. Without
// the optional insurance and the handling fee, which the bureau's account balance does not
// count.
std::int64_t accountRepayableCents(const rec::LOANS& loan);

// The NLR loan registration's total T (C5NLR_LR, after an enquiry and on re-registration):
// the amount granted, interest, insurance, initiation and monthly fees and VAT. The account
// record's set without the diverse costs, which the registration's format leaves out.
std::int64_t registrationTotalCents(const rec::LOANS& loan);

// The loan record's total repayable R (C5REG_LO): the amount granted and its interest at the
// loan's rate (LOA:LOAN_GRANTED x LOA:INTEREST_RATE / 100, to the cent). No charge total at
// all, so a write-off, which replaces them, leaves it as it was.
std::int64_t loanRecordRepayableCents(const rec::LOANS& loan);

// Whole rand of an amount in cents, half a rand rounded away from zero: how the rows send
// these totals.
std::int32_t wholeRand(std::int64_t cents);

}  // namespace tova::bureau
