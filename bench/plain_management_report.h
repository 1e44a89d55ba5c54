/*
 * Corrects a branch's stored loans, then adds up its sales, receipts, charges, debtors and arrears
 * for a period. managementReport looks the branch up, lets correct write its changes, and only
 * then opens the read that Figures works in, so the figures rest on corrected rows. ClientRows
 * refills the same buffers for each client, and the Figures methods run while that client is
 * current. Sums grow across clients, and finalFigures derives net, VAT and percentage figures
 * after the walk. Without a BRANCH row, the stray-charge correction and the debtors, arrears, list
 * and charge figures are skipped.
 */
#pragma once
// The management report as a plain program. The corrections first: in one read transaction the
// branch's clients, their loans and statement charges (the columns the tests need), then the
// cash-sale clients' interest zeroed and the stray life-insurance charges deleted (the loan
// re-totalled), in batches that let a posting station in. Then the figures in one read
// transaction: each client of the branch, by the branch index, with its loans, transactions,
// statement charges and schedule read once as the range of its key, every figure worked out
// from those rows (the balances by the loan account's rules, refunds included) and printed by
// the report's own page function.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/session.h"
#include "plain_db.h"
#include "plain_loan_figures.h"
#include "reports/management_report.h"

namespace tova::bench::plain {

namespace management {

// Matched exactly against a client's surname or first name. Which of the two is tested differs
// from figure to figure, so the tests below are not interchangeable.
constexpr const char* kCashSale = "CASH SALE";

// The write-off codes of isWriteOffCode plus "DEL". A blank status, or any other code, leaves a
// loan open.
inline bool closedStatus(std::string_view s) { return s == "DEL" || s == "SBX" || s == "REP" || s == "XOF" || s == "BAD"; }

using Loan = LoanRow;

// Owns its strings, because the statement moves on to other rows while the buffered ones are still
// in use.
struct Row {
    int loanNo = 0;
    std::string loanType;
    DayNumber date = 0;
    std::string type, status, remarks;
    bool hidden = false;
    double credit = 0, debit = 0, finance = 0, insurance = 0, optIns = 0, initFee = 0, handFee = 0, vat = 0;
    // The result holds views into this Row's strings, so it must be used before the Row is
    // refilled or destroyed. The values are matched to LedgerRow's fields by position.
    LedgerRow ledger() const { return {date, type, status, remarks, hidden, credit, debit}; }
};

struct Charge {
    std::int64_t rid = 0;
    int loanNo = 0;
    std::string loanType;
    DayNumber date = 0;
    std::string type;
    double debit = 0;
};

struct Instalment {
    int loanNo = 0;
    std::string loanType;
    DayNumber date = 0;
    double amount = 0, received = 0;
};

// Number and type together identify a loan within one client. The client is not compared, so both
// arguments must come from the same client's rows.
template <class R>
bool ofLoan(const R& r, const Loan& l) {
    return r.loanNo == l.no && r.loanType == l.type;
}

// Rows of one file read into reused buffers (their strings keep their room from client to
// client); `fill` copies the statement's row into the buffer.
template <class R, class Fill>
void readRows(Query& q, std::string_view clientId, std::vector<R>& rows, std::size_t& n, Fill fill) {
    // Only the count is reset. After a client with 5 rows, one with 2 leaves the vector at size 5
    // with old data in the last three, so readers must stop at n and `fill` must set every field.
    n = 0;
    q.bind(1, clientId);
    while (q.step()) {
        if (n == rows.size()) rows.emplace_back();
        fill(rows[n++]);
    }
}

// The client's rows, each file as the range of the client's key from loan 0 "Short Term".
class ClientRows {
public:
    // The row-value test compares number first and type second: loan 0 of type "Long" falls before
    // (0,'Short Term') and is left out, while loan 1 of whatever type is in. Column order must
    // match the indexes in the read methods. Transactions are sorted by date and _rid within a
    // loan, which is what lets classify look at the next row.
    explicit ClientRows(Db& db)
        : loans_(db, "SELECT " + loanRowColumns() +
                         ",INTEREST_AMOUNT,DISCOUNT FROM LOANS WHERE CLIENT_ID=?1 "
                         "AND (LOAN_NO,LOAN_TYPE)>=(0,'Short Term') ORDER BY LOAN_NO,LOAN_TYPE,_rid"),
          rows_(db,
                "SELECT LOAN_NO,LOAN_TYPE,ZDATE,TYPE,STATUS,REMARKS,HIDDEN,CREDIT,DEBIT,FINANCE,INSURANCE,"
                "OPT_INS,INIT_FEE,HAND_FEE,VAT_AMOUNT FROM TRANSACT WHERE CLIENT_ID=?1 "
                "AND (LOAN_NO,LOAN_TYPE)>=(0,'Short Term') ORDER BY LOAN_NO,LOAN_TYPE,ZDATE,_rid"),
          charges_(db,
                   "SELECT _rid,LOAN_NO,LOAN_TYPE,ZDATE,TYPE,DEBIT FROM CSTAT WHERE CLIENT_ID=?1 "
                   "AND (LOAN_NO,LOAN_TYPE)>=(0,'Short Term') ORDER BY LOAN_NO,LOAN_TYPE,ZDATE,_rid"),
          schedule_(db,
                    "SELECT LOAN_NO,LOAN_TYPE,ZDATE,AMOUNT,RECEIVED FROM SCHEDULE WHERE CLIENT_ID=?1 "
                    "AND (LOAN_NO,LOAN_TYPE)>=(0,'Short Term') ORDER BY LOAN_NO,LOAN_TYPE,_rid") {}

