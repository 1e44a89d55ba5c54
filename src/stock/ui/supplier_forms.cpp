// The forms of the supplier workspaces: supplier, invoice header, invoice line, payment,
// journal with its invoice picker, ageing and statement rows.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

#include "core/ui/maintenance_windows.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "stock/record_buffer.h"
#include "stock/stock_units.h"
#include "stock/supplier_documents.h"
#include "stock/ui/form_support.h"
#include "stock/ui/stock_windows.h"
#include "ui/browse_window.h"

namespace tova::stock::ui {

using tova::ui::EntryBinding;
using tova::ui::Lookup;
using tova::ui::UpdateForm;

// Binds the supplier's fields to one tab and runs the form. An insert goes through addSupplier
// instead of the form's default save, since the code and the ageing row have to come with the
// supplier; other requests keep that default. The lambda holds ctx and supplier by reference,
// which works because run() returns before either goes away.
Response Update_Supplier(WindowContext& ctx, store::FileBase& supplier, Request request) {
    UpdateForm form(supplier, request, ctx.prompter, "Supplier", ctx.parent);
    form.setHistory(ctx.history);
    form.addTab("General");
    form.addEntry("Name", "NAME");
    form.addEntry("Contact Person", "CONTACT_PERSON");
    form.addEntry("Contact No", "CONT_1");
    form.addEntry("Contact No", "CONT_2");
    // A new supplier takes the next code and its zero ageing row in one step.
    if (request == Request::Insert) form.save = [&] { return addSupplier(ctx.db, supplier); };
    return form.run();
}

// For an insert the invoice is stored by addSupplierInvoice from inside validate, so a refused
// posting keeps the user in the form with the entries intact. Other requests get neither hook and
// use the form's own checks and save.
Response Update_InvH_S(WindowContext& ctx, store::FileBase& header, Request request) {
    UpdateForm form(header, request, ctx.prompter, "Update_InvH_S", ctx.parent);
    form.setHistory(ctx.history);
    form.addTab("General");
    auto* number = form.addEntry("Invoice No", "INVNO");
    form.addEntry("Supplier", "NAME");
    auto* date = form.addDate("Date", "DATE", "Select a Date");
    auto* total = form.addEntry("Total", "INV_TOT", 2);
    form.addNote("(VAT Incl)");
    auto* vat = form.addEntry("VAT", "INV_VAT", 2);
    followWithVat(total, vat, ctx.session.VAT_RATE);

    // Opening values come from the session's current supplier, so the caller has to set
    // SUPPLIER_CODE and PARTY_NAME before the form opens. The record is edited as a copy: without
    // setRecord the three values would never reach the file buffer.
    form.prime = [&] {
        auto h = recordOf<rec::INVH_S>(header);
        h.CODE = ctx.session.SUPPLIER_CODE;
        h.NAME = ctx.session.PARTY_NAME;
        h.DATE = ctx.session.today();
        setRecord(header, h);
    };
    if (request == Request::Insert) {
        // The new invoice is posted as it is stored; the posting shows its own messages.
        form.validate = [&] {
            // The cheap checks come first and the posting last, because the posting writes to the
            // files. A check placed after it could refuse an invoice that is already stored.
            if (!required(form, ctx.prompter, number, "Invoice Error", "Enter the invoice number")) return false;
            if (!required(form, ctx.prompter, date, "Date Error", "Enter the date")) return false;
            auto posted = addSupplierInvoice(ctx.db, ctx.session, header);
            if (!posted.ok()) showRefusal(ctx.prompter, header.def(), request, posted);
            return posted.ok();
        };
        // The posting in validate has already stored the header. This save reports success without
        // writing, which keeps the invoice from being stored a second time.
        form.save = [] { return store::Status::success(); };
    }
    return form.run();
}

// Takes a payment to the session's current supplier. The amount is checked for inserts and changes
// alike, but the posting belongs to an insert; a change passes the check and then goes through the
// form's own save.
Response Update_PayS(WindowContext& ctx, store::FileBase& payment, Request request) {
    UpdateForm form(payment, request, ctx.prompter, "Supplier Payment", ctx.parent);
    form.setHistory(ctx.history);
    form.addTab("General");
    form.addDate("Date", "DATE", "Select a Date");
    auto* amount = form.addEntry("Amount", "AMOUNT", 2);

    form.prime = [&] {
        auto p = recordOf<rec::PAYS>(payment);
        p.CODE = ctx.session.SUPPLIER_CODE;
        p.DATE = ctx.session.today();
        setRecord(payment, p);
    };
    // Accepts an amount above zero, judged in whole cents so that the test is on an integer. An
    // amount of 0.00 gives c = 0 and the ZERO message; -5.00 gives c = -500 and the negative
    // message; 5.00 gives 500 and passes. After a refusal the entry is focused with its text
    // selected, ready to be typed over.
    auto amountTaken = [&] {
        const std::int64_t c = cents(recordOf<rec::PAYS>(payment).AMOUNT);
        if (c != 0 && c >= 0) return true;
        ctx.prompter.inform("Amount Error", c == 0 ? "Amount cannot be ZERO" : "Amount cannot be negative",
                            Icon::Question);
        amount->entry()->setFocus();
        amount->entry()->selectAll();
        return false;
    };
    form.validate = [&] {
        if (!amountTaken()) return false;
        if (request != Request::Insert) return true;
        // Reached once the amount has passed, and only for an insert. The result decides whether
        // the form may close, so a refused payment stays on screen after its message.
        auto posted = addSupplierPayment(ctx.db, ctx.session, payment);
        if (!posted.ok()) showRefusal(ctx.prompter, payment.def(), request, posted);
        return posted.ok();
    };
    // Pairs with the posting in validate: the payment is stored there, so the save step must not
    // add it again.
    if (request == Request::Insert) form.save = [] { return store::Status::success(); };
    return form.run();
}

namespace {

// A code entry of the form's own (not a field of its file) with a "..." button.
QLineEdit* localEntry(UpdateForm& form, const QString& prompt, const QString& name, int width, QToolButton** button,
                      QLabel** beside) {
    // The row widget belongs to the form, and the entry, button and label belong to the row. The
    // pointers handed back are borrowed and end with the form. The width argument is the longest
    // text accepted, in characters, not a size on screen. Pass null for beside when no name label
    // is wanted; button must not be null, as it is written without a test.
    auto* row = new QWidget(&form);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* entry = new QLineEdit(row);
    entry->setObjectName(name);
    entry->setMaxLength(width);
    h->addWidget(entry);
    *button = new QToolButton(row);
    (*button)->setText("...");
    (*button)->setObjectName(name + "_lookup");
    h->addWidget(*button);
    if (beside) {
        *beside = new QLabel(row);
        (*beside)->setObjectName(name + "_name");
        // The stretch of 1 gives the label the space left over, so a long name does not squeeze
        // the entry and its button.
        h->addWidget(*beside, 1);
    }
    form.addWidget(prompt, row);
    return entry;
}

// The invoice line form (Update_InvD_S): the line's entries, the stock code that follows the
// code and the unit number, the master item and the receiving branch found by their codes or
// picked from their lists, and the posting of the new line with its stock unit. The form
// lives as long as the window; every rule below reads and writes these members.
struct InvoiceLineForm {
    // The signal handlers and lookups set up here keep a pointer to this object, so it must stay
    // at one address until the form has finished. Do not copy or move it.
    InvoiceLineForm(WindowContext& ctx, store::FileBase& line, Request request);

