#include "accounts/payment_entry.h"

#include <algorithm>
#include <limits>

#include "accounts/loan_rows.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "store/file.h"
#include "store/file_failure.h"

namespace tova::accounts {

namespace {

// The proposal, or the failed read of the schedule or the loan in `read` (and 0.00: a part
// of the arrears read before the failure is not the arrears).
std::int64_t proposal(store::Database& db, const Session& session, const LoanFigures& figures, store::FileFailure& read) {
    std::int64_t sum = 0;
    bool nextTaken = false;
    store::File<rec::SCHEDULE> schedule(db);
    const auto walked = forEachLoanRow(schedule, rec::SCHEDULE::Key::BY_CLIENT, LoanKey::shortTerm(session),
                                       [&](const rec::SCHEDULE& s) {
                                           const std::int64_t unpaid = cents(s.AMOUNT) - cents(s.RECEIVED);
                                           if (unpaid <= 0) return;
                                           if (s.ZDATE < session.END_DATE) {
                                               sum += unpaid;
                                           } else if (!nextTaken) {
                                               sum += unpaid;
                                               nextTaken = true;
                                           }
                                       });
    if (!read.set(schedule.label(), walked)) return 0;
    if (sum > figures.amountLeft) sum = figures.amountLeft;
    const std::int64_t cap = figures.amountLeft > figures.settlement ? figures.settlement : figures.amountLeft;
    std::int64_t credit = sum < cap ? sum : cap;

    store::File<rec::LOANS> loans(db);
    keyTo(loans, LoanKey::shortTerm(session));
    const auto got = loans.get(rec::LOANS::Key::BY_CLIENT);
    if (got.failed()) {
        read.set(loans.label(), got);
        return 0;
    }
    if (got.found() == store::Found::Row && loans.rec.STATUS == "BAD") credit = figures.amountLeft;
    // A loan that has repaid more than its contract now asks (settled early, then written off
    // or recalculated) has an outstanding amount below 0.00: nothing is proposed, whatever the
    // caps and the bad-debt rule gave, and Accept refuses the 0.00 as usual.
    return std::max<std::int64_t>(credit, 0);
}

}  // namespace

std::int64_t proposePayment(store::Database& db, const Session& session, const LoanFigures& figures) {
    store::FileFailure read;
    return proposal(db, session, figures, read);
}

std::int64_t creditCents(double credit) {
    try {
        return cents(credit);
    } catch (const MoneyRangeError&) {
        return credit < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
}

std::optional<std::string> checkPaymentAmount(std::int64_t credit, const LoanFigures& f, bool onAccept) {
    if (onAccept && credit == 0) return "Payment cannot be ZERO";
    if (credit < 0) return "Payment cannot be negative";
    if (f.amountLeft >= f.settlement) {
        if (credit > f.amountLeft) return "Payment is more than Outstanding Amount";
        if (credit > f.settlement) return "Payment is more than Settlement Amount";
    } else if (credit > f.settlement) {
        return "Payment is more than Settlement Amount";
    }
    return std::nullopt;
}

std::string penaltyInfo(const LoanFigures& f) {
    // A loan in credit settles at 0.00, above its negative outstanding amount without any
    // penalty; a written-off loan owes what was written off, so its settlement is above its
    // outstanding amount only for a credit written off.
    if (f.writtenOff || f.amountLeft < 0) return "";
    return f.settlement > f.amountLeft ? "Penalty Interest Added" : "";
}

PaymentDraft openPayment(store::Database& db, Session& session, const LoanFigures& figures, const ProfileFile& money) {
    session.CANCELLED = false;
    PaymentDraft d;
    d.figures = figures;
    auto& t = d.row;
    t.ZDATE = session.END_DATE;
    t.TYPE = "Payment";
    t.SOURCE = "Cash";
    t.ACCOUNT = money.get("HowRepay", "Source", "Petty Cash");
    t.CLIENT_ID = session.CLIENT_ID;
    t.LOAN_NO = static_cast<std::int16_t>(session.LOAN_NO);
    t.LOAN_TYPE = kShortTerm;
    t.DEBIT = 0;
    t.CREDIT = fromCents(proposal(db, session, figures, d.read));
    t.EXPENSE = "0";
    t.STATUS = "";
    t.HIDDEN = 0;
    t.DELETED = 0;
    t.BRANCH_ID = session.TRAN_BRANCH.substr(0, 4);
    t.REMARKS = std::string(clip(session.CLIENT_ID)) + " - " + std::to_string(session.LOAN_NO);
    d.contractPrint = money.get("Contract", "Print", "1");
    d.info = penaltyInfo(figures);

    store::File<rec::LOANS> loans(db);
    keyTo(loans, LoanKey::shortTerm(session));
    const auto got = loans.get(rec::LOANS::Key::BY_CLIENT);
    if (got.failed()) d.read.set(loans.label(), got);
    if (got.found() == store::Found::Row) {
        d.loanFound = true;
        d.repaidSeen = loans.rec.AMOUNT_REPAID;
        d.statusSeen = loans.rec.STATUS.str();
    }
    return d;
}

}  // namespace tova::accounts