    void readLoans(std::string_view id) {
        loans_.bind(1, id);
        // The callback runs while the loan's row is still current, so it can take the two columns
        // that follow the shared ones, at 22 and 23.
        nLoans = readLoanRows(loans_, loans, [&](Loan& l) {
            l.interest = loans_.d(kLoanRowExtra);
            l.discount = loans_.d(kLoanRowExtra + 1);
        });
    }
    void readTransactions(std::string_view id) {
        readRows(rows_, id, rows, nRows, [&](Row& r) {
            Query& q = rows_;
            r.loanNo = static_cast<int>(q.i(0));
            r.loanType = q.t(1);
            r.date = static_cast<DayNumber>(q.i(2));
            r.type = q.t(3);
            r.status = q.t(4);
            r.remarks = q.t(5);
            r.hidden = q.i(6) == 1;
            r.credit = q.d(7);
            r.debit = q.d(8);
            r.finance = q.d(9);
            r.insurance = q.d(10);
            r.optIns = q.d(11);
            r.initFee = q.d(12);
            r.handFee = q.d(13);
            r.vat = q.d(14);
        });
    }
    void readCharges(std::string_view id) {
        readRows(charges_, id, charges, nCharges, [&](Charge& c) {
            Query& q = charges_;
            c.rid = q.i(0);
            c.loanNo = static_cast<int>(q.i(1));
            c.loanType = q.t(2);
            c.date = static_cast<DayNumber>(q.i(3));
            c.type = q.t(4);
            c.debit = q.d(5);
        });
    }
    void readSchedule(std::string_view id) {
        readRows(schedule_, id, schedule, nSchedule, [&](Instalment& s) {
            Query& q = schedule_;
            s.loanNo = static_cast<int>(q.i(0));
            s.loanType = q.t(1);
            s.date = static_cast<DayNumber>(q.i(2));
            s.amount = q.d(3);
            s.received = q.d(4);
        });
    }

