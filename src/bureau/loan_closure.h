#pragma once
// The end of a loan as the bureau hears of it:
// - the Loan Closure Utility queues one final-payment record (C5REG_P1, "CSREG"/"PAYMENT",
//   type "F") per paid-up loan whose term reached into 2003, which the job status request
//   later sends as a batch of its own (a written-off loan is passed over: its write-off
//   queued its closing payment);
// - the workspace's closure of a sale's registration on the National Loans Register
//   (C5NLR_LC, "NLR"/"LOANCLOSE") with the reason the user gives.

#include <optional>
#include <string>
#include <string_view>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::bureau {

// Loans of the utility commit in frames of this many.
inline constexpr int kLoansPerFrame = 200;

// The loan's term reached at least into 2003: its loan date plus 31 days for every month of
// its term (LOA:WRITEOFF_AMOUNT) falls on or after 1 January 2003.
bool termReaches2003(const rec::LOANS& loan);

// Nothing is left to pay: the contract totals less what was repaid (contractOwedCents: a sales
// discount is in the capital already) come to 0.00 to the cent (0.004 counts as paid, 0.01
// does not).
bool paidUp(const rec::LOANS& loan);

// The final-payment row of `loan`: its payments that are money received (paymentCounts: a
// payment re-coded by a write-off counts, the write-off's own hidden row does not) summed with
// the fraction dropped, dated on the last;
// LOAN_REF_NO is the loan's reference (bureau/loan_registration.h), PAYMENT_REF_NO "P" and it.
// The failed read's status when the loan's rows cannot be read (`row` then unset).
store::Status finalPayment(store::Database& db, const rec::LOANS& loan, const rec::CLIENT& client, DayNumber today,
                           ClockCount now, rec::C5REG_P1& row);

// The whole utility: every loan in LOA:BY_CLIENT order; a written-off loan (LOA:STATUS one of
// the write-off codes) and a loan that already has its final payment queued are passed over,
// so a second run adds nothing. The first failed write stops
// the run (the loans before it stay queued) and names its file in `failedFile`.
store::Status queueFinalPayments(store::Database& db, const Session& session, Progress& progress,
                                 std::string& failedFile);

// The closure codes of "Reason for Closure", by the 1-based button pressed; nothing for a
// box closed without an answer.
std::optional<std::string> closureCode(int button);

// Closes the registration of `sale`: a sale without registration number (LOA:MFRC_REG) writes
// nothing; otherwise the closure row is added and, when the client's Short Term or Med Term
// registration number is this sale's, the client's Short Term NLR fields are cleared, all in
// one transaction.
store::Status closeSaleRegistration(store::Database& db, Session& session, const rec::LOANS& sale,
                                    std::string_view code, std::string& failedFile);

// The workspace's "&Closure": asks the reason and closes the sale's registration; a failed
// write shows the file-error report.
void Loan_Closure(store::Database& db, Session& session, Prompter& prompter, const rec::LOANS& sale);

}  // namespace tova::bureau
