/*
 * Supplies the calculator and posting tests with sales and the figures they must come to.
 * quotedSale turns a Worked into a Quotation ready for generate, holidays gives generate its
 * calendar, and expectRows holds the resulting rows against those of the Worked. sumComponents
 * reduces rows to totals in whole cents. Both row helpers take a getter that turns a row into a
 * ScheduleRow, so calculated and stored schedules can go through the same code. The holidays and
 * the examples are function-local statics, built on first use and shared unchanged.
 */
#pragma once
// Worked examples of the loan arithmetic, reckoned by hand: the sale, the public holidays
// and every row of the schedule the sale must get.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "origination/instalment_dates.h"
#include "origination/quotation_calculator.h"
#include "origination/repayment_schedule.h"

namespace tova::origination::testing {

inline const std::set<DayNumber>& publicHolidays() {
    static const std::set<DayNumber> days = [] {
        std::set<DayNumber> d;
        // A holiday that falls on a Sunday is listed as the Monday after it: 28 April 2025 stands
        // for Sunday the 27th. That entry is why the monthly examples pay on Friday 25 April
        // instead of the 28th, so changing a date here can move expected rows. A date entered
        // twice would be kept once by the set.
        const int list[][3] = {
            {2024, 1, 1},   {2024, 3, 21},  {2024, 3, 29},  {2024, 4, 1},   {2024, 4, 27},  {2024, 5, 1},
            {2024, 5, 29},  {2024, 6, 17},  {2024, 8, 9},   {2024, 9, 24},  {2024, 12, 16}, {2024, 12, 25},
            {2024, 12, 26}, {2025, 1, 1},   {2025, 3, 21},  {2025, 4, 18},  {2025, 4, 21},  {2025, 4, 28},
            {2025, 5, 1},   {2025, 6, 16},  {2025, 8, 9},   {2025, 9, 24},  {2025, 12, 16}, {2025, 12, 25},
            {2025, 12, 26}, {2026, 1, 1},   {2026, 3, 21},  {2026, 4, 3},   {2026, 4, 6},   {2026, 4, 27},
            {2026, 5, 1},   {2026, 6, 16},  {2026, 8, 10},  {2026, 9, 24},  {2026, 12, 16}, {2026, 12, 25},
            {2026, 12, 26}, {2027, 1, 1},   {2027, 3, 22},  {2027, 3, 26},  {2027, 3, 29},  {2027, 4, 27},
            {2027, 5, 1},   {2027, 6, 16},  {2027, 8, 9},   {2027, 9, 24},  {2027, 12, 16}, {2027, 12, 25},
            {2027, 12, 27}, {2028, 1, 1}};
        for (const auto& x : list) d.insert(dayNumber(x[0], static_cast<unsigned>(x[1]), static_cast<unsigned>(x[2])));
        return d;
    }();
    return days;
}

// The lambda captures nothing and reads the static set, so a copy of it stays valid after this
// call. It answers for listed holidays, not for weekends: Saturday 28 June 2025 gives false, yet
// the 18-month example pays on the 27th, so weekends have to be handled by the date arithmetic.
inline HolidayLookup holidays() {
    return [](DayNumber d) { return publicHolidays().count(d) > 0; };
}

inline DayNumber ymd(int y, unsigned m, unsigned d) { return dayNumber(y, m, d); }

// One expected row; the first row's one-off charges are checked apart.
struct Row {
    int y;
    unsigned m, d;
    // In a later row interest, capital, monthly fee and insurances add up to repay. The first row
    // also carries the one-off charges: 62.63 + 1642.57 + 36 + 100 is 1841.20, and 500 + 100 +
    // 112.80 bring it to 2554.00. When the charges exceed the instalment, capital goes negative
    // and the balance grows, as in the weekly example: 5000.00 + 268.62 = 5268.62.
    double amount, intAmount, capital, mthFee, optIns, insurance, repay;
    // Days since the previous row, or since the sale for the first one: 10 to 28 March is 18. The
    // monthly fee follows them at 2.00 a day up to 60 for a monthly row and 14 for a weekly one,
    // so 33 days cost 60 and 8 days cost 14.
    int days;
    double runningTotal;
};

struct Worked {
    const char* name;
    // The sale as quoted (repo rate 7 gives the annual rate 25.4; VAT 15).
    DayNumber date;
    const char* frequency;
    // A weekday for a weekly client (5 is Friday) but a day of the month for a monthly one.
    int salaryDay;
    // Counted in months whatever the frequency, a month being four weekly rows: term 3 gives 12
    // weekly rows.
    int term;
    double optIns;
    // What the quotation works out.
    double instalment, initFee, handFee, vat;
    // The weekly single-period rows follow another pattern. Interest is reckoned once over the 25
    // days to the last row and split in four, 86.99 as 3 x 21.75 + 21.74, and the odd cent of the
    // total lands in the last repay. There the running total starts from everything owed except
    // interest, 5847.50, and falls by repay less interest: 5847.50 - 1461.87 = 4385.63.
    std::vector<Row> rows;
};

// Purchase 5750.00, cash deposit 750.00, handling fee 115.00 (VAT included): a loan of
// 5000.00 with the default initiation fee of 500.00, optional insurance 2 % a month.
inline const std::vector<Worked>& workedQuotations() {
    // VAT is 15 % of the initiation fee, the handling fee and the monthly fees of the whole
    // schedule, all charged in the first row. For the first example that is (500 + 100 + 36 + 56 +
    // 60) x 0.15 = 112.80. A moved date therefore changes more than its own row: its days alter a
    // fee, the fee alters the VAT, and the VAT alters the first row's capital and the balances
    // after it.
    static const std::vector<Worked> all = {
        {"monthly term 3", ymd(2025, 3, 10), "Monthly", 28, 3, 300, 2554, 500, 100, 112.80,
         {{2025, 3, 28, 5000.00, 62.63, 1642.57, 36, 100, 0, 2554.00, 18, 3357.43},
          {2025, 4, 25, 3357.43, 65.42, 2332.58, 56, 100, 0, 2554.00, 28, 1024.85},
          {2025, 5, 28, 1024.85, 23.54, 1024.85, 60, 100, 0, 1208.39, 33, 0}}},
        {"weekly term 3", ymd(2025, 3, 10), "Weekly", 5, 3, 300, 567, 500, 100, 113.70,
         {{2025, 3, 14, 5000.00, 13.92, -268.62, 8, 100, 0, 567.00, 4, 5268.62},
          {2025, 3, 20, 5268.62, 22.00, 533.00, 12, 0, 0, 567.00, 6, 4735.62},
          {2025, 3, 28, 4735.62, 26.36, 526.64, 14, 0, 0, 567.00, 8, 4208.98},
          {2025, 4, 4, 4208.98, 20.50, 532.50, 14, 0, 0, 567.00, 7, 3676.48},
          {2025, 4, 11, 3676.48, 17.91, 435.09, 14, 100, 0, 567.00, 7, 3241.39},
          {2025, 4, 17, 3241.39, 13.53, 541.47, 12, 0, 0, 567.00, 6, 2699.92},
          {2025, 4, 25, 2699.92, 15.03, 537.97, 14, 0, 0, 567.00, 8, 2161.95},
          {2025, 5, 2, 2161.95, 10.53, 542.47, 14, 0, 0, 567.00, 7, 1619.48},
          {2025, 5, 9, 1619.48, 7.89, 445.11, 14, 100, 0, 567.00, 7, 1174.37},
          {2025, 5, 16, 1174.37, 5.72, 547.28, 14, 0, 0, 567.00, 7, 627.09},
          {2025, 5, 23, 627.09, 3.05, 549.95, 14, 0, 0, 567.00, 7, 77.14},
          {2025, 5, 30, 77.14, 0.38, 77.14, 14, 0, 0, 91.52, 7, 0}}},
        {"weekly single period", ymd(2025, 3, 10), "Weekly", 5, 1, 100, 1483.62, 500, 100, 97.50,
         {{2025, 3, 14, 5000.00, 21.75, 1250, 50, 100, 0, 1483.62, 25, 4385.63},
          {2025, 3, 21, 4385.63, 21.75, 1250, 0, 0, 0, 1483.62, 7, 2923.76},
          {2025, 3, 28, 2923.76, 21.75, 1250, 0, 0, 0, 1483.62, 7, 1461.89},
          {2025, 4, 4, 1461.89, 21.74, 1250, 0, 0, 0, 1483.63, 7, 0}}},
        {"monthly single period", ymd(2025, 3, 10), "Monthly", 28, 1, 100, 5894.03, 500, 100, 95.40,
         {{2025, 3, 28, 5000.00, 62.63, 5000, 36, 100, 0, 5894.03, 18, 0}}},
        {"monthly term 18", ymd(2025, 3, 10), "Monthly", 28, 18, 1800, 563, 500, 100, 245.10,
         {{2025, 3, 28, 5000.00, 62.63, -480.73, 36, 100, 0, 563, 18, 5480.73},
          {2025, 4, 25, 5480.73, 106.79, 300.21, 56, 100, 0, 563, 28, 5180.52},
          {2025, 5, 28, 5180.52, 118.97, 284.03, 60, 100, 0, 563, 33, 4896.49},
          {2025, 6, 27, 4896.49, 102.22, 300.78, 60, 100, 0, 563, 30, 4595.71},
          {2025, 7, 28, 4595.71, 99.14, 303.86, 60, 100, 0, 563, 31, 4291.85},
          {2025, 8, 28, 4291.85, 92.59, 310.41, 60, 100, 0, 563, 31, 3981.44},
          {2025, 9, 26, 3981.44, 80.35, 324.65, 58, 100, 0, 563, 29, 3656.79},
          {2025, 10, 28, 3656.79, 81.43, 321.57, 60, 100, 0, 563, 32, 3335.22},
          {2025, 11, 28, 3335.22, 71.95, 331.05, 60, 100, 0, 563, 31, 3004.17},
          {2025, 12, 24, 3004.17, 54.35, 356.65, 52, 100, 0, 563, 26, 2647.52},
          {2026, 1, 28, 2647.52, 64.48, 338.52, 60, 100, 0, 563, 35, 2309.00},
          {2026, 2, 27, 2309.00, 48.20, 354.80, 60, 100, 0, 563, 30, 1954.20},
          {2026, 3, 27, 1954.20, 38.08, 370.92, 54, 100, 0, 563, 28, 1583.28},
          {2026, 4, 28, 1583.28, 35.26, 367.74, 60, 100, 0, 563, 32, 1215.54},
          {2026, 5, 28, 1215.54, 25.38, 377.62, 60, 100, 0, 563, 30, 837.92},
          {2026, 6, 26, 837.92, 16.91, 388.09, 58, 100, 0, 563, 29, 449.83},
          {2026, 7, 28, 449.83, 10.02, 392.98, 60, 100, 0, 563, 32, 56.85},
          {2026, 8, 28, 56.85, 1.23, 56.85, 60, 100, 0, 218.08, 31, 0}}},
    };
    return all;
}

// Compares schedule rows with the expected ones to the cent; `what` names the fixture. The
// stored schedules keep no opening balance: `withBalance` false leaves it out.
template <class Actual, class Get>
void expectRows(const std::string& what, const std::vector<Row>& expected, const std::vector<Actual>& actual, Get get,
                bool withBalance = true) {
    // Stops before actual[i] could run past a shorter schedule. A fatal assertion leaves this
    // function but not the test that called it.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Row& e = expected[i];
        ScheduleRow a = get(actual[i]);
        std::string at = what + ", row " + std::to_string(i + 1);
        EXPECT_EQ(a.date, dayNumber(e.y, e.m, e.d)) << at;
        // asRow leaves amount unset for a stored row, so without this switch a default value would
        // be compared.
        if (withBalance) EXPECT_EQ(cents(a.amount), cents(e.amount)) << at << " balance";
        EXPECT_EQ(cents(a.intAmount), cents(e.intAmount)) << at << " interest";
        EXPECT_EQ(cents(a.capital), cents(e.capital)) << at << " capital";
        EXPECT_EQ(cents(a.mthFee), cents(e.mthFee)) << at << " monthly fee";
        EXPECT_EQ(cents(a.optIns), cents(e.optIns)) << at << " optional insurance";
        EXPECT_EQ(cents(a.insurance), cents(e.insurance)) << at << " insurance";
        EXPECT_EQ(cents(a.repay), cents(e.repay)) << at << " instalment";
        EXPECT_EQ(a.days, e.days) << at << " days";
        EXPECT_EQ(cents(a.runningTotal), cents(e.runningTotal)) << at << " running total";
    }
}

