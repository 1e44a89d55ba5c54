#include "reports/management_report.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "core/config_row.h"
#include "reports/book_reading.h"
#include "platform/busy_bar.h"
#include "reports/interest_insurance.h"
#include "reports/management_client_rows.h"
#include "reports/period_transactions.h"
#include "store/batched_frames.h"
#include "store/file.h"
#include "store/read_snapshot.h"

namespace tova::reports {

namespace {

using accounts::forEachLoanRow;
using accounts::LoanKey;

constexpr const char* kCashSale = "CASH SALE";

// A loan whose status is none of the closed ones.
bool isLive(const rec::LOANS& loan) { return !statusIn(loan.STATUS.view(), kLoanOutOfBook); }

// The VAT arithmetic of the report's period columns, at the configured rate. A loan's
// balance is never worked out here: it is the loan account's, with LOA:VAT as stored.
struct Vat {
    double rate = 0;
    // A fee plus its VAT: A + ROUND(A x rate / 100).
    Cents feePlusVat(double a) const { return cents(a) + cents(vatOn(a, rate)); }
    // The VAT-exclusive value: ROUND(X / (rate + 100) x 100).
    Cents exclusive(Cents x) const { return cents(fromCents(x) / (rate + 100) * 100); }
    Cents exclusive(double x) const { return cents(x / (rate + 100) * 100); }
};

// The branch's short name; Found::NoRow when no branch row has the code, failed() when the
// read failed.
store::ReadStatus findBranch(store::Database& db, const std::string& code, std::string& shortName) {
    store::File<rec::BRANCH> branches(db);
    branches.clear();
    branches.rec.BRANCH_ID = code;
    store::ReadStatus st = branches.get(rec::BRANCH::Key::BY_BRANCHID);
    if (st.found() == store::Found::Row) shortName = branches.rec.SHORTNAME.str();
    return st;
}

// The branch's clients as the report reads them, by the branch key: the names the cash-sale
// tests and the period list's entries take, and the id their rows are read by.
void readClientFields(store::File<rec::CLIENT>& clients) {
    (void)clients.readFieldsByKey(rec::CLIENT::Key::BY_BRANCH_CODE,
                                  {"CLIENT_ID", "BRANCH_CODE", "SURNAME", "FIRSTNAME", "INITIALS"});
}

// --- Corrections -------------------------------------------------------------------------

// Whether the loan of this client loses its contracted interest: every loan of a client whose
// surname is "CASH SALE", and a loan with interest of a client whose first name is.
bool interestToZero(const rec::CLIENT& client, const rec::LOANS& loan) {
    if (client.SURNAME == kCashSale) return cents(loan.INTEREST_AMOUNT) != 0;
    return client.FIRSTNAME == kCashSale && loan.INTEREST_AMOUNT > 0;
}

// A life-insurance charge that the report deletes: "Insure", not dated on a 16th, on or
// before the end date and not an opening row.
bool strayInsurance(const rec::CSTAT& c, DayNumber end) {
    return c.TYPE == "Insure" && c.ZDATE <= end && c.ZDATE != accounts::cutOverDate() && dayOf(c.ZDATE) != 16;
}

std::string loanName(const rec::LOANS& loan) {
    return "Loan " + loan.CLIENT_ID.str() + " " + std::to_string(loan.LOAN_NO);
}

// Re-reads the loan in its own store transaction, lets `change` correct it and writes it when
// `change` says so.
store::Status correctLoan(store::Database& db, const rec::LOANS& key,
                          const std::function<store::Status(rec::LOANS&, bool&)>& change) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    store::File<rec::LOANS> loans(db);
    accounts::keyTo(loans, LoanKey::of(key));
    if (auto st = loans.get(rec::LOANS::Key::BY_CLIENT); !st) return st;
    bool write = false;
    if (auto st = change(loans.rec, write); !st) return st;
    if (write)
        if (auto st = loans.put(); !st) return st;
    return frame.commit();
}

store::Status zeroInterest(store::Database& db, const rec::CLIENT& client, const rec::LOANS& key) {
    return correctLoan(db, key, [&](rec::LOANS& loan, bool& write) {
        write = interestToZero(client, loan);
        if (write) loan.INTEREST_AMOUNT = 0;
        return store::Status::success();
    });
}

// Deletes the loan's stray life-insurance charges and re-totals the loan from the rows that
// remain (written when a total changed), all in one transaction.
store::Status removeStrayInsurance(store::Database& db, const rec::LOANS& key, DayNumber end) {
    return correctLoan(db, key, [&](rec::LOANS& loan, bool& write) {
        store::File<rec::CSTAT> charges(db);
        std::vector<std::int64_t> stray;
        auto st = forEachLoanRow(charges, rec::CSTAT::Key::BY_CLIENT, LoanKey::of(loan), [&](const rec::CSTAT& c) {
            if (strayInsurance(c, end)) stray.push_back(charges.rowId());
        });
        if (!st) return st;
        for (auto id : stray) {
            if (st = charges.reget(id); !st) return st;
            if (st = charges.del(); !st) return st;
        }
        accounts::LoanRows rows;
        if (st = accounts::readLoanRows(db, loan, rows); !st) return st;
        write = accounts::applyLoanRows(loan, rows);
        return store::Status::success();
    });
}

// --- Figures -----------------------------------------------------------------------------

// Every figure of the branch in one walk of its clients: each client's loans, transactions,
// statement charges and schedule are read once (ClientRows) and every step's figures are worked
// out from them: the debtors at both dates, the arrears, the period list's and the monthly
// charges' totals, and the sales, receipts and queries.
class FigureReader {
public:
    FigureReader(store::Database& db, const std::string& branch, DayNumber start, DayNumber end, DayNumber runDate,
                 double vatRate, Progress& progress)
        : branch_(branch), start_(start), end_(end), runDate_(runDate), vat_{vatRate}, progress_(progress),
          bar_(progress), clients_(db), rowReader_(db) {
        readClientFields(clients_);
    }

