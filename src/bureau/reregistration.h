#pragma once
// The follow-up rows the bureau's refusal of a loan registration calls for: a new
// registration of the loan, a fresh registration of the client's particulars, and the loan
// record of the bureau's own register. Each reads the loan or client it is handed (a row
// that is not there leaves only its keys; a read that fails is the routine's failure) and adds
// its rows inside the caller's frame.

#include <cstdint>
#include <string>

#include "bureau/registration_after_enquiry.h"
#include "bureau/account_figures.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "dictionary/zunique.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// The loan a refused registration answered.
struct LoanKey {
    std::string clientId;
    std::int32_t loanNo = 0;
    std::string loanType;  // "Short Term", ...
};

// Reads the client and the loan; one that is not there is left cleared but for its keys. The
// failed read's status when a read fails.
store::Status readCurrentLoan(store::Database& db, const LoanKey& key, rec::CLIENT& client, rec::LOANS& loan);

// A new NLR registration of the loan (code 21): as after an enquiry (a written-off loan's
// figures asked of `writtenOffOf`), but disbursed today and with the loan's own enquiry number.
store::Status queueLoanReregistration(store::Database& db, const LoanKey& loan, DayNumber today, ClockCount now,
                                      ZuniqueGenerator& stamps, const WrittenOffOf& writtenOffOf);

// The client's registration rows again (codes 10, 22 and 23).
store::Status queueClientReregistration(store::Database& db, const std::string& clientId, DayNumber today,
                                        ClockCount now);

// The loan record row of `loan` of `client` (code 23). Its total repayable is the amount granted
// and its interest at the loan's rate (LOA:LOAN_GRANTED x (1 + rate / 100)), whole rand: no
// charge total, so a write-off, which replaces them, leaves it as it was.
rec::C5REG_LO loanRecordRow(const rec::LOANS& loan, const rec::CLIENT& client, std::int32_t monthly, DayNumber today,
                            ClockCount now);
store::Status queueLoanRecord(store::Database& db, const LoanKey& loan, DayNumber today, ClockCount now);

}  // namespace tova::bureau