    // These spans cover just the current client's rows. The next read of the same kind overwrites
    // the buffer and may move it, so a span must not be kept from one client to the next.
    std::span<const Loan> theLoans() const { return {loans.data(), nLoans}; }
    std::span<const Row> theRows() const { return {rows.data(), nRows}; }
    std::span<const Charge> theCharges() const { return {charges.data(), nCharges}; }
    std::span<const Instalment> theSchedule() const { return {schedule.data(), nSchedule}; }

private:
    Query loans_, rows_, charges_, schedule_;
    std::vector<Loan> loans;
    std::vector<Row> rows;
    std::vector<Charge> charges;
    std::vector<Instalment> schedule;
    std::size_t nLoans = 0, nRows = 0, nCharges = 0, nSchedule = 0;
};

// With a period ending 31 March, an "Insure" charge dated 15 March is stray and one dated 16 March
// is not. Charges after `end` are left alone whatever their day.
inline bool strayInsurance(const Charge& c, DayNumber end) {
    return c.type == "Insure" && c.date <= end && c.date != cutOver() && dayOf(c.date) != 16;
}

struct Client {
    std::string id, surname, firstName;
};

// The list is copied out in full, so this query is finished before the per-client statements
// start. A branch without clients gives an empty list, and the callers' loops then do nothing.
inline std::vector<Client> branchClients(Db& db, const std::string& branch) {
    std::vector<Client> out;
    Query q(db, "SELECT CLIENT_ID,SURNAME,FIRSTNAME FROM CLIENT WHERE BRANCH_CODE=?1 ORDER BY SURNAME,FIRSTNAME,_rid");
    q.bind(1, branch);
    while (q.step()) out.push_back({std::string(q.t(0)), std::string(q.t(1)), std::string(q.t(2))});
    return out;
}

// The corrections: found in one read transaction, made in batches afterwards.
inline void correct(Db& db, const std::string& branch, DayNumber end, bool known) {
    // bySurname records which rule picked the loan, so that the same rule can be applied again at
    // the time of writing.
    struct ZeroInterest {
        std::int64_t rid;
        bool bySurname;
    };
    std::vector<ZeroInterest> zero;
    std::vector<std::int64_t> strays;   // loans with stray charges
    {
        // This block only collects row ids. Its scope closes the statements first and then the
        // read transaction, all before the writer batch is opened.
        ReadTransaction snapshot(db);
        ClientRows rows(db);
        for (const auto& c : branchClients(db, branch)) {
            rows.readLoans(c.id);
            if (known) rows.readCharges(c.id);
            for (const auto& l : rows.theLoans()) {
                // The two rules differ: a cash-sale surname zeroes interest of either sign, a
                // cash-sale first name only interest above zero. Interest of -5.00 is therefore
                // zeroed under the first and kept under the second. This stands before the skip
                // below, so closed loans and unknown branches are covered too.
                if (c.surname == kCashSale ? cents(l.interest) != 0 : c.firstName == kCashSale && l.interest > 0)
                    zero.push_back({l.rid, c.surname == kCashSale});
                if (!known || closedStatus(l.status) || l.date > end) continue;
                const auto charges = rows.theCharges();
                // any_of puts a loan on the list once, however many stray charges it has; the
                // write pass finds the charges again itself.
                if (std::any_of(charges.begin(), charges.end(),
                                [&](const Charge& x) { return ofLoan(x, l) && strayInsurance(x, end); }))
                    strays.push_back(l.rid);
            }
        }
    }
    // With nothing to correct, no writer batch is started.
    if (zero.empty() && strays.empty()) return;
    WriterBatch batch(db);
    Query interest(db, "SELECT INTEREST_AMOUNT FROM LOANS WHERE _rid=?1");
    Query zeroed(db, "UPDATE LOANS SET INTEREST_AMOUNT=0,_ver=_ver+1 WHERE _rid=?1");
    for (const auto& z : zero) {
        batch.beginUnit();
        // The amount is read and tested again because the loan may have changed since the snapshot
        // was closed. A loan that has gone gives no row and is passed over.
        if (interest.bind(1, z.rid).step()) {
            const double now = interest.d(0);
            interest.reset();
            if (z.bySurname ? cents(now) != 0 : now > 0) zeroed.bind(1, z.rid).run();
        }
        batch.endUnit();
    }
    Query loan(db, "SELECT CLIENT_ID,LOAN_NO,LOAN_TYPE,INSURANCE_AMOUNT,OPT_INS,WRITEOFF_AMOUNT,DEPOSIT,AMOUNT_REPAID,"
                   "INTCALC,INSCALC,OPTINSCALC,STATUS FROM LOANS WHERE _rid=?1");
    Query charges(db, "SELECT _rid,ZDATE,TYPE,DEBIT FROM CSTAT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3");
    Query ledger(db, "SELECT ZDATE,TYPE,STATUS,REMARKS,HIDDEN,CREDIT,DEBIT FROM TRANSACT WHERE CLIENT_ID=?1 "
                     "AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY ZDATE,_rid");
    Query drop(db, "DELETE FROM CSTAT WHERE _rid=?1");
    Query put(db, "UPDATE LOANS SET DEPOSIT=?2,AMOUNT_REPAID=?3,INTCALC=?4,INSCALC=?5,OPTINSCALC=?6,STATUS=?7,SENT=0,"
                  "_ver=_ver+1 WHERE _rid=?1");
    for (auto rid : strays) {
        batch.beginUnit();
        // Groups the charge deletions with the loan's new totals. The RELEASE below stands outside
        // the `if`, so the pair also matches when the loan is no longer there.
        db.exec("SAVEPOINT unit");
        if (loan.bind(1, rid).step()) {
            // Copied out because the loan statement is reset before these values are bound to the
            // other queries.
            const std::string id(loan.t(0)), type(loan.t(2));
            const int no = static_cast<int>(loan.i(1));
            LoanTotals t;
            t.insurance = loan.d(3);
            t.optIns = loan.d(4);
            // WRITEOFF_AMOUNT fills `term` here just as it does in readLoanTotals, and chargeClass
            // divides by it. With insurance 120.00 and term 12, a 10.00 charge of an unrecognised
            // type counts as insurance, unless the optional insurance share is also 10.00, since
            // that is tested first.
            t.term = loan.d(5);
            // The stored totals are held in cents so that the later test for a change compares
            // whole amounts, not doubles.
            const Cents deposit = cents(loan.d(6)), repaid = cents(loan.d(7)), intCalc = cents(loan.d(8)),
                        insCalc = cents(loan.d(9)), optInsCalc = cents(loan.d(10));
            std::string status(loan.t(11));
            loan.reset();
            // Built without a date, the tally takes rows of every date up to its very high
            // default: stored totals cover the loan's whole life, not just the report's period.
            RowTally tally;
            charges.bind(1, std::string_view(id)).bind(2, no).bind(3, std::string_view(type));
            std::vector<std::int64_t> gone;
            while (charges.step()) {
                const Charge c{charges.i(0), no, type, static_cast<DayNumber>(charges.i(1)), std::string(charges.t(2)),
                               charges.d(3)};
                // Strays are left out of the tally, so it matches the charges that will remain.
                // They are deleted only after the loop, to avoid changing the table while it is
                // being scanned.
                if (strayInsurance(c, end))
                    gone.push_back(c.rid);
                else
                    tally.seeCharge(c.date, c.type, c.debit, t);
            }
            for (auto g : gone) drop.bind(1, g).run();
            ledger.bind(1, std::string_view(id)).bind(2, no).bind(3, std::string_view(type));
            // Date order matters here, because the tally keeps the write-off code of the last
            // payment it sees.
            while (ledger.step())
                tally.see({static_cast<DayNumber>(ledger.i(0)), ledger.t(1), ledger.t(2), ledger.t(3), ledger.i(4) != 0,
                           ledger.d(5), ledger.d(6)});
            // A write-off code only fills a blank status; a status already stored is kept.
            const bool coded = status.empty() && !tally.writeOffCode.empty();
            if (coded) status = tally.writeOffCode;
            // The loan is written only when something differs. If INSCALC was 30.00 and a 10.00
            // stray went, the tally gives 20.00 and the row is updated; if all totals agree, its
            // version and SENT stay as they were.
            if (coded || tally.deposit != deposit || tally.repaid != repaid || tally.intCalc != intCalc ||
                tally.insCalc != insCalc || tally.optInsCalc != optInsCalc)
                put.bind(1, rid)
                    .bind(2, fromCents(tally.deposit))
                    .bind(3, fromCents(tally.repaid))
                    .bind(4, fromCents(tally.intCalc))
                    .bind(5, fromCents(tally.insCalc))
                    .bind(6, fromCents(tally.optInsCalc))
                    .bind(7, std::string_view(status))
                    .run();
        }
        db.exec("RELEASE unit");
        batch.endUnit();
    }
    batch.finish();
}

// `rate` is a percentage: at 15, exclusive turns 115.00 into 100.00. The argument's type decides
// the scale, as the Cents overload converts to currency units first while the double one expects
// them already.
struct Vat {
    double rate = 0;
    // Fee and VAT are converted to cents separately and then added.
    Cents feePlusVat(double a) const { return cents(a) + cents(vatOn(a, rate)); }
    Cents exclusive(Cents x) const { return cents(fromCents(x) / (rate + 100) * 100); }
    Cents exclusive(double x) const { return cents(x / (rate + 100) * 100); }
};

// listTotals only asks whether the result is empty. The types accepted here are never accepted by
// `listed`, so no row is added by both.
inline std::string_view layByeKind(const Row& r) {
    if (r.status == "DEL") return {};
    if (r.type == "LayBye" && r.status.empty()) return "Lay Bye";
    if (r.type == "LayBye" && r.status == "CV") return "Refund Lay Bye";
    if (r.type == "Deposit" && r.status.empty()) return "Deposit";
    return {};
}

// The order of the tests matters: write-off payments and "CV" or "DIS" sales are accepted before
// the hidden test, so they count even when hidden, while an ordinary hidden payment does not.
inline bool listed(const Row& r, bool hp) {
    const auto& s = r.status;
    if (s == "DEL" || s == "JNL") return false;
    if (r.type == "Payment" && isWriteOffCode(s)) return true;
    if (r.type == "Sales" && (s == "CV" || s == "DIS")) return true;
    if (r.hidden) return false;
    return r.type == "Payment" || (r.type == "Loan" && hp);
}

// Every figure of the branch in one walk of its clients.
class Figures {
public:
    Figures(Db& db, const std::string& branch, DayNumber start, DayNumber end, DayNumber runDate, double vatRate,
            bool known)
        : rows_(db), start_(start), end_(end), runDate_(runDate), vat_{vatRate}, known_(known), branch_(branch),
          db_(db) {}

