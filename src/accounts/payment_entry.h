#pragma once
// Update_Payment_New, the form "Make a Payment", as domain code: the new TRANSACT row primed
// with the proposed amount, the checks of the amount, and Accept, which posts the payment
// (payment_posting.h). The window (ui/payment_form.h) only shows and edits the draft.
//
// The caller has re-totalled the loan (loan_account.h) and left its figures in the session:
// AMOUNT_LEFT, SETTLEMENT_AMOUNT and the nine OUT_ values; `figures` are the same in cents.

#include <cstdint>
#include <optional>
#include <string>

#include "accounts/loan_account.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/profile_file.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file_failure.h"

namespace tova::accounts {

// The proposed amount in cents: the arrears plus the next instalment on or after the
// payment date, never more than the outstanding amount or the settlement amount; the
// outstanding amount for a loan with status "BAD"; never below 0.00. A schedule or loan that
// cannot be read proposes 0.00 (which Accept refuses), never a part of the arrears.
std::int64_t proposePayment(store::Database& db, const Session& session, const LoanFigures& figures);

// The payment amount in cents for its checks. An amount beyond the range of whole cents
// (which no picture lets a clerk type, but a caller may hand over) checks as the largest
// amount of its sign, so it is refused as more than the loan owes, or as negative.
std::int64_t creditCents(double credit);

// The refusal of an amount (cents), or nothing. `onAccept` adds the zero check of Accept.
// Texts: "Payment cannot be ZERO", "Payment cannot be negative", "Payment is more than
// Outstanding Amount", "Payment is more than Settlement Amount".
std::optional<std::string> checkPaymentAmount(std::int64_t credit, const LoanFigures& figures, bool onAccept);

// "Penalty Interest Added" when the settlement amount exceeds the outstanding amount; never
// for a loan in credit (outstanding below 0.00) nor a written-off loan, whose settlement
// exceeds its outstanding amount only for a credit.
std::string penaltyInfo(const LoanFigures& figures);

struct PaymentDraft {
    rec::TRANSACT row;             // the new payment row as the form edits it
    LoanFigures figures;           // what the caller computed before the form opened
    double repaidSeen = 0;         // LOA:AMOUNT_REPAID and LOA:STATUS the figures came from
    std::string statusSeen;
    bool loanFound = false;
    std::string contractPrint;     // Money.ini [Contract] Print as read, written back as it is
    std::string info;              // LOC:INFOSTR
    store::FileFailure read;       // the loan or its schedule could not be read: the form is not opened
};

// Primes the new row (date, type, branch, account from Money.ini [HowRepay] Source, client,
// loan, the proposal, the remark "<client> - <loan>", ...). Sets session.CANCELLED to false.
PaymentDraft openPayment(store::Database& db, Session& session, const LoanFigures& figures, const ProfileFile& money);

}  // namespace tova::accounts
