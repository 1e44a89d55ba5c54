/*
 * Works out a quotation's rates, dates, fees, repayment schedule and affordability verdict, all on
 * the shared fields of one Quotation. The frequency, annual rate and first repayment date must be
 * in place before generate, which hands them to buildSchedule and copies the rows, instalment and
 * totals back. RECALC_PAY tells generate whether to keep the held instalment, while FEE_DEFAULTS
 * and FEE_COUNTER tell recalculate whether to renew the initiation fee. Both end in
 * affordabilityTotals, so the verdict follows the latest figures.
 */
#include "origination/quotation_calculator.h"

#include <cstdio>
#include <string>

#include "dictionary/money.h"

namespace tova::origination {

std::string plainAmount(double amount) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", roundCents(amount));
    // Two decimals are always printed, so stripping zeros stops at the point at the latest:
    // 1050.00 shrinks to 1050, not to 105.
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

namespace {
bool atMost(double a, double b) { return cents(a) <= cents(b); }
}  // namespace

// A repo rate of 7 gives 25.4 a year and 2.12 a month; the annual figure is also the ceiling kept
// in MAX_RATE.
void Quotation::rates(double repoRate) {
    double b = repoRate * 2.2 + 10;
    INT_RATE = roundCents(b / 12);
    INT_RATE12 = roundCents(b);
    MAX_RATE = roundCents(b);
    // The daily rate follows the annual rate the quotation keeps, so the loan issued from it
    // charges the same interest.
    DAILY_RATE = INT_RATE12 / 365;
}

void Quotation::acceptAnnualRate(double annualRate) {
    INT_RATE12 = annualRate;
    INT_RATE = annualRate / 12;
    DAILY_RATE = annualRate / 365;
}

void Quotation::firstRepaymentDate(int salaryDay) {
    auto f = salaryFrequency(FREQUENCY);
    if (!f) return;
    REPAYMENTDATE = origination::firstRepaymentDate(DATE, *f, salaryDay);
    // A salary day outside 1 to 6 gives no weekday to count from, so FIRST_REPAY_DATE then falls
    // 28 days after DATE for weekly and fortnightly clients.
    bool weekday = salaryDay >= 1 && salaryDay <= 6;
    switch (*f) {
        case SalaryFrequency::Weekly: FIRST_REPAY_DATE = weekday ? REPAYMENTDATE + 28 : DATE + 28; break;
        case SalaryFrequency::Fortnightly: FIRST_REPAY_DATE = weekday ? REPAYMENTDATE + 14 : DATE + 28; break;
        case SalaryFrequency::Monthly: FIRST_REPAY_DATE = REPAYMENTDATE; break;
    }
}

void Quotation::affordabilityTotals() {
    D_TOT = A_TOT + B_TOT + C_TOT;
    S_TOT = E_TOT + F_TOT + G_TOT + H_TOT + I_TOT + J_TOT + K_TOT + L_TOT + M_TOT + N_TOT + O_TOT + P_TOT + Q_TOT +
            R_TOT + X_TOT + BALST;
    T_TOT = D_TOT - S_TOT;
    verdict();
}

double Quotation::monthlyInstalment() const {
    auto f = salaryFrequency(FREQUENCY);
    return PAY_MONTHLY * (f ? instalmentsPerMonth(*f) : 1);
}

// A weekly instalment of 300 counts as 1200 a month, so it is covered when T_TOT is at least 1200.
// Approval also needs CONFIRM and three of the checklist answers; COPY_SPOUSE has no say.
void Quotation::verdict() {
    double monthly = monthlyInstalment();
    INSTAL_COVER = atMost(monthly, T_TOT) ? "Yes" : "No";
    COVER = atMost(S_TOT + monthly, D_TOT) ? "Yes" : "No";
    bool approved = atMost(monthly, T_TOT) && CONFIRM == 1 && COPY_ID == "Yes" && COPY_PAYSLIP == "Yes" &&
                    BANK_STAT == "Yes";
    LS_APPLICANT = LS_TOT_HOUSE = approved ? "Approved" : "Rejected";
}

void Quotation::feeDefaults(double loanBefore, Prompter& prompter) {
    const double l = loanBefore;
    INIT_FEE = roundCents(l * 0.10);
    if (PURCHASE <= 1000) {
        MAX_INIT_FEE = roundCents(l * 0.15);
    } else {
        MAX_INIT_FEE = roundCents(165 + (l - 1000) * 0.10);
        // Below a loan of 1300 the 15 percent figure is the lower one: a loan of 500 gives 115 by
        // the formula above but 75 here.
        if (roundCents(l * 0.15) < MAX_INIT_FEE) MAX_INIT_FEE = roundCents(l * 0.15);
    }
    if (MAX_INIT_FEE > 1050) MAX_INIT_FEE = 1050;
    if (cents(INIT_FEE) > cents(MAX_INIT_FEE)) {
        prompter.inform("Initiation Fee Error", "Initiation Fee cannot exceed " + plainAmount(MAX_INIT_FEE), Icon::Stop);
        INIT_FEE = MAX_INIT_FEE;
    }
    if (cents(MTH_FEE) > cents(MAX_MTH_FEE)) {
        prompter.inform("Monthly Fee Error", "Monthly Fee cannot exceed " + plainAmount(MAX_MTH_FEE), Icon::Stop);
        MTH_FEE = MAX_MTH_FEE;
    }
}

void Quotation::recalculate(Prompter& prompter) {
    const double l = LOAN_AMOUNT;
    GENERATED = 0;
    if (FEE_COUNTER == 0) {
        SAVED_LOAN = l;
        FEE_COUNTER = 1;
    }
    double candidate = l <= 1000 ? roundCents(l * 0.15) : roundCents(165 + (l - 1000) * 0.10);
    // Fees are renewed while FEE_DEFAULTS is 1, or when the counter stands at 3 and the loan
    // differs from the saved one. Otherwise a typed initiation fee stays, subject to the limit
    // below.
    if (FEE_DEFAULTS == 1 || (FEE_COUNTER == 3 && cents(l) != cents(SAVED_LOAN))) {
        INIT_FEE = roundCents(l * 0.10);
        MAX_INIT_FEE = candidate;
        FEE_COUNTER = (FEE_COUNTER + 1) & 0xFF;
    }
    if (MAX_INIT_FEE > 1050) MAX_INIT_FEE = 1050;
    if (cents(INIT_FEE) > cents(MAX_INIT_FEE)) {
        prompter.inform("", "Initiation Fee cannot exceed " + plainAmount(MAX_INIT_FEE), Icon::Stop);
        INIT_FEE = MAX_INIT_FEE;
    }
    affordabilityTotals();
}

void Quotation::monthlyFeeTotal() {
    auto f = salaryFrequency(FREQUENCY);
    if (!f || TERM < 1) return;
    MTH_FEE = MAX_MTH_FEE = monthlyFeeAllowance(DATE, REPAYMENTDATE, TERM, *f);
}

bool Quotation::generate(double vatRate, const HolidayLookup& isHoliday, Prompter& prompter) {
    auto f = salaryFrequency(FREQUENCY);
    if (!f) {
        prompter.inform("Salary Frequency Error",
                        "The client's salary frequency must be Weekly, Fortnightly or Monthly", Icon::Stop);
        return false;
    }
    if (TERM < 1) {
        prompter.inform("Term Error", "Term not selected.", Icon::Stop);
        RECALC_PAY = 1;
        return false;
    }
    if (!(INT_RATE12 > 0)) {
        prompter.inform("Interest Rate Error", "The Interest Rate must be greater than 0", Icon::Stop);
        return false;
    }
    if (cents(LOAN_AMOUNT) <= 0) {
        RECALC_PAY = 1;
        return false;
    }

    // Runs before the estimate, which takes MTH_FEE; a monthly fee typed by the user is replaced
    // by the allowance.
    monthlyFeeTotal();
    ScheduleTerms terms;
    terms.capital = LOAN_AMOUNT;
    terms.annualRate = INT_RATE12;
    terms.saleDate = DATE;
    terms.firstDate = REPAYMENTDATE;
    terms.frequency = *f;
    terms.term = TERM;
    // Takes the VAT out of the inclusive fee: at 15 percent, 115 becomes 100.
    HAND_FEE_EXCL = roundCents(HAND_FEE / (vatRate + 100) * 100);
    // VAT once, on the fees the schedule charges: the initiation fee, the handling fee and
    // the monthly fees the instalments earn.
    VAT_TOTAL = roundCents((earnedMonthlyFees(terms, isHoliday) + INIT_FEE + HAND_FEE_EXCL) * vatRate / 100);
    terms.charges = {INIT_FEE, HAND_FEE_EXCL, VAT_TOTAL, 0.0, roundCents(OPT_INS)};

    // A one-month term passes 0 as the starting instalment, so neither a held nor an estimated one
    // is used.
    double start = 0;
    if (TERM > 1) {
        start = RECALC_PAY == 0 && cents(PAY_MONTHLY) > 0 ? PAY_MONTHLY : instalmentEstimate(terms, MTH_FEE);
    }
    Schedule schedule = buildSchedule(terms, isHoliday, start);

    rows = schedule.rows;
    ROW_COUNT = static_cast<int>(rows.size());
    PAY_MONTHLY = schedule.instalment;
    ScheduleTotals t = schedule.totals();
    TOT_INIT_FEE = t.initFee;
    TOT_MTH_FEE = t.mthFee;
    TOT_INSURANCE = t.insurance;
    TOT_OPT_INS = t.optIns;
    TOT_HAND_FEE = t.handFee;
    TOT_INTEREST = t.interest;
    TOT_VAT = t.vat;
    TOT_REPAY = t.repay;
    TOT_CAPITAL = t.capital;
    if (TERM == 1) {
        DEF_AMT = LOAN_AMOUNT;
        QUOTE_FIRST_DATE = rows.back().date;
    } else {
        if (rows.size() > 2) QUOTE_FIRST_DATE = rows[rows.size() - 2].date;  // the last row before the last
        FIRST_REPAY_DATE = rows.back().date;
    }
    // From here a held PAY_MONTHLY is the next starting point, and recalculate no longer renews
    // the fees by default.
    RECALC_PAY = 0;
    FEE_DEFAULTS = 0;
    affordabilityTotals();
    return true;
}

}  // namespace tova::origination