    // Call once per object: list_ and charges_ start at zero and are not cleared, so a second call
    // would add the branch to them again. finalFigures must come last, as it works from the
    // finished sums.
    reports::ManagementFigures read(const std::string& shortName) {
        reports::ManagementFigures f;
        f.ADDRESS = "BRANCH   " + branch_ + "  " + shortName;
        for (const auto& c : branchClients(db_, branch_)) {
            rows_.readLoans(c.id);
            rows_.readTransactions(c.id);
            if (known_) {
                rows_.readCharges(c.id);
                rows_.readSchedule(c.id);
                debtors(c, f);
                arrears(f);
                listTotals(c);
                monthlyCharges();
            }
            // Needs only loans and transactions, so it runs for an unknown branch as well.
            salesReceiptsQueries(f, c);
        }
        f.INT_TOT = list_[0];
        f.INS_TOT = list_[1];
        f.OPT_TOT = list_[2];
        f.INT_MTH = charges_[0];
        f.INS_MTH = charges_[1];
        f.OPT_MTH = charges_[2];
        finalFigures(f);
        return f;
    }

private:
    bool inPeriod(DayNumber d) const { return d >= start_ && d <= end_; }

    // Feeds the same rows to two tallies, one as at the day before the period and one as at its
    // end. For a period from 1 March, a loan dated 10 March enters only the closing balance.
    void debtors(const Client& c, reports::ManagementFigures& f) {
        if (c.firstName == kCashSale || c.surname == kCashSale) return;
        const DayNumber opening = start_ - 1;
        for (const auto& l : rows_.theLoans()) {
            const bool atOpening = l.date <= opening, atEnd = l.date <= end_;
            if (closedStatus(l.status) || (!atOpening && !atEnd)) continue;
            RowTally open(opening), close(end_);
            for (const auto& r : rows_.theRows())
                if (ofLoan(r, l)) open.see(r.ledger()), close.see(r.ledger());
            for (const auto& x : rows_.theCharges())
                if (ofLoan(x, l)) open.seeCharge(x.date, x.type, x.debit, l.totals), close.seeCharge(x.date, x.type, x.debit, l.totals);
            if (atOpening) f.OPEN_BAL += open.balance(l.totals);
            if (atEnd) f.CLOS_BAL += close.balance(l.totals);
        }
        // Lay-bye credits are taken off outside the loan loop, so each counts once per client
        // however many loans there are. A 200.00 credit dated inside the period lowers only the
        // closing balance.
        for (const auto& r : rows_.theRows()) {
            if (r.type != "LayBye" || closedStatus(r.status)) continue;
            if (r.date <= opening) f.OPEN_BAL -= cents(r.credit);
            if (r.date <= end_) f.CLOS_BAL -= cents(r.credit);
        }
    }