    bool read(ManagementFigures& f) {
        std::string shortName;
        const store::ReadStatus branchRead = findBranch(clients_.database(), branch_, shortName);
        if (branchRead.failed()) {
            error_ = branchRead;
            return false;
        }
        known_ = branchRead.found() == store::Found::Row;
        shortName_ = shortName;
        f.ADDRESS = "BRANCH   " + branch_ + "  " + shortName;
        // The debtors, arrears, list and monthly charges go through the branch row; all of them
        // are worked out client by client in the one walk below.
        if (known_)
            for (const char* text : {kOpeningStep, kClosingStep, kArrearsStep, kListStep, kChargesStep})
                progress_.status(shortName, text);
        progress_.status(shortName, kQueriesStep);
        bool announced = false;
        const ClientRowFiles files{true, known_, known_};
        bool stopped = false;
        auto walked = forEachBranchClient(clients_, branch_, [&](const rec::CLIENT& client) {
            if (!step()) {
                stopped = true;
                return store::Walk::Stop;
            }
            if (auto st = rowReader_.read(client, files, rows_); !st) {
                error_ = st;
                return store::Walk::Stop;
            }
            if (auto st = readSoldOnCredit(); !st) {
                error_ = st;
                return store::Walk::Stop;
            }
            if (!announced) {
                progress_.status(shortName, kSalesStep);
                announced = true;
            }
            if (known_) {
                debtors(client, f);
                arrears(f);
                listTotals(client);
                monthlyCharges(client);
                statementCharges();
            }
            if (!salesReceiptsQueries(f, client)) stopped = true;
            return stopped ? store::Walk::Stop : store::Walk::Next;
        }, [&](const std::vector<const rec::CLIENT*>& ahead) { rowReader_.expect(ahead, files); });
        // A walk cut short by a failed read is never the branch's figures.
        if (!walked) error_ = walked;
        if (stopped || !error_.ok()) return false;
        f.INT_TOT = list_.finance;
        f.INS_TOT = list_.insurance;
        f.OPT_TOT = list_.optional;
        const auto charges = charges_.totals();
        f.INT_MTH = cents(charges.finance);
        f.INS_MTH = cents(charges.life);
        f.OPT_MTH = cents(charges.optional);
        finalFigures(f);
        return true;
    }

    const store::Status& error() const { return error_; }

private:
    // One more record; false when the user stopped the run.
    bool step() { return bar_.step(); }

    // Whether each of the client's loans was sold on credit (soldOnCredit), in the order of
    // rows_.loans.
    store::Status readSoldOnCredit() {
        onCredit_.assign(rows_.loans.size(), false);
        for (std::size_t i = 0; i < rows_.loans.size(); ++i) {
            bool credit = false;
            store::FileFailure failure;
            if (!soldOnCredit(clients_.database(), rows_.loans[i], credit, failure)) return failure.status;
            onCredit_[i] = credit;
        }
        return store::Status::success();
    }
    bool onCredit(const rec::LOANS& loan) const { return onCredit_[static_cast<std::size_t>(&loan - rows_.loans.data())]; }

