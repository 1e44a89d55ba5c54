#pragma once
// A refund on a sale and its reversal: a visible "Sales" row coded "CV" that debits the
// amount refunded, and its reversal row ("Refund Rev") that credits it again. The loan and
// its schedule are not touched. Both join the caller's open store transaction.

#include "accounts/account_queries.h"

namespace tova::accounts {

core::Result<> Refund_Sale(ActionContext& ctx);
core::Result<> Reverse_Refund(ActionContext& ctx);

}  // namespace tova::accounts
