/*
 * Corrects the client, loan and charge rows of the book as it goes and returns the printed pages
 * of the list. Control goes from branches to clients to loans: a loan's stored totals are first
 * brought into line with its charges and ledger rows, and only then is its line worked out from
 * those corrected figures. The ledger rows and refunds found by the correcting step are kept in
 * members for the listing step, so the two must run in that order for the same loan. Totals gather
 * per branch and then into a grand total, while all writes go through one batch that is finished
 * before the grand total is printed.
 */
#pragma once
// The ABC list as a plain program. Every client's branch code checked in one scan of the
// client file (two columns) and the wrong ones repaired; then, branch by branch, the branch's
// clients read by the branch index, and for each client, inside batches of writes that let a
// posting station in (as the store's corrections run): its empty loan-0 quotation and copy
// looked up, its loans read once as the range of its key, and each listed loan's statement
// charges and ledger rows read once: the stray life-insurance charges deleted, the loan
// re-totalled from the same rows (written only when a total changed) and its line worked out
// from them and its schedule, balances by the loan account's rules, refunds included.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "plain_db.h"
#include "plain_loan_figures.h"
#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "reports/abc_list.h"

namespace tova::bench::plain {

namespace abc {

// An empty status counts as live, as does any code not named here. The loan loop asks this twice,
// since correcting a loan can fill in its status.
inline bool liveLoan(std::string_view s) { return !(s == "BAD" || s == "REP" || s == "SBX" || s == "XOF" || s == "DEL"); }

inline std::string money(Cents c) { return report_kit::formatAmount(fromCents(c)); }

// The list's page layout (as the report lays it out).
inline report::Layout layout(const Session& session, const rec::CONFIG& config) {
    report::Layout l;
    l.landscape = true;
    l.company = report_kit::headerAddress(config);
    l.title = "ABC List  " + session.SHORTNAME;
    l.headings = {"As at " + report_kit::formatDate(session.END_DATE)};
    using report::Align;
    // Twelve columns: every detail and total row must hand over twelve cells in this order, blanks
    // included, or the figures land under the wrong headings.
    l.columns = {{"Account No", 0, 55},          {"Seq #", 58, 25, Align::Right},
                 {"First Name", 88, 90},         {"Surname", 182, 110},
                 {"Cash Price", 296, 55, Align::Right}, {"Deposit", 354, 50, Align::Right},
                 {"Install", 407, 50, Align::Right},    {"Date 1st|Install", 462, 50},
                 {"Term", 515, 22, Align::Right},       {"Arrears", 540, 60, Align::Right},
                 {"Balance", 603, 65, Align::Right},    {"Date|Last Paid", 672, 55}};
    l.footer = report_kit::standardFooter(session, session.today(), session.clock());
    l.footer.branchId = config.BRANCH_ID.str();
    return l;
}

// A client passed over is neither corrected nor listed. The mark is set for an inactive client and
// for one with CASH SALE as first name or surname.
struct Client {
    std::string id, firstName, surname;
    bool passedOver = false;
};

using Loan = LoanRow;

// One pass over the book. The statements are prepared once and rebound for each client or loan,
// and the row buffers are reused, so n_ and nRows_, not the vectors' sizes, say how many entries
// belong to the current client or loan.
class Run {
public:
    // The row comparison in the loans query starts the range at loan 0 'Short Term', so that loan,
    // if the client has it, comes first. A loan 0 whose type sorts before 'Short Term' is left
    // out, while loan 1 of any type is in. The interest rate and amount follow the shared loan
    // columns, where readLoans picks them up.
    Run(Db& db, const Session& session, const rec::CONFIG& config)
        : db_(db), session_(session), asAt_(session.END_DATE), writer_(layout(session, config)), batch_(db),
          quote_(db, "SELECT _rid,LOAN_GRANTED,HAND_FEE FROM QLOANS WHERE CLIENT_ID=?1 AND LOAN_NO=0 "
                     "AND LOAN_TYPE='Short Term' ORDER BY _rid LIMIT 1"),
          copy_(db, "SELECT _rid,LOAN_GRANTED,HAND_FEE FROM ORIGLOAN WHERE CLIENT_ID=?1 AND LOAN_NO=0 "
                    "AND LOAN_TYPE='Short Term' ORDER BY _rid LIMIT 1"),
          loans_(db, "SELECT " + loanRowColumns() +
                         ",INTEREST_RATE,INTEREST_AMOUNT FROM LOANS WHERE CLIENT_ID=?1 "
                         "AND (LOAN_NO,LOAN_TYPE)>=(0,'Short Term') ORDER BY LOAN_NO,LOAN_TYPE,_rid"),
          charges_(db, "SELECT _rid,ZDATE,TYPE,DEBIT FROM CSTAT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 "
                       "ORDER BY ZDATE,_rid"),
          ledger_(db, "SELECT _rid,ZDATE,TYPE,STATUS,REMARKS,HIDDEN,CREDIT,DEBIT FROM TRANSACT "
                      "WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY ZDATE,_rid"),
          schedule_(db, "SELECT ZDATE,AMOUNT FROM SCHEDULE WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 "
                        "ORDER BY _rid"),
          dropCharge_(db, "DELETE FROM CSTAT WHERE _rid=?1"),
          dropRow_(db, "DELETE FROM TRANSACT WHERE _rid=?1"),
          dropQuote_(db, "DELETE FROM QLOANS WHERE _rid=?1"),
          dropCopy_(db, "DELETE FROM ORIGLOAN WHERE _rid=?1"),
          dropLoan_(db, "DELETE FROM LOANS WHERE _rid=?1"),
          putLoan_(db, "UPDATE LOANS SET DEPOSIT=?2,AMOUNT_REPAID=?3,INTCALC=?4,INSCALC=?5,OPTINSCALC=?6,STATUS=?7,"
                       "SENT=0,_ver=_ver+1 WHERE _rid=?1") {}

