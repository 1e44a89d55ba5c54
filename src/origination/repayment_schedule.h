#pragma once
// The repayment schedule of a credit sale: one row per instalment with the balance, the
// interest of the period, the charges the instalment collects and the instalment itself.
// A quotation and the loan issued from it are scheduled by this one calculation, so the
// client is quoted the instalment the loan's schedule then asks for, and the rows of either
// add up to the loan's stored components to the cent.
//
// Rows are laid out as follows (k instalments per month, N = k x term rows):
// - Dates: the first repayment date, then every next instalment date computed from the
//   previous date before its working-day move; each due date is moved back to a working day.
// - Interest: the annual rate / 365 percent per day on the balance, over the days from the
//   sale date (first row) or the previous due date, rounded to the cent.
// - Monthly fee: R2 a day of the instalment's period, at most R60 an instalment; a loan
//   whose fee total is already stored spreads that total in the same proportion.
// - Initiation fee, handling fee and VAT: on the first row.
// - Credit-life and optional insurance: one month's share (total / term, to the cent) on the
//   first row of each month of term, the last month taking what rounding left over.
// - Every row but the last asks the regular instalment; the last asks what is still owed.
// - No balance before the last row is below zero.
// A term of one month is paid in k equal parts of what is owed at the end of the month.

#include <optional>
#include <vector>

#include "dictionary/day_number.h"
#include "origination/instalment_dates.h"

namespace tova::origination {

struct ScheduleRow {
    DayNumber date = 0;        // due date (after the working-day move)
    double amount = 0;         // balance at the start of the period
    double interestRate = 0;   // the daily rate, percent per day
    double intAmount = 0;      // interest of the period
    double capital = 0;        // capital in the instalment
    double insurance = 0;
    double optIns = 0;
    double mthFee = 0;
    double initFee = 0;
    double handFee = 0;
    double vat = 0;
    double defAmt = 0;         // the amount financed on the first row, 0 on the others
    double repay = 0;          // instalment of the row
    int days = 0;              // days of the period
    double runningTotal = 0;   // balance after the instalment
};

struct ScheduleTotals {
    double capital = 0, interest = 0, initFee = 0, mthFee = 0, handFee = 0, vat = 0, insurance = 0,
           optIns = 0, repay = 0;
};

// The charges of a sale besides capital and interest; fees are VAT excluded.
struct SaleCharges {
    double initFee = 0;
    double handFee = 0;
    double vat = 0;
    double insurance = 0;      // credit-life insurance over the whole term
    double optIns = 0;         // optional insurance over the whole term
};

struct ScheduleTerms {
    double capital = 0;        // the amount financed
    double annualRate = 0;     // percent per year
    DayNumber saleDate = 0;    // quotation or loan date
    DayNumber firstDate = 0;   // first repayment date, before any working-day move
    SalaryFrequency frequency = SalaryFrequency::Monthly;
    int term = 0;              // months
    SaleCharges charges;
    // Unset: each instalment carries the fee its days earn. Set: this stored total is spread
    // over the instalments in proportion to what their days earn.
    std::optional<double> monthlyFeeTotal;
};

struct Schedule {
    std::vector<ScheduleRow> rows;
    double instalment = 0;     // the regular instalment
    ScheduleTotals totals() const;
};

// Why terms cannot be scheduled: a rate of zero or below, or a term below one month.
enum class TermsFault { None, Rate, Term };
TermsFault checkTerms(const ScheduleTerms& terms);

// The monthly fees the instalments earn by their days (R2 a day, at most R60 an instalment;
// the single instalment of a one-month term has no upper limit), added up.
double earnedMonthlyFees(const ScheduleTerms& terms, const HolidayLookup& isHoliday);

// The monthly-fee allowance of a quotation: R60 per 30 days from the sale date to the end of
// the term's last period, the days counted on a 30-day-month basis beyond the first 30.
double monthlyFeeAllowance(DayNumber saleDate, DayNumber firstDate, int term, SalaryFrequency frequency);

// The first estimate of the instalment: the annuity of the capital at annualRate / 12 per
// month over the term, plus the monthly-fee allowance, one month of optional insurance and
// the initiation fee, divided over the instalments of a month and rounded to whole rand.
double instalmentEstimate(const ScheduleTerms& terms, double monthlyFeeAllowance);

// The schedule for the terms, starting from `startInstalment` (terms longer than a month).
// The instalment is adjusted until no balance before the last row is below zero (so no row
// charges negative interest) and the last instalment is neither below 0 nor more than twice
// the regular one: lowered by R10 while a balance or the last instalment is below zero,
// raised by the excess spread over the term while the last is too large. Should that not
// settle (it can swing between the two), the instalment is solved directly: the smallest
// whole-rand amount whose last instalment does not exceed it, or, when that amount leaves a
// balance or the last instalment below zero, the largest amount to the cent that does not.
// Empty when the capital is 0 or the terms are faulty.
Schedule buildSchedule(const ScheduleTerms& terms, const HolidayLookup& isHoliday, double startInstalment);

// The rows at a given regular instalment, without adjustment (terms longer than a month).
Schedule scheduleAt(const ScheduleTerms& terms, const HolidayLookup& isHoliday, double instalment);

}  // namespace tova::origination
