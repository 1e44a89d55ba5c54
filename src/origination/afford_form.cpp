/*
 * Runs the form of one loan application: it holds the quotation being typed, answers each change
 * by reworking the figures, and keeps three lights, the field to focus next and whether OK is
 * visible. open reads client, deposit, branch rate and holidays and fills the defaults. The change
 * methods store a value and, where the schedule depends on it, end in invalidate, which hides OK
 * again. From there the way to a posted quotation runs through generate, confirmChanged and ok, in
 * that order, each testing what the step before left behind.
 */
#include "origination/afford_form.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "origination/cash_sale.h"
#include "origination/quotation_posting.h"
#include "origination/sale_documents.h"
#include "core/config_row.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::origination {

namespace {

// A payslip exactly 92 days old still passes; at 93 days it is too old.
constexpr int kPayslipDays = 92;

// Compares whole cents, so a trace of binary rounding cannot turn an equal amount into a larger
// one: 0.1 + 0.2 still counts as at most 0.3.
bool centsAtMost(double a, double b) { return cents(a) <= cents(b); }

std::string twoDecimals(double amount) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", roundCents(amount));
    return buf;
}

// OneFeeCapMessage recognises the fee message by this beginning. keepTypedFee writes the same
// words itself, so a change of wording must be made in both places.
constexpr std::string_view kFeeCapText = "Initiation Fee cannot exceed ";

// One change of a sale figure runs the fee defaults, the recalculation and the typed fee's
// check, and each may find the initiation fee above its maximum. The clerk is told once,
// after the steps, under "Initiation Fee Error", with the maximum the fee ended at (the last
// step's); every other message passes straight through.
class OneFeeCapMessage final : public Prompter {
public:
    explicit OneFeeCapMessage(Prompter& shown) : shown_(shown) {}

    // A fee message is stored instead of shown, a later one replaces an earlier one, and the
    // caller gets the default button back as if the clerk had pressed it.
    int ask(const Message& message) override {
        if (message.text.rfind(kFeeCapText, 0) != 0) return shown_.ask(message);
        held_ = message;
        held_->title = "Initiation Fee Error";
        return message.defaultButton;
    }
    std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                       const std::string& initial, bool masked) override {
        return shown_.askText(title, prompt, initial, masked);
    }
    // Shows the held message, if any.
    void release() {
        if (held_) shown_.ask(*held_);
        held_.reset();
    }

private:
    Prompter& shown_;
    // Empty until a fee message arrives. Only release shows it, so whoever sets up the filter must
    // call release after the last step or the message is lost.
    std::optional<Message> held_;
};

// The quotation's income or expense line of a letter.
double* lineOf(Quotation& q, char letter) {
    // A letter without a line here, such as D or S, gives nullptr; lineChanged then stores nothing
    // but still refreshes the totals.
    switch (letter) {
        case 'A': return &q.A_TOT;
        case 'B': return &q.B_TOT;
        case 'C': return &q.C_TOT;
        case 'E': return &q.E_TOT;
        case 'F': return &q.F_TOT;
        case 'G': return &q.G_TOT;
        case 'H': return &q.H_TOT;
        case 'I': return &q.I_TOT;
        case 'J': return &q.J_TOT;
        case 'K': return &q.K_TOT;
        case 'L': return &q.L_TOT;
        case 'M': return &q.M_TOT;
        case 'N': return &q.N_TOT;
        case 'O': return &q.O_TOT;
        case 'P': return &q.P_TOT;
        case 'Q': return &q.Q_TOT;
        case 'R': return &q.R_TOT;
        case 'X': return &q.X_TOT;
        default: return nullptr;
    }
}

