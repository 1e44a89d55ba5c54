#pragma once
// The small windows of the workspace's sale actions: "16/02/2009" (the opening balances),
// the remarks window and the "Loans Utility" progress of "Update Transact file". Each
// gathers what is typed and hands it to the domain (accounts/loan_corrections.h,
// accounts/transact_file_update.h).

#include <QDialog>
#include <QString>

#include "accounts/loan_corrections.h"
#include "accounts/transact_file_update.h"

class QLineEdit;
class QPushButton;

namespace tova::accounts {

class OpeningBalancesWindow : public QDialog {
    Q_OBJECT
public:
    OpeningBalancesWindow(ActionContext& ctx, QWidget* parent = nullptr);

    QLineEdit* loanNoField() const { return loanNo_; }
    QLineEdit* interestField() const { return interest_; }
    QLineEdit* insuranceField() const { return insurance_; }
    QLineEdit* optionalInsuranceField() const { return optIns_; }
    QLineEdit* termField() const { return term_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void okPressed();

    ActionContext& ctx_;
    QLineEdit* loanNo_;
    QLineEdit* interest_;
    QLineEdit* insurance_;
    QLineEdit* optIns_;
    QLineEdit* term_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// "Int as at 16/02/2009" for the selected sale: administrator only; the window, then the
// save. True when something was written.
bool Opening_Balances_Action(ActionContext& ctx, const rec::LOANS& selected, QWidget* parent = nullptr);

// "&Remarks": the remarks window (the entry keeps its last value between uses); "&OK" with
// text stores it as the sale's comment. True when written.
bool Remarks_Action(ActionContext& ctx, const rec::LOANS& selected, QWidget* parent = nullptr);

// "Update Transact file" under the progress window "Loans Utility".
bool Update_Transact_File_Action(ActionContext& ctx, QWidget* parent = nullptr);

}  // namespace tova::accounts
