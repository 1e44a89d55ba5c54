#pragma once
// The cash sale form ("Update Cash Sales") and the lay-bye deposit form ("Make a Deposit").
// Each gathers what is typed and hands it to the domain (origination/cash_sale.h,
// origination/layby_deposit.h); the windows hold no rules of their own.

#include <QDialog>

#include "core/session.h"
#include "origination/cash_sale.h"
#include "origination/layby_deposit.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "store/database.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tova::origination::ui {

class CashSaleWindow : public QDialog {
    Q_OBJECT
public:
    // For client session.CLIENT_ID under sale number session.NEW_LOAN_NO, dated `date`.
    CashSaleWindow(store::Database& db, Session& session, Prompter& prompter, DayNumber date,
                   QWidget* parent = nullptr);

    QPlainTextEdit* description() const { return descrip_; }
    QLineEdit* purchase() const { return purchase_; }
    QLineEdit* invoiceNo() const { return invNo_; }
    QLineEdit* date() const { return date_; }
    QLineEdit* discount() const { return discount_; }
    QLineEdit* handlingFee() const { return handFee_; }
    QLineEdit* receiptNo() const { return receiptNo_; }
    QLabel* subTotal() const { return subTotal_; }
    QLabel* deposit() const { return deposit_; }
    QLabel* amountPaid() const { return amountPaid_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    bool saved() const { return saved_; }

private:
    CashSale sale() const;
    void totals();
    void okPressed();

    store::Database& db_;
    Session& session_;
    Prompter& prompter_;
    double depositPaid_ = 0;
    bool saved_ = false;
    QPlainTextEdit* descrip_;
    QLineEdit *purchase_, *invNo_, *date_, *discount_, *handFee_, *receiptNo_;
    QLabel *subTotal_, *deposit_, *amountPaid_;
    QPushButton *ok_, *cancel_;
};

class DepositWindow : public QDialog {
    Q_OBJECT
public:
    DepositWindow(store::Database& db, Session& session, Prompter& prompter, report::ReportOutput& output,
                  QWidget* parent = nullptr);

    QLineEdit* date() const { return date_; }
    QLineEdit* saleNo() const { return saleNo_; }
    QLineEdit* amount() const { return amount_; }
    QLineEdit* receiptNo() const { return receiptNo_; }
    QLineEdit* remarks() const { return remarks_; }
    QCheckBox* printReceipt() const { return print_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* cancelButton() const { return cancel_; }
    bool saved() const { return saved_; }

private:
    void acceptPressed();

    store::Database& db_;
    Session& session_;
    Prompter& prompter_;
    report::ReportOutput& output_;
    bool saved_ = false;
    QLineEdit *date_, *saleNo_, *amount_, *receiptNo_, *remarks_;
    QCheckBox* print_;
    QPushButton *accept_, *cancel_;
};

// The cash sale of the workspace's Cash Sale button; true when a sale was saved.
bool UpdateCashSale(store::Database& db, Session& session, Prompter& prompter, DayNumber date,
                    QWidget* parent = nullptr);
// Make Lay Bye; true when a deposit was taken.
bool Update_Deposit(store::Database& db, Session& session, Prompter& prompter, report::ReportOutput& output,
                    QWidget* parent = nullptr);

}  // namespace tova::origination::ui
