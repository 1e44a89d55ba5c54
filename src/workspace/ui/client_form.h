#pragma once
// The client form (Update_Clients) in the parts it is built of: the form's own controls
// beside the bound entries, the opening and the saving (client_form.cpp), its five tabs and
// the row under them (client_form_tabs.cpp), and the rules that tie the entries together
// while the user types: derived values, checks of single fields and the lookups of its own
// (client_form_rules.cpp).
//
// The record, the form and every control that one part makes and another reads are members,
// so that a rule wired in one part reaches a control made in another; the object lives as
// long as its window. The constructor calls the parts in the order the form reads: the
// focus chain follows the order the controls are made.

#include <vector>

#include "dictionary/day_number.h"
#include "ui/update_form.h"
#include "workspace/client_record.h"
#include "workspace/ui/client_windows.h"
#include "workspace/ui/record_list.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;

namespace tova::workspace::ui {

struct ClientForm {
    ClientForm(WindowContext& ctx, store::File<rec::CLIENT>& client, Request request);

    // Carries out the request: the form shown modally unless the request ends without it
    // (a delete, a refusal); what was accepted is saved.
    Response run();

    // The tabs, in the form's order, and the "Inactive" tick and activation button under them.
    void personalTab();
    void headOfficeTab();
    void financialTab();
    void expensesTab();
    void remarksTab();
    void placeBelowSheet();
    // The rules while the user types.
    void followDerivedValues();
    void addFieldChecks();
    void connectLookups();
    // Starts the request and shows the record in the form's own controls; false when the
    // request ended without a window (the form's response holds the answer).
    bool open();

    // The record <-> the form's own controls (the remarks, the salary time, the tick).
    void syncIn();
    void syncOut();
    // Everything the user typed into the record, and back after a derived value changed.
    void take();
    void show();
    // What is shown from the record: the income totals, the salary day's texts, the children.
    void showTotals();
    void showDayTexts();
    void showChildren();

    WindowContext& ctx;
    store::File<rec::CLIENT>& client;
    const Request request;
    const bool insert;
    const bool view;   // neither insert, change nor delete
    rec::CLIENT& c;
    const DayNumber today;
    tova::ui::UpdateForm form;
    ClientOpening opening;   // the values as the form opened, for the save's checks

    // The form's own controls beside the bound entries.
    QLineEdit* accountNo = nullptr;
    QPlainTextEdit* remarks = nullptr;
    QTimeEdit* salaryTime = nullptr;
    QCheckBox* inactive = nullptr;
    QPushButton* activation = nullptr;
    QLabel *totalExpense = nullptr, *nettIncome = nullptr, *grossShown = nullptr;
    QLabel *dayText = nullptr, *dayNote = nullptr;

    // The entries the rules read or write, tab by tab, and the lookup buttons beside them.
    tova::ui::EntryBinding *branchCode = nullptr, *surname = nullptr, *initials = nullptr, *firstName = nullptr,
                           *middleName = nullptr, *idNumber = nullptr, *dob = nullptr, *cellphone = nullptr;
    tova::ui::EntryBinding* employer = nullptr;
    QToolButton* employerButton = nullptr;
    tova::ui::OptionBinding* frequency = nullptr;
    tova::ui::EntryBinding *salaryDay = nullptr, *salary = nullptr, *overtime = nullptr, *spouse = nullptr,
                           *gross = nullptr;
    QToolButton* policyButton = nullptr;
    std::vector<tova::ui::EntryBinding*> expenses;
    RecordList* childList = nullptr;
};

}  // namespace tova::workspace::ui
