#include "reports/abc_list.h"

#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "platform/report_writer.h"
#include "reports/book_reading.h"
#include "reports/branch_code_repair.h"
#include "platform/busy_bar.h"
#include "report_kit/report_format.h"
#include "store/batched_frames.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::reports {

namespace {

using accounts::LoanKey;

const char* kShortTerm = "Short Term";

bool liveLoan(const rec::LOANS& l) { return !statusIn(l.STATUS.view(), {"BAD", "REP", "SBX", "XOF", "DEL"}); }
// Cash sales carry neither an interest rate nor interest.
bool chargesInterest(const rec::LOANS& l) { return l.INTEREST_RATE != 0 || cents(l.INTEREST_AMOUNT) != 0; }
bool passedOver(const rec::CLIENT& c) {
    return c.INACTIVE == 1 || c.FIRSTNAME == "CASH SALE" || c.SURNAME == "CASH SALE";
}
bool emptyRecord(double granted, double handFee) { return cents(granted) == 0 && cents(handFee) == 0; }
// A credit voucher or lay-bye row the arrears and lay-bye sums read.
bool countedRow(const rec::TRANSACT& t) { return !statusIn(t.STATUS.view(), {"DEL", "JNL", "SBX", "XOF", "BAD"}); }

std::string money(Cents c) { return formatAmount(fromCents(c)); }

// Deletes the row of `f` with the key in its buffer when it is an empty record. NotFound is no
// failure.
template <class R>
store::Status deleteWhenEmpty(store::File<R>& f, int key) {
    auto st = f.get(key);
    if (st.code == store::Err::NotFound) return store::Status::success();
    if (!st) return st;
    if (!emptyRecord(f.rec.LOAN_GRANTED, f.rec.HAND_FEE)) return store::Status::success();
    return f.del();
}

// The client's empty loan-0 records go, in one frame: the quotation, the issue-time copy, and
// the loan with its loan-0 transactions that carry no money (lay-byes filed under loan 0 stay).
store::Status removeEmptyLoanZero(store::Database& db, const std::string& clientId) {
    const LoanKey key{clientId, 0, kShortTerm};
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    store::File<rec::QLOANS> quotes(db);
    accounts::keyTo(quotes, key);
    if (auto st = deleteWhenEmpty(quotes, static_cast<int>(rec::QLOANS::Key::BY_CLIENT)); !st) return st;
    store::File<rec::ORIGLOAN> copies(db);
    accounts::keyTo(copies, key);
    if (auto st = deleteWhenEmpty(copies, static_cast<int>(rec::ORIGLOAN::Key::BY_CLIENT)); !st) return st;

    store::File<rec::LOANS> loans(db);
    accounts::keyTo(loans, key);
    auto st = loans.get(rec::LOANS::Key::BY_CLIENT);
    if (st.code == store::Err::NotFound) return frame.commit();
    if (!st) return st;
    if (emptyRecord(loans.rec.LOAN_GRANTED, loans.rec.HAND_FEE)) {
        store::File<rec::TRANSACT> tra(db);
        std::vector<std::int64_t> noMoney;
        st = accounts::forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
            if (cents(t.CREDIT) == 0 && cents(t.DEBIT) == 0) noMoney.push_back(tra.rowId());
        });
        if (!st) return st;
        for (auto id : noMoney) {
            if (st = tra.reget(id); !st) return st;
            if (st = tra.del(); !st) return st;
        }
        if (st = loans.del(); !st) return st;
    }
    return frame.commit();
}

// One frame per loan: the stray "Insure" charges up to the as-at date are deleted, then the
// loan is re-totalled from its rows (written only when a total changed). `loan` gets the row
// as it stands after; `sawCharge` tells whether a charge up to the as-at date (other than the
// opening rows) was read.
store::Status correctLoan(store::Database& db, const LoanKey& key, DayNumber asAt, rec::LOANS& loan,
                          std::int64_t& refunds, bool& sawCharge) {
    const DayNumber opening = accounts::cutOverDate();
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    store::File<rec::CSTAT> charges(db);
    std::vector<std::int64_t> strays;
    sawCharge = false;
    auto st = accounts::forEachLoanRow(charges, rec::CSTAT::Key::BY_CLIENT, key, [&](const rec::CSTAT& c) {
        if (c.ZDATE > asAt || c.ZDATE == opening) return;
        sawCharge = true;
        if (c.TYPE == "Insure" && unsigned(calendarDate(c.ZDATE).day()) != 16) strays.push_back(charges.rowId());
    });
    if (!st) return st;
    for (auto id : strays) {
        if (st = charges.reget(id); !st) return st;
        if (st = charges.del(); !st) return st;
    }
    store::File<rec::LOANS> loans(db);
    accounts::keyTo(loans, key);
    if (st = loans.get(rec::LOANS::Key::BY_CLIENT); !st) return st;
    accounts::LoanRows rows;
    if (st = accounts::readLoanRows(db, loans.rec, rows); !st) return st;
    if (accounts::applyLoanRows(loans.rec, rows))
        if (st = loans.put(); !st) return st;
    if (st = frame.commit(); !st) return st;
    loan = loans.rec;
    refunds = rows.refunds;
    return st;
}

