#include "accounts/interest_run.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "accounts/charge_row.h"
#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "accounts/run_register.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "dictionary/zunique.h"
#include "store/batched_frames.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

DayNumber funeralPolicyFrom() { return dayNumber(2017, 7, 31); }   // loans dated after it
DayNumber termKeptOn() { return dayNumber(2010, 6, 16); }          // a run that keeps REMTERM

struct Payment {
    DayNumber day;
    Cents credit;
};

// The day's interest on principal p at the daily rate (percent per day); none while the
// principal is 0.00 or less.
Cents dayInterest(Cents p, double dailyRate) {
    if (p <= 0) return 0;
    return cents(fromCents(p) * dailyRate / 100);
}

// Row stamps of one billing day: the number whose digits are today's date number followed by
// the clock count, stepped by one per row as the charges are posted.
class StampCounter {
public:
    explicit StampCounter(const Session& s) : session_(s) { reset(); }
    void reset() { value_ = std::stoll(zuniqueText(session_.today(), session_.clock())); }
    std::string next() { return std::to_string(++value_).substr(0, 14); }
    std::string current() const { return std::to_string(value_).substr(0, 14); }

private:
    const Session& session_;
    long long value_ = 0;
};

// The parts of the charges' unique key a loan's range holds: its client and loan number.
constexpr int kChargeRangeParts = 2;

// What a loan's statement charges hold, by kind (its "Insure" rows left out when they are
// cleared), and every charge dated up to the run date.
struct ChargeRows {
    Cents interest = 0, insure = 0, opt = 0, fee = 0;
    Cents toRunDate = 0;
};

// One loan's charging from its last charge date to the run date: the figures each day carries
// on to the next, and what the closing report is told of it.
struct LoanCharge {
    LoanKey key;
    bool funeral = false;   // made after the funeral policy began: no credit-life insurance
    int term = 0;
    Cents principal = 0;
    Cents insured = 0, optCharged = 0, feesCharged = 0;   // charged so far, stored and in rows
    // Penalty base: contract interest O, interest charged C, penalty recorded Q.
    Cents contract = 0, charged = 0, recorded = 0;
    bool zeroTerm = false, duplicate = false;
};

// The loan fields the charging reads and writes: a loan is read and written back with these
// alone (a loan row is wide: its names, addresses and remarks are neither decoded nor copied).
store::Status readChargedFields(store::File<rec::LOANS>& loans) {
    return loans.readFields({"LOAN_DATE", "STATUS", "DEBTCOUN", "INTEREST_ORG", "INTEREST_RATE", "INT1602", "INS1602",
                             "OPTINS1602", "INIT_FEE", "HAND_FEE", "MTH_FEE", "PURCHASE", "DEPOSIT", "LOAN_GRANTED",
                             "INSURANCE_AMOUNT", "OPT_INS", "INTEREST_AMOUNT", "VAT", "DIVERSE_COSTS", "INTCALCDATE",
                             "WRITEOFF_AMOUNT", "REMTERM", "INTCALC", "INSCALC", "OPTINSCALC"});
}

class Engine {
public:
    // `loans` is the walk over the loans file: the loan it read last is charged in its buffer
    // and written back through it.
    Engine(store::Database& db, const Session& s, const RunSettings& settings, DayNumber runDate, RunResult& result,
           store::File<rec::LOANS>& loans)
        : s_(s), settings_(settings), runDate_(runDate), result_(result), loans_(loans), charges_(db),
          penalties_(db), clients_(db), chargeRows_(db), paymentRows_(db), penaltyRows_(db) {}

