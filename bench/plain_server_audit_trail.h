#pragma once
// The audit trail as a plain program for a data server, written with libpq alone as a careful
// engineer writes it for a server: the cash-sale clients' loans found by one join and each
// corrected in a transaction of its own, then one read transaction (repeatable read, read only)
// of five ordered set reads, each a single round trip and only the columns the list needs: the
// configuration row, the branches, the clients by branch and name, every client's loans in key
// order, and the period's ledger rows in key order (the date tested by the server). The sets are
// merged in memory by client, the entries classified as the list classifies them (the SQLite
// plain program's helpers, plain_audit_trail.h), sorted in the list's order and printed by the
// report's own page function. Its waits on the server are counted as it sends (traffic()).
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plain_audit_trail.h"
#include "server_book.h"
#include "store/backend.h"

namespace tova::bench::plain {

class ServerDb {
public:
    explicit ServerDb(const store::ServerLogin& login) : conn_(server::connectPlain(login)) {}
    ~ServerDb() { PQfinish(conn_); }
    ServerDb(const ServerDb&) = delete;
    ServerDb& operator=(const ServerDb&) = delete;

    store::ServerTraffic traffic() const { return traffic_; }

    // One statement, one round trip; the rows come back whole, as text.
    class Rows {
    public:
        explicit Rows(PGresult* r) : r_(r) {}
        ~Rows() { PQclear(r_); }
        Rows(const Rows&) = delete;
        Rows& operator=(const Rows&) = delete;
        int size() const { return PQntuples(r_); }
        std::string_view t(int row, int col) const {
            return {PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col))};
        }
        std::int64_t i(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
        double d(int row, int col) const { return std::strtod(PQgetvalue(r_, row, col), nullptr); }

    private:
        PGresult* r_;
    };

    Rows query(const char* sql, std::initializer_list<std::string> params = {}) {
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        ++traffic_.waits;
        ++traffic_.statements;
        PGresult* r = PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
            PQclear(r);
            fail(sql);
        }
        return Rows(r);
    }

    [[noreturn]] void fail(const std::string& what) {
        std::fprintf(stderr, "plain server program: %s: %s\n", what.c_str(), PQerrorMessage(conn_));
        std::exit(3);
    }

private:
    PGconn* conn_ = nullptr;
    store::ServerTraffic traffic_;
};

// The loans of cash-sale clients that still carry interest, each set to none in a transaction
// of its own (the version moves on as the store's updates move it).
inline void zeroCashSaleInterest(ServerDb& db, const std::string& branch) {
    const auto loans = db.query(
        "SELECT l._rid FROM \"BRANCH\" b JOIN \"CLIENT\" c ON c.\"BRANCH_CODE\"=b.\"BRANCH_ID\" AND "
        "c.\"SURNAME\"='CASH SALE' JOIN \"LOANS\" l ON l.\"CLIENT_ID\"=c.\"CLIENT_ID\" AND l.\"LOAN_NO\">=0 "
        "WHERE ($1='' OR b.\"BRANCH_ID\"=$1) AND l.\"STATUS\"<>'DEL' AND l.\"INTEREST_AMOUNT\">0",
        {branch});
    for (int n = 0; n < loans.size(); ++n)
        db.query("UPDATE \"LOANS\" SET \"INTEREST_AMOUNT\"=0,_ver=_ver+1 WHERE _rid=$1 AND \"INTEREST_AMOUNT\">0",
                 {std::string(loans.t(n, 0))});
}

