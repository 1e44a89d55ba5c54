#pragma once
// The bureau rows of a loan issued from a quotation, and the removal of a deleted
// quotation's queued rows.
//
// A loan whose quotation carries an NLR enquiry reference is registered with the National
// Loans Register at once (C5NLR_LR) and with the bureau (C5REG_LO); one without it gets a
// batch enquiry (C5ENQ_GL), its history row (C5EHIST) and the bureau registration. The
// caller frames the adds in its own store transaction and passes the loan's figures, which
// come from the loan account module.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

struct LoanRegistration {
    const rec::LOANS& loan;           // the new loan (LOA:NLR_REG: the quotation's enquiry reference)
    const rec::CLIENT& client;
    double quotedAmount = 0;          // QLOA:LOAN_GRANTED, the enquiry amount
    std::int64_t loanTotalCents = 0;  // the nine contract totals
    std::int64_t instalmentCents = 0; // the first instalment of the schedule
    int instalmentsPerMonth = 1;      // 4 weekly, 2 fortnightly, 1 monthly
    DayNumber dueDate = 0;            // the last instalment's date
};

// "<client id>ST<loan no>" for a Short Term loan, "MT" in place of "ST" for any other type.
std::string loanReference(std::string_view clientId, std::string_view loanType, int loanNo);

// Adds the loan's rows; the first failed add is returned with its file in `failedFile`.
store::Status queueLoanRegistration(store::Database& db, Session& session, const LoanRegistration& reg,
                                    std::string& failedFile);

// Removes every queued enquiry (C5ENQ_GL) and NLR registration (C5NLR_LR) row of the
// quotation, sent or not; rows of other loan numbers met on the way are passed over.
store::Status deleteQuoteEnquiries(store::Database& db, std::string_view clientId, int loanNo,
                                   std::string_view loanType, std::string& failedFile);

}  // namespace tova::bureau