// The components of schedule rows added up in whole cents; `get` gives a row of any of the
// schedule files as the arithmetic's row.
struct ComponentSums {
    Cents repay = 0, capital = 0, interest = 0, mthFee = 0, vat = 0, optIns = 0, insurance = 0, initFee = 0,
          handFee = 0;
};

// Each amount is turned into cents before it is added, so the totals match the rows as shown to
// the cent and no floating-point error builds up.
template <class Rows, class Get>
ComponentSums sumComponents(const Rows& rows, Get get) {
    ComponentSums s;
    for (const auto& x : rows) {
        ScheduleRow r = get(x);
        s.repay += cents(r.repay);
        s.capital += cents(r.capital);
        s.interest += cents(r.intAmount);
        s.mthFee += cents(r.mthFee);
        s.vat += cents(r.vat);
        s.optIns += cents(r.optIns);
        s.insurance += cents(r.insurance);
        s.initFee += cents(r.initFee);
        s.handFee += cents(r.handFee);
    }
    return s;
}

inline ComponentSums sumComponents(const std::vector<ScheduleRow>& rows) {
    return sumComponents(rows, [](const ScheduleRow& r) { return r; });
}

// The quotation of a worked example as the form sets it up: repo rate 7, purchase 5750.00,
// cash deposit 750.00, handling fee 115.00, default initiation fee, optional insurance 2 % a
// month.
inline Quotation quotedSale(const Worked& w) {
    Quotation q;
    q.DATE = w.date;
    q.FREQUENCY = w.frequency;
    q.rates(7);
    // Reads DATE and FREQUENCY, so both must be set by now.
    q.firstRepaymentDate(w.salaryDay);
    q.PURCHASE = 5750;
    q.CASHDEP = 750;
    // 115 / 1.15 = 100, the handFee of the examples.
    q.HAND_FEE = 115;
    q.LOAN_AMOUNT = 5000;
    q.INIT_FEE = 500;
    q.TERM = w.term;
    // The amount for the whole term: 5000 x 0.02 x 3 = 300, which the rows then charge as 100 a
    // month.
    q.OPT_INS = q.LOAN_AMOUNT * 0.02 * q.TERM;
    // Asks generate to work out the instalment; a successful run puts it back to 0.
    q.RECALC_PAY = 1;
    return q;
}

}  // namespace tova::origination::testing
