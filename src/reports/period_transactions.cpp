#include "reports/period_transactions.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "accounts/loan_account.h"
#include "dictionary/money.h"
#include "platform/busy_bar.h"
#include "reports/book_reading.h"
#include "store/file.h"
#include "store/key_order.h"
#include "store/read_snapshot.h"
#include "store/walk.h"

namespace tova::reports {

namespace {

PeriodEntry fromTransaction(const rec::TRANSACT& t, const rec::CLIENT& client, const std::string& branch,
                            std::string type, PeriodVariant variant) {
    PeriodEntry e;
    e.date = t.ZDATE;
    e.clientId = t.CLIENT_ID.str();
    e.surname = client.SURNAME.str().substr(0, 20);
    e.init = client.INITIALS.str();
    e.loanNo = t.LOAN_NO;
    e.docNo = t.RECEIPT_NO.str();
    e.credit = t.CREDIT;
    e.debit = t.DEBIT;
    e.capital = t.CAPITAL;
    e.finance = t.FINANCE;
    e.insurance = t.INSURANCE;
    e.optIns = t.OPT_INS;
    e.vat = t.VAT_AMOUNT;
    e.initFee = t.INIT_FEE;
    e.handFee = t.HAND_FEE;
    e.type = std::move(type);
    e.branch = branch;
    if (variant == PeriodVariant::AuditTrail) e.stat = t.STATUS.str();
    return e;
}

PeriodEntry cashSaleFromLoan(const rec::LOANS& l, const rec::CLIENT& client, const std::string& branch,
                             PeriodVariant variant) {
    PeriodEntry e;
    e.date = l.LOAN_DATE;
    e.clientId = l.CLIENT_ID.str();
    e.surname = client.SURNAME.str().substr(0, 20);
    e.init = client.INITIALS.str();
    e.loanNo = l.LOAN_NO;
    e.docNo = l.INVNO.str();
    e.debit = l.PURCHASE;
    e.capital = l.PURCHASE - l.DISCOUNT;
    e.finance = l.INTEREST_AMOUNT;
    e.insurance = l.INSURANCE_AMOUNT;
    e.optIns = l.OPT_INS;
    e.vat = l.VAT;
    e.initFee = l.INIT_FEE;
    e.handFee = l.HAND_FEE;
    e.type = "Cash Sales";
    e.branch = branch;
    if (variant == PeriodVariant::AuditTrail) e.stat = l.STATUS.str().substr(0, 3);
    return e;
}

// Calls `each` for the branches used (blank code: every branch) with the branch's id, its
// short name and the id of the branch after it (blank for the last); stops when `each` returns
// false. The branches are listed first, so that each knows the next. A failed read of the
// branches is kept in `failure`, after the branches listed before it.
template <class Each>
void forEachBranch(store::Database& db, const std::string& branch, store::FileFailure& failure, Each each) {
    struct Listed {
        std::string id, shortName;
    };
    std::vector<Listed> listed;
    store::File<rec::BRANCH> branches(db);
    auto st = branches.setFirst(rec::BRANCH::Key::BY_BRANCHID);
    // The branches are few: on the data server one read brings them all.
    branches.readOnInWholePages();
    if (st)
        st = store::walk(branches, [&](const rec::BRANCH& b) {
            if (branch.empty() || b.BRANCH_ID == branch) listed.push_back({b.BRANCH_ID.str(), b.SHORTNAME.str()});
        });
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (!each(listed[i].id, listed[i].shortName, i + 1 < listed.size() ? listed[i + 1].id : std::string()))
            break;
    failure.set(branches.label(), st);
}

// The ledger fields the entries are made of, with the client key's.
const std::initializer_list<std::string_view> kLedgerFields = {
    "CLIENT_ID", "LOAN_NO", "LOAN_TYPE", "ZDATE",     "TYPE",    "STATUS",     "HIDDEN",   "RECEIPT_NO", "CREDIT",
    "DEBIT",     "CAPITAL", "FINANCE",   "INSURANCE", "OPT_INS", "VAT_AMOUNT", "INIT_FEE", "HAND_FEE"};

// Where a read of a client's ledger rows begins: loan 0 of the first type.
void fromLoanZero(rec::TRANSACT& row) {
    row.LOAN_NO = 0;
    row.LOAN_TYPE = kShortTerm;
}

// Every client's ledger rows of the period from loan 0 on, read once in the order of the date
// key and kept by client. A list of every branch reads them so: the date key holds the
// period's rows together, where a read of each client's rows passes over all of the client's
// other rows on the client key (and on the data server each branch's read visited again most
// of the ledger pages the period's rows lie on). A client's rows are handed on in the client
// key's order; rows of one value of that key stay in the order they were added, as the date
// key holds them, so they come as a read of the client's range gives them.
class PeriodLedger {
public:
    // `tra` reads the date key's fields, within the period (readBetween).
    store::Status read(store::File<rec::TRANSACT>& tra, const std::function<bool()>& step) {
        // Where a client's range begins, as a read of one client's rows begins.
        rec::TRANSACT from;
        def().clear(&from);
        fromLoanZero(from);
        if (auto st = tra.setFirst(rec::TRANSACT::Key::BY_DATE); !st) return st;
        tra.readOnInWholePages();
        return store::walk(tra, [&](const rec::TRANSACT& row) {
            if (!step()) return store::Walk::Stop;
            from.CLIENT_ID = row.CLIENT_ID;
            if (store::compareKeyParts(def(), kClientKey, clientKeyParts(), &row, &from) >= 0)
                byClient_[row.CLIENT_ID.str()].push_back(row);
            return store::Walk::Next;
        });
    }