class AbcListRun {
public:
    AbcListRun(store::Database& db, const Session& session, Progress& progress,
               std::function<void(report::Page&&)> pageSink)
        : db_(db), session_(session), progress_(progress), bar_(progress), asAt_(session.END_DATE), writer_(layout()) {
        if (pageSink) writer_.setPageSink(std::move(pageSink));
    }

    // The corrections land in batches of frames; those made before a stop land too.
    AbcRun run() {
        const bool finished = listAll();
        if (auto st = batch_.finish(); !st) failed("Corrections", st);
        if (finished) result_.pages = writer_.finish();
        return std::move(result_);
    }

private:
    bool listAll() {
        if (!repairBranchCodes()) return false;
        // What is read outside the corrections' frames is of one moment; each correction
        // re-reads its loan inside its own frame, and that row is what is listed.
        store::ReadSnapshot snapshot(db_);
        store::File<rec::BRANCH> branches(db_);
        if (branches.setFirst(rec::BRANCH::Key::BY_BRANCHID))
            while (branches.next()) {
                const rec::BRANCH branch = branches.rec;
                if (!session_.BRANCH.empty() && !(branch.BRANCH_ID == session_.BRANCH)) continue;
                if (!listBranch(branch)) return false;
            }
        writer_.total({"Credit Granted", "", money(result_.grand.credit), "Total", "", "", money(result_.grand.installment),
                       "", "", money(result_.grand.arrears), money(result_.grand.balance), ""});
        writer_.detail({"", "", "", "", "", "", "", "Arrears %", "", formatAmount(arrearsPercent(result_.grand)), "", ""});
        return true;
    }

    report::Layout layout() {
        config_ = readConfig(db_);
        report::Layout l;
        l.landscape = true;
        l.company = headerAddress(config_);
        l.title = "ABC List  " + session_.SHORTNAME;
        l.headings = {"As at " + formatDate(asAt_)};
        using report::Align;
        l.columns = {{"Account No", 0, 55},
                     {"Seq #", 58, 25, Align::Right},
                     {"First Name", 88, 90},
                     {"Surname", 182, 110},
                     {"Cash Price", 296, 55, Align::Right},
                     {"Deposit", 354, 50, Align::Right},
                     {"Install", 407, 50, Align::Right},
                     {"Date 1st|Install", 462, 50},
                     {"Term", 515, 22, Align::Right},
                     {"Arrears", 540, 60, Align::Right},
                     {"Balance", 603, 65, Align::Right},
                     {"Date|Last Paid", 672, 55}};
        l.footer = standardFooter(session_, session_.today(), session_.clock());
        l.footer.branchId = config_.BRANCH_ID.str();
        return l;
    }

    void failed(const std::string& what, const store::Status& st) { result_.failures.push_back(what + ": " + st.text); }

    // A correction runs in its own frame inside the open batch; a batch that cannot begin or
    // land is named once.
    template <class F>
    void inBatch(F correct) {
        if (auto st = batch_.beginUnit(); !st) failed("Corrections", st);
        correct();
        if (auto st = batch_.endUnit(); !st) failed("Corrections", st);
    }

    // Every client's branch code from its account number, before anything is listed.
    bool repairBranchCodes() {
        store::File<rec::CLIENT> clients(db_);
        if (clients.setFileOrder())
            while (clients.next()) {
                if (!bar_.step()) return false;
                rec::CLIENT c = clients.rec;
                if (c.BRANCH_CODE == branchOfAccount(c)) continue;
                inBatch([&] { repairBranchCode(db_, c, clients.rowId(), result_.failures); });
            }
        return true;
    }

    bool listBranch(const rec::BRANCH& branch) {
        progress_.status(branch.SHORTNAME.view(), "");
        AbcTotals totals;
        store::File<rec::CLIENT> clients(db_);
        const bool listed = forEachBranchClient(clients, branch.BRANCH_ID.str(), [&](const rec::CLIENT& read) {
            if (!bar_.step()) return false;
            // The listing between corrections does not keep the writer lock.
            if (auto st = batch_.landIfDue(); !st) failed("Corrections", st);
            const rec::CLIENT client = read;
            return passedOver(client) || listClient(client, totals);
        });
        if (!listed) return false;
        writer_.total({"Credit Granted", "", money(totals.credit), "Total for " + branch.SHORTNAME.str(), "", "",
                       money(totals.installment), "", "", money(totals.arrears), money(totals.balance), ""});
        writer_.newPage();
        result_.grand.add(totals);
        return true;
    }

