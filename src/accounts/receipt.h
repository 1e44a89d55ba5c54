#pragma once
// Print_Receipt: the receipt of a payment, report "RECEIPT", straight to the printer (a PDF
// where no printer is installed): one page with two copies, the second for the client's
// signature. Nothing is read or printed while session.PRINT_FLAG is off.

#include <optional>

#include "accounts/loan_account.h"
#include "core/result.h"
#include "core/session.h"
#include "platform/prompter.h"
#include "dictionary/records.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::accounts {

// The balance message: "The Balance Owing on Loan No: <n> is R <balance>" while the loan
// owes something and has no early-settlement interest, else "Thank you for paying back
// Loan No: <n>". The balance is the loan's outstanding amount by its ledger (refunds
// included; a written-off loan's by its write-off).
std::string receiptMessage(const rec::LOANS& loan, const LoanLedger& ledger, int loanNo);

// The receipt's page for the payment row, as printed: the client and loan are the payment's.
// No page when a read failed.
report::PageSet receiptPages(store::Database& db, const Session& session, const rec::TRANSACT& payment);

// Prints the receipt of the payment row (the posting's call). Failed: a read failed, the
// file-error report was shown and nothing printed (no balance from a loan not read).
core::Result<> Print_Receipt(store::Database& db, const Session& session, Prompter& prompter,
                             report::ReportOutput& output, const rec::TRANSACT& payment);

// The payment a reprint is for: the session's client and loan ("Short Term"), with X_DATE
// and X_TIME equal to session.LAST_TRAN_DATE and LAST_TRAN_TIME; `found` empty when there is
// none. A failed read is answered.
store::Status findReceiptPayment(store::Database& db, const Session& session, std::optional<rec::TRANSACT>& found);

// The workspace's receipt button: finds the payment and prints its receipt. Done with true
// when printed, false when no such payment is found (nothing printed); failed when a read
// failed (the file-error report was shown, nothing printed).
core::Result<bool> reprintReceipt(store::Database& db, const Session& session, Prompter& prompter,
                                  report::ReportOutput& output);

}  // namespace tova::accounts
