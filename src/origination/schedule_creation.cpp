/*
 * Builds the repayment schedule of the session's loan from the loan's own terms and writes it,
 * together with an initial copy when the loan has none. Create_Loan_Schedule runs create inside
 * one transaction and repeats the whole attempt when a file error is reported and the user chooses
 * to go on. create checks the loan, gathers terms, builds the rows, lays the payments already made
 * on them and adds them to the files last. A file error travels in the FileFailure and not in the
 * Step, so the two have to be read together.
 */
#include "origination/schedule_creation.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/money.h"
#include "dictionary/records.h"
#include "dictionary/status_sets.h"
#include "origination/holiday_calendar.h"
#include "origination/row_stamp.h"
#include "origination/schedule_laying.h"
#include "store/file_failure.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/file_failure.h"

namespace tova::origination {
namespace {

// The three fields together identify a loan. The readers here position by key and then step
// forward, so this test tells them when they have reached another loan's rows.
template <class R>
bool sameLoan(const R& row, const rec::LOANS& loan) {
    return row.CLIENT_ID == loan.CLIENT_ID && row.LOAN_NO == loan.LOAN_NO && row.LOAN_TYPE == loan.LOAN_TYPE;
}

// Positions `f` at the loan's first row by its client key; Err::EndOfFile-free status.
template <class R>
store::Status atLoan(store::File<R>& f, typename R::Key key, const rec::LOANS& loan) {
    // The buffer is cleared first so that key parts after these three start empty and the position
    // falls before the loan's first row. Nothing is read yet; the caller's next() fetches the row.
    f.clear();
    f.rec.CLIENT_ID = loan.CLIENT_ID.view();
    f.rec.LOAN_NO = loan.LOAN_NO;
    f.rec.LOAN_TYPE = loan.LOAN_TYPE.view();
    return f.set(key);
}

// Whether the file holds a row of the loan (read by its client key).
template <class R>
bool hasRowOf(store::File<R>& f, typename R::Key key, const rec::LOANS& loan, store::FileFailure& failure, bool& found) {
    if (auto st = atLoan(f, key, loan); !st) {
        failure = {f.label(), st};
        return false;
    }
    // End of file means that no row stands at or after the key, which is an answer and not a
    // failure. A row that does come back may belong to the following loan, hence the sameLoan
    // test. When found is true the row stays in f.rec, and quotedInstalment reads its amount from
    // there.
    auto st = f.next();
    if (!st && st.code != store::Err::EndOfFile) {
        failure = {f.label(), st};
        return false;
    }
    found = st.ok() && sameLoan(f.rec, loan);
    return true;
}

// A built schedule row with what the loan's payments have put on it: received is the sum so far,
// and paidDate the date of the last payment that touched it, or 0 when none did.
struct Instalment {
    ScheduleRow row;
    double received = 0;
    DayNumber paidDate = 0;
};

// The loan's payments laid on the schedule from its first instalment, filling the earliest
// instalments that are not yet fully received; what is left over when the rows run out is
// not recorded.
bool layPayments(store::Database& db, const rec::LOANS& loan, std::vector<Instalment>& rows, store::FileFailure& failure) {
    store::File<rec::TRANSACT> payments(db);
    if (auto st = atLoan(payments, rec::TRANSACT::Key::BY_CLIENT, loan); !st) {
        failure = {payments.label(), st};
        return false;
    }
    while (true) {
        auto st = payments.next();
        if (st.code == store::Err::EndOfFile) break;
        if (!st) {
            failure = {payments.label(), st};
            return false;
        }
        const auto& t = payments.rec;
        // The rows come in client key order, so the first row of another loan ends this loan's
        // payments.
        if (!sameLoan(t, loan)) break;
        if (!(t.TYPE == "Payment") || t.STATUS == "DEL" || t.STATUS == "JNL") continue;
        if (cents(t.CREDIT) <= 0) continue;
        // Each payment starts from the sums the earlier ones left. With two instalments of 100, a
        // payment of 150 gives 100 and 50; a following 50 completes the second row, which then
        // takes the second payment's date while the first row keeps the first's. The laid list has
        // the same order and length as rows, so one index serves both.
        std::vector<LaidInstalment> laid;
        laid.reserve(rows.size());
        for (const auto& r : rows) laid.push_back({r.row.repay, r.received});
        layPayment(laid, t.CREDIT);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!laid[i].touched) continue;
            rows[i].received = laid[i].received;
            rows[i].paidDate = t.ZDATE;
        }
    }
    return true;
}