// The record's field names do not tell which line they feed, so this list is the only link between
// them. HP_3, for one, fills line C, and a line C other than zero makes ok ask about the spouse's
// payslip. Later typing through lineChanged alters the quotation's copy only.
void loadLines(Quotation& q, const rec::CLIENT& c) {
    q.A_TOT = c.SALARY;
    q.B_TOT = c.OVERTIME;
    q.C_TOT = c.HP_3;
    q.E_TOT = c.RATES;
    q.F_TOT = c.MUNICIPAL;
    q.G_TOT = c.ACCOUNT_2;
    q.H_TOT = c.GROCERIES;
    q.I_TOT = c.OTHER_2;
    q.J_TOT = c.RENT;
    q.K_TOT = c.OTHER_3;
    q.L_TOT = c.HP_2;
    q.M_TOT = c.OTHER;
    q.N_TOT = c.HP_1;
    q.O_TOT = c.FIXED_EXPENDITURE;
    q.P_TOT = c.PERSONAL;
    q.Q_TOT = c.ACCOUNT_3;
    q.R_TOT = c.OTHER_1;
    q.X_TOT = c.ACCOUNT_1;
}

}  // namespace

// "None" is a real choice: generate refuses only an empty SECURED.
const std::vector<std::string>& securedChoices() {
    static const std::vector<std::string> all = {"None",          "Insurance Policies", "Pension Funds",
                                                 "Pledge on Shares", "Fixed Property",  "Immovable Property",
                                                 "Other"};
    return all;
}

const std::vector<std::string>& repaymentMethods() {
    static const std::vector<std::string> all = {"From Bank Account", "Payroll Deducted", "Other",
                                                 "Cash collection - office", "Admin and E.A. orders"};
    return all;
}

AffordForm::AffordForm(store::Database& db, Session& session, Prompter& prompter)
    : db_(db), session_(session), prompter_(prompter), holidays_(db) {}

// The reads that can fail come before the sale's figures are taken from the session, and each
// failure ends the opening with false. The quotation is emptied first, so a failed opening leaves
// no figures of an earlier client in it.
bool AffordForm::open(const EmploymentDateAsker& askEmploymentDate) {
    q_ = Quotation{};
    focus_ = AffordField::None;
    session_.LOAN_TYPE = kShortTerm;

    store::File<rec::CLIENT> client(db_);
    client.clear();
    client.rec.CLIENT_ID = session_.CLIENT_ID;
    if (auto st = client.get(rec::CLIENT::Key::BY_CLIENT); !st) {
        store::reportFileError(prompter_, client.label(), st);
        return false;
    }
    // A client without an employment date gets one here. END_DATE is the preset, the asker may
    // change it in the session, and the result is written back to the client. A failed write is
    // reported but does not stop the form.
    if (client.rec.DATE_EMPLOYED == 0) {
        session_.EMP_DATE = session_.END_DATE;
        if (askEmploymentDate) askEmploymentDate(session_);
        client.rec.DATE_EMPLOYED = session_.EMP_DATE;
        if (auto st = client.put(); !st) store::reportFileError(prompter_, client.label(), st);
    }

    // DEPOSIT has two sources: the payments already made when LAYBYE_AMOUNT is zero, and
    // LAYBYE_AMOUNT itself, further down, when it is above zero.
    if (session_.LAYBYE_AMOUNT == 0) {
        double paid = 0;
        if (auto st = depositAlreadyPaid(db_, session_.CLIENT_ID, session_.NEW_LOAN_NO, paid); !st) {
            store::reportFileError(prompter_, "TRANSACT", st);
            return false;   // no quotation from a deposit not read
        }
        q_.DEPOSIT = paid;
        session_.FUND_SOURCE = "Petty Cash";
        q_.RECALC_PAY = 1;
    }
    if (!core::readSessionVat(db_, session_, prompter_)) return false;
    // The schedule is laid on the holidays read when the form was made.
    if (!holidays_.status()) {
        store::reportFileError(prompter_, "HOLIDAY", holidays_.status());
        return false;
    }

    // The branch's repo rate; none when the branch details hold no row.
    store::File<rec::BDETAL> branch(db_);
    double repoRate = 0;
    // A failed read ends the opening here. A branch file without a row is no failure: repoRate
    // stays 0 and the repo rate test below refuses the form with its own message.
    store::ReadStatus details = branch.setFileOrder();
    if (details) details = branch.next();
    if (details.failed()) {
        store::reportFileError(prompter_, branch.label(), details);
        return false;
    }
    if (details) repoRate = branch.rec.REPORATE;

    q_.PURCHASE = session_.PURCHASE_AMOUNT;
    q_.INVNO = session_.INVOICE_NO.substr(0, 10);
    if (session_.LAYBYE_AMOUNT > 0) q_.DEPOSIT = session_.LAYBYE_AMOUNT;
    q_.CASHDEP = session_.DEPOSIT_AMOUNT;
    q_.HAND_FEE = std::strtod(session_.HANDLING_FEE.c_str(), nullptr);
    q_.LOAN_AMOUNT = roundCents(q_.PURCHASE - q_.DEPOSIT - q_.CASHDEP);
    q_.SALES_DESCRIP = session_.SALES_DESCRIP.substr(0, 512);
    q_.BALST = session_.BALST;

    if (cents(repoRate) == 0) {
        prompter_.inform("Repo Rate Error", "The Repo Rate has not been entered", Icon::Stop);
        return false;
    }
    q_.rates(repoRate);

    loadLines(q_, client.rec);
    q_.DATE = session_.END_DATE;
    q_.CONFIRM = 0;
    // The term must stand before saleFigureChanged runs below, because the optional insurance is
    // worked out from it.
    q_.TERM = 18;
    session_.CASH_SOURCE = "Cash";
    // A value of 1 means no initiation fee has been typed. initFeeChanged sets it to 0, and from
    // then on saleFigureChanged keeps the typed fee.
    q_.FEE_DEFAULTS = 1;
    q_.FEE_COUNTER = 0;
    q_.FREQUENCY = client.rec.SALARY_FREQUENCY.str();
    q_.firstRepaymentDate(client.rec.SALARY_DAY);
    session_.FIRST_REPAY_DATE = q_.FIRST_REPAY_DATE;
    // A sale handed in (an invoice's figures) gets the fees a typed sale gets: the same step
    // runs as if its figures had been typed into the empty form. The fee stays editable.
    if (cents(q_.PURCHASE) != 0) saleFigureChanged(0);
    focus_ = AffordField::None;
    totals();
    // Set after the sale step, which may already have turned the second light amber; the form
    // opens with all three red.
    lights_[0] = lights_[1] = lights_[2] = Light::Red;
    okVisible_ = false;
    return true;
}

