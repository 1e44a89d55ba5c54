#pragma once
// Issuing a quotation as a loan: the one routine behind the workspace's Sale Transaction and
// Re-create Sale and the invoicing's Issue Loan.
//
// In one store transaction it re-reads the quotation, refuses one already granted or
// deleted, marks it granted, and adds the loan (LOANS), its "Loan" transaction (TRANSACT),
// the issue-time copy (ORIGLOAN), the repayment schedule (SCHEDULE, a copy of the
// quotation's QSCHED rows numbered 1, 2, 3 ...) and its snapshot (ORIGSCED), the lay-bye
// deposits an uncovered quotation kept back (LAY2DEP) and the credit bureau's rows. A failed
// write takes every row back and shows the file-error report: a quotation issues once or
// not at all.

#include <string>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::accounts {

// The refusals of the caller (each keeps its own wording).
struct IssueRefusals {
    std::string title = "Issue Loan Error";
    std::string granted = "This quotation has already been used to issue a loan";
    std::string deleted = "This quotation has been deleted";
};

// What a done issue did: the loan was issued, or there was no such quotation (nothing said,
// nothing written).
enum class QuotationIssue { Issued, NoQuotation };

struct IssuedLoan {
    rec::QLOANS quotation;
    rec::LOANS loan;
    rec::CLIENT client;
};

// The loan row of a quotation: every field the two files share, the deposit paid before and
// the cash deposit together, nothing of the quotation's own bookkeeping.
rec::LOANS loanFromQuotation(const rec::QLOANS& quotation);

// Issues quotation (clientId, loanNo, "Short Term"). Refused: granted or deleted, its message
// shown, nothing written. Failed: a write failed, the file-error report was shown (and the
// user chose not to try again), every file as it was.
core::Result<QuotationIssue> issueQuotation(store::Database& db, Session& session, Prompter& prompter,
                                            const std::string& clientId, int loanNo, IssuedLoan& issued,
                                            const IssueRefusals& refusals = {});

}  // namespace tova::accounts