// Every column of a schedule row from the loan's laid instalment.
template <class R>
void fillFromInstalment(R& x, const rec::LOANS& loan, const Instalment& r, const std::string& branch,
                        std::int64_t stamp) {
    // RECEIVED, PAID_DATE and ORIGDATE are left to the caller, because the schedule and the
    // initial schedule fill them differently.
    x.CLIENT_ID = loan.CLIENT_ID.view();
    x.LOAN_TYPE = loan.LOAN_TYPE.view();
    x.LOAN_NO = loan.LOAN_NO;
    x.ZDATE = r.row.date;
    x.AMOUNT = r.row.repay;
    x.RUNNING_TOTAL = r.row.runningTotal;
    x.INTEREST = r.row.interestRate;
    x.INT_AMOUNT = r.row.intAmount;
    x.CAPITAL = r.row.capital;
    x.INSURANCE = r.row.insurance;
    x.OPT_INS = r.row.optIns;
    x.STAMP = 0;
    x.DIVERSE = 0;
    x.DAYS = static_cast<std::int16_t>(r.row.days);
    x.BRANCH_ID = branch;
    x.STATUS = "";
    x.ZUNIQUE = stampText(stamp);
    x.SENT = 0;
    x.INIT_FEE = r.row.initFee;
    x.MTH_FEE = r.row.mthFee;
    x.VAT = r.row.vat;
    x.HAND_FEE = r.row.handFee;
}

// The instalment the loan's quotation asked, when its schedule is at hand.
bool quotedInstalment(store::Database& db, const rec::LOANS& loan, double& instalment, store::FileFailure& failure) {
    store::File<rec::QSCHED> quoted(db);
    bool found = false;
    // When no quotation row is found, instalment keeps the value the caller put in it, so the
    // estimate stands.
    if (!hasRowOf(quoted, rec::QSCHED::Key::BY_CLIENT, loan, failure, found)) return false;
    if (found) instalment = quoted.rec.AMOUNT;
    return true;
}

// Done is also returned when a file operation failed, so it means success only while the failure's
// file name is empty. Scheduled means the loan already had rows and nothing was written.
enum class Step { Done, Refused, Scheduled, NoLoan };

Message refusalMessage(const char* title, const char* text, Icon icon) { return {title, text, icon, {"&OK"}, 1}; }

