/*
 * Brings each loan's interest up to the run date, posting it on the 16th of a month and on the run
 * date, together with the monthly shares of insurance, fees and optional cover. The outer loop
 * pages through the loans by row id; each loan is copied out of its row, charged day by day in
 * memory, and its totals written back once. Page reading and charging share the batch's write
 * transaction, so the figures cannot change between the two. The row id reached and the remembered
 * client flag tie the pages together, and the flag is dropped when a batch lands.
 */
#pragma once
// The monthly interest run as a plain program: the loans in stored order, a page of them read
// inside the write batch that charges them (the columns the run needs, each loan read once),
// each loan's statement charges, payments and penalty rows read as the range of its key, its
// client's interest flag looked up by the client key, the month's charges and interest added
// and the changed totals written back. Batches land after 200 loans or 50 ms of holding the
// writer lock and enter through the folder's writer queue, as the store's run does, so a
// posting station waits at most about one batch.
#include <algorithm>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/records.h"
#include "dictionary/text.h"
#include "dictionary/zunique.h"
#include "plain_db.h"
#include "plain_loan_figures.h"

namespace tova::bench::plain {

// One object serves one run date. It keeps prepared statements and reusable buffers, and holds the
// database and session by reference, so both have to outlive it.
class InterestRun {
public:
    // Texts that are the same for all posted rows are cut to their column widths once here. The
    // page query's column order is relied on by position when a loan is read. UNIQUE is quoted in
    // the penalty insert because it is an SQL keyword.
    InterestRun(Db& db, const Session& s, DayNumber runDate)
        : db_(db), s_(s), runDate_(runDate), batch_(db),
          page_(db, "SELECT _rid,CLIENT_ID,LOAN_NO,LOAN_TYPE,LOAN_DATE,STATUS,DEBTCOUN,INTEREST_ORG,INT1602,INS1602,"
                    "OPTINS1602,INIT_FEE,HAND_FEE,LOAN_GRANTED,INSURANCE_AMOUNT,OPT_INS,INTEREST_AMOUNT,INTEREST_RATE,"
                    "INTCALCDATE,WRITEOFF_AMOUNT,REMTERM,INTCALC,INSCALC,OPTINSCALC,VAT,DIVERSE_COSTS,MTH_FEE "
                    "FROM LOANS WHERE _rid>?1 ORDER BY _rid LIMIT ?2"),
          client_(db, "SELECT CALC_INT FROM CLIENT WHERE CLIENT_ID=?1 ORDER BY _rid LIMIT 1"),
          charges_(db, "SELECT _rid,ZDATE,TYPE,DEBIT FROM CSTAT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 "
                       "ORDER BY ZDATE,_rid"),
          payments_(db, "SELECT ZDATE,TYPE,STATUS,HIDDEN,CREDIT FROM TRANSACT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 "
                        "AND LOAN_TYPE=?3 ORDER BY ZDATE,_rid"),
          penalties_(db, "SELECT AMOUNT FROM PENINT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3"),
          clearInsure_(db, "UPDATE CSTAT SET DEBIT=0,_ver=_ver+1 WHERE _rid=?1"),
          addCharge_(db, "INSERT INTO CSTAT(CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,TYPE,CREDIT,DEBIT,BRANCH_ID,SENT,X_DATE,"
                         "X_TIME,X_ID,ZUNIQUE) VALUES(?1,?2,?3,?4,?5,0,?6,?7,0,?8,?9,?10,?11)"),
          addPenalty_(db, "INSERT INTO PENINT(CLIENT_ID,LOAN_NO,LOAN_TYPE,DATE,AMOUNT,BRANCH_ID,X_DATE,X_TIME,X_ID,"
                          "\"UNIQUE\",SENT) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,0)"),
          putLoan_(db, "UPDATE LOANS SET INTCALC=?2,INSCALC=?3,OPTINSCALC=?4,REMTERM=?5,INTCALCDATE=?6,_ver=_ver+1 "
                       "WHERE _rid=?1"),
          branchId_(cut(s.BRANCH_ID.substr(0, 4), rec::CSTAT::def(), "BRANCH_ID")),
          chargeUser_(cut(s.LOGPROG, rec::CSTAT::def(), "X_ID")),
          penaltyBranch_(cut(s.BRANCH_ID.substr(0, 4), rec::PENINT::def(), "BRANCH_ID")),
          penaltyUser_(cut(s.LOGPROG.substr(0, 10), rec::PENINT::def(), "X_ID")) {}

