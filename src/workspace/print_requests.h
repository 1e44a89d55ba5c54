#pragma once
// What the workspaces hand a print of a sale's document: the print finds the client, the
// sale and the payment only through the session, so the globals are set before it starts.

#include "core/session.h"
#include "dictionary/records.h"

namespace tova::workspace {

// "Print &Receipt" on the highlighted transaction: only a payment that is neither deleted
// nor a journal has a receipt. Sets GLO:CLIENT_ID, GLO:LOAN_NO, GLO:LOAN_TYPE ("Short
// Term"), GLO:LAST_TRAN_DATE and GLO:LAST_TRAN_TIME; false (nothing set) for any other row.
bool receiptRequest(Session& session, const rec::CLIENT& client, const rec::LOANS& sale, const rec::TRANSACT& row);

}  // namespace tova::workspace