    // Branch codes are repaired first because clients are then fetched by branch code: one with a
    // wrong code would be listed under another branch or under none. An empty branch in the
    // session means all branches.
    report::PageSet run() {
        repairBranchCodes();
        std::vector<std::pair<std::string, std::string>> branches;
        {
            ReadTransaction snapshot(db_);
            Query q(db_, "SELECT BRANCH_ID,SHORTNAME FROM BRANCH ORDER BY BRANCH_ID,_rid");
            while (q.step())
                if (session_.BRANCH.empty() || q.t(0) == session_.BRANCH) branches.emplace_back(q.t(0), q.t(1));
        }
        reports::AbcTotals grand;
        for (const auto& [id, shortName] : branches) {
            reports::AbcTotals totals;
            for (const auto& c : clientsOf(id)) {
                // Called between clients, when no unit is open and the previous client's
                // corrections are complete.
                batch_.landIfDue();
                if (!c.passedOver) listClient(c, totals);
            }
            // A branch without listed loans still gets its total line, with zero amounts. Credit
            // granted stands in the third cell, beside its label, as the list has no column for
            // it.
            writer_.total({"Credit Granted", "", money(totals.credit), "Total for " + shortName, "", "",
                           money(totals.installment), "", "", money(totals.arrears), money(totals.balance), ""});
            writer_.newPage();
            grand.add(totals);
        }
        batch_.finish();
        writer_.total({"Credit Granted", "", money(grand.credit), "Total", "", "", money(grand.installment), "", "",
                       money(grand.arrears), money(grand.balance), ""});
        // The percentage is worked out from the grand totals, not averaged over the branches.
        writer_.detail(
            {"", "", "", "", "", "", "", "Arrears %", "", report_kit::formatAmount(reports::arrearsPercent(grand)), "", ""});
        return writer_.finish();
    }

private:
    // Every client's branch code is the first three characters of its account number.
    void repairBranchCodes() {
        // The row ids are gathered first and the updates made after the scan and its snapshot have
        // closed, so the table is not changed under its own reader. For example, account 0010042
        // with branch code 002 is gathered and given 001.
        std::vector<std::int64_t> wrong;
        {
            ReadTransaction snapshot(db_);
            Query q(db_, "SELECT _rid,CLIENT_ID,BRANCH_CODE FROM CLIENT");
            while (q.step())
                if (q.t(2) != q.t(1).substr(0, 3)) wrong.push_back(q.i(0));
        }
        Query fix(db_, "UPDATE CLIENT SET BRANCH_CODE=substr(CLIENT_ID,1,3),SENT=0,_ver=_ver+1 WHERE _rid=?1");
        for (auto rid : wrong) {
            batch_.beginUnit();
            fix.bind(1, rid).run();
            batch_.endUnit();
        }
    }

