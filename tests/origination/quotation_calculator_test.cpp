/*
 * Checks the quotation arithmetic first as a whole and then step by step. The worked sales go
 * through generate and are compared row by row, while smaller tables set a few fields of a fresh
 * Quotation and call one step: rates, repayment dates, fee limits or the affordability verdict.
 * The last tests cover refusals and what a second generate keeps from the first. Money is mostly
 * compared in whole cents, and a ScriptedPrompter records the messages, so an empty list proves
 * that nothing was reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/money.h"
#include "origination/quotation_calculator.h"
#include "origination/loan_fixtures.h"
#include "platform/prompter.h"

namespace tova::origination {
namespace {

using testing::holidays;
using testing::ymd;

Quotation quoted(const testing::Worked& w) { return testing::quotedSale(w); }

TEST(QuotationCalculator, WorkedQuotationsToTheCent) {
    for (const auto& w : testing::workedQuotations()) {
        Quotation q = quoted(w);
        ScriptedPrompter prompter;
        ASSERT_TRUE(q.generate(15, holidays(), prompter)) << w.name;
        EXPECT_TRUE(prompter.shown.empty()) << w.name;
        EXPECT_EQ(cents(q.PAY_MONTHLY), cents(w.instalment)) << w.name;
        // The fee is entered as 115 with VAT and split here: 115 / 1.15 = 100.
        EXPECT_EQ(cents(q.HAND_FEE_EXCL), cents(w.handFee)) << w.name;
        EXPECT_EQ(cents(q.VAT_TOTAL), cents(w.vat)) << w.name;
        testing::expectRows(w.name, w.rows, q.rows, [](const ScheduleRow& r) { return r; });
        Cents expectedTotal = 0;
        // Added in cents from the expected rows; the first example gives 2554.00 + 2554.00 +
        // 1208.39 = 7316.39 less 1000.00, that is 6316.39.
        for (const auto& r : w.rows) expectedTotal += cents(r.repay);
        EXPECT_EQ(cents(q.TOT_REPAY), expectedTotal) << w.name;
        ASSERT_FALSE(q.rows.empty());
        // expectRows does not look at the one-off charges, so they are checked here on the first
        // row, the one that carries them.
        EXPECT_EQ(cents(q.rows[0].initFee), cents(w.initFee)) << w.name;
        EXPECT_EQ(cents(q.rows[0].handFee), cents(w.handFee)) << w.name;
        EXPECT_EQ(cents(q.rows[0].vat), cents(w.vat)) << w.name;
        EXPECT_EQ(cents(q.rows[0].defAmt), cents(5000)) << w.name;
        EXPECT_EQ(q.ROW_COUNT, static_cast<int>(w.rows.size())) << w.name;
        // A successful run clears both flags, so the instalment and fees it settled on stand until
        // something asks for them again.
        EXPECT_EQ(q.RECALC_PAY, 0);
        EXPECT_EQ(q.FEE_DEFAULTS, 0);
    }
}

TEST(QuotationCalculator, RatesFromTheRepoRate) {
    Quotation q;
    q.rates(7);
    EXPECT_DOUBLE_EQ(q.INT_RATE12, 25.4);
    EXPECT_DOUBLE_EQ(q.MAX_RATE, 25.4);
    // The monthly rate is rounded to two decimals, 25.4 / 12 = 2.1166... becoming 2.12, while the
    // daily rate is left unrounded.
    EXPECT_DOUBLE_EQ(q.INT_RATE, 2.12);
    EXPECT_DOUBLE_EQ(q.DAILY_RATE, 25.4 / 365);
    q.acceptAnnualRate(18);
    EXPECT_DOUBLE_EQ(q.INT_RATE, 1.5);
    EXPECT_DOUBLE_EQ(q.DAILY_RATE, 18.0 / 365);
}

// The sale day itself never counts: on Friday 14 March a Friday salary day gives the 21st. Where
// the salary day is no usable weekday, the first date is a full period after the sale, 7 days for
// Weekly and 14 for Fortnightly; Monthly with day 0 takes 28 days. The twin lies at least four
// weeks on for Weekly, 14 days after the first date for Fortnightly, and on the same date for
// Monthly.
TEST(QuotationCalculator, FirstRepaymentDateAndItsTwin) {
    struct Case { const char* frequency; int salaryDay; DayNumber date, repayment, firstRepay; };
    const Case cases[] = {
        {"Weekly", 3, ymd(2025, 3, 10), ymd(2025, 3, 12), ymd(2025, 4, 9)},
        {"Weekly", 0, ymd(2025, 3, 10), ymd(2025, 3, 17), ymd(2025, 4, 7)},
        {"Fortnightly", 5, ymd(2025, 3, 14), ymd(2025, 3, 21), ymd(2025, 4, 4)},
        {"Fortnightly", 9, ymd(2025, 3, 10), ymd(2025, 3, 24), ymd(2025, 4, 7)},
        {"Monthly", 0, ymd(2025, 3, 10), ymd(2025, 4, 7), ymd(2025, 4, 7)},
        {"Monthly", 25, ymd(2025, 3, 10), ymd(2025, 3, 25), ymd(2025, 3, 25)},
    };
    for (const auto& c : cases) {
        Quotation q;
        q.DATE = c.date;
        q.FREQUENCY = c.frequency;
        q.firstRepaymentDate(c.salaryDay);
        EXPECT_EQ(q.REPAYMENTDATE, c.repayment) << c.frequency << " " << c.salaryDay;
        EXPECT_EQ(q.FIRST_REPAY_DATE, c.firstRepay) << c.frequency << " " << c.salaryDay;
    }
    // With a frequency it does not know, the call must leave a date already set as it was.
    Quotation unknown;
    unknown.DATE = ymd(2025, 3, 10);
    unknown.REPAYMENTDATE = ymd(2025, 5, 5);
    unknown.FREQUENCY = "Annually";
    unknown.firstRepaymentDate(3);
    EXPECT_EQ(unknown.REPAYMENTDATE, ymd(2025, 5, 5));
}

// The allowance is 2.00 a day from the sale to the last repayment. Weekly terms end four weeks a
// month after the first date: 14 March plus 12 weeks is 6 June, so 20 + 30 + 30 + 6 = 86 days give
// 172. May counts as 30 days and February as 28. A span under 30 days is taken by the calendar: 20
// March to 18 April is 29 days, giving 58.
TEST(QuotationCalculator, MonthlyFeeAllowanceCountsThirtyDayMonths) {
    struct Case { DayNumber date, first; int term; const char* frequency; double allowance; };
    const Case cases[] = {
        {ymd(2025, 5, 10), ymd(2025, 5, 25), 1, "Monthly", 90},        // ends 25 June: 30 - 10 + 25 days
        {ymd(2025, 2, 10), ymd(2025, 3, 25), 1, "Monthly", 146},       // ends 25 April: 28 - 10 + 25 + 30 days
        {ymd(2025, 3, 10), ymd(2025, 3, 14), 3, "Weekly", 172},
        {ymd(2025, 3, 10), ymd(2025, 3, 28), 3, "Monthly", 216},
        {ymd(2025, 3, 20), ymd(2025, 3, 21), 1, "Fortnightly", 58},    // 29 days, under 30
    };
    for (const auto& c : cases) {
        Quotation q;
        q.DATE = c.date;
        q.REPAYMENTDATE = c.first;
        q.TERM = c.term;
        q.FREQUENCY = c.frequency;
        q.monthlyFeeTotal();
        EXPECT_EQ(cents(q.MTH_FEE), cents(c.allowance)) << c.frequency << " " << c.term;
        EXPECT_EQ(cents(q.MAX_MTH_FEE), cents(c.allowance));
    }
}

// The default fee is 10 % of the loan. Its limit is the least of 15 % of the loan, 165 plus 10 %
// of what exceeds 1000, and 1050. For 5000 the limit is 165 + 400 = 565; for 12000 the default of
// 1200 is cut to 1050 and reported.
TEST(QuotationCalculator, FeeDefaultsAndTheirLimits) {
    struct Case { double purchase, loanBefore, initFee, maxFee; const char* message; };
    const Case cases[] = {
        {1000, 1000, 100, 150, nullptr},
        {5750, 5000, 500, 565, nullptr},
        {12500, 12000, 1050, 1050, "Initiation Fee Error: Initiation Fee cannot exceed 1050"},
        {1200, 1100, 110, 165, nullptr},   // 165 + 100 x 10 % = 175 is above 15 % of 1100
    };
    for (const auto& c : cases) {
        Quotation q;
        q.PURCHASE = c.purchase;
        ScriptedPrompter prompter;
        q.feeDefaults(c.loanBefore, prompter);
        EXPECT_EQ(cents(q.INIT_FEE), cents(c.initFee)) << c.loanBefore;
        EXPECT_EQ(cents(q.MAX_INIT_FEE), cents(c.maxFee)) << c.loanBefore;
        EXPECT_EQ(prompter.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    Quotation q;
    q.PURCHASE = 2000;
    // A monthly fee above its own limit is cut back to the limit with a message, while the
    // initiation fee of 150 passes without one.
    q.MTH_FEE = 150;
    q.MAX_MTH_FEE = 112.5;
    ScriptedPrompter prompter;
    q.feeDefaults(1500, prompter);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Monthly Fee Error: Monthly Fee cannot exceed 112.5"});
    EXPECT_EQ(cents(q.MTH_FEE), cents(112.5));
}

TEST(QuotationCalculator, RecalculationFollowsTheLoanUntilTheFeeIsTyped) {
    Quotation q;
    ScriptedPrompter prompter;
    // FEE_DEFAULTS is not set here, so this also shows that a new Quotation starts with the
    // defaults on.
    q.LOAN_AMOUNT = 5000;
    q.recalculate(prompter);
    EXPECT_EQ(cents(q.INIT_FEE), cents(500));
    EXPECT_EQ(cents(q.MAX_INIT_FEE), cents(565));

    q.FEE_DEFAULTS = 0;   // the user typed a fee
    q.INIT_FEE = 400;
    q.LOAN_AMOUNT = 3000;
    q.recalculate(prompter);
    EXPECT_EQ(cents(q.INIT_FEE), cents(400)) << "a typed fee stays";

    // A typed fee is still held to the overall 1050. The limit field is set to 1365, above the
    // typed 1200, so it is not what brings the fee down.
    q.INIT_FEE = 1200;
    q.LOAN_AMOUNT = 14000;
    q.MAX_INIT_FEE = 1365;
    q.recalculate(prompter);
    EXPECT_EQ(cents(q.INIT_FEE), cents(1050));
    // The prompter is shared by all three steps, so a single text also shows that the first two
    // reported nothing.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{": Initiation Fee cannot exceed 1050"});
}

TEST(QuotationCalculator, VerdictComparesTheMonthlyEquivalent) {
    struct Case { const char* frequency; double instalment, disposable; const char* cover; };
    const Case cases[] = {
        {"Monthly", 1000, 1000, "Yes"},
        {"Weekly", 300, 1000, "No"},        // 4 x 300 = 1200 a month
        {"Weekly", 250, 1000, "Yes"},
        {"Fortnightly", 501, 1000, "No"},
        {"Fortnightly", 500, 1000, "Yes"},
    };
    for (const auto& c : cases) {
        Quotation q;
        q.FREQUENCY = c.frequency;
        q.PAY_MONTHLY = c.instalment;
        // Leaves 3000 - 1500 - 500 = 1000 disposable. An instalment equal to it is still covered:
        // two fortnights at 500 pass and two at 501, 1002 a month, do not.
        q.A_TOT = 3000;
        q.E_TOT = 1500;
        q.BALST = 500;
        q.CONFIRM = 1;
        q.affordabilityTotals();
        EXPECT_EQ(cents(q.T_TOT), cents(c.disposable));
        EXPECT_EQ(q.INSTAL_COVER, c.cover) << c.frequency << " " << c.instalment;
        EXPECT_EQ(q.COVER, c.cover) << c.frequency << " " << c.instalment;
        EXPECT_EQ(q.LS_APPLICANT, std::string(c.cover) == "Yes" ? "Approved" : "Rejected");
    }
}

TEST(QuotationCalculator, RefusesWhatCannotBeScheduled) {
    struct Case { const char* frequency; int term; double rate; const char* message; };
    const Case cases[] = {
        {"Monthly", 0, 25.4, "Term Error: Term not selected."},
        {"Weekly", 3, 0, "Interest Rate Error: The Interest Rate must be greater than 0"},
        {"Monthly", 3, -5, "Interest Rate Error: The Interest Rate must be greater than 0"},
        {"monthly", 3, 25.4,
         "Salary Frequency Error: The client's salary frequency must be Weekly, Fortnightly or Monthly"},
        {"", 3, 25.4, "Salary Frequency Error: The client's salary frequency must be Weekly, Fortnightly or Monthly"},
    };
    for (const auto& c : cases) {
        // Starts from a sale that generates, so that the changed term, rate or frequency is what
        // gets refused. The lower-case "monthly" shows that the frequency must match exactly.
        Quotation q = quoted(testing::workedQuotations()[0]);
        q.FREQUENCY = c.frequency;
        q.TERM = c.term;
        // Comes after quoted, which has already set the rate to 25.4.
        q.acceptAnnualRate(c.rate);
        ScriptedPrompter prompter;
        EXPECT_FALSE(q.generate(15, holidays(), prompter)) << c.message;
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(q.rows.empty());
        EXPECT_EQ(q.ROW_COUNT, 0);
    }
    Quotation none = quoted(testing::workedQuotations()[0]);
    none.LOAN_AMOUNT = 0;
    // An arbitrary figure that would show if a refused run reset or recalculated the total.
    none.TOT_REPAY = 77;
    ScriptedPrompter prompter;
    EXPECT_FALSE(none.generate(15, holidays(), prompter));
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(cents(none.TOT_REPAY), 7700) << "a loan of 0 leaves the totals as they were";
    EXPECT_EQ(none.RECALC_PAY, 1);
}

TEST(QuotationCalculator, KeptInstalmentStartsTheNextGeneration) {
    // After a generation the instalment stands; generating again with the same figures keeps
    // it, and a typed instalment that leaves a last instalment between 0 and twice the
    // regular one is kept as typed.
    Quotation q = quoted(testing::workedQuotations()[0]);
    ScriptedPrompter prompter;
    ASSERT_TRUE(q.generate(15, holidays(), prompter));
    ASSERT_TRUE(q.generate(15, holidays(), prompter));
    EXPECT_EQ(cents(q.PAY_MONTHLY), cents(2554));
    // Two instalments 354 short push 708 onto the last one: 1208.39 + 708 = 1916.39 before the
    // extra interest, well below 2 x 2200 = 4400, so the typed figure stands.
    q.PAY_MONTHLY = 2200;
    ASSERT_TRUE(q.generate(15, holidays(), prompter));
    EXPECT_EQ(cents(q.PAY_MONTHLY), cents(2200));
    EXPECT_EQ(cents(q.rows.back().repay), cents(q.TOT_REPAY - 2 * 2200));
}

}  // namespace
}  // namespace tova::origination
