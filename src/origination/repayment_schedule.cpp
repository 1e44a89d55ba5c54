#include "origination/repayment_schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "dictionary/money.h"

namespace tova::origination {

ScheduleTotals Schedule::totals() const {
    CentSum capital, interest, initFee, mthFee, handFee, vat, insurance, optIns, repay;
    for (const auto& r : rows) {
        capital += r.capital;
        interest += r.intAmount;
        initFee += r.initFee;
        mthFee += r.mthFee;
        handFee += r.handFee;
        vat += r.vat;
        insurance += r.insurance;
        optIns += r.optIns;
        repay += r.repay;
    }
    return {capital.amount(), interest.amount(), initFee.amount(), mthFee.amount(), handFee.amount(),
            vat.amount(),     insurance.amount(), optIns.amount(), repay.amount()};
}

TermsFault checkTerms(const ScheduleTerms& terms) {
    if (!(terms.annualRate > 0)) return TermsFault::Rate;
    if (terms.term < 1) return TermsFault::Term;
    return TermsFault::None;
}

namespace {

// Days added to the first repayment date to reach the end of a one-month term's period.
int singlePeriodOffset(SalaryFrequency f) {
    switch (f) {
        case SalaryFrequency::Weekly: return 21;
        case SalaryFrequency::Fortnightly: return 14;
        case SalaryFrequency::Monthly: break;
    }
    return 0;
}

// Everything about the rows of a longer term that does not depend on the instalment.
struct Plan {
    double capital = 0;
    double dailyRate = 0;      // percent per day
    int term = 0;
    std::vector<DayNumber> dates;
    std::vector<int> days;
    std::vector<double> fee, insurance, optIns;
    double initFee = 0, handFee = 0, vat = 0;
};

// One month's share of a whole-term charge on the first row of each month of term; the
// last month takes what rounding left over, so the shares add up to the total.
void spreadByMonth(double total, int term, int perMonth, std::vector<double>& into) {
    double share = roundCents(total / term);
    for (int m = 0; m < term; ++m) {
        std::size_t row = static_cast<std::size_t>(m) * perMonth;
        into[row] = m + 1 < term ? share : roundCents(total - share * (term - 1));
    }
}

// A stored fee total spread in proportion to the fees the rows earn by their days; the last
// row takes what rounding left over.
void spreadInProportion(double total, std::vector<double>& earned) {
    const double sum = sumCents(earned, [](double e) { return e; });
    if (earned.empty()) return;
    if (!(sum > 0)) {
        std::fill(earned.begin(), earned.end(), 0.0);
        earned.front() = roundCents(total);
        return;
    }
    CentSum given;
    for (std::size_t i = 0; i + 1 < earned.size(); ++i) {
        earned[i] = roundCents(total * earned[i] / sum);
        given += earned[i];
    }
    earned.back() = fromCents(cents(total) - given.cents());
}

Plan makePlan(const ScheduleTerms& t, const HolidayLookup& isHoliday) {
    Plan p;
    p.capital = t.capital;
    p.dailyRate = t.annualRate / 365;
    p.term = t.term;
    p.initFee = t.charges.initFee;
    p.handFee = t.charges.handFee;
    p.vat = t.charges.vat;
    const int k = instalmentsPerMonth(t.frequency);
    const std::size_t n = static_cast<std::size_t>(t.term) * k;
    p.dates.resize(n);
    p.days.resize(n);
    p.fee.resize(n);
    p.insurance.assign(n, 0.0);
    p.optIns.assign(n, 0.0);

    const unsigned anchor = dayOf(t.firstDate);
    DayNumber unmoved = t.firstDate;
    DayNumber previousUnmoved = 0, previousDue = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (j > 0) {
            previousUnmoved = unmoved;
            unmoved = nextInstalmentDate(unmoved, t.frequency, anchor);
        }
        DayNumber due = workingDayOnOrBefore(unmoved, isHoliday);
        p.dates[j] = due;
        p.days[j] = j == 0 ? due - t.saleDate : due - previousDue;
        int feeDays = j == 0 ? unmoved - t.saleDate : due - previousUnmoved;
        p.fee[j] = std::clamp(2.0 * feeDays, 0.0, 60.0);
        previousDue = due;
    }
    if (t.monthlyFeeTotal) spreadInProportion(*t.monthlyFeeTotal, p.fee);
    spreadByMonth(t.charges.insurance, t.term, k, p.insurance);
    spreadByMonth(t.charges.optIns, t.term, k, p.optIns);
    return p;
}

// What a regular instalment leaves: the last instalment, and whether a balance before the
// last row went below zero (the next row would then charge negative interest).
struct Outcome {
    Cents last = 0;
    bool overpaid = false;
    // The instalment asks too much: the last instalment below zero or a balance below zero.
    bool tooMuch() const { return last < 0 || overpaid; }
};

// Builds the rows at the regular instalment `pay` (into `rows` when given).
Outcome simulate(const Plan& p, double pay, std::vector<ScheduleRow>* rows) {
    const std::size_t n = p.dates.size();
    if (rows) rows->resize(n);
    double balance = p.capital;
    Outcome out;
    for (std::size_t j = 0; j < n; ++j) {
        double interest = roundCents(p.dailyRate * p.days[j] / 100 * balance);
        double charges = p.insurance[j] + p.optIns[j] + p.fee[j];
        if (j == 0) charges += p.initFee + p.handFee + p.vat;
        bool isLast = j + 1 == n;
        double repay = isLast ? roundCents(balance + interest + charges) : pay;
        double after = isLast ? 0.0 : roundCents(balance + interest + charges - pay);
        if (rows) {
            ScheduleRow& r = (*rows)[j];
            r = ScheduleRow{};
            r.date = p.dates[j];
            r.amount = balance;
            r.interestRate = p.dailyRate;
            r.intAmount = interest;
            r.insurance = p.insurance[j];
            r.optIns = p.optIns[j];
            r.mthFee = p.fee[j];
            if (j == 0) {
                r.initFee = p.initFee;
                r.handFee = p.handFee;
                r.vat = p.vat;
                r.defAmt = p.capital;
            }
            r.repay = repay;
            r.days = p.days[j];
            r.runningTotal = after;
            r.capital = roundCents(repay - interest - charges);
        }
        if (isLast) out.last = cents(repay);
        else if (cents(after) < 0) out.overpaid = true;
        balance = after;
    }
    return out;
}

// The direct solution: the smallest whole-rand instalment whose last instalment does not
// exceed it; when that asks too much (a last instalment or a balance below zero), the
// largest instalment to the cent that does not.
double solveDirectly(const Plan& p) {
    auto at = [&](std::int64_t centsPay) { return simulate(p, fromCents(centsPay), nullptr); };
    std::int64_t lo = 0, hi = 1;  // in rand: last(lo) > lo, last(hi) <= hi
    while (at(hi * 100).last > hi * 100 && hi < (std::int64_t{1} << 40)) {
        lo = hi;
        hi *= 2;
    }
    while (hi - lo > 1) {
        std::int64_t mid = lo + (hi - lo) / 2;
        (at(mid * 100).last > mid * 100 ? lo : hi) = mid;
    }
    if (!at(hi * 100).tooMuch()) return static_cast<double>(hi);
    std::int64_t good = 0, bad = hi * 100;  // in cents: good does not ask too much, bad does
    while (bad - good > 1) {
        std::int64_t mid = good + (bad - good) / 2;
        (at(mid).tooMuch() ? bad : good) = mid;
    }
    return fromCents(good);
}

// Lowered by R10 at a time while the instalment asks too much (a last instalment or a
// balance before the last row below zero); raised by the excess over the term while the
// last instalment is more than twice the regular one.
double settleInstalment(const Plan& p, double start) {
    auto at = [&](double pay) { return simulate(p, pay, nullptr); };
    double pay = roundCents(start);
    std::set<std::int64_t> tried;
    for (int round = 0; round < 64; ++round) {
        if (!tried.insert(cents(pay)).second) break;  // swinging between the two adjustments
        Outcome z = at(pay);
        if (z.tooMuch()) {
            // Find the first R10 step that no longer asks too much by doubling and halving
            // instead of rebuilding the rows for every R10.
            std::int64_t below = 0, enough = 1;
            while (at(pay - 10.0 * enough).tooMuch()) {
                below = enough;
                enough *= 2;
                if (enough > (std::int64_t{1} << 40)) return solveDirectly(p);
            }
            while (enough - below > 1) {
                std::int64_t mid = below + (enough - below) / 2;
                (at(pay - 10.0 * mid).tooMuch() ? below : enough) = mid;
            }
            pay = roundCents(pay - 10.0 * enough);
            continue;
        }
        if (z.last - cents(pay) > cents(pay)) {
            pay = roundCents(pay + roundCents((fromCents(z.last) - pay) / p.term));
            continue;
        }
        return pay;
    }
    return solveDirectly(p);
}

Schedule singlePeriod(const ScheduleTerms& t) {
    Schedule s;
    const int k = instalmentsPerMonth(t.frequency);
    const int offset = singlePeriodOffset(t.frequency);
    const double daily = t.annualRate / 365;
    const int period = t.firstDate + offset - t.saleDate;
    const double capital = t.capital;
    const SaleCharges& c = t.charges;
    double interest = roundCents(capital * daily * period / 100);
    double fee = t.monthlyFeeTotal ? roundCents(*t.monthlyFeeTotal) : std::max(0.0, 2.0 * period);
    double owed = roundCents(interest + fee + c.initFee + c.vat + capital + c.handFee + c.optIns + c.insurance);
    double pay = roundCents(owed / k);
    double interestPart = roundCents(interest / k);
    double capitalPart = roundCents(capital / k);

    s.instalment = pay;
    double balance = capital;
    DayNumber date = t.firstDate;
    for (int j = 0; j < k; ++j) {
        ScheduleRow r;
        bool isLast = j + 1 == k;
        r.date = date;
        r.amount = balance;
        r.interestRate = daily;
        r.days = j == 0 ? period : (t.frequency == SalaryFrequency::Weekly ? 7 : 14);
        if (j == 0) {
            r.handFee = c.handFee;
            r.insurance = c.insurance;
            r.optIns = c.optIns;
            r.mthFee = fee;
            r.initFee = c.initFee;
            r.vat = c.vat;
            r.defAmt = capital;
        }
        r.intAmount = isLast ? roundCents(interest - interestPart * (k - 1)) : interestPart;
        r.repay = isLast ? roundCents(owed - pay * (k - 1)) : pay;
        r.capital = isLast ? roundCents(capital - capitalPart * (k - 1)) : capitalPart;
        r.runningTotal = roundCents(r.amount + r.intAmount + r.insurance + r.mthFee + r.vat + r.optIns + r.handFee +
                                    r.initFee - r.repay);
        balance = r.runningTotal;
        s.rows.push_back(r);
        date = nextInstalmentDate(date, t.frequency, dayOf(t.firstDate));
    }
    return s;
}

}  // namespace

