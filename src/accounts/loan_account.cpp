#include "accounts/loan_account.h"

#include <string>

#include "dictionary/money.h"

namespace tova::accounts {

namespace {
std::string_view clipped(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
}  // namespace

bool paymentCounts(std::string_view type, std::string_view status) {
    if (clipped(type) != "Payment") return false;
    status = clipped(status);
    return status != "DEL" && status != "JNL" && status != "SBX" && status != "XOF" && status != "BAD";
}

bool paymentCounts(const rec::TRANSACT& row) { return paymentCounts(row.TYPE.str(), row.STATUS.str()); }

Charged chargedToDate(const rec::LOANS& loan) {
    Charged c;
    c.capital = cents(loan.LOAN_GRANTED);
    c.finance = cents(loan.INT1602) + cents(loan.INTCALC);
    c.insurance = cents(loan.INS1602) + cents(loan.INSCALC);
    c.optIns = cents(loan.OPTINS1602) + cents(loan.OPTINSCALC);
    c.initFee = cents(loan.INIT_FEE);
    c.handFee = cents(loan.HAND_FEE);
    c.vat = cents(loan.VAT);
    c.diverse = cents(loan.DIVERSE_COSTS);
    return c;
}

std::int64_t contractTotalCents(const rec::LOANS& loan) {
    return cents(loan.LOAN_GRANTED) + cents(loan.INTEREST_AMOUNT) + cents(loan.INSURANCE_AMOUNT) +
           cents(loan.OPT_INS) + cents(loan.MTH_FEE) + cents(loan.INIT_FEE) + cents(loan.HAND_FEE) +
           cents(loan.VAT) + cents(loan.DIVERSE_COSTS);
}

std::int64_t outstandingCents(const rec::LOANS& loan) { return contractTotalCents(loan) - cents(loan.AMOUNT_REPAID); }

std::int64_t listBalanceCents(const rec::LOANS& loan) {
    return chargedToDate(loan).total() - cents(loan.AMOUNT_REPAID);
}

}  // namespace tova::accounts
