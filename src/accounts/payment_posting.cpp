#include "accounts/payment_posting.h"

#include <algorithm>
#include <vector>

#include "accounts/payment_bureau.h"
#include "accounts/loan_rows.h"
#include "accounts/payment_split.h"
#include "accounts/receipt.h"
#include "bureau/bureau_login.h"
#include "core/config_row.h"
#include "dictionary/file_def.h"
#include "dictionary/money.h"
#include "dictionary/zunique.h"
#include "origination/schedule_laying.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/stamped_add.h"

namespace tova::accounts {
namespace {

// Why a posting stopped: a refusal to show, or a failed write.
struct Stop {
    std::optional<Message> refusal;
    std::string file;
    store::Status status;
    bool stopped() const { return refusal || !file.empty(); }
};

bool fail(Stop& stop, const std::string& file, const store::Status& st) {
    stop.file = file;
    stop.status = st;
    return false;
}

// The loan's instalments walked by the posting: every row is read, changed in memory and
// put back only when the walk touched it.
bool walkSchedule(store::Database& db, const Session& s, PaymentPath path, double credit, Stop& stop,
                  std::int32_t& largestPassed) {
    store::File<rec::SCHEDULE> schedule(db);
    std::vector<std::int64_t> ids;
    std::vector<origination::LaidInstalment> rows;
    std::vector<double> amounts;
    auto st = forEachLoanRow(schedule, rec::SCHEDULE::Key::BY_CLIENT, LoanKey::shortTerm(s), [&](const rec::SCHEDULE& r) {
        ids.push_back(schedule.rowId());
        rows.push_back({r.AMOUNT, r.RECEIVED});
        amounts.push_back(r.AMOUNT);
    });
    if (!st) return fail(stop, schedule.label(), st);
    if (path == PaymentPath::Settled) {
        for (auto& r : rows) {
            if (cents(r.received) != cents(r.amount) || r.received != r.amount) {
                r.received = r.amount;
                r.touched = true;
            }
        }
    } else {
        origination::layPayment(rows, path == PaymentPath::WrittenOff ? 0.0 : credit);
    }
    if (path == PaymentPath::WrittenOff) {
        // The largest instalment among those the walk passed, up to the one it stamped.
        double largest = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            largest = std::max(largest, amounts[i]);
            if (rows[i].touched) break;
        }
        largestPassed = static_cast<std::int32_t>(roundRand(largest));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].touched) continue;
        if (auto st = schedule.reget(ids[i]); !st) return fail(stop, schedule.label(), st);
        schedule.rec.RECEIVED = rows[i].received;
        schedule.rec.PAID_DATE = s.END_DATE;
        if (path != PaymentPath::Settled) schedule.rec.SENT = 0;
        if (auto st = schedule.put(); !st) return fail(stop, schedule.label(), st);
    }
    return true;
}

// The client's funeral policy follows the loan it covers: inactive once settled, active
// while it is being paid.
bool updateFuneralPolicy(store::Database& db, const Session& s, bool active, Stop& stop) {
    store::File<rec::UNITY> unity(db);
    unity.clear();
    unity.rec.CLIENT_ID = s.CLIENT_ID;
    auto st = unity.get(rec::UNITY::Key::BY_CLIENT);
    if (st.code == store::Err::NotFound) return true;
    if (!st) return fail(stop, unity.label(), st);
    if (unity.rec.LOAN_NO != s.LOAN_NO) return true;
    unity.rec.XACTIVE = active ? 1 : 0;
    unity.rec.DATEPAID = s.END_DATE;
    if (auto put = unity.put(); !put) return fail(stop, unity.label(), put);
    return true;
}