    // The stock code: the master code with the unit number after it.
    void followStockCode();
    void rebuildStockCode();
    // The master item, by its code or from the stock master list.
    void lookUpMaster();
    void takeMaster(const rec::STKMAS& m);
    // The receiving branch, by the first three characters typed or from the branch list.
    void lookUpBranch();
    void takeBranch(const rec::BRANCH& b);
    bool pickBranch();
    bool checkBranch();
    // A new line's opening values, and its posting when accepted.
    void answer();

    WindowContext& ctx;
    store::FileBase& line;
    // The members from here down depend on their order. The references to ctx and line are set
    // first, then the values read through them, and the form after those. Moving ctx or line below
    // invoiceNo or proposal would read through an unset reference.
    Request request;
    // The calling list has put the selected header's invoice number into the buffer.
    const std::string invoiceNo = recordOf<rec::INVD_S>(line).INVNO.str();
    // The unit number offered for a new line, one above the session's last: with LAST_STOCK_NO at
    // 250 it is 251. It is fixed when the form is built, so it still tells what was offered after
    // the user types another number.
    const std::int32_t proposal = ctx.session.LAST_STOCK_NO + 1;
    // Collects what the posting needs but the line record is not given here: the branch with its
    // short name, and the department and selling price of the master item. takeMaster, takeBranch
    // and checkBranch fill it in.
    LineUnit unit;
    // The master code last taken over. takeMaster compares with it to tell a repeated check of the
    // same code from a new choice.
    std::string acceptedCode;