    // The branch's clients, read inside the open batch of corrections or else in a read
    // transaction of their own.
    std::vector<Client> clientsOf(const std::string& branch) {
        std::vector<Client> out;
        // Declared before the query, so it is destroyed after it: the statement is gone before the
        // read transaction ends. With a batch already open, the read runs inside that transaction
        // instead.
        std::optional<ReadTransaction> snapshot;
        if (!batch_.open()) snapshot.emplace(db_);
        Query q(db_, "SELECT CLIENT_ID,FIRSTNAME,SURNAME,INACTIVE FROM CLIENT WHERE BRANCH_CODE=?1 "
                     "ORDER BY SURNAME,FIRSTNAME,_rid");
        q.bind(1, branch);
        while (q.step())
            out.push_back({std::string(q.t(0)), std::string(q.t(1)), std::string(q.t(2)),
                           q.i(3) == 1 || q.t(1) == "CASH SALE" || q.t(2) == "CASH SALE"});
        return out;
    }

    // An empty record: nothing granted, no handling fee.
    static bool empty(double granted, double handFee) { return cents(granted) == 0 && cents(handFee) == 0; }

    // The empty loan-0 quotation or copy goes (in the open batch).
    void dropEmptyLoanZero(Query& find, Query& drop, const std::string& id) {
        if (!find.bind(1, std::string_view(id)).step()) return;
        // The row id and the two amounts are taken before the reset, which ends the read so that
        // the delete does not run against a table still being stepped through.
        const std::int64_t rid = find.i(0);
        const bool gone = empty(find.d(1), find.d(2));
        find.reset();
        if (gone) drop.bind(1, rid).run();
    }

    // Overwrites the buffer from its start and sets n_. Entries beyond n_ are left from earlier
    // clients and must not be read.
    void readLoans(const std::string& id) {
        loans_.bind(1, std::string_view(id));
        n_ = readLoanRows(loans_, loans, [&](Loan& l) {
            l.rate = loans_.d(kLoanRowExtra);
            l.interest = loans_.d(kLoanRowExtra + 1);
        });
    }

    // Works in separate units: one for the client's loan-0 records, then one for each loan
    // corrected. A loan's line is worked out after its unit has ended.
    void listClient(const Client& c, reports::AbcTotals& totals) {
        batch_.beginUnit();
        dropEmptyLoanZero(quote_, dropQuote_, c.id);
        dropEmptyLoanZero(copy_, dropCopy_, c.id);
        readLoans(c.id);
        std::size_t first = 0;
        // Testing the first entry is enough, because the query's range and order put loan 0 'Short
        // Term' there.
        if (n_ > 0 && loans[0].no == 0 && loans[0].type == "Short Term" && empty(loans[0].totals.granted, loans[0].totals.handFee)) {
            // The empty loan 0 goes with its rows that carry no money.
            db_.exec("SAVEPOINT unit");
            // The ids are collected before anything is deleted. Rows with a credit or debit of at
            // least a cent stay in the ledger even though the loan itself goes.
            ledger_.bind(1, std::string_view(c.id)).bind(2, 0).bind(3, "Short Term");
            std::vector<std::int64_t> noMoney;
            while (ledger_.step())
                if (cents(ledger_.d(6)) == 0 && cents(ledger_.d(7)) == 0) noMoney.push_back(ledger_.i(0));
            for (auto rid : noMoney) dropRow_.bind(1, rid).run();
            dropLoan_.bind(1, loans[0].rid).run();
            db_.exec("RELEASE unit");
            // Skips the entry just deleted, which is still in the buffer.
            first = 1;
        }
        batch_.endUnit();
        for (std::size_t i = first; i < n_; ++i) {
            auto& l = loans[i];
            // A loan with neither an interest rate nor an interest amount is left alone: it is not
            // corrected and not listed.
            if (!liveLoan(l.status) || !(l.rate != 0 || cents(l.interest) != 0)) continue;
            batch_.beginUnit();
            bool sawCharge = false;
            correctLoan(c, l, sawCharge);
            batch_.endUnit();
            // The status is tested again because the correction may have filled it from a
            // write-off code found in the ledger. A loan dated after the as-at date has been
            // corrected by now but gets no line.
            if (!liveLoan(l.status) || l.date > asAt_) continue;
            listLoan(c, l, sawCharge, totals);
        }
    }

