// Update_Clients, the client form, and Get_IDNumber, the ID check before a new client.

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/day_number.h"
#include "dictionary/picture.h"
#include "reports/ui/funeral_plan_windows.h"
#include "ui/field_binding.h"
#include "ui/window_fit.h"
#include "ui/update_form.h"
#include "workspace/client_record.h"
#include "workspace/id_number.h"
#include "workspace/ui/client_windows.h"
#include "workspace/ui/record_list.h"

namespace tova::workspace::ui {

using tova::ui::EntryBinding;
using tova::ui::fromQt;
using tova::ui::toQt;
using tova::ui::UpdateForm;

// The session's ID_NUMBER is both the starting text and the result. Completed is returned only
// when acceptIdNumber has agreed to the number; Cancel or closing the window gives Cancelled.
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
    // The button box's accepted signal is left unconnected on purpose of the check: the window
    // closes as accepted only from this handler, once the number has passed.
    QObject::connect(accept, &QPushButton::clicked, &window, [&] {
        ctx.session.ID_NUMBER = fromQt(entry->text());
        if (acceptIdNumber(ctx.session.ID_NUMBER, ctx.session.today(), ctx.prompter)) {
            window.accept();
        } else {
            // After a refusal the window stays open with the whole number selected, so typing
            // replaces it.
            entry->setFocus();
            entry->selectAll();
        }
    });
    entry->setFocus();
    int result = window.exec();
    // Stored whatever the outcome, so after a Cancel too the session holds the text last in the
    // entry.
    ctx.session.ID_NUMBER = fromQt(entry->text());
    return result == QDialog::Accepted ? Response::Completed : Response::Cancelled;
}

namespace {

// The "Client Activation" dialog: the chosen status, or nothing when cancelled.
std::optional<std::string> askActivation(QWidget* parent, const std::string& current) {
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
    // Any other status, such as an empty one, leaves both buttons unticked.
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
    // Accept with neither button ticked gives back the current status, so it changes nothing; only
    // a cancelled dialog returns no value.
    return de->isChecked() ? std::string("Deactivated") : re->isChecked() ? std::string("Reactivated") : current;
}

QToolButton* lookupButton(QWidget* parent, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setText("...");
    b->setObjectName(name);
    return b;
}

}  // namespace

