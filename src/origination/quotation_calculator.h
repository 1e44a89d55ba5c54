#pragma once
// The arithmetic of the affordability and quotation form: the interest rates from the
// branch's repo rate, the first repayment date, the fee defaults and limits, the monthly-fee
// total, the instalment, the quotation's schedule with its totals, and the affordability
// totals and verdict. The form holds one Quotation, lets the user change its figures and
// calls these steps at its events; the schedule rows stay in memory until the quotation is
// posted (quotation_posting.h).
//
//   Quotation q;
//   q.DATE = session.END_DATE;  q.FREQUENCY = client.SALARY_FREQUENCY.str(); ...
//   q.rates(branch.REPORATE);
//   q.firstRepaymentDate(client.SALARY_DAY);
//   ... the user types the sale figures; the form calls feeDefaults / recalculate ...
//   if (q.generate(vatRate, holidays, prompter)) show q.rows and the totals

#include <optional>
#include <string>
#include <vector>

#include "dictionary/day_number.h"
#include "origination/instalment_dates.h"
#include "origination/repayment_schedule.h"
#include "platform/prompter.h"

namespace tova::origination {

// An amount as the messages append it: no currency sign, no thousands separator, no
// trailing zeros (1050, 112.5, 87.25).
std::string plainAmount(double amount);

struct Quotation {
    // The sale.
    DayNumber DATE = 0;              // LOC:DATE, the quotation date (GLO:END_DATE)
    DayNumber REPAYMENTDATE = 0;     // LOC:REPAYMENTDATE, the first repayment date
    double PURCHASE = 0;             // VAT included
    double DEPOSIT = 0;              // deposit already paid
    double CASHDEP = 0;              // cash deposit paid now
    double HAND_FEE = 0;             // handling fee, VAT included
    double LOAN_AMOUNT = 0;
    int TERM = 18;                   // months
    double INIT_FEE = 0;             // VAT excluded
    double MTH_FEE = 0;              // monthly-fee allowance over the term, VAT excluded
    double OPT_INS = 0;              // optional insurance over the term (GLO:OPT_INS_TOTAL)
    double INT_RATE12 = 0;           // annual rate, percent
    double INT_RATE = 0;             // monthly rate, percent (shown, and kept with the assessment)
    double PAY_MONTHLY = 0;          // the instalment per repayment period
    std::string FREQUENCY;           // the client's CLI:SALARY_FREQUENCY
    std::string SECURED = "None";
    std::string METH_REPAY = "Cash collection - office";
    std::string LOANTYPE = "Unsecured Credit + 10%";
    std::string SALES_DESCRIP;       // description of the goods
    std::string INVNO;               // invoice number
    std::string DEPRECEIPTNO;        // receipt number of the cash deposit
    DayNumber PAYSLIP_DATE = 0;
    DayNumber EMP_EXP_DATE = 0;      // contract employer's expiry date

    // The schedule and its totals.
    std::vector<ScheduleRow> rows;
    double TOT_INIT_FEE = 0, TOT_MTH_FEE = 0, TOT_INSURANCE = 0, TOT_OPT_INS = 0, TOT_HAND_FEE = 0,
           TOT_INTEREST = 0, TOT_VAT = 0, TOT_REPAY = 0, TOT_CAPITAL = 0;

    // Income and expense lines (monthly) and their totals.
    double A_TOT = 0, B_TOT = 0, C_TOT = 0, D_TOT = 0;
    double E_TOT = 0, F_TOT = 0, G_TOT = 0, H_TOT = 0, I_TOT = 0, J_TOT = 0, K_TOT = 0, L_TOT = 0, M_TOT = 0,
           N_TOT = 0, O_TOT = 0, P_TOT = 0, Q_TOT = 0, R_TOT = 0, X_TOT = 0;
    double BALST = 0;                // GLO:BALST, the extra expense handed in
    double S_TOT = 0, T_TOT = 0;

    // Checklist and verdict.
    std::string COVER, COPY_ID = "Yes", COPY_PAYSLIP = "Yes", COPY_SPOUSE = "Yes", BANK_STAT = "Yes";
    int CONFIRM = 0;
    std::string LS_APPLICANT, LS_TOT_HOUSE;
    std::string INSTAL_COVER;

    // The calculator's own values.
    double MAX_RATE = 0;
    double DAILY_RATE = 0;           // percent per day
    double MAX_INIT_FEE = 0;
    double MAX_MTH_FEE = 0;
    double HAND_FEE_EXCL = 0;
    double VAT_TOTAL = 0;
    int ROW_COUNT = 0;
    int RECALC_PAY = 0;
    int FEE_DEFAULTS = 1;
    int FEE_COUNTER = 0;
    double SAVED_LOAN = 0;
    int GENERATED = 0;
    double DEF_AMT = 0;              // the loan amount of the last one-month schedule generated
    DayNumber FIRST_REPAY_DATE = 0;  // GLO:FIRST_REPAY_DATE
    DayNumber QUOTE_FIRST_DATE = 0;  // GLO:QUOTE_FIRST_DATE

    // Rates from the branch's repo rate (percent per year), when the form opens.
    void rates(double repoRate);
    // The user accepted an annual rate (the form has checked it against MAX_RATE).
    void acceptAnnualRate(double annualRate);

    // The first repayment date from DATE, FREQUENCY and the client's salary day; also sets
    // FIRST_REPAY_DATE. Nothing changes for an unknown frequency.
    void firstRepaymentDate(int salaryDay);

    // Income, expense and disposable totals, then the verdict.
    void affordabilityTotals();
    void verdict();
    // The instalment as a monthly amount (4 weekly or 2 fortnightly instalments a month), the
    // figure the verdicts compare with the monthly disposable income.
    double monthlyInstalment() const;

    // Fee defaults when the purchase price or a deposit changed; `loanBefore` is the loan
    // amount before it is recomputed from the changed figure.
    void feeDefaults(double loanBefore, Prompter& prompter);
    // After the fee defaults and a new loan amount, and when the loan amount is accepted.
    void recalculate(Prompter& prompter);
    // The monthly-fee allowance (first step of every generation).
    void monthlyFeeTotal();

    // The form's Generate, after its own checks: the monthly-fee total, the instalment and
    // the schedule, then the totals and the verdict. Refuses, with its message, an unknown
    // salary frequency ("Salary Frequency Error"), a term of zero ("Term not selected.") and
    // a rate of zero or below ("Interest Rate Error"). A loan amount of 0 gives no rows and
    // leaves the totals as they were. False when nothing was generated.
    // The instalment starts from the estimate, or from PAY_MONTHLY when the form has lowered
    // RECALC_PAY and holds an instalment (typed, or kept from the last generation).
    bool generate(double vatRate, const HolidayLookup& isHoliday, Prompter& prompter);
};

}  // namespace tova::origination