    // Charges the loan the walk read last, which was read inside the open frame; `written`
    // tells whether the loan was changed.
    store::Status chargeLoan(bool& written);
    // The rows of the other files are read with only the fields the charging uses and those of
    // the one key each is read by: a client's flag without its long remarks, and no file's rows
    // with the fields of its other keys (names, branch numbers, expense codes).
    store::Status readOnlyWhatCounts();
    // A new frame opened: the client is looked up again inside it.
    void newFrame() { clientId_.clear(); }
    // The walk read a page of loans: the loan in hand and those the page holds after it read
    // their rows of the other files next, in that order. Each file is told the ranges, so that
    // on the data server a batch's rows come in a few statements rather than one a loan.
    void expectRowsOf(const store::File<rec::LOANS>& walk);

private:
    bool billingDay(DayNumber d) const { return d == runDate_ || dayOf(d) == settings_.billingDay; }
    store::Status readCharges(rec::LOANS& l, const LoanKey& k, bool clearInsure, ChargeRows& rows);
    store::Status clearInsureRow();
    store::Status readPayments(const LoanKey& k);
    store::Status readPenalties(const LoanKey& k, Cents& recorded);
    store::Status clientCalculatesInterest(const rec::LOANS& l, bool& found, bool& calcInt);
    Cents balanceToRunDate(const rec::LOANS& l, const ChargeRows& rows) const;
    Cents openingPrincipal(const rec::LOANS& l, int term, DayNumber start) const;
    store::Status chargeDays(rec::LOANS& l, LoanCharge& c, DayNumber start);
    store::Status chargeMonth(rec::LOANS& l, LoanCharge& c, DayNumber d, StampCounter& stamps, std::string& intStamp);
    store::Status postMonthCharge(rec::LOANS& l, LoanCharge& c, DayNumber d, const char* type, Cents amount,
                                  const std::string& stamp, Cents& total, bool& posted);
    store::Status postInterest(rec::LOANS& l, LoanCharge& c, DayNumber d, Cents accrued, const std::string& stamp);
    store::Status addCharge(const LoanKey& k, DayNumber d, const char* type, Cents debit, const std::string& stamp,
                            bool& added);
    store::Status addPenalty(const LoanKey& k, DayNumber d, Cents amount);

    const Session& s_;
    const RunSettings& settings_;
    DayNumber runDate_;
    RunResult& result_;
    store::File<rec::LOANS>& loans_;      // the walk: the loan in hand, written through it
    store::File<rec::CSTAT> charges_;     // charges added
    store::File<rec::PENINT> penalties_;  // penalty rows added
    // The loan's client, looked up by its key: its one row, read when the client changes.
    store::File<rec::CLIENT> clients_;
    // The rows that feed the calculation: the loan's rows of each file, read as the range of
    // its key inside the frame that charges it (the charges by their unique key, forEachCharge). The loans come in stored order, which is not
    // the files' key order (client numbers begin with the branch), so a loan's rows seldom
    // follow the last loan's: a range ends where the loan's rows end, where a forward read
    // would read on into rows of loans that come later in the walk, if at all. The "Insure"
    // rows to clear are written through the charges' walk as it reads them.
    store::File<rec::CSTAT> chargeRows_;
    store::File<rec::TRANSACT> paymentRows_;
    store::File<rec::PENINT> penaltyRows_;
    // The client read last (a client's loans follow each other), while its frame is open.
    std::string clientId_;
    bool clientFound_ = false, clientCalcInt_ = false;
    // The loan in hand's payments that count, in key (date) order.
    std::vector<Payment> payments_;
};

store::Status Engine::readOnlyWhatCounts() {
    if (auto st = clients_.readFieldsByKey(rec::CLIENT::Key::BY_CLIENT, {"CALC_INT"}); !st) return st;
    if (auto st = chargeRows_.readFieldsByKey(rec::CSTAT::Key::BY_ALL, {"LOAN_TYPE", "DEBIT"}); !st) return st;
    if (auto st = paymentRows_.readFieldsByKey(rec::TRANSACT::Key::BY_CLIENT,
                                               {"ZDATE", "TYPE", "STATUS", "HIDDEN", "CREDIT"});
        !st)
        return st;
    return penaltyRows_.readFieldsByKey(rec::PENINT::Key::BY_CLIENT, {"AMOUNT"});
}