// Builds the form, connects its handlers, fills it from the record and runs it. The bound entries
// are moved by the form itself; the account number, remarks, salary time and inactive tick are
// plain controls that this function moves by hand. The handlers hold references to local variables
// here, which works because exec() does not return until the form is closed.
Response Update_Clients(WindowContext& ctx, store::File<rec::CLIENT>& client, Request request) {
    const bool insert = request == Request::Insert;
    // Every request other than insert, change or delete opens the form for reading only.
    const bool view = request != Request::Insert && request != Request::Change && request != Request::Delete;
    // A reference to the file's own record, so the handlers, the checks and the save all work on
    // the same values.
    auto& c = client.rec;
    const DayNumber today = ctx.session.today();

    UpdateForm form(client, request, ctx.prompter, "Update the Client File", ctx.parent);
    form.setHistory(ctx.history);
    form.setCaptions("Adding a Client Record", "Changing a Client Record");
    form.okButton()->setText("&Accept");

    // The form's own controls beside the bound entries.
    auto* accountNo = new QLineEdit(&form);
    accountNo->setObjectName("LOC:ACC_NO");
    accountNo->setMaxLength(10);
    auto* remarks = new QPlainTextEdit(&form);
    remarks->setObjectName("CLI:REMARKS");
    auto* salaryTime = new QTimeEdit(&form);
    salaryTime->setObjectName("CLI:SALARY_TIME");
    salaryTime->setDisplayFormat("HH:mm");
    auto* inactive = new QCheckBox("Inactive", &form);
    inactive->setObjectName("CLI:INACTIVE");
    auto* activation = new QPushButton(&form);
    activation->setObjectName("?ACTIVATION");
    activation->setAutoDefault(false);
    auto* totalExpense = new QLabel(&form);
    totalExpense->setObjectName("TOT_EXPENSE");
    auto* nettIncome = new QLabel(&form);
    nettIncome->setObjectName("NETT_INCOME");
    auto* grossShown = new QLabel(&form);
    auto* dayText = new QLabel(&form);
    auto* dayNote = new QLabel("(Day 1 = Mon)", &form);

    // Record <-> the form's own controls.
    auto syncIn = [&] {
        // These controls are not bound to fields, so takeEntries() passes them by; without this
        // copy their changes would never reach the record.
        c.REMARKS = fromQt(remarks->toPlainText());
        QTime t = salaryTime->time();
        c.SALARY_TIME = clockCount(t.hour(), t.minute(), 0);
        c.INACTIVE = inactive->isChecked() ? 1 : 0;
    };
    auto syncOut = [&] {
        remarks->setPlainText(toQt(c.REMARKS.view()));
        // The stored time is one more than the hundredths of a second since midnight. For example
        // 3060001 becomes 3060000; divided by 360000 that is hour 8, and divided by 6000 it is 510
        // minutes, whose remainder by 60 is 30, so 08:30 is shown. An unset 0 shows as 00:00.
        int hundredths = c.SALARY_TIME > 0 ? c.SALARY_TIME - 1 : 0;
        salaryTime->setTime(QTime(hundredths / 360000 % 24, hundredths / 6000 % 60));
        inactive->setChecked(c.INACTIVE == 1);
    };
    // Everything the user typed into the record, and back after a derived value changed.
    auto take = [&] {
        // Call this before changing the record from code and show() afterwards. Without it, show()
        // would put the old record values over what the user has typed but not yet saved.
        form.takeEntries();
        syncIn();
    };
    auto show = [&] {
        form.showRecord();
        syncOut();
    };
    auto showTotals = [&] {
        // Worked out from the record, not from the entries, so take() must have run after any
        // typing. With a gross of 5000 and expenses of 6200 the nett income shown is -1200. The
        // labels are display only.
        totalExpense->setText(toQt(format(totalExpenses(c), "n-_12.2")));
        nettIncome->setText(toQt(format(c.GROSS - totalExpenses(c), "n-_12.2")));
        grossShown->setText(toQt(format(c.GROSS, "n-_12.2")));
    };
    auto showDayTexts = [&] {
        // The same SALARY_DAY field is a day of the month for a monthly salary and a day of the
        // week otherwise, so the prompt changes with the frequency and the note on Monday shows
        // only for the week day.
        const bool monthly = c.SALARY_FREQUENCY == "Monthly";
        dayText->setText(monthly ? "(day only):" : "(week day):");
        dayNote->setVisible(!monthly);
    };

    // Personal.
    form.addTab("Personal");
    form.addWidget("Account No", accountNo);
    auto* branchCode = form.addEntry("Branch Code", "BRANCH_CODE");
    // Read-only because it follows from the account number as that is typed.
    branchCode->setReadOnly(true);
    form.addEntry("Client No", "CLIENT_ID")->setReadOnly(true);
    form.addDate("Created:", "ZDATE")->setReadOnly(true);
    auto* surname = form.addEntry("Surname", "SURNAME");
    auto* initials = form.addEntry("Initials", "INITIALS");
    initials->setReadOnly(true);
    auto* firstName = form.addEntry("Firstname:", "FIRSTNAME");
    auto* middleName = form.addEntry("Middle Name:", "MIDDLENAME");
    auto* idNumber = form.addEntry("ID Number", "ID_NUMBER");
    form.addCheck("Is it a Passport No?", "PASSPORT");
    auto* dob = form.addDate("Date of Birth:", "ZDOB", "Select a Date");
    form.addEntry("Home Phone", "PHONE_HOME");
    auto* cellphone = form.addEntry("Cellphone No", "PHONE_CELL");
    cellphone->entry()->setMaxLength(10);
    form.addCheck("Does Client own his/her own house?", "OWN_HOUSE");
    auto* language = form.addEntry("Language", "ZLANGUAGE");
    form.addLookup(language, tova::ui::lookupIn(ctx.db, rec::LANGUAGE::def(), "NAME",
                                                [&ctx](Request r, store::FileBase& row) { return Select_Language(ctx, row, r); }));
    auto* gender = form.addOption("Gender", "GENDER", {{"Male", "Male"}, {"Female", "Female"}});
    gender->setReadOnly(true);
    form.addEntry("Home Address", "H_ADDR1");
    form.addEntry("", "H_ADDR2");
    form.addEntry("Town", "H_ADDR3");
    form.addEntry("Postal Code", "H_CODE", 0, 4);
    form.addNote("Postal Address (Required)");
    form.addEntry("Postal Address", "P_ADDR1");
    form.addEntry("", "P_ADDR2");
    form.addEntry("", "P_ADDR3");
    form.addEntry("Postal Code", "P_CODE", 0, 4);
    form.addOption("Province", "PROVDIST",
                   {{"Eastern Cape", "Eastern Cape"}, {"Limpopo", "Limpopo"}, {"Free State", "Free State"},
                    {"Mpumalanga", "Mpumalanga"}, {"Western Cape", "Western Cape"}, {"North West", "North West"},
                    {"Gauteng", "Gauteng"}, {"Northen Cape", "Northen Cape"}, {"Kwa Zulu Natal", "Kwa Zulu Natal"}});
    form.addCheck("HDP", "HDP");
    form.addCheck("Low Income", "LOWINCOME");
    form.addCheck("Juristic", "JURISTIC");
    form.addCheck("Rural", "RURAL");
    form.addNote("HDP = Historically Disadvantaged Person  /  Juristic = Member of CC etc");

    // Head Office.
    form.addTab("Head Office");
    form.addEntry("Employee No", "EMPNUMBER");
    form.addDate("Pay Slip Date", "PAY_SLIP_DATE", "Select a Date");
    form.addDate("Employment Date", "EMP_DATE", "Select a Date");
    form.addEntry("Occupation", "OCCUPATION");
    auto* employer = form.addEntry("Employer", "EMPLOYER");
    // The name is not typed: the lookup button below hands the chosen employer's row to
    // takeEmployer, which updates the client record.
    employer->setReadOnly(true);
    auto* employerButton = lookupButton(&form, "?EMPLOYER_LOOKUP");
    form.addWidget("", employerButton);
    form.addNote("Physical address of work");
    form.addEntry("Domicilium", "DOM_ADD1");
    form.addEntry("citandi et", "DOM_ADD2");
    form.addEntry("executandi", "DOM_ADD3");
    form.addEntry("Physical Address", "W_ADDR1");
    form.addEntry("", "W_ADDR2");
    form.addEntry("Town", "W_ADDR3");
    form.addEntry("Postal Code", "W_CODE", 0, 4);
    form.addEntry("Postal Address", "W_PADDR1");
    form.addEntry("", "W_PADDR2");
    form.addEntry("", "W_PADDR3");
    form.addEntry("Postal Code", "W_PCODE", 0, 4);
    form.addEntry("Work Phone:", "PHONE_WORK");
    form.addNote("The Physical Address of Employer is required for Loan Contract purposes");
    form.addNote("Even if the client is not employed an address MUST be filled in");

    // Financial.
    form.addTab("Financial");
    form.addEntry("Paypoint Number", "PAYPOINT_NUMBER");
    form.addEntry("Pension Number", "PENSION_NUMBER");
    auto* frequency = form.addOption("Salary Frequency", "SALARY_FREQUENCY",
                                     {{"Weekly", "Weekly"}, {"Fortnightly", "Fortnightly"}, {"Monthly", "Monthly"}});
    form.addCheck("Must interest be calculated monthly?", "CALC_INT");
    form.addNote("(Place \"tick\" in box if to be calculated)");
    form.addWidget("Salary Time", salaryTime);
    auto* salaryDay = form.addEntry("Salary date", "SALARY_DAY", 0, 2);
    form.addWidget("", dayText);
    form.addWidget("", dayNote);
    auto* salary = form.addEntry("Nett Salary - After Payslip Deductions", "SALARY");
    form.addNote("Total A on Affordability (monthly)");
    auto* overtime = form.addEntry("Regular Allowances / Bonusses / Overtime", "OVERTIME");
    form.addNote("Total B on Affordability (monthly)");
    auto* spouse = form.addEntry("Spouse Salary NETT", "HP_3");
    form.addNote("Total C on Affordability (monthly)");
    // Incomes and expenses are never negative; only the totals worked out from them are.
    for (auto* income : {salary, overtime, spouse}) income->refuseSign();
    // Calculated by grossIncome() each time one of the three incomes has been edited, and once
    // more when the form is checked for saving.
    auto* gross = form.addEntry("Gross Income", "GROSS");
    gross->setReadOnly(true);
    form.addNote("Total D on Affordability");
    form.addCheck("UnitySure User", "UNUSE");
    // Cover and premium are both read-only and are filled from one policy row, so the user cannot
    // pair a cover with another policy's premium.
    auto* cover = form.addEntry("Benefit / Cover", "UNPOL");
    cover->setReadOnly(true);
    auto* policyButton = lookupButton(&form, "?UNPOL_LOOKUP");
    form.addWidget("", policyButton);
    form.addEntry("Premium", "UNPREM")->setReadOnly(true);
    form.addNote("Benefit / Cover    Premium");
    form.addNote("R10 000.00    R  65.00");
    form.addNote("R15 000.00    R100.00");
    form.addNote("R20 000.00    R135.00");
    form.addNote("R30 000.00    R170.00");

    // Expenses.
    form.addTab("Expenses");
    form.addNote("(monthly)");
    form.addNote("NCR \"expect\" expenses in red !!!");
    std::vector<EntryBinding*> expenses;
    // The prompt, not the field name, says what an amount is: "Micro and Other Loans" is kept in
    // RATES and "Credit Card" in ACCOUNT_1. Changing a pair would show amounts already stored
    // under a different heading.
    for (auto [prompt, field] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Micro and Other Loans", "RATES"},
             {"Maintenance Payments", "ACCOUNT_2"},
             {"Municipal Services", "MUNICIPAL"},
             {"Provision for Groceries", "GROCERIES"},
             {"Provision for Transport", "OTHER_2"},
             {"Provision for Housing", "RENT"},
             {"Provision for Clothing", "OTHER_3"},
             {"Hire Purchase Installment", "HP_2"},
             {"Insurance Premiums", "OTHER"},
             {"Telephone / Cell Phone", "HP_1"},
             {"Pocket Money", "FIXED_EXPENDITURE"},
             {"School Fees", "PERSONAL"},
             {"Medical", "ACCOUNT_3"},
             {"Other", "OTHER_1"},
             {"Credit Card", "ACCOUNT_1"}})
        expenses.push_back(form.addEntry(prompt, field));
    for (auto* expense : expenses) expense->refuseSign();
    form.addWidget("Gross Income:", grossShown);
    form.addWidget("Total Expenses:", totalExpense);
    form.addWidget("Nett Income:", nettIncome);

    // Remarks / Children.
    form.addTab("Remarks / Children");
    form.addWidget("", remarks);
    auto children = std::make_unique<RecordList>(
        ctx.db, rec::XCHILD::def(),
        std::vector<tova::ui::BrowseColumn>{{"SURNAME", "Surname"},
                                            {"FIRSTNAME", "First Name"},
                                            {"ID_NO", "ID No"},
                                            {"DOB", "D o B", Qt::AlignLeft, "d06"},
                                            {"CLIENT_ID", "Client ID"}},
        tova::ui::RowFilter{}, 5, &form);
    // Ends the unique_ptr's ownership, as the form is passed to the list as its parent and would
    // otherwise be a second owner.
    RecordList* childList = children.release();
    childList->setObjectName("childrenList");
    childList->setKey(static_cast<int>(rec::XCHILD::Key::BY_CLIENT));
    form.addWidget("Children", childList);
    auto showChildren = [&] {
        rec::XCHILD range;
        // A new client's record may not carry its number yet, so the typed account number selects
        // the children; an existing client uses the stored CLIENT_ID. The 1 below limits the list
        // by the first key part, the client, alone.
        range.CLIENT_ID = insert ? fromQt(accountNo->text()) : c.CLIENT_ID.str();
        childList->setRange(&range, 1);
        childList->toFirst();
    };
    auto* childButtons = new QWidget(&form);
    auto* childRow = new QHBoxLayout(childButtons);
    for (auto [caption, r] : std::initializer_list<std::pair<const char*, Request>>{
             {"&Insert", Request::Insert}, {"&Change", Request::Change}, {"&Delete", Request::Delete}}) {
        auto* b = new QPushButton(caption, childButtons);
        b->setObjectName(QString("child") + caption);
        b->setAutoDefault(false);
        b->setEnabled(!view);
        childRow->addWidget(b);
        // The request is captured by value because it belongs to one turn of the loop, while the
        // click comes long after the loop has ended.
        QObject::connect(b, &QPushButton::clicked, &form, [&, r] {
            const std::string owner = insert ? fromQt(accountNo->text()) : c.CLIENT_ID.str();
            ctx.session.CLIENT_ID = owner;
            store::File<rec::XCHILD> child(ctx.db);
            // Change and delete need the highlighted row read afresh from the file; when that
            // brings nothing, the click is ignored. An insert needs no row.
            if (r != Request::Insert && !child.reget(childList->currentRowId())) return;
            reports::ui::Update_XChild(child, r, ctx.prompter, ctx.history, &form, owner);
            // Reads the list again whatever the child form's outcome, and puts it back at its
            // first row.
            showChildren();
        });
    }
    form.addWidget("", childButtons);

    // Below the sheet: the "Inactive" tick and the activation button.
    auto* below = new QWidget(&form);
    auto* belowRow = new QHBoxLayout(below);
    belowRow->addWidget(inactive);
    belowRow->addWidget(activation);
    belowRow->addStretch();
    // Inserts before the layout's last item: with two items count() - 1 is 1, which places the row
    // between them.
    if (auto* layout = qobject_cast<QVBoxLayout*>(form.layout())) layout->insertWidget(layout->count() - 1, below);

    // Derived values while the user types.
    QObject::connect(accountNo, &QLineEdit::textEdited, &form, [&](const QString& text) {
        branchCode->setValue(branchCodeOf(fromQt(text)));
        showChildren();
    });
    auto updateInitials = [&] {
        // Reads both names straight from their entries and writes only the initials entry, so no
        // take() or show() is needed around it.
        initials->setValue(initialsOf(firstName->value(), middleName->value()));
    };
    QObject::connect(middleName->entry(), &QLineEdit::textChanged, &form, updateInitials);
    QObject::connect(middleName->entry(), &QLineEdit::editingFinished, &form, updateInitials);
    QObject::connect(idNumber->entry(), &QLineEdit::editingFinished, &form, [&] {
        // Only a new client's details are derived again here; correcting the number of an existing
        // client leaves the other fields as they are on the screen.
        if (!insert) return;
        take();
        deriveFromIdNumber(c, today);
        show();
    });
    QObject::connect(dob->entry(), &QLineEdit::editingFinished, &form, [&] {
        // An emptied date can still hold the two slashes of its pattern, which trimming does not
        // remove, so that text is tested as well. Any other content means the user gave a date,
        // and it is kept.
        if (!dob->entry()->text().trimmed().isEmpty() && dob->entry()->text() != "  /  /    ") return;
        take();
        // Cleared first, so a missing ID number, or one that yields no birth date, leaves the date
        // empty instead of keeping the old one.
        c.ZDOB = 0;
        if (!c.ID_NUMBER.view().empty())
            if (auto born = birthDateOf(c.ID_NUMBER.view(), today)) c.ZDOB = *born;
        show();
    });
    auto recomputeIncome = [&] {
        take();
        c.GROSS = grossIncome(c);
        // Sets just the one calculated entry; the other entries already show what take() has read,
        // so a full show() is not needed.
        gross->setValue(plainNumber(c.GROSS));
        showTotals();
    };
    for (auto* e : {salary, overtime, spouse}) QObject::connect(e->entry(), &QLineEdit::editingFinished, &form, recomputeIncome);
    // Expenses do not change the gross income, so here only the totals are shown again.
    for (auto* e : expenses) QObject::connect(e->entry(), &QLineEdit::editingFinished, &form, [&] {
            take();
            showTotals();
        });
    // One change of frequency toggles two buttons, the one left and the one chosen, so this can
    // run twice. Each run reads the entries anew, and the later one sees the final choice.
    for (auto* b : frequency->buttons()->buttons())
        QObject::connect(b, &QAbstractButton::toggled, &form, [&] {
            take();
            showDayTexts();
        });

    // Checks of single fields.
    form.addFieldCheck(surname->widget(), [&] {
        if (!insert) return true;
        take();
        return checkBranchCode(c, ctx.prompter);
    });
    // Works on the entry's own text, so the record need not be brought up to date first.
    form.addFieldCheck(cellphone->widget(), [&] { return checkCellphone(cellphone->value(), ctx.prompter); });
    form.addFieldCheck(salaryDay->widget(), [&] {
        take();
        if (checkSalaryDay(c, ctx.prompter)) return true;
        // The check is handed the record itself; showing it again after a refusal makes the
        // entries agree with the record as the check left it.
        show();
        return false;
    });

    // Lookups of their own.
    QObject::connect(employerButton, &QToolButton::clicked, &form, [&] {
        if (view) return;
        store::File<rec::EMPLOYER> emp(ctx.db);
        emp.clear();
        // The present employer's name goes into the row handed to the browse, and the chosen row
        // comes back in the same object.
        emp.rec.NAME = employer->value();
        if (Browse_Emp(ctx, emp, Request::Select) != Response::Completed) return;
        // Must come before takeEmployer: in the other order the old employer still in the entries
        // would be read back over the new one.
        take();
        takeEmployer(c, emp.rec);
        show();
    });
    QObject::connect(policyButton, &QToolButton::clicked, &form, [&] {
        if (view) return;
        store::File<rec::UNPOL> policy(ctx.db);
        policy.clear();
        // Taken before the browse here, because the record's current cover goes into the row it is
        // given. Cancelling leaves cover, premium and cost unchanged.
        take();
        policy.rec.UNPOL = c.UNPOL;
        if (reports::ui::Browse_UnPol(policy, Request::Select, &form) != Response::Completed) return;
        // The three values are copied together so that they stay those of one policy; UNCOST has
        // no entry on this form.
        c.UNPOL = policy.rec.UNPOL;
        c.UNPREM = policy.rec.UNPREM;
        c.UNCOST = policy.rec.UNCOST;
        show();
    });
    QObject::connect(activation, &QPushButton::clicked, &form, [&] {
        take();
        // The activation status is kept in EXTRA1. Cancelling the dialog leaves it unchanged,
        // though the entries have been taken into the record by then.
        auto choice = askActivation(&form, c.EXTRA1.str());
        if (!choice) return;
        applyActivation(c, *choice);
        // A status without a caption leaves the button's present text alone.
        if (auto caption = activationCaption(c.EXTRA1.view()); !caption.empty()) activation->setText(toQt(caption));
        show();
    });

    // Opening.
    ClientOpening opening;
    // Priming comes first because deriving needs the ID number in the record. It must be set
    // before start() is called below.
    form.prime = [&] {
        primeNewClient(c, ctx.session);
        deriveFromIdNumber(c, today);
    };
    if (request == Request::Change || view) deriveFromIdNumber(c, today);
    // When the form cannot start, its response is returned without showing it, and the steps below
    // are skipped.
    if (!form.start()) return form.response();
    // Copied after the derivation and before any editing, so the derived values are part of the
    // starting state. The validate and save handlers use this copy to know how the client stood on
    // opening.
    opening = ClientOpening::of(c);
    // The account number is not a bound entry, so it is filled by hand; for a new client it stays
    // empty for the user to type.
    if (!insert) accountNo->setText(toQt(c.CLIENT_ID.view()));
    // The form's own controls and lookup buttons are locked one by one here; the inactive tick
    // gets its view rule further down.
    if (view) {
        accountNo->setReadOnly(true);
        remarks->setReadOnly(true);
        salaryTime->setReadOnly(true);
        activation->setEnabled(false);
        employerButton->setEnabled(false);
        policyButton->setEnabled(false);
    }
    // Must run before the first take(): until then these controls hold their defaults, and
    // syncIn() would write blank remarks, midnight and an unticked box over the stored values.
    syncOut();
    showTotals();
    showDayTexts();
    showChildren();
    // The tick depends on the client's stored data as well as on the request, so it can be locked
    // even when the form is open for a change.
    inactive->setEnabled(!view && inactiveTickEnabled(ctx.db, c.CLIENT_ID.str()));
    {
        const std::string caption = activationCaption(c.EXTRA1.view());
        if (!caption.empty()) activation->setText(toQt(caption));
        else activation->setText("Activated");
        // A client with no status yet shows "Activated" on a button that cannot be pressed; once
        // EXTRA1 holds a status the button works, except when viewing.
        activation->setEnabled(!view && !c.EXTRA1.view().empty());
    }

    // Saving.
    form.validate = [&] {
        // Brings in the form's own controls and works out the gross again, so the save does not
        // depend on which handlers ran last. The account number goes along separately because it
        // is held only in its own control.
        syncIn();
        c.GROSS = grossIncome(c);
        return prepareClientSave(ctx.session, ctx.prompter, c, insert, fromQt(accountNo->text()), opening);
    };
    // Like validate, this must be set before exec(), which runs the form until it is closed;
    // response() then tells the caller how it ended.
    form.save = [&] { return writeClient(ctx.db, ctx.session, ctx.prompter, client, insert, opening); };
    if (insert) accountNo->setFocus();
    else surname->widget()->setFocus();
    form.exec();
    return form.response();
}

}  // namespace tova::workspace::ui