// All checks and calculations come before the first add. Every early return leaves the transaction
// uncommitted, so a failure halfway through the rows keeps none of them.
Step create(store::Database& db, const Session& s, std::optional<Message>& refusal, store::FileFailure& failure) {
    store::File<rec::LOANS> loans(db);
    loans.clear();
    loans.rec.CLIENT_ID = s.CLIENT_ID;
    loans.rec.LOAN_NO = static_cast<std::int16_t>(s.LOAN_NO);
    loans.rec.LOAN_TYPE = s.LOAN_TYPE;
    if (auto st = loans.get(rec::LOANS::Key::BY_CLIENT); !st) {
        // A loan that does not exist leaves failure empty and ends as NoLoan; any other read error
        // is recorded so that the caller reports it.
        if (st.code != store::Err::NotFound) failure = {loans.label(), st};
        return Step::NoLoan;
    }
    const rec::LOANS loan = loans.rec;

    // The term is read from WRITEOFF_AMOUNT with its fraction cut off: 6.9 gives 6 instalments,
    // and 0.9 gives 0, which is refused below.
    const int term = static_cast<int>(std::trunc(loan.WRITEOFF_AMOUNT));
    if (statusIn(loan.STATUS.view(), kLoanOutOfBook) || term < 1 || cents(loan.LOAN_GRANTED) <= 0) {
        refusal = refusalMessage("Schedule Create", "This Schedule need not be updated", Icon::None);
        return Step::Refused;
    }
    if (!(loan.INTEREST_RATE > 0)) {
        refusal = refusalMessage("Interest Rate Error", "The Interest Rate must be greater than 0", Icon::Stop);
        return Step::Refused;
    }

    // This check keeps a second run from adding the instalments twice.
    store::File<rec::SCHEDULE> schedule(db);
    bool scheduled = false;
    if (!hasRowOf(schedule, rec::SCHEDULE::Key::BY_CLIENT, loan, failure, scheduled)) return Step::Done;
    if (scheduled) return Step::Scheduled;

    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = s.CLIENT_ID;
    const store::ReadStatus clientGet = client.get(rec::CLIENT::Key::BY_CLIENT);
    if (clientGet.failed()) {
        failure = {client.label(), clientGet};
        return Step::Done;
    }
    // A missing client row is no failure. The loan's own frequency can still carry the schedule,
    // and the salary day is then passed as 0.
    const bool clientRead = clientGet.found() == store::Found::Row;
    // The frequency the loan was quoted with; the client's own when the loan holds none.
    auto frequency = salaryFrequency(loan.PAYMENT_FREQUENCY.view());
    if (!frequency && clientRead) frequency = salaryFrequency(client.rec.SALARY_FREQUENCY.view());
    if (!frequency) {
        refusal = refusalMessage("Salary Frequency Error",
                                 "The client's salary frequency must be Weekly, Fortnightly or Monthly", Icon::Stop);
        return Step::Refused;
    }

    ScheduleTerms terms;
    terms.capital = loan.LOAN_GRANTED;
    terms.annualRate = loan.INTEREST_RATE;
    terms.saleDate = loan.LOAN_DATE;
    // The loan's repayment date counts only when it falls after the loan date; an empty or equal
    // date is replaced by one worked out from the frequency and salary day.
    terms.firstDate = loan.REPAY_DATE > loan.LOAN_DATE
                          ? loan.REPAY_DATE
                          : firstRepaymentDate(loan.LOAN_DATE, *frequency, clientRead ? client.rec.SALARY_DAY : 0);
    terms.frequency = *frequency;
    terms.term = term;
    // Filled by position, so this order must follow the member order of the charges type.
    terms.charges = {loan.INIT_FEE, loan.HAND_FEE, loan.VAT, loan.INSURANCE_AMOUNT, loan.OPT_INS};
    terms.monthlyFeeTotal = loan.MTH_FEE;

    // A starting figure for buildSchedule, replaced by the quotation's first instalment when
    // quotation rows exist.
    double start = instalmentEstimate(terms, monthlyFeeAllowance(terms.saleDate, terms.firstDate, term, *frequency));
    if (!quotedInstalment(db, loan, start, failure)) return Step::Done;
    HolidayCalendar holidays(db);
    if (!holidays.status()) {
        failure = {"HOLIDAY", holidays.status()};
        return Step::Done;
    }
    Schedule built = buildSchedule(terms, holidays.lookup(), start);

    std::vector<Instalment> rows;
    rows.reserve(built.rows.size());
    for (const auto& r : built.rows) rows.push_back({r, 0, 0});
    if (!layPayments(db, loan, rows, failure)) return Step::Done;

    // The initial schedule is written only when the loan has none; its rows take stamps
    // that no initial-schedule row of the branch holds, and the schedule rows the same ones.
    store::File<rec::ORIGSCED> initial(db);
    // Tells whether an initial schedule already exists. It is then left untouched, and it also
    // decides how the stamps are drawn.
    bool kept = false;
    if (!hasRowOf(initial, rec::ORIGSCED::Key::BY_CLIENT, loan, failure, kept)) return Step::Done;
    // At most the first four characters; a shorter branch is taken whole.
    const std::string branch = s.BRANCH_ID.substr(0, 4);
    std::int64_t stamp = 0;
    // One stamp for each row, all drawn before the first add, so that row i carries the same stamp
    // in both files.
    std::vector<std::int64_t> stamps;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (kept) {
            stamp = stampNumber(s.stamps->nextStamp());
        } else if (auto st = nextFreeStamp(initial, branch, *s.stamps, stamp); !st) {
            failure = {initial.label(), st};
            return Step::Done;
        }
        stamps.push_back(stamp);
    }

    for (std::size_t i = 0; i < rows.size(); ++i) {
        schedule.clear();
        fillFromInstalment(schedule.rec, loan, rows[i], branch, stamps[i]);
        // The schedule carries the payments already made, while the initial schedule below starts
        // with nothing received and keeps each row's own date in ORIGDATE.
        schedule.rec.RECEIVED = rows[i].received;
        schedule.rec.PAID_DATE = rows[i].paidDate;
        schedule.rec.ORIGDATE = 0;
        if (auto st = schedule.add(); !st) {
            failure = {schedule.label(), st};
            return Step::Done;
        }
    }
    if (!kept) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            initial.clear();
            fillFromInstalment(initial.rec, loan, rows[i], branch, stamps[i]);
            initial.rec.RECEIVED = 0;
            initial.rec.PAID_DATE = 0;
            initial.rec.ORIGDATE = rows[i].row.date;
            if (auto st = initial.add(); !st) {
                failure = {initial.label(), st};
                return Step::Done;
            }
        }
    }
    return Step::Done;
}

}  // namespace