    // The client's debtors (cash-sale clients left out) as at the day before the period and
    // at its end: each live loan's balance as at the date, from the loan account, less the
    // lay-byes.
    void debtors(const rec::CLIENT& client, ManagementFigures& f) {
        if (client.FIRSTNAME == kCashSale || client.SURNAME == kCashSale) return;
        const DayNumber opening = start_ - 1;
        for (const auto& loan : rows_.loans) {
            const bool atOpening = loan.LOAN_DATE <= opening, atEnd = loan.LOAN_DATE <= end_;
            if (!isLive(loan) || (!atOpening && !atEnd)) continue;
            accounts::LoanRowsTally openingRows(loan, opening), endRows(loan, end_);
            rowsOfLoan(rows_.transactions, loan, loanTransactions_);
            // In key order, each with its place in the order posted (its row identity), as
            // the loan account reads a loan's rows: a reversal may be dated before its write-off.
            for (const auto* t : loanTransactions_) {
                const std::int64_t posted = rows_.transactionIds[static_cast<std::size_t>(t - rows_.transactions.data())];
                openingRows.see(*t, posted);
                endRows.see(*t, posted);
            }
            rowsOfLoan(rows_.charges, loan, loanCharges_);
            for (const auto* c : loanCharges_) {
                openingRows.see(*c);
                endRows.see(*c);
            }
            if (atOpening) f.OPEN_BAL += accounts::balanceOfRows(loan, openingRows.rows());
            if (atEnd) f.CLOS_BAL += accounts::balanceOfRows(loan, endRows.rows());
        }
        for (const auto& t : rows_.transactions) {
            if (!(t.TYPE == "LayBye") || statusIn(t.STATUS.view(), kLayByeOutOfDebtors)) continue;
            if (t.ZDATE <= opening) f.OPEN_BAL -= cents(t.CREDIT);
            if (t.ZDATE <= end_) f.CLOS_BAL -= cents(t.CREDIT);
        }
    }

    // The arrears of the client's live loans at the run.
    void arrears(ManagementFigures& f) {
        for (const auto& loan : rows_.loans) {
            if (!isLive(loan)) continue;
            accounts::LoanLedger ledger;
            rowsOfLoan(rows_.transactions, loan, loanTransactions_);
            for (const auto* t : loanTransactions_) ledger.refunds += accounts::refundCents(*t);
            const Cents balance = accounts::listBalanceCents(loan, ledger);
            if (loan.LOAN_DATE > end_) continue;
            Cents due = 0;
            rowsOfLoan(rows_.schedule, loan, loanSchedule_);
            for (const auto* s : loanSchedule_)
                if (s->ZDATE < runDate_) due += cents(s->AMOUNT) - cents(s->RECEIVED);
            due = std::max<Cents>(due, 0);
            // A loan from before the cut-over with charges since counts its whole balance.
            if (loan.LOAN_DATE < accounts::cutOverDate()) {
                rowsOfLoan(rows_.charges, loan, loanCharges_);
                for (const auto* c : loanCharges_)
                    if (c->ZDATE <= end_ && c->ZDATE != accounts::cutOverDate()) due = balance;
            }
            if (balance != 0) f.ARREARS += due;
        }
    }

    // The finance, insurance and optional-insurance columns of the client's entries in the
    // period transaction list (management variant).
    void listTotals(const rec::CLIENT& client) {
        auto add = [&](const PeriodEntry& e) {
            list_.finance += cents(e.finance);
            list_.insurance += cents(e.insurance);
            list_.optional += cents(e.optIns);
        };
        constexpr auto variant = PeriodVariant::Management;
        for (const auto& t : rows_.transactions)
            if (auto e = clientRowEntry(t, client, shortName_, variant, start_, end_)) add(*e);
        for (const auto& loan : rows_.loans) {
            if (loan.STATUS == "DEL") continue;
            const bool credit = onCredit(loan);
            if (auto e = cashSaleEntry(loan, credit, client, shortName_, variant, start_, end_)) add(*e);
            rowsOfLoan(rows_.transactions, loan, loanTransactions_);
            for (const auto* t : loanTransactions_)
                if (auto e = loanRowEntry(*t, loan, credit, client, shortName_, variant, start_, end_)) add(*e);
        }
    }

    // The client's finance, life and optional insurance charges posted in the period.
    void monthlyCharges(const rec::CLIENT& client) {
        for (const auto& c : rows_.charges)
            if (auto e = chargeEntry(c, client, shortName_, start_, end_)) charges_.add(*e);
    }

