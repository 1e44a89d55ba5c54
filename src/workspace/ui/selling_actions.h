#pragma once
// The Quotation tab's selling buttons: Issue Quotation, Sale Transaction, Re-create Sale, Delete Quotation,
// Print Quotation, Print Schedule, Cash Sale, Make Lay Bye, Refund Lay Bye, View Schedule
// and Outstanding Sales, as rows of the program's procedure table.

#include <QDialog>
#include <filesystem>
#include <functional>

#include "workspace/ui/workspace_actions.h"

class QLineEdit;
class QPushButton;

namespace tova::workspace::ui {

// Issue Quotation's online NLR enquiry for the client (from its question to the result page),
// put in at start-up by the bureau's windows; false when the user ended the action there.
using QuotationEnquiry = std::function<bool(WindowContext&, const rec::CLIENT&)>;

// `moneyIni` remembers the fund source of each quotation saved; without `enquiry` Issue
// Quotation goes straight from the client checks to the quotation form.
tova::ui::ProcedureRows sellingActions(QuotationEnquiry enquiry = {}, std::filesystem::path moneyIni = {});

// "Lay Bye Refund": the sale number (kept from the last use) and the refund value. "&OK"
// with a refund of 0 says "Refund cannot be zero" and stays; "&Cancel" and the close box
// cancel.
class RefundWindow : public QDialog {
    Q_OBJECT
public:
    RefundWindow(Prompter& prompter, int loanNo, QWidget* parent = nullptr);
    QLineEdit* loanNo() const { return loanNo_; }
    QLineEdit* refund() const { return refund_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The values read when "&OK" was pressed.
    int loanNoValue() const { return loanNoValue_; }
    double refundValue() const { return refundValue_; }

private:
    void okPressed();

    Prompter& prompter_;
    int loanNoValue_ = 0;
    double refundValue_ = 0;
    QLineEdit* loanNo_;
    QLineEdit* refund_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace tova::workspace::ui
