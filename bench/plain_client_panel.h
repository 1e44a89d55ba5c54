#pragma once
// The client panel as a plain program: in one read transaction the client's employer looked up
// by its key, the client's loans read once as the range of its key (the columns the panel
// needs), each live loan's ledger rows read once as the range of its key (payments and
// refunds), the schedules of the paid-up loans and of the loans the next payment
// is looked for in; then the repairs the panel makes, each in a frame of its own. The balance
// is the loan account's list balance, refunds included.
#include <algorithm>
#include <string>
#include <vector>

#include "core/session.h"
#include "plain_db.h"
#include "plain_loan_figures.h"

namespace tova::bench::plain {

struct PanelFigures {
    std::string employerWarning;
    bool issueQuotationEnabled = true;
    Cents balance = 0;        // CSBALANCE
    DayNumber nextPayment = 0;
    bool overdue = false;
    Cents balst = 0;          // GLO:BALST

    std::string text() const {
        return "warning \"" + employerWarning + "\" quotation " + (issueQuotationEnabled ? "on" : "off") + " balance " +
               std::to_string(balance) + " next payment " + std::to_string(nextPayment) +
               (overdue ? " overdue" : "") + " existing commitment " + std::to_string(balst) + "\n";
    }
};

// The client fields the panel reads from the row the workspace holds.
struct PanelClient {
    std::string id, employer, extra1;
    bool blacklisted = false, insured = false;
    DayNumber born = 0;
};

class ClientPanel {
public:
    ClientPanel(Db& db, const Session& session)
        : db_(db), session_(session),
          employer_(db, "SELECT STATUS FROM EMPLOYER WHERE NAME=?1 ORDER BY _rid LIMIT 1"),
          loans_(db, std::string("SELECT _rid,LOAN_NO,LOAN_TYPE,STATUS,INTEREST_AMOUNT,MTH_FEE,") + kLoanTotalsColumns +
                         " FROM LOANS WHERE CLIENT_ID=?1 AND LOAN_NO>=0 ORDER BY LOAN_NO,LOAN_TYPE,_rid"),
          ledger_(db, "SELECT ZDATE,TYPE,STATUS,REMARKS,HIDDEN,CREDIT,DEBIT FROM TRANSACT WHERE CLIENT_ID=?1 "
                      "AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY ZDATE,_rid"),
          schedule_(db, "SELECT _rid,ZDATE,AMOUNT,RECEIVED FROM SCHEDULE WHERE CLIENT_ID=?1 AND LOAN_NO=?2 "
                        "AND LOAN_TYPE=?3 ORDER BY _rid"),
          insuranceEnds_(db, "UPDATE CLIENT SET INSURANCE=0,SENT=0,_ver=_ver+1 WHERE CLIENT_ID=?1"),
          paidUp_(db, "UPDATE SCHEDULE SET RECEIVED=AMOUNT,_ver=_ver+1 WHERE _rid=?1"),
          repaid_(db, "UPDATE LOANS SET AMOUNT_REPAID=?2,_ver=_ver+1 WHERE _rid=?1") {}

