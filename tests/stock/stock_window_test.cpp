// The supplier workspaces and the stock windows driven offscreen: each main path once.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/ui_support.h"
#include "dictionary/money.h"
#include "platform/prompter.h"
#include "stock/stock_units.h"
#include "stock/supplier_documents.h"
#include "stock/ui/stock_windows.h"
#include "stock_fixture.h"
#include "ui/browse_window.h"
#include "ui/field_binding.h"
#include "ui/ranged_list.h"
#include "ui/update_form.h"

namespace tova::stock::testing {
namespace {

using core::testing::app;
using core::testing::whenModal;
using tova::ui::BrowseWindow;
using tova::ui::EntryBinding;
using tova::ui::RangedList;
using tova::ui::Request;
using tova::ui::Response;
using tova::ui::UpdateForm;

// The form must have a binding for the field and it must be an EntryBinding, because the cast does
// not check. The form keeps ownership of the entry.
QLineEdit* entry(UpdateForm* form, const char* field) {
    return static_cast<EntryBinding*>(form->binding(field))->entry();
}

// Clears the entry and types real key events, so what the entry does on each key takes part. The
// entry is not left, so work tied to leaving it does not run yet.
void retype(QLineEdit* e, const QString& text) {
    e->selectAll();
    e->del();
    QTest::keyClicks(e, text);
}

// Types into an entry and leaves it, as the user does with Tab.
void typeAndLeave(QLineEdit* e, const QString& text) {
    retype(e, text);
    // Sent by hand, since typing offscreen does not move the focus. Without it the values that
    // follow from the entry, such as VAT or a description, would not be worked out.
    emit e->editingFinished();
}

// Calls `action` with the modal window of type W once one is the active modal window (a
// list opened over a form, say, rather than the form itself).
template <class W>
void whenModalIs(std::function<void(W*)> action) {
    // Shared, because whenModalIs returns long before the timers run and its own locals are gone
    // by then.
    auto shared = std::make_shared<std::function<void(W*)>>(std::move(action));
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [shared, poll, tries] {
        // A modal window of another type does not match the cast, so polling goes on until the
        // wanted one is on top.
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            (*shared)(w);
            *poll = nullptr;
        } else if (++*tries < 20000) {
            // Each try is a new timer, which lets the event loop open and paint windows in
            // between. After 20000 tries it gives up without a failure, so a test that must know
            // whether the window came sets a flag in its action.
            QTimer::singleShot(0, [poll] {
                if (*poll) (*poll)();
            });
        } else {
            *poll = nullptr;
        }
    };
    // Even the first look waits for the event loop, so the caller can arm this and then do what
    // opens the window.
    QTimer::singleShot(0, [poll] {
        if (*poll) (*poll)();
    });
}

// Never hang the suite on a window a test failed to close.
void guard(QWidget* w) {
    // The window is also the timer's context, so the call is dropped if the window is destroyed
    // within the five seconds.
    QTimer::singleShot(5000, w, [w] { w->close(); });
}

// Adds branches 001 and 002, which the forms look up by code to fill in the branch name, and a
// prompter whose recorded messages the tests read back.
class StockWindows : public StockStoreTest {
protected:
    void SetUp() override {
        StockStoreTest::SetUp();
        app();
        store::File<rec::BRANCH> b(*db);
        b.clear();
        b.rec.BRANCH_ID = "001";
        b.rec.SHORTNAME = "Main Street";
        ASSERT_TRUE(b.add());
        // Clears the first branch out of the record before the second is filled in.
        b.clear();
        b.rec.BRANCH_ID = "002";
        b.rec.SHORTNAME = "Station Road";
        ASSERT_TRUE(b.add());
    }
    // Goes through addSupplier, which gives the supplier its code; the caller gets that code back.
    std::int32_t addSupplierNamed(const std::string& name) {
        store::File<rec::SUPPLIER> s(*db);
        s.clear();
        s.rec.NAME = name;
        EXPECT_TRUE(addSupplier(*db, s));
        return s.rec.CODE;
    }