    // Moves the client's rows into `rows` (none: empty), in the client key's order; each
    // client's are taken once.
    void take(const rec::CLIENT& client, std::vector<rec::TRANSACT>& rows) {
        rows.clear();
        const auto it = byClient_.find(client.CLIENT_ID.str());
        if (it == byClient_.end()) return;
        rows.swap(it->second);
        byClient_.erase(it);
        // Most clients' few rows are of one loan, and so already in order.
        const auto before = [](const rec::TRANSACT& a, const rec::TRANSACT& b) {
            return store::compareKeyParts(def(), kClientKey, clientKeyParts(), &a, &b) < 0;
        };
        if (!std::is_sorted(rows.begin(), rows.end(), before)) std::stable_sort(rows.begin(), rows.end(), before);
    }

private:
    static const dict::FileDef& def() { return rec::TRANSACT::def(); }
    static constexpr int kClientKey = static_cast<int>(rec::TRANSACT::Key::BY_CLIENT);
    static int clientKeyParts() { return static_cast<int>(def().keys[kClientKey].parts.size()); }
    std::unordered_map<std::string, std::vector<rec::TRANSACT>> byClient_;
};

}  // namespace

bool isCashSaleClient(const rec::CLIENT& client) { return client.SURNAME == "CASH SALE"; }

std::string layByeKind(const rec::TRANSACT& row, PeriodVariant variant) {
    const auto status = row.STATUS.view();
    if (status == "DEL" || (variant == PeriodVariant::AuditTrail && status == "JNL")) return {};
    const auto type = row.TYPE.view();
    if (type == "LayBye" && status.empty()) return "Lay Bye";
    if (type == "LayBye" && status == "CV") return "Refund Lay Bye";
    if (type == "Deposit" && status.empty()) return "Deposit";
    return {};
}

std::string loanTransactionKind(const rec::TRANSACT& row, bool hpLoan) {
    const auto status = row.STATUS.view();
    const auto type = row.TYPE.view();
    if (status == "DEL" || status == "JNL") return {};
    if (type == "Payment") {
        if (status == "BAD") return "Bad Debt Write Off";
        if (status == "REP") return "Repossession";
        if (status == "SBX") return "Small Balance Write Off";
        if (status == "XOF") return "Write Off";
    }
    if (type == "Sales" && status == "CV") return "Refund Sales";
    if (type == "Sales" && status == "DIS") return "Sales Discount";
    if (row.HIDDEN == 1) return {};
    if (type == "Payment") return hpLoan ? "HP Receipts" : "Cash Receipts";
    if (type == "Loan" && hpLoan) return "HP Sales";
    return {};
}

bool soldOnCredit(store::Database& db, const rec::LOANS& loan, bool& onCredit, store::FileFailure& failure) {
    onCredit = cents(loan.INTEREST_AMOUNT) != 0;
    if (!accounts::isWriteOffCode(loan.STATUS.view())) return true;
    accounts::LoanLedger ledger;
    if (!failure.set(rec::TRANSACT::def().label, accounts::readLoanLedger(db, loan, ledger))) return false;
    rec::LOANS issued;
    bool kept = false;
    if (!failure.set(rec::ADJKEEP::def().label, accounts::chargedBeforeWriteOff(db, loan, ledger, issued, kept)))
        return false;
    onCredit = cents(issued.INTEREST_AMOUNT) != 0;
    return true;
}

bool isHpLoan(bool onCredit, const rec::CLIENT& client) { return onCredit && !isCashSaleClient(client); }

std::optional<PeriodEntry> clientRowEntry(const rec::TRANSACT& row, const rec::CLIENT& client,
                                          const std::string& shortName, PeriodVariant variant, DayNumber start,
                                          DayNumber end) {
    if (!withinPeriod(row.ZDATE, start, end)) return std::nullopt;
    auto kind = layByeKind(row, variant);
    if (kind.empty()) return std::nullopt;
    return fromTransaction(row, client, shortName, std::move(kind), variant);
}

std::optional<PeriodEntry> cashSaleEntry(const rec::LOANS& loan, bool onCredit, const rec::CLIENT& client,
                                         const std::string& shortName, PeriodVariant variant, DayNumber start,
                                         DayNumber end) {
    if (!withinPeriod(loan.LOAN_DATE, start, end) || isHpLoan(onCredit, client)) return std::nullopt;
    return cashSaleFromLoan(loan, client, shortName, variant);
}

std::optional<PeriodEntry> loanRowEntry(const rec::TRANSACT& row, const rec::LOANS& loan, bool onCredit,
                                        const rec::CLIENT& client, const std::string& shortName,
                                        PeriodVariant variant, DayNumber start, DayNumber end) {
    if (!withinPeriod(row.ZDATE, start, end)) return std::nullopt;
    auto kind = loanTransactionKind(row, isHpLoan(onCredit, client));
    if (kind.empty()) return std::nullopt;
    auto entry = fromTransaction(row, client, shortName, std::move(kind), variant);
    if (entry.type == "HP Sales" && variant == PeriodVariant::AuditTrail) entry.debit += loan.DEPOSIT;
    return entry;
}

void zeroCashSaleInterest(store::Database& db, const std::string& branch, Progress& progress, PeriodRun& run) {
    BusyBar bar(progress);
    std::vector<std::string> codes;   // the branches the run covers
    forEachBranch(db, branch, run.readFailure, [&](const std::string& id, const std::string&, const std::string&) {
        codes.push_back(id);
        return true;
    });
    if (run.readFailure.failed()) return;
    // The cash-sale clients, sought by the name key (a few among every branch's clients),
    // and their loans read for the two fields the choice needs. Each handle reads by one key
    // only, so the other keys' fields are not decoded either.
    store::File<rec::CLIENT> clients(db);
    store::File<rec::LOANS> loans(db);
    store::File<rec::LOANS> fix(db);   // the loan corrected, read whole
    // A misspelt name only reads whole rows.
    (void)clients.readFieldsByKey(rec::CLIENT::Key::BY_NAME, {"CLIENT_ID", "BRANCH_CODE", "SURNAME"});
    (void)loans.readFieldsByKey(rec::LOANS::Key::BY_CLIENT,
                                {"CLIENT_ID", "LOAN_NO", "LOAN_TYPE", "STATUS", "INTEREST_AMOUNT"});
    clients.clear();
    clients.rec.SURNAME = "CASH SALE";
    std::vector<rec::LOANS> found;
    // The search reads one moment between the corrections (each re-reads its loan in a frame of
    // its own), and the loans of the clients a page brings are told ahead: on the data server
    // they come in one statement, not one per client.
    store::ReadSnapshot snapshot(db, store::ReadSnapshot::Use::ReadsBetweenFrames);
    ClientPages pages;
    // A read that fails ends the corrections there (kept in run.readFailure: the list that
    // follows says it is incomplete).
    auto read = store::forEachInRange(clients, rec::CLIENT::Key::BY_NAME, 1, [&](const rec::CLIENT& client) {
        pages.arrived(clients, [&](const std::vector<const rec::CLIENT*>& ahead) {
            expectClientRows(loans, rec::LOANS::Key::BY_CLIENT, ahead);
        });
        if (!isCashSaleClient(client)) return store::Walk::Next;
        if (!bar.step()) {
            run.cancelled = true;
            return store::Walk::Stop;
        }
        if (std::find(codes.begin(), codes.end(), client.BRANCH_CODE.str()) == codes.end()) return store::Walk::Next;
        // The keys of the loans to correct first, then each correction in its own frame.
        found.clear();
        loans.clear();
        loans.rec.CLIENT_ID = client.CLIENT_ID;
        auto st = store::forEachInRange(loans, rec::LOANS::Key::BY_CLIENT, 1, [&](const rec::LOANS& loan) {
            if (loan.STATUS != "DEL" && loan.INTEREST_AMOUNT > 0) found.push_back(loan);
        });
        if (!run.readFailure.set(loans.label(), st)) return store::Walk::Stop;
        for (const auto& key : found) {
            store::Transaction frame(db);
            store::Status st = frame.status();
            if (st) {
                fix.clear();
                fix.rec.CLIENT_ID = key.CLIENT_ID;
                fix.rec.LOAN_NO = key.LOAN_NO;
                fix.rec.LOAN_TYPE = key.LOAN_TYPE;
                st = fix.get(rec::LOANS::Key::BY_CLIENT);
                if (st && fix.rec.INTEREST_AMOUNT > 0) {
                    fix.rec.INTEREST_AMOUNT = 0;
                    st = fix.put();
                }
                if (st) st = frame.commit();
            }
            if (!st)
                run.failures.push_back("Loan " + key.CLIENT_ID.str() + " " + std::to_string(key.LOAN_NO) +
                                       " (interest of a cash sale): " + st.text);
        }
        return store::Walk::Next;
    });
    run.readFailure.set(clients.label(), read);
}

void readPeriodTransactions(store::Database& db, PeriodVariant variant, const std::string& branch, DayNumber start,
                            DayNumber end, Progress& progress, PeriodRun& run,
                            const std::function<void(PeriodEntry&&)>& sink) {
    BusyBar bar(progress);
    store::File<rec::CLIENT> clients(db);
    store::File<rec::LOANS> loans(db);
    store::File<rec::TRANSACT> tra(db);
    // Only the fields the entries are made of are decoded (a client's 10 KB of remarks never
    // is), and only the ledger rows of the period are read: on the date key they lie together,
    // and the date is the last part of the ledger's client key, so there the rows outside are
    // passed over on the key's entries. Every entry made still tests the period itself. Each
    // handle reads by one key only (clients by branch, loans by client, ledger rows by date or
    // by client), so the other keys' fields (a row's branch and unique number, an expense
    // code, a client's employer) are not decoded either. A misspelt name would only read whole
    // rows.
    (void)clients.readFieldsByKey(rec::CLIENT::Key::BY_BRANCH_CODE, {"CLIENT_ID", "SURNAME", "INITIALS"});
    (void)loans.readFieldsByKey(rec::LOANS::Key::BY_CLIENT,
                                {"CLIENT_ID", "LOAN_NO", "LOAN_TYPE", "LOAN_DATE", "STATUS", "INVNO", "PURCHASE",
                                 "DISCOUNT", "DEPOSIT", "INTEREST_AMOUNT", "INSURANCE_AMOUNT", "OPT_INS", "VAT",
                                 "INIT_FEE", "HAND_FEE", "INT1602", "INTCALC"});
    // A list of every branch reads the period's ledger rows by date, all at once; one branch's
    // reads each of its clients' rows by the client key, which passes over the other branches'.
    const bool byDate = branch.empty();
    const auto ledgerKey = byDate ? rec::TRANSACT::Key::BY_DATE : rec::TRANSACT::Key::BY_CLIENT;
    (void)tra.readFieldsByKey(ledgerKey, kLedgerFields);
    (void)tra.readBetween("ZDATE", start, end);
    auto step = [&] {
        if (bar.step()) return true;
        run.cancelled = true;
        return false;
    };
    // A read that fails ends the list there, kept in run.readFailure.
    auto& failure = run.readFailure;
    PeriodLedger ledger;
    if (byDate && !failure.set(tra.label(), ledger.read(tra, step))) return;
    if (run.cancelled) return;
    // The client's transactions from loan 0 on, read once: the lay-bye pass goes over all of
    // them and each loan takes its own rows from them, in the key order a read of the loan's
    // rows gives (a loan's key is never before loan 0's).
    std::vector<rec::TRANSACT> clientRows;
    std::vector<const rec::TRANSACT*> loanRows;
    const auto readClientRows = [&](const rec::CLIENT& client) {
        if (byDate) {
            ledger.take(client, clientRows);
            return store::Status::success();
        }
        clientRows.clear();
        tra.clear();
        tra.rec.CLIENT_ID = client.CLIENT_ID;
        fromLoanZero(tra.rec);
        return store::forEachInRange(tra, rec::TRANSACT::Key::BY_CLIENT, 1,
                                     [&](const rec::TRANSACT& row) { clientRows.push_back(row); });
    };
    forEachBranch(db, branch, failure, [&](const std::string& id, const std::string& shortName,
                                           const std::string& next) {
        run.lastShortName = shortName;
        auto read = forEachBranchClient(
            clients, id,
            [&](const rec::CLIENT& client) {
                if (!step()) return store::Walk::Stop;
                if (!failure.set(tra.label(), readClientRows(client))) return store::Walk::Stop;
                // Lay-byes and deposits: the client's rows from loan 0 on.
                for (const auto& row : clientRows) {
                    if (!step()) return store::Walk::Stop;
                    if (auto entry = clientRowEntry(row, client, shortName, variant, start, end))
                        sink(std::move(*entry));
                }
                // The loans and their rows.
                loans.clear();
                loans.rec.CLIENT_ID = client.CLIENT_ID;
                loans.rec.LOAN_NO = 0;
                loans.rec.LOAN_TYPE = kShortTerm;
                auto st = store::forEachInRange(loans, rec::LOANS::Key::BY_CLIENT, 1, [&](const rec::LOANS& loan) {
                    if (!step()) return store::Walk::Stop;
                    if (loan.STATUS == "DEL") return store::Walk::Next;
                    bool onCredit = false;
                    if (!soldOnCredit(db, loan, onCredit, failure)) return store::Walk::Stop;
                    if (auto entry = cashSaleEntry(loan, onCredit, client, shortName, variant, start, end))
                        sink(std::move(*entry));
                    rowsOfLoan(clientRows, loan, loanRows);
                    for (const auto* row : loanRows) {
                        if (!step()) return store::Walk::Stop;
                        if (auto entry = loanRowEntry(*row, loan, onCredit, client, shortName, variant, start, end))
                            sink(std::move(*entry));
                    }
                    return store::Walk::Next;
                });
                if (!failure.set(loans.label(), st) || failure.failed()) return store::Walk::Stop;
                return run.cancelled ? store::Walk::Stop : store::Walk::Next;
            },
            [&](const std::vector<const rec::CLIENT*>& ahead) {
                if (!byDate) expectClientRows(tra, rec::TRANSACT::Key::BY_CLIENT, ahead);
                expectClientRows(loans, rec::LOANS::Key::BY_CLIENT, ahead);
            },
            next);
        failure.set(clients.label(), read);
        return !run.cancelled && !failure.failed();
    });
}

bool PeriodEntryBefore::operator()(const PeriodEntry& a, const PeriodEntry& b) const {
    return std::tie(a.branch, a.type, a.date, a.docNo) < std::tie(b.branch, b.type, b.date, b.docNo);
}

void PeriodEntryCodec::write(RecordOut& out, const PeriodEntry& e) {
    out.number(e.date);
    out.text(e.clientId);
    out.text(e.surname);
    out.text(e.init);
    out.number(e.loanNo);
    out.text(e.docNo);
    for (double v : {e.credit, e.debit, e.capital, e.finance, e.insurance, e.optIns, e.vat, e.initFee, e.handFee})
        out.number(v);
    out.text(e.type);
    out.text(e.branch);
    out.text(e.stat);
}

bool PeriodEntryCodec::read(RecordIn& in, PeriodEntry& e) {
    bool ok = in.number(e.date) && in.text(e.clientId) && in.text(e.surname) && in.text(e.init) &&
              in.number(e.loanNo) && in.text(e.docNo);
    for (double* v : {&e.credit, &e.debit, &e.capital, &e.finance, &e.insurance, &e.optIns, &e.vat, &e.initFee,
                      &e.handFee})
        ok = ok && in.number(*v);
    return ok && in.text(e.type) && in.text(e.branch) && in.text(e.stat);
}

void sortPeriodEntries(std::vector<PeriodEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), PeriodEntryBefore{});
}

}  // namespace tova::reports