void AffordForm::totals() { q_.affordabilityTotals(); }

// Green needs a payslip date as well as a line A and an S_TOT above zero. With the date alone the
// light is amber.
void AffordForm::tab1Light() {
    if (q_.PAYSLIP_DATE == 0) {
        lights_[0] = Light::Red;
        return;
    }
    lights_[0] = cents(q_.A_TOT) > 0 && cents(q_.S_TOT) > 0 ? Light::Green : Light::Amber;
}

// Moves the light to amber or leaves it as it is; red and green are given by open,
// loanAmountChanged and generate.
void AffordForm::tab2Amber() {
    if (cents(q_.LOAN_AMOUNT) > 0 && q_.TERM > 0) lights_[1] = Light::Amber;
}

// Amber is the most the answers can earn; green comes from confirmChanged. COPY_SPOUSE plays no
// part here, since ok tests it together with line C.
void AffordForm::tab3Light() {
    lights_[2] = q_.COVER == "Yes" && q_.COPY_ID == "Yes" && q_.COPY_PAYSLIP == "Yes" && q_.BANK_STAT == "Yes"
                     ? Light::Amber
                     : Light::Red;
}

// Anything the schedule is worked from changed: the rows shown no longer hold, so the
// confirmation is taken back and OK hidden until the user generates again.
void AffordForm::invalidate() {
    q_.GENERATED = 0;
    q_.CONFIRM = 0;
    okVisible_ = false;
    lights_[2] = Light::Red;
    totals();
}

// The age is counted up to the session's END_DATE. A missing date answers false, so callers that
// need a date must test for zero themselves, as payslipCheck does.
bool AffordForm::payslipTooOld() const {
    return q_.PAYSLIP_DATE != 0 && session_.END_DATE - q_.PAYSLIP_DATE > kPayslipDays;
}

