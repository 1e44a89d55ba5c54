#pragma once
// The loan account: the one place where a loan's figures are reckoned from its stored
// totals. Every window, report and run takes a loan's charges, its outstanding amount and
// the balance a list shows from here, so a client sees one balance everywhere.
//
// Meanings of the stored totals:
// - INTCALC holds the interest and the monthly fees charged since the cut-over (16/02/2009);
//   INSCALC the insurance, OPTINSCALC the optional insurance and funeral policy charged
//   since then; INT1602, INS1602, OPTINS1602 the opening amounts at the cut-over.
// - INTEREST_AMOUNT, INSURANCE_AMOUNT, OPT_INS, MTH_FEE, INIT_FEE, HAND_FEE, VAT and
//   DIVERSE_COSTS are the contract's totals as issued.
// - AMOUNT_REPAID is the sum of the payments that count (see paymentCounts).
// A monthly fee is charged once, inside finance: nothing adds MTH_FEE beside INTCALC.
// Sums are taken in whole cents.

#include <cstdint>
#include <string_view>

#include "dictionary/records.h"

namespace tova::accounts {

// A ledger row that is money received on the loan: type "Payment" with a status none of
// "DEL", "JNL", "SBX", "XOF", "BAD" ("REP" counts).
bool paymentCounts(std::string_view type, std::string_view status);
bool paymentCounts(const rec::TRANSACT& row);

// What the loan has been charged to date, per component, in cents.
struct Charged {
    std::int64_t capital = 0;     // LOAN_GRANTED
    std::int64_t finance = 0;     // INT1602 + INTCALC (interest and monthly fees)
    std::int64_t insurance = 0;   // INS1602 + INSCALC
    std::int64_t optIns = 0;      // OPTINS1602 + OPTINSCALC
    std::int64_t initFee = 0;     // INIT_FEE
    std::int64_t handFee = 0;     // HAND_FEE
    std::int64_t vat = 0;         // VAT
    std::int64_t diverse = 0;     // DIVERSE_COSTS
    std::int64_t total() const { return capital + finance + insurance + optIns + initFee + handFee + vat + diverse; }
};
Charged chargedToDate(const rec::LOANS& loan);

// The contract's totals as issued (capital, interest, insurance, optional insurance,
// monthly, initiation and handling fees, VAT, diverse costs), in cents.
std::int64_t contractTotalCents(const rec::LOANS& loan);

// What the contract still asks: the contract totals less AMOUNT_REPAID, in cents. A loan
// counts as paid up when this is 0 or less.
std::int64_t outstandingCents(const rec::LOANS& loan);

// The balance a list or statement shows: charged to date less AMOUNT_REPAID, in cents, sign
// kept (a credit shows negative).
std::int64_t listBalanceCents(const rec::LOANS& loan);

}  // namespace tova::accounts
