/*
 * Fills the "Loan" ledger row through one template shared by the LOANS and QLOANS overloads, so a
 * field added there reaches both kinds of row.
 */
#include "origination/issued_loan_row.h"

#include "dictionary/money.h"

namespace tova::origination {
namespace {

template <class L>
rec::TRANSACT loanRowOf(const L& l) {
    rec::TRANSACT t{};
    t.CLIENT_ID = l.CLIENT_ID.view();
    t.LOAN_NO = l.LOAN_NO;
    t.LOAN_TYPE = l.LOAN_TYPE.view();
    t.ZDATE = l.LOAN_DATE;
    t.TYPE = "Loan";
    t.DEBIT = l.LOAN_GRANTED;
    t.CAPITAL = l.LOAN_GRANTED;
    t.FINANCE = l.INTEREST_AMOUNT;
    t.INSURANCE = l.INSURANCE_AMOUNT;
    t.OPT_INS = l.OPT_INS;
    t.DIVERSE = l.DIVERSE_COSTS;
    t.VAT_AMOUNT = l.VAT;
    // Flag and amount come from the same VAT: 0.004 stays in VAT_AMOUNT as it is but gives flag 0,
    // while 0.01 gives 1.
    t.VAT = vatFlag(l.VAT);
    t.INIT_FEE = l.INIT_FEE;
    t.MTH_FEE = l.MTH_FEE;
    t.HAND_FEE = l.HAND_FEE;
    return t;
}

}  // namespace

std::uint8_t vatFlag(double vatAmount) { return cents(vatAmount) > 0 ? 1 : 0; }

rec::TRANSACT issuedLoanRow(const rec::LOANS& loan) { return loanRowOf(loan); }
rec::TRANSACT issuedLoanRow(const rec::QLOANS& sale) { return loanRowOf(sale); }

}  // namespace tova::origination