void Engine::expectRowsOf(const store::File<rec::LOANS>& walk) {
    std::vector<const rec::LOANS*> loans{&walk.rec};
    for (std::size_t i = 0; i < walk.rowsAhead(); ++i)
        if (const void* row = walk.rowAhead(i)) loans.push_back(static_cast<const rec::LOANS*>(row));
    expectLoanRows(chargeRows_, rec::CSTAT::Key::BY_ALL, kChargeRangeParts, loans);
    constexpr auto payments = rec::TRANSACT::Key::BY_CLIENT;
    expectLoanRows(paymentRows_, payments, loanKeyParts<rec::TRANSACT>(payments), loans);
    constexpr auto penalties = rec::PENINT::Key::BY_CLIENT;
    expectLoanRows(penaltyRows_, penalties, loanKeyParts<rec::PENINT>(penalties), loans);
    // A client's loans follow each other: each client once, as it is looked up.
    std::vector<const rec::LOANS*> clients;
    for (const auto* l : loans)
        if (clients.empty() || !(clients.back()->CLIENT_ID == l->CLIENT_ID.view())) clients.push_back(l);
    clients_.expectRanges(static_cast<int>(rec::CLIENT::Key::BY_CLIENT), 1, static_cast<int>(clients.size()),
                          [&](int i) { clients_.rec.CLIENT_ID = clients[static_cast<std::size_t>(i)]->CLIENT_ID; });
}

store::Status Engine::clientCalculatesInterest(const rec::LOANS& l, bool& found, bool& calcInt) {
    if (clientId_.empty() || !(l.CLIENT_ID == clientId_)) {
        clientFound_ = clientCalcInt_ = false;
        clients_.clear();
        clients_.rec.CLIENT_ID = l.CLIENT_ID;
        if (auto st = clients_.get(rec::CLIENT::Key::BY_CLIENT); st) {
            clientFound_ = true;
            clientCalcInt_ = clients_.rec.CALC_INT != 0;
        } else if (st.code != store::Err::NotFound) {
            clientId_.clear();
            return st;
        }
        clientId_ = l.CLIENT_ID.str();
    }
    found = clientFound_;
    calcInt = clientCalcInt_;
    return store::Status::success();
}

// Calls `each(row)` for the loan's statement charges, read as the rows of its client and loan
// number by the charges' unique key (client, loan number, date, type), those of another loan
// type passed over: every charge the run may add for the loan lies in that range, so on the data
// server the rows just read answer whether it is already posted, and the add waits for nothing.
template <class F>
store::Status forEachCharge(store::File<rec::CSTAT>& f, const LoanKey& k, F each) {
    keyTo(f, k);
    return store::forEachInRange(f, rec::CSTAT::Key::BY_ALL, kChargeRangeParts, [&](const rec::CSTAT& c) {
        if (c.LOAN_TYPE == k.loanType) each(c);
    });
}

// The loan's statement charges: what each total holds in rows, by type. Loans made after
// 31/07/2017 carry no credit-life insurance: with `clearInsure` their "Insure" rows are
// cleared to 0 (and counted so), each written as it is read: the range read goes on by the
// key, which the amount is no part of.
store::Status Engine::readCharges(rec::LOANS& l, const LoanKey& k, bool clearInsure, ChargeRows& rows) {
    const DayNumber opening = cutOverDate();
    store::Status cleared;
    if (auto st = forEachCharge(chargeRows_, k, [&](const rec::CSTAT& c) {
            const bool insure = c.TYPE == "Insure";
            if (clearInsure && insure) {
                if (cents(c.DEBIT) != 0 && cleared) cleared = clearInsureRow();
                return;
            }
            if (c.ZDATE == opening) return;
            const Cents debit = cents(c.DEBIT);
            if (c.ZDATE <= runDate_) rows.toRunDate += debit;
            if (isInterestRow(c.TYPE.view())) rows.interest += debit;
            else if (insure) rows.insure += debit;
            else if (chargeTypeIs(c, "Opt Ins") || chargeTypeIs(c, "Funeral Policy")) rows.opt += debit;
            else if (c.TYPE == "Mth Fee") rows.fee += debit;
        });
        !st)
        return st;
    if (!cleared) return cleared;
    if (!clearInsure) return store::Status::success();
    l.INSCALC = 0;   // its "Insure" rows now hold nothing (written with the loan's charges)
    return store::Status::success();
}

// The "Insure" row the charges' walk read last, cleared through the walk (its amount is in the
// walk's field list).
store::Status Engine::clearInsureRow() {
    chargeRows_.rec.DEBIT = 0;
    return chargeRows_.putFieldsRead();
}

