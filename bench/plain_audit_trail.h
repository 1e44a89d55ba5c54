#pragma once
// The audit trail as a plain program: the cash-sale clients' loans found through the client
// index by surname and each corrected in a frame of its own, then, in one read transaction,
// the branches, each branch's clients by the branch index, each client's loans and ledger rows
// read once as the range of its key (only the columns the list needs; a ledger row's date is
// tested on the key's entry, so a row outside the period is never read from the table), the
// period's entries classified as the list classifies them, sorted in memory in the list's
// order and printed by the report's own page function.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "plain_db.h"
#include "reports/audit_trail.h"
#include "reports/period_transactions.h"

namespace tova::bench::plain {

// A client's transaction of the period, as the list needs it.
struct PeriodRow {
    int loanNo = 0;
    std::string loanType;
    DayNumber date = 0;
    std::string type, status, receipt;
    bool hidden = false;
    double credit = 0, debit = 0, capital = 0, finance = 0, insurance = 0, optIns = 0, vat = 0, initFee = 0,
           handFee = 0;
};

// The kind of a lay-bye or deposit row (any loan's); empty when it gives no entry.
inline std::string_view layByeKind(const PeriodRow& r, bool auditTrail) {
    if (r.status == "DEL" || (auditTrail && r.status == "JNL")) return {};
    if (r.type == "LayBye" && r.status.empty()) return "Lay Bye";
    if (r.type == "LayBye" && r.status == "CV") return "Refund Lay Bye";
    if (r.type == "Deposit" && r.status.empty()) return "Deposit";
    return {};
}

// The kind of a loan's row; `hp`: the loan carries interest and its client is no cash sale.
inline std::string_view loanRowKind(const PeriodRow& r, bool hp) {
    const auto& s = r.status;
    if (s == "DEL" || s == "JNL") return {};
    if (r.type == "Payment") {
        if (s == "BAD") return "Bad Debt Write Off";
        if (s == "REP") return "Repossession";
        if (s == "SBX") return "Small Balance Write Off";
        if (s == "XOF") return "Write Off";
    }
    if (r.type == "Sales" && s == "CV") return "Refund Sales";
    if (r.type == "Sales" && s == "DIS") return "Sales Discount";
    if (r.hidden) return {};
    if (r.type == "Payment") return hp ? "HP Receipts" : "Cash Receipts";
    if (r.type == "Loan" && hp) return "HP Sales";
    return {};
}

// A transaction's entry in the list.
inline reports::PeriodEntry periodEntry(const PeriodRow& r, std::string_view clientId, const std::string& surname,
                                        const std::string& init, const std::string& shortName, std::string_view kind) {
    reports::PeriodEntry e;
    e.date = r.date;
    e.clientId = clientId;
    e.surname = surname;
    e.init = init;
    e.loanNo = r.loanNo;
    e.docNo = r.receipt;
    e.credit = r.credit;
    e.debit = r.debit;
    e.capital = r.capital;
    e.finance = r.finance;
    e.insurance = r.insurance;
    e.optIns = r.optIns;
    e.vat = r.vat;
    e.initFee = r.initFee;
    e.handFee = r.handFee;
    e.type = kind;
    e.branch = shortName;
    e.stat = r.status;
    return e;
}

// A loan sold for cash in the period, as its entry needs it.
struct CashSale {
    DayNumber date = 0;
    int loanNo = 0;
    std::string_view invNo, status;
    double purchase = 0, discount = 0, interest = 0, insurance = 0, optIns = 0, vat = 0, initFee = 0, handFee = 0;
};

inline reports::PeriodEntry cashSaleEntry(const CashSale& l, std::string_view clientId, const std::string& surname,
                                          const std::string& init, const std::string& shortName) {
    reports::PeriodEntry e;
    e.date = l.date;
    e.clientId = clientId;
    e.surname = surname;
    e.init = init;
    e.loanNo = l.loanNo;
    e.docNo = l.invNo;
    e.debit = l.purchase;
    e.capital = l.purchase - l.discount;
    e.finance = l.interest;
    e.insurance = l.insurance;
    e.optIns = l.optIns;
    e.vat = l.vat;
    e.initFee = l.initFee;
    e.handFee = l.handFee;
    e.type = "Cash Sales";
    e.branch = shortName;
    e.stat = l.status.substr(0, 3);
    return e;
}

// The entries of one loan's rows among a client's rows of the period; an HP sale's debit takes
// the loan's deposit (`deposit()`, read only then).
template <class Deposit>
void addLoanRows(std::vector<reports::PeriodEntry>& entries, std::span<const PeriodRow> rows, int loanNo,
                 std::string_view loanType, bool hp, Deposit deposit, std::string_view clientId,
                 const std::string& surname, const std::string& init, const std::string& shortName) {
    for (const auto& r : rows) {
        if (r.loanNo != loanNo || r.loanType != loanType) continue;
        const auto kind = loanRowKind(r, hp);
        if (kind.empty()) continue;
        auto e = periodEntry(r, clientId, surname, init, shortName, kind);
        if (kind == "HP Sales") e.debit += deposit();
        entries.push_back(std::move(e));
    }
}

// The client's transactions of the period (from loan 0 on, in key order).
class ClientPeriodRows {
public:
    explicit ClientPeriodRows(Db& db)
        : q_(db,
             "SELECT ZDATE,LOAN_NO,LOAN_TYPE,TYPE,STATUS,HIDDEN,RECEIPT_NO,CREDIT,DEBIT,CAPITAL,FINANCE,INSURANCE,"
             "OPT_INS,VAT_AMOUNT,INIT_FEE,HAND_FEE FROM TRANSACT WHERE CLIENT_ID=?1 AND (LOAN_NO,LOAN_TYPE)>=(0,'Short "
             "Term') AND ZDATE BETWEEN ?2 AND ?3 ORDER BY LOAN_NO,LOAN_TYPE,ZDATE,_rid") {}