    // Runs over every loan; the longest time a batch held the writer lock, in milliseconds.
    double run() {
        std::int64_t last = 0;
        for (;;) {
            // The unit is begun before the page is read, so the loans are read under the writer
            // lock that also covers their charges.
            batch_.beginUnit();
            // A page of at most the loans the batch still takes, read inside it.
            bool any = false, landed = false;
            // The page is limited to the room left in the batch: with 60 loans pending it takes at
            // most 140.
            page_.bind(1, last).bind(2, kLoansPerBatch - batch_.pending());
            loans_.clear();
            while (page_.step()) loans_.push_back(readLoan());
            for (std::size_t i = 0; i < loans_.size() && !landed; ++i) {
                // The first loan uses the unit already begun for reading the page; later loans
                // begin their own.
                if (i > 0) batch_.beginUnit();
                chargeLoan(loans_[i]);
                // Moves on only past loans that were charged, so the next page starts at the first
                // loan not yet done, even when this page was cut short.
                last = loans_[i].rid;
                any = true;
                batch_.endUnit();
                // A batch that landed before the page's end: the rest is read again in the next.
                landed = !batch_.open();
            }
            // An empty page means no row id lies beyond the last one, which ends the run.
            if (!any) break;
            // Once the lock is let go another station may change a client's flag, so the
            // remembered one must not carry over into the next batch.
            if (!batch_.open()) clientId_.clear();
        }
        // Lands the last partial batch before the longest hold is asked for, so that its time can
        // count too.
        batch_.finish();
        return batch_.longestHoldMs();
    }

private:
    static constexpr int kLoansPerBatch = 200;

    static std::string cut(std::string_view s, const dict::FileDef& file, const char* field) {
        return std::string(s.substr(0, fittingBytes(s, static_cast<std::size_t>(file.field(field)->width))));
    }

    // A copy of the columns the run needs. Charging changes only intCalc, insCalc, optInsCalc,
    // remTerm and intCalcDate, and those are the ones written back.
    struct Loan {
        std::int64_t rid = 0;
        std::string clientId, type, status;
        int no = 0, debtCount = 0, remTerm = 0;
        DayNumber date = 0, intCalcDate = 0;
        double interestOrg = 0, int1602 = 0, ins1602 = 0, optIns1602 = 0, initFee = 0, handFee = 0, granted = 0,
               insurance = 0, optIns = 0, interest = 0, rate = 0, term = 0, intCalc = 0, insCalc = 0, optInsCalc = 0,
               vat = 0, diverse = 0, monthlyFee = 0;
    };
    struct Payment {
        DayNumber day;
        Cents credit;
    };

    Loan readLoan() {
        // The positions follow the page query's SELECT list, so a column inserted in the middle
        // shifts the numbers after it. The term is read from WRITEOFF_AMOUNT.
        Query& q = page_;
        Loan l;
        l.rid = q.i(0);
        l.clientId = q.t(1);
        l.no = static_cast<int>(q.i(2));
        l.type = q.t(3);
        l.date = static_cast<DayNumber>(q.i(4));
        l.status = q.t(5);
        l.debtCount = static_cast<int>(q.i(6));
        l.interestOrg = q.d(7);
        l.int1602 = q.d(8);
        l.ins1602 = q.d(9);
        l.optIns1602 = q.d(10);
        l.initFee = q.d(11);
        l.handFee = q.d(12);
        l.granted = q.d(13);
        l.insurance = q.d(14);
        l.optIns = q.d(15);
        l.interest = q.d(16);
        l.rate = q.d(17);
        l.intCalcDate = static_cast<DayNumber>(q.i(18));
        l.term = q.d(19);
        l.remTerm = static_cast<int>(q.i(20));
        l.intCalc = q.d(21);
        l.insCalc = q.d(22);
        l.optInsCalc = q.d(23);
        l.vat = q.d(24);
        l.diverse = q.d(25);
        l.monthlyFee = q.d(26);
        return l;
    }

