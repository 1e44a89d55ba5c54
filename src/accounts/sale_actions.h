#pragma once
// The workspace's actions on the selected sale that call into the payments and schedules:
// Make Payment, the receipt reprint's request, the checks before Pay Schedule, the schedule
// creation before a statement, the re-allocation and the contract's schedule values. The
// workspace window gathers the selection and the prompts; these decide and write.

#include <functional>
#include <optional>

#include "accounts/account_queries.h"
#include "accounts/loan_account.h"
#include "accounts/payment_reallocation.h"
#include "origination/schedule_creation.h"

namespace tova::accounts {

// "&Make Payment": asks the payment date (Get_Date; cancelled when cancelled), ignores a
// deleted or journal sale and a loan no longer there (refused, nothing to pay on), re-totals
// the loan (its refusal or failure passed on) and runs the payment form with its figures,
// answering what the form answers (done when it posted a payment; the posting printed the
// receipt when asked).
core::Result<> Make_Payment_Action(ActionContext& ctx, const rec::LOANS& selected,
                                   const std::function<bool(Session&)>& askDate,
                                   const std::function<core::Result<>(const LoanFigures&)>& runForm);

// "Print &Receipt" on the highlighted transaction, before reprintReceipt (receipt.h): only a
// live payment ("Payment", status neither "DEL" nor "JNL") has a receipt. Sets the session's
// CLIENT_ID (`clientId`), LOAN_NO and LOAN_TYPE (the sale's short-term loan), LAST_TRAN_DATE
// and LAST_TRAN_TIME (the payment's); false (nothing set) for any other row.
bool receiptRequest(Session& session, const std::string& clientId, const rec::LOANS& sale,
                    const rec::TRANSACT& row);

// The checks of "&Pay Schedule" before the schedule list opens: "Schedule Error" / "This loan
// has been deleted.", "Payment Error" / "This loan is already settled.", "Insert error" /
// "You cannot edit an Early Settlement loan". True when the list may open.
bool payScheduleAllowed(ActionContext& ctx, const rec::LOANS& selected);

// The first step of "&Statement": creates the schedule of a sale that has none (its refusal
// shown by the creation). Returns what the creation did (AlreadyScheduled when it had one).
core::Result<origination::ScheduleCreation> statementSchedule(ActionContext& ctx, const std::string& clientId,
                                                              const rec::LOANS& selected);

// "Re-allocate Distribution": the loan number asked (Get_Loan_No; false when cancelled),
// then the re-allocation of the selected sale's client's loan, whose result it answers. A
// written-off loan is refused with that said (its payments keep their split until the
// write-off is reversed); a failed read of the loan is reported and answered failed.
core::Result<Reallocation> Reallocate_Action(ActionContext& ctx, const rec::LOANS& selected,
                                             const std::function<bool(Session&)>& askLoanNo);

// The contract's schedule values of a sale: the number of instalments by the client's pay
// frequency, the instalment (the first non-zero one) and the first and last deduction dates.
struct ContractValues {
    std::optional<int> instalments;  // nothing for an unknown frequency
    double instalment = 0;
    DayNumber firstDate = 0;
    DayNumber lastDate = 0;
};
// A schedule that cannot be read answers the failed read.
store::Status contractValues(store::Database& db, const rec::LOANS& loan, const std::string& salaryFrequency,
                             ContractValues& values);

}  // namespace tova::accounts