// A refusal is shown to the user and returned as refused, while a missing loan and an existing
// schedule come back as ordinary results without a message. A failed result carries the status of
// the last attempt.
core::Result<ScheduleCreation> Create_Loan_Schedule(store::Database& db, const Session& session, Prompter& prompter) {
    using Result = core::Result<ScheduleCreation>;
    store::FileFailure failure;
    std::optional<Message> refusal;
    Step step = Step::Done;
    bool created = false;
    for (;;) {
        // Cleared on every pass, so that an error or refusal from an earlier attempt cannot decide
        // the outcome of this one.
        failure = {};
        refusal.reset();
        {
            store::Transaction frame(db);
            if (!frame.ok()) {
                failure = {"SCHEDULE", frame.status()};
            } else {
                step = create(db, session, refusal, failure);
                // Both conditions are needed, since create returns Done after a file error too.
                // For the other steps the frame ends without a commit, and they have written
                // nothing.
                if (step == Step::Done && failure.file.empty()) {
                    if (auto st = frame.commit(); st) created = true;
                    else failure = {"SCHEDULE", st};
                }
            }
        }  // a frame left without its commit takes every row back
        // Refused, Scheduled and a plain NoLoan leave the loop here as well, because none of them
        // sets a failure.
        if (failure.file.empty()) break;
        // Nothing is left written, so a busy store can be tried again from the start.
        if (!store::reportFileError(prompter, failure.file, failure.status)) return Result::failed(failure.status);
    }
    // Asked after the transaction has ended, so none is held open while the user reads the
    // message.
    if (refusal) prompter.ask(*refusal);
    switch (step) {
        case Step::NoLoan: return Result::done(ScheduleCreation::NoLoan);
        case Step::Refused: return Result::refused();
        case Step::Scheduled: return Result::done(ScheduleCreation::AlreadyScheduled);
        case Step::Done: break;
    }
    return created ? Result::done(ScheduleCreation::Created) : Result::failed(failure.status);
}

}  // namespace tova::origination
