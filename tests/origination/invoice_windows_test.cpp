// Client invoicing's workspace driven offscreen: a header and a line through their forms,
// Print Invoice with its copy, the locks afterwards, and the "Inactive" filter.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/ui_support.h"
#include "dictionary/money.h"
#include "origination/loan_store_fixture.h"
#include "origination/ui/invoice_windows.h"
#include "platform/prompter.h"
#include "ui/browse_window.h"
#include "ui/field_binding.h"
#include "ui/ranged_list.h"
#include "ui/update_form.h"

namespace tova::origination {
namespace {

using tova::ui::BrowseWindow;
using tova::ui::EntryBinding;
using tova::ui::RangedList;
using tova::ui::UpdateForm;

// Calls `action` with the modal window once one other than `under` is up.
void whenModal(std::function<void(QWidget*)> action, QWidget* under = nullptr) {
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(action));
    // The function holds a pointer to itself so it can queue its next try. Setting it to nullptr
    // once it is done breaks that circle and frees it.
    auto poll = std::make_shared<std::function<void()>>();
    // Gives up quietly after 20000 tries. The action is then not run, and the test shows it
    // through whatever the action should have done.
    auto tries = std::make_shared<int>(0);
    *poll = [shared, poll, under, tries] {
        // While a nested form is awaited, the window that opens it is still the active modal one.
        // Passing it as `under` stops the action from being run on the wrong window.
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != under) {
            (*shared)(w);
            *poll = nullptr;
        } else if (++*tries < 20000) {
            // A zero timer returns to the event loop between tries, which gives the awaited window
            // the chance to open.
            QTimer::singleShot(0, [poll] {
                if (*poll) (*poll)();
            });
        } else {
            *poll = nullptr;
        }
    };
    // Only queues the first try and returns. Callers rely on this: they call whenModal first and
    // then the call that opens the window, which blocks until the window closes.
    QTimer::singleShot(0, [poll] {
        if (*poll) (*poll)();
    });
}

// The cast is unchecked, so `field` must name a field of this form that is bound to an entry box.
QLineEdit* entry(UpdateForm* form, const char* field) {
    return static_cast<EntryBinding*>(form->binding(field))->entry();
}

// Clears the box and types like a user. Typing alone does not emit editingFinished, so a caller
// that needs the form to react to the new value emits it afterwards.
void retype(QLineEdit* e, const QString& text) {
    e->selectAll();
    e->del();
    QTest::keyClicks(e, text);
}

// Adds a second, inactive client next to the base fixture's own, so the filter has something to
// hide, and one bed at 500.00 in branch "001" to invoice.
class InvoiceWindows : public testing::LoanStoreTest {
protected:
    void SetUp() override {
        // Qt needs its application object before any widget is created.
        core::testing::app();
        LoanStoreTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(addBranchConfig());
        ASSERT_NO_FATAL_FAILURE(addBranch("001", "Branch One"));
        ASSERT_NO_FATAL_FAILURE(addStockUnit("BED1", "Bed", 500, "001", "Branch One"));
        store::File<rec::CLIENT> c(*db);
        c.clear();
        c.rec.CLIENT_ID = "0010000002";
        c.rec.SURNAME = "Zulu";
        c.rec.INACTIVE = 1;
        ASSERT_TRUE(c.addNumbered(rec::CLIENT::Key::BY_NUMBER));
    }
    ScriptedPrompter prompter;
};

