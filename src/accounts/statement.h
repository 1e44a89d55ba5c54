#pragma once
// One loan's statement of account: the clean-up and re-total it runs first, its lines, its
// running balance and its instalment position. The printed statement and the statement
// balance that Query and the write-offs read are both made here, from one list of lines, so
// the header's "Balance", the last running balance and the balance a caller reads are one
// number: the loan account's list balance (refunds included, a discount counted once), and
// on a loan whose components are none overpaid its settlement amount. A written-off loan's
// statement reads as it did before the write-off (its charges as they were then, its rows
// the write-off coded as they were) and goes on with the rows posted since, so that it ends
// at what the loan owes by its write-off.

#include <cstdint>
#include <string>
#include <vector>

#include "accounts/account_queries.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::accounts {

struct StatementLine {
    DayNumber date = 0;
    std::string type;
    std::string reference;
    std::int64_t debit = 0;   // cents
    std::int64_t credit = 0;  // cents
};

struct Statement {
    rec::CLIENT client;
    rec::BRANCH branch;
    std::string letterhead;  // the configuration's business name, at the top of the pages
    rec::LOANS loan;                  // as re-totalled
    rec::LOANS charged;               // its charges: before a standing write-off, as they were then
    // Charged loans: the price before any discount with the fees (capital granted + the
    // discounts and deposits listed + initiation fee + handling fee); plain loans 0.
    std::int64_t opening = 0;
    std::vector<StatementLine> lines; // sorted by date, same-date lines in the order collected
    std::int64_t balance = 0;         // opening + debits - credits of the lines
    std::int64_t totalDebit = 0;
    std::int64_t totalCredit = 0;
    // Instalment position from the loan's schedule.
    std::int64_t installment = 0;
    DayNumber firstInstallmentDate = 0;
    std::int64_t finalInstallment = 0;
    DayNumber lastInstallmentDate = 0;
    std::int64_t nowDue = 0;
    std::int64_t arrears = 0;
    std::int64_t penaltyInterest = 0;
};

// The loan classes of the statement.
bool isChargedLoan(const rec::LOANS& loan);
bool isPlainLoan(const rec::LOANS& loan);

// The lines of the loan as its rows stand (read only), and their sum with the opening balance.
store::Status collectStatementLines(store::Database& db, const rec::LOANS& loan, Statement& statement);

// The session's client and loan number, type "Short Term": deletes the loan's "Insure"
// charges not dated on a 16th and re-totals the loan, in one transaction (joining the
// caller's), then collects the lines and the instalment position. Sets CANCELLED to 1.
// Refused: the loan is deleted ("This loan has been deleted" shown; the clean-up and re-total
// stand) or missing (a message shown, nothing written). Failed: a read or write failed, the
// file-error report was shown, nothing written.
core::Result<> prepareStatement(store::Database& db, Session& session, Prompter& prompter, Progress& progress,
                                Statement& statement);

// The statement balance: as prepareStatement, leaving the balance in STATEMENT_BALANCE
// (0.00 when the loan is deleted or missing, or a file failed).
core::Result<> Calc_Statement_Balance(ActionContext& ctx, Progress& progress);

}  // namespace tova::accounts