store::Status Engine::readPayments(const LoanKey& k) {
    payments_.clear();
    return forEachLoanRow(paymentRows_, rec::TRANSACT::Key::BY_CLIENT, k, [&](const rec::TRANSACT& t) {
        if (paymentCounts(t)) payments_.push_back({t.ZDATE, cents(t.CREDIT)});
    });
}

store::Status Engine::readPenalties(const LoanKey& k, Cents& recorded) {
    return forEachLoanRow(penaltyRows_, rec::PENINT::Key::BY_CLIENT, k,
                          [&](const rec::PENINT& p) { recorded += cents(p.AMOUNT); });
}

// The balance the run charges on: none left at the run date ends the loan's charging.
Cents Engine::balanceToRunDate(const rec::LOANS& l, const ChargeRows& rows) const {
    const double feeFactor = (s_.VAT_RATE + 100) / 100;
    const double fees = roundCents(l.INIT_FEE * feeFactor) + roundCents(l.HAND_FEE * feeFactor);
    Cents balance = std::max<Cents>(cents(l.INT1602), 0) + std::max<Cents>(cents(l.INS1602), 0) +
                    std::max<Cents>(cents(l.OPTINS1602), 0);
    if (settings_.purchaseBalance)
        balance += cents(l.PURCHASE - l.DEPOSIT + fees);
    else
        balance += cents(l.LOAN_GRANTED + fees + l.INSURANCE_AMOUNT + l.OPT_INS + l.INTEREST_AMOUNT);
    for (const auto& p : payments_)
        if (p.day <= runDate_) balance -= p.credit;
    return balance + rows.toRunDate;
}

// The principal interest runs on from `start`: the amount granted while no month has been
// charged yet (the term still whole), else the loan's interest base; less what was paid by then.
Cents Engine::openingPrincipal(const rec::LOANS& l, int term, DayNumber start) const {
    Cents principal;
    if (term == l.REMTERM)
        principal = settings_.firstMonthInitFee ? cents(l.LOAN_GRANTED + l.INIT_FEE) : cents(l.LOAN_GRANTED);
    else
        principal = interestBaseCents(l);
    for (const auto& p : payments_)
        if (p.day <= start) principal -= p.credit;
    return principal;
}

store::Status Engine::chargeLoan(bool& written) {
    written = false;
    auto& l = loans_.rec;
    const bool funeral = l.LOAN_DATE > funeralPolicyFrom();
    LoanCharge c;
    c.key = LoanKey::of(l);
    c.funeral = funeral;
    ChargeRows rows;
    if (auto st = readCharges(l, c.key, settings_.charges && funeral, rows); !st) return st;

    if (!liveForInterest(l) || l.LOAN_DATE == runDate_) return store::Status::success();
    bool clientFound = false, calcInt = false;
    if (auto st = clientCalculatesInterest(l, clientFound, calcInt); !st) return st;
    if (!clientFound || !calcInt || l.DEBTCOUN == 1) return store::Status::success();
    if (auto st = readPayments(c.key); !st) return st;

    c.contract = l.INTEREST_ORG > 0 ? cents(l.INTEREST_ORG) : 0;
    c.charged = cents(l.INT1602) + rows.interest;
    if (c.contract > 0)
        if (auto st = readPenalties(c.key, c.recorded); !st) return st;
    if (balanceToRunDate(l, rows) <= 0) return store::Status::success();

    const DayNumber start =
        l.INTCALCDATE != 0 ? l.INTCALCDATE : std::max<DayNumber>(l.LOAN_DATE, cutOverDate());
    if (start >= runDate_) return store::Status::success();
    c.term = static_cast<int>(l.WRITEOFF_AMOUNT);
    c.principal = openingPrincipal(l, c.term, start);
    c.insured = cents(l.INS1602) + rows.insure;
    c.optCharged = cents(l.OPTINS1602) + rows.opt;
    c.feesCharged = rows.fee;
    if (auto st = chargeDays(l, c, start); !st) return st;

    if (auto st = loans_.putFieldsRead(); !st) return st;
    written = true;
    if (c.zeroTerm) result_.zeroTerm.push_back(loanStatusLine(c.key.clientId, c.key.loanNo));
    if (c.duplicate) result_.duplicates.push_back(loanStatusLine(c.key.clientId, c.key.loanNo));
    return store::Status::success();
}