TEST_F(InvoiceWindows, AnInvoiceIsBuiltPrintedAndLocked) {
    core::ui::WindowContext wc{*db, session, prompter};
    whenModal([&](QWidget* w) {
        // A failed ASSERT leaves only this lambda, with the window still open and the test
        // blocked. The timer closes it after 20 seconds, and being tied to `w` it lapses if the
        // window goes first.
        QTimer::singleShot(20000, w, [w] { w->close(); });  // never hang the suite
        auto* list = qobject_cast<BrowseWindow*>(w);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->windowTitle(), "Browse Clients for Invoicing");
        auto* headers = w->findChild<RangedList*>("InvoiceHeaders");
        auto* lines = w->findChild<RangedList*>("InvoiceLines");
        auto* inactive = w->findChild<QCheckBox*>("Show_Inactive");
        ASSERT_TRUE(headers && lines && inactive);
        EXPECT_EQ(list->model().rowCount(), 1) << "the inactive client is left out";
        inactive->setChecked(true);
        EXPECT_EQ(list->model().rowCount(), 2);
        inactive->setChecked(false);
        // With the filter off again the one active client is row 0, and the new header takes its
        // number and name from that row.
        list->setCurrentRow(0);

        // The header: today's date, the client's number and name.
        whenModal(
            [&](QWidget* f) {
                auto* form = qobject_cast<UpdateForm*>(f);
                ASSERT_TRUE(form);
                EXPECT_EQ(form->windowTitle(), "Record Will Be Added");
                EXPECT_EQ(entry(form, "CLIENT_ID")->text().trimmed(), "0010000001");
                EXPECT_EQ(entry(form, "NAME")->text().trimmed(), "Mokoena");
                EXPECT_EQ(entry(form, "DATE")->text(), "10/03/2025");
                retype(entry(form, "INVNO"), "INV1");
                form->okButton()->click();
            },
            w);
        // Blocks until the handler queued above has pressed OK, so the new row can be checked on
        // the next line.
        headers->insertRow();
        ASSERT_EQ(headers->text(0, 0), "INV1");

        // A line: the stock code brings the unit's description, price and VAT.
        whenModal(
            [&](QWidget* f) {
                auto* form = qobject_cast<UpdateForm*>(f);
                ASSERT_TRUE(form);
                EXPECT_EQ(entry(form, "INVNO")->text().trimmed(), "INV1");
                EXPECT_EQ(entry(form, "QTY")->text().trimmed(), "1");
                // A line stands for one unit of stock, so its quantity is fixed at 1.
                EXPECT_TRUE(entry(form, "QTY")->isReadOnly());
                retype(entry(form, "STOCK_CODE"), "BED1");
                // Sent by hand because the focus never leaves the box; this is what makes the form
                // look the unit up.
                emit entry(form, "STOCK_CODE")->editingFinished();
                EXPECT_EQ(entry(form, "DESCRIP")->text().trimmed(), "Bed");
                EXPECT_EQ(entry(form, "SELL")->text().trimmed(), "500.00");
                // 500.00 x 15 / 115 = 65.22, the VAT contained in the price.
                EXPECT_EQ(entry(form, "VAT")->text().trimmed(), "65.22");
                // A price typed with a decimal comma stands, and its VAT follows it.
                retype(entry(form, "SELL"), "480,50");
                emit entry(form, "SELL")->editingFinished();
                // 480.50 x 15 / 115 = 62.67, which also shows the decimal comma was read as
                // 480.50.
                EXPECT_EQ(entry(form, "VAT")->text().trimmed(), "62.67");
                form->okButton()->click();
            },
            w);
        lines->insertRow();
        ASSERT_EQ(lines->text(0, 0), "BED1");

        // Print Invoice posts and previews; the preview is closed.
        whenModal([](QWidget* preview) { preview->close(); }, w);
        w->findChild<QPushButton*>("?PRINT_INVOICE")->click();
        // The total appears in the list only through the posting, so this also shows that the row
        // was refreshed.
        EXPECT_EQ(headers->text(0, 2).trimmed(), "480.50");

        // Now every line button and the header's change are refused.
        prompter.shown.clear();
        // No handler is queued for these two calls: a locked invoice answers with a message and
        // opens no form.
        lines->insertRow();
        headers->changeRow();
        EXPECT_EQ(prompter.texts(), (std::vector<std::string>{
                                        "You cannot ADD anymore items: This Invoice has already been processed",
                                        "Change Error: This Invoice has been processed"}));
        // Ends the modal call below, so the test can go on to check the store.
        w->close();
    });
    ui::InvoicingWindows windows;
    // Blocks until the window closes; the whole session above runs inside this call.
    ui::Browse_Client_Invoice(wc, windows);

    const auto units = allRows<rec::STOCK>();
    ASSERT_EQ(units.size(), 1u);
    // The line's save moved the unit out of the branch, and printing then blanked its branch code.
    EXPECT_EQ(units[0].BRANCH.str(), "");
    EXPECT_EQ(units[0].SHNAME.str(), "Sold");
    const auto sales = allRows<rec::TRANSACT>();
    ASSERT_EQ(sales.size(), 1u);
    // The price typed on the line is posted, not the unit's own 500.00.
    EXPECT_EQ(cents(sales[0].CREDIT), 48050);
}

}  // namespace
}  // namespace tova::origination