    // The period's charges on the statements of the client's loans, by the charge kind the loan
    // account gives them (finance takes "Int", "Interest" and "Mth Fee" and the other types it
    // counts as finance), opening rows skipped: what the loans' balances grew by in the period,
    // so the summary's debits move the debtors as the balances do.
    void statementCharges() {
        for (const auto& loan : rows_.loans) {
            rowsOfLoan(rows_.charges, loan, loanCharges_);
            for (const auto* c : loanCharges_) {
                if (!withinPeriod(c->ZDATE, start_, end_) || c->ZDATE == accounts::cutOverDate()) continue;
                switch (accounts::chargeKind(*c, loan)) {
                    case accounts::Part::Insurance: statement_.life += cents(c->DEBIT); break;
                    case accounts::Part::OptIns: statement_.optional += cents(c->DEBIT); break;
                    default: statement_.finance += cents(c->DEBIT); break;
                }
            }
        }
    }

    // A write-off or discount row grows its kind's components when its credit is above zero
    // and shrinks them otherwise. A reversal row (credit 0, the debit the reversed credit)
    // carries the reversed row's components negated, so that the pair nets to zero: it shrinks
    // the components by their size, where taking off the negated amounts would count the
    // reversed query twice instead of undoing it.
    void addQuery(QueryKind& kind, const rec::TRANSACT& t) {
        const bool grows = t.CREDIT > 0;
        const auto take = [grows](Cents& component, Cents amount) {
            component += grows ? amount : -std::abs(amount);
        };
        take(kind.INIT, vat_.feePlusVat(t.INIT_FEE));
        take(kind.HAND, vat_.feePlusVat(t.HAND_FEE));
        take(kind.INT, cents(t.FINANCE));
        take(kind.INS, cents(t.INSURANCE));
        take(kind.OPT, cents(t.OPT_INS));
    }

    QueryKind* writeOffKind(ManagementFigures& f, std::string_view status) {
        if (status == "BAD") return &f.BAD;
        if (status == "REP") return &f.REP;
        if (status == "SBX") return &f.SMA;
        if (status == "XOF") return &f.XOFF;
        return nullptr;
    }

    // One of the loan's transactions of the period; `next` is the row after it in key order
    // (none after the loan's last).
    void classify(ManagementFigures& f, const rec::CLIENT& client, const rec::LOANS& loan, const rec::TRANSACT& t,
                  const rec::TRANSACT* next) {
        const auto type = t.TYPE.view();
        const auto status = t.STATUS.view();
        if (type == "Payment") {
            if (QueryKind* kind = writeOffKind(f, status)) {
                // A write-off counts only with its "Admin" row after it.
                if (next && next->TYPE == "Admin") addQuery(*kind, t);
                return;
            }
        }
        if (type == "Sales" && status == "CV") {
            if (t.CREDIT > 0) {
                f.OTH_DEB1 += cents(t.CREDIT);
                f.OTH_DEB2 += cents(t.CREDIT) - cents(t.VAT_AMOUNT);
            } else {
                f.OTH_DEB1 -= cents(t.DEBIT);
                f.OTH_DEB2 -= cents(t.DEBIT) - cents(t.VAT_AMOUNT);
            }
            return;
        }
        if (type == "Sales" && status == "DIS") {
            addQuery(f.DIS, t);
            return;
        }
        if (t.HIDDEN == 1) return;
        if (type == "Loan") {
            f.INIT_DEB1 += vat_.feePlusVat(t.INIT_FEE);
            f.HAND_DEB1 += vat_.feePlusVat(t.HAND_FEE);
        } else if (type == "Payment") {
            const bool instalment = onCredit(loan) && client.SURNAME != kCashSale;
            (instalment ? f.INST_CRED1 : f.CASH_CRED1) += cents(t.CREDIT);
        }
    }

