#pragma once
// A second enquiry about a loan whose registration the bureau refused because its enquiry was
// no longer valid: an enquiry history row, then an NLR enquiry queued for the next batch.

#include <string>

#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// The enquiry row of `loan` of `client` (either may be a cleared record holding only its keys).
rec::C5ENQ_GL reenquiryRow(const rec::LOANS& loan, const rec::CLIENT& client, DayNumber today, ClockCount now);

// Reads the client and the loan, adds the C5EHIST row and the C5ENQ_GL row.
store::Status queueReenquiry(store::Database& db, const std::string& clientId, std::int32_t loanNo,
                             const std::string& loanType, DayNumber today, ClockCount now);

}  // namespace tova::bureau