    // The loan's client calculates interest (looked up once for a client's loans in a batch).
    bool clientCalculatesInterest(const Loan& l) {
        // Loans come in stored order, so the lookup is saved only when neighbouring loans share a
        // client. A client that is not found counts as not calculating interest.
        if (clientId_ != l.clientId) {
            clientId_ = l.clientId;
            calcInt_ = false;
            if (client_.bind(1, std::string_view(clientId_)).step()) {
                calcInt_ = client_.i(0) != 0;
                client_.reset();
            }
        }
        return calcInt_;
    }

    // The loan-keyed statements all take client, loan number and type as parameters 1 to 3, and
    // returning the query lets the caller go on binding from 4.
    template <class Q>
    Q& bindKey(Q& q, const Loan& l) {
        q.bind(1, std::string_view(l.clientId)).bind(2, l.no).bind(3, std::string_view(l.type));
        return q;
    }

    // Returns whether a row was really added. Callers raise their totals only on true, which keeps
    // a repeated charge from being counted twice.
    bool addCharge(const Loan& l, DayNumber d, const char* type, Cents debit, const std::string& stamp) {
        bindKey(addCharge_, l)
            .bind(4, static_cast<std::int64_t>(d))
            .bind(5, type)
            .bind(6, fromCents(debit))
            .bind(7, std::string_view(branchId_))
            .bind(8, static_cast<std::int64_t>(s_.today()))
            .bind(9, static_cast<std::int64_t>(s_.clock()))
            .bind(10, std::string_view(chargeUser_))
            .bind(11, std::string_view(stamp));
        // A charge already posted (the key of client, loan, date and type taken) is not posted again.
        return addCharge_.insertUnlessTaken();
    }