    // The client's sales, receipts and queries of the period.
    bool salesReceiptsQueries(ManagementFigures& f, const rec::CLIENT& client) {
        for (const auto& t : rows_.transactions)
            if (withinPeriod(t.ZDATE, start_, end_) && t.STATUS.view().empty()) {
                if (t.TYPE == "LayBye") f.LAY_CRED1 += cents(t.CREDIT);
                else if (t.TYPE == "Deposit") f.DEP_CRED1 += cents(t.CREDIT);
            }
        for (const auto& loan : rows_.loans) {
            if (!step()) return false;
            const bool cashSale = !onCredit(loan) || client.SURNAME == kCashSale || client.FIRSTNAME == kCashSale;
            if (withinPeriod(loan.LOAN_DATE, start_, end_)) {
                if (loan.STATUS == "DEL") continue;
                if (cashSale) {
                    f.CAS_DEB1 += cents(loan.PURCHASE) - cents(loan.DISCOUNT);
                    f.CAS_DEB2 += vat_.exclusive(loan.PURCHASE);
                } else {
                    f.SELL_DEB1 += cents(loan.PURCHASE);
                    f.SELL_DEB2 += vat_.exclusive(loan.PURCHASE);
                }
            }
            rowsOfLoan(rows_.transactions, loan, loanTransactions_);
            const auto& rows = loanTransactions_;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const auto& t = *rows[i];
                if (!withinPeriod(t.ZDATE, start_, end_) || t.STATUS == "DEL") continue;
                classify(f, client, loan, t, i + 1 < rows.size() ? rows[i + 1] : nullptr);
            }
        }
        return true;
    }

    void finalFigures(ManagementFigures& f) {
        QueryKind* kinds[] = {&f.REP, &f.BAD, &f.XOFF, &f.SMA, &f.DIS, &f.CPI, &f.OTH};
        for (auto* k : kinds) k->DEB1 = k->INIT + k->HAND + k->INT + k->INS + k->OPT;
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
        // The period's charges are those on the loans' statements; the queries come off them.
        f.INT_DEB1 = statement_.finance;
        f.INS_DEB1 = statement_.life;
        f.OPT_DEB1 = statement_.optional;
        f.INIT_DEB1 -= f.SUB3;
        f.HAND_DEB1 -= f.SUB4;
        f.INT_DEB1 -= f.SUB5;
        f.INS_DEB1 -= f.SUB6;
        f.OPT_DEB1 -= f.SUB7;
        f.SALES_DEB1 = f.SELL_DEB1 + f.CAS_DEB1 + f.OTH_DEB1 - f.REP.DEB1 - f.BAD.DEB1 - f.XOFF.DEB1 - f.SMA.DEB1 -
                       f.DIS.DEB1 - f.CPI.DEB1;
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
        f.VAT_DEB2 = f.SUB11 - f.SALES_DEB2 - f.INIT_DEB2 - f.HAND_DEB2 - f.INT_DEB2 - f.INS_DEB2 - f.OPT_DEB2 -
                     f.QUE_DEB2;
        f.SUB12 = f.DEP_CRED1 + f.LAY_CRED1 + f.INST_CRED1 + f.CASH_CRED1 + f.SUB9;
        // No percentage of nothing.
        f.ARR_PERC = f.CLOS_BAL == 0 ? 0.0 : static_cast<double>(f.ARREARS) / static_cast<double>(f.CLOS_BAL) * 100;
    }

    store::Status error_ = store::Status::success();
    const std::string& branch_;
    DayNumber start_, end_, runDate_;
    Vat vat_;
    Progress& progress_;
    BusyBar bar_;
    bool known_ = false;
    std::string shortName_;
    store::File<rec::CLIENT> clients_;
    ClientRowReader rowReader_;
    ClientRows rows_;                                    // the client in hand
    std::vector<const rec::TRANSACT*> loanTransactions_;  // of one of its loans
    std::vector<const rec::CSTAT*> loanCharges_;
    std::vector<const rec::SCHEDULE*> loanSchedule_;
    std::vector<bool> onCredit_;                          // of rows_.loans (readSoldOnCredit)
    struct { Cents finance = 0, insurance = 0, optional = 0; } list_;  // the period list's columns
    ChargeKindSums charges_;                                            // the monthly charges
    struct { Cents finance = 0, life = 0, optional = 0; } statement_;  // the statements' charges
};

}  // namespace

