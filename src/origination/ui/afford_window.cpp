/*
 * Shows a quotation on three tabs and hands what the user enters to an AffordForm, which keeps the
 * figures. The tab builders register their widgets by name in entries_, shown_ and choices_, and
 * refresh and moveFocus find them again by those names. An amount, a date, a Yes/No answer or the
 * confirmation tick takes one path: a handler calls the form, refresh copies the quotation back
 * into the widgets, and moveFocus goes to the field the form names. While refresh runs,
 * refreshing_ stops the signals it sets off from being taken for input. UpdateAfford ties the
 * form, the report output and the window together.
 */
#include "origination/ui/afford_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "origination/ui/entry_widgets.h"
#include "ui/column_totals.h"
#include "ui/number_entry.h"
#include "ui/ok_cancel_row.h"
#include "ui/field_binding.h"
#include "ui/list_columns.h"
#include "ui/report/qt_report_output.h"

namespace tova::origination::ui {
namespace {

// One row of the income and expense grid. The letter selects the figure in lineValue and in
// AffordForm::lineChanged; the name is the key of the row's entry in entries_.
struct Line {
    char letter;
    const char* caption;
    const char* name;
};

// D is missing because it is the total of these lines, which is shown and not entered.
const Line kIncome[] = {
    {'A', "Basic monthly salary as on Payslip", "LOC:A_TOT"},
    {'B', "Regular allowances/bonusses/overtime (Monthly)", "LOC:B_TOT"},
    {'C', "Spouse's Salary", "LOC:C_TOT"},
};
// S and T are left out because the grid shows them as computed rows. A line added here also needs
// its case in lineValue.
const Line kExpenses[] = {
    {'E', "Micro - and other loans", "LOC:E_TOT"},   {'F', "Municipal Services", "LOC:F_TOT"},
    {'G', "Maintenance Payments", "LOC:G_TOT"},      {'H', "Provision for Groceries", "LOC:H_TOT"},
    {'I', "Provision for Transport", "LOC:I_TOT"},   {'J', "Provision for Housing", "LOC:J_TOT"},
    {'K', "Provision for Clothing", "LOC:K_TOT"},    {'L', "Hire Purchase Instalments", "LOC:L_TOT"},
    {'M', "Insurance Premiums", "LOC:M_TOT"},        {'N', "Telephone / Cell Phone", "LOC:N_TOT"},
    {'O', "Pocket money", "LOC:O_TOT"},              {'P', "School Fees", "LOC:P_TOT"},
    {'Q', "Medical", "LOC:Q_TOT"},                   {'R', "Other", "LOC:R_TOT"},
    {'X', "Credit Card", "LOC:X_TOT"},
};

double lineValue(const Quotation& q, char letter) {
    switch (letter) {
        case 'A': return q.A_TOT;
        case 'B': return q.B_TOT;
        case 'C': return q.C_TOT;
        case 'E': return q.E_TOT;
        case 'F': return q.F_TOT;
        case 'G': return q.G_TOT;
        case 'H': return q.H_TOT;
        case 'I': return q.I_TOT;
        case 'J': return q.J_TOT;
        case 'K': return q.K_TOT;
        case 'L': return q.L_TOT;
        case 'M': return q.M_TOT;
        case 'N': return q.N_TOT;
        case 'O': return q.O_TOT;
        case 'P': return q.P_TOT;
        case 'Q': return q.Q_TOT;
        case 'R': return q.R_TOT;
        // X has no case of its own, so a letter that was forgotten above would show the credit
        // card figure.
        default: return q.X_TOT;
    }
}

QString dateOf(DayNumber d) { return tova::ui::dateText(d); }
// Text that cannot be read as a date becomes 0, the value EmpDateWindow treats as no date.
DayNumber dayOf(const QLineEdit* e) { return tova::ui::parseDate(e->text()).value_or(0); }

const char* lightName(Light l) {
    switch (l) {
        case Light::Red: return "Red";
        case Light::Amber: return "Amber";
        default: return "Green";
    }
}

// Draws a filled circle on a transparent ground, so only the dot shows on the tab.
QIcon lightIcon(Light l) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(l == Light::Red ? QColor(200, 0, 0) : l == Light::Amber ? QColor(240, 160, 0) : QColor(0, 160, 0));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, 12, 12);
    return QIcon(pixmap);
}

const std::vector<std::string> kYesNo = {"Yes", "No"};

