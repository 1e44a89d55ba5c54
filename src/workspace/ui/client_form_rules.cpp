// The client form's rules while the user types: values derived from others, checks of
// single fields, and the lookups of its own.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/picture.h"
#include "reports/ui/funeral_plan_windows.h"
#include "ui/field_binding.h"
#include "ui/window_fit.h"
#include "workspace/id_number.h"
#include "workspace/ui/client_form.h"

namespace tova::workspace::ui {

namespace {

using tova::ui::fromQt;
using tova::ui::toQt;

// The "Client Activation" dialog: the chosen status, or nothing when cancelled.
std::optional<std::string> askActivation(QWidget* parent, const std::string& current) {
    // The dialog sits on the stack and owns, through their parents, the controls made below, so
    // both ways out of the function free them.
    tova::ui::Dialog dialog(parent);
    dialog.setWindowTitle("Client Activation");
    dialog.setObjectName("Client Activation");
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QGroupBox("Client Status", &dialog);
    auto* boxLayout = new QVBoxLayout(box);
    auto* de = new QRadioButton("De-activated", box);
    auto* re = new QRadioButton("Re-activated", box);
    de->setObjectName("Deactivated");
    re->setObjectName("Reactivated");
    // A status that is neither of the two, such as an empty one, leaves both buttons unchecked.
    // Accepting the dialog like that hands the current status back unchanged.
    de->setChecked(current == "Deactivated");
    re->setChecked(current == "Reactivated");
    boxLayout->addWidget(de);
    boxLayout->addWidget(re);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("&Accept", QDialogButtonBox::AcceptRole);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return de->isChecked() ? std::string("Deactivated") : re->isChecked() ? std::string("Reactivated") : current;
}

}  // namespace

// Values derived from others while the user types: the branch code from the account number,
// the initials from the names, the birth date from the ID number, the income totals.
void ClientForm::followDerivedValues() {
    // textEdited reports only typing, so a text set by code does not start this rule. The lambdas
    // wired in this method run long after it has returned: they may use members through the
    // captured this, but must not refer to its local variables.
    QObject::connect(accountNo, &QLineEdit::textEdited, &form, [&](const QString& text) {
        branchCode->setValue(branchCodeOf(fromQt(text)));
        showChildren();
    });
    auto updateInitials = [&] {
        initials->setValue(initialsOf(firstName->value(), middleName->value()));
    };
    QObject::connect(middleName->entry(), &QLineEdit::textChanged, &form, updateInitials);
    QObject::connect(middleName->entry(), &QLineEdit::editingFinished, &form, updateInitials);
    // Only a new client takes values from the ID number; for an existing one, leaving the entry
    // changes nothing. take() has to come first: show() writes the record back into the entries
    // and would otherwise overwrite what was just typed.
    QObject::connect(idNumber->entry(), &QLineEdit::editingFinished, &form, [&] {
        if (!insert) return;
        take();
        deriveFromIdNumber(c, today);
        show();
    });
    QObject::connect(dob->entry(), &QLineEdit::editingFinished, &form, [&] {
        // An emptied date entry can still hold its separators. "  /  /    " trims to "/  /", which
        // is not empty, so the untrimmed text is compared as well. A date that is filled in, even
        // partly, is left alone.
        if (!dob->entry()->text().trimmed().isEmpty() && dob->entry()->text() != "  /  /    ") return;
        take();
        // Zero is set first, so the date stays 0 when there is no ID number or no birth date can
        // be read from it.
        c.ZDOB = 0;
        if (!c.ID_NUMBER.view().empty())
            if (auto born = birthDateOf(c.ID_NUMBER.view(), today)) c.ZDOB = *born;
        show();
    });
    // Gross income is worked out from the record, hence take() before it. The result goes into the
    // record and into its read-only entry before the totals are shown.
    auto recomputeIncome = [&] {
        take();
        c.GROSS = grossIncome(c);
        gross->setValue(plainNumber(c.GROSS));
        showTotals();
    };
    for (auto* e : {salary, overtime, spouse}) QObject::connect(e->entry(), &QLineEdit::editingFinished, &form, recomputeIncome);
    for (auto* e : expenses) QObject::connect(e->entry(), &QLineEdit::editingFinished, &form, [&] {
            take();
            showTotals();
        });
    // In an exclusive group a new choice toggles two buttons, the one left and the one chosen, so
    // the texts are worked out twice.
    for (auto* b : frequency->buttons()->buttons())
        QObject::connect(b, &QAbstractButton::toggled, &form, [&] {
            take();
            showDayTexts();
        });
}

// Checks of single fields.
void ClientForm::addFieldChecks() {
    // The check hangs on the surname but tests the branch code, and only for a new client;
    // otherwise it passes at once.
    form.addFieldCheck(surname->widget(), [&] {
        if (!insert) return true;
        take();
        return checkBranchCode(c, ctx.prompter);
    });
    form.addFieldCheck(cellphone->widget(), [&] { return checkCellphone(cellphone->value(), ctx.prompter); });
    form.addFieldCheck(salaryDay->widget(), [&] {
        take();
        if (checkSalaryDay(c, ctx.prompter)) return true;
        show();
        return false;
    });
}

// Lookups of their own: the employer, the funeral policy and the client's activation.
void ClientForm::connectLookups() {
    // The name now in the entry is handed to the list in its row buffer. Unless the list
    // completes, the client keeps the present employer.
    QObject::connect(employerButton, &QToolButton::clicked, &form, [&] {
        if (view) return;
        store::File<rec::EMPLOYER> emp(ctx.db);
        emp.clear();
        emp.rec.NAME = employer->value();
        if (Browse_Emp(ctx, emp, Request::Select) != Response::Completed) return;
        take();
        takeEmployer(c, emp.rec);
        show();
    });
    QObject::connect(policyButton, &QToolButton::clicked, &form, [&] {
        if (view) return;
        store::File<rec::UNPOL> policy(ctx.db);
        policy.clear();
        take();
        policy.rec.UNPOL = c.UNPOL;
        if (reports::ui::Browse_UnPol(policy, Request::Select, &form) != Response::Completed) return;
        // Cover, premium and cost are copied together, so that the three come from the same policy
        // row.
        c.UNPOL = policy.rec.UNPOL;
        c.UNPREM = policy.rec.UNPREM;
        c.UNCOST = policy.rec.UNCOST;
        show();
    });
    QObject::connect(activation, &QPushButton::clicked, &form, [&] {
        take();
        auto choice = askActivation(&form, c.EXTRA1.str());
        if (!choice) return;
        applyActivation(c, *choice);
        // An empty caption means there is none for this status, and the button keeps its present
        // text.
        if (auto caption = activationCaption(c.EXTRA1.view()); !caption.empty()) activation->setText(toQt(caption));
        show();
    });
}

}  // namespace tova::workspace::ui