    void arrears(reports::ManagementFigures& f) {
        for (const auto& l : rows_.theLoans()) {
            if (closedStatus(l.status)) continue;
            Cents refunds = 0;
            for (const auto& r : rows_.theRows())
                if (ofLoan(r, l)) refunds += refundCents(r.ledger());
            // Uses the loan's stored totals and all its refunds, unlike debtors, which works
            // balances out as at a date.
            const Cents balance = listBalance(l.totals, refunds);
            if (l.date > end_) continue;
            Cents due = 0;
            // Instalments are measured against the run date, not the period's end. Overpayment on
            // one offsets another: 100.00 with 40.00 received and 100.00 with 150.00 received
            // leave 10.00 due, and a negative sum is then raised to zero.
            for (const auto& s : rows_.theSchedule())
                if (ofLoan(s, l) && s.date < runDate_) due += cents(s.amount) - cents(s.received);
            due = std::max<Cents>(due, 0);
            // For a loan older than the cut-over, one charge up to the period's end, other than on
            // the cut-over date itself, replaces the schedule's figure with the whole balance.
            if (l.date < cutOver())
                for (const auto& x : rows_.theCharges())
                    if (ofLoan(x, l) && x.date <= end_ && x.date != cutOver()) due = balance;
            // A loan whose balance is nil adds nothing, even if its schedule still shows an amount
            // due.
            if (balance != 0) f.ARREARS += due;
        }
    }