// Every day after `start` up to the run date accrues the day's interest on the principal as
// the payments leave it; each billing day posts what accrued (and on the 16th the month's
// charges first).
store::Status Engine::chargeDays(rec::LOANS& l, LoanCharge& c, DayNumber start) {
    const double dailyRate = l.INTEREST_RATE / 365;
    StampCounter stamps(s_);
    Cents accrued = 0;
    auto pay = payments_.begin();
    while (pay != payments_.end() && pay->day <= start) ++pay;
    for (DayNumber d = start + 1; d <= runDate_; ++d) {
        for (; pay != payments_.end() && pay->day == d; ++pay) c.principal -= pay->credit;
        if (!billingDay(d)) {
            accrued += dayInterest(c.principal, dailyRate);
            continue;
        }
        stamps.reset();
        std::string intStamp = stamps.next();
        if (settings_.charges && dayOf(d) == 16)
            if (auto st = chargeMonth(l, c, d, stamps, intStamp); !st) return st;
        accrued += dayInterest(c.principal, dailyRate);
        l.INTCALCDATE = runDate_;
        if (auto st = postInterest(l, c, d, accrued, intStamp); !st) return st;
        accrued = 0;
    }
    return store::Status::success();
}

// The 16th's insurance, monthly fee and optional insurance (or funeral policy), each the
// term's share of what is still to charge; the interest row then takes the stamp after them.
// Insurance charged joins the principal. A loan with something left and a term of 0 is named
// and charged none.
store::Status Engine::chargeMonth(rec::LOANS& l, LoanCharge& c, DayNumber d, StampCounter& stamps,
                                  std::string& intStamp) {
    const Cents insTotal = cents(l.INSURANCE_AMOUNT), feeTotal = cents(l.MTH_FEE), optTotal = cents(l.OPT_INS);
    const bool anyLeft = (!c.funeral && insTotal > c.insured) || feeTotal > c.feesCharged || optTotal > c.optCharged;
    if (!anyLeft) return store::Status::success();
    if (c.term <= 0) {
        c.zeroTerm = true;
        return store::Status::success();
    }
    const std::string pairStamp = intStamp;
    stamps.reset();
    stamps.next();
    bool posted = false;
    if (!c.funeral) {
        const Cents i = std::min(insTotal - c.insured, cents(l.INSURANCE_AMOUNT / c.term));
        if (i > 0) {
            const Cents before = c.insured;
            if (auto st = postMonthCharge(l, c, d, "Insure", i, pairStamp, c.insured, posted); !st) return st;
            c.principal += c.insured - before;
        }
    }
    const Cents f = std::min(feeTotal - c.feesCharged, cents(l.MTH_FEE / c.term));
    if (f > 0)
        if (auto st = postMonthCharge(l, c, d, "Mth Fee", f, pairStamp, c.feesCharged, posted); !st) return st;
    if (l.OPT_INS > 0) {
        const Cents n = std::min(optTotal - c.optCharged, cents(l.OPT_INS / c.term));
        if (n > 0) {
            const Cents before = c.optCharged;
            const char* type = c.funeral ? "Funeral Policy" : "Opt Ins";
            if (auto st = postMonthCharge(l, c, d, type, n, stamps.next(), c.optCharged, posted); !st) return st;
            c.principal += c.optCharged - before;
        }
    }
    if (posted && runDate_ != termKeptOn()) l.REMTERM = static_cast<std::int16_t>(std::max(l.REMTERM - 1, 0));
    intStamp = stamps.next();
    return store::Status::success();
}

// One of the month's charges: added to `total` and to the loan's stored total of its kind,
// unless it was already posted (then the loan is named as having a duplicate).
store::Status Engine::postMonthCharge(rec::LOANS& l, LoanCharge& c, DayNumber d, const char* type, Cents amount,
                                      const std::string& stamp, Cents& total, bool& posted) {
    bool added = false;
    if (auto st = addCharge(c.key, d, type, amount, stamp, added); !st) return st;
    if (!added) {
        c.duplicate = true;
        return store::Status::success();
    }
    total += amount;
    chargeTotalField(l, chargeTotal(type)) += fromCents(amount);
    l.INTCALC = roundCents(l.INTCALC);
    l.INSCALC = roundCents(l.INSCALC);
    l.OPTINSCALC = roundCents(l.OPTINSCALC);
    posted = true;
    return store::Status::success();
}