void AffordForm::payslipDateChanged(DayNumber date) {
    focus_ = AffordField::None;
    q_.PAYSLIP_DATE = date;
    tab1Light();
    totals();
}

// Answers 0 for no objection, 1 for a warning that may be passed and 2 for a refusal; no expiry
// date gives 0. For a quotation dated on day 1000, an expiry up to day 1030 refuses, days 1031 to
// 1060 warn, and day 1061 passes without a message.
int AffordForm::contractExpiry() {
    if (q_.EMP_EXP_DATE == 0) return 0;
    if (q_.EMP_EXP_DATE < q_.DATE + 31) {
        prompter_.inform("Contractor Warning",
                         "Contract Employer Expiry Date less than 1 Month!!|You cannot grant this loan!!",
                         Icon::Exclamation);
        // The right "Override Emp Expiry Date" lets its holder go past the employer's expiry.
        return session_.RIGHT_EMP_EXP_DATE == 1 ? 1 : 2;
    }
    if (q_.EMP_EXP_DATE < q_.DATE + 61) {
        prompter_.inform("Contractor Warning",
                         "Contract Employer Expiry Date less than 2 Months!!|This should be the last loan granted!!",
                         Icon::Exclamation);
        return 1;
    }
    return 0;
}

void AffordForm::empExpDateChanged(DayNumber date) {
    focus_ = AffordField::None;
    q_.EMP_EXP_DATE = date;
    if (contractExpiry() == 2) focus_ = AffordField::EmpExpDate;
}

void AffordForm::lineChanged(char letter, double amount) {
    focus_ = AffordField::None;
    if (double* line = lineOf(q_, letter)) *line = amount;
    totals();
    // The light follows the lines typed after the payslip date as well.
    if (q_.PAYSLIP_DATE != 0) tab1Light();
}

// A purchase of 5000.00 with a deposit of 500.00 and a cash deposit of 250.00 leaves a loan of
// 4250.00. Over a term of 18 the optional insurance is then 4250 * 0.02 * 18 = 1530.00. The
// session gets the same insurance figure, so the two must be set together.
void AffordForm::loanAndOptionalInsurance() {
    q_.LOAN_AMOUNT = roundCents(q_.PURCHASE - q_.DEPOSIT - q_.CASHDEP);
    q_.OPT_INS = q_.LOAN_AMOUNT * 0.02 * q_.TERM;
    session_.OPT_INS_TOTAL = q_.OPT_INS;
}

// A fee the user typed stays when the sale's figures change; only a new maximum below it
// cuts it down.
void AffordForm::keepTypedFee(bool typed, double fee, Prompter& prompter) {
    if (!typed) return;
    // The steps before may have replaced the fee, so the typed one is put back first and then held
    // to the new maximum: with a maximum of 750, a typed 900 becomes 750 and a typed 600 stays.
    q_.INIT_FEE = fee;
    if (cents(q_.INIT_FEE) > cents(q_.MAX_INIT_FEE)) {
        prompter.inform("Initiation Fee Error", "Initiation Fee cannot exceed " + plainAmount(q_.MAX_INIT_FEE),
                         Icon::Stop);
        q_.INIT_FEE = q_.MAX_INIT_FEE;
    }
}

// loanBefore is the loan amount from before the changed figure took effect. Callers may store the
// new figure first, because LOAN_AMOUNT itself moves only in loanAndOptionalInsurance, after the
// fee defaults have run.
void AffordForm::saleFigureChanged(double loanBefore) {
    focus_ = AffordField::None;
    // The flag and the fee are noted before feeDefaults and recalculate run, as keepTypedFee needs
    // the values the user left.
    const bool typed = q_.FEE_DEFAULTS == 0;
    const double fee = q_.INIT_FEE;
    OneFeeCapMessage told(prompter_);
    q_.feeDefaults(loanBefore, told);
    loanAndOptionalInsurance();
    tab2Amber();
    q_.recalculate(told);
    keepTypedFee(typed, fee, told);
    told.release();
    invalidate();
}

