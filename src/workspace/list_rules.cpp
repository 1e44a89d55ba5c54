/*
 * Decides what the workspace lists show: row totals, which ledger rows appear, and the colours of
 * rows and cells. The functions read just their arguments, and TransactionTotals alone keeps a
 * running state, fed row by row. In the colour functions the order of the tests sets the priority,
 * and an empty Colours means that no colour is imposed.
 */
#include "workspace/list_rules.h"

#include "accounts/loan_account.h"
#include "dictionary/day_number.h"
#include "dictionary/money.h"

namespace tova::workspace {

double quotationTotal(const rec::QLOANS& q) {
    return q.LOAN_GRANTED + q.INSURANCE_AMOUNT + q.INTEREST_AMOUNT + q.VAT + q.INIT_FEE + q.OPT_INS + q.HAND_FEE +
           q.DIVERSE_COSTS;
}

double saleTotal(const rec::LOANS& l) {
    return l.LOAN_GRANTED + l.INSCALC + l.OPTINSCALC + l.INTCALC + l.VAT + l.INIT_FEE + l.HAND_FEE + l.DIVERSE_COSTS;
}

void TransactionTotals::add(const rec::TRANSACT& row, bool branchWorkspace) {
    if (row.STATUS == "DEL") return;
    // A "Payment" row with a DEBIT of 20 adds to the debit in the branch workspace but not in the
    // full one, and a hidden payment of 50 likewise counts in the branch credit alone.
    if (branchWorkspace || row.TYPE == "Loan") debit += row.DEBIT;
    if (row.TYPE == "Payment" && (branchWorkspace || row.HIDDEN == 0)) credit += row.CREDIT;
}

bool showsTransaction(const rec::TRANSACT& row, bool branchWorkspace) {
    const auto type = row.TYPE.view();
    bool shown = (type == "Loan" && !(row.REMARKS == "LOD Fee")) || type == "Payment" || type == "Sales" ||
                 type == "Discount" || type == "Deposit" || type == "LayBye" || type == "Legal";
    // HIDDEN filters rows in the branch workspace alone; the full workspace lists hidden rows too.
    if (branchWorkspace) return shown && row.HIDDEN == 0;
    return shown || type == "Admin";
}

Colours clientColours(const rec::CLIENT& c, int column) {
    if (column > 4) return {};
    // A client both black-listed and inactive falls through to the inactive colours.
    if (c.BLACKLISTED != 0 && c.INACTIVE == 0) return {rgb::red, rgb::yellow};
    if (c.INACTIVE == 1) return {rgb::red, rgb::cyan};
    return {};
}

Colours quotationColours(const rec::QLOANS& q, bool selected) {
    // Tested before the selection, so a deleted quotation stays grey even when highlighted.
    if (q.STATUS == "DEL" || q.STATUS == "BAD") return {std::nullopt, rgb::grey};
    if (selected) return {std::nullopt, rgb::silver};
    return {std::nullopt, q.GRANTED == 1 ? rgb::lightYellow : rgb::green};
}

Colours monthColours(unsigned month) {
    static const Colours table[12] = {
        {rgb::yellow, rgb::purple}, {rgb::black, rgb::green},   {rgb::black, rgb::orange},
        {rgb::black, rgb::magenta}, {rgb::yellow, rgb::blue},   {rgb::yellow, rgb::darkGreen},
        {rgb::yellow, rgb::maroon}, {rgb::black, rgb::olive},   {rgb::black, rgb::cyan},
        {rgb::black, rgb::yellow},  {rgb::black, rgb::silver},  {rgb::yellow, rgb::red},
    };
    // Month 0 would wrap around in the unsigned subtraction below and index far outside the table.
    if (month < 1 || month > 12) return {};
    return table[month - 1];
}

Colours saleColours(const rec::LOANS& l, const accounts::LoanLedger& ledger, int column, int statusColumn,
                    bool selected) {
    // Comes before the status test, so a dated sale keeps its month colours in these two columns
    // even when deleted, while its other columns turn grey.
    if ((column == 0 || column == 2) && l.LOAN_DATE > 0) return monthColours(monthOf(l.LOAN_DATE));
    if (l.STATUS == "DEL" || l.STATUS == "BAD") return {std::nullopt, rgb::grey};
    if (column == statusColumn) {
        if (selected) return {rgb::black, rgb::yellow};
        // Owing while the contract asks more than a cent: the loan account's outstanding amount.
        bool owing = accounts::outstandingCents(l, ledger) > 1;
        return {rgb::black, owing ? rgb::red : rgb::darkGreen};
    }
    return {};
}

Colours transactionColours(const rec::TRANSACT& row) {
    if (row.STATUS == "DEL" || row.STATUS == "BAD") return {std::nullopt, rgb::grey};
    if (row.STATUS == "JNL") return {std::nullopt, rgb::red};
    return {};
}

}  // namespace tova::workspace