// The payment's stamp: the payment date's digits and a clock count, past every stamp the
// branch already holds in TRANSACT or PAID (the row and its paid copy take it).
bool stampPayment(store::Database& db, Session& s, rec::TRANSACT& t, Stop& stop) {
    store::File<rec::TRANSACT> tra(db);
    store::File<rec::PAID> paid(db);
    tra.clear();
    paid.clear();
    tra.rec.BRANCH_ID = t.BRANCH_ID.view();
    paid.rec.BRANCH_ID = t.BRANCH_ID.view();
    ZuniqueStamp stamp{t.ZDATE, s.stamps->nextStamp().clock};
    if (auto st = store::passTakenStamps({&tra, &paid}, "ZUNIQUE", stamp); !st) return fail(stop, tra.label(), st);
    t.ZUNIQUE = stamp.text().substr(0, 14);
    return true;
}

void copyToPaid(const rec::TRANSACT& t, rec::PAID& p) {
    p = rec::PAID{};
    dict::copyByName(rec::TRANSACT::def(), &t, rec::PAID::def(), &p);
}

bool post(PaymentServices& sv, PaymentDraft& d, Stop& stop, PaymentPath& taken) {
    auto& db = sv.db;
    auto& s = sv.session;
    rec::TRANSACT t = d.row;
    const std::int64_t credit = cents(t.CREDIT);

    store::File<rec::LOANS> loans(db);
    keyTo(loans, LoanKey::shortTerm(s));
    if (auto st = loans.get(rec::LOANS::Key::BY_CLIENT); !st) return fail(stop, loans.label(), st);
    auto& loan = loans.rec;
    // The figures came from the loan as it stood when the form opened; a payment posted
    // meanwhile by another station would make them wrong.
    if (!d.loanFound || cents(loan.AMOUNT_REPAID) != cents(d.repaidSeen) || !(loan.STATUS == d.statusSeen)) {
        stop.refusal = store::formErrorMessage(rec::TRANSACT::def(), store::FormAction::Insert,
                                               store::Status::error(store::Err::Changed));
        return false;
    }

    // The VAT rate splits the payment: a configuration row that could not be read stops the
    // posting (an empty file, which the start-up refuses, splits with no VAT as before).
    rec::CONFIG config;
    if (auto st = core::readConfig(db, config); st.failed()) return fail(stop, rec::CONFIG::def().label, st);
    const double vatRate = config.VATRATE;

    const PaymentPath path = paymentPath(loan, credit, d.figures);
    taken = path;
    Components parts;
    if (path != PaymentPath::WrittenOff) parts = splitPayment(credit, loan, d.figures.outstanding, vatRate);
    setPaymentParts(t, parts);

    // The loan.
    loan.DATE_REPAID = s.END_DATE;
    loan.AMOUNT_REPAID = fromCents(cents(loan.AMOUNT_REPAID) + credit);
    loan.SENT = 0;
    if (path == PaymentPath::Settled) {
        const Components charged = chargedToDate(loan);
        loan.VAT = vatRate > 0 ? loan.VAT : 0.0;
        if (credit == d.figures.settlement) {
            // Paid in full: the loan now asks exactly what was charged to date (the
            // monthly fees charged are inside the interest total).
            loan.INTEREST_AMOUNT = fromCents(charged[Part::Finance]);
            loan.MTH_FEE = 0;
        }
        loan.INSURANCE_AMOUNT = fromCents(charged[Part::Insurance]);
        loan.OPT_INS = fromCents(charged[Part::OptIns]);
    }
    if (auto st = loans.put(); !st) return fail(stop, loans.label(), st);

    if (path != PaymentPath::WrittenOff && !updateFuneralPolicy(db, s, path == PaymentPath::Partial, stop)) return false;
    std::int32_t largest = 0;
    if (!walkSchedule(db, s, path, t.CREDIT, stop, largest)) return false;

    // The row itself.
    if (t.REMARKS.blank()) t.REMARKS = std::string(clip(s.CLIENT_ID)) + " - " + std::to_string(s.LOAN_NO);
    if (path == PaymentPath::WrittenOff) t.STATUS = "REC";
    t.X_DATE = s.END_DATE;
    t.X_TIME = s.clock();
    t.X_ID = s.LOGPROG.substr(0, 10);
    t.SENT = 0;
    if (!stampPayment(db, s, t, stop)) return false;

    store::File<rec::PAID> paid(db);
    copyToPaid(t, paid.rec);
    if (auto st = paid.add(); !st) return fail(stop, paid.label(), st);

    // The bureau's rows.
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = s.CLIENT_ID;
    if (auto st = clients.get(rec::CLIENT::Key::BY_CLIENT); !st && st.code != store::Err::NotFound)
        return fail(stop, clients.label(), st);
    bureau::BureauLogin login = bureau::readBureauLogin(db, sv.pinKey);
    if (!login.read.ok()) return fail(stop, rec::MLCB::def().label, login.read);
    PaymentBureauFacts facts{t,
                             loan,
                             clients.rec,
                             closesLoan(credit, d.figures),
                             path == PaymentPath::WrittenOff ? largest : 0,
                             login.branchCode,
                             login.password.reveal().substr(0, 4),
                             std::nullopt};
    // A payment taken while written off: the bureau is sent the loan's charges before its
    // write-off and what it owes once this payment (not yet among its rows) is taken.
    if (path == PaymentPath::WrittenOff) {
        if (auto st = writtenOffFigures(db, loan, facts.writtenOff); !st) return fail(stop, "TRANSACT", st);
        if (facts.writtenOff) facts.writtenOff->owed = owedAfterReceipt(facts.writtenOff->owed, credit);
    }
    std::string failedFile;
    if (auto st = queuePaymentRecords(db, s, facts, failedFile); !st) return fail(stop, failedFile, st);

    store::File<rec::TRANSACT> tra(db);
    tra.rec = t;
    if (auto st = tra.add(); !st) return fail(stop, tra.label(), st);
    d.row = t;
    return true;
}

}  // namespace