void AffordForm::purchaseChanged(double amount) {
    const double before = q_.LOAN_AMOUNT;
    q_.PURCHASE = amount;
    saleFigureChanged(before);
}

void AffordForm::depositChanged(double amount) {
    const double before = q_.LOAN_AMOUNT;
    q_.DEPOSIT = amount;
    saleFigureChanged(before);
}

void AffordForm::cashDepositChanged(double amount) {
    const double before = q_.LOAN_AMOUNT;
    q_.CASHDEP = amount;
    saleFigureChanged(before);
}

void AffordForm::handFeeChanged(double amount) {
    focus_ = AffordField::None;
    q_.HAND_FEE = amount;
    loanAndOptionalInsurance();
    invalidate();
}

bool AffordForm::loanAmountChanged(double amount) {
    focus_ = AffordField::None;
    q_.LOAN_AMOUNT = amount;
    tab2Amber();
    // The limit itself is allowed. For "Short Term Credit" an entry of 9000 is cut to 8000, and
    // the answer false goes with the focus back on the field.
    const double limit = q_.LOANTYPE == "Short Term Credit" ? 8000 : 15000;
    if (cents(amount) > cents(limit)) {
        prompter_.inform("Loan Amount Error",
                         "The Loan Amount cannot be greater than R" + twoDecimals(limit), Icon::Stop);
        q_.LOAN_AMOUNT = limit;
        lights_[1] = Light::Red;
        focus_ = AffordField::LoanAmount;
        invalidate();
        return false;
    }
    q_.OPT_INS = q_.LOAN_AMOUNT * 0.02 * q_.TERM;
    session_.OPT_INS_TOTAL = q_.OPT_INS;
    q_.recalculate(prompter_);
    invalidate();
    return true;
}

void AffordForm::termChanged(int term) {
    focus_ = AffordField::None;
    q_.TERM = term;
    loanAndOptionalInsurance();
    invalidate();
}

// The fee counts as typed even when it is cut to the maximum, so later sale changes start from it.
// The monthly fee is held to its own maximum here too; mthFeeChanged only stores it.
bool AffordForm::initFeeChanged(double fee) {
    focus_ = AffordField::None;
    q_.FEE_DEFAULTS = 0;
    q_.INIT_FEE = fee;
    if (cents(fee) > cents(q_.MAX_INIT_FEE)) {
        prompter_.inform("Initiation Fee Error",
                         "You cannot increase the Initiation Fee above the Maximum Limit of " +
                             plainAmount(q_.MAX_INIT_FEE),
                         Icon::Stop);
        q_.INIT_FEE = q_.MAX_INIT_FEE;
        focus_ = AffordField::InitFee;
        invalidate();
        return false;
    }
    if (cents(q_.MTH_FEE) > cents(q_.MAX_MTH_FEE)) {
        prompter_.inform("Monthly Fee Error", "Monthly Fee cannot exceed " + plainAmount(q_.MAX_MTH_FEE), Icon::Stop);
        q_.MTH_FEE = q_.MAX_MTH_FEE;
        focus_ = AffordField::MthFee;
        invalidate();
        return false;
    }
    invalidate();
    return true;
}

void AffordForm::mthFeeChanged(double fee) {
    focus_ = AffordField::None;
    q_.MTH_FEE = fee;
    invalidate();
}

void AffordForm::repaymentDateChanged(DayNumber date) {
    focus_ = AffordField::None;
    // A cleared date is not stored: the earlier repayment date stays, and so does a schedule
    // worked out from it.
    if (date == 0) {
        prompter_.inform("Date Error", "Please enter the Repayment Date", Icon::Stop);
        focus_ = AffordField::RepaymentDate;
        return;
    }
    q_.REPAYMENTDATE = date;
    invalidate();
}

