#pragma once
// Capture of an existing sale of which only the outstanding balance is known: the sale as a
// captured QLOANS row, its loan row and issue-time copy carrying the balance as the amount
// granted, and a "Loan" transaction of the balance; no terms, schedule or statement rows.
// Written in one store transaction, the QLOANS row last.

#include <string>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::origination {

// No client, sale number 0, "Short Term", dated today, GRANTED 1, the branch.
void primeOutstandingBalance(rec::QLOANS& q, const Session& session, const std::string& branch);

// The client chosen from the list: its id and the fields a sale takes from it (client_attributes.h),
// the payment frequency from the salary frequency.
void takeClientAttributes(rec::QLOANS& q, const rec::CLIENT& client);

// The control OK's checks leave the cursor in.
enum class BalanceField { None, ClientId, LoanNo, Balance };

// OK's checks in order: the client ("Please select a client" when blank or not in CLIENT),
// the sale number (above 0 and free), the balance ("Please enter the Outstanding Balance").
BalanceField checkOutstandingBalance(store::Database& db, const rec::QLOANS& q, Prompter& prompter);

// The writes of OK for the sale in the buffer of `sale` (a QLOANS handle of the window's
// own). On a failure every file is as it was and the user has been told; the status is then
// marked `reported`.
store::Status postOutstandingBalance(store::Database& db, const Session& session, Prompter& prompter,
                                     store::File<rec::QLOANS>& sale);

}  // namespace tova::origination
