#pragma once
// The window "Make a Payment" of Update_Payment_New: shows the outstanding and settlement
// amounts, takes the payment amount, receipt number and remarks and the "Print Receipt"
// tick; Accept posts through the domain (accounts/payment_posting.h) and closes with the
// completed response, Cancel closes without posting. A refused amount keeps the window open
// with the focus on "Payment Amount".

#include <QDialog>

#include "accounts/payment_posting.h"
#include "ui/request.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tova::accounts {

class PaymentForm : public QDialog {
    Q_OBJECT
public:
    // `viewOnly`: the row is shown read-only ("View Record") and the form always cancels.
    PaymentForm(PaymentServices& services, PaymentDraft draft, bool viewOnly, QWidget* parent = nullptr);

    QLineEdit* amountField() const { return amount_; }
    QLineEdit* receiptField() const { return receipt_; }
    QLineEdit* remarksField() const { return remarks_; }
    QCheckBox* printReceiptBox() const { return print_; }
    QLabel* infoLabel() const { return info_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* cancelButton() const { return cancel_; }
    const PaymentDraft& draft() const { return draft_; }

private:
    bool takeAmount(bool onAccept);
    void amountLeft();
    void acceptPressed();

    PaymentServices& services_;
    PaymentDraft draft_;
    QLineEdit* amount_ = nullptr;
    QLineEdit* receipt_ = nullptr;
    QLineEdit* remarks_ = nullptr;
    QCheckBox* print_ = nullptr;
    QLabel* info_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Update_Payment_New: the insert request opens the form for a new payment of the session's
// loan; the view request shows the row in `viewRow` and cancels; a change request is refused
// ("Invalid Request"). Returns the form's response.
ui::Response Update_Payment_New(PaymentServices& services, const LoanFigures& figures, ui::Request request,
                                const rec::TRANSACT* viewRow = nullptr, QWidget* parent = nullptr);

}  // namespace tova::accounts