bool AffordForm::intRateChanged(double annualRate) {
    focus_ = AffordField::None;
    // A rate above the maximum never reaches the quotation, so the old rate and its schedule still
    // hold and nothing is invalidated.
    if (cents(annualRate) > cents(q_.MAX_RATE)) {
        prompter_.inform("Interest Rate Error",
                         "Annual Interest rate maximum is " + twoDecimals(q_.MAX_RATE) +
                             ". Please re-enter your Interest Rate",
                         Icon::Stop);
        focus_ = AffordField::IntRate;
        return false;
    }
    q_.acceptAnnualRate(annualRate);
    invalidate();
    return true;
}

void AffordForm::instalmentChanged(double amount) {
    focus_ = AffordField::None;
    q_.PAY_MONTHLY = amount;
    // RECALC_PAY drops to 0 with a typed instalment; generate puts it back to 1 when it stops on a
    // missing loan amount or term.
    q_.RECALC_PAY = 0;
    invalidate();
}

// The missing date is tested first because payslipTooOld answers false for it.
bool AffordForm::payslipCheck() {
    if (q_.PAYSLIP_DATE == 0) {
        prompter_.inform("Payslip Error", "Payslip date has not been entered, LOAN WILL BE REJECTED", Icon::Stop);
        focus_ = AffordField::PayslipDate;
        return false;
    }
    if (payslipTooOld()) {
        prompter_.inform("Payslip Error", "Payslip too old, LOAN WILL BE REJECTED", Icon::Stop);
        focus_ = AffordField::PayslipDate;
        return false;
    }
    return true;
}

void AffordForm::copyIdChanged(const std::string& answer) {
    focus_ = AffordField::None;
    q_.COPY_ID = answer;
    totals();
    tab3Light();
}

void AffordForm::copyPayslipChanged(const std::string& answer) {
    focus_ = AffordField::None;
    q_.COPY_PAYSLIP = answer;
    totals();
    tab3Light();
}

void AffordForm::bankStatementChanged(const std::string& answer) {
    focus_ = AffordField::None;
    q_.BANK_STAT = answer;
    totals();
    tab3Light();
}

void AffordForm::copySpouseChanged(const std::string& answer) {
    focus_ = AffordField::None;
    q_.COPY_SPOUSE = answer;
    totals();
}

bool AffordForm::generate() {
    focus_ = AffordField::None;
    // The checks run in order, and the first one that fails sets the focus and stops. Wrapping
    // them in a lambda gathers the many exits, so the second light is set once below however the
    // run ended.
    const bool done = [&] {
        loanAndOptionalInsurance();
        // Button 1 is "Yes" and the default is "No", so a zero handling fee is accepted once the
        // clerk declines to edit it.
        if (cents(q_.HAND_FEE) == 0 &&
            prompter_.ask({"Handling Fee ZERO", "Handling Fee is ZERO. Do you want to edit the amount??",
                           Icon::Question, {"&Yes", "&No"}, 2}) == 1) {
            focus_ = AffordField::HandFee;
            return false;
        }
        if (cents(q_.PURCHASE) == 0) {
            prompter_.inform("Purchase Price Error", "Purchase price is ZERO. Please enter a purchase price!",
                             Icon::Stop);
            focus_ = AffordField::Purchase;
            return false;
        }
        if (cents(q_.LOAN_AMOUNT) <= 0) {
            prompter_.inform("Loan Error", "Please enter a Loan Amount", Icon::Stop);
            q_.RECALC_PAY = 1;
            focus_ = AffordField::LoanAmount;
            return false;
        }
        if (q_.TERM <= 0) {
            prompter_.inform("Term Error", "Term not selected.", Icon::Stop);
            q_.RECALC_PAY = 1;
            focus_ = AffordField::Term;
            return false;
        }
        if (q_.SECURED.empty()) {
            prompter_.inform("Secured by Error", "Please select a Secured by option", Icon::Stop);
            focus_ = AffordField::Secured;
            return false;
        }
        if (q_.METH_REPAY.empty()) {
            prompter_.inform("Method of Repayment Error", "Please select a Method of Repayment", Icon::Stop);
            focus_ = AffordField::MethRepay;
            return false;
        }
        session_.CANCELLED = kNotCancelled;
        // A new schedule replaces the old one: until it stands, nothing may be confirmed.
        invalidate();
        if (!q_.generate(session_.VAT_RATE, holidays_.lookup(), prompter_)) return false;
        q_.GENERATED = 1;
        session_.FIRST_REPAY_DATE = q_.FIRST_REPAY_DATE;
        session_.QUOTE_FIRST_DATE = q_.QUOTE_FIRST_DATE;
        // Asked on the instalment just worked out, not on the one shown before.
        if ((q_.INSTAL_COVER == "No" || q_.COVER == "No") &&
            prompter_.ask({"Insufficient Funds",
                           "Client will not have sufficient funds for this loan. Do you wish to reduce the Loan "
                           "Amount?",
                           Icon::Question, {"&Yes", "&No"}, 2}) == 1)
            focus_ = AffordField::Purchase;
        // Choosing to reduce the loan only moves the focus. The schedule just made still stands
        // until a figure is really changed.
        return true;
    }();
    lights_[1] = q_.METH_REPAY.empty() ? Light::Red : Light::Green;
    return done;
}

