// "Browse the Stock file", opened to choose a unit for an invoice line or from the menu, shows
// every column of its units and of their movements whole on the smallest screen the branches
// work on: no horizontal scroll bar, no title cut to "Bra...".

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <string>

#include "core/ui_support.h"
#include "platform/prompter.h"
#include "stock/ui/stock_windows.h"
#include "stock_fixture.h"
#include "support/smallest_screen.h"
#include "ui/browse_window.h"
#include "ui/list_columns.h"
#include "ui/ranged_list.h"

namespace tova::stock::testing {
namespace {

using core::testing::app;
using core::testing::whenModal;
using tova::ui::BrowseWindow;
using tova::ui::Request;

// Fills the store with three units whose texts are long, so that columns sized too small show up
// as cut.
class StockBrowseWidth : public StockStoreTest {
protected:
    void SetUp() override {
        // The base SetUp opens the database, so it has to run before the File objects below are
        // made on *db.
        StockStoreTest::SetUp();
        app();
        store::File<rec::STOCK> units(*db);
        store::File<rec::STKHIS> history(*db);
        // Makes units LOUNG1001 to LOUNG1003 with one movement each. Both records are cleared on
        // each pass so that no value carries over from the unit before.
        for (int n = 1; n <= 3; ++n) {
            units.clear();
            units.rec.CODE = "LOUNG";
            units.rec.NUMBER = 1000 + n;
            units.rec.DESCRIP = "Three piece lounge suite, leather, chocolate brown";
            units.rec.DEPART = "Furniture";
            units.rec.BRANCH = "001";
            units.rec.SHNAME = "Mthatha Central";
            units.rec.STOCKCODE = "LOUNG" + std::to_string(1000 + n);
            units.rec.COST = 12499.99;
            units.rec.SELL = 18999.00;
            ASSERT_TRUE(units.add());
            history.clear();
            // The movement carries the stock code of the unit just added, which is what ties it to
            // that unit in the movement list.
            history.rec.STOCKCODE = units.rec.STOCKCODE.view();
            history.rec.BRANCH = "001";
            history.rec.SHNAME = "Mthatha Central";
            history.rec.DATE = ymd(2026, 12, 1);
            history.rec.REMARKS = "Purchase DFW-0001";
            ASSERT_TRUE(history.add());
        }
    }

    // What keeps a list's columns from showing whole, or nothing.
    static std::string cutColumns(QTableView* list) {
        // A maximum above zero means the columns together are wider than the visible part of the
        // list.
        if (list->horizontalScrollBar()->maximum() > 0)
            return "a horizontal scroll bar of " + std::to_string(list->horizontalScrollBar()->maximum()) + " px";
        // A list can avoid the scroll bar by squeezing its columns, so each actual width is also
        // compared with the width columnWidths gives for it. The first column found narrower is
        // reported by its title.
        const auto given = tova::ui::columnWidths(*list);
        for (int c = 0; c < list->model()->columnCount(); ++c)
            if (list->columnWidth(c) < given[static_cast<std::size_t>(c)])
                return "column " + list->model()->headerData(c, Qt::Horizontal).toString().toStdString() + " narrowed to " +
                       std::to_string(list->columnWidth(c)) + " px of " + std::to_string(given[static_cast<std::size_t>(c)]);
        return {};
    }

    ScriptedPrompter prompter;
};

TEST_F(StockBrowseWidth, EveryColumnWholeOnTheSmallestScreen) {
    // The widths below mean something on a screen of this size only, so the test stops here if the
    // platform was started with another one.
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1366, 740));
    struct Case {
        const char* what;
        Request request;
    };
    const Case cases[] = {{"from an invoice line's \"...\"", Request::Select}, {"from the menu", Request::None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core::ui::WindowContext wc{*db, session, prompter};
        store::File<rec::STOCK> units(*db);
        units.clear();
        // The record names the middle unit before the browse opens, yet the list is still expected
        // to hold three rows.
        units.rec.STOCKCODE = "LOUNG1002";
        bool seen = false;
        // Set up before Browse_Stock is called, because that call returns after the window has
        // been closed and the checks have to run while it is open.
        whenModal([&](QWidget* w) {
            auto* list = qobject_cast<BrowseWindow*>(w);
            // An unexpected window is closed so that the call can return. seen then stays false
            // and fails the test afterwards.
            if (!list) {
                w->close();
                return;
            }
            seen = true;
            // Lets pending layout and resize events run first, so that the final widths are
            // measured.
            QCoreApplication::processEvents();
            EXPECT_EQ(list->model().rowCount(), 3);
            EXPECT_EQ(cutColumns(list->list()), "") << "units";
            if (auto* movements = list->findChild<tova::ui::RangedList*>("Movement")) {
                // Three movements are stored, but the list shows the one that belongs to the
                // current unit.
                EXPECT_EQ(movements->list()->model()->rowCount(), 1);
                EXPECT_EQ(cutColumns(movements->list()), "") << "movements";
            } else {
                ADD_FAILURE() << "no movement list";
            }
            // With a window frame it still lies on the screen.
            EXPECT_LE(w->width() + 10, 1366);
            list->closeList();
        });
        stock::ui::Browse_Stock(wc, units, c.request);
        // Without this check a browse that never opened would pass, since the expectations above
        // sit inside the callback.
        EXPECT_TRUE(seen);
    }
}

}  // namespace
}  // namespace tova::stock::testing