// A billing day's interest row of what accrued, then the penalty interest: only the increment
// of the interest charged above the contract's and the penalty rows already recorded.
store::Status Engine::postInterest(rec::LOANS& l, LoanCharge& c, DayNumber d, Cents accrued,
                                   const std::string& stamp) {
    if (accrued > 0) {
        bool added = false;
        if (auto st = addCharge(c.key, d, "Int", accrued, stamp, added); !st) return st;
        if (added) {
            l.INTCALC = roundCents(l.INTCALC + fromCents(accrued));
            c.charged += accrued;
        } else {
            c.duplicate = true;
        }
    }
    if (c.contract > 0) {
        const Cents increment = c.charged - c.contract - c.recorded;
        if (increment > 0) {
            if (auto st = addPenalty(c.key, d, increment); !st) return st;
            c.recorded += increment;
        }
    }
    return store::Status::success();
}

store::Status Engine::addCharge(const LoanKey& k, DayNumber d, const char* type, Cents debit,
                                const std::string& stamp, bool& added) {
    fillCharge(charges_, k, s_, d, type, debit);
    charges_.rec.ZUNIQUE = stamp;
    auto st = charges_.add();
    added = st.ok();
    if (st.code == store::Err::DupKey) return store::Status::success();   // already posted
    return st;
}

store::Status Engine::addPenalty(const LoanKey& k, DayNumber d, Cents amount) {
    keyTo(penalties_, k);
    auto& p = penalties_.rec;
    p.DATE = d;
    p.AMOUNT = fromCents(amount);
    p.BRANCH_ID = s_.BRANCH_ID.substr(0, 4);
    p.X_DATE = s_.today();
    p.X_TIME = s_.clock();
    p.X_ID = s_.LOGPROG.substr(0, 10);
    p.UNIQUE = std::to_string(static_cast<long long>(s_.today()) + s_.clock());
    p.SENT = 0;
    return penalties_.add();
}

// The files the run writes.
store::Status ensureRunFiles(store::Database& db) {
    for (const auto* def : {&rec::PENINT::def(), &rec::CSTAT::def()})
        if (auto st = db.ensureFile(*def); !st) return st;
    return store::Status::success();
}

// The walk over the loans: in stored order, reading only the fields the charges need.
store::Status openWalk(store::File<rec::LOANS>& walk) {
    if (auto st = readChargedFields(walk); !st) return st;
    return walk.setFileOrder();
}

// What the open batch adds to the run's result once it lands.
struct BatchTally {
    RunResult group;
    std::int64_t written = 0;

    void landIn(RunResult& result) {
        result.charged += written;
        written = 0;
        result.zeroTerm.insert(result.zeroTerm.end(), group.zeroTerm.begin(), group.zeroTerm.end());
        result.duplicates.insert(result.duplicates.end(), group.duplicates.begin(), group.duplicates.end());
        group = RunResult{};
    }
};

// The most loans one page of the walk holds: a page is the batch's loans (every loan the batch
// still takes comes in one read, and with it one read of each file's rows for them), up to this
// many records of the loan file (about 2 KiB each).
constexpr int kMostLoansAPage = 512;

// The batches the run's loans land in (see store::BatchedFrames: a batch lands after its loans
// or its time of holding the writer lock, and a failure rolls the open batch back whole), and
// what the run keeps count of beside them: which batch the last loan was read in, the page of
// loans the engine was told of, and the tally of what the open batch charged.
//
// Each loan is read once, by the walk, inside the batch that charges it, and is charged and
// written through the walk: a page of the walk holds the loans the batch still takes (at most
// kMostLoansAPage), read in one statement whatever the width of a loan's record. A batch that
// lands before its page is used up (it held the lock long enough) leaves loans read in it:
// another station may change them before the next batch opens, so the next batch reads them
// again. The rows that feed a loan's figures are read inside its batch too.
class RunBatches {
public:
    RunBatches(store::Database& db, store::File<rec::LOANS>& walk, int loansPerCommit,
               std::chrono::milliseconds holdPerCommit)
        : unitsPerBatch_(std::max(loansPerCommit, 1)), batch_(db, {unitsPerBatch_, holdPerCommit, true}), walk_(walk) {}