    UpdateForm form;
    EntryBinding* code = nullptr;
    EntryBinding* description = nullptr;
    EntryBinding* number = nullptr;
    EntryBinding* stockCodeEntry = nullptr;
    QToolButton* branchButton = nullptr;
    QLabel* branchName = nullptr;
    QLineEdit* branch = nullptr;
    store::File<rec::STKMAS> master{ctx.db};
    store::File<rec::BRANCH> branches{ctx.db};
};

// Builds the entries in the order they appear, then wires them. The four calls at the end use the
// entry pointers, so they must stay after the addEntry and localEntry calls that set them.
InvoiceLineForm::InvoiceLineForm(WindowContext& ctx, store::FileBase& line, Request request)
    : ctx(ctx), line(line), request(request), form(line, request, ctx.prompter, "Update_InvD_S", ctx.parent) {
    form.setHistory(ctx.history);
    form.addTab("General");
    form.addEntry("Invoice No", "INVNO")->setReadOnly(true);
    code = form.addEntry("Stock Code", "CODE");
    // The entry is capped at five characters, which also caps the value passed to the master
    // lookup.
    code->entry()->setMaxLength(5);
    description = form.addEntry("Description", "DESCRIP");
    form.addEntry("Qty", "QTY", 0);
    auto* cost = form.addEntry("Cost", "COST", 2);
    form.addNote("(VAT Incl)");
    auto* vat = form.addEntry("VAT", "VAT", 2);
    number = form.addEntry("Number:", "NUMBER", 0);
    stockCodeEntry = form.addEntry("Stock Code", "STOCKCODE");
    stockCodeEntry->setReadOnly(true);
    branch = localEntry(form, "Branch", "LOC:BRANCH", 10, &branchButton, &branchName);
    followWithVat(cost, vat, ctx.session.VAT_RATE);

    followStockCode();
    lookUpMaster();
    lookUpBranch();
    answer();
}

// Works from the number as it stands in the entry, not from the record, because it is called in
// the middle of typing. The result is put into a read-only entry, so the user cannot make it
// disagree with its two parts.
void InvoiceLineForm::rebuildStockCode() {
    stockCodeEntry->setValue(stockCode(code->value(), static_cast<int>(number->numberSoFar())));
}

void InvoiceLineForm::followStockCode() {
    // The textEdited signal is sent for the user's typing and not for text set by the program, so
    // opening values do not set off a rebuild. A non-blank code needs no handler of its own here,
    // as takeMaster rebuilds when the code is accepted.
    QObject::connect(number->entry(), &QLineEdit::textEdited, &form, [this] { rebuildStockCode(); });
    // A blank code is accepted as it is: the stock code is the unit number alone.
    QObject::connect(code->entry(), &QLineEdit::editingFinished, &form, [this] {
        if (code->value().empty()) rebuildStockCode();
    });
}

// The master item: found by its code, or picked from the stock master list. Its
// description, department and selling price are taken when the code is accepted.
void InvoiceLineForm::takeMaster(const rec::STKMAS& m) {
    // The lookup may check an unchanged code again, and this return then keeps a description the
    // user has reworded. Example: after code A1 is taken, an edited description survives a second
    // check of A1, while an emptied one is filled in again from the master. A different code
    // always gets past this test.
    if (acceptedCode == m.CODE.str() && !description->value().empty()) return;
    acceptedCode = m.CODE.str();
    code->setValue(m.CODE.str());
    description->setValue(m.DESCRIP.str());
    unit.department = m.DEPART.str();
    unit.sell = m.SELL;
    rebuildStockCode();
}

// Gives the code entry two ways to a master item, by reading the code typed or by choosing from
// the list. Both end in takeMaster, so the description, department and price are set the same way
// whichever is used.
void InvoiceLineForm::lookUpMaster() {
    Lookup masterLookup;
    masterLookup.file = master.label();
    masterLookup.exists = [&](const std::string& value) -> store::ReadStatus {
        master.clear();
        master.rec.CODE = value;
        auto st = master.get(rec::STKMAS::Key::BY_CODE);
        if (!st) return st;
        // The read alone does not settle it: the code in the record must equal the typed value
        // exactly. Otherwise the item counts as not found and nothing is taken from it.
        if (master.rec.CODE.str() != value) return store::Status::error(store::Err::NotFound);
        takeMaster(master.rec);
        return st;
    };
    masterLookup.choose = [&](const std::string& value) -> std::optional<std::string> {
        master.clear();
        master.rec.CODE = value;
        // The typed code is put into the buffer before the list opens. Anything but Completed
        // returns no value and leaves the line's entries and unit as they were.
        if (Browse_Stock_Master(ctx, master, Request::Select) != Response::Completed) return std::nullopt;
        takeMaster(master.rec);
        return master.rec.CODE.str();
    };
    form.addLookup(code, masterLookup);
}

// The receiving branch: its first three characters name a branch, or one is picked.
void InvoiceLineForm::takeBranch(const rec::BRANCH& b) {
    // Replaces what was typed with the branch's own identifier, so a longer text ends up as the
    // short one. The unit and the label are set in the same step to keep all three in agreement.
    branch->setText(QString::fromStdString(b.BRANCH_ID.str()));
    unit.branch = b.BRANCH_ID.str();
    unit.shortName = b.SHORTNAME.str();
    branchName->setText(QString::fromStdString(unit.shortName));
}

// Shared by the "..." button and by checkBranch when the typed branch is not found. False means
// that no branch was taken, and the entry keeps its text.
bool InvoiceLineForm::pickBranch() {
    branches.clear();
    branches.rec.BRANCH_ID = branch->text().toStdString();
    if (core::ui::Browse_Branch(ctx, branches, Request::Select) != Response::Completed) return false;
    takeBranch(branches.rec);
    return true;
}

// Returns whether the entry may be left. Blank is allowed, a branch that is found is taken over, a
// read error refuses, and a miss opens the branch list, whose outcome is then the answer.
bool InvoiceLineForm::checkBranch() {
    const std::string typed = tova::ui::fromQt(branch->text().trimmed());
    if (typed.empty()) {
        // Clears the branch and its short name but carries the department and price over, since
        // those came from the master item and not from the branch. The values are given by
        // position, so this line must follow any change to the fields of LineUnit.
        unit = LineUnit{{}, {}, unit.department, unit.sell};
        branchName->clear();
        return true;
    }
    branches.clear();
    // Anything after the third character is ignored: "ABCDE" is looked up as "ABC". A shorter text
    // is looked up whole.
    branches.rec.BRANCH_ID = typed.substr(0, 3);
    auto st = branches.get(rec::BRANCH::Key::BY_BRANCHID);
    if (st) {
        takeBranch(branches.rec);
        return true;
    }
    if (st.failed()) {
        // Not read: the branch typed is not taken for one that does not exist.
        store::reportFileError(ctx.prompter, branches.label(), st);
        return false;
    }
    return pickBranch();
}

void InvoiceLineForm::lookUpBranch() {
    form.addFieldCheck(branch, [this] { return checkBranch(); });
    QObject::connect(branchButton, &QToolButton::clicked, &form, [this] {
        // The outcome can be ignored here: a cancelled pick changes nothing, and the focus goes
        // back to the entry either way.
        pickBranch();
        branch->setFocus();
    });
}

void InvoiceLineForm::answer() {
    form.prime = [&] {
        auto l = recordOf<rec::INVD_S>(line);
        // Restores the invoice number saved when the object was built, so the new line stays tied
        // to its invoice. Quantity starts at 1 and the stock code blank; the code is built once an
        // item is accepted or the number is edited.
        l.INVNO = invoiceNo;
        l.QTY = 1;
        l.NUMBER = proposal;
        l.STOCKCODE = "";
        l.DESCRIP = "";
        setRecord(line, l);
    };
    if (request == Request::Insert) {
        form.validate = [&] {
            const auto l = recordOf<rec::INVD_S>(line);
            // Unit numbers start at 1, so zero and negative values are turned away before anything
            // is posted.
            if (l.NUMBER <= 0) {
                ctx.prompter.inform("Number Error", "Enter the unit number", Icon::Question);
                number->entry()->setFocus();
                return false;
            }
            // Stores the line together with its stock unit, taking both the number in the record
            // and the one proposed. A refusal is shown against the stock file and returns the user
            // to the number entry.
            if (auto st = addInvoiceLine(ctx.db, ctx.session, line, proposal, unit); !st) {
                showRefusal(ctx.prompter, rec::STOCK::def(), request, PostingResult{st, {}});
                number->entry()->setFocus();
                return false;
            }
            return true;
        };
        form.save = [] { return store::Status::success(); };
    }
}

}  // namespace

Response Update_InvD_S(WindowContext& ctx, store::FileBase& line, Request request) {
    // Held in a named local because the form's handlers use its members for as long as run() is
    // going.
    InvoiceLineForm lineForm(ctx, line, request);
    return lineForm.form.run();
}

Response Select_Invoice(WindowContext& ctx, store::FileBase& header, Request request) {
    tova::ui::BrowseDef def;
    def.title = "Supplier Invoice Header";
    def.columns = {{"INVNO", "Inv No"},
                   {"DATE", "Date", Qt::AlignLeft, "d06"},
                   {"NAME", "Name"},
                   {"INV_TOT", "Inv Tot", Qt::AlignRight},
                   {"CODE", "Code", Qt::AlignRight},
                   {"INV_VAT", "Inv VAT", Qt::AlignRight},
                   {"PRINTED", "Printed"}};
    def.tabs = {{"By Inv No", "BY_INVNO", "Inv No"}};
    tova::ui::BrowseWindow list(header, std::move(def), request, ctx.parent);
    list.setObjectName("Select_Invoice");
    // A click on a tab would leave the focus on the tab bar; handing it back to the list lets the
    // keyboard keep moving through the rows.
    QObject::connect(list.tabBar(), &QTabBar::tabBarClicked, &list, [&list](int) { list.list()->setFocus(); });
    return list.run();
}

Response Update_JournalS(WindowContext& ctx, store::FileBase& journal, Request request) {
    // The calling list has put the selected supplier's code into the buffer.
    const std::int32_t supplier = recordOf<rec::JNL_S>(journal).CODE;
    UpdateForm form(journal, request, ctx.prompter, "Supplier Journal", ctx.parent);
    form.setHistory(ctx.history);
    form.refuse(Request::Change);
    form.refuse(Request::Delete);
    form.addTab("General");
    auto* number = form.addEntry("Journal No", "JNLNO", 0);
    auto* invoice = form.addEntry("Invoice No", "INVNO");
    auto* date = form.addDate("Date", "DATE", "Select a Date");
    form.addEntry("Credit", "CREDIT", 2);
    form.addEntry("Debit", "DEBIT", 2);
    form.addEntry("Total", "TOTAL", 2);
    form.addEntry("VAT", "VAT", 2);
    form.addEntry("Remarks:", "REMARKS");
    form.addLookup(invoice, tova::ui::lookupIn(ctx.db, rec::INVH_S::def(), "INVNO",
                                               [&ctx](Request r, store::FileBase& row) { return Select_Invoice(ctx, row, r); }));
    form.prime = [&] {
        auto j = recordOf<rec::JNL_S>(journal);
        // A code of 0 means that the caller put no supplier in the buffer, and the session's
        // current supplier is used instead. With 17 in the buffer, 17 wins whatever the session
        // holds.
        j.CODE = supplier != 0 ? supplier : ctx.session.SUPPLIER_CODE;
        setRecord(journal, j);
    };
    form.validate = [&] {
        if (!required(form, ctx.prompter, number, "Journal Error", "Enter the journal number")) return false;
        if (!required(form, ctx.prompter, date, "Date Error", "Enter the date")) return false;
        // The session gets the invoice number before the posting is called, and keeps it even if
        // the posting is then refused.
        ctx.session.INVOICE_NO = recordOf<rec::JNL_S>(journal).INVNO.str();
        auto posted = addSupplierJournal(ctx.db, ctx.session, journal);
        if (!posted.ok()) showRefusal(ctx.prompter, journal.def(), request, posted);
        return posted.ok();
    };
    // Set without testing the request, unlike in the invoice and payment forms, because changes
    // and deletes are refused above. The posting in validate has stored the journal already.
    form.save = [] { return store::Status::success(); };
    return form.run();
}

Response Update_Age_S(WindowContext& ctx, store::FileBase& ageing, Request request) {
    UpdateForm form(ageing, request, ctx.prompter, "Supplier Ageing", ctx.parent);
    form.setHistory(ctx.history);
    form.refuse(Request::Insert);
    form.refuse(Request::Delete);
    form.addTab("General");
    std::vector<EntryBinding*> parts;
    for (const auto& [prompt, field] : std::vector<std::pair<QString, const char*>>{{"Balance B/F", "BALBF"},
                                                                                  {"Current", "CURRENT"},
                                                                                  {"30 Days", "P30"},
                                                                                  {"60 Days", "P60"},
                                                                                  {"90 Days", "P90"},
                                                                                  {"90 Plus", "P90PLUS"}})
        parts.push_back(form.addEntry(prompt, field, 2));
    auto* total = form.addEntry("Total", "TOTAL", 2);
    // The total follows the six parts whenever one of them is left after a change; a total
    // typed by hand stands until then.
    for (auto* part : parts) {
        // The lambda copies the vector of pointers, since the local one is not meant to be relied
        // on by a handler. The total's own entry is not connected, so setting it does not start
        // another round.
        QObject::connect(part->entry(), &QLineEdit::editingFinished, &form, [part, parts, total] {
            if (!part->entry()->isModified() || part->entry()->isReadOnly()) return;
            std::int64_t sum = 0;
            // Adding whole cents avoids the drift of binary fractions: 10.10 and 20.20 become 1010
            // + 2020 = 3030, shown as 30.30.
            for (auto* p : parts) sum += cents(p->numberSoFar());
            total->entry()->setText(QString::number(static_cast<double>(sum) / 100.0, 'f', 2));
            // Marks the change as dealt with. Without this, leaving the same entry again untouched
            // would add up the parts once more and overwrite a total typed by hand.
            part->entry()->setModified(false);
        });
    }
    return form.run();
}

// Shows one statement row. Inserts and changes are refused here, while a delete is not, so the
// entries serve for reading the row.
Response Update_StstS(WindowContext& ctx, store::FileBase& statement, Request request) {
    UpdateForm form(statement, request, ctx.prompter, "Supplier Statement", ctx.parent);
    form.setHistory(ctx.history);
    form.refuse(Request::Insert);
    form.refuse(Request::Change);
    form.addTab("General");
    form.addEntry("Invoice No", "INVNO");
    form.addEntry("Journal No", "JNLNO", 0);
    form.addDate("Date", "DATE");
    form.addEntry("Bal BF", "BALBF", 2);
    form.addEntry("Credit", "CREDIT", 2);
    form.addEntry("Debit", "DEBIT", 2);
    form.addEntry("Balance", "BALANCE", 2);
    return form.run();
}

}  // namespace tova::stock::ui
