#pragma once
// A loan's figures as the plain programs work them out from the columns they read, by the
// rules of the one loan account (what each stored total means, which payments count, how a
// statement charge is classed, what a list's balance holds): written here from those rules,
// not taken from the store's side, so that the output check compares two workings of them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "plain_db.h"

namespace tova::bench::plain {

inline DayNumber cutOver() { return dayNumber(2009, 2, 16); }

inline bool isWriteOffCode(std::string_view s) { return s == "BAD" || s == "XOF" || s == "SBX" || s == "REP"; }

// A ledger row, the columns the figures read.
struct LedgerRow {
    DayNumber date = 0;
    std::string_view type, status, remarks;
    bool hidden = false;
    double credit = 0, debit = 0;
};

// Money received: a "Payment" neither deleted nor a journal, and not a write-off's own hidden row.
inline bool paymentCounts(const LedgerRow& r) {
    if (r.type != "Payment" || (r.hidden && isWriteOffCode(r.status))) return false;
    return r.status != "DEL" && r.status != "JNL";
}

// What a refund row (or its reversal) moves on the account, in cents, counted as capital
// charged: the refund debits the amount paid back, its reversal credits it again, whatever
// status a later reversal or write-off gave the row.
inline Cents refundCents(const LedgerRow& r) {
    if (r.type != "Sales" || r.status == "DEL" || (r.remarks != "Refund" && r.remarks != "Refund Rev")) return 0;
    return cents(r.debit) - cents(r.credit);
}

// The stored fields of a loan that its figures use.
struct LoanTotals {
    double granted = 0, int1602 = 0, intCalc = 0, ins1602 = 0, insCalc = 0, optIns1602 = 0, optInsCalc = 0;
    double initFee = 0, handFee = 0, vat = 0, diverse = 0, repaid = 0, deposit = 0;
    double insurance = 0, optIns = 0, term = 0;   // the contract's, to class a charge by amount
};

// The loan columns LoanTotals holds, in the order readLoanTotals takes them.
inline constexpr const char* kLoanTotalsColumns =
    "LOAN_GRANTED,INT1602,INTCALC,INS1602,INSCALC,OPTINS1602,OPTINSCALC,INIT_FEE,HAND_FEE,VAT,DIVERSE_COSTS,"
    "AMOUNT_REPAID,DEPOSIT,INSURANCE_AMOUNT,OPT_INS,WRITEOFF_AMOUNT";

// The totals of the statement's row, kLoanTotalsColumns from column `from` on.
inline LoanTotals readLoanTotals(Query& q, int from) {
    LoanTotals t;
    double* fields[] = {&t.granted, &t.int1602, &t.intCalc, &t.ins1602, &t.insCalc, &t.optIns1602, &t.optInsCalc,
                        &t.initFee, &t.handFee, &t.vat, &t.diverse, &t.repaid, &t.deposit, &t.insurance, &t.optIns,
                        &t.term};
    for (double* f : fields) *f = q.d(from++);
    return t;
}

// A client's loan as the lists read it: its key, status, date and purchase, its totals, and
// the few columns a list adds (read by the list itself from kLoanRowExtra on).
struct LoanRow {
    std::int64_t rid = 0;
    int no = 0;
    std::string type, status;
    DayNumber date = 0;
    double purchase = 0;
    LoanTotals totals;
    double rate = 0, interest = 0, discount = 0;   // as the list reads them
};

// The columns of a LoanRow, ahead of a list's own ones.
inline std::string loanRowColumns() {
    return std::string("_rid,LOAN_NO,LOAN_TYPE,STATUS,LOAN_DATE,PURCHASE,") + kLoanTotalsColumns;
}
inline constexpr int kLoanRowExtra = 22;   // the first column after them

// A client's loans from `q` (bound by the caller) into `rows`, whose buffers are kept from client
// to client; `extra` reads a list's own columns. Returns how many.
template <class Extra>
std::size_t readLoanRows(Query& q, std::vector<LoanRow>& rows, Extra extra) {
    std::size_t n = 0;
    while (q.step()) {
        if (n == rows.size()) rows.emplace_back();
        auto& l = rows[n++];
        l.rid = q.i(0);
        l.no = static_cast<int>(q.i(1));
        l.type = q.t(2);
        l.status = q.t(3);
        l.date = static_cast<DayNumber>(q.i(4));
        l.purchase = q.d(5);
        l.totals = readLoanTotals(q, 6);
        extra(l);
    }
    return n;
}

// Charged to date: capital, finance and the monthly fees through LOA:INTCALC, insurance,
// optional insurance, the one-off fees, VAT and diverse costs.
inline Cents chargedCents(const LoanTotals& l) {
    return cents(l.granted) + cents(l.int1602) + cents(l.intCalc) + cents(l.ins1602) + cents(l.insCalc) +
           cents(l.optIns1602) + cents(l.optInsCalc) + cents(l.initFee) + cents(l.handFee) + cents(l.vat) +
           cents(l.diverse);
}

// A list's balance: charged to date and the refunds net of their reversals, less the repaid
// total, sign kept.
inline Cents listBalance(const LoanTotals& l, Cents refunds) { return chargedCents(l) + refunds - cents(l.repaid); }

enum class ChargeClass { Finance, Insurance, OptIns };

// A statement charge's class by its type, and for other types by its amount against the
// monthly share of the contract's optional insurance and insurance.
inline ChargeClass chargeClass(std::string_view type, double debit, const LoanTotals& l) {
    if (type == "Int" || type == "Interest" || type == "Mth Fee") return ChargeClass::Finance;
    if (type == "Insure") return ChargeClass::Insurance;
    if (type == "Opt Ins" || type == std::string_view("Funeral Policy").substr(0, 10)) return ChargeClass::OptIns;
    const auto monthly = [&](double total) { return l.term >= 1 ? cents(total / l.term) : -1; };
    const Cents d = cents(debit);
    if (d == monthly(l.optIns)) return ChargeClass::OptIns;
    if (d == monthly(l.insurance)) return ChargeClass::Insurance;
    return ChargeClass::Finance;
}

// What a loan's rows add up to as at a date: fed with its ledger rows in key order and its
// statement charges.
struct RowTally {
    DayNumber asAt;
    Cents deposit = 0, repaid = 0, intCalc = 0, insCalc = 0, optInsCalc = 0, refunds = 0;
    std::string writeOffCode;   // of the last payment, unless a reversal followed it

