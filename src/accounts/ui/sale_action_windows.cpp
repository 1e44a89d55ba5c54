/*
 * Gathers input for actions on a sale and hands it to domain functions that do the checking and
 * writing. The opening balances and remarks actions first put the selected sale's client, number
 * and type into the session, because the later calls receive the context and not the sale. The
 * transaction update takes no input and runs straight away under a progress window. The result
 * tells the caller whether the domain call succeeded; a cancelled window gives false.
 */
#include "accounts/ui/sale_action_windows.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictionary/loan_type.h"
#include "ui/number_entry.h"
#include "ui/ok_cancel_row.h"
#include "ui/progress_window.h"

namespace tova::accounts {
namespace {

const char* const kAmountPicture = "n-_12.2";
const char* const kNumberPicture = "n_4";

}  // namespace

OpeningBalancesWindow::OpeningBalancesWindow(ActionContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle("16/02/2009");
    auto* form = new QFormLayout;
    loanNo_ = new QLineEdit(QString::number(ctx.session.LOAN_NO), this);
    loanNo_->setMaxLength(4);
    interest_ = tova::ui::numberEntry(this, kAmountPicture);
    insurance_ = tova::ui::numberEntry(this, kAmountPicture);
    optIns_ = tova::ui::numberEntry(this, kAmountPicture);
    term_ = new QLineEdit(this);
    term_->setMaxLength(3);
    form->addRow("Loan No", loanNo_);
    form->addRow("Interest Accumulated as at 16/02/2009", interest_);
    form->addRow("Insurance Accumulated as at 16/02/2009", insurance_);
    form->addRow("Optional Insurance Accumulated as at 16/02/2009", optIns_);
    form->addRow("Remaining Term", term_);
    ok_ = new QPushButton("&OK", this);
    cancel_ = new QPushButton("&Cancel", this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(tova::ui::okCancelRow(ok_, cancel_));
    connect(ok_, &QPushButton::clicked, this, &OpeningBalancesWindow::okPressed);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    loanNo_->setFocus();
}

// Reads the fields in screen order and stops at the first that yields no number, with the window
// still open. The values reach the domain only when all five have been read.
void OpeningBalancesWindow::okPressed() {
    auto& p = ctx_.prompter;
    auto loanNo = tova::ui::typedNumber(loanNo_, kNumberPicture, "Loan No", p);
    if (!loanNo) return;
    auto interest = tova::ui::typedNumber(interest_, kAmountPicture, "Interest Accumulated as at 16/02/2009", p);
    if (!interest) return;
    auto insurance = tova::ui::typedNumber(insurance_, kAmountPicture, "Insurance Accumulated as at 16/02/2009", p);
    if (!insurance) return;
    auto optIns = tova::ui::typedNumber(optIns_, kAmountPicture, "Optional Insurance Accumulated as at 16/02/2009", p);
    if (!optIns) return;
    auto term = tova::ui::typedNumber(term_, "n_3", "Remaining Term", p);
    if (!term) return;
    OpeningBalances v{static_cast<int>(*loanNo), *interest, *insurance, *optIns, static_cast<int>(*term)};
    // The check answers with the field at fault, which gets the focus so the user can correct it
    // and press OK again. Only None goes on to the save.
    switch (checkOpeningBalances(ctx_, v)) {
        case OpeningField::LoanNo: loanNo_->setFocus(); return;
        case OpeningField::Interest: interest_->setFocus(); return;
        case OpeningField::Insurance: insurance_->setFocus(); return;
        case OpeningField::None: break;
    }
    // The mark is cleared before the save, and a failed save leaves the window open. The final
    // value is set by Opening_Balances_Action once the window has closed.
    ctx_.session.CANCELLED = false;
    if (saveOpeningBalances(ctx_, v)) accept();
}

bool Opening_Balances_Action(ActionContext& ctx, const rec::LOANS& selected, QWidget* parent) {
    // Asked before the session is touched, so a refused user leaves the current client and loan as
    // they were.
    if (!administratorOnly(ctx)) return false;
    ctx.session.CLIENT_ID = selected.CLIENT_ID.str();
    // Must be set before the window is built: the constructor fills Loan No from the session.
    ctx.session.LOAN_NO = selected.LOAN_NO;
    // The type is fixed here and not taken from the selected sale, unlike in Remarks_Action.
    ctx.session.LOAN_TYPE = kShortTerm;
    OpeningBalancesWindow window(ctx, parent);
    const bool saved = window.exec() == QDialog::Accepted;
    ctx.session.CANCELLED = !saved;
    return saved;
}

bool Remarks_Action(ActionContext& ctx, const rec::LOANS& selected, QWidget* parent) {
    static QString lastRemarks;  // LOC:REMARKS keeps its value between uses
    ctx.session.CLIENT_ID = selected.CLIENT_ID.str();
    ctx.session.LOAN_NO = selected.LOAN_NO;
    ctx.session.LOAN_TYPE = selected.LOAN_TYPE.str();
    QDialog window(parent);
    window.setWindowTitle("Remarks");
    // The kept text is shared by all sales during one run of the program: what was entered for one
    // sale is offered for the next, and the first use starts empty.
    auto* entry = new QLineEdit(lastRemarks, &window);
    entry->setMaxLength(50);
    auto* form = new QFormLayout;
    form->addRow("Remarks", entry);
    auto* ok = new QPushButton("&OK", &window);
    auto* cancel = new QPushButton("&Cancel", &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addLayout(form);
    layout->addLayout(tova::ui::okCancelRow(ok, cancel));
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    entry->setFocus();
    if (window.exec() != QDialog::Accepted) return false;
    // Stored after the Cancel test, so Cancel keeps the earlier text. OK on an empty entry does
    // replace it, and the next window then opens empty although nothing was written.
    lastRemarks = entry->text();
    // Trimming serves only this test. An entry of spaces counts as empty, but a text with spaces
    // around it is saved with them.
    if (lastRemarks.trimmed().isEmpty()) return false;
    return saveLoanComment(ctx, lastRemarks.toStdString());
}

bool Update_Transact_File_Action(ActionContext& ctx, QWidget* parent) {
    ui::ProgressWindow progress("Loans Utility", "Adding missing transactions", false, parent);
    progress.show();
    TransactUpdateCounts counts;
    // The update runs to its end inside this call, with the progress window passed in for it to
    // report to. The window is closed before returning on success and failure alike.
    const bool ok = updateTransactFile(ctx, progress, counts);
    progress.close();
    return ok;
}

}  // namespace tova::accounts