// The audit trail's pages for the session's branch and period.
inline report::PageSet serverAuditTrail(ServerDb& db, const Session& session) {
    zeroCashSaleInterest(db, session.BRANCH);
    const std::string start = std::to_string(session.START_DATE), end = std::to_string(session.END_DATE);
    db.query("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const auto config = db.query(
        "SELECT \"NAME\",\"ADDR1\",\"ADDR2\",\"ADDR3\",\"BRANCH_ID\",\"VATRATE\",\"SH_NAME\" FROM \"CONFIG\" ORDER BY _rid "
        "LIMIT 1");
    const auto branches = db.query("SELECT \"BRANCH_ID\",\"SHORTNAME\" FROM \"BRANCH\" ORDER BY \"BRANCH_ID\",_rid");
    const auto clients = db.query(
        "SELECT \"CLIENT_ID\",\"SURNAME\",\"INITIALS\",\"BRANCH_CODE\" FROM \"CLIENT\" WHERE ($1='' OR \"BRANCH_CODE\"=$1) "
        "ORDER BY \"BRANCH_CODE\",\"SURNAME\",\"FIRSTNAME\",_rid",
        {session.BRANCH});
    const auto loans = db.query(
        "SELECT \"CLIENT_ID\",\"LOAN_NO\",\"LOAN_TYPE\",\"STATUS\",\"LOAN_DATE\",\"INTEREST_AMOUNT\",\"DEPOSIT\",\"INVNO\","
        "\"PURCHASE\",\"DISCOUNT\",\"INSURANCE_AMOUNT\",\"OPT_INS\",\"VAT\",\"INIT_FEE\",\"HAND_FEE\" FROM \"LOANS\" "
        "WHERE (\"LOAN_NO\",\"LOAN_TYPE\")>=(0,'Short Term') ORDER BY \"CLIENT_ID\",\"LOAN_NO\",\"LOAN_TYPE\",_rid");
    const auto ledger = db.query(
        "SELECT \"CLIENT_ID\",\"ZDATE\",\"LOAN_NO\",\"LOAN_TYPE\",\"TYPE\",\"STATUS\",\"HIDDEN\",\"RECEIPT_NO\",\"CREDIT\","
        "\"DEBIT\",\"CAPITAL\",\"FINANCE\",\"INSURANCE\",\"OPT_INS\",\"VAT_AMOUNT\",\"INIT_FEE\",\"HAND_FEE\" FROM "
        "\"TRANSACT\" WHERE (\"LOAN_NO\",\"LOAN_TYPE\")>=(0,'Short Term') AND \"ZDATE\" BETWEEN $1 AND $2 "
        "ORDER BY \"CLIENT_ID\",\"LOAN_NO\",\"LOAN_TYPE\",\"ZDATE\",_rid",
        {start, end});
    db.query("COMMIT");

    rec::CONFIG c;
    if (config.size() > 0) {
        c.NAME = config.t(0, 0);
        c.ADDR1 = config.t(0, 1);
        c.ADDR2 = config.t(0, 2);
        c.ADDR3 = config.t(0, 3);
        c.BRANCH_ID = config.t(0, 4);
        c.VATRATE = config.d(0, 5);
        c.SH_NAME = config.t(0, 6);
    }
    // Each client's loans and period rows: a range of the sets, both in client order.
    using Range = std::pair<int, int>;
    const auto ranges = [](const ServerDb::Rows& rows) {
        std::unordered_map<std::string_view, Range> at;
        for (int n = 0; n < rows.size();) {
            const auto id = rows.t(n, 0);
            int e = n + 1;
            while (e < rows.size() && rows.t(e, 0) == id) ++e;
            at.emplace(id, Range{n, e});
            n = e;
        }
        return at;
    };
    const auto loansOf = ranges(loans), rowsOf = ranges(ledger);
    std::unordered_map<std::string_view, std::vector<int>> clientsOf;
    for (int n = 0; n < clients.size(); ++n) clientsOf[clients.t(n, 3)].push_back(n);

    std::vector<PeriodRow> rows;
    const auto periodRows = [&](std::string_view clientId) {
        rows.clear();
        const auto it = rowsOf.find(clientId);
        if (it == rowsOf.end()) return;
        for (int n = it->second.first; n < it->second.second; ++n) {
            PeriodRow r;
            r.date = static_cast<DayNumber>(ledger.i(n, 1));
            r.loanNo = static_cast<int>(ledger.i(n, 2));
            r.loanType = ledger.t(n, 3);
            r.type = ledger.t(n, 4);
            r.status = ledger.t(n, 5);
            r.hidden = ledger.i(n, 6) == 1;
            r.receipt = ledger.t(n, 7);
            r.credit = ledger.d(n, 8);
            r.debit = ledger.d(n, 9);
            r.capital = ledger.d(n, 10);
            r.finance = ledger.d(n, 11);
            r.insurance = ledger.d(n, 12);
            r.optIns = ledger.d(n, 13);
            r.vat = ledger.d(n, 14);
            r.initFee = ledger.d(n, 15);
            r.handFee = ledger.d(n, 16);
            rows.push_back(std::move(r));
        }
    };

    std::vector<reports::PeriodEntry> entries;
    std::string lastShortName;
    const DayNumber from = session.START_DATE, to = session.END_DATE;
    for (int b = 0; b < branches.size(); ++b) {
        const auto branchId = branches.t(b, 0);
        if (!session.BRANCH.empty() && branchId != session.BRANCH) continue;
        const std::string shortName(branches.t(b, 1));
        lastShortName = shortName;
        const auto inBranch = clientsOf.find(branchId);
        if (inBranch == clientsOf.end()) continue;
        for (int n : inBranch->second) {
            const std::string clientId(clients.t(n, 0));
            const std::string surname(clients.t(n, 1).substr(0, 20));
            const bool cashSaleClient = clients.t(n, 1) == "CASH SALE";
            const std::string init(clients.t(n, 2));
            periodRows(clientId);
            for (const auto& r : rows)
                if (auto kind = layByeKind(r, true); !kind.empty())
                    entries.push_back(periodEntry(r, clientId, surname, init, shortName, kind));
            const auto own = loansOf.find(clientId);
            if (own == loansOf.end()) continue;
            for (int l = own->second.first; l < own->second.second; ++l) {
                if (loans.t(l, 3) == "DEL") continue;
                const int loanNo = static_cast<int>(loans.i(l, 1));
                const auto loanType = loans.t(l, 2);
                const DayNumber loanDate = static_cast<DayNumber>(loans.i(l, 4));
                const double interest = loans.d(l, 5);
                const bool hp = interest != 0 && !cashSaleClient;
                if (loanDate >= from && loanDate <= to && !hp)
                    entries.push_back(cashSaleEntry({loanDate, loanNo, loans.t(l, 7), loans.t(l, 3), loans.d(l, 8),
                                                     loans.d(l, 9), interest, loans.d(l, 10), loans.d(l, 11),
                                                     loans.d(l, 12), loans.d(l, 13), loans.d(l, 14)},
                                                    clientId, surname, init, shortName));
                addLoanRows(entries, rows, loanNo, loanType, hp, [&] { return loans.d(l, 6); }, clientId, surname, init,
                            shortName);
            }
        }
    }
    std::stable_sort(entries.begin(), entries.end(), reports::PeriodEntryBefore{});
    return reports::auditTrailReport(c, session, session.today(), session.clock(), entries,
                                     lastShortName.empty() ? session.SHORTNAME : lastShortName, session.START_DATE,
                                     session.END_DATE);
}

}  // namespace tova::bench::plain
