#pragma once
// The Quotation tab's actions on stored rows: deleting a quotation, refunding lay-bye money,
// re-creating a missing loan from its quotation. Each reads its rows again, checks them and
// writes in one store transaction; a failed write shows the file-error report and leaves
// every file as it was.

#include <string>

#include "core/session.h"
#include "core/result.h"
#include "dictionary/day_number.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::workspace {

// Delete Quotation on quotation (clientId, loanNo, "Short Term"): refuses a granted one
// ("Delete Error"), passes silently over one deleted already, asks for confirmation, then
// removes its schedule rows and queued bureau rows and marks it "DEL". Done: Deleted, or
// NotThere (no such quotation, or deleted already: nothing said, nothing written); refused (a
// granted one); cancelled (No); failed (a read or write failed, the file-error report shown,
// nothing written).
enum class QuotationDeletion { Deleted, NotThere };
core::Result<QuotationDeletion> deleteQuotation(store::Database& db, Session& session, Prompter& prompter,
                                               const std::string& clientId, int loanNo);

// Refund Lay Bye: pays `refund` back from the lay-bye deposits of sale number `loanNo`,
// dated session.END_DATE (a SALENO row of minus the refund and a "LayBye" transaction with
// status "CV"). Refuses 0 ("Refund cannot be zero"), a negative refund and one above the
// sale number's live deposits (refused). Done when booked; failed when a read or write failed
// (the file-error report shown, nothing written).
core::Result<> refundLayBye(store::Database& db, Session& session, Prompter& prompter, const std::string& clientId,
                            int loanNo, double refund);

// Re-create Sale: adds the loan row of quotation (clientId, loanNo) dated `loanDate`, as the
// issue builds it, when the loan row is missing. True when added.
bool recreateSale(store::Database& db, Session& session, Prompter& prompter, const std::string& clientId,
                  int loanNo, DayNumber loanDate);

}  // namespace tova::workspace