    explicit RowTally(DayNumber asAt = 0x7fffffff) : asAt(asAt) {}

    void see(const LedgerRow& r) {
        if (r.date > asAt) return;
        refunds += refundCents(r);
        if (r.status == "DEL" || r.status == "JNL") return;
        if (r.type == "Payment") {
            const bool reversal = cents(r.debit) > 0 && cents(r.credit) == 0;
            writeOffCode = !reversal && isWriteOffCode(r.status) ? r.status : std::string_view();
        }
        if (r.type == "Deposit") deposit += cents(r.credit);
        if (paymentCounts(r)) repaid += cents(r.credit);
    }
    void seeCharge(DayNumber date, std::string_view type, double debit, const LoanTotals& l) {
        if (date == cutOver() || date > asAt) return;
        switch (chargeClass(type, debit, l)) {
            case ChargeClass::Insurance: insCalc += cents(debit); break;
            case ChargeClass::OptIns: optInsCalc += cents(debit); break;
            default: intCalc += cents(debit); break;
        }
    }
    // The loan's totals with what the rows give put in their place.
    LoanTotals applied(LoanTotals l) const {
        l.deposit = fromCents(deposit);
        l.repaid = fromCents(repaid);
        l.intCalc = fromCents(intCalc);
        l.insCalc = fromCents(insCalc);
        l.optInsCalc = fromCents(optInsCalc);
        return l;
    }
    // The list's balance as at the date.
    Cents balance(const LoanTotals& l) const { return listBalance(applied(l), refunds); }
};

}  // namespace tova::bench::plain