// The order must match the cells built in refresh and the totals placed by addSchedule, which
// count from column 2.
const char* const kColumns[] = {"Date", "Amount", "Init Fee", "Mth Fee", "Insurance",
                                "Opt Ins", "Hand Fee", "Interest", "VAT", "Repay"};

}  // namespace

// The form and the output are kept by reference, so both must outlive the window.
AffordWindow::AffordWindow(AffordForm& form, report::ReportOutput& output, std::filesystem::path moneyIni,
                           QWidget* parent)
    : QDialog(parent), form_(form), output_(output), moneyIni_(std::move(moneyIni)) {
    setWindowTitle("Update the Affact File");
    setObjectName("UpdateAfford");
    tabs_ = new QTabWidget(this);
    tabs_->addTab(financialTab(), "Financial Status");
    tabs_->addTab(salesTab(), "Sales Details");
    tabs_->addTab(legalTab(), "Legal Stuff");

    ok_ = new QPushButton("&OK", this);
    ok_->setObjectName("?OK");
    ok_->setDefault(true);
    cancel_ = new QPushButton("&Cancel", this);
    cancel_->setObjectName("?Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel("Record Will Be Added", this));
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { okPressed(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // This must follow the building of the tabs: refresh looks its widgets up with at(), which
    // throws for a name not yet registered. It also records the first "shown" text of each entry.
    refresh();
    entries_.at("LOC:PAYSLIP_DATE")->setFocus();
}

QLineEdit* AffordWindow::addAmount(const std::string& name) {
    auto* e = amountEntry(this, name.c_str());
    entries_[name] = e;
    return e;
}

// The label stays blank until refresh has a show line for the same name.
QLabel* AffordWindow::addShown(const std::string& name) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromStdString(name));
    shown_[name] = l;
    return l;
}

// The items go in before the caller connects a handler. Adding the first item selects it, and that
// signal would otherwise reach the quotation as if the user had chosen.
QComboBox* AffordWindow::addChoice(const std::string& name, const std::vector<std::string>& items) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromStdString(name));
    for (const auto& item : items) c->addItem(QString::fromStdString(item));
    choices_[name] = c;
    return c;
}

// Calls `accepted` when the user finishes editing an entry whose text differs from the one last
// shown.
void AffordWindow::onEntry(QLineEdit* entry, std::function<bool(QLineEdit*)> accepted) {
    connect(entry, &QLineEdit::editingFinished, this, [this, entry, accepted] {
        // Leaving an entry as it was shown changes nothing (it would take back a schedule).
        if (refreshing_ || entry->text() == entry->property("shown").toString()) return;
        // A refused value ends the handling here. Without a refresh the quotation's old figure
        // does not overwrite what was typed, so the user can correct it.
        if (!accepted(entry)) return;
        refresh();
        moveFocus();
    });
}

// For a sale amount whose change is handled by one AffordForm method. The method pointer is bound
// to the form here and is called with the number read from the entry.
QLineEdit* AffordWindow::saleEntry(const char* name, const QString& caption, void (AffordForm::*changed)(double)) {
    QLineEdit* e = addAmount(name);
    AffordForm* form = &form_;
    onAmount(e, caption, [form, changed](double v) { (form->*changed)(v); });
    return e;
}

// The income and expense rows share one form method, so the letter travels with the value to say
// which figure changed.
QLineEdit* AffordWindow::lineEntry(const char* name, const QString& caption, char letter) {
    QLineEdit* e = addAmount(name);
    AffordForm* form = &form_;
    // An income or an expense is never negative; only the totals computed from them are.
    onAmount(e, caption, [form, letter](double v) { form->lineChanged(letter, v); }, kUnsignedAmountPicture);
    return e;
}

// For a Yes/No answer that the form must react to: the new text goes to the given form method, and
// the window is then shown afresh.
QComboBox* AffordWindow::answerChoice(const char* name, void (AffordForm::*changed)(const std::string&)) {
    auto* c = addChoice(name, kYesNo);
    AffordForm* form = &form_;
    std::function<void(const std::string&)> answer = [form, changed](const std::string& a) { (form->*changed)(a); };
    connect(c, &QComboBox::currentTextChanged, this, [this, answer](const QString& t) {
        // refresh sets the boxes too, which sends this same signal. Without the test, showing an
        // answer would report it to the form again and start another refresh inside the first.
        if (refreshing_) return;
        answer(t.toStdString());
        refresh();
        moveFocus();
    });
    return c;
}

