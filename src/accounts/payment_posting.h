#pragma once
// Accept of "Make a Payment": the checks of the amount, then the posting. The payment takes
// one of three paths (written-off, settled, partial); it splits the payment, updates the
// loan, its schedule and the client's funeral policy, copies the payment to PAID, queues
// the bureau's rows and adds the TRANSACT row, all in one store transaction: everything
// lands or nothing does. Money.ini and the receipt follow the commit.

#include <string>

#include "accounts/payment_entry.h"
#include "core/result.h"
#include "core/session.h"
#include "platform/profile_file.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "store/database.h"

namespace tova::accounts {

struct PaymentServices {
    store::Database& db;
    Session& session;
    Prompter& prompter;
    report::ReportOutput& output;   // the receipt
    ProfileFile& money;             // Money.ini
    std::string pinKey;             // opens MLC:PIN for the account record's sub-account
};

enum class PaymentPath { WrittenOff, Settled, Partial };

// A payment closes the loan when it equals the settlement amount or is not below the
// outstanding amount (whole cents).
bool closesLoan(std::int64_t credit, const LoanFigures& figures);
PaymentPath paymentPath(const rec::LOANS& loan, std::int64_t credit, const LoanFigures& figures);

// The form's Accept. Done with the path the payment took: every row written,
// session.LAST_TRAN_DATE / _TIME name the payment and `draft.row` is the row as written.
// Refused: a check refused the amount ("Payment Error", stop icon; a zero amount leaves
// session.CANCELLED set), or the loan changed since the figures; nothing written. Failed: a
// write failed, the file-error report was shown, nothing written.
core::Result<PaymentPath> acceptPayment(PaymentServices& services, PaymentDraft& draft);

}  // namespace tova::accounts
