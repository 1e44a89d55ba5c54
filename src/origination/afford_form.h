#pragma once
// The affordability and quotation form (UpdateAfford) without its window: what happens when
// the form opens, at each field the user accepts, at Generate, at the confirmation tick and
// at OK. The figures live in one Quotation (quotation_calculator.h), whose steps do all the
// arithmetic; this class only keeps the order of events, the limits and messages of each
// field, the three tab lights and whether OK is offered. The window (ui/afford_window.h)
// shows these values, hands each accepted entry to the matching function and moves the focus
// to `focus()` afterwards.
//
// The caller hands in the client, the sale number and the sale's figures through the session
// (CLIENT_ID, NEW_LOAN_NO, END_DATE, PURCHASE_AMOUNT, DEPOSIT_AMOUNT, LAYBYE_AMOUNT,
// HANDLING_FEE, INVOICE_NO, SALES_DESCRIP, BALST), as Issue Quotation and Issue Loan do.
// Figures handed in and figures typed reach the same step, which sets the fee defaults.
// The schedule rows stay in memory; OK posts them with the quotation (quotation_posting.h)
// and prints the quotation.
//
//   AffordForm form(db, session, prompter);
//   if (!form.open(askEmploymentDate)) return;     // no repo rate: no window
//   form.purchaseChanged(5750); form.generate(); form.confirmChanged(true);
//   if (form.okVisible() && form.ok(output)) ... saved

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "origination/holiday_calendar.h"
#include "origination/quotation_calculator.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "store/database.h"

namespace tova::origination {

// The three-state light of a tab.
enum class Light { Red, Amber, Green };

// Where an event sends the focus (None: where it was).
enum class AffordField {
    None,
    PayslipDate,
    EmpExpDate,
    Purchase,
    HandFee,
    Deposit,
    CashDep,
    LoanAmount,
    Term,
    IntRate,
    InitFee,
    MthFee,
    RepaymentDate,
    Secured,
    MethRepay,
    Generate,
    CopyPayslip,
    BankStat,
    CopySpouse,
    Confirm,
};

// The choices of the two drop lists.
const std::vector<std::string>& securedChoices();
const std::vector<std::string>& repaymentMethods();

// Get_Emp_Date: asks session.EMP_DATE (starting at the quotation date); the form stores what
// it leaves there, also after Cancel.
using EmploymentDateAsker = std::function<void(Session&)>;

class AffordForm {
public:
    AffordForm(store::Database& db, Session& session, Prompter& prompter);

    // The set-up before the window opens and when it has opened: asks a missing employment
    // date and writes it to the client, takes the figures handed in, the client's income and
    // expense lines, the VAT rate, the rates of the branch's repo rate and the first
    // repayment date. False, after "The Repo Rate has not been entered", when the branch
    // has no repo rate (the form does not open), and when the client cannot be read.
    bool open(const EmploymentDateAsker& askEmploymentDate);
    // Who the form's messages go to (its window's refusals of typed numbers too).
    Prompter& prompter() { return prompter_; }

    // The figures, for showing; text fields with no rule (description, invoice and receipt
    // numbers, drop-list choices) are set on it directly.
    Quotation& quotation() { return q_; }
    const Quotation& quotation() const { return q_; }

    // Financial Status.
    void payslipDateChanged(DayNumber date);
    // The contract employer's expiry date: warns when it is less than two months away and
    // says the loan cannot be granted when it is less than one month away (refused at OK).
    void empExpDateChanged(DayNumber date);
    // An income or expense line by its letter (A-C, E-R, X).
    void lineChanged(char letter, double amount);

    // Sales Details.
    void purchaseChanged(double amount);
    void depositChanged(double amount);
    void cashDepositChanged(double amount);
    void handFeeChanged(double amount);
    // False when the loan was above its limit and cut to it.
    bool loanAmountChanged(double amount);
    void termChanged(int term);
    // False when the typed fee was above its maximum (cut to it), or the monthly fee was.
    bool initFeeChanged(double fee);
    void mthFeeChanged(double fee);
    void repaymentDateChanged(DayNumber date);
    // False when above the maximum rate; the rate is then left as it was.
    bool intRateChanged(double annualRate);
    // The instalment typed over ("Repayment Amount"): the next Generate starts from it.
    void instalmentChanged(double amount);
    // When the purchase price or the loan amount is entered: false, with its message, when
    // the payslip date is missing or more than 92 days before the quotation date.
    bool payslipCheck();

    // Legal Stuff: "Copy of ID", "Copy of Pay Slip", "2 Mths Bank Statement" and "Copy of
    // Spouse Payslip" answers ("Yes" / "No").
    void copyIdChanged(const std::string& answer);
    void copyPayslipChanged(const std::string& answer);
    void bankStatementChanged(const std::string& answer);
    void copySpouseChanged(const std::string& answer);

    // The Generate button; true when a schedule was generated.
    bool generate();
    // The confirmation tick.
    void confirmChanged(bool ticked);

    // OK: the attachment and contract checks, then the posting and Print_Quotation. True when
    // the quotation was saved (the window then closes).
    // The fund source is remembered in `moneyIni` (none when empty).
    bool ok(report::ReportOutput& output, const std::filesystem::path& moneyIni = {});

    const std::string& clientId() const { return session_.CLIENT_ID; }
    int saleNumber() const { return session_.NEW_LOAN_NO; }
    Light light(int tab) const { return lights_[tab]; }
    bool okVisible() const { return okVisible_; }
    AffordField focus() const { return focus_; }
    // The schedule shown was generated from the figures as they stand.
    bool generated() const { return q_.GENERATED == 1; }

private:
    void saleFigureChanged(double loanBefore);
    void loanAndOptionalInsurance();
    void keepTypedFee(bool typed, double fee, Prompter& prompter);
    void invalidate();
    void totals();
    void tab1Light();
    void tab2Amber();
    void tab3Light();
    bool payslipTooOld() const;
    // 2: refused (less than a month), 1: warned (less than two months), 0: fine.
    int contractExpiry();

    store::Database& db_;
    Session& session_;
    Prompter& prompter_;
    HolidayCalendar holidays_;
    Quotation q_;
    Light lights_[3] = {Light::Red, Light::Red, Light::Red};
    bool okVisible_ = false;
    AffordField focus_ = AffordField::None;
};

}  // namespace tova::origination