// Puts the reading of a number in front of onEntry: `changed` runs only when amountOf gives a
// value, and no value tells onEntry to stop.
void AffordWindow::onAmount(QLineEdit* entry, const QString& field, std::function<void(double)> changed,
                            const char* picture) {
    onEntry(entry, [this, field, changed, picture](QLineEdit* x) {
        auto value = amountOf(x, field, form_.prompter(), picture);
        if (value) changed(*value);
        return value.has_value();
    });
}

// Builds a date row and gives its entry and row widget back through the reference parameters.
// Unlike an amount, text that is not a date is not refused here: the form receives 0, and refresh
// then shows the date the quotation holds.
void AffordWindow::onDate(QLineEdit*& entry, const char* name, DayNumber start, QWidget*& row,
                          std::function<void(DayNumber)> accepted) {
    const std::string key = name;
    auto run = [this, key, accepted] {
        // The entry is looked up when the handler runs, because it does not exist yet when the
        // handler is made. Capturing the `entry` reference would not do either, since it refers to
        // a local variable of the tab builder.
        QLineEdit* e = entries_.at(key);
        // A repeated call for the same change also stops here, because refresh has by then
        // recorded the new text as shown.
        if (refreshing_ || e->text() == e->property("shown").toString()) return;
        accepted(dayOf(e));
        refresh();
        moveFocus();
    };
    row = dateRow(this, entry, name, start, run);
    // The handler finds the entry under this key, so it must be registered before the user can
    // edit it.
    entries_[key] = entry;
    connect(entry, &QLineEdit::editingFinished, this, run);
}

QWidget* AffordWindow::financialTab() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout;
    form->addRow("Client ID", addShown("LOC:CLIENT_ID"));
    form->addRow("Loan No", addShown("LOC:LOAN_NO"));
    form->addRow("Date", addShown("LOC:DATE"));
    QLineEdit* payslip = nullptr;
    QWidget* row = nullptr;
    onDate(payslip, "LOC:PAYSLIP_DATE", 0, row, [this](DayNumber d) { form_.payslipDateChanged(d); });
    form->addRow("Pay Slip Date", row);
    QLineEdit* expiry = nullptr;
    onDate(expiry, "LOC:EMP_EXP_DATE", 0, row, [this](DayNumber d) { form_.empExpDateChanged(d); });
    form->addRow("Emp Exp Date", row);

    auto* grid = new QGridLayout;
    int r = 0;
    // Captures r by reference, so both tables and the computed rows number on from each other: A
    // to C take rows 0 to 2, D row 3, E to X rows 4 to 18, S row 19 and T row 20.
    auto addLine = [&](const Line& line) {
        grid->addWidget(new QLabel(QString(QChar(line.letter)), page), r, 0);
        grid->addWidget(new QLabel(line.caption, page), r, 1);
        grid->addWidget(lineEntry(line.name, line.caption, line.letter), r, 2);
        ++r;
    };
    for (const auto& line : kIncome) addLine(line);
    grid->addWidget(new QLabel("D", page), r, 0);
    grid->addWidget(new QLabel("Total Income [A]  (A+B+C)", page), r, 1);
    grid->addWidget(addShown("LOC:D_TOT"), r++, 2);
    for (const auto& line : kExpenses) addLine(line);
    grid->addWidget(new QLabel("S", page), r, 0);
    grid->addWidget(new QLabel("Total Expenses [B]  (E+F+G+H_I+J+K+L+M+N+O+P+Q+R+X)", page), r, 1);
    grid->addWidget(addShown("LOC:S_TOT"), r, 2);
    // GLO:BALST shares the row of the expense total, so r moves on only after both labels are
    // placed.
    grid->addWidget(addShown("GLO:BALST"), r++, 3);
    grid->addWidget(new QLabel("T", page), r, 0);
    grid->addWidget(new QLabel("Disposable Income [A] - [B]", page), r, 1);
    grid->addWidget(addShown("LOC:T_TOT"), r++, 2);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(grid);
    return page;
}

QWidget* AffordWindow::salesTab() {
    auto* page = new QWidget(this);
    // The sale's amounts beside the loan's terms: one above the other they left the schedule
    // room for three rows.
    auto* amounts = new QFormLayout;
    addSaleAmounts(page, amounts);
    auto* terms = new QFormLayout;
    addLoanTerms(page, terms);
    // Must run before the layout below is filled, because it creates generate_ and list_.
    auto* totalsRow = addSchedule(page);

    // The payslip is checked when the user moves into the price or the loan amount.
    entries_.at("LOC:PURCHASE")->installEventFilter(this);
    entries_.at("LOC:LOAN_AMOUNT")->installEventFilter(this);

    auto* layout = new QVBoxLayout(page);
    auto* fields = new QHBoxLayout;
    fields->addLayout(amounts);
    fields->addLayout(terms);
    layout->addLayout(fields);
    layout->addWidget(generate_, 0, Qt::AlignLeft);
    layout->addWidget(list_);
    layout->addWidget(totalsRow);
    return page;
}

