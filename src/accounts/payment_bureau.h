#pragma once
// The credit bureau's queue rows of a payment: the payment registration (C5REG_PA), the
// full account record (C5NLR_BB) and, for a closing payment, the loan closure (C5NLR_LC)
// with the clearing of the client's NLR numbers of that loan. The write-offs queue the
// same closure and registration rows with their own values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bureau/account_figures.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::accounts {

// The loan account's written-off figures (writtenOffFigures) on `db`, as the function the
// bureau's writers are handed.
bureau::WrittenOffOf writtenOffForBureauOn(store::Database& db);

// Adds a loan closure row (close code "C" for a settled loan, "W" for a write-off),
// created on `created`.
store::Status queueLoanClosure(store::Database& db, Session& session, const rec::LOANS& loan, DayNumber created,
                               std::string_view closeCode);

// Adds a payment registration row: created and paid on `date`, `rand` whole rand, type "F"
// (closing) or "P".
store::Status queuePaymentRegistration(store::Database& db, Session& session, const rec::CLIENT& client,
                                       std::string_view clientId, int loanNo, std::string_view loanType,
                                       DayNumber date, std::int32_t rand, bool closing);

struct PaymentBureauFacts {
    const rec::TRANSACT& payment;   // the new payment row
    const rec::LOANS& loan;         // the loan as the posting left it
    rec::CLIENT& client;            // the client row, read again in the posting's transaction
    bool closing = false;           // the payment closes the loan
    std::int32_t monthlyInstalment = 0;  // whole rand; 0 on a live loan
    std::string branchCode;         // MLC:BNCHCODE
    std::string subAccount;         // the first 4 characters of MLC:PIN
    // A written-off loan's figures (writtenOffFigures), its owed being what it owes once this
    // payment is taken: the account record's charges, balance and settlement amount. A live
    // loan's are worked out from its contract totals as the posting left them.
    std::optional<WrittenOffLoan> writtenOff;
};

// Writes the payment's queue rows (and, for a closing payment, the client row); the first
// failure is returned with the file it concerns in `failedFile`. A written-off loan's account
// record sends its charges as they stood before its write-off (facts.writtenOff).
store::Status queuePaymentRecords(store::Database& db, Session& session, PaymentBureauFacts& facts,
                                  std::string& failedFile);

}  // namespace tova::accounts
