// Update_Clients, the client form: its own controls, the opening and the saving (its tabs and
// rules are in client_form_tabs.cpp and client_form_rules.cpp); and Get_IDNumber, the ID
// check before a new client.

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include "dictionary/day_number.h"
#include "dictionary/picture.h"
#include "ui/window_fit.h"
#include "workspace/id_number.h"
#include "workspace/ui/client_form.h"

namespace tova::workspace::ui {

using tova::ui::fromQt;
using tova::ui::toQt;

Response Get_IDNumber(WindowContext& ctx) {
    tova::ui::Dialog window(ctx.parent);
    window.setWindowTitle("Verify New Client ID");
    window.setObjectName("Get_IDNumber");
    auto* layout = new QFormLayout(&window);
    auto* entry = new QLineEdit(toQt(ctx.session.ID_NUMBER), &window);
    entry->setObjectName("GLO:ID_NUMBER");
    entry->setMaxLength(13);
    layout->addRow("Client ID Number:", entry);
    auto* buttons = new QDialogButtonBox(&window);
    auto* accept = buttons->addButton("&Accept", QDialogButtonBox::AcceptRole);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    accept->setObjectName("?OK");
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, &window, [&] {
        ctx.session.ID_NUMBER = fromQt(entry->text());
        if (acceptIdNumber(ctx.session.ID_NUMBER, ctx.session.today(), ctx.prompter)) {
            window.accept();
        } else {
            entry->setFocus();
            entry->selectAll();
        }
    });
    entry->setFocus();
    int result = window.exec();
    ctx.session.ID_NUMBER = fromQt(entry->text());
    return result == QDialog::Accepted ? Response::Completed : Response::Cancelled;
}

Response Update_Clients(WindowContext& ctx, store::File<rec::CLIENT>& client, Request request) {
    ClientForm clientForm(ctx, client, request);
    return clientForm.run();
}

ClientForm::ClientForm(WindowContext& ctx, store::File<rec::CLIENT>& client, Request request)
    : ctx(ctx),
      client(client),
      request(request),
      insert(request == Request::Insert),
      view(request != Request::Insert && request != Request::Change && request != Request::Delete),
      c(client.rec),
      today(ctx.session.today()),
      form(client, request, ctx.prompter, "Update the Client File", ctx.parent) {
    form.setHistory(ctx.history);
    form.setCaptions("Adding a Client Record", "Changing a Client Record");
    form.okButton()->setText("&Accept");

    // The form's own controls beside the bound entries.
    accountNo = new QLineEdit(&form);
    accountNo->setObjectName("LOC:ACC_NO");
    accountNo->setMaxLength(10);
    remarks = new QPlainTextEdit(&form);
    remarks->setObjectName("CLI:REMARKS");
    salaryTime = new QTimeEdit(&form);
    salaryTime->setObjectName("CLI:SALARY_TIME");
    salaryTime->setDisplayFormat("HH:mm");
    inactive = new QCheckBox("Inactive", &form);
    inactive->setObjectName("CLI:INACTIVE");
    activation = new QPushButton(&form);
    activation->setObjectName("?ACTIVATION");
    activation->setAutoDefault(false);
    totalExpense = new QLabel(&form);
    totalExpense->setObjectName("TOT_EXPENSE");
    nettIncome = new QLabel(&form);
    nettIncome->setObjectName("NETT_INCOME");
    grossShown = new QLabel(&form);
    dayText = new QLabel(&form);
    dayNote = new QLabel("(Day 1 = Mon)", &form);

    personalTab();
    headOfficeTab();
    financialTab();
    expensesTab();
    remarksTab();
    placeBelowSheet();
    followDerivedValues();
    addFieldChecks();
    connectLookups();
}

void ClientForm::syncIn() {
    c.REMARKS = fromQt(remarks->toPlainText());
    QTime t = salaryTime->time();
    c.SALARY_TIME = clockCount(t.hour(), t.minute(), 0);
    c.INACTIVE = inactive->isChecked() ? 1 : 0;
}

void ClientForm::syncOut() {
    remarks->setPlainText(toQt(c.REMARKS.view()));
    int hundredths = c.SALARY_TIME > 0 ? c.SALARY_TIME - 1 : 0;
    salaryTime->setTime(QTime(hundredths / 360000 % 24, hundredths / 6000 % 60));
    inactive->setChecked(c.INACTIVE == 1);
}

void ClientForm::take() {
    form.takeEntries();
    syncIn();
}

void ClientForm::show() {
    form.showRecord();
    syncOut();
}

void ClientForm::showTotals() {
    totalExpense->setText(toQt(format(totalExpenses(c), "n-_12.2")));
    nettIncome->setText(toQt(format(c.GROSS - totalExpenses(c), "n-_12.2")));
    grossShown->setText(toQt(format(c.GROSS, "n-_12.2")));
}

void ClientForm::showDayTexts() {
    const bool monthly = c.SALARY_FREQUENCY == "Monthly";
    dayText->setText(monthly ? "(day only):" : "(week day):");
    dayNote->setVisible(!monthly);
}

void ClientForm::showChildren() {
    rec::XCHILD range;
    range.CLIENT_ID = insert ? fromQt(accountNo->text()) : c.CLIENT_ID.str();
    childList->setRange(&range, 1);
    childList->toFirst();
}

bool ClientForm::open() {
    form.prime = [&] {
        primeNewClient(c, ctx.session);
        deriveFromIdNumber(c, today);
    };
    if (request == Request::Change || view) deriveFromIdNumber(c, today);
    if (!form.start()) return false;
    opening = ClientOpening::of(c);
    if (!insert) accountNo->setText(toQt(c.CLIENT_ID.view()));
    if (view) {
        accountNo->setReadOnly(true);
        remarks->setReadOnly(true);
        salaryTime->setReadOnly(true);
        activation->setEnabled(false);
        employerButton->setEnabled(false);
        policyButton->setEnabled(false);
    }
    syncOut();
    showTotals();
    showDayTexts();
    showChildren();
    inactive->setEnabled(!view && inactiveTickEnabled(ctx.db, c.CLIENT_ID.str()));
    {
        const std::string caption = activationCaption(c.EXTRA1.view());
        if (!caption.empty()) activation->setText(toQt(caption));
        else activation->setText("Activated");
        activation->setEnabled(!view && !c.EXTRA1.view().empty());
    }
    return true;
}

Response ClientForm::run() {
    if (!open()) return form.response();
    form.validate = [&] {
        syncIn();
        c.GROSS = grossIncome(c);
        return prepareClientSave(ctx.session, ctx.prompter, c, insert, fromQt(accountNo->text()), opening);
    };
    form.save = [&] { return writeClient(ctx.db, ctx.session, ctx.prompter, client, insert, opening); };
    if (insert) accountNo->setFocus();
    else surname->widget()->setFocus();
    form.exec();
    return form.response();
}

}  // namespace tova::workspace::ui