// The sale's description and amounts, down to the loan amount and its term.
void AffordWindow::addSaleAmounts(QWidget* page, QFormLayout* form) {
    descrip_ = new QPlainTextEdit(page);
    descrip_->setObjectName("LOC:SALES_DESCRIP");
    descrip_->setTabChangesFocus(true);
    descrip_->setMaximumHeight(50);
    connect(descrip_, &QPlainTextEdit::textChanged, this, [this] {
        // Keeps the first 512 characters. The box may hold more until the next refresh, which
        // finds the two texts different and puts the kept text back.
        if (!refreshing_) form_.quotation().SALES_DESCRIP = descrip_->toPlainText().left(512).toStdString();
    });
    form->addRow("Description", descrip_);

    form->addRow("Incl Purchase Price", saleEntry("LOC:PURCHASE", "Incl Purchase Price", &AffordForm::purchaseChanged));
    auto* invNo = textEntry(page, "LOC:INVNO", 10);
    entries_["LOC:INVNO"] = invNo;
    // textEdited is sent for typing but not for setText, so this handler needs no refreshing_
    // test.
    connect(invNo, &QLineEdit::textEdited, this, [this](const QString& t) { form_.quotation().INVNO = t.toStdString(); });
    form->addRow("Invoice No", invNo);
    form->addRow("Incl Handling Fee", saleEntry("LOC:HAND_FEE", "Incl Handling Fee", &AffordForm::handFeeChanged));
    form->addRow("Deposit already paid", saleEntry("LOC:DEPOSIT", "Deposit already paid", &AffordForm::depositChanged));
    auto* cashRow = new QHBoxLayout;
    cashRow->addWidget(saleEntry("LOC:CASHDEP", "Cash Deposit", &AffordForm::cashDepositChanged));
    cashRow->addWidget(new QLabel("Receipt No", page));
    auto* receipt = textEntry(page, "LOC:DEPRECEIPTNO", 10);
    entries_["LOC:DEPRECEIPTNO"] = receipt;
    connect(receipt, &QLineEdit::textEdited, this,
            [this](const QString& t) { form_.quotation().DEPRECEIPTNO = t.toStdString(); });
    cashRow->addWidget(receipt);
    form->addRow("Cash Deposit", cashRow);
    QLineEdit* loan = addAmount("LOC:LOAN_AMOUNT");
    onAmount(loan, "Loan Amount", [this](double v) { form_.loanAmountChanged(v); });
    form->addRow("Loan Amount", loan);
    auto* term = textEntry(page, "LOC:TERM", 3);
    term->setAlignment(Qt::AlignRight);
    entries_["LOC:TERM"] = term;
    // The term is a whole number and not an amount, so it goes through onEntry directly with its
    // own reading. As with amounts, no value means the form is not told and the typed text stays.
    onEntry(term, [this](QLineEdit* x) {
        auto months = tova::ui::typedNumber(x, "n_3", "Term", form_.prompter());
        if (months) form_.termChanged(static_cast<int>(*months));
        return months.has_value();
    });
    form->addRow("Term", term);
}

