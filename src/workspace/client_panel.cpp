#include "workspace/client_panel.h"

#include <vector>

#include "accounts/loan_account.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "platform/held_messages.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/file_failure.h"
#include "store/walk.h"

namespace tova::workspace {

namespace {

using store::File;

// Steps through the client's loans (every loan type) in Loa:By_Client order; the failed read's
// status when the walk could not read to the end of the client's loans.
template <class Fn>
store::Status forEachLoan(store::Database& db, const std::string& clientId, Fn fn) {
    File<rec::LOANS> loans(db);
    loans.clear();
    loans.rec.CLIENT_ID = clientId;
    return store::forEachInRange(loans, rec::LOANS::Key::BY_CLIENT, 1, fn);
}

bool live(const rec::LOANS& loan) { return !(loan.STATUS == "DEL") && !(loan.STATUS == "BAD"); }

// Reads a row again by its key, changes it and writes it in a transaction; the file-error
// report when the store refuses.
template <class R, class Change>
void repair(store::Database& db, Prompter& prompter, const R& key, typename R::Key k, Change change) {
    File<R> file(db);
    HeldMessages told(prompter);   // told once the frame has been rolled back
    store::Transaction frame(db);
    store::Status st = frame.status();
    if (st) {
        file.rec = key;
        st = file.get(k);
    }
    if (st) {
        change(file.rec);
        st = file.put();
    }
    if (st) st = frame.commit();
    if (!st) store::reportFileError(told, R::def().label, st);
}

// Marks every instalment of a paid-up loan received. A schedule that cannot be read to its end
// is left as it is, and the failed read is kept in `failure` for the panel to tell.
void markPaidUpSchedule(store::Database& db, Prompter& prompter, const rec::LOANS& loan, store::FileFailure& failure) {
    std::vector<std::int64_t> rows;
    File<rec::SCHEDULE> sched(db);
    sched.clear();
    sched.rec.CLIENT_ID = loan.CLIENT_ID;
    sched.rec.LOAN_NO = loan.LOAN_NO;
    sched.rec.LOAN_TYPE = loan.LOAN_TYPE;
    auto walked = store::forEachInRange(sched, rec::SCHEDULE::Key::BY_CLIENT, 3, [&](const rec::SCHEDULE& s) {
        if (cents(s.RECEIVED) != cents(s.AMOUNT)) rows.push_back(sched.rowId());
    });
    if (!failure.set("SCHEDULE", walked) || rows.empty()) return;
    HeldMessages told(prompter);   // told once the frame has been rolled back
    store::Transaction frame(db);
    store::Status st = frame.status();
    for (auto id : rows) {
        if (!st) break;
        st = sched.reget(id);
        if (!st) break;
        sched.rec.RECEIVED = sched.rec.AMOUNT;
        st = sched.put();
    }
    if (st) st = frame.commit();
    if (!st) store::reportFileError(told, "SCHEDULE", st);
}

// The loan account's ledger of the loan's own rows: the payments that count, the refunds net
// of their reversals and a standing write-off; the failed read's status when the rows cannot
// be read (the ledger then is not the loan's).
store::Status readLedger(store::Database& db, const rec::LOANS& loan, accounts::LoanLedger& ledger) {
    ledger = {};
    return accounts::readLoanLedger(db, loan, ledger);
}

}  // namespace

int ageOn(DayNumber born, DayNumber day) {
    if (born <= 0) return 0;
    int age = yearOf(day) - yearOf(born);
    if (monthOf(day) < monthOf(born) || (monthOf(day) == monthOf(born) && dayOf(day) < dayOf(born))) --age;
    return age;
}

core::Result<double> Compute_Client_Balance(store::Database& db, const std::string& clientId, Workspace workspace) {
    std::int64_t total = 0;
    auto st = forEachLoan(db, clientId, [&](const rec::LOANS& loan) {
        bool counts = workspace == Workspace::Full ? loan.STATUS.view().empty() : !(loan.STATUS == "DEL");
        if (!counts) return store::Status::success();
        accounts::LoanLedger ledger;
        auto read = readLedger(db, loan, ledger);
        if (read) total += accounts::listBalanceCents(loan, ledger);
        return read;
    });
    if (!st) return core::Result<double>::failed(st);
    return core::Result<double>::done(static_cast<double>(total) / 100.0);
}

ClientPanel Refresh_Client_Panel(store::Database& db, Session& session, Prompter& prompter,
                                 const rec::CLIENT& client, Workspace workspace) {
    ClientPanel panel;
    const std::string id = client.CLIENT_ID.str();
    // The first read that failed: told once at the end; the figures it would have given are
    // left out (no balance rather than a wrong one).
    store::FileFailure failure;

    // 1. Employer warning.
    if (!client.EMPLOYER.view().empty()) {
        File<rec::EMPLOYER> emp(db);
        emp.clear();
        emp.rec.NAME = client.EMPLOYER;
        store::ReadStatus read = emp.get(rec::EMPLOYER::Key::BY_NAME);
        if (read.failed()) failure.set("EMPLOYER", read);
        else if (read && emp.rec.STATUS == "High Risk") panel.employerWarning = "High Risk Emp";
    }
    // 2. A black-listed client gets no quotation unless re-activated.
    panel.issueQuotationEnabled = !(client.BLACKLISTED != 0 && !(client.EXTRA1 == "Reactivated"));

    // 3. Insurance ends at 65.
    if (client.INSURANCE == 1 && client.ZDOB > 0 && ageOn(client.ZDOB, session.today()) >= 65) {
        repair<rec::CLIENT>(db, prompter, client, rec::CLIENT::Key::BY_CLIENT, [](rec::CLIENT& c) {
            c.INSURANCE = 0;
            c.SENT = 0;
        });
    }

    // 4. Balance.
    if (auto balance = Compute_Client_Balance(db, id, workspace))
        panel.balance = balance.value();
    else
        failure.set("LOANS", balance.status());

    // 5-7. Paid-up schedules, the existing commitment and the next payment.
    std::vector<rec::LOANS> loans;
    bool loansRead = failure.set("LOANS", forEachLoan(db, id, [&](const rec::LOANS& loan) { loans.push_back(loan); }));
    if (!loansRead) loans.clear();
    for (const auto& loan : loans) {
        if (!live(loan)) continue;
        std::int64_t total = accounts::contractTotals(loan).sum();
        std::int64_t repaid = std::min(cents(loan.AMOUNT_REPAID), total);
        if (repaid == total) markPaidUpSchedule(db, prompter, loan, failure);
    }

    std::int64_t balst = 0;
    int lastLive = 0;
    int badLoan = -1;
    for (auto& loan : loans) {
        if (loan.STATUS == "BAD") badLoan = loan.LOAN_NO;
        if (!live(loan)) continue;
        accounts::LoanLedger ledger;
        if (!failure.set("TRANSACT", readLedger(db, loan, ledger))) {
            loansRead = false;
            break;
        }
        if (cents(loan.AMOUNT_REPAID) == 0 && ledger.repaid != 0) {
            const double paid = fromCents(ledger.repaid);
            repair<rec::LOANS>(db, prompter, loan, rec::LOANS::Key::BY_CLIENT,
                               [paid](rec::LOANS& l) { l.AMOUNT_REPAID = paid; });
            loan.AMOUNT_REPAID = paid;
        }
        balst += accounts::listBalanceCents(loan, ledger);
        panel.ledgers[{loan.LOAN_NO, loan.LOAN_TYPE.str()}] = ledger;
        lastLive = loan.LOAN_NO;
    }
    session.BALST = loansRead ? static_cast<double>(balst) / 100.0 : 0.0;

    if (lastLive > 0) {
        File<rec::SCHEDULE> sched(db);
        for (int n = lastLive; n < lastLive + 16 && panel.nextPayment == 0; ++n) {
            if (n == badLoan) continue;
            sched.clear();
            sched.rec.CLIENT_ID = id;
            sched.rec.LOAN_NO = static_cast<std::int16_t>(n);
            sched.rec.LOAN_TYPE = kShortTerm;
            auto walked = store::forEachInRange(sched, rec::SCHEDULE::Key::BY_CLIENT, 3, [&](const rec::SCHEDULE& s) {
                if (cents(s.RECEIVED + 1.0) >= cents(s.AMOUNT)) return store::Walk::Next;
                panel.nextPayment = s.ZDATE;
                return store::Walk::Stop;
            });
            if (!failure.set("SCHEDULE", walked)) break;
        }
    }
    panel.overdue = panel.nextPayment != 0 && panel.nextPayment < session.today();
    if (failure.failed()) {
        panel.balance.reset();
        store::reportFileError(prompter, failure.file, failure.status);
    }
    return panel;
}

store::Status Count_Client_Loans(store::Database& db, Session& session) {
    session.LOAN_COUNT = 1;
    return forEachLoan(db, session.CLIENT_ID, [&](const rec::LOANS& loan) {
        if (!(loan.STATUS == "DEL")) ++session.LOAN_COUNT;
        session.LAST_LOAN_NO = loan.LOAN_NO;
        session.LAST_INT_RATE = loan.INTEREST_RATE;
        session.LAST_LOAN_DATE = loan.LOAN_DATE;
    });
}

}  // namespace tova::workspace