    // Settles old insurance rows, decides whether the loan bears interest, works out the balance
    // and principal, then walks the days. An early return leaves the loan's row as it was.
    void chargeLoan(Loan& l) {
        const bool funeral = l.date > dayNumber(2017, 7, 31);
        const DayNumber opening = cutOver();
        Cents interestRows = 0, insureRows = 0, optRows = 0, feeRows = 0, chargesToRunDate = 0;
        std::vector<std::int64_t>& clear = clear_;
        clear.clear();
        bindKey(charges_, l);
        while (charges_.step()) {
            const auto type = charges_.t(2);
            const bool insure = type == "Insure";
            const Cents debit = cents(charges_.d(3));
            // For loans dated after 31 July 2017 the Insure rows enter no sum. Their ids are only
            // gathered here, so the table is not updated while this query is still reading it.
            if (funeral && insure) {
                if (debit != 0) clear.push_back(charges_.i(0));
                continue;
            }
            const auto date = static_cast<DayNumber>(charges_.i(1));
            // Rows on the cut-over day stay out of the sums; the loan's INT1602, INS1602 and
            // OPTINS1602 amounts are added separately further down.
            if (date == opening) continue;
            // Only this sum stops at the run date; the sums per type below take in later rows as
            // well.
            if (date <= runDate_) chargesToRunDate += debit;
            if (type == "Int" || type == "Interest") interestRows += debit;
            else if (insure) insureRows += debit;
            else if (type == "Opt Ins" || type == std::string_view("Funeral Policy").substr(0, 10)) optRows += debit;
            else if (type == "Mth Fee") feeRows += debit;
        }
        // Comes before the status tests, so the Insure rows of closed loans are set to zero too.
        if (funeral) {
            for (auto rid : clear) clearInsure_.bind(1, rid).run();
            l.insCalc = 0;
        }
        const auto& st = l.status;
        if (st == "DEL" || st == "SBX" || st == "REP" || st == "XOF" || st == "BAD" || l.date == runDate_) return;
        if (!clientCalculatesInterest(l) || l.debtCount == 1) return;

        payments.clear();
        bindKey(payments_, l);
        while (payments_.step()) {
            const LedgerRow r{static_cast<DayNumber>(payments_.i(0)), payments_.t(1), payments_.t(2), {},
                              payments_.i(3) != 0, payments_.d(4)};
            if (paymentCounts(r)) payments.push_back({r.date, cents(r.credit)});
        }

        // A contract interest of zero or less switches off the penalty rows for this loan, both
        // the reading here and the adding later.
        const Cents contract = l.interestOrg > 0 ? cents(l.interestOrg) : 0;
        Cents charged = cents(l.int1602) + interestRows;
        Cents recorded = 0;
        if (contract > 0) {
            bindKey(penalties_, l);
            while (penalties_.step()) recorded += cents(penalties_.d(0));
        }

        // The VAT rate is a percentage: 15 gives a factor of 1.15, so a fee of 100.00 becomes
        // 115.00. Each fee is rounded by itself before the two are added.
        const double feeFactor = (s_.VAT_RATE + 100) / 100;
        const double fees = roundCents(l.initFee * feeFactor) + roundCents(l.handFee * feeFactor);
        // Negative opening amounts are taken as 0 and so cannot reduce the balance. A loan with
        // nothing left owing on the run date gets no charges.
        Cents balance = std::max<Cents>(cents(l.int1602), 0) + std::max<Cents>(cents(l.ins1602), 0) +
                        std::max<Cents>(cents(l.optIns1602), 0);
        balance += cents(l.granted + fees + l.insurance + l.optIns + l.interest);
        for (const auto& p : payments)
            if (p.day <= runDate_) balance -= p.credit;
        balance += chargesToRunDate;
        if (balance <= 0) return;

        // A yearly percentage over 365 days, leap years included. A rate of 36.5 is 0.1 percent a
        // day, so 1000.00 earns 1.00 a day.
        const double dailyRate = l.rate / 365;
        // Interest resumes after the day last calculated, or for a first run after the later of
        // the loan date and the cut-over day. A second run for the same date therefore stops here.
        const DayNumber start = l.intCalcDate != 0 ? l.intCalcDate : std::max<DayNumber>(l.date, opening);
        if (start >= runDate_) return;

        const int term = static_cast<int>(l.term);
        // While the remaining term equals the full term, interest runs on the granted amount
        // alone; afterwards the charges and costs are part of the principal.
        Cents principal = term == l.remTerm ? cents(l.granted)
                                            : cents(l.granted + l.intCalc + l.insCalc + l.initFee + l.optInsCalc +
                                                    l.vat + l.diverse + l.handFee);
        for (const auto& p : payments)
            if (p.day <= start) principal -= p.credit;

        Cents insured = cents(l.ins1602) + insureRows;
        Cents optCharged = cents(l.optIns1602) + optRows;
        Cents feesCharged = feeRows;
        long long stamp = 0;
        const long long firstStamp = std::stoll(zuniqueText(s_.today(), s_.clock()));
        // Counts up from the first stamp and keeps at most 14 digits. The counter is set back on
        // each posting day.
        auto nextStamp = [&] { return std::to_string(++stamp).substr(0, 14); };

        Cents accrued = 0;
        auto dayInterest = [&](Cents p) { return p <= 0 ? Cents{0} : cents(fromCents(p) * dailyRate / 100); };
        // Relies on the payments being in date order. Those up to the start day have already been
        // taken off the principal, so they are skipped here.
        auto pay = payments.begin();
        while (pay != payments.end() && pay->day <= start) ++pay;
        for (DayNumber d = start + 1; d <= runDate_; ++d) {
            for (; pay != payments.end() && pay->day == d; ++pay) principal -= pay->credit;
            // Ordinary days only build up interest. Starting from 10 March with a run date of 31
            // March, the six days from 11 to 16 March are posted on the 16th and the other fifteen
            // on the 31st.
            if (d != runDate_ && dayOf(d) != 16) {
                accrued += dayInterest(principal);
                continue;
            }
            stamp = firstStamp;
            std::string intStamp = nextStamp();
            if (dayOf(d) == 16) {
                const Cents insTotal = cents(l.insurance), feeTotal = cents(l.monthlyFee), optTotal = cents(l.optIns);
                const bool anyLeft = (!funeral && insTotal > insured) || feeTotal > feesCharged || optTotal > optCharged;
                // A term of zero or less would make the monthly shares below meaningless, so no
                // shares are posted for it.
                if (anyLeft && term > 0) {
                    const std::string pairStamp = intStamp;
                    // Insurance and monthly fee share one stamp, and the ones after it count on.
                    // If the first stamp were 100, they would take 101, an optional charge 102 and
                    // the interest 103, or 102 without an optional charge.
                    stamp = firstStamp;
                    nextStamp();
                    bool posted = false;
                    // Total and loan field grow only when the row was really added. The three
                    // totals are rounded again after each addition so that fractions do not build
                    // up.
                    auto post = [&](const char* type, Cents amount, const std::string& at, Cents& total, double& field) {
                        if (!addCharge(l, d, type, amount, at)) return;
                        total += amount;
                        field += fromCents(amount);
                        l.intCalc = roundCents(l.intCalc);
                        l.insCalc = roundCents(l.insCalc);
                        l.optInsCalc = roundCents(l.optInsCalc);
                        posted = true;
                    };
                    if (!funeral) {
                        // The share is capped by what is still uncharged. Insurance of 100.00 over
                        // 3 months posts 33.33 three times, and the next 16th posts the last 0.01.
                        const Cents i = std::min(insTotal - insured, cents(l.insurance / term));
                        if (i > 0) {
                            const Cents before = insured;
                            post("Insure", i, pairStamp, insured, l.insCalc);
                            // Adds what was really posted, which is 0 when the charge was already
                            // there.
                            principal += insured - before;
                        }
                    }
                    const Cents f = std::min(feeTotal - feesCharged, cents(l.monthlyFee / term));
                    // The monthly fee goes into intCalc but, unlike insurance and optional cover,
                    // does not raise the principal in this walk.
                    if (f > 0) post("Mth Fee", f, pairStamp, feesCharged, l.intCalc);
                    if (l.optIns > 0) {
                        const Cents n = std::min(optTotal - optCharged, cents(l.optIns / term));
                        if (n > 0) {
                            const Cents before = optCharged;
                            post(funeral ? "Funeral Policy" : "Opt Ins", n, nextStamp(), optCharged, l.optInsCalc);
                            principal += optCharged - before;
                        }
                    }
                    // A month is counted off only when at least one share was posted, and not
                    // below 0. A run date of 16 June 2010 is excepted.
                    if (posted && runDate_ != dayNumber(2010, 6, 16)) l.remTerm = std::max(l.remTerm - 1, 0);
                    intStamp = nextStamp();
                }
            }
            // Follows the shares, so insurance and optional cover posted today already bear
            // interest for today.
            accrued += dayInterest(principal);
            l.intCalcDate = runDate_;
            if (accrued > 0 && addCharge(l, d, "Int", accrued, intStamp)) {
                l.intCalc = roundCents(l.intCalc + fromCents(accrued));
                charged += accrued;
            }
            if (contract > 0) {
                // Only the excess not yet recorded is added. With a contract interest of 500.00,
                // 530.00 charged and 10.00 recorded, a row of 20.00 is written; the recorded sum
                // becomes 30.00, so the next posting adds only newer excess.
                const Cents increment = charged - contract - recorded;
                if (increment > 0) {
                    const std::string unique = std::to_string(static_cast<long long>(s_.today()) + s_.clock());
                    bindKey(addPenalty_, l)
                        .bind(4, static_cast<std::int64_t>(d))
                        .bind(5, fromCents(increment))
                        .bind(6, std::string_view(penaltyBranch_))
                        .bind(7, static_cast<std::int64_t>(s_.today()))
                        .bind(8, static_cast<std::int64_t>(s_.clock()))
                        .bind(9, std::string_view(penaltyUser_))
                        .bind(10, std::string_view(unique))
                        .run();
                    recorded += increment;
                }
            }
            // The next stretch of days starts from nothing, whether or not the interest row was
            // added.
            accrued = 0;
        }
        // Runs once after the last day, inside the unit the caller opened, so the totals land
        // together with the charges behind them.
        putLoan_.bind(1, l.rid)
            .bind(2, l.intCalc)
            .bind(3, l.insCalc)
            .bind(4, l.optInsCalc)
            .bind(5, l.remTerm)
            .bind(6, static_cast<std::int64_t>(l.intCalcDate))
            .run();
    }

    Db& db_;
    const Session& s_;
    DayNumber runDate_;
    WriterBatch batch_;
    Query page_, client_, charges_, payments_, penalties_, clearInsure_, addCharge_, addPenalty_, putLoan_;
    std::string branchId_, chargeUser_, penaltyBranch_, penaltyUser_;
    std::vector<Loan> loans_;
    std::vector<Payment> payments;
    // Cleared and filled again for each loan; being members, these buffers keep their memory
    // between loans.
    std::vector<std::int64_t> clear_;
    std::string clientId_;
    // Belongs to the client held in clientId_ and means nothing without it.
    bool calcInt_ = false;
};

}  // namespace tova::bench::plain
