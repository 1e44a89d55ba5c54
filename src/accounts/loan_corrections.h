#pragma once
// The workspace's corrections of one sale: the opening balances as at the cut-over date,
// the debt counsellor's re-schedule, the VAT recalculation, the sale's comment line and the
// loans-file correction. Each writes its rows in one store transaction: all of them land or
// none; a failure shows the file-error report.

#include <functional>
#include <optional>
#include <string>

#include "accounts/account_queries.h"

namespace tova::accounts {

// "Access Denied" / "You do not have access to this option" unless the system administrator
// (USER_CODE 1) is logged in; true when allowed.
bool administratorOnly(ActionContext& ctx);

// The window "16/02/2009": the loan number and the three opening amounts.
struct OpeningBalances {
    int loanNo = 0;
    double interest = 0;
    double insurance = 0;
    double optionalInsurance = 0;
    int remainingTerm = 0;
};

enum class OpeningField { None, LoanNo, Interest, Insurance };

// The checks of "&OK": the refusal shown and the field it concerns, or None (after the
// warning on a remaining term of 0).
OpeningField checkOpeningBalances(ActionContext& ctx, const OpeningBalances& values);

// Stores the opening amounts on the client's loan (LOANS, ORIGLOAN, QLOANS, each where
// found) with the interest calculation date 16/02/2009. False after a failed write.
bool saveOpeningBalances(ActionContext& ctx, const OpeningBalances& values);

// What a done re-schedule did: the loan was re-scheduled and marked, or there was no such
// loan (nothing said, nothing written).
enum class DebtReschedule { Rescheduled, NoLoan };

// Debt Council Re-sched for the session's loan: `askAmount` is Debt_Couns_Win (nothing
// when cancelled). The open instalments owe the new amount, new instalments follow at the
// client's pay frequency until the unpaid balance is covered, and the loan is marked.
// Refused: the loan was re-scheduled before, or the client's pay frequency is not known.
// Cancelled: no amount was entered. Failed: a read or write failed, the file-error report
// was shown, nothing written.
core::Result<DebtReschedule> debtCounsellorReschedule(ActionContext& ctx,
                                                      const std::function<std::optional<double>()>& askAmount);

// What a done VAT recalculation did: the new VAT was written, or nothing was to change (the
// VAT is right, or there is no such loan; nothing asked).
enum class VatUpdate { Updated, Unchanged };

// Recalc VAT for the session's loan at session.VAT_RATE: (initiation + monthly + handling
// fee) x rate / 100 to the cent; asks "VAT Update" before writing the loan, its quotation,
// its issue-time copy, its "Loan" transactions and its schedule's first row. Cancelled: the
// user answered No. Failed: a read or write failed, the file-error report was shown,
// nothing written.
core::Result<VatUpdate> recalcVat(ActionContext& ctx);

// "&Remarks": a non-blank text becomes the loan's comment line. False after a failed write.
bool saveLoanComment(ActionContext& ctx, const std::string& text);

// "Update Loans file": the session's loan's repaid amount, deposit and charge totals stored
// from its rows, by the loan account's walk. False after a failed write or a missing loan.
bool updateLoansFile(ActionContext& ctx);

}  // namespace tova::accounts
