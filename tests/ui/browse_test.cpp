/*
 * Runs the browse window offscreen logic against real stores and checks the rows it shows, the row
 * it highlights and how many rows it reads. A large audit store is built once and shared by the
 * LargeBrowseTest cases; as they only read it, they can run in any order. There the expected
 * answer comes from sorting an in-memory copy, and a window is compared with a slice of that by
 * row number. The BrowseWithForm cases use small stores of their own, since they insert, change
 * and delete rows through a modal form driven by a script.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "dictionary/records.h"
#include "store/file.h"
#include "ui/browse_window.h"
#include "ui/field_binding.h"
#include "ui/update_form.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

using rec::AUDIT;
using rec::BRANCH;

// A large audit file: client ids in a scrambled order, dates with hundreds of rows each,
// and every tenth row marked "DEL" (left out of the list). DESCRIP holds the row's number.
constexpr int kRows = 100000;

// What the tests keep of an added row: the two key values the tabs sort by, and the number that
// identifies the row in comparisons.
struct Expected {
    std::string client;
    std::int32_t date;
    int number;
};

// The store and the two expected lists are static because adding 100000 rows for each test would
// be slow. A test that wrote to the store would put it out of step with the lists for the tests
// after it.
class LargeBrowseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The application object has to exist before a test creates a widget.
        testing::app();
        store_ = new testing::TempStore;
        store::File<AUDIT> audit(store_->db());
        // One transaction spans the whole load, so the rows are committed together at the end.
        store::Transaction frame(store_->db());
        ASSERT_TRUE(frame.ok());
        for (int i = 0; i < kRows; ++i) {
            audit.clear();
            char id[16];
            // 48271 shares no factor with 100000, so the ids are a permutation of C0000000 to
            // C0099999 and none repeats. The product reaches about 4.8 billion, hence long long.
            // Its last digit equals that of i, so the "DEL" rows are exactly the ids ending in 3.
            std::snprintf(id, sizeof id, "C%07d", static_cast<int>((static_cast<long long>(i) * 48271) % kRows));
            audit.rec.CLIENT_ID = id;
            // 7919 shares no factor with 400, so each of the 400 dates gets 250 rows. The "DEL"
            // rows fall together here: i = 3 gives 23757 % 400 = 157, and the dates whose offset
            // ends in 7 have no row to show.
            audit.rec.DATE = 80000 + (i * 7919) % 400;
            audit.rec.DESCRIP = std::to_string(i);
            audit.rec.C_AFTER = i % 10 == 3 ? "DEL" : "1";
            ASSERT_TRUE(audit.add());
            if (i % 10 != 3) shown_.push_back({id, audit.rec.DATE, i});
            // Rows marked "DEL" go in as well, so that the index of an entry equals its row
            // number; lookups by number depend on it.
            byNumber_.push_back({id, audit.rec.DATE, i});
        }
        ASSERT_TRUE(frame.commit());
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
        // The lists are static and only ever appended to, so a repeated run in the same process
        // would otherwise start with the old rows.
        shown_.clear();
        byNumber_.clear();
    }

    // The rows the list must show, in the order of a tab (rows with equal key values in the
    // order they were added).
    static std::vector<int> order(int tab) {
        auto rows = shown_;
        // The sort must be stable: 250 rows share a date, and an unstable sort could put them in
        // another order than the one they were added in.
        std::stable_sort(rows.begin(), rows.end(), [tab](const Expected& a, const Expected& b) {
            return tab == 0 ? a.client < b.client : a.date < b.date;
        });
        std::vector<int> numbers;
        for (const auto& r : rows) numbers.push_back(r.number);
        return numbers;
    }

    // Tab 0 is by client and tab 1 by date, the same numbering order() uses. The filter here must
    // match the rows kept out of shown_, or the slices will not agree with the window.
    BrowseDef def() {
        BrowseDef s;
        s.title = "Browse the Audit file";
        s.message = "Browsing the Audit file";
        s.columns = {{"CLIENT_ID", "Client"},
                     {"DATE", "Date", Qt::AlignLeft, "d06"},
                     {"DESCRIP", "Description"}};
        s.tabs = {{"By Client", "BY_CLIENTID", "Client"}, {"By Date", "BY_DATE", "Date"}};
        s.filter = leaveOut(AUDIT::def(), "C_AFTER", "DEL");
        return s;
    }

    // The window writes a chosen row to the buffer, so callers declare the buffer first and it
    // outlives the window. Events are processed after show() so that the layout is settled before
    // a test asks for the capacity.
    std::unique_ptr<BrowseWindow> open(store::FileBase& buffer, Request request) {
        auto w = std::make_unique<BrowseWindow>(buffer, def(), request);
        EXPECT_TRUE(w->start());
        w->show();
        QApplication::processEvents();
        return w;
    }

    // The row numbers in the list's window.
    static std::vector<int> window(BrowseWindow& w) {
        std::vector<int> numbers;
        // DESCRIP was filled with the row's number, which identifies a row even where key values
        // are equal.
        for (const auto& row : w.rows().rows())
            numbers.push_back(std::stoi(dict::fieldText(AUDIT::def(), row.record.data(), AUDIT::def().fieldIndex("DESCRIP"))));
        return numbers;
    }
    static std::vector<int> slice(const std::vector<int>& all, std::size_t from, std::size_t n) {
        // Both ends are clamped, so a slice that starts or runs past the end comes back short or
        // empty instead of reading outside the vector.
        from = std::min(from, all.size());
        return {all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(std::min(all.size(), from + n))};
    }
    // currentRow() counts from the top of the window, not of the file. With no current row, a
    // negative value becomes a huge index and at() throws, which fails the test.
    static int highlighted(BrowseWindow& w) { return window(w).at(static_cast<std::size_t>(w.currentRow())); }

    static testing::TempStore* store_;
    static std::vector<Expected> shown_;     // the rows the list shows, in the order they were added
    static std::vector<Expected> byNumber_;  // every row, by its number
};

testing::TempStore* LargeBrowseTest::store_ = nullptr;
std::vector<Expected> LargeBrowseTest::shown_;
std::vector<Expected> LargeBrowseTest::byNumber_;

TEST_F(LargeBrowseTest, KeysMoveThroughEachOrderReadingOnlyWhatIsShown) {
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab == 0 ? "by client" : "by date");
        const std::vector<int> all = order(tab);
        const std::size_t m = all.size();
        store::File<AUDIT> buffer(store_->db());
        auto w = open(buffer, Request::None);
        w->selectTab(tab);
        // Changing tabs keeps the highlighted row, so the start of the new order has to be asked
        // for.
        w->toFirst();
        const auto cap = static_cast<std::size_t>(w->rows().capacity());
        ASSERT_GE(cap, 5u);
        EXPECT_EQ(w->model().rowCount(), static_cast<int>(cap));
        EXPECT_EQ(window(*w), slice(all, 0, cap));
        if (tab == 1) EXPECT_EQ(w->model().text(0, 1), "09/01/2020");  // day 80000 through "d06"
        auto* list = w->list();

        // The steps are cumulative: each one starts from the window and highlight the one before
        // it left, so adding or moving a step changes the numbers after it.
        struct Step {
            const char* name;
            std::function<void()> act;
            std::size_t first;   // index in `all` of the window's first row
            std::size_t current; // index in `all` of the highlighted row
        };
        // With a capacity of 10, three pages down give window 30 and highlight 30. Of the 12
        // arrows, 9 bring the highlight to the bottom row, 39, and 3 scroll, giving window 33 and
        // highlight 42. Paging keeps the highlight's place in the window: from the end, 89999, a
        // page up gives 89989.
        const Step steps[] = {
            {"three pages down", [&] { for (int i = 0; i < 3; ++i) QTest::keyClick(list, Qt::Key_PageDown); }, 3 * cap, 3 * cap},
            {"arrows past the bottom", [&] { for (std::size_t i = 0; i < cap + 2; ++i) QTest::keyClick(list, Qt::Key_Down); }, 3 * cap + 3, 4 * cap + 2},
            {"arrow up inside the window", [&] { QTest::keyClick(list, Qt::Key_Up); }, 3 * cap + 3, 4 * cap + 1},
            {"end", [&] { QTest::keyClick(list, Qt::Key_End); }, m - cap, m - 1},
            {"page up from the end", [&] { QTest::keyClick(list, Qt::Key_PageUp); }, m - 2 * cap, m - cap - 1},
            {"page down back to the end", [&] { QTest::keyClick(list, Qt::Key_PageDown); QTest::keyClick(list, Qt::Key_PageDown); }, m - cap, m - 1},
            {"home", [&] { QTest::keyClick(list, Qt::Key_Home); }, 0, 0},
            {"page up at the start stays", [&] { QTest::keyClick(list, Qt::Key_PageUp); }, 0, 0},
            {"wheel down two notches", [&] {
                 // An angle delta of 240 is two notches of 120. The list is expected to move three
                 // rows a notch, with the highlight staying on the top row of the window.
                 QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -240), Qt::NoButton,
                                   Qt::NoModifier, Qt::NoScrollPhase, false);
                 QApplication::sendEvent(list->viewport(), &wheel);
             }, 6, 6},
        };
        // The counter already includes the rows read by opening and by changing tabs, so the steps
        // are measured as a difference.
        const std::int64_t before = w->rows().rowsRead();
        for (const auto& s : steps) {
            SCOPED_TRACE(s.name);
            s.act();
            EXPECT_EQ(window(*w), slice(all, s.first, cap));
            EXPECT_EQ(highlighted(*w), all[s.current]);
        }
        // Every move read about what it showed: nothing near the whole file.
        EXPECT_LT(w->rows().rowsRead() - before, static_cast<std::int64_t>(40 * cap));
    }
}

TEST_F(LargeBrowseTest, OpeningAndJumpingToTheEndReadAFewPagesOnly) {
    store::File<AUDIT> buffer(store_->db());
    auto w = open(buffer, Request::None);
    const auto cap = w->rows().capacity();
    QTest::keyClick(w->list(), Qt::Key_End);
    EXPECT_TRUE(w->rows().atEnd());
    // The bar must agree with the rows: its thumb sits at the very end, not at an estimated place
    // near it.
    EXPECT_EQ(w->scrollBar()->value(), w->scrollBar()->maximum());
    // Opening and the jump each read a window (a tenth more for the "DEL" rows stepped
    // over) and a row to sit on.
    EXPECT_LE(w->rows().rowsRead(), static_cast<std::int64_t>(4 * cap + 8));
}

TEST_F(LargeBrowseTest, SwitchingTabsKeepsTheHighlightedRow) {
    store::File<AUDIT> buffer(store_->db());
    auto w = open(buffer, Request::None);
    // Moves to the second row of the second page, so that a list which merely restarted at its top
    // after the switch would fail.
    QTest::keyClick(w->list(), Qt::Key_PageDown);
    QTest::keyClick(w->list(), Qt::Key_Down);
    int row = highlighted(*w);
    w->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(w->locator()->isVisible(), true);
    // Some 250 rows share the date, so finding the date alone is not enough: the very same row
    // must be highlighted.
    EXPECT_EQ(highlighted(*w), row);
    auto dates = order(1);
    // Where in the window the kept row lands is left open. The test only asks that the window is
    // an unbroken run of the date order, starting wherever its first row is.
    auto at = std::find(dates.begin(), dates.end(), window(*w).front());
    EXPECT_EQ(slice(dates, static_cast<std::size_t>(at - dates.begin()), window(*w).size()), window(*w));
}

// Choosing a key's tab is choosing to look a row up by that key: the keys typed next go to
// the tab's locator.
TEST_F(LargeBrowseTest, ChoosingATabPutsTheFocusInItsLocator) {
    store::File<AUDIT> buffer(store_->db());
    auto w = open(buffer, Request::None);
    w->activateWindow();
    // Qt reports a focus widget only for the active window, so the checks below would fail without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 2000));
    w->tabBar()->setCurrentIndex(1);
    ASSERT_EQ(QApplication::focusWidget(), w->locator());
    // The keys go to whatever has the focus, not to the locator by name. The picture puts the day
    // first: 80000 is 9 January 2020, and 11 May is 22 + 29 + 31 + 30 + 11 = 123 days later,
    // 80123.
    QTest::keyClicks(QApplication::focusWidget(), "11/05/2020");
    auto dates = order(1);
    auto found = std::find_if(dates.begin(), dates.end(),
                              [](int n) { return byNumber_[static_cast<std::size_t>(n)].date >= 80123; });
    ASSERT_NE(found, dates.end());
    EXPECT_EQ(highlighted(*w), *found);
}

TEST_F(LargeBrowseTest, LocatorMovesToTheFirstMatchingRow) {
    struct Case {
        int tab;
        const char* typed;
        std::function<bool(const Expected&)> atOrAfter;
    };
    // "C00500" sorts just before "C0050000", so a partial id finds the first row that begins with
    // it. "C1" sorts after the last id, "C0099999", so no row matches.
    const Case cases[] = {
        {0, "C00500", [](const Expected& e) { return e.client >= "C00500"; }},
        {0, "C0099998", [](const Expected& e) { return e.client >= "C0099998"; }},
        {0, "C1", [](const Expected&) { return false; }},  // after the last: the list shows the end
        {1, "11/05/2020", [](const Expected& e) { return e.date >= 80123; }},  // the date column's picture makes a date locator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        store::File<AUDIT> buffer(store_->db());
        auto w = open(buffer, Request::None);
        w->tabBar()->setCurrentIndex(c.tab);
        QTest::keyClicks(w->locator(), c.typed);
        auto all = order(c.tab);
        // Finds the expected row by a plain scan of the sorted copy, independent of the keys the
        // list uses. Reaching the end of it means that no row is at or after the typed value.
        std::size_t i = 0;
        while (i < all.size() && !c.atOrAfter(byNumber_[static_cast<std::size_t>(all[i])])) ++i;
        const auto cap = static_cast<std::size_t>(w->rows().capacity());
        if (i == all.size()) {
            EXPECT_EQ(window(*w), slice(all, all.size() - cap, cap));
        } else {
            // The row found is highlighted; near the end the window shows the rows before it too.
            EXPECT_EQ(highlighted(*w), all[i]);
            // "C0099998" is at index 89998 of 90000. With a capacity of 20 the window cannot start
            // there without running short, so it starts at 89980.
            EXPECT_EQ(window(*w), slice(all, std::min(i, all.size() - cap), cap));
        }
    }
}

TEST_F(LargeBrowseTest, ScrollBarThumbPlacesTheWindowByKeyValues) {
    store::File<AUDIT> buffer(store_->db());
    auto w = open(buffer, Request::None);
    auto all = order(0);
    auto* bar = w->scrollBar();
    EXPECT_EQ(bar->value(), 0);
    bar->setSliderPosition(bar->maximum() / 2);  // a drag to the middle
    auto at = static_cast<double>(std::find(all.begin(), all.end(), window(*w).front()) - all.begin()) / all.size();
    // The thumb's place is worked out from key values, not by counting rows, so it is only near
    // the middle. The ids are evenly spread, which makes half the key span about half the rows;
    // 0.05 allows 4500 rows either way.
    EXPECT_NEAR(at, 0.5, 0.05);
    EXPECT_EQ(slice(all, std::find(all.begin(), all.end(), window(*w).front()) - all.begin(), window(*w).size()), window(*w));
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(window(*w).back(), all.back());
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // A page up from the end moves the last row shown back by one capacity: with 20 rows, from
    // index 89999 to 89979.
    EXPECT_EQ(window(*w).back(), all[all.size() - 1 - static_cast<std::size_t>(w->rows().capacity())]);
    // One page is a tiny share of 90000 rows, so the thumb must hardly move from the end.
    EXPECT_GT(bar->value(), bar->maximum() * 99 / 100);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(window(*w).front(), all.front());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(LargeBrowseTest, SelectModeLeavesTheChosenRowInTheCallersBuffer) {
    struct Case {
        const char* name;
        bool choose;
        Response response;
    };
    // Both cases move the highlight in the same way and differ only in the button that closes the
    // window.
    for (const Case& c : {Case{"select", true, Response::Completed}, Case{"close", false, Response::Cancelled}}) {
        SCOPED_TRACE(c.name);
        store::File<AUDIT> buffer(store_->db());
        buffer.rec.CLIENT_ID = "C0012345";  // the caller's value: the list starts there
        auto w = open(buffer, Request::Select);
        EXPECT_TRUE(w->selectButton()->isVisible());
        auto all = order(0);
        auto first = std::find_if(all.begin(), all.end(),
                                  [](int n) { return byNumber_[static_cast<std::size_t>(n)].client >= "C0012345"; });
        EXPECT_EQ(highlighted(*w), *first);
        QTest::keyClick(w->list(), Qt::Key_Down);
        QTest::keyClick(w->list(), Qt::Key_Down);
        // Copied before the click, because the window closes on it. From C0012345 two rows down is
        // C0012347, as neither step meets an id ending in 3.
        const BrowseRows::Row chosen = *w->current();
        (c.choose ? w->selectButton() : w->closeButton())->click();
        EXPECT_EQ(w->response(), c.response);
        EXPECT_FALSE(w->isVisible());
        if (c.choose) {
            EXPECT_EQ(buffer.rec.DESCRIP, std::to_string(*(first + 2)));
            EXPECT_EQ(buffer.rowId(), chosen.rowId);  // read, so that a put reaches it
        } else {
            EXPECT_EQ(buffer.rec.CLIENT_ID, "C0012345");
            // Moving through the list must not touch the caller's buffer: after a cancel it has
            // its own value and still no row read into it.
            EXPECT_FALSE(buffer.hasRow());
        }
    }
}

// The list with its real form: insert, change and delete go through the form by the
// request convention, and the list shows the outcome.
TEST(BrowseWithForm, InsertChangeDeleteThroughTheForm) {
    testing::app();
    testing::TempStore store;
    ScriptedPrompter prompter;
    store::File<BRANCH> seed(store.db());
    for (const char* id : {"001", "002", "003"}) {
        seed.clear();
        seed.rec.BRANCH_ID = id;
        seed.rec.SHORTNAME = std::string("Branch ") + id;
        ASSERT_TRUE(seed.add());
    }
    std::vector<std::pair<Request, std::string>> calls;  // request and the row in the buffer
    // Holds the script for the next form. The callback below captures it by reference, so
    // assigning a new one before a key or click is enough.
    std::function<void(UpdateForm&)> drive;
    BrowseDef def;
    def.title = "Browse the Branch file";
    def.columns = {{"BRANCH_ID", "Branch Code", Qt::AlignCenter}, {"SHORTNAME", "Name"}};
    def.tabs = {{"By Branch ID", "BY_BRANCHID", "Branch ID"}};
    def.form = [&](Request r, store::FileBase& row) {
        calls.emplace_back(r, dict::fieldText(row.def(), row.saveBuffer().data(), 0));
        UpdateForm form(row, r, prompter, "Form Branch");
        form.addEntry("Branch ID", "BRANCH_ID");
        form.addEntry("Name", "SHORTNAME");
        // Must be set up before run(), which does not return until the form is done; the script
        // then acts on the form from inside that call.
        auto watch = testing::whenModal([&](QWidget* w) { drive(*static_cast<UpdateForm*>(w)); });
        return form.run();
    };
    store::File<BRANCH> buffer(store.db());
    BrowseWindow list(buffer, def, Request::None);
    ASSERT_TRUE(list.start());
    list.show();
    EXPECT_FALSE(list.selectButton()->isVisible());
    // Reads the name from the highlighted row of the list, so it checks both the place of the
    // highlight and the refreshed text.
    auto name = [&] { return list.model().text(list.currentRow(), 1).toStdString(); };
    auto entry = [](UpdateForm& f, const char* field) { return static_cast<EntryBinding*>(f.binding(field))->entry(); };

    // Insert, first refused as a duplicate (the form stays open), then cancelled.
    drive = [&](UpdateForm& f) {
        EXPECT_EQ(f.windowTitle(), "Record Will Be Added");
        QTest::keyClicks(entry(f, "BRANCH_ID"), "001");
        f.okButton()->click();
        EXPECT_TRUE(f.isVisible());
        f.cancelButton()->click();
    };
    QTest::keyClick(list.list(), Qt::Key_Insert);
    // Comparing the whole list of prompts also shows that cancelling, with "001" already typed,
    // asked nothing more.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{
                                    "Duplicate Key Error: Adding this record creates a duplicate entry for the key: "
                                    "Bra:By_BranchID"});
    EXPECT_EQ(list.model().rowCount(), 3);

    // Insert that saves: the new row is highlighted.
    drive = [&](UpdateForm& f) {
        QTest::keyClicks(entry(f, "BRANCH_ID"), "004");
        QTest::keyClicks(entry(f, "SHORTNAME"), "Butterworth");
        f.okButton()->click();
    };
    list.insertButton()->click();
    EXPECT_EQ(list.model().rowCount(), 4);
    EXPECT_EQ(name(), "Butterworth");

    // Change: the form gets the highlighted row in the buffer.
    drive = [&](UpdateForm& f) {
        EXPECT_EQ(f.windowTitle(), "Record Will Be Changed");
        // The highlight is still on the row just inserted, so that is the row the form receives.
        EXPECT_EQ(entry(f, "BRANCH_ID")->text(), "004");
        // Selected first so that the typing replaces the old name instead of adding to it.
        entry(f, "SHORTNAME")->selectAll();
        QTest::keyClicks(entry(f, "SHORTNAME"), "Renamed");
        f.okButton()->click();
    };
    QTest::keyClick(list.list(), Qt::Key_Return);
    EXPECT_EQ(calls.back(), std::make_pair(Request::Change, std::string("004")));
    EXPECT_EQ(name(), "Renamed");

    // Delete the first row: confirmed, no window, the row leaves the list.
    prompter.answer(1);
    QTest::keyClick(list.list(), Qt::Key_Home);
    QTest::keyClick(list.list(), Qt::Key_Delete);
    EXPECT_EQ(calls.back(), std::make_pair(Request::Delete, std::string("001")));
    EXPECT_EQ(prompter.texts().back(), "Confirm Delete: Are you sure you want to delete the highlighted record?");
    std::vector<QString> ids;
    for (int i = 0; i < list.model().rowCount(); ++i) ids.push_back(list.model().text(i, 0));
    EXPECT_EQ(ids, (std::vector<QString>{"002", "003", "004"}));
    list.closeButton()->click();
    // Closing a list opened without a request counts as completed, whereas closing one opened to
    // select is a cancel.
    EXPECT_EQ(list.response(), Response::Completed);
}

TEST(BrowseWithForm, ButtonsOfferedByRequest) {
    testing::app();
    testing::TempStore store;
    struct Case {
        Request request;
        bool select, edit;
    };
    for (const Case& c : {Case{Request::None, false, true}, Case{Request::Select, true, true},
                          Case{Request::View, false, false}}) {
        store::File<BRANCH> buffer(store.db());
        BrowseDef def;
        def.columns = {{"BRANCH_ID", "Branch Code"}};
        def.tabs = {{"By Branch ID", "BY_BRANCHID", "Branch ID"}};
        // A form is given in all three cases, so the missing edit buttons under View come from the
        // request and not from the lack of a form. No button is pressed, so it is not called.
        def.form = [](Request, store::FileBase&) { return Response::Cancelled; };
        BrowseWindow list(buffer, def, c.request);
        ASSERT_TRUE(list.start());
        list.show();
        EXPECT_EQ(list.selectButton()->isVisible(), c.select);
        for (auto* b : {list.insertButton(), list.changeButton(), list.deleteButton()})
            EXPECT_EQ(b->isVisible(), c.edit) << b->text().toStdString();
        EXPECT_TRUE(list.closeButton()->isVisible());
        EXPECT_EQ(list.model().rowCount(), 0);  // an empty file shows an empty list
        // With no rows there is nothing to change, so the button is disabled even where the
        // request makes it visible.
        EXPECT_FALSE(list.changeButton()->isEnabled());
    }
}

}  // namespace
}  // namespace tova::ui
