// The client form's tabs (Personal, Head Office, Financial, Expenses, Remarks / Children)
// and the row under them.

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "reports/ui/funeral_plan_windows.h"
#include "store/error_report.h"
#include "ui/field_binding.h"
#include "workspace/ui/client_form.h"

namespace tova::workspace::ui {

namespace {

using tova::ui::fromQt;

// A postal code: four digits with their leading zeros ("0002"), as the clerk knows it.
void addPostalCode(tova::ui::UpdateForm& form, const char* field) {
    form.addEntry("Postal Code", field, 0, 4)->showLeadingZeros();
}

// Makes the button only. Its click is wired later in connectLookups(), so the caller must keep the
// returned pointer in a member.
QToolButton* lookupButton(QWidget* parent, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setText("...");
    b->setObjectName(name);
    return b;
}

}  // namespace

// Places the account number control, which must already exist, and keeps the bindings that
// followDerivedValues() and addFieldChecks() use. Those two dereference the pointers without a
// test, so this tab has to be built before they are called. The order of the lines is also the
// order of the focus chain.
void ClientForm::personalTab() {
    form.addTab("Personal");
    form.addWidget("Account No", accountNo);
    branchCode = form.addEntry("Branch Code", "BRANCH_CODE");
    // The user cannot type here: the code follows the account number while that is being typed.
    branchCode->setReadOnly(true);
    form.addEntry("Client No", "CLIENT_ID")->setReadOnly(true);
    form.addDate("Created:", "ZDATE")->setReadOnly(true);
    surname = form.addEntry("Surname", "SURNAME");
    initials = form.addEntry("Initials", "INITIALS");
    // Read-only because the initials are worked out from the first and middle names.
    initials->setReadOnly(true);
    firstName = form.addEntry("Firstname:", "FIRSTNAME");
    middleName = form.addEntry("Middle Name:", "MIDDLENAME");
    idNumber = form.addEntry("ID Number", "ID_NUMBER");
    form.addCheck("Is it a Passport No?", "PASSPORT");
    dob = form.addDate("Date of Birth:", "ZDOB", "Select a Date");
    form.addEntry("Home Phone", "PHONE_HOME");
    cellphone = form.addEntry("Cellphone No", "PHONE_CELL");
    // The entry stops at ten characters; whether they make an acceptable number is decided by the
    // field check on this entry.
    cellphone->entry()->setMaxLength(10);
    form.addCheck("Does Client own his/her own house?", "OWN_HOUSE");
    auto* language = form.addEntry("Language", "ZLANGUAGE");
    // The callback runs when the lookup is used, after this method has returned, so it captures
    // this and reaches ctx through the object.
    form.addLookup(language, tova::ui::lookupIn(ctx.db, rec::LANGUAGE::def(), "NAME",
                                                [this](Request r, store::FileBase& row) { return Select_Language(ctx, row, r); }));
    auto* gender = form.addOption("Gender", "GENDER", {{"Male", "Male"}, {"Female", "Female"}});
    gender->setReadOnly(true);
    form.addEntry("Home Address", "H_ADDR1");
    form.addEntry("", "H_ADDR2");
    form.addEntry("Town", "H_ADDR3");
    addPostalCode(form, "H_CODE");
    form.addNote("Postal Address (Required)");
    form.addEntry("Postal Address", "P_ADDR1");
    form.addEntry("", "P_ADDR2");
    form.addEntry("", "P_ADDR3");
    addPostalCode(form, "P_CODE");
    form.addOption("Province", "PROVDIST",
                   {{"Eastern Cape", "Eastern Cape"}, {"Limpopo", "Limpopo"}, {"Free State", "Free State"},
                    {"Mpumalanga", "Mpumalanga"}, {"Western Cape", "Western Cape"}, {"North West", "North West"},
                    {"Gauteng", "Gauteng"}, {"Northen Cape", "Northen Cape"}, {"Kwa Zulu Natal", "Kwa Zulu Natal"}});
    form.addCheck("HDP", "HDP");
    form.addCheck("Low Income", "LOWINCOME");
    form.addCheck("Juristic", "JURISTIC");
    form.addCheck("Rural", "RURAL");
    form.addNote("HDP = Historically Disadvantaged Person  /  Juristic = Member of CC etc");
}

// Keeps only the employer's entry and button in members, since no rule of the form touches the
// other entries of this tab directly.
void ClientForm::headOfficeTab() {
    form.addTab("Head Office");
    form.addEntry("Employee No", "EMPNUMBER");
    form.addDate("Pay Slip Date", "PAY_SLIP_DATE", "Select a Date");
    form.addDate("Employment Date", "EMP_DATE", "Select a Date");
    form.addEntry("Occupation", "OCCUPATION");
    employer = form.addEntry("Employer", "EMPLOYER");
    // The name can be changed only through the button beside it, whose lookup copies the chosen
    // employer into the record.
    employer->setReadOnly(true);
    employerButton = lookupButton(&form, "?EMPLOYER_LOOKUP");
    form.addWidget("", employerButton);
    form.addNote("Physical address of work");
    form.addEntry("Domicilium", "DOM_ADD1");
    form.addEntry("citandi et", "DOM_ADD2");
    form.addEntry("executandi", "DOM_ADD3");
    form.addEntry("Physical Address", "W_ADDR1");
    form.addEntry("", "W_ADDR2");
    form.addEntry("Town", "W_ADDR3");
    addPostalCode(form, "W_CODE");
    form.addEntry("Postal Address", "W_PADDR1");
    form.addEntry("", "W_PADDR2");
    form.addEntry("", "W_PADDR3");
    addPostalCode(form, "W_PCODE");
    form.addEntry("Work Phone:", "PHONE_WORK");
    form.addNote("The Physical Address of Employer is required for Loan Contract purposes");
    form.addNote("Even if the client is not employed an address MUST be filled in");
}

// Mixes bound entries with controls made beforehand: salaryTime, dayText and dayNote are only
// placed here. The time goes to and from the record through syncIn() and syncOut(), and the two
// labels are filled by showDayTexts().
void ClientForm::financialTab() {
    form.addTab("Financial");
    form.addEntry("Paypoint Number", "PAYPOINT_NUMBER");
    form.addEntry("Pension Number", "PENSION_NUMBER");
    // A change of frequency shows the salary day's texts anew, which is why the binding is kept in
    // a member.
    frequency = form.addOption("Salary Frequency", "SALARY_FREQUENCY",
                               {{"Weekly", "Weekly"}, {"Fortnightly", "Fortnightly"}, {"Monthly", "Monthly"}});
    form.addCheck("Must interest be calculated monthly?", "CALC_INT");
    form.addNote("(Place \"tick\" in box if to be calculated)");
    form.addWidget("Salary Time", salaryTime);
    salaryDay = form.addEntry("Salary date", "SALARY_DAY", 0, 2);
    form.addWidget("", dayText);
    form.addWidget("", dayNote);
    salary = form.addEntry("Nett Salary - After Payslip Deductions", "SALARY");
    form.addNote("Total A on Affordability (monthly)");
    overtime = form.addEntry("Regular Allowances / Bonusses / Overtime", "OVERTIME");
    form.addNote("Total B on Affordability (monthly)");
    // The spouse's salary is stored in HP_3. Despite the similar names, HP_1 and HP_2 are expenses
    // on the next tab, while this one is an income and takes part in recomputing the gross.
    spouse = form.addEntry("Spouse Salary NETT", "HP_3");
    form.addNote("Total C on Affordability (monthly)");
    // Incomes and expenses are never negative; only the totals worked out from them are.
    for (auto* income : {salary, overtime, spouse}) income->refuseSign();
    // Written by the income rule whenever salary, overtime or spouse salary has been edited, so
    // typing is refused.
    gross = form.addEntry("Gross Income", "GROSS");
    gross->setReadOnly(true);
    form.addNote("Total D on Affordability");
    form.addCheck("UnitySure User", "UNUSE");
    auto* cover = form.addEntry("Benefit / Cover", "UNPOL");
    cover->setReadOnly(true);
    policyButton = lookupButton(&form, "?UNPOL_LOOKUP");
    form.addWidget("", policyButton);
    // No member is needed for the premium: the policy lookup puts it in the record and show()
    // brings it into this entry.
    form.addEntry("Premium", "UNPREM")->setReadOnly(true);
    form.addNote("Benefit / Cover    Premium");
    // These four lines are fixed text. The premium entered above comes from the chosen policy row,
    // so a change of the policies does not change what is printed here.
    form.addNote("R10 000.00    R  65.00");
    form.addNote("R15 000.00    R100.00");
    form.addNote("R20 000.00    R135.00");
    form.addNote("R30 000.00    R170.00");
}

// Fills the expenses vector, which followDerivedValues() walks to refresh the totals after an
// edit. It must therefore be filled before that method runs, or no expense would be wired.
void ClientForm::expensesTab() {
    form.addTab("Expenses");
    form.addNote("(monthly)");
    form.addNote("NCR \"expect\" expenses in red !!!");
    // Several field names do not tell what is kept in them: RATES holds the micro loans, HP_1 the
    // telephone and PERSONAL the school fees. The prompt is the guide to the meaning, and swapping
    // two fields would show stored amounts under the wrong prompt.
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
    // These three labels are not bound to fields; showTotals() fills them.
    form.addWidget("Gross Income:", grossShown);
    form.addWidget("Total Expenses:", totalExpense);
    form.addWidget("Nett Income:", nettIncome);
}

void ClientForm::remarksTab() {
    form.addTab("Remarks / Children");
    // One column: the remarks, the children list under its caption and its buttons right
    // under it, each as tall as it asks. The sheet is as tall as its longest tab; what this
    // one does not need stays empty below the buttons rather than pushing them out of sight.
    auto* column = new QWidget(&form);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    remarks->setParent(column);
    // Room for twelve lines of text, the frame at top and bottom and 8 pixels to spare. With a
    // line spacing of 16 and a frame of 1 that is 192 + 2 + 8 = 202 pixels.
    remarks->setFixedHeight(remarks->fontMetrics().lineSpacing() * 12 + 2 * remarks->frameWidth() + 8);
    stack->addWidget(remarks);
    stack->addWidget(new QLabel("Children", column));
    auto children = std::make_unique<RecordList>(
        ctx.db, rec::XCHILD::def(),
        std::vector<tova::ui::BrowseColumn>{{"SURNAME", "Surname"},
                                            {"FIRSTNAME", "First Name"},
                                            {"ID_NO", "ID No"},
                                            {"DOB", "D o B", Qt::AlignLeft, "d06"},
                                            {"CLIENT_ID", "Client ID"}},
        tova::ui::RowFilter{}, 5, column);
    // The column, as the list's parent, deletes it. release() gives up the second ownership, which
    // would otherwise delete the list at the end of this method and leave childList dangling.
    childList = children.release();
    childList->setObjectName("childrenList");
    childList->setKey(static_cast<int>(rec::XCHILD::Key::BY_CLIENT));
    // Its columns in sight and its rows whole.
    childList->setMinimumWidth(childList->sizeHint().width());
    // The list may grow in width, but its height stays at what it asks for.
    childList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stack->addWidget(childList);
    auto* childButtons = new QWidget(column);
    auto* childRow = new QHBoxLayout(childButtons);
    childRow->setContentsMargins(0, 0, 0, 0);
    for (auto [caption, r] : std::initializer_list<std::pair<const char*, Request>>{
             {"&Insert", Request::Insert}, {"&Change", Request::Change}, {"&Delete", Request::Delete}}) {
        auto* b = new QPushButton(caption, childButtons);
        // The ampersand of the caption stays in the object name, as in "child&Insert", so code
        // that finds the button by name has to include it.
        b->setObjectName(QString("child") + caption);
        // Keeps Enter, pressed elsewhere in the form, from setting off one of these buttons.
        b->setAutoDefault(false);
        b->setEnabled(!view);
        childRow->addWidget(b);
        // The request is captured by value because the loop variable is gone by the time of the
        // click. The members are reached through this.
        QObject::connect(b, &QPushButton::clicked, &form, [&, r] {
            // While a client is being inserted, the number is read from the control, since the
            // record may not hold the latest typing yet. For an existing client the record's own
            // number is used.
            const std::string owner = insert ? fromQt(accountNo->text()) : c.CLIENT_ID.str();
            ctx.session.CLIENT_ID = owner;
            store::File<rec::XCHILD> child(ctx.db);
            if (r != Request::Insert) {
                // The child is read again by its row id rather than taken from the list. An error
                // is reported, whereas a row that is simply gone ends the click without a message.
                auto st = child.reget(childList->currentRowId());
                if (st.failed()) store::reportFileError(ctx.prompter, child.label(), st);
                if (!st) return;   // gone (another station) or not read
            }
            reports::ui::Update_XChild(child, r, ctx.prompter, ctx.history, &form, owner);
            // Runs whatever the child form answered, so the list is also refreshed after a
            // cancelled change.
            showChildren();
        });
    }
    stack->addWidget(childButtons);
    stack->addStretch(1);
    form.addWidget("", column);
}

// Below the sheet: the "Inactive" tick and the activation button.
void ClientForm::placeBelowSheet() {
    // The tick and the button are made elsewhere and must exist by now; adding them to this row
    // also gives them their parent.
    auto* below = new QWidget(&form);
    auto* belowRow = new QHBoxLayout(below);
    belowRow->addWidget(inactive);
    belowRow->addWidget(activation);
    belowRow->addStretch();
    // Goes in just before the last item of the form's layout: with three items the index is 2, and
    // the former last item moves to 3.
    if (auto* layout = qobject_cast<QVBoxLayout*>(form.layout())) layout->insertWidget(layout->count() - 1, below);
}

}  // namespace tova::workspace::ui