    ScriptedPrompter prompter;
};

// One callback drives the whole workspace while Browse_Supplier is running. Inside it, each form's
// callback is set up just before the request that opens the form, and the request returns once the
// form has closed.
TEST_F(StockWindows, PurchasesSupplierInvoiceLineAndPayment) {
    // Rebind the context: the fixture's database is open now.
    core::ui::WindowContext wc{*db, session, prompter};
    {
        store::File<rec::STKMAS> m(*db);
        m.clear();
        m.rec.CODE = "TV";
        m.rec.DESCRIP = "Hisense 55in television";
        m.rec.SELL = 6999;
        m.rec.DEPART = "Electrical";
        ASSERT_TRUE(m.add());
        store::File<rec::STOCK> u(*db);
        u.clear();
        u.rec.CODE = "TV";
        // The highest number in use is 57, so the invoice line further down is offered 58.
        u.rec.NUMBER = 57;
        ASSERT_TRUE(u.add());
    }
    // The base fixture sets a supplier; here the workspace has to start without one.
    session.SUPPLIER_CODE = 0;
    session.PARTY_NAME.clear();

    whenModal([&](QWidget* w) {
        // Comes first, because a failed ASSERT below leaves this callback alone and not the
        // window's modal loop. The guard then closes the window.
        guard(w);
        auto* suppliers = w->findChild<RangedList*>("Suppliers");
        auto* headers = w->findChild<RangedList*>("Invoice Header");
        auto* lines = w->findChild<RangedList*>("Invoice Detail");
        auto* payments = w->findChild<RangedList*>("Make Payment");
        // findChild gives null for a name it doesn't find, so the lists are checked before use.
        ASSERT_TRUE(suppliers && headers && lines && payments);
        EXPECT_FALSE(headers->insertButton()->isEnabled());   // no supplier yet

        // A new supplier.
        whenModal([&](QWidget* f) {
            auto* form = qobject_cast<UpdateForm*>(f);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->windowTitle(), "Record Will Be Added");
            retype(entry(form, "NAME"), "Hisense Distributors");
            retype(entry(form, "CONTACT_PERSON"), "T Nkosi");
            form->okButton()->click();
        });
        suppliers->insertRow();
        // The form has closed by now, so the new supplier must already show in the list. Column 4
        // holds its code, 1.
        ASSERT_EQ(suppliers->text(0, 0), "Hisense Distributors");
        EXPECT_EQ(suppliers->text(0, 4), "1");
        EXPECT_TRUE(headers->insertButton()->isEnabled());

        // Its invoice: the VAT follows the total; posted on OK.
        whenModal([&](QWidget* f) {
            auto* form = qobject_cast<UpdateForm*>(f);
            ASSERT_TRUE(form);
            EXPECT_EQ(entry(form, "NAME")->text().trimmed(), "Hisense Distributors");
            // OK with a missing number must leave the form open, which lets the same callback go
            // on and complete it.
            form->okButton()->click();   // no invoice number yet
            EXPECT_EQ(prompter.texts().back(), "Invoice Error: Enter the invoice number");
            ASSERT_TRUE(form->isVisible());
            retype(entry(form, "INVNO"), "HD-1001");
            // Leaving the total works out the VAT inside it: 115.00 x 15 / 115 = 15.00.
            typeAndLeave(entry(form, "INV_TOT"), "115.00");
            EXPECT_EQ(entry(form, "INV_VAT")->text().trimmed(), "15.00");
            form->okButton()->click();
        });
        headers->insertRow();
        ASSERT_EQ(headers->text(0, 1), "HD-1001");

        // The same invoice number again: refused, the form stays open, nothing posted.
        whenModal([&](QWidget* f) {
            auto* form = qobject_cast<UpdateForm*>(f);
            ASSERT_TRUE(form);
            retype(entry(form, "INVNO"), "HD-1001");
            typeAndLeave(entry(form, "INV_TOT"), "50.00");
            form->okButton()->click();
            EXPECT_EQ(prompter.shown.back().message.title, "Duplicate Key Error");
            EXPECT_TRUE(form->isVisible());
            // The refused form is still open, and insertRow would not return until it is closed.
            form->cancelButton()->click();
        });
        headers->insertRow();
        // The session has followed the supplier being worked on, though it started at 0.
        EXPECT_EQ(session.SUPPLIER_CODE, 1);
        EXPECT_EQ(session.PARTY_NAME, "Hisense Distributors");

        // A line of that invoice: unit 58 proposed, the master item taken from its code.
        whenModal([&](QWidget* f) {
            auto* form = qobject_cast<UpdateForm*>(f);
            ASSERT_TRUE(form);
            EXPECT_EQ(entry(form, "INVNO")->text().trimmed(), "HD-1001");
            EXPECT_EQ(entry(form, "NUMBER")->text().trimmed(), "58");
            // Leaving the code reads the master item for the description and joins the code to the
            // proposed number, giving TV58.
            typeAndLeave(entry(form, "CODE"), "TV");
            EXPECT_EQ(entry(form, "DESCRIP")->text().trimmed(), "Hisense 55in television");
            EXPECT_EQ(entry(form, "STOCKCODE")->text().trimmed(), "TV58");
            typeAndLeave(entry(form, "COST"), "230,00");   // a decimal comma, as clerks type it
            // 230.00 x 15 / 115 = 30.00, which also shows that the comma was read as a decimal
            // sign and not dropped.
            EXPECT_EQ(entry(form, "VAT")->text().trimmed(), "30.00");
            // Found by its object name, unlike the record fields, which are reached through the
            // form's bindings.
            typeAndLeave(form->findChild<QLineEdit*>("LOC:BRANCH"), "002");
            EXPECT_EQ(form->findChild<QLabel*>("LOC:BRANCH_name")->text(), "Station Road");
            form->okButton()->click();
        });
        lines->insertRow();
        EXPECT_EQ(lines->text(0, 1), "TV58");

        // A payment: zero refused, then 100.00 posted.
        whenModal([&](QWidget* f) {
            auto* form = qobject_cast<UpdateForm*>(f);
            ASSERT_TRUE(form);
            EXPECT_EQ(form->objectName(), "Supplier Payment");
            // Nothing has been typed into the amount yet, so it counts as zero.
            form->okButton()->click();
            EXPECT_EQ(prompter.texts().back(), "Amount Error: Amount cannot be ZERO");
            ASSERT_TRUE(form->isVisible());
            retype(entry(form, "AMOUNT"), "1,000");   // a thousands group: refused, naming the field
            form->okButton()->click();
            EXPECT_NE(prompter.texts().back().find(": Amount: \"1,000\" is not a valid amount."), std::string::npos)
                << prompter.texts().back();
            ASSERT_TRUE(form->isVisible());
            // A comma with two digits after it is read as a decimal: this pays 100.00, while 1,000
            // above was refused.
            retype(entry(form, "AMOUNT"), "100,00");
            form->okButton()->click();
        });
        payments->insertRow();
        EXPECT_EQ(payments->text(0, 1), "100.00");
        // Ends the modal loop so that Browse_Supplier returns and the stored rows can be checked.
        w->close();
    });
    stock::ui::Browse_Supplier(wc);