// A tick shows OK only on a generated schedule, and taking the tick away hides it again. The first
// two steps, storing the tick and refreshing the totals, run in both cases.
void AffordForm::confirmChanged(bool ticked) {
    focus_ = AffordField::None;
    q_.CONFIRM = ticked ? 1 : 0;
    totals();
    // The tick's own cover test leaves the instalment out.
    q_.COVER = centsAtMost(q_.S_TOT, q_.D_TOT) ? "Yes" : "No";
    // An old payslip marks both results as rejected and is reported on a tick, but it does not
    // stop the tick: the quotation goes on and carries the rejection with it.
    if (payslipTooOld()) q_.LS_APPLICANT = q_.LS_TOT_HOUSE = "Rejected";
    if (!ticked) {
        lights_[2] = Light::Red;
        okVisible_ = false;
        return;
    }
    if (payslipTooOld()) prompter_.inform("Payslip Error", "Payslip too old, LOAN WILL BE REJECTED", Icon::Stop);
    // invalidate clears GENERATED, so a tick set after a figure changed is caught here and the
    // focus goes to the Generate button.
    if (q_.GENERATED == 0) {
        lights_[2] = Light::Amber;
        okVisible_ = false;
        prompter_.inform("Generate Error", "You did not hit the GENERATE Button", Icon::Stop);
        focus_ = AffordField::Generate;
        return;
    }
    lights_[2] = Light::Green;
    okVisible_ = true;
}

// Goes on only while confirmChanged has left OK visible. Each attachment answered "No" stops the
// posting and moves the focus to its field, and the spouse's payslip matters only when line C
// holds an amount.
bool AffordForm::ok(report::ReportOutput& output, const std::filesystem::path& moneyIni) {
    focus_ = AffordField::None;
    if (!okVisible_) return false;
    if (q_.COPY_PAYSLIP == "No") {
        prompter_.inform("Attachment Error", "Copy of Payslip not attached", Icon::Stop);
        focus_ = AffordField::CopyPayslip;
        return false;
    }
    if (q_.BANK_STAT == "No") {
        prompter_.inform("Attachment Error", "2 Months Bank Statements not attached", Icon::Stop);
        focus_ = AffordField::BankStat;
        return false;
    }
    if (cents(q_.C_TOT) != 0 && q_.COPY_SPOUSE == "No") {
        prompter_.inform("Attachment Error", "Copy of Spouse Payslip not attached", Icon::Stop);
        focus_ = AffordField::CopySpouse;
        return false;
    }
    // Tested again because empExpDateChanged only moves the focus and does not stop the sale. A
    // warning, answer 1, lets the posting go on.
    if (contractExpiry() == 2) {
        focus_ = AffordField::EmpExpDate;
        return false;
    }
    // Posting must come first: Print_Quotation is handed the database and the session but not the
    // quotation held here. A failed post therefore prints nothing and leaves the form open to
    // another try.
    if (!postQuotation(db_, session_, prompter_, q_, moneyIni)) return false;
    Print_Quotation(db_, session_, output);
    return true;
}

}  // namespace tova::origination
