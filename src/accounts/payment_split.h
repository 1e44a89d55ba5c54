#pragma once
// The split of a new payment into the loan's components: the steps take, in their order,
// what each component still has outstanding, each up to its limit (the contract total, or
// an instalment's share of the insurances); the fees carry their VAT where the loan has VAT.
// Whatever the steps leave goes, in step order, to what each component still has
// outstanding, then to the VAT still outstanding, and any rest to capital: the components
// always add up to the payment to the cent.

#include <array>
#include <cstdint>

#include "accounts/loan_account.h"
#include "dictionary/records.h"

namespace tova::accounts {

// The components in the order a payment's split takes them: optional insurance, finance,
// diverse costs, insurance, the handling, initiation and monthly fees, capital; on a loan with
// VAT (the fees then carry it) diverse costs come after the handling fee.
std::array<Part, 8> paymentOrder(bool withVat);

// `credit` and `outstanding` in whole cents; `vatRate` in percent (CON:VATRATE).
Components splitPayment(std::int64_t credit, const rec::LOANS& loan, const Components& outstanding, double vatRate);

}  // namespace tova::accounts