    // The loan's charges and ledger rows, read once: the stray "Insure" charges deleted and the
    // loan re-totalled from the rows that remain (written when a total changed). `l` holds
    // the loan as it stands after; rows_ its ledger rows.
    void correctLoan(const Client& c, Loan& l, bool& sawCharge) {
        RowTally tally;
        std::vector<std::int64_t> strays;
        charges_.bind(1, std::string_view(c.id)).bind(2, l.no).bind(3, std::string_view(l.type));
        while (charges_.step()) {
            const auto date = static_cast<DayNumber>(charges_.i(1));
            const auto type = charges_.t(2);
            // Charges after the as-at date or on the cut-over date are never strays and do not set
            // sawCharge, but they still count in the tally. Of the others, an "Insure" charge on
            // the 15th is deleted and one on the 16th is kept.
            if (date <= asAt_ && date != cutOver()) {
                sawCharge = true;
                if (type == "Insure" && dayOf(date) != 16) {
                    strays.push_back(charges_.i(0));
                    // Leaves the stray out of the tally, so the new totals match the rows that
                    // will remain.
                    continue;
                }
            }
            tally.seeCharge(date, type, charges_.d(3), l.totals);
        }
        nRows_ = 0;
        ledger_.bind(1, std::string_view(c.id)).bind(2, l.no).bind(3, std::string_view(l.type));
        while (ledger_.step()) {
            // The buffer grows only when a loan has more rows than any before it; otherwise old
            // entries are overwritten.
            if (nRows_ == rows_.size()) rows_.emplace_back();
            auto& r = rows_[nRows_++];
            r.date = static_cast<DayNumber>(ledger_.i(1));
            r.type = ledger_.t(2);
            r.status = ledger_.t(3);
            r.remarks = ledger_.t(4);
            r.hidden = ledger_.i(5) != 0;
            r.credit = ledger_.d(6);
            r.debit = ledger_.d(7);
            tally.see(r.row());
        }
        // A write-off code only fills an empty status; a status already set is kept.
        const bool coded = l.status.empty() && !tally.writeOffCode.empty();
        // Compared in whole cents, so a difference in floating-point form alone does not cause a
        // write.
        const bool changed = coded || tally.deposit != cents(l.totals.deposit) || tally.repaid != cents(l.totals.repaid) ||
                             tally.intCalc != cents(l.totals.intCalc) || tally.insCalc != cents(l.totals.insCalc) ||
                             tally.optInsCalc != cents(l.totals.optInsCalc);
        if (coded) l.status = tally.writeOffCode;
        l.totals = tally.applied(l.totals);
        // Kept for listLoan, which needs the refunds of this same loan for its balance.
        refunds_ = tally.refunds;
        if (strays.empty() && !changed) return;
        // The deletes and the new totals stand or fall together; otherwise the stored totals could
        // disagree with the charges left.
        db_.exec("SAVEPOINT unit");
        for (auto rid : strays) dropCharge_.bind(1, rid).run();
        if (changed)
            putLoan_.bind(1, l.rid)
                .bind(2, l.totals.deposit)
                .bind(3, l.totals.repaid)
                .bind(4, l.totals.intCalc)
                .bind(5, l.totals.insCalc)
                .bind(6, l.totals.optInsCalc)
                .bind(7, std::string_view(l.status))
                .run();
        db_.exec("RELEASE unit");
    }

