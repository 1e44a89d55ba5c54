#pragma once
// Issue Loan of client invoicing: the printed invoice selected in the workspace becomes a
// credit sale in one run (or, for the client "CASH SALE", a cash sale). The invoice's
// issued mark is set first, by a conditional write (only from 0), so that two workstations
// cannot both pass; every stop before the loan is issued sets it back to 0.
//
// The windows and routines the run calls (the date dialog, the online enquiry, the
// affordability form, the cash-sale form, the issue of the quotation, the agreement print)
// are steps given by the caller, so the run itself is testable without a window.

#include <functional>
#include <string>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::origination {

struct InvoiceIssueSteps {
    // Get_Date on session.END_DATE (preset by the run); false when cancelled.
    std::function<bool()> askDate;
    // The online NLR enquiry, after the user asked for one; false stops the run.
    std::function<bool()> onlineEnquiry;
    // UpdateAfford for session.NEW_LOAN_NO; true when it saved the quotation (and set
    // session.LOAN_NO).
    std::function<bool()> affordability;
    // UpdateCashSale for session.NEW_LOAN_NO dated session.END_DATE; true when it posted.
    std::function<bool()> cashSale;
    // Issues quotation (client, sale number, "Short Term") as a loan; true when issued.
    std::function<bool(const std::string& clientId, int loanNo)> issue;
    // The loan agreement of session.CLIENT_ID / session.LOAN_NO.
    std::function<void()> printAgreement;
    // The workspace's lists, after the forms.
    std::function<void()> refresh;
};

enum class InvoiceIssueOutcome {
    Issued,      // the loan was issued and its agreement printed
    CashSale,    // the cash sale was posted
    Stopped,     // a refusal or a cancel after the mark: the mark is 0 again
    Refused,     // refused before the mark (not printed, already issued): nothing written
    NoRight,     // the user may not issue: the mark is 0 again; the workspace shows its first tab
};

// Runs Issue Loan for invoice `invoiceNo` of the client highlighted in the workspace.
InvoiceIssueOutcome issueLoanFromInvoice(store::Database& db, Session& session, Prompter& prompter,
                                         const rec::CLIENT& selected, const std::string& invoiceNo,
                                         const InvoiceIssueSteps& steps);

}  // namespace tova::origination
