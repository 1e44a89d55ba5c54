#include <gtest/gtest.h>

#include <string>

#include "dictionary/money.h"
#include "origination/loan_fixtures.h"
#include "origination/quotation_calculator.h"
#include "origination/repayment_schedule.h"
#include "platform/prompter.h"

namespace tova::origination {
namespace {

using testing::ymd;

// The monthly term-3 sale of the worked examples as schedule terms.
ScheduleTerms monthlyTerm3() {
    ScheduleTerms t;
    t.capital = 5000;
    t.annualRate = 25.4;
    t.saleDate = ymd(2025, 3, 10);
    t.firstDate = ymd(2025, 3, 28);
    t.frequency = SalaryFrequency::Monthly;
    t.term = 3;
    t.charges = {500, 100, 112.80, 0, 300};
    return t;
}

TEST(RepaymentSchedule, AdjustmentOfTheInstalment) {
    struct Case { double start, instalment, last; };
    const Case cases[] = {
        {3000, 3000, 287.01},      // stands: the last instalment lies between 0 and twice the regular
        {3500, 3060, 163.06},      // lowered by R10 at a time until no balance and not the last
        {3150, 3060, 163.06},      // is below zero (at 3130 the balance after row 2 is -138.37)
        {3070, 3060, 163.06},      // a last instalment of 0 or more alone does not stand
        {1000, 2139.58, 2064.51},  // raised by the excess over the regular, spread over the term
    };
    for (const auto& c : cases) {
        Schedule s = buildSchedule(monthlyTerm3(), testing::holidays(), c.start);
        EXPECT_EQ(cents(s.instalment), cents(c.instalment)) << c.start;
        ASSERT_EQ(s.rows.size(), 3u);
        EXPECT_EQ(cents(s.rows.back().repay), cents(c.last)) << c.start;
    }
}

TEST(RepaymentSchedule, SwingingAdjustmentIsSolvedDirectly) {
    // Lowering by R10 overshoots into a last instalment of more than twice the regular one
    // and raising overshoots back: the instalment is then solved directly.
    struct Case { double capital; int term; double instalment, last; };
    const Case cases[] = {
        {1000, 23, 38.32, 15.01},  // R39 leaves a last instalment below 0, R38.45 a balance below 0
        {5000, 21, 125, 35.68},
    };
    for (const auto& c : cases) {
        ScheduleTerms t;
        t.capital = c.capital;
        t.annualRate = 25.4;
        t.saleDate = ymd(2025, 3, 10);
        t.firstDate = ymd(2025, 3, 14);
        t.frequency = SalaryFrequency::Weekly;
        t.term = c.term;
        t.charges.initFee = roundCents(c.capital * 0.10);
        t.charges.handFee = 100;
        t.charges.optIns = roundCents(c.capital * 0.02 * c.term);
        t.charges.vat = roundCents((earnedMonthlyFees(t, {}) + t.charges.initFee + 100) * 15 / 100);
        double start = instalmentEstimate(t, monthlyFeeAllowance(t.saleDate, t.firstDate, t.term, t.frequency));
        Schedule s = buildSchedule(t, {}, start);
        EXPECT_EQ(cents(s.instalment), cents(c.instalment)) << c.capital << " over " << c.term;
        ASSERT_EQ(s.rows.size(), static_cast<std::size_t>(4 * c.term));
        EXPECT_EQ(cents(s.rows.back().repay), cents(c.last)) << c.capital << " over " << c.term;
    }
}

// Rules every quotation and its issued loan keep, over a table of generated sales: the rows
// collect every stored charge once and nothing else, VAT is charged once on the fees the
// rows carry, no balance before the last row is below zero and no row charges negative
// interest, every row but the last asks the quoted instalment, the last instalment lies
// between 0 and twice the regular one, and the loan scheduled from its stored figures gets
// the quotation's rows.
TEST(RepaymentSchedule, QuotationsAndTheirLoansAddUpToTheirComponents) {
    const char* frequencies[] = {"Weekly", "Fortnightly", "Monthly"};
    for (int term = 1; term <= 36; ++term) {
        for (const char* frequency : frequencies) {
            for (bool insured : {false, true}) {
                Quotation q;
                q.DATE = ymd(2025, 1, 6) + term * 11;
                q.FREQUENCY = frequency;
                q.rates(7 + (term % 4) * 0.25);
                q.firstRepaymentDate(std::string(frequency) == "Monthly" ? 1 + term % 31 : term % 7);
                q.PURCHASE = 1500 + 397.37 * term;
                q.HAND_FEE = 57.5 + term;
                q.LOAN_AMOUNT = q.PURCHASE - 199.99;
                q.TERM = term;
                q.INIT_FEE = std::min(1050.0, roundCents(q.LOAN_AMOUNT * 0.1));
                q.OPT_INS = insured ? q.LOAN_AMOUNT * 0.02 * term : 0;
                q.RECALC_PAY = 1;
                ScriptedPrompter prompter;
                std::string what = std::string(frequency) + " term " + std::to_string(term) + (insured ? " insured" : "");
                ASSERT_TRUE(q.generate(15, testing::holidays(), prompter)) << what;

                const int perMonth = instalmentsPerMonth(*salaryFrequency(frequency));
                ASSERT_EQ(q.rows.size(), static_cast<std::size_t>(term == 1 ? perMonth : perMonth * term)) << what;
                const auto sum = testing::sumComponents(q.rows);
                for (std::size_t i = 0; i < q.rows.size(); ++i) {
                    const ScheduleRow& r = q.rows[i];
                    const std::string at = what + ", row " + std::to_string(i + 1);
                    EXPECT_GE(cents(r.amount), 0) << at << ": a balance below zero";
                    EXPECT_GE(cents(r.intAmount), 0) << at << ": negative interest";
                    if (term == 1) continue;
                    EXPECT_EQ(cents(r.repay), cents(r.capital + r.intAmount + r.mthFee + r.vat + r.optIns + r.initFee +
                                                    r.handFee + r.insurance))
                        << at;
                    if (i + 1 < q.rows.size()) {
                        EXPECT_GE(cents(r.runningTotal), 0) << at << ": a balance below zero";
                        EXPECT_EQ(cents(r.repay), cents(q.PAY_MONTHLY)) << at << ": not the quoted instalment";
                    }
                }
                EXPECT_EQ(sum.capital, cents(q.LOAN_AMOUNT)) << what;
                EXPECT_EQ(sum.optIns, cents(q.OPT_INS)) << what;
                EXPECT_EQ(sum.initFee, cents(q.INIT_FEE)) << what;
                EXPECT_EQ(sum.handFee, cents(q.HAND_FEE_EXCL)) << what;
                EXPECT_EQ(sum.vat, cents((fromCents(sum.mthFee) + q.INIT_FEE + q.HAND_FEE_EXCL) * 15 / 100)) << what;
                EXPECT_EQ(sum.repay, cents(q.LOAN_AMOUNT) + sum.interest + cents(q.INIT_FEE) + sum.mthFee +
                                         cents(q.HAND_FEE_EXCL) + sum.vat + cents(q.OPT_INS))
                    << what;
                EXPECT_EQ(sum.repay, cents(q.TOT_REPAY)) << what;
                EXPECT_GE(cents(q.rows.back().repay), 0) << what;
                if (term > 1) EXPECT_LE(cents(q.rows.back().repay), 2 * cents(q.PAY_MONTHLY)) << what;

                // The issued loan: its stored figures, scheduled afresh.
                ScheduleTerms loan;
                loan.capital = q.LOAN_AMOUNT;
                loan.annualRate = q.INT_RATE12;
                loan.saleDate = q.DATE;
                loan.firstDate = q.REPAYMENTDATE;
                loan.frequency = *salaryFrequency(frequency);
                loan.term = term;
                loan.charges = {q.TOT_INIT_FEE, q.TOT_HAND_FEE, q.TOT_VAT, q.TOT_INSURANCE, q.TOT_OPT_INS};
                loan.monthlyFeeTotal = q.TOT_MTH_FEE;
                double start = instalmentEstimate(loan, monthlyFeeAllowance(loan.saleDate, loan.firstDate, term,
                                                                            loan.frequency));
                Schedule issued = buildSchedule(loan, testing::holidays(), start);
                ASSERT_EQ(issued.rows.size(), q.rows.size()) << what;
                EXPECT_EQ(cents(issued.instalment), cents(q.PAY_MONTHLY)) << what;
                for (std::size_t i = 0; i < q.rows.size(); ++i) {
                    const auto &a = issued.rows[i], &b = q.rows[i];
                    EXPECT_TRUE(a.date == b.date && cents(a.repay) == cents(b.repay) &&
                                cents(a.intAmount) == cents(b.intAmount) && cents(a.mthFee) == cents(b.mthFee) &&
                                cents(a.capital) == cents(b.capital) && cents(a.optIns) == cents(b.optIns) &&
                                cents(a.runningTotal) == cents(b.runningTotal))
                        << what << ", row " << i + 1;
                }
            }
        }
    }
}

TEST(RepaymentSchedule, StoredMonthlyFeeIsSpreadLikeTheEarnedOne) {
    // A loan whose stored fee total differs from what its days earn still collects exactly
    // the stored total, in the proportion the days earn it.
    ScheduleTerms t = monthlyTerm3();
    t.monthlyFeeTotal = 76;   // half of 36 + 56 + 60
    Schedule s = buildSchedule(t, testing::holidays(), 2554);
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(cents(s.rows[0].mthFee), 1800);
    EXPECT_EQ(cents(s.rows[1].mthFee), 2800);
    EXPECT_EQ(cents(s.rows[2].mthFee), 3000);
    const auto sum = testing::sumComponents(s.rows);
    EXPECT_EQ(sum.repay, cents(5000 + 500 + 100 + 112.80 + 300 + 76) + sum.interest);
    EXPECT_EQ(cents(s.totals().repay), sum.repay);
}

}  // namespace
}  // namespace tova::origination