// How the loan is secured, insured and repaid: the rate, the fees and the instalment.
void AffordWindow::addLoanTerms(QWidget* page, QFormLayout* form) {
    auto* secured = addChoice("LOC:SECURED", securedChoices());
    // The choice is written straight into the quotation. No form method is called, so no refresh
    // or focus move follows, unlike the Yes/No answers.
    connect(secured, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!refreshing_) form_.quotation().SECURED = t.toStdString();
    });
    form->addRow("Secured by", secured);
    auto* insApplic = new QCheckBox("Does client wish to take out optional insurance?", page);
    insApplic->setObjectName("INS_APPLIC");
    form->addRow("", insApplic);
    form->addRow("Opt Ins ", addShown("LOC:OPT_INS"));
    auto* method = addChoice("LOC:METH_REPAY", repaymentMethods());
    connect(method, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!refreshing_) form_.quotation().METH_REPAY = t.toStdString();
    });
    form->addRow("Method of Repayment", method);
    auto* rateRow = new QHBoxLayout;
    QLineEdit* rate = addAmount("LOC:INT_RATE12");
    onAmount(rate, "Interest Rate", [this](double v) { form_.intRateChanged(v); });
    rateRow->addWidget(rate);
    rateRow->addWidget(new QLabel("(Annual)", page));
    // Only the annual rate can be typed; the monthly one beside it is a label that refresh fills
    // from the quotation.
    rateRow->addWidget(addShown("LOC:INT_RATE"));
    form->addRow("Interest Rate", rateRow);
    QLineEdit* repayDate = nullptr;
    QWidget* row = nullptr;
    onDate(repayDate, "LOC:REPAYMENTDATE", 0, row, [this](DayNumber d) { form_.repaymentDateChanged(d); });
    form->addRow("Repayment Date", row);
    QLineEdit* initFee = addAmount("LOC:INIT_FEE");
    onAmount(initFee, "Init Fee (Excl)", [this](double v) { form_.initFeeChanged(v); });
    form->addRow("Init Fee (Excl)", initFee);
    QLineEdit* mthFee = addAmount("LOC:MTH_FEE");
    onAmount(mthFee, "Monthly Fee (Excl)", [this](double v) { form_.mthFeeChanged(v); });
    form->addRow("Monthly Fee (Excl)", mthFee);
    QLineEdit* instalment = addAmount("PAY_MONTHLY");
    onAmount(instalment, "Repayment Amount", [this](double v) { form_.instalmentChanged(v); });
    form->addRow("Repayment Amount", instalment);
}

// The Generate button, the schedule it fills and the totals row under the schedule's
// columns; the totals row is returned for the page to place.
tova::ui::ColumnTotals* AffordWindow::addSchedule(QWidget* page) {
    generate_ = new QPushButton("&Generate", page);
    generate_->setObjectName("?Generate");
    // An auto-default button becomes the dialog's default while it has the focus, and Enter would
    // then press Generate instead of OK.
    generate_->setAutoDefault(false);
    // The button does not fill the list itself. The form makes the rows, and refresh lists them if
    // the form says its schedule holds.
    connect(generate_, &QPushButton::clicked, this, [this] {
        form_.generate();
        refresh();
        moveFocus();
    });

    // The ten columns are those of kColumns, and refresh fills the same number of cells for a row.
    list_ = new QTableWidget(0, 10, page);
    list_->setObjectName("?List");
    QStringList headers;
    for (const char* c : kColumns) headers << c;
    list_->setHorizontalHeaderLabels(headers);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->verticalHeader()->hide();
    // Every column in sight: the window is as wide as the schedule's columns, and its scroll
    // bar beside them.
    list_->setMinimumWidth(tova::ui::wholeColumnsWidth(*list_));

    // The totals stand under the columns they add up, from "Init Fee" on.
    auto* totalsRow = new tova::ui::ColumnTotals(list_, page);
    totalsRow->setObjectName("?Totals");
    totalsRow->place(0, new QLabel("Totals", page));
    // Date and Amount carry no total. The eight names below take columns 2 to 9 in order, so a new
    // schedule column must be added at the same position in kColumns, in this list and in the
    // cells of refresh.
    int column = 2;
    for (const char* name : {"TOT_INIT_FEE", "TOT_MTH_FEE", "TOT_INSURANCE", "TOT_OPT_INS", "TOT_HAND_FEE",
                             "TOT_INTEREST", "TOT_VAT", "TOT_REPAY"}) {
        QLabel* total = addShown(name);
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totalsRow->place(column++, total);
    }
    return totalsRow;
}