    // Relies on correctLoan having just run for this loan: rows_, nRows_ and refunds_ are still
    // its figures.
    void listLoan(const Client& c, const Loan& l, bool sawCharge, reports::AbcTotals& totals) {
        Cents balance = listBalance(l.totals, refunds_);
        Cents due = 0, installment = 0;
        DayNumber installmentDate = 0, lastPaid = 0;
        bool haveInstallment = false;
        schedule_.bind(1, std::string_view(c.id)).bind(2, l.no).bind(3, std::string_view(l.type));
        while (schedule_.step()) {
            const auto date = static_cast<DayNumber>(schedule_.i(0));
            const Cents amount = cents(schedule_.d(1));
            // An installment falling on the as-at date is not yet due, but it can be the one
            // shown. The one shown is the first in row order dated by then, not necessarily the
            // earliest: with 500.00 due the day before and 500.00 on the day, due is 500.00.
            if (date < asAt_) due += amount;
            if (!haveInstallment && date <= asAt_) {
                haveInstallment = true;
                installment = amount;
                installmentDate = date;
            }
        }
        Cents paid = 0, layByes = 0;
        for (std::size_t i = 0; i < nRows_; ++i) {
            const auto& r = rows_[i];
            if (r.date > asAt_) continue;
            if (r.type == "Payment") {
                if (!paymentCounts(r.row())) continue;
                paid += cents(r.credit);
                // The rows come in date order, so the last payment that counts leaves the latest
                // date.
                lastPaid = r.date;
                continue;
            }
            if (r.status == "DEL" || r.status == "JNL" || r.status == "SBX" || r.status == "XOF" || r.status == "BAD")
                continue;
            // Such a sale's debit takes back from what was paid, which raises the arrears.
            if (r.type == "Sales" && r.status == "CV")
                paid -= cents(r.debit);
            else if (r.type == "LayBye")
                layByes += cents(r.credit);
        }
        // Arrears lie between nothing and the balance: due 1,500.00, paid 900.00 and balance
        // 500.00 give 500.00, not 600.00.
        Cents arrears = std::max<Cents>(0, std::min(due - paid, balance));
        // For a loan older than the cut-over with a charge seen, the schedule is set aside and the
        // whole balance is in arrears.
        if (l.date < cutOver() && sawCharge) arrears = balance;
        balance -= layByes;
        // A loan with nothing outstanding adds to no total and prints no line. A negative balance
        // goes on, with its arrears held at zero by the next step.
        if (balance == 0) return;
        // Limited again because lay-byes have lowered the balance: arrears of 500.00 against a
        // balance now 400.00 become 400.00.
        arrears = std::max<Cents>(0, std::min(arrears, balance));
        const int term = static_cast<int>(l.totals.term);
        totals.credit += cents(l.totals.granted);
        totals.installment += installment;
        totals.arrears += arrears;
        totals.balance += balance;
        char termText[8];
        std::snprintf(termText, sizeof termText, "%3d", term);
        writer_.detail({c.id, std::to_string(l.no), c.firstName, c.surname, report_kit::formatAmount(l.purchase),
                        report_kit::formatAmount(l.totals.deposit), money(installment),
                        report_kit::formatDate(installmentDate), termText, money(arrears), money(balance),
                        report_kit::formatDate(lastPaid)});
    }

    // Holds its own strings, because listLoan reads the rows after the ledger query has moved past
    // them.
    struct Row {
        DayNumber date = 0;
        std::string type, status, remarks;
        bool hidden = false;
        double credit = 0, debit = 0;
        LedgerRow row() const { return {date, type, status, remarks, hidden, credit, debit}; }
    };

    Db& db_;
    // Held by reference, like the database, so both must outlive the run.
    const Session& session_;
    DayNumber asAt_;
    report::ReportWriter writer_;
    WriterBatch batch_;
    Query quote_, copy_, loans_, charges_, ledger_, schedule_;
    Query dropCharge_, dropRow_, dropQuote_, dropCopy_, dropLoan_, putLoan_;
    std::vector<Loan> loans;   // the client's, kept from client to client
    std::size_t n_ = 0;
    std::vector<Row> rows_;    // the loan's ledger rows, likewise
    std::size_t nRows_ = 0;
    Cents refunds_ = 0;
};

}  // namespace abc

// Changes the book as well as reading it, so the database must be writable.
inline report::PageSet abcList(Db& db, const Session& session, const rec::CONFIG& config) {
    return abc::Run(db, session, config).run();
}

}  // namespace tova::bench::plain