double earnedMonthlyFees(const ScheduleTerms& terms, const HolidayLookup& isHoliday) {
    if (terms.term < 1) return 0;
    if (terms.term == 1) {
        int period = terms.firstDate + singlePeriodOffset(terms.frequency) - terms.saleDate;
        return std::max(0.0, 2.0 * period);
    }
    ScheduleTerms t = terms;
    t.monthlyFeeTotal.reset();
    return sumCents(makePlan(t, isHoliday).fee, [](double f) { return f; });
}

double monthlyFeeAllowance(DayNumber saleDate, DayNumber firstDate, int term, SalaryFrequency frequency) {
    DayNumber end = firstDate;
    const int steps = term * instalmentsPerMonth(frequency);
    const unsigned anchor = dayOf(firstDate);
    for (int i = 0; i < steps; ++i) end = nextInstalmentDate(end, frequency, anchor);
    int days = end - saleDate;
    if (days > 30) {
        int d1 = static_cast<int>(dayOf(saleDate)), m1 = static_cast<int>(monthOf(saleDate)), y1 = yearOf(saleDate);
        int d2 = static_cast<int>(dayOf(end)), m2 = static_cast<int>(monthOf(end)), y2 = yearOf(end);
        int months = y1 == y2 ? m2 - m1 : 12 - m1 + m2 + (y2 - y1 - 1) * 12;
        days = (m1 == 2 ? 28 : 30) - d1 + d2 + (months - 1) * 30;
    }
    return roundCents(days * 60.0 / 30);
}