    PanelFigures refresh(const PanelClient& c) {
        PanelFigures p;
        std::vector<std::int64_t> paidUpRows;
        std::vector<std::pair<std::int64_t, double>> repaidLoans;
        bool insuranceEnds = false;
        {
            ReadTransaction snapshot(db_);
            if (!c.employer.empty() && employer_.bind(1, std::string_view(c.employer)).step()) {
                if (employer_.t(0) == "High Risk") p.employerWarning = "High Risk Emp";
                employer_.reset();
            }
            p.issueQuotationEnabled = !(c.blacklisted && c.extra1 != "Reactivated");
            insuranceEnds = c.insured && c.born > 0 && ageOn(c.born, session_.today()) >= 65;

            int lastLive = 0, badLoan = -1;
            loans_.bind(1, std::string_view(c.id));
            loans.clear();
            while (loans_.step()) loans.push_back(readLoan());
            for (auto& l : loans) {
                const bool live = l.status != "DEL" && l.status != "BAD";
                const bool counted = l.status.empty();
                if (l.status == "BAD") badLoan = l.no;
                if (!live && !counted) continue;
                // The loan's ledger rows: the payments that count and the refunds.
                Cents paid = 0, refunds = 0;
                ledger_.bind(1, std::string_view(c.id)).bind(2, l.no).bind(3, std::string_view(l.type));
                while (ledger_.step()) {
                    const LedgerRow r{static_cast<DayNumber>(ledger_.i(0)), ledger_.t(1), ledger_.t(2), ledger_.t(3),
                                      ledger_.i(4) != 0, ledger_.d(5), ledger_.d(6)};
                    if (paymentCounts(r)) paid += cents(r.credit);
                    refunds += refundCents(r);
                }
                if (counted) p.balance += listBalance(l.totals, refunds);
                if (!live) continue;
                if (std::min(cents(l.totals.repaid), l.contract) == l.contract) paidUp(c.id, l, paidUpRows);
                if (cents(l.totals.repaid) == 0 && paid != 0) {
                    repaidLoans.emplace_back(l.rid, fromCents(paid));
                    l.totals.repaid = fromCents(paid);
                }
                p.balst += listBalance(l.totals, refunds);
                lastLive = l.no;
            }
            for (int n = lastLive; lastLive > 0 && n < lastLive + 16 && p.nextPayment == 0; ++n) {
                if (n == badLoan) continue;
                schedule_.bind(1, std::string_view(c.id)).bind(2, n).bind(3, "Short Term");
                while (schedule_.step())
                    if (cents(schedule_.d(3) + 1.0) < cents(schedule_.d(2))) {
                        p.nextPayment = static_cast<DayNumber>(schedule_.i(1));
                        schedule_.reset();
                        break;
                    }
            }
            p.overdue = p.nextPayment != 0 && p.nextPayment < session_.today();
        }
        if (insuranceEnds) ownFrame(db_, [&] { insuranceEnds_.bind(1, std::string_view(c.id)).run(); });
        if (!paidUpRows.empty())
            ownFrame(db_, [&] {
                for (auto rid : paidUpRows) paidUp_.bind(1, rid).run();
            });
        for (const auto& [rid, amount] : repaidLoans) ownFrame(db_, [&] { repaid_.bind(1, rid).bind(2, amount).run(); });
        return p;
    }

private:
    struct Loan {
        std::int64_t rid = 0;
        int no = 0;
        std::string type, status;
        LoanTotals totals;
        Cents contract = 0;   // the contract totals' sum
    };

    static int ageOn(DayNumber born, DayNumber day) {
        int age = yearOf(day) - yearOf(born);
        if (monthOf(day) < monthOf(born) || (monthOf(day) == monthOf(born) && dayOf(day) < dayOf(born))) --age;
        return age;
    }

    Loan readLoan() {
        Query& q = loans_;
        Loan l;
        l.rid = q.i(0);
        l.no = static_cast<int>(q.i(1));
        l.type = q.t(2);
        l.status = q.t(3);
        l.totals = readLoanTotals(q, 6);
        const auto& t = l.totals;
        l.contract = cents(t.granted) + cents(q.d(4)) + cents(t.insurance) + cents(t.optIns) + cents(t.initFee) +
                     cents(t.handFee) + cents(q.d(5)) + cents(t.vat) + cents(t.diverse);
        return l;
    }

    // The instalments of a paid-up loan not yet marked received.
    void paidUp(const std::string& id, const Loan& l, std::vector<std::int64_t>& rows) {
        schedule_.bind(1, std::string_view(id)).bind(2, l.no).bind(3, std::string_view(l.type));
        while (schedule_.step())
            if (cents(schedule_.d(3)) != cents(schedule_.d(2))) rows.push_back(schedule_.i(0));
    }

    Db& db_;
    const Session& session_;
    Query employer_, loans_, ledger_, schedule_, insuranceEnds_, paidUp_, repaid_;
    std::vector<Loan> loans;
};

}  // namespace tova::bench::plain
