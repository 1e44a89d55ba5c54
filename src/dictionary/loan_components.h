#pragma once
// The nine components of a loan and of a payment, where a record holds them, and the loan's
// contract totals summed in whole cents. The loan account (accounts/loan_account.h) works every
// figure of a loan out of them; they are kept here, below it, because the bureau's paid-up
// tests sum the same contract and the bureau library cannot call the loan account.

#include <array>
#include <cstdint>

#include "dictionary/money.h"
#include "dictionary/records.h"

namespace tova {

// The nine components of a loan and of a payment, in whole cents.
enum class Part { Capital, Finance, Insurance, OptIns, InitFee, HandFee, MthFee, Vat, Diverse };
inline constexpr int kParts = 9;

struct Components {
    std::array<std::int64_t, kParts> cents{};

    std::int64_t& operator[](Part p) { return cents[static_cast<int>(p)]; }
    std::int64_t operator[](Part p) const { return cents[static_cast<int>(p)]; }
    std::int64_t sum() const;
    Components& operator+=(const Components& o);
    friend bool operator==(const Components&, const Components&) = default;
};

// Where a record holds the nine components, in the order of Part: one table per record, so
// every reader and writer of the components maps them field for field the same way. An entry
// left null is a component the record does not hold there (reads as 0, is never written).
template <class R>
using PartFields = std::array<double R::*, kParts>;

// The components a record holds, in whole cents.
template <class R>
Components partsOf(const R& row, const PartFields<R>& fields) {
    Components c;
    for (int i = 0; i < kParts; ++i)
        if (fields[i]) c.cents[i] = tova::cents(row.*fields[i]);
    return c;
}
// Sets the record's component fields from cents.
template <class R>
void setParts(R& row, const PartFields<R>& fields, const Components& c) {
    for (int i = 0; i < kParts; ++i)
        if (fields[i]) row.*fields[i] = static_cast<double>(c.cents[i]) / 100.0;
}
// Copies the component fields of one record to another as they stand (no rounding).
template <class To, class From>
void copyParts(To& to, const PartFields<To>& toFields, const From& from, const PartFields<From>& fromFields) {
    for (int i = 0; i < kParts; ++i)
        if (toFields[i] && fromFields[i]) to.*toFields[i] = from.*fromFields[i];
}

// The loan's contract totals: LOA:LOAN_GRANTED, LOA:INTEREST_AMOUNT ... LOA:DIVERSE_COSTS.
inline constexpr PartFields<rec::LOANS> kContractFields{
    &rec::LOANS::LOAN_GRANTED, &rec::LOANS::INTEREST_AMOUNT, &rec::LOANS::INSURANCE_AMOUNT,
    &rec::LOANS::OPT_INS,      &rec::LOANS::INIT_FEE,        &rec::LOANS::HAND_FEE,
    &rec::LOANS::MTH_FEE,      &rec::LOANS::VAT,             &rec::LOANS::DIVERSE_COSTS};

// The contract totals of the loan as they stand (as issued, until a settlement or a write-off
// replaces them), and their sum: the amount granted and all eight charge totals.
Components contractTotals(const rec::LOANS& loan);
std::int64_t contractTotalCents(const rec::LOANS& loan);

// What is set against the contract totals as paid: LOA:AMOUNT_REPAID alone. A sales discount
// lowers LOA:LOAN_GRANTED when it is given (its reversal puts it back) and LOA:DISCOUNT only
// records it, so the totals hold it already: taking LOA:DISCOUNT off as well would count it
// twice and take a loan that still owes up to its discount for paid up.
std::int64_t contractPaidCents(const rec::LOANS& loan);
// What the contract totals still ask: contractTotalCents less contractPaidCents, below 0 for a
// loan repaid beyond them.
std::int64_t contractOwedCents(const rec::LOANS& loan);

}  // namespace tova