    // In cents: the invoice of 11500 less the payment of 10000 leaves 1500 in current. The refused
    // invoice of 50.00 has left no trace.
    EXPECT_EQ(ageing(1), (AgeingCents{0, 1500, 0, 0, 0, 0, 1500}));
    const auto units = allRows<rec::STOCK>();
    // The unit added at the start and the one made by the invoice line.
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[1].STOCKCODE.str(), "TV58");
    EXPECT_EQ(units[1].BRANCH.str(), "002");
    EXPECT_EQ(units[1].SHNAME.str(), "Station Road");
    // No selling price was typed on the line; it came from the master item.
    EXPECT_TRUE(sameCents(units[1].SELL, 6999));
    // One row for the invoice and one for the payment. The invoice line adds none, and the same
    // holds for the transactions below.
    EXPECT_EQ(statement(1).size(), 2u);
    EXPECT_EQ(countOf<rec::TRANSACT>(), 2);
}

// Two suppliers are used to show that the workspace acts on the selected row and not on the
// supplier left in the session.
TEST_F(StockWindows, AccountsJournalAgeingAndRefusals) {
    core::ui::WindowContext wc{*db, session, prompter};
    const auto a = addSupplierNamed("Defy Appliances");
    const auto b = addSupplierNamed("Russell Hobbs");
    {
        store::File<rec::INVH_S> h(*db);
        h.clear();
        h.rec.INVNO = "R-77";
        h.rec.CODE = b;
        h.rec.DATE = ymd(2026, 12, 1);
        h.rec.INV_TOT = 40;
        // Set before posting, so that the session names the supplier the invoice is for.
        session.PARTY_NAME = "Russell Hobbs";
        ASSERT_TRUE(addSupplierInvoice(*db, session, h).ok());
    }
    // Points the session at the other supplier on purpose. A journal that took its supplier from
    // here would land on the wrong account.
    session.SUPPLIER_CODE = a;   // worked on supplier A before
    session.PARTY_NAME = "Defy Appliances";

    whenModal([&](QWidget* w) {
        guard(w);
        auto* suppliers = w->findChild<RangedList*>("Suppliers");
        auto* journals = w->findChild<RangedList*>("Journal");
        auto* ageingList = w->findChild<RangedList*>("Ageing");
        auto* statementList = w->findChild<RangedList*>("Statement");
        ASSERT_TRUE(suppliers && journals && ageingList && statementList);
        ASSERT_EQ(suppliers->text(1, 0), "Russell Hobbs");
        // Selecting the second supplier has to refill the ageing list, which then shows the 40.00
        // of the posted invoice.
        suppliers->setCurrentRow(1);
        EXPECT_EQ(ageingList->text(0, 5), "40.00");

        // A journal for B: an unknown invoice number opens the picker, closed keeps it.
        whenModal([&](QWidget* f) {
            auto* form = qobject_cast<UpdateForm*>(f);
            ASSERT_TRUE(form);
            retype(entry(form, "JNLNO"), "5");
            // Armed before the entry is left, because leaving it opens the picker. The form is
            // itself modal, so the wait has to be for a BrowseWindow.
            whenModalIs<BrowseWindow>([](BrowseWindow* picker) {
                EXPECT_EQ(picker->windowTitle(), "Supplier Invoice Header");
                picker->closeList();
            });
            typeAndLeave(entry(form, "INVNO"), "NOPE");
            EXPECT_EQ(entry(form, "INVNO")->text().trimmed(), "NOPE");
            // A number that exists is accepted on leaving and replaces the unknown one.
            typeAndLeave(entry(form, "INVNO"), "R-77");
            // OK is refused for the missing date first, and the form stays open to be completed.
            form->okButton()->click();   // no date
            EXPECT_EQ(prompter.texts().back(), "Date Error: Enter the date");
            retype(entry(form, "DATE"), "13/12/2026");
            retype(entry(form, "CREDIT"), "40.00");
            form->okButton()->click();
        });
        journals->insertRow();
        // Posting the journal has moved the session from the first supplier to the selected one,
        // together with the invoice number that was accepted.
        EXPECT_EQ(session.SUPPLIER_CODE, b);
        EXPECT_EQ(session.INVOICE_NO, "R-77");
        // The credit of 40.00 settles the invoice of 40.00. The second statement row, written by
        // the journal, ends at 0.00 as well.
        EXPECT_EQ(ageingList->text(0, 5), "0.00");
        EXPECT_EQ(statementList->text(1, 6), "0.00");

        // Refused requests.
        journals->changeRow();
        EXPECT_EQ(prompter.texts().back(), "Invalid Request: This form cannot be used to update a record");
        ageingList->insertRow();
        EXPECT_EQ(prompter.texts().back(), "Invalid Request: This form cannot be used to insert a record");
        statementList->changeRow();
        EXPECT_EQ(prompter.texts().back(), "Invalid Request: This form cannot be used to update a record");

        // The ageing row by hand: the total follows the parts.
        whenModal([&](QWidget* f) {
            auto* form = qobject_cast<UpdateForm*>(f);
            ASSERT_TRUE(form);
            retype(entry(form, "BALBF"), "10.00");
            retype(entry(form, "CURRENT"), "20.00");
            // Leaving this one entry adds up the parts, including the two retyped before it: 10.00
            // + 20.00 + 50.00 = 80.00.
            typeAndLeave(entry(form, "P30"), "50.00");
            EXPECT_EQ(entry(form, "TOTAL")->text().trimmed(), "80.00");
            form->okButton()->click();
        });
        ageingList->changeRow();
        EXPECT_EQ(ageingList->text(0, 5), "80.00");
        w->close();
    });
    stock::ui::Browse_Supplier_Acc(wc);

    const auto tra = allRows<rec::TRANSACT>();
    // The invoice and the journal. Changing the ageing row by hand has written no transaction.
    ASSERT_EQ(tra.size(), 2u);
    EXPECT_EQ(tra[1].CLIENT_ID.str(), std::to_string(b));
    EXPECT_EQ(tra[1].REMARKS.str(), "JNL Russell Hobbs");
    // The amounts typed by hand, now in cents, have replaced the row that the journal had brought
    // to zero.
    EXPECT_EQ(ageing(b), (AgeingCents{1000, 2000, 5000, 0, 0, 0, 8000}));
}