    std::span<const PeriodRow> read(std::string_view clientId, DayNumber start, DayNumber end) {
        n_ = 0;
        q_.bind(1, clientId).bind(2, static_cast<std::int64_t>(start)).bind(3, static_cast<std::int64_t>(end));
        while (q_.step()) {
            const auto date = static_cast<DayNumber>(q_.i(0));
            if (n_ == rows_.size()) rows_.emplace_back();
            auto& r = rows_[n_++];
            r.date = date;
            r.loanNo = static_cast<int>(q_.i(1));
            r.loanType = q_.t(2);
            r.type = q_.t(3);
            r.status = q_.t(4);
            r.hidden = q_.i(5) == 1;
            r.receipt = q_.t(6);
            r.credit = q_.d(7);
            r.debit = q_.d(8);
            r.capital = q_.d(9);
            r.finance = q_.d(10);
            r.insurance = q_.d(11);
            r.optIns = q_.d(12);
            r.vat = q_.d(13);
            r.initFee = q_.d(14);
            r.handFee = q_.d(15);
        }
        return {rows_.data(), n_};
    }

private:
    Query q_;
    std::vector<PeriodRow> rows_;  // kept from client to client: their strings keep their room
    std::size_t n_ = 0;
};

inline void zeroCashSaleInterest(Db& db, const std::string& branch) {
    // The loans to correct, found by the client index; each corrected in a frame of its own.
    Query find(db,
               "SELECT l._rid FROM BRANCH b JOIN CLIENT c ON c.BRANCH_CODE=b.BRANCH_ID AND c.SURNAME='CASH SALE' "
               "JOIN LOANS l ON l.CLIENT_ID=c.CLIENT_ID AND l.LOAN_NO>=0 "
               "WHERE (?1='' OR b.BRANCH_ID=?1) AND l.STATUS<>'DEL' AND l.INTEREST_AMOUNT>0");
    std::vector<std::int64_t> loans;
    find.bind(1, branch);
    while (find.step()) loans.push_back(find.i(0));
    Query zero(db, "UPDATE LOANS SET INTEREST_AMOUNT=0,_ver=_ver+1 WHERE _rid=?1 AND INTEREST_AMOUNT>0");
    for (auto rid : loans) ownFrame(db, [&] { zero.bind(1, rid).run(); });
}

// The audit trail's pages for the session's branch and period.
inline report::PageSet auditTrail(Db& db, const Session& session, const rec::CONFIG& config) {
    zeroCashSaleInterest(db, session.BRANCH);
    std::vector<reports::PeriodEntry> entries;
    std::string lastShortName;
    {
        ReadTransaction snapshot(db);
        Query branches(db, "SELECT BRANCH_ID,SHORTNAME FROM BRANCH ORDER BY BRANCH_ID,_rid");
        Query clients(db, "SELECT CLIENT_ID,SURNAME,INITIALS FROM CLIENT WHERE BRANCH_CODE=?1 "
                          "ORDER BY SURNAME,FIRSTNAME,_rid");
        Query loans(db, "SELECT LOAN_NO,LOAN_TYPE,STATUS,LOAN_DATE,INTEREST_AMOUNT,DEPOSIT,INVNO,PURCHASE,DISCOUNT,"
                        "INSURANCE_AMOUNT,OPT_INS,VAT,INIT_FEE,HAND_FEE FROM LOANS WHERE CLIENT_ID=?1 "
                        "AND (LOAN_NO,LOAN_TYPE)>=(0,'Short Term') ORDER BY LOAN_NO,LOAN_TYPE,_rid");
        ClientPeriodRows periodRows(db);
        const DayNumber start = session.START_DATE, end = session.END_DATE;
        std::vector<std::pair<std::string, std::string>> branchList;
        while (branches.step())
            if (session.BRANCH.empty() || branches.t(0) == session.BRANCH)
                branchList.emplace_back(branches.t(0), branches.t(1));
        std::string clientId, surname, init;
        for (const auto& [id, shortName] : branchList) {
            lastShortName = shortName;
            clients.bind(1, id);
            while (clients.step()) {
                clientId = clients.t(0);
                surname = std::string(clients.t(1).substr(0, 20));
                const bool cashSaleClient = clients.t(1) == "CASH SALE";
                init = clients.t(2);
                const auto rows = periodRows.read(clientId, start, end);
                for (const auto& r : rows)
                    if (auto kind = layByeKind(r, true); !kind.empty())
                        entries.push_back(periodEntry(r, clientId, surname, init, shortName, kind));
                loans.bind(1, std::string_view(clientId));
                while (loans.step()) {
                    if (loans.t(2) == "DEL") continue;
                    const int loanNo = static_cast<int>(loans.i(0));
                    const auto loanType = loans.t(1);
                    const DayNumber loanDate = static_cast<DayNumber>(loans.i(3));
                    const double interest = loans.d(4);
                    const bool hp = interest != 0 && !cashSaleClient;
                    if (loanDate >= start && loanDate <= end && !hp)
                        entries.push_back(cashSaleEntry({loanDate, loanNo, loans.t(6), loans.t(2), loans.d(7), loans.d(8),
                                                         interest, loans.d(9), loans.d(10), loans.d(11), loans.d(12),
                                                         loans.d(13)},
                                                        clientId, surname, init, shortName));
                    addLoanRows(entries, rows, loanNo, loanType, hp, [&] { return loans.d(5); }, clientId, surname, init,
                                shortName);
                }
            }
        }
    }
    std::stable_sort(entries.begin(), entries.end(), reports::PeriodEntryBefore{});
    return reports::auditTrailReport(config, session, session.today(), session.clock(), entries,
                                     lastShortName.empty() ? session.SHORTNAME : lastShortName, session.START_DATE,
                                     session.END_DATE);
}

}  // namespace tova::bench::plain