    bool listClient(const rec::CLIENT& client, AbcTotals& totals) {
        const std::string id = client.CLIENT_ID.str();
        inBatch([&] {
            if (auto st = removeEmptyLoanZero(db_, id); !st) failed("Client " + id + " (empty loan 0)", st);
        });

        // The keys of the client's loans first; each loan is then corrected and read on its own.
        std::vector<LoanKey> keys;
        store::File<rec::LOANS> loans(db_);
        accounts::keyTo(loans, LoanKey{id, 0, kShortTerm});
        if (loans.setRange(rec::LOANS::Key::BY_CLIENT, 1))
            while (loans.next() && loans.rec.CLIENT_ID == id)
                if (liveLoan(loans.rec) && chargesInterest(loans.rec)) keys.push_back(LoanKey::of(loans.rec));
        for (const auto& key : keys) {
            if (!bar_.step()) return false;
            rec::LOANS loan;
            std::int64_t refunds = 0;
            bool sawCharge = false;
            bool corrected = false;
            inBatch([&] {
                if (auto st = correctLoan(db_, key, asAt_, loan, refunds, sawCharge); !st)
                    failed("Loan " + id + " " + std::to_string(key.loanNo) + " (re-total)", st);
                else
                    corrected = true;
            });
            if (!corrected) continue;
            if (!liveLoan(loan) || loan.LOAN_DATE > asAt_) continue;
            listLoan(client, loan, refunds, sawCharge, totals);
        }
        return true;
    }

    void listLoan(const rec::CLIENT& client, const rec::LOANS& loan, std::int64_t refunds, bool sawCharge,
                  AbcTotals& totals) {
        const LoanKey key = LoanKey::of(loan);
        AbcLine line;
        Cents balance = accounts::listBalanceCents(loan, refunds);

        Cents due = 0;
        bool haveInstallment = false;
        store::File<rec::SCHEDULE> schedule(db_);
        (void)accounts::forEachLoanRow(schedule, rec::SCHEDULE::Key::BY_CLIENT, key, [&](const rec::SCHEDULE& s) {
            if (s.ZDATE < asAt_) due += cents(s.AMOUNT);
            if (!haveInstallment && s.ZDATE <= asAt_) {
                haveInstallment = true;
                line.installment = cents(s.AMOUNT);
                line.installmentDate = s.ZDATE;
            }
        });

        Cents paid = 0, layByes = 0;
        store::File<rec::TRANSACT> tra(db_);
        (void)accounts::forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
            if (t.ZDATE > asAt_) return;
            // The payments that count are the loan account's: a write-off's own hidden row (and
            // the reversal of it) is no money received.
            if (t.TYPE == "Payment") {
                if (!accounts::paymentCounts(t)) return;
                paid += cents(t.CREDIT);
                line.lastPaid = t.ZDATE;
                return;
            }
            // Money paid back to the client is owed again, the loan account's refunds net of
            // their reversals, whatever status a write-off gave them since.
            if (const Cents refund = accounts::refundCents(t); refund != 0) {
                paid -= refund;
                return;
            }
            if (!countedRow(t)) return;
            if (t.TYPE == "LayBye") {
                layByes += cents(t.CREDIT);
            }
        });

        Cents arrears = std::max<Cents>(0, std::min(due - paid, balance));
        if (loan.LOAN_DATE < accounts::cutOverDate() && sawCharge) arrears = balance;
        balance -= layByes;
        if (balance == 0) return;
        arrears = std::max<Cents>(0, std::min(arrears, balance));

        line.clientId = client.CLIENT_ID.str();
        line.loanNo = loan.LOAN_NO;
        line.firstName = client.FIRSTNAME.str();
        line.surname = client.SURNAME.str();
        line.purchase = loan.PURCHASE;
        line.deposit = loan.DEPOSIT;
        line.term = static_cast<int>(loan.WRITEOFF_AMOUNT);
        line.arrears = arrears;
        line.balance = balance;
        totals.credit += cents(loan.LOAN_GRANTED);
        totals.installment += line.installment;
        totals.arrears += arrears;
        totals.balance += balance;
        char term[8];
        std::snprintf(term, sizeof term, "%3d", line.term);
        writer_.detail({line.clientId, std::to_string(line.loanNo), line.firstName, line.surname,
                        formatAmount(line.purchase), formatAmount(line.deposit), money(line.installment),
                        formatDate(line.installmentDate), term, money(line.arrears), money(line.balance),
                        formatDate(line.lastPaid)});
    }

    store::Database& db_;
    const Session& session_;
    Progress& progress_;
    BusyBar bar_;
    DayNumber asAt_;
    rec::CONFIG config_;
    report::ReportWriter writer_;
    store::BatchedFrames batch_{db_};
    AbcRun result_;
};

}  // namespace

void AbcTotals::add(const AbcTotals& o) {
    credit += o.credit;
    installment += o.installment;
    arrears += o.arrears;
    balance += o.balance;
}

double arrearsPercent(const AbcTotals& t) {
    if (t.balance == 0) return 0;
    return roundCents(static_cast<double>(t.arrears) * 100.0 / static_cast<double>(t.balance));
}

void presetAbcSelection(Session& session) {
    session.END_DATE = session.today();
    session.BRANCH.clear();
    session.CANCELLED = kNotCancelled;
}

AbcRun runAbcList(store::Database& db, const Session& session, Progress& progress,
                  std::function<void(report::Page&&)> pageSink) {
    AbcListRun run(db, session, progress, std::move(pageSink));
    return run.run();
}

}  // namespace tova::reports