bool closesLoan(std::int64_t credit, const LoanFigures& f) { return credit == f.settlement || credit >= f.amountLeft; }

PaymentPath paymentPath(const rec::LOANS& loan, std::int64_t credit, const LoanFigures& f) {
    if (isWriteOffCode(loan.STATUS.view())) return PaymentPath::WrittenOff;
    return closesLoan(credit, f) ? PaymentPath::Settled : PaymentPath::Partial;
}

core::Result<PaymentPath> acceptPayment(PaymentServices& sv, PaymentDraft& d) {
    auto& s = sv.session;
    s.CANCELLED = false;
    const std::int64_t credit = creditCents(d.row.CREDIT);
    if (auto refusal = checkPaymentAmount(credit, d.figures, true)) {
        if (credit == 0) s.CANCELLED = true;
        sv.prompter.ask({"Payment Error", *refusal, Icon::Stop, {"&OK"}, 1});
        return core::Result<PaymentPath>::refused();
    }

    Stop stop;
    PaymentPath path = PaymentPath::Partial;
    {
        store::Transaction frame(sv.db);
        if (!frame.ok()) {
            fail(stop, "TRANSACT", frame.status());
        } else if (post(sv, d, stop, path)) {
            if (auto st = frame.commit(); !st) fail(stop, "TRANSACT", st);
        }
    }  // a frame left without its commit takes every row back
    if (stop.refusal) {
        sv.prompter.ask(*stop.refusal);
        return core::Result<PaymentPath>::refused();
    }
    if (!stop.file.empty()) {
        store::reportFileError(sv.prompter, stop.file, stop.status);
        return core::Result<PaymentPath>::failed(stop.status);
    }

    s.LAST_TRAN_DATE = d.row.X_DATE;
    s.LAST_TRAN_TIME = d.row.X_TIME;
    // Money.ini remembers the account paid into; a failed write loses only that default.
    (void)sv.money.set("Contract", "Print", d.contractPrint);
    (void)sv.money.set("HowRepay", "Source", d.row.ACCOUNT.view());
    (void)sv.money.set("BankName", "Source", s.EMP_NAME);
    (void)sv.money.set("BankAcc", "Source", "");
    // The payment has landed whatever the receipt does: a receipt whose rows could not be read
    // has shown the file-error report and printed nothing.
    if (s.PRINT_RECEIPT) (void)Print_Receipt(sv.db, s, sv.prompter, sv.output, d.row);
    return core::Result<PaymentPath>::done(path);
}

}  // namespace tova::accounts