    // What the open batch's loans report (the closing report's lists), kept until it lands.
    RunResult& group() { return tally_.group; }

    // Reads the walk's next loan as a unit of the open batch, opening a batch when none is open.
    // `engine` is told of a new frame (another station may have changed the client between two)
    // and of a new page of loans (their rows of the other files come next). At the end of the
    // loans `atEnd` is set (a batch opened only to read the end is abandoned: nothing to land).
    store::Status nextLoan(Engine& engine, bool& atEnd) {
        const bool newFrame = !batch_.open() || batch_.landings() != landings_;
        landings_ = batch_.landings();
        auto st = batch_.beginUnit();
        if (!st) return st;
        // Loans the walk read ahead in the batch before are read again in this one.
        if (newFrame && walk_.hasRow() && !walk_.pageUsedUp())
            if (st = walk_.placeOn(walk_); !st) return st;
        if (walk_.pageUsedUp()) walk_.sizeNextPage(std::min(unitsPerBatch_ - batch_.pending(), kMostLoansAPage));
        st = walk_.next();
        if (st.code == store::Err::EndOfFile) {
            if (newFrame) batch_.abandon();
            atEnd = true;
            return store::Status::success();
        }
        if (!st) return st;
        if (newFrame) engine.newFrame();
        // More loans ahead than before this one: it came with a new page.
        if (walk_.rowsAhead() >= loansLeft_) engine.expectRowsOf(walk_);
        loansLeft_ = walk_.rowsAhead();
        return st;
    }

    // The loan in hand is done (`written`: charged and written): its unit ends, and what a
    // batch that landed charged is added to `result`.
    store::Status loanDone(bool written, RunResult& result) {
        if (written) ++tally_.written;
        auto st = batch_.endUnit();
        if (st && batch_.landings() != landings_) tally_.landIn(result);
        return st;
    }

    // Lands the last batch and adds what it charged to `result`.
    store::Status finish(RunResult& result) {
        auto st = batch_.finish();
        result.longestHold = batch_.longestHold();
        if (st) tally_.landIn(result);
        return st;
    }

private:
    int unitsPerBatch_;
    store::BatchedFrames batch_;
    store::File<rec::LOANS>& walk_;
    BatchTally tally_;
    int landings_ = 0;           // the batches landed when the last loan was read
    std::size_t loansLeft_ = 0;  // in the walk's page, after the loan in hand
};

}  // namespace

RunSettings monthlyRun() { return {"Monthly Interest", 16, true, false, false}; }
RunSettings yearEndRun() { return {"Annual Interest", 28, false, true, true}; }

core::Result<> startRun(store::Database& db, Prompter& prompter, DayNumber runDate) {
    using Result = core::Result<>;
    bool holds = false;
    DayNumber lastRead = 0;
    if (auto st = store::tryAgainWhileBusy(prompter, "CON_DATA",
                                           [&] {
                                               if (auto opened = openRegister(db); !opened) return opened;
                                               return findRunDate(db, runDate, holds, lastRead);
                                           });
        !st)
        return Result::failed(st);
    if (holds && !prompter.confirm("Calc Interest Error",
                                   "This process has already been run this month. Do you want to proceed anyway?"))
        return Result::cancelled();
    if (auto st = store::tryAgainWhileBusy(prompter, "CON_DATA", [&] { return recordRunDate(db, runDate, lastRead); });
        !st)
        return Result::failed(st);
    return Result::done();
}

std::string loanStatusLine(const std::string& clientId, int loanNo) {
    return "Client " + clientId + " # " + std::to_string(loanNo);
}

