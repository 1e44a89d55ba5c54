#pragma once
// Taking rows out of a loan's account by marking them deleted ("DEL"; nothing leaves
// TRANSACT): Delete_Transaction deletes the loan's payments and deposits of the date asked
// (or a legal-costs row with its matching Admin row) and lays the remaining payments on the
// schedule again; Delete_Sale deletes the loan itself, its "Loan" row and its schedule. Both
// join the caller's open store transaction and write all or nothing.

#include "accounts/account_queries.h"

namespace tova::accounts {

core::Result<> Delete_Transaction(ActionContext& ctx);
core::Result<> Delete_Sale(ActionContext& ctx);
// Delete_Sale's questions, asked before its frame (a loan with more than one live row asks
// whether to delete the sale anyway): the live rows the clerk agreed over are left in
// session.routineAnswers, and Delete_Sale refuses when they changed before its frame began.
core::Result<> Delete_Sale_Questions(ActionContext& ctx);

}  // namespace tova::accounts