QWidget* AffordWindow::legalTab() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    form->addRow("Does Disposable Income cover the living expenses?", addShown("LOC:COVER"));
    form->addRow(new QLabel("If the above is NO, then Installment is to be reduced", page));
    form->addRow(new QLabel("Documents submitted and attached", page));
    form->addRow("Copy of ID", answerChoice("LOC:COPY_ID", &AffordForm::copyIdChanged));
    form->addRow("Copy of Spouse Payslip", answerChoice("LOC:COPY_SPOUSE", &AffordForm::copySpouseChanged));
    form->addRow("Copy of Pay Slip", answerChoice("LOC:COPY_PAYSLIP", &AffordForm::copyPayslipChanged));
    form->addRow("2 Mths Bank Statement", answerChoice("LOC:BANK_STAT", &AffordForm::bankStatementChanged));
    form->addRow(new QLabel("Loan Status", page));
    form->addRow("Applicant Details", addShown("LOC:LS_APPLICANT"));
    form->addRow("Total Household Details", addShown("LOC:LS_TOT_HOUSE"));
    confirm_ = new QCheckBox(
        "I have completed the above information based on documentation and information supplied by the Client, NLR "
        "and CCA",
        page);
    confirm_->setObjectName("LOC:CONFIRM");
    connect(confirm_, &QCheckBox::toggled, this, [this](bool ticked) {
        // setChecked in refresh sends toggled as well when the tick changes, and that must not
        // count as the user's confirmation.
        if (refreshing_) return;
        form_.confirmChanged(ticked);
        refresh();
        moveFocus();
    });
    form->addRow(confirm_);
    return page;
}