    void addListed(double finance, double insurance, double optIns) {
        list_[0] += cents(finance);
        list_[1] += cents(insurance);
        list_[2] += cents(optIns);
    }

    void listTotals(const Client& c) {
        for (const auto& r : rows_.theRows())
            if (inPeriod(r.date) && !layByeKind(r).empty()) addListed(r.finance, r.insurance, r.optIns);
        for (const auto& l : rows_.theLoans()) {
            if (l.status == "DEL") continue;
            // Decides where the contract's amounts come from: the loan record when hp is false,
            // the "Loan" ledger row when it is true. `listed` accepts that row only for hp, which
            // keeps the contract from being counted twice.
            const bool hp = l.interest != 0 && c.surname != kCashSale;
            if (inPeriod(l.date) && !hp) addListed(l.interest, l.totals.insurance, l.totals.optIns);
            for (const auto& r : rows_.theRows())
                if (ofLoan(r, l) && inPeriod(r.date) && listed(r, hp)) addListed(r.finance, r.insurance, r.optIns);
        }
    }

    // Goes by the exact type alone, with no matching by amount as in chargeClass, so "Interest"
    // and "Mth Fee" charges are not counted. The loan's status is not looked at.
    void monthlyCharges() {
        for (const auto& x : rows_.theCharges()) {
            if (!inPeriod(x.date)) continue;
            if (x.type == "Int") charges_[0] += cents(x.debit);
            else if (x.type == "Insure") charges_[1] += cents(x.debit);
            else if (x.type == "Opt Ins") charges_[2] += cents(x.debit);
        }
    }

    // A row with a credit adds its parts and any other row subtracts them: finance of 12.00 gives
    // INT +1200 on a credited row and -1200 on its debit reversal.
    void addQuery(reports::QueryKind& k, const Row& r) {
        const Cents sign = r.credit > 0 ? 1 : -1;
        k.INIT += sign * vat_.feePlusVat(r.initFee);
        k.HAND += sign * vat_.feePlusVat(r.handFee);
        k.INT += sign * cents(r.finance);
        k.INS += sign * cents(r.insurance);
        k.OPT += sign * cents(r.optIns);
    }

