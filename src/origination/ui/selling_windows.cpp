/*
 * Runs two modal entry dialogs, one for a cash sale and one for a lay-bye deposit, each behind a
 * function that returns whether something was saved. The constructors build the fields and their
 * starting values from the session, which must already hold the client's number. OK or Accept
 * gathers the typed text into a plain struct and passes it to a posting function. A refusal keeps
 * the dialog open with the entries intact; only a successful posting sets saved_ and closes with
 * accept(), so Cancel leaves saved() false.
 */
#include "origination/ui/selling_windows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "origination/quotation_posting.h"
#include "core/config_row.h"
#include "store/error_report.h"
#include "origination/ui/entry_widgets.h"
#include "ui/number_entry.h"
#include "ui/ok_cancel_row.h"
#include "report_kit/report_format.h"
#include "store/file.h"
#include "ui/calendar_popup.h"
#include "ui/field_binding.h"

namespace tova::origination::ui {

// Sets the session's loan type and reads the figures before any widget is made, because the
// deposit label is built from depositPaid_.
CashSaleWindow::CashSaleWindow(store::Database& db, Session& session, Prompter& prompter, DayNumber date,
                               QWidget* parent)
    : QDialog(parent), db_(db), session_(session), prompter_(prompter) {
    setWindowTitle("Update Cash Sales");
    setObjectName("UpdateCashSale");
    session_.LOAN_TYPE = kShortTerm;
    // The rate and the deposit the sale is priced with: a read that fails is told and the
    // window closes, since no sale is priced from figures not read.
    bool read = core::readSessionVat(db_, session_, prompter_);
    // The deposit is looked up only after the rate was read, so a failure of the first read isn't
    // followed by a second message.
    if (read) {
        if (auto st = depositAlreadyPaid(db_, session_.CLIENT_ID, session_.NEW_LOAN_NO, depositPaid_); !st) {
            store::reportFileError(prompter_, "TRANSACT", st);
            read = false;
        }
    }
    // reject() can't end a dialog that exec() hasn't started yet. The zero timer fires once the
    // event loop runs, so the window closes right after opening; the rest of the constructor still
    // has to build the widgets.
    if (!read) QTimer::singleShot(0, this, &QDialog::reject);

    auto* form = new QFormLayout;
    descrip_ = new QPlainTextEdit(this);
    descrip_->setObjectName("LOC:SALES_DESCRIP");
    descrip_->setTabChangesFocus(true);
    descrip_->setMaximumHeight(60);
    purchase_ = amountEntry(this, "LOC:PURCHASE");
    invNo_ = textEntry(this, "LOC:INVNO", 10);
    discount_ = amountEntry(this, "LOC:DISCOUNT");
    handFee_ = amountEntry(this, "LOC:HAND_FEE");
    receiptNo_ = textEntry(this, "LOC:RECEIPT_NO", 10);
    subTotal_ = new QLabel(this);
    deposit_ = new QLabel(amountText(depositPaid_), this);
    amountPaid_ = new QLabel(this);
    for (QLabel* l : {subTotal_, deposit_, amountPaid_}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    form->addRow("Description", descrip_);
    form->addRow("Incl Purchase Price", purchase_);
    form->addRow("Invoice No", invNo_);
    form->addRow("Date", dateRow(this, date_, "LOC:DATE", date));
    form->addRow("Discount", discount_);
    form->addRow("Inc Handling Fee", handFee_);
    form->addRow("Sub Total", subTotal_);
    form->addRow("Deposit already paid", deposit_);
    form->addRow("Amount Paid", amountPaid_);
    form->addRow("Receipt No", receiptNo_);

    ok_ = new QPushButton("&OK", this);
    cancel_ = new QPushButton("&Cancel", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Sales Details", this));
    layout->addLayout(form);
    layout->addLayout(tova::ui::okCancelRow(ok_, cancel_));

    // Only these three entries can change the sums; the deposit is fixed when the window opens.
    for (QLineEdit* e : {purchase_, discount_, handFee_}) connect(e, &QLineEdit::textChanged, this, [this] { totals(); });
    connect(ok_, &QPushButton::clicked, this, [this] { okPressed(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The first figures are set by hand, since no textChanged has reached totals() yet.
    totals();
    descrip_->setFocus();
}

// Takes the fields as they stand, without messages, so totals() can call it at each keystroke on
// half-typed amounts. An unreadable date becomes 0, and a description longer than 512 characters
// is cut.
CashSale CashSaleWindow::sale() const {
    CashSale s;
    s.SALES_DESCRIP = descrip_->toPlainText().left(512).toStdString();
    s.PURCHASE = amountSoFar(purchase_);
    s.INVNO = invNo_->text().toStdString();
    s.DATE = tova::ui::parseDate(date_->text()).value_or(0);
    s.DISCOUNT = amountSoFar(discount_);
    s.HAND_FEE = amountSoFar(handFee_);
    s.RECEIPT_NO = receiptNo_->text().toStdString();
    s.DEPOSIT = depositPaid_;
    return s;
}

// Works from the same sale() that okPressed() posts, so the sums on screen and those of the posted
// sale come from one calculation.
void CashSaleWindow::totals() {
    const CashSale s = sale();
    subTotal_->setText(amountText(s.subTotal()));
    amountPaid_->setText(amountText(s.amountPaid()));
}

// Three gates in turn: each amount's own text, the rules of the sale as a whole, then the posting.
void CashSaleWindow::okPressed() {
    // Each amount is refused at its field before the sale's own checks.
    const std::pair<QLineEdit*, const char*> amounts[] = {
        {purchase_, "Incl Purchase Price"}, {discount_, "Discount"}, {handFee_, "Inc Handling Fee"}};
    // Needed because sale() reports nothing about an amount it can't read. The first bad one ends
    // the attempt, in the order purchase price, discount, handling fee.
    for (auto [entry, field] : amounts)
        if (!amountOf(entry, field, prompter_)) return;
    const CashSale s = sale();
    // Every refusal leads back to the field it concerns; only None goes on to the posting.
    switch (checkCashSale(s, prompter_)) {
    case CashSaleField::None: break;
    case CashSaleField::Date: date_->setFocus(); return;
    case CashSaleField::InvoiceNo: invNo_->setFocus(); return;
    case CashSaleField::ReceiptNo: receiptNo_->setFocus(); return;
    case CashSaleField::HandFee: handFee_->setFocus(); return;
    case CashSaleField::Purchase: purchase_->setFocus(); return;
    }
    if (!postCashSale(db_, session_, prompter_, s)) return;
    saved_ = true;
    accept();
}

DepositWindow::DepositWindow(store::Database& db, Session& session, Prompter& prompter, report::ReportOutput& output,
                             QWidget* parent)
    : QDialog(parent), db_(db), session_(session), prompter_(prompter), output_(output) {
    setWindowTitle("Make a Deposit");
    setObjectName("Update_Deposit");
    auto* form = new QFormLayout;
    form->addRow("Date", dateRow(this, date_, "TRA:ZDATE", session_.today()));
    saleNo_ = textEntry(this, "LOC:LOAN_NO", 4);
    // The next sale number is only a proposal: the user may type over it, and acceptPressed()
    // reads the field again.
    saleNo_->setText(QString::number(nextSaleNumber(db_, session_.CLIENT_ID)));
    amount_ = amountEntry(this, "TRA:CREDIT");
    receiptNo_ = textEntry(this, "TRA:RECEIPT_NO", 10);
    remarks_ = textEntry(this, "TRA:REMARKS", 30);
    remarks_->setText(QString::fromStdString(defaultLayByeRemark(session_.CLIENT_ID, session_.LOAN_NO)));
    print_ = new QCheckBox("Print Receipt", this);
    print_->setObjectName("GLO:PRINT_RECEIPT");
    print_->setChecked(session_.PRINT_RECEIPT);
    form->addRow("Sale No", saleNo_);
    form->addRow("Payment Amount", amount_);
    form->addRow("Receipt No", receiptNo_);
    form->addRow("Remarks", remarks_);
    form->addRow("", print_);
    accept_ = new QPushButton("&Accept", this);
    cancel_ = new QPushButton("&Cancel", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("General", this));
    layout->addLayout(form);
    layout->addLayout(tova::ui::okCancelRow(accept_, cancel_));
    connect(accept_, &QPushButton::clicked, this, [this] { acceptPressed(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    date_->setFocus();
}

void DepositWindow::acceptPressed() {
    // Stored before any check, so the choice is kept even if the deposit is refused, and it sets
    // the box the next time the window opens.
    session_.PRINT_RECEIPT = print_->isChecked();
    LayByeDeposit d;
    // An unreadable date goes on as 0, and it is left to the posting to point at the date field.
    d.ZDATE = tova::ui::parseDate(date_->text()).value_or(0);
    auto saleNo = tova::ui::typedNumber(saleNo_, "n_4", "Sale No", prompter_);
    if (!saleNo) return;
    auto credit = amountOf(amount_, "Payment Amount", prompter_);
    if (!credit) return;
    d.LOAN_NO = static_cast<int>(*saleNo);
    d.CREDIT = *credit;
    d.RECEIPT_NO = receiptNo_->text().toStdString();
    d.REMARKS = remarks_->text().toStdString();
    rec::TRANSACT written;
    DepositField focus = DepositField::None;
    // Fills two results: written, the row for the receipt, and focus, the field behind a refusal.
    // A refusal tied to neither the date nor the sale number, None included, puts the cursor on
    // the amount.
    if (!postLayByeDeposit(db_, session_, prompter_, d, written, focus)) {
        switch (focus) {
        case DepositField::Date: date_->setFocus(); break;
        case DepositField::SaleNo: saleNo_->setFocus(); break;
        default: amount_->setFocus(); break;
        }
        return;
    }
    // Printed only after the posting succeeded and from the row it handed back, so no receipt goes
    // out for a refused deposit.
    if (session_.PRINT_RECEIPT) Print_Deposit_Receipt(db_, session_, output_, written);
    saved_ = true;
    accept();
}

// exec() returns only when the dialog is closed, so saved() is final by the time it is read; the
// dialog itself ends with this call.
bool UpdateCashSale(store::Database& db, Session& session, Prompter& prompter, DayNumber date, QWidget* parent) {
    CashSaleWindow w(db, session, prompter, date, parent);
    w.exec();
    return w.saved();
}

bool Update_Deposit(store::Database& db, Session& session, Prompter& prompter, report::ReportOutput& output,
                    QWidget* parent) {
    DepositWindow w(db, session, prompter, output, parent);
    w.exec();
    return w.saved();
}

}  // namespace tova::origination::ui