// Runs the payslip check when the user enters a watched field by Tab, Shift+Tab or mouse. The
// plain setFocus() in moveFocus carries another focus reason, so the form can send the user to the
// price or the loan amount without setting off the check.
bool AffordWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) {
            if (!form_.payslipCheck()) {
                moveFocus();
                // The focus may have gone elsewhere by now, so the entry is not given this event
                // to act on.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Copies the quotation into the widgets, never the other way. It sets all the figures and not just
// the edited one, because one change can alter totals, lights and the schedule.
void AffordWindow::refresh() {
    // Must be set before the first widget changes and cleared after the last. A return added in
    // between would leave the handlers that test it deaf to the user.
    refreshing_ = true;
    const Quotation& q = form_.quotation();
    auto amount = [this](const char* name, double v) { entries_.at(name)->setText(amountText(v)); };
    for (const auto& line : kIncome) amount(line.name, lineValue(q, line.letter));
    for (const auto& line : kExpenses) amount(line.name, lineValue(q, line.letter));
    amount("LOC:PURCHASE", q.PURCHASE);
    amount("LOC:HAND_FEE", q.HAND_FEE);
    amount("LOC:DEPOSIT", q.DEPOSIT);
    amount("LOC:CASHDEP", q.CASHDEP);
    amount("LOC:LOAN_AMOUNT", q.LOAN_AMOUNT);
    amount("LOC:INT_RATE12", q.INT_RATE12);
    amount("LOC:INIT_FEE", q.INIT_FEE);
    amount("LOC:MTH_FEE", q.MTH_FEE);
    amount("PAY_MONTHLY", q.PAY_MONTHLY);
    entries_.at("LOC:TERM")->setText(QString::number(q.TERM));
    entries_.at("LOC:PAYSLIP_DATE")->setText(dateOf(q.PAYSLIP_DATE));
    entries_.at("LOC:EMP_EXP_DATE")->setText(dateOf(q.EMP_EXP_DATE));
    entries_.at("LOC:REPAYMENTDATE")->setText(dateOf(q.REPAYMENTDATE));
    // Typing already goes into the quotation key by key, so the texts normally agree. Setting the
    // text again would throw the cursor to the end, hence the comparison here and for the receipt
    // number and description.
    if (entries_.at("LOC:INVNO")->text().toStdString() != q.INVNO)
        entries_.at("LOC:INVNO")->setText(QString::fromStdString(q.INVNO));
    if (entries_.at("LOC:DEPRECEIPTNO")->text().toStdString() != q.DEPRECEIPTNO)
        entries_.at("LOC:DEPRECEIPTNO")->setText(QString::fromStdString(q.DEPRECEIPTNO));
    if (descrip_->toPlainText().toStdString() != q.SALES_DESCRIP)
        descrip_->setPlainText(QString::fromStdString(q.SALES_DESCRIP));

    auto show = [this](const char* name, const QString& text) { shown_.at(name)->setText(text); };
    show("LOC:CLIENT_ID", QString::fromStdString(form_.clientId()));
    show("LOC:LOAN_NO", QString::number(form_.saleNumber()));
    show("LOC:DATE", dateOf(q.DATE));
    show("LOC:D_TOT", amountText(q.D_TOT));
    show("LOC:S_TOT", amountText(q.S_TOT));
    show("GLO:BALST", amountText(q.BALST));
    show("LOC:T_TOT", amountText(q.T_TOT));
    show("LOC:OPT_INS", amountText(q.OPT_INS));
    show("LOC:INT_RATE", amountText(q.INT_RATE) + " (Monthly)");
    show("LOC:COVER", QString::fromStdString(q.COVER));
    show("LOC:LS_APPLICANT", QString::fromStdString(q.LS_APPLICANT));
    show("LOC:LS_TOT_HOUSE", QString::fromStdString(q.LS_TOT_HOUSE));
    show("TOT_INIT_FEE", amountText(q.TOT_INIT_FEE));
    show("TOT_MTH_FEE", amountText(q.TOT_MTH_FEE));
    show("TOT_INSURANCE", amountText(q.TOT_INSURANCE));
    show("TOT_OPT_INS", amountText(q.TOT_OPT_INS));
    show("TOT_HAND_FEE", amountText(q.TOT_HAND_FEE));
    show("TOT_INTEREST", amountText(q.TOT_INTEREST));
    show("TOT_VAT", amountText(q.TOT_VAT));
    show("TOT_REPAY", amountText(q.TOT_REPAY));

    auto choose = [this](const char* name, const std::string& value) {
        QComboBox* c = choices_.at(name);
        // A value that is not among the items gives -1, which leaves the box with nothing
        // selected. The quotation keeps its value, as the handlers are silent during a refresh.
        const int i = c->findText(QString::fromStdString(value));
        c->setCurrentIndex(i);
    };
    choose("LOC:SECURED", q.SECURED);
    choose("LOC:METH_REPAY", q.METH_REPAY);
    choose("LOC:COPY_ID", q.COPY_ID);
    choose("LOC:COPY_SPOUSE", q.COPY_SPOUSE);
    choose("LOC:COPY_PAYSLIP", q.COPY_PAYSLIP);
    choose("LOC:BANK_STAT", q.BANK_STAT);
    confirm_->setChecked(q.CONFIRM == 1);

    // The list shows the schedule only while it holds for the figures shown.
    const auto& rows = q.rows;
    // With 12 rows in a schedule that holds, the list gets 12 lines. Once the form no longer
    // vouches for it the list gets 0, even if q.rows still has its rows, and the loop below does
    // nothing.
    list_->setRowCount(form_.generated() ? static_cast<int>(rows.size()) : 0);
    for (int i = 0; i < list_->rowCount(); ++i) {
        const ScheduleRow& s = rows[static_cast<std::size_t>(i)];
        // The cells stand in the order of kColumns.
        const QString cells[] = {dateOf(s.date),         amountText(s.amount),  amountText(s.initFee),
                                 amountText(s.mthFee),   amountText(s.insurance), amountText(s.optIns),
                                 amountText(s.handFee),  amountText(s.intAmount), amountText(s.vat),
                                 amountText(s.repay)};
        for (int c = 0; c < 10; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so nothing is
            // freed here.
            list_->setItem(i, c, item);
        }
    }
    // Records the texts as now displayed, which onEntry and onDate compare with. It must come
    // after all the entries are set; otherwise an untouched entry would look edited when the user
    // leaves it.
    for (auto& [name, e] : entries_) e->setProperty("shown", e->text());
    // The form numbers its lights as the constructor adds the tabs: 0 for Financial Status, 1 for
    // Sales Details, 2 for Legal Stuff. Reordering the tabs would put the lights on the wrong
    // ones.
    for (int t = 0; t < 3; ++t) tabs_->setTabIcon(t, lightIcon(form_.light(t)));
    // The form decides whether the quotation can be confirmed at this point. Enter does not press
    // OK while it is hidden either, as QDialog passes over a default button that is not visible.
    ok_->setVisible(form_.okVisible());
    refreshing_ = false;
}

// Gives as a word the same light that refresh draws on the tab.
QString AffordWindow::lightOf(int tab) const { return lightName(form_.light(tab)); }

// Answers null for an unknown name, where the at() calls in refresh would throw; moveFocus relies
// on this. choice and shown work the same way.
QLineEdit* AffordWindow::entry(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second;
}

QComboBox* AffordWindow::choice(const std::string& name) const {
    auto it = choices_.find(name);
    return it == choices_.end() ? nullptr : it->second;
}

QLabel* AffordWindow::shown(const std::string& name) const {
    auto it = shown_.find(name);
    return it == shown_.end() ? nullptr : it->second;
}

// Carries out the focus the form asked for in its last step. With None the user stays where they
// are, for example on the field reached by Tab.
void AffordWindow::moveFocus() {
    QWidget* target = nullptr;
    switch (form_.focus()) {
        case AffordField::None: return;
        case AffordField::PayslipDate: target = entry("LOC:PAYSLIP_DATE"); break;
        case AffordField::EmpExpDate: target = entry("LOC:EMP_EXP_DATE"); break;
        case AffordField::Purchase: target = entry("LOC:PURCHASE"); break;
        case AffordField::HandFee: target = entry("LOC:HAND_FEE"); break;
        case AffordField::Deposit: target = entry("LOC:DEPOSIT"); break;
        case AffordField::CashDep: target = entry("LOC:CASHDEP"); break;
        case AffordField::LoanAmount: target = entry("LOC:LOAN_AMOUNT"); break;
        case AffordField::Term: target = entry("LOC:TERM"); break;
        case AffordField::IntRate: target = entry("LOC:INT_RATE12"); break;
        case AffordField::InitFee: target = entry("LOC:INIT_FEE"); break;
        case AffordField::MthFee: target = entry("LOC:MTH_FEE"); break;
        case AffordField::RepaymentDate: target = entry("LOC:REPAYMENTDATE"); break;
        case AffordField::Secured: target = choice("LOC:SECURED"); break;
        case AffordField::MethRepay: target = choice("LOC:METH_REPAY"); break;
        case AffordField::Generate: target = generate_; break;
        case AffordField::CopyPayslip: target = choice("LOC:COPY_PAYSLIP"); break;
        case AffordField::BankStat: target = choice("LOC:BANK_STAT"); break;
        case AffordField::CopySpouse: target = choice("LOC:COPY_SPOUSE"); break;
        case AffordField::Confirm: target = confirm_; break;
    }
    if (!target) return;
    // The target may sit deep inside a page, so each page is asked whether it contains it. The tab
    // is turned before setFocus because a widget on a hidden page cannot take the keyboard yet.
    for (int t = 0; t < tabs_->count(); ++t)
        if (tabs_->widget(t)->isAncestorOf(target)) tabs_->setCurrentIndex(t);
    target->setFocus();
}

// Closes the window only if the form reports success. Otherwise it stays open with the figures
// shown afresh and the focus on the field the form names, if any.
void AffordWindow::okPressed() {
    if (form_.ok(output_, moneyIni_)) {
        // The only place the flag is set, so Cancel or closing the window leaves saved() as it was
        // before.
        saved_ = true;
        accept();
        return;
    }
    refresh();
    moveFocus();
}

// Asks for the employment date, starting from the one in the session. The typed date stays in the
// entry until OK, so Cancel leaves the session unchanged.
EmpDateWindow::EmpDateWindow(Session& session, Prompter& prompter, QWidget* parent)
    : QDialog(parent), session_(session), prompter_(prompter) {
    setWindowTitle("Action Date");
    setObjectName("Get_Emp_Date");
    auto* form = new QFormLayout;
    form->addRow("Employment Date", dateRow(this, date_, "GLO:EMP_DATE", session_.EMP_DATE));
    ok_ = new QPushButton("&OK", this);
    cancel_ = new QPushButton("&Cancel", this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(tova::ui::okCancelRow(ok_, cancel_));
    connect(ok_, &QPushButton::clicked, this, [this] {
        const DayNumber d = dayOf(date_);
        // Covers text that is not a date. Returning before accept() keeps the dialog open for
        // another try.
        if (d == 0) {
            prompter_.inform("Date Error", "Please enter an Employemnt Date", Icon::Stop);
            date_->setFocus();
            return;
        }
        session_.EMP_DATE = d;
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    date_->setFocus();
}

// Runs the dialog until it is closed and gives no answer of its own: the caller has to look at
// session.EMP_DATE, which changes only on OK.
void Get_Emp_Date(Session& session, Prompter& prompter, QWidget* parent) {
    EmpDateWindow w(session, prompter, parent);
    w.exec();
}

bool UpdateAfford(store::Database& db, Session& session, Prompter& prompter, QWidget* parent,
                  const std::filesystem::path& moneyIni) {
    AffordForm form(db, session, prompter);
    // The form is handed a function for asking the employment date, so it needs no knowledge of
    // windows. If it does not open, no window appears and the answer is false.
    if (!form.open([&prompter, parent](Session& s) { Get_Emp_Date(s, prompter, parent); })) return false;
    tova::ui::QtReportOutput output(prompter, parent);
    // Declared after the form and the output it refers to, so it is destroyed before them.
    AffordWindow window(form, output, moneyIni, parent);
    window.exec();
    // Answers whether the form's ok succeeded, not merely that the window was closed.
    return window.saved();
}

}  // namespace tova::origination::ui