    // Puts a row in at most one group. `next` is the loan's following row, or null after the last.
    void classify(reports::ManagementFigures& f, const Client& c, const Loan& l, const Row& r, const Row* next) {
        if (r.type == "Payment" && isWriteOffCode(r.status)) {
            auto& kind = r.status == "BAD" ? f.BAD : r.status == "REP" ? f.REP : r.status == "SBX" ? f.SMA : f.XOFF;
            // A write-off counts only when an "Admin" row follows it directly. The return applies
            // either way, so an uncounted one does not slip through to the receipts below.
            if (next && next->type == "Admin") addQuery(kind, r);
            return;
        }
        if (r.type == "Sales" && r.status == "CV") {
            // OTH_DEB1 takes the full amount and OTH_DEB2 the amount less the row's own VAT: a
            // debit of 115.00 with VAT 15.00 takes 11500 off the first and 10000 off the second.
            if (r.credit > 0) {
                f.OTH_DEB1 += cents(r.credit);
                f.OTH_DEB2 += cents(r.credit) - cents(r.vat);
            } else {
                f.OTH_DEB1 -= cents(r.debit);
                f.OTH_DEB2 -= cents(r.debit) - cents(r.vat);
            }
            return;
        }
        if (r.type == "Sales" && r.status == "DIS") {
            addQuery(f.DIS, r);
            return;
        }
        // Placed after the write-off and sales cases, so hiding a row affects only loan fees and
        // ordinary payments.
        if (r.hidden) return;
        if (r.type == "Loan") {
            f.INIT_DEB1 += vat_.feePlusVat(r.initFee);
            f.HAND_DEB1 += vat_.feePlusVat(r.handFee);
        } else if (r.type == "Payment") {
            const bool instalment = cents(l.interest) != 0 && c.surname != kCashSale;
            (instalment ? f.INST_CRED1 : f.CASH_CRED1) += cents(r.credit);
        }
    }

    void salesReceiptsQueries(reports::ManagementFigures& f, const Client& c) {
        const auto rows = rows_.theRows();
        // Lay-byes and deposits are summed before the loan loop, once per client; a row with a
        // status is left out.
        for (const auto& r : rows)
            if (inPeriod(r.date) && r.status.empty()) {
                if (r.type == "LayBye") f.LAY_CRED1 += cents(r.credit);
                else if (r.type == "Deposit") f.DEP_CRED1 += cents(r.credit);
            }
        for (const auto& l : rows_.theLoans()) {
            const bool cashSale = cents(l.interest) == 0 || c.surname == kCashSale || c.firstName == kCashSale;
            if (inPeriod(l.date)) {
                // Leaves this loan altogether, so its rows are not classified either.
                if (l.status == "DEL") continue;
                if (cashSale) {
                    f.CAS_DEB1 += cents(l.purchase) - cents(l.discount);
                    f.CAS_DEB2 += vat_.exclusive(l.purchase);
                } else {
                    f.SELL_DEB1 += cents(l.purchase);
                    f.SELL_DEB2 += vat_.exclusive(l.purchase);
                }
            }
            // The loan's rows are one run of the client's rows in key order.
            const Row* previous = nullptr;
            // Holds each row back until its successor is known: rows A, B, C are passed on as
            // (A,B), (B,C) and, after the loop, (C,null).
            for (const auto& r : rows) {
                if (!ofLoan(r, l)) continue;
                if (previous) classifyInPeriod(f, c, l, *previous, &r);
                previous = &r;
            }
            if (previous) classifyInPeriod(f, c, l, *previous, nullptr);
        }
    }
    // The period and "DEL" tests apply to the row itself, not to `next`, which may be dated after
    // the period.
    void classifyInPeriod(reports::ManagementFigures& f, const Client& c, const Loan& l, const Row& r, const Row* next) {
        if (inPeriod(r.date) && r.status != "DEL") classify(f, c, l, r, next);
    }