bool correctManagementData(store::Database& db, const std::string& branch, DayNumber end, Progress& progress,
                           std::vector<std::string>& failures, store::Status* readError) {
    BusyBar bar(progress);
    std::string shortName;
    const store::ReadStatus branchRead = findBranch(db, branch, shortName);
    if (branchRead.failed()) {
        if (readError) *readError = branchRead;
        else failures.push_back("Corrections: " + branchRead.text);
        return true;
    }
    const bool known = branchRead.found() == store::Found::Row;
    progress.status(shortName, kQueriesStep);
    // The search for what to correct reads one moment between the corrections' batches; each
    // correction re-reads its loan in its own frame. The figures are read afterwards, under a
    // snapshot of their own on the same connection, whose page cache the search filled.
    store::ReadSnapshot snapshot(db, store::ReadSnapshot::Use::ReadsBetweenFrames);
    store::File<rec::CLIENT> clients(db);
    readClientFields(clients);
    ClientRowReader reader(db);
    ClientRows rows;
    std::vector<const rec::CSTAT*> loanCharges;
    // Each correction keeps its own frame, nested in batches that land after a few hundred
    // corrections or 50 ms of holding the writer lock; those made before a stop land too.
    store::BatchedFrames batch(db);
    auto inBatch = [&](auto correct) {
        if (auto st = batch.beginUnit(); !st) failures.push_back("Corrections: " + st.text);
        correct();
        if (auto st = batch.endUnit(); !st) failures.push_back("Corrections: " + st.text);
    };
    bool stopped = false;
    store::Status read;
    auto walked = forEachBranchClient(clients, branch, [&](const rec::CLIENT& client) {
        if (!bar.step()) {
            stopped = true;
            return store::Walk::Stop;
        }
        // Few clients need a correction: the reading between them does not keep the lock.
        if (auto st = batch.landIfDue(); !st) failures.push_back("Corrections: " + st.text);
        // The client's loans and charges, each read once.
        if (auto st = reader.read(client, {.charges = known}, rows); !st) {
            read = st;
            return store::Walk::Stop;
        }
        for (const auto& loan : rows.loans) {
            if (interestToZero(client, loan))
                inBatch([&] {
                    if (auto st = zeroInterest(db, client, loan); !st)
                        failures.push_back(loanName(loan) + " (interest of a cash sale): " + st.text);
                });
            // The arrears go through the branch row: only its live loans of the period lose
            // their stray charges.
            if (!known || !isLive(loan) || loan.LOAN_DATE > end) continue;
            rowsOfLoan(rows.charges, loan, loanCharges);
            if (std::any_of(loanCharges.begin(), loanCharges.end(), [&](auto* c) { return strayInsurance(*c, end); }))
                inBatch([&] {
                    if (auto st = removeStrayInsurance(db, loan, end); !st)
                        failures.push_back(loanName(loan) + " (life insurance not dated on a 16th): " + st.text);
                });
        }
        return store::Walk::Next;
    }, [&](const std::vector<const rec::CLIENT*>& ahead) { reader.expect(ahead, {.charges = known}); });
    if (auto st = batch.finish(); !st) failures.push_back("Corrections: " + st.text);
    // A read that failed ends the corrections there: the figures are not worked out from a
    // book only partly corrected.
    if (!walked) read = walked;
    if (!read.ok()) {
        if (readError) *readError = read;
        else failures.push_back("Corrections: " + read.text);
    }
    return !stopped;
}

std::optional<ManagementFigures> computeManagementFigures(store::Database& db, const std::string& branch,
                                                          DayNumber start, DayNumber end, DayNumber runDate,
                                                          double vatRate, Progress& progress, store::Status& error) {
    // The figures of one moment; nothing is written while they are read.
    store::ReadSnapshot snapshot(db, store::ReadSnapshot::Use::ReadsOnly);
    ManagementFigures f;
    FigureReader reader(db, branch, start, end, runDate, vatRate, progress);
    const bool done = reader.read(f);
    error = reader.error();
    if (!done || !error.ok()) return std::nullopt;
    return f;
}

ManagementRun runManagementReport(store::Database& db, Session& session, Progress& progress) {
    ManagementRun result;
    const DayNumber runDate = session.today();
    const ClockCount runTime = session.clock();
    // The figures are worked out at the configured VAT rate: without it there is no report.
    rec::CONFIG config;
    if (auto st = core::readConfig(db, config); st.failed()) {
        result.readError = st.text;
        return result;
    }
    session.VAT_RATE = config.VATRATE;
    store::Status error;
    if (!correctManagementData(db, session.BRANCH, session.END_DATE, progress, result.failures, &error)) return result;
    if (!error.ok()) {
        result.readError = error.text;
        return result;
    }
    auto figures = computeManagementFigures(db, session.BRANCH, session.START_DATE, session.END_DATE, runDate,
                                            session.VAT_RATE, progress, error);
    if (!error.ok()) result.readError = error.text;
    if (!figures) return result;
    result.pages = managementReportPage(*figures, session, config, runDate, runTime, session.START_DATE,
                                        session.END_DATE);
    return result;
}

}  // namespace tova::reports