double instalmentEstimate(const ScheduleTerms& t, double allowance) {
    if (checkTerms(t) != TermsFault::None) return 0;
    const double r = t.annualRate / 12 / 100;
    const double n = t.term;
    double annuity = t.capital * r / (1 - std::pow(1 + r, -n));
    double whole = annuity + allowance + t.charges.optIns / n + t.charges.initFee;
    return roundRand(whole / instalmentsPerMonth(t.frequency));
}

Schedule scheduleAt(const ScheduleTerms& terms, const HolidayLookup& isHoliday, double instalment) {
    Schedule s;
    if (checkTerms(terms) != TermsFault::None || cents(terms.capital) == 0) return s;
    if (terms.term == 1) return singlePeriod(terms);
    Plan p = makePlan(terms, isHoliday);
    s.instalment = roundCents(instalment);
    simulate(p, s.instalment, &s.rows);
    return s;
}

Schedule buildSchedule(const ScheduleTerms& terms, const HolidayLookup& isHoliday, double startInstalment) {
    Schedule s;
    if (checkTerms(terms) != TermsFault::None || cents(terms.capital) == 0) return s;
    if (terms.term == 1) return singlePeriod(terms);
    Plan p = makePlan(terms, isHoliday);
    s.instalment = settleInstalment(p, startInstalment);
    simulate(p, s.instalment, &s.rows);
    return s;
}

}  // namespace tova::origination