    void finalFigures(reports::ManagementFigures& f) const {
        reports::QueryKind* kinds[] = {&f.REP, &f.BAD, &f.XOFF, &f.SMA, &f.DIS, &f.CPI, &f.OTH};
        // DEB1 of each kind must be ready before the sales total and the VAT-exclusive figures
        // that use it.
        for (auto* k : kinds) k->DEB1 = k->INIT + k->HAND + k->INT + k->INS + k->OPT;
        // Kept before the queries are taken off below: with fees of 5000 and queries of 1000,
        // INIT_TOT stays 5000 while INIT_DEB1 becomes 4000.
        f.INIT_TOT = f.INIT_DEB1;
        f.HAND_TOT = f.HAND_DEB1;
        for (auto* k : kinds) {
            f.SUB3 += k->INIT;
            f.SUB4 += k->HAND;
            f.SUB5 += k->INT;
            f.SUB6 += k->INS;
            f.SUB7 += k->OPT;
        }
        f.INIT_QUE = f.SUB3;
        f.HAND_QUE = f.SUB4;
        f.INT_QUE = f.SUB5;
        f.INS_QUE = f.SUB6;
        f.OPT_QUE = f.SUB7;
        f.SUB9 = f.SUB3 + f.SUB4 + f.SUB5 + f.SUB6 + f.SUB7;
        f.INT_DEB1 = f.INT_MTH - f.SUB5;
        f.INS_DEB1 = f.INS_MTH - f.SUB6;
        f.OPT_DEB1 = f.OPT_MTH - f.SUB7;
        f.INIT_DEB1 -= f.SUB3;
        f.HAND_DEB1 -= f.SUB4;
        f.SALES_DEB1 = f.SELL_DEB1 + f.CAS_DEB1 + f.OTH_DEB1 - f.REP.DEB1 - f.BAD.DEB1 - f.XOFF.DEB1 - f.SMA.DEB1 -
                       f.DIS.DEB1 - f.CPI.DEB1;
        // The exclusive figures follow once every DEB1 is final; moving them up would base them on
        // amounts with the queries still in.
        f.SALES_DEB2 = vat_.exclusive(f.SALES_DEB1);
        f.INIT_DEB2 = vat_.exclusive(f.INIT_DEB1);
        f.HAND_DEB2 = vat_.exclusive(f.HAND_DEB1);
        f.INT_DEB2 = vat_.exclusive(f.INT_DEB1);
        f.INS_DEB2 = vat_.exclusive(f.INS_DEB1);
        f.OPT_DEB2 = vat_.exclusive(f.OPT_DEB1);
        for (auto* k : kinds) k->DEB2 = vat_.exclusive(k->DEB1);
        f.SUB11 = f.SALES_DEB1 + f.INIT_DEB1 + f.HAND_DEB1 + f.INT_DEB1 + f.INS_DEB1 + f.OPT_DEB1;
        f.VAT_DEB1 = 0;
        f.QUE_DEB2 = f.QUE_CRED2 = 0;
        // VAT is what remains of the total after the exclusive figures, so the column adds up to
        // SUB11 to the cent and rounding differences land here.
        f.VAT_DEB2 = f.SUB11 - f.SALES_DEB2 - f.INIT_DEB2 - f.HAND_DEB2 - f.INT_DEB2 - f.INS_DEB2 - f.OPT_DEB2 -
                     f.QUE_DEB2;
        f.SUB12 = f.DEP_CRED1 + f.LAY_CRED1 + f.INST_CRED1 + f.CASH_CRED1 + f.SUB9;
        // A zero closing balance gives 0 instead of a division by zero. The casts keep the
        // fraction: arrears of 2500 against 10000 give 25.
        f.ARR_PERC = f.CLOS_BAL == 0 ? 0.0 : static_cast<double>(f.ARREARS) / static_cast<double>(f.CLOS_BAL) * 100;
    }

    ClientRows rows_;
    DayNumber start_, end_, runDate_;
    Vat vat_;
    bool known_;
    // Held by reference, like the database, so the caller's string must outlive this object.
    const std::string& branch_;
    Db& db_;
    // Both are indexed 0 finance or interest, 1 insurance, 2 optional insurance, and read copies
    // them out in that order.
    Cents list_[3] = {}, charges_[3] = {};
};

}  // namespace management

// The report's page for the session's branch and period.
inline report::PageSet managementReport(Db& db, const Session& session, const rec::CONFIG& config) {
    std::string shortName;
    // Stays false when the branch has no row; the page is still produced, with an empty short
    // name.
    bool known = false;
    {
        Query branch(db, "SELECT SHORTNAME FROM BRANCH WHERE BRANCH_ID=?1");
        if (branch.bind(1, session.BRANCH).step()) {
            known = true;
            shortName = branch.t(0);
            branch.reset();
        }
    }
    // Must finish before the snapshot below is opened, as a read transaction begun earlier would
    // not show these changes.
    management::correct(db, session.BRANCH, session.END_DATE, known);
    reports::ManagementFigures f;
    {
        ReadTransaction snapshot(db);
        // today() is passed as the run date, which only the arrears use; the period's dates limit
        // the other figures.
        management::Figures figures(db, session.BRANCH, session.START_DATE, session.END_DATE, session.today(),
                                    config.VATRATE, known);
        f = figures.read(shortName);
    }
    return reports::managementReportPage(f, session, config, session.today(), session.clock(), session.START_DATE,
                                         session.END_DATE);
}

}  // namespace tova::bench::plain
