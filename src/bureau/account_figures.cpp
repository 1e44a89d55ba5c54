/*
 * Works out a loan's account-record amounts in cents: with 120000 repayable, 100000 granted and
 * 130000 repaid, the charge of credit is 20000 and the balance is held at 0, not -10000.
 */
#include "bureau/account_figures.h"

#include <algorithm>

#include "bureau/loan_totals.h"
#include "dictionary/money.h"

namespace tova::bureau {

AccountFigures accountFigures(const rec::LOANS& loan, const std::optional<WrittenOffLoan>& writtenOff) {
    const rec::LOANS& charged = chargedTotals(loan, writtenOff);
    AccountFigures f;
    f.repayable = accountRepayableCents(charged);
    f.interest = cents(charged.INTEREST_AMOUNT);
    f.chargeOfCredit = f.repayable - cents(charged.LOAN_GRANTED);
    f.balance = std::max<std::int64_t>(0, writtenOff ? writtenOff->owed : f.repayable - cents(loan.AMOUNT_REPAID));
    return f;
}

}  // namespace tova::bureau