// Follows one unit through a transfer, then adds a master item and a department. All of it runs on
// one context, with forms opened both from a list and directly.
TEST_F(StockWindows, StockTransferMasterAndDepartments) {
    core::ui::WindowContext wc{*db, session, prompter};
    tova::ui::FieldHistory history;
    // The context holds a pointer to the history, so the history has to live as long as the
    // context is used.
    wc.history = &history;
    {
        store::File<rec::DEPAT> d(*db);
        d.clear();
        d.rec.NAME = "Electrical";
        ASSERT_TRUE(d.add());
        store::File<rec::STKMAS> m(*db);
        m.clear();
        m.rec.CODE = "TV";
        ASSERT_TRUE(m.add());
        store::File<rec::STOCK> u(*db);
        u.clear();
        u.rec.CODE = "TV";
        u.rec.NUMBER = 9;
        u.rec.BRANCH = "001";
        u.rec.SHNAME = "Main Street";
        // Added through addStockUnit and not straight to the file, because the test expects a
        // "Purchased" movement to be there.
        ASSERT_TRUE(addStockUnit(*db, session, u));
    }

    // The unit moves to branch 002: one "Transferred" movement, shown at once.
    store::File<rec::STOCK> units(*db);
    whenModal([&](QWidget* w) {
        guard(w);
        // The cast is unchecked: Browse_Stock is the call that opens this window, and it opens a
        // BrowseWindow.
        auto* list = static_cast<BrowseWindow*>(w);
        auto* movements = w->findChild<RangedList*>("Movement");
        ASSERT_TRUE(movements);
        EXPECT_EQ(movements->text(0, 2), "Purchased");
        whenModal([&](QWidget* f) {
            auto* form = qobject_cast<UpdateForm*>(f);
            ASSERT_TRUE(form);
            // Leaving the branch looks it up and fills in its short name, which the transfer
            // movement then carries.
            typeAndLeave(entry(form, "BRANCH"), "002");
            EXPECT_EQ(entry(form, "SHNAME")->text().trimmed(), "Station Road");
            form->okButton()->click();
        });
        list->changeRow();
        // The list is read without reopening the window, so the new movement must have been loaded
        // when the form closed.
        EXPECT_EQ(movements->text(1, 2), "Transferred");
        EXPECT_EQ(movements->text(1, 1), "Station Road");
        // Again without a change of branch: nothing added.
        whenModal([](QWidget* f) { qobject_cast<UpdateForm*>(f)->okButton()->click(); });
        list->changeRow();
        // Row 2 would be the third movement. An empty text here means there is none, and the count
        // after the window closes confirms it in the file.
        EXPECT_EQ(movements->text(2, 2), "");
        list->closeList();
    });
    stock::ui::Browse_Stock(wc, units, Request::None);
    EXPECT_EQ(countOf<rec::STKHIS>(), 2);

    // A department typed in other letter case opens the department list; cancelled, the
    // form stays on the entry with the typed value.
    store::File<rec::STKMAS> master(*db);
    whenModal([&](QWidget* f) {
        guard(f);
        auto* form = qobject_cast<UpdateForm*>(f);
        ASSERT_TRUE(form);
        retype(entry(form, "CODE"), "TV");
        // The picker's action sets this while the entry is being left, so it can be checked
        // straight afterwards. It stays false if no list came up.
        bool listed = false;
        whenModalIs<BrowseWindow>([&](BrowseWindow* l) {
            listed = l->windowTitle() == "Department";
            l->closeList();
        });
        // The lookup is exact about letter case, so "electrical" does not match the stored
        // "Electrical".
        typeAndLeave(entry(form, "DEPART"), "electrical");
        EXPECT_TRUE(listed);
        EXPECT_EQ(entry(form, "DEPART")->text().trimmed(), "electrical");
        // Not left this time: OK has to check the entry itself and accept the exact name.
        retype(entry(form, "DEPART"), "Electrical");
        form->okButton()->click();
    });
    EXPECT_EQ(stock::ui::Update_StkMas(wc, master, Request::Insert), Response::Completed);
    // The first TV item was stored without a department, so the new one is the second row.
    EXPECT_EQ(allRows<rec::STKMAS>().at(1).DEPART.str(), "Electrical");
    // Two items share the code TV: both stored, both listed.
    whenModal([&](QWidget* w) {
        guard(w);
        auto* list = static_cast<BrowseWindow*>(w);
        EXPECT_EQ(list->model().text(0, 0), "TV");
        EXPECT_EQ(list->model().text(1, 0), "TV");
        list->closeList();
    });
    stock::ui::Browse_Stock_Master(wc, master, Request::None);

    // Departments: the same name twice is refused, other letter case is another one.
    store::File<rec::DEPAT> departments(*db);
    // The form is opened directly and not from a list, so its answer comes back as the Response
    // checked below.
    whenModal([&](QWidget* f) {
        guard(f);
        auto* form = qobject_cast<UpdateForm*>(f);
        // Stored at the start of the test, so the key refuses it and the form must stay open for
        // another name.
        retype(entry(form, "NAME"), "Electrical");
        form->okButton()->click();
        EXPECT_EQ(prompter.shown.back().message.title, "Duplicate Key Error");
        EXPECT_TRUE(form->isVisible());
        retype(entry(form, "NAME"), "ELECTRICAL");
        form->okButton()->click();
    });
    EXPECT_EQ(stock::ui::Update_Department(wc, departments, Request::Insert), Response::Completed);
    // The first "Electrical" and "ELECTRICAL"; the refused attempt has added nothing.
    EXPECT_EQ(countOf<rec::DEPAT>(), 2);
}

}  // namespace
}  // namespace tova::stock::testing