RunResult runInterest(store::Database& db, const Session& session, const RunSettings& settings, DayNumber runDate,
                      Progress& progress, const std::function<void(const std::string&)>& onLoan, int loansPerCommit,
                      std::chrono::milliseconds holdPerCommit) {
    RunResult result;
    // A failure rolls the open batch back; the batches landed before it stay.
    const auto stopped = [&](store::Status st) {
        result.failure = std::move(st);
        return result;
    };
    if (auto st = ensureRunFiles(db); !st) return stopped(st);

    // The loans are walked in stored order by a cursor (no list of them is held); each loan's
    // client is looked up by its key, and its statement charges, payments and penalty rows are
    // read as the range of its key in each file. Loans, and their clients, are stored in
    // the order they were made, so a frame's loans lie on neighbouring pages; a walk in client
    // key order (client numbers begin with the branch) takes them from all over the files, and
    // with the page cache emptied between frames every frame pays for those pages again. A
    // client's row is wide and its key unique: a lookup reads that one row, where a cursor
    // would read and decode a page of the rows after it for nothing.
    store::File<rec::LOANS> walk(db);
    if (auto st = openWalk(walk); !st) return stopped(st);
    RunBatches batches(db, walk, loansPerCommit, holdPerCommit);
    Engine engine(db, session, settings, runDate, batches.group(), walk);
    if (auto st = engine.readOnlyWhatCounts(); !st) return stopped(st);
    while (!result.cancelled) {
        bool atEnd = false;
        if (auto st = batches.nextLoan(engine, atEnd); !st) return stopped(st);
        if (atEnd) break;
        bool written = false;
        if (auto st = engine.chargeLoan(written); !st) return stopped(st);
        ++result.loans;
        if (onLoan) onLoan(loanStatusLine(walk.rec.CLIENT_ID.str(), walk.rec.LOAN_NO));
        progress.step(static_cast<int>((result.loans / 10) % 101), result.loans);
        if (progress.cancelled()) result.cancelled = true;
        if (auto st = batches.loanDone(written, result); !st) return stopped(st);
    }
    if (auto st = batches.finish(result); !st) return stopped(st);
    return result;
}

RunResult runInterestTryingAgain(store::Database& db, Prompter& prompter, const Session& session,
                                 const RunSettings& settings, DayNumber runDate, Progress& progress,
                                 const std::function<void(const std::string&)>& onLoan, int loansPerCommit,
                                 std::chrono::milliseconds holdPerCommit) {
    RunResult total;
    const auto attempt = [&] {
        RunResult run = runInterest(db, session, settings, runDate, progress, onLoan, loansPerCommit, holdPerCommit);
        // Each try walks the whole book; the loans it charged are those the tries before left.
        total.loans = run.loans;
        total.charged += run.charged;
        total.cancelled = run.cancelled;
        total.zeroTerm.insert(total.zeroTerm.end(), run.zeroTerm.begin(), run.zeroTerm.end());
        total.duplicates.insert(total.duplicates.end(), run.duplicates.begin(), run.duplicates.end());
        total.longestHold = std::max(total.longestHold, run.longestHold);
        return run.failure;
    };
    total.failure = store::tryAgainWhileBusy(prompter, "LOANS", attempt, store::Work::Run);
    return total;
}

void tellRunEnd(Prompter& prompter, const RunSettings& settings, const RunResult& result) {
    // A closing report after the outage's message (the loans it lists are those of the part
    // that ran) could pass for the whole run.
    if (store::isServerOutage(result.failure)) return;
    if (const auto text = runReport(result); !text.empty())
        prompter.inform(settings.caption, text, result.failure.ok() ? Icon::Information : Icon::Stop);
}

std::string runReport(const RunResult& result) {
    std::string text;
    auto line = [&](const std::string& s) {
        if (!text.empty()) text += "|";
        text += s;
    };
    if (result.cancelled || !result.failure.ok()) {
        line("The run stopped after charging " + std::to_string(result.charged) + " loans.");
        line("Run it again with the same date to finish it, answering Yes when told it has already been run this "
             "month.");
    }
    if (!result.zeroTerm.empty()) {
        line("No charges were posted for these loans, whose term is 0:");
        for (const auto& s : result.zeroTerm) line(s);
    }
    if (!result.duplicates.empty()) {
        line("A charge of these loans was already posted and was not posted again:");
        for (const auto& s : result.duplicates) line(s);
    }
    return text;
}

}  // namespace tova::accounts
