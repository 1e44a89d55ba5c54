/*
 * Runs the modal payment window on a draft that openPayment has prepared. Update_Payment_New moves
 * the draft into the form, the form writes what is typed back into the draft's row, and
 * acceptPayment receives that same draft at the end. The amount passes through one check, both
 * when its field is left and again on Accept, and a refusal at either point keeps the window open.
 * The session is shared with the caller and carries the print tick and the CANCELLED mark.
 */
#include "accounts/ui/payment_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "store/error_report.h"
#include "ui/number_entry.h"
#include "ui/update_form.h"

namespace tova::accounts {
namespace {

// With blankWhenZero a zero gives an empty text, so a settlement of 0 leaves its row blank while
// an outstanding 0 still shows as a figure. Trimming drops the padding of the fixed-width picture.
QString shown(double value, bool blankWhenZero) {
    return QString::fromStdString(format(value, blankWhenZero ? "n-_12.2B" : "n-_12.2")).trimmed();
}

}  // namespace

PaymentForm::PaymentForm(PaymentServices& services, PaymentDraft draft, bool viewOnly, QWidget* parent)
    : QDialog(parent), services_(services), draft_(std::move(draft)) {
    setWindowTitle(viewOnly ? "Make a Payment - View Record" : "Make a Payment - Record Will Be Added");
    auto* tabs = new QTabWidget(this);
    auto* general = new QWidget(tabs);
    auto* form = new QFormLayout(general);
    tabs->addTab(general, "General");

    const auto& f = draft_.figures;
    form->addRow("Outstanding Amount", new QLabel(shown(fromCents(f.amountLeft), false), general));
    form->addRow("Settlement Amount", new QLabel(shown(fromCents(f.settlement), true), general));
    amount_ = ui::numberEntry(general, "n-_12.2");
    amount_->setText(QString::fromStdString(format(draft_.row.CREDIT, "n-_12.2")).trimmed());
    form->addRow("Payment Amount", amount_);
    info_ = new QLabel(QString::fromStdString(draft_.info), general);
    form->addRow("", info_);
    receipt_ = new QLineEdit(QString::fromStdString(draft_.row.RECEIPT_NO.str()), general);
    receipt_->setMaxLength(10);
    form->addRow("Receipt No", receipt_);
    remarks_ = new QLineEdit(QString::fromStdString(draft_.row.REMARKS.str()), general);
    remarks_->setMaxLength(30);
    form->addRow("Remarks", remarks_);
    print_ = new QCheckBox("Print Receipt", general);
    print_->setChecked(services_.session.PRINT_RECEIPT);
    form->addRow("", print_);

    accept_ = new QPushButton("&Accept", this);
    cancel_ = new QPushButton("&Cancel", this);
    accept_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    // In view mode Accept is wired to reject, so exec cannot return Accepted and nothing is
    // posted. The leave check on the amount is not connected either, so no message can appear over
    // a read-only row.
    if (viewOnly) {
        for (QLineEdit* e : {amount_, receipt_, remarks_}) e->setReadOnly(true);
        print_->setEnabled(false);
        connect(accept_, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        connect(amount_, &QLineEdit::editingFinished, this, &PaymentForm::amountLeft);
        connect(accept_, &QPushButton::clicked, this, &PaymentForm::acceptPressed);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    amount_->setFocus();
}

// Compares in whole cents, so 12.50 is checked as 1250. False means that no usable amount was
// stored, and acceptPressed then stops.
bool PaymentForm::takeAmount(bool onAccept) {
    auto value = ui::typedNumber(amount_, "n-_12.2", "Payment Amount", services_.prompter);
    if (!value) return false;
    auto refusal = checkPaymentAmount(cents(*value), draft_.figures, onAccept);
    if (refusal) {
        // Only a refused zero on Accept marks the session cancelled; a zero refused on leaving the
        // field does not touch the mark.
        if (onAccept && cents(*value) == 0) services_.session.CANCELLED = true;
        services_.prompter.ask({"Payment Error", *refusal, Icon::Stop, {"&OK"}, 1});
        amount_->setFocus();
        amount_->selectAll();
        return false;
    }
    // Reached only after the check has passed, so a refused amount leaves the draft's earlier
    // CREDIT in place.
    draft_.row.CREDIT = roundCents(*value);
    return true;
}

void PaymentForm::amountLeft() {
    // Qt sets the modified flag on typing, not on setText, so tabbing through an untouched amount
    // asks nothing. It is cleared before the check because the message takes the focus away and
    // can fire editingFinished a second time.
    if (!amount_->isModified()) return;
    amount_->setModified(false);
    takeAmount(false);
}

void PaymentForm::acceptPressed() {
    // Checks again whatever the modified flag says, so an amount refused on leaving cannot slip
    // through. The other fields must be copied before acceptPayment, which works on the draft and
    // the session. If posting fails the window stays open with all entries kept.
    if (!takeAmount(true)) return;
    draft_.row.RECEIPT_NO = receipt_->text().toStdString();
    draft_.row.REMARKS = remarks_->text().toStdString();
    services_.session.PRINT_RECEIPT = print_->isChecked();
    if (acceptPayment(services_, draft_)) accept();
    else amount_->setFocus();
}

ui::Response Update_Payment_New(PaymentServices& services, const LoanFigures& figures, ui::Request request,
                                const rec::TRANSACT* viewRow, QWidget* parent) {
    if (request != ui::Request::Insert && request != ui::Request::View) {
        services.prompter.ask(ui::invalidRequestMessage(request));
        return ui::Response::Cancelled;
    }
    // A view request reads the figures too, so a failed read stops it just as it stops an insert.
    PaymentDraft draft = openPayment(services.db, services.session, figures, services.money);
    if (draft.read.failed()) {
        // The form does not open on figures it could not read.
        store::reportFileError(services.prompter, draft.read.file, draft.read.status, store::Work::Open);
        return ui::Response::Cancelled;
    }
    // Only the row is replaced; the figures and the info text stay those of openPayment. A view
    // request without a viewRow shows the new draft's row.
    if (request == ui::Request::View && viewRow) draft.row = *viewRow;
    PaymentForm form(services, std::move(draft), request == ui::Request::View, parent);
    return form.exec() == QDialog::Accepted ? ui::Response::Completed : ui::Response::Cancelled;
}

}  // namespace tova::accounts
