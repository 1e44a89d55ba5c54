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

#include "core/result.h"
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
    // Issues quotation (client, sale number, "Short Term") as a loan: done when issued;
    // otherwise the issue's refusal, cancel or failure (it showed its message itself).
    std::function<core::Result<>(const std::string& clientId, int loanNo)> issue;
    // The loan agreement of session.CLIENT_ID / session.LOAN_NO.
    std::function<void()> printAgreement;
    // The workspace's lists, after the forms.
    std::function<void()> refresh;
    // At the refusal of a user who may not issue: the workspace shows its first tab. Optional.
    std::function<void()> noIssueRight;
};

// What a done run did: the loan was issued and its agreement printed, the cash sale was
// posted, or the invoice is not one of the client's (nothing said, nothing written).
enum class InvoiceSale { LoanIssued, CashSale, NoInvoice };

// Runs Issue Loan for invoice `invoiceNo` of the client highlighted in the workspace.
// Refused: not printed, already issued, no issue right or an inactive client (its message
// shown). Cancelled: a window of the run answered no (the date, the enquiry, the
// affordability form, the cash-sale form). Failed: reading the invoice or setting its mark
// failed, the file-error report was shown. An issue that was not done is passed on. Every
// stop after the mark was set sets it back to 0.
core::Result<InvoiceSale> issueLoanFromInvoice(store::Database& db, Session& session, Prompter& prompter,
                                               const rec::CLIENT& selected, const std::string& invoiceNo,
                                               const InvoiceIssueSteps& steps);

}  // namespace tova::origination
