#pragma once
// A discount on a sale after issue and its reversal. The discount D is typed VAT-inclusive;
// the capital falls by E = D without VAT, the schedule's instalments fall by E spread over
// them (the equal share to the cent, the last takes the rest), and a hidden "Sales" row coded "DIS" records
// it; each instalment's cut is kept with the discount. The reversal puts back the capital,
// LOA:DISCOUNT and to each instalment exactly its cut, and posts the reversal row. Each joins the caller's open store transaction, all or nothing.

#include <cstdint>
#include <vector>

#include "accounts/account_queries.h"

namespace tova::accounts {

// The cut of each of `rows` instalments for a discount of `total` cents: the equal share
// rounded to the cent, the last row takes the rest, so they add up to `total`.
std::vector<std::int64_t> discountCuts(std::int64_t total, std::size_t rows);

core::Result<> Give_Sales_Discount(ActionContext& ctx);
// Its questions, asked before the frame: the refusals the discount would meet, then the amount
// (left in session.routineAnswers); the discount checks again in its frame that the loan still
// owes that much, and refuses it otherwise.
core::Result<> Give_Sales_Discount_Questions(ActionContext& ctx);
core::Result<> Reverse_Sales_Discount(ActionContext& ctx);

}  // namespace tova::accounts
