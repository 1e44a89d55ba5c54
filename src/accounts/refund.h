#pragma once
// A refund on a sale and its reversal: a visible "Sales" row coded "CV" that debits the
// amount refunded, and its reversal row ("Refund Rev") that credits it again. The loan and
// its schedule are not touched. Both join the caller's open store transaction.

#include "accounts/account_queries.h"

namespace tova::accounts {

core::Result<> Refund_Sale(ActionContext& ctx);
core::Result<> Reverse_Refund(ActionContext& ctx);
// Their questions, asked before the frame: the refusals a refund would meet, then the amount
// (left in session.routineAnswers; for a reversal it only confirms, and the refund confirmed is
// named there). Each routine checks again in its frame and refuses what changed meanwhile.
core::Result<> Refund_Sale_Questions(ActionContext& ctx);
core::Result<> Reverse_Refund_Questions(ActionContext& ctx);

}  // namespace tova::accounts
