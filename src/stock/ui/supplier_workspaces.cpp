// The two supplier workspaces: the supplier list with child lists ranged to the supplier
// highlighted (and, for purchases, the invoice lines ranged to the invoice highlighted).

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cstring>
#include <optional>

#include "dictionary/records.h"
#include "stock/record_buffer.h"
#include "stock/stock_units.h"
#include "stock/ui/stock_windows.h"
#include "ui/ranged_list.h"
#include "ui/window_files.h"

namespace tova::stock::ui {

using tova::ui::BrowseColumn;
using tova::ui::RangedList;
using tova::ui::RangedListDef;

namespace {

// The supplier list both workspaces open on.
RangedList* supplierList(WindowContext& ctx, store::FileBase& suppliers, std::vector<BrowseColumn> columns,
                         QWidget* window) {
    // The lambda keeps a reference to ctx, so pass a context that lasts as long as the list can
    // open its form. The list is a child of the window, which deletes it.
    RangedListDef def;
    def.key = "BY_NAME";
    def.tabCaption = "By Name";
    def.locator = "Name";
    def.message = "Browsing the Supplier file";
    def.columns = std::move(columns);
    def.form = [&ctx](Request r, store::FileBase& row) { return Update_Supplier(ctx, row, r); };
    auto* list = new RangedList(suppliers, std::move(def), window);
    list->setObjectName("Suppliers");
    return list;
}

// The highlighted supplier, when there is one.
std::optional<rec::SUPPLIER> highlighted(const RangedList& list) {
    const auto* row = list.current();
    if (!row) return std::nullopt;
    rec::SUPPLIER s;
    // The row carries the record as raw bytes, and nothing here checks which file they came from.
    // Pass only a list over the supplier file, or the bytes would be read as the wrong record.
    std::memcpy(static_cast<void*>(&s), row->record.data(), sizeof s);
    return s;
}

// Ranges `child` (a list over file R keyed by a CODE field) to the highlighted supplier.
template <class R>
void rangeToSupplier(RangedList& child, const RangedList& suppliers) {
    // With supplier 17 highlighted, the range record is cleared and given CODE 17, and the child
    // list is ranged on it. With no supplier the child is emptied, so it does not go on showing
    // rows of the one before. Clearing first matters because the record is a plain local and its
    // other fields would otherwise be unset.
    auto s = highlighted(suppliers);
    if (!s) {
        child.showEmpty();
        return;
    }
    R r;
    R::def().clear(&r);
    r.CODE = s->CODE;
    child.setRange(&r);
}

// The frame both workspaces share. It is built in steps: construct it, add the supplier list to
// the layout, add the child lists to the tabs, then call finish(), which puts the tabs and the
// Close button underneath. Calling finish() earlier would place the tabs above the supplier list.
class Workspace : public QDialog {
public:
    explicit Workspace(WindowContext& ctx, const QString& name)
        : QDialog(ctx.parent), suppliers(ctx.db) {
        setWindowTitle("Browse the Supplier file");
        setObjectName(name);
        layout = new QVBoxLayout(this);
        tabs = new QTabWidget(this);
    }
    void finish() {
        layout->addWidget(tabs, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* close = new QPushButton("&Close", this);
        close->setToolTip("Close Window");
        // Push buttons in a dialog are auto-default unless told otherwise, so pressing Enter in a
        // list could set off Close and shut the workspace.
        close->setAutoDefault(false);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        resize(760, 640);
    }
    // Sets the current supplier globals from the highlighted supplier.
    void makeCurrent(Session& session, const RangedList& list) {
        // With nothing highlighted the session keeps the supplier it had. The invoice and payment
        // forms read these two values for their opening record, so this has to run before such a
        // form opens for an insert.
        if (auto s = highlighted(list)) {
            session.SUPPLIER_CODE = s->CODE;
            session.PARTY_NAME = s->NAME.str();
        }
    }

    store::File<rec::SUPPLIER> suppliers;
    QVBoxLayout* layout;
    QTabWidget* tabs;
};

}  // namespace

// Control runs down a chain: the supplier highlighted sets the range of invoices and payments, and
// the invoice highlighted sets the range of lines. Forms get their supplier or invoice through the
// link functions, which fill the row buffer, and through session values set just before a form
// opens.
void Browse_Supplier(WindowContext& ctx) {
    // The four files are opened before any window is built; if that does not succeed, the
    // workspace is not shown at all.
    if (!tova::ui::openWindowFiles(ctx.db, ctx.prompter,
                                   {&rec::SUPPLIER::def(), &rec::INVH_S::def(), &rec::INVD_S::def(), &rec::PAYS::def()}))
        return;
    Workspace window(ctx, "Browse_Supplier");
    // The same context with the workspace as parent, so the forms open over this window and not
    // over the caller's. The form lambdas below hold a reference to it, which lasts until exec()
    // has returned.
    WindowContext inner{ctx.db, ctx.session, ctx.prompter, ctx.history, &window};
    auto* suppliers = supplierList(inner, window.suppliers,
                                   {{"NAME", "Name"},
                                    {"CONTACT_PERSON", "Contact Person"},
                                    {"CONT_1", "Cont 1"},
                                    {"CONT_2", "Cont 2"},
                                    {"CODE", "Code", Qt::AlignRight}},
                                   &window);
    window.layout->addWidget(suppliers, 1);

    store::File<rec::INVH_S> headerFile(ctx.db);
    store::File<rec::PAYS> paymentFile(ctx.db);
    store::File<rec::INVD_S> lineFile(ctx.db);

    RangedListDef headerDef;
    headerDef.caption = "Invoice Header";
    headerDef.key = "BY_CODE";
    headerDef.columns = {{"DATE", "Date", Qt::AlignLeft, "d06"},
                         {"INVNO", "Inv No"},
                         {"INV_TOT", "Amount", Qt::AlignRight},
                         {"INV_VAT", "VAT", Qt::AlignRight}};
    headerDef.form = [&inner](Request r, store::FileBase& row) { return Update_InvH_S(inner, row, r); };
    // Puts the highlighted supplier's code into the buffer of an invoice row and leaves its other
    // fields alone. With no supplier highlighted the row is not touched.
    headerDef.link = [suppliers](store::FileBase& row) {
        if (auto s = highlighted(*suppliers)) {
            auto h = recordOf<rec::INVH_S>(row);
            h.CODE = s->CODE;
            setRecord(row, h);
        }
    };
    // A new invoice or payment is for the highlighted supplier; a change or delete leaves
    // the current supplier as it was.
    auto currentOnInsert = [&window, &ctx, suppliers](Request r) {
        if (r == Request::Insert) window.makeCurrent(ctx.session, *suppliers);
    };
    headerDef.beforeForm = currentOnInsert;
    auto* headers = new RangedList(headerFile, std::move(headerDef), &window);

    RangedListDef lineDef;
    lineDef.caption = "Invoice Detail";
    lineDef.key = "BY_INVNO";
    lineDef.columns = {{"QTY", "Qty", Qt::AlignRight},
                       {"STOCKCODE", "Stock Code"},
                       {"DESCRIP", "Description"},
                       {"COST", "Cost", Qt::AlignRight},
                       {"VAT", "VAT", Qt::AlignRight},
                       {"CODE", "Stock Code"}};
    lineDef.form = [&inner](Request r, store::FileBase& row) { return Update_InvD_S(inner, row, r); };
    // Update_InvD_S reads the invoice number from the buffer as it starts, so it depends on this
    // link to know which invoice the line belongs to. The cast relies on the headers list being
    // over the INVH_S file.
    lineDef.link = [headers](store::FileBase& row) {
        if (const auto* h = headers->current()) {
            auto l = recordOf<rec::INVD_S>(row);
            l.INVNO = reinterpret_cast<const rec::INVH_S*>(h->record.data())->INVNO.view();
            setRecord(row, l);
        }
    };
    // Every call of the line form starts from the highest unit number in stock.
    lineDef.beforeForm = [&ctx](Request) {
        std::int32_t highest = 0;
        // The line form proposes this number plus one: with 250 the highest in stock, 251 is
        // offered. If the read does not succeed, the session keeps its earlier number and the
        // proposal follows from that.
        if (highestUnitNumber(ctx.db, highest)) ctx.session.LAST_STOCK_NO = highest;
    };
    auto* lines = new RangedList(lineFile, std::move(lineDef), &window);

    RangedListDef paymentDef;
    paymentDef.caption = "Make Payment";
    paymentDef.key = "BY_CODE";
    paymentDef.columns = {{"DATE", "Date", Qt::AlignLeft, "d06"},
                          {"AMOUNT", "Amount", Qt::AlignRight},
                          {"CODE", "Code", Qt::AlignRight}};
    paymentDef.form = [&inner](Request r, store::FileBase& row) { return Update_PayS(inner, row, r); };
    // Gives the row the same supplier code that the list is ranged by, so the payment belongs to
    // the supplier on show.
    paymentDef.link = [suppliers](store::FileBase& row) {
        if (auto s = highlighted(*suppliers)) {
            auto p = recordOf<rec::PAYS>(row);
            p.CODE = s->CODE;
            setRecord(row, p);
        }
    };
    paymentDef.beforeForm = currentOnInsert;
    auto* payments = new RangedList(paymentFile, std::move(paymentDef), &window);

    // The invoices and the highlighted invoice's lines side by side: under the supplier list
    // each has the height for a handful of rows, one above the other neither would.
    auto* invoicePage = new QWidget(&window);
    auto* invoiceLayout = new QHBoxLayout(invoicePage);
    // The stretch factors 2 and 3 share out the width, about two fifths to the invoices and three
    // fifths to the lines, which have more columns to show.
    invoiceLayout->addWidget(headers, 2);
    invoiceLayout->addWidget(lines, 3);
    window.tabs->addTab(invoicePage, "Invoice Header");
    window.tabs->addTab(payments, "Make Payment");
    window.finish();

    // The lines are not ranged here: they hang on the headers' own signal below. The lambda copies
    // the list pointers, and naming the window as context ends the connection when the window
    // goes.
    QObject::connect(suppliers, &RangedList::currentChanged, &window, [=] {
        rangeToSupplier<rec::INVH_S>(*headers, *suppliers);
        rangeToSupplier<rec::PAYS>(*payments, *suppliers);
    });
    QObject::connect(headers, &RangedList::currentChanged, &window, [=] {
        const auto* h = headers->current();
        // No invoice is highlighted, for instance when the supplier has none. The lines are
        // emptied so that those of the invoice shown before do not stay beside an empty list.
        if (!h) {
            lines->showEmpty();
            return;
        }
        rec::INVD_S l;
        // Clears the record before its one key field is set, for the same reason as in
        // rangeToSupplier: the local starts with no defined contents.
        rec::INVD_S::def().clear(&l);
        l.INVNO = reinterpret_cast<const rec::INVH_S*>(h->record.data())->INVNO.view();
        lines->setRange(&l);
    });
    // Filled only after the connections are made, so that a change of highlight on loading reaches
    // the handlers. The two calls that follow range the children directly, so the opening state
    // does not depend on that signal.
    suppliers->showWhole();
    rangeToSupplier<rec::INVH_S>(*headers, *suppliers);
    rangeToSupplier<rec::PAYS>(*payments, *suppliers);
    suppliers->list()->setFocus();
    // Blocks until the window is closed. The lambdas above refer to locals of this function, so
    // nothing may return before this call does.
    window.exec();
}

// Here the three child lists hang directly on the supplier highlighted, with no second level. The
// journal is the one list whose form takes new rows; the ageing and statement forms refuse
// inserts, and those lists are read again after the journals change.
void Browse_Supplier_Acc(WindowContext& ctx) {
    if (!tova::ui::openWindowFiles(ctx.db, ctx.prompter,
                                   {&rec::SUPPLIER::def(), &rec::JNL_S::def(), &rec::AGES_S::def(), &rec::STATS::def()}))
        return;
    Workspace window(ctx, "Browse_Supplier_Acc");
    WindowContext inner{ctx.db, ctx.session, ctx.prompter, ctx.history, &window};
    auto* suppliers = supplierList(inner, window.suppliers,
                                   {{"NAME", "Name"},
                                    {"CONTACT_PERSON", "Contact Person"},
                                    {"CONT_1", "Contact"},
                                    {"CONT_2", "Contact"},
                                    {"CODE", "Code", Qt::AlignRight}},
                                   &window);
    window.layout->addWidget(suppliers, 1);

    store::File<rec::JNL_S> journalFile(ctx.db);
    store::File<rec::AGES_S> ageingFile(ctx.db);
    store::File<rec::STATS> statementFile(ctx.db);

    RangedListDef journalDef;
    journalDef.caption = "Journal";
    journalDef.key = "BY_CODE";
    journalDef.columns = {{"JNLNO", "Jnl No", Qt::AlignRight},
                          {"INVNO", "Inv No"},
                          {"DATE", "Date", Qt::AlignLeft, "d06"},
                          {"TOTAL", "Amount", Qt::AlignRight},
                          {"VAT", "VAT", Qt::AlignRight},
                          {"REMARKS", "Remarks"},
                          {"CODE", "Code", Qt::AlignRight}};
    journalDef.form = [&inner](Request r, store::FileBase& row) { return Update_JournalS(inner, row, r); };
    // Update_JournalS takes the supplier from this buffer first and turns to the session only when
    // the code is 0, so the link decides whose journal it is.
    journalDef.link = [suppliers](store::FileBase& row) {
        if (auto s = highlighted(*suppliers)) {
            auto j = recordOf<rec::JNL_S>(row);
            j.CODE = s->CODE;
            setRecord(row, j);
        }
    };
    // Sets the session's supplier as well, for an insert. It serves the journal form as a fallback
    // and is in place when addSupplierJournal is given the session.
    journalDef.beforeForm = [&](Request r) {
        if (r == Request::Insert) window.makeCurrent(ctx.session, *suppliers);
    };
    auto* journals = new RangedList(journalFile, std::move(journalDef), &window);

    // No link or beforeForm is set for this list, because Update_Age_S refuses inserts and so no
    // new row needs a supplier put into it. The statement list below goes without them for the
    // same reason.
    RangedListDef ageingDef;
    ageingDef.caption = "Ageing";
    ageingDef.key = "BY_CODE";
    ageingDef.columns = {{"CURRENT", "Current", Qt::AlignRight}, {"P30", "30 Days", Qt::AlignRight},
                         {"P60", "60 Days", Qt::AlignRight},     {"P90", "90 Days", Qt::AlignRight},
                         {"P90PLUS", "90 Plus", Qt::AlignRight}, {"TOTAL", "Total", Qt::AlignRight},
                         {"CODE", "Code", Qt::AlignRight}};
    ageingDef.form = [&inner](Request r, store::FileBase& row) { return Update_Age_S(inner, row, r); };
    auto* ageing = new RangedList(ageingFile, std::move(ageingDef), &window);

    RangedListDef statementDef;
    statementDef.caption = "Statement";
    statementDef.key = "BY_CODE";
    statementDef.columns = {{"DATE", "Date", Qt::AlignLeft, "d06"},  {"INVNO", "Inv No"},
                            {"JNLNO", "Jnl No", Qt::AlignRight},    {"BALBF", "Bal BF", Qt::AlignRight},
                            {"DEBIT", "Debit", Qt::AlignRight},     {"CREDIT", "Credit", Qt::AlignRight},
                            {"BALANCE", "Balance", Qt::AlignRight}, {"CODE", "Code", Qt::AlignRight}};
    statementDef.form = [&inner](Request r, store::FileBase& row) { return Update_StstS(inner, row, r); };
    auto* statement = new RangedList(statementFile, std::move(statementDef), &window);

    window.tabs->addTab(journals, "Journal");
    window.tabs->addTab(ageing, "Ageing");
    window.tabs->addTab(statement, "Statement");
    window.finish();

    // Kept in a variable because it is used twice, as the handler for a change of supplier and as
    // a direct call for the opening state. It copies the pointers, so the connection does not
    // depend on this local.
    auto rangeAll = [=] {
        rangeToSupplier<rec::JNL_S>(*journals, *suppliers);
        rangeToSupplier<rec::AGES_S>(*ageing, *suppliers);
        rangeToSupplier<rec::STATS>(*statement, *suppliers);
    };
    QObject::connect(suppliers, &RangedList::currentChanged, &window, rangeAll);
    // A journal changes the ageing row and the statement: they are read again.
    QObject::connect(journals, &RangedList::currentChanged, &window, [=] {
        // The supplier is the same and only the contents may differ, so the lists are asked to
        // reload and are not given a new range.
        ageing->reload();
        statement->reload();
    });
    // The order matters as in the purchases workspace: connect first, fill the supplier list,
    // range the children once directly, then give the supplier list the focus so that the arrow
    // keys work at once.
    suppliers->showWhole();
    rangeAll();
    suppliers->list()->setFocus();
    window.exec();
}

}  // namespace tova::stock::ui
