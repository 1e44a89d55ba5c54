// The report preview: its paging and zoom rules (a table over the navigator), the window
// driven offscreen, and its two small dialogs.
#include "ui/report/report_preview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/report_writer.h"
#include "ui/report/preview_navigator.h"
#include "ui/ui_test_support.h"

namespace tova::ui {
namespace {

report::PageSet pagesOf(int n) {
    report::PageSet set;
    for (int i = 1; i <= n; ++i) {
        report::Page p;
        p.texts.push_back({30, 30, 200, 12, "Body of page " + std::to_string(i)});
        set.pages.push_back(p);
    }
    return set;
}

std::vector<int> cellPages(const PreviewNavigator& nav) {
    std::vector<int> v;
    for (int i = 0; i < nav.thumbnailCount(); ++i) v.push_back(nav.cellPage(i));
    return v;
}

TEST(PreviewNavigator, PagingStatesTable) {
    struct Case {
        int pages, across, down, current;
        Zoom zoom;
        std::string status;
        std::vector<int> cells;        // the page in each cell, 0 = hidden
        bool previous, next;           // enabled
        int afterNext, afterPrevious;  // the current page after Next / after Previous
        std::string statusAfterNext;
    };
    const Case cases[] = {
        {5, 2, 2, 1, Zoom::None, "Pages 1-4 of 5", {1, 2, 3, 4}, false, true, 5, 1, "Page 5 of 5"},
        {5, 2, 2, 5, Zoom::None, "Page 5 of 5", {5, 0, 0, 0}, true, false, 5, 1, "Page 5 of 5"},
        {6, 2, 2, 3, Zoom::None, "Pages 3-6 of 6", {3, 4, 5, 6}, true, false, 3, 1, "Pages 3-6 of 6"},
        {10, 3, 1, 9, Zoom::None, "Pages 9-10 of 10", {9, 10, 0}, true, false, 9, 6, "Pages 9-10 of 10"},
        {10, 1, 1, 10, Zoom::None, "Page 10 of 10", {10}, true, false, 10, 9, "Page 10 of 10"},
        {10, 1, 1, 4, Zoom::None, "Page 4 of 10", {4}, true, true, 5, 3, "Page 5 of 10"},
        {9, 1, 3, 7, Zoom::None, "Pages 7-9 of 9", {7, 8, 9}, true, false, 7, 4, "Pages 7-9 of 9"},
        {10, 10, 10, 1, Zoom::None, "Pages 1-10 of 10", {}, false, false, 1, 1, "Pages 1-10 of 10"},
        {10, 1, 1, 5, Zoom::PageWidth, "Page 5 of 10", {}, true, true, 6, 4, "Page 6 of 10"},
        {10, 2, 2, 10, Zoom::P100, "Page 10 of 10", {}, true, false, 10, 9, "Page 10 of 10"},
        {10, 2, 2, 1, Zoom::P300, "Page 1 of 10", {}, false, true, 2, 1, "Page 2 of 10"},
        {1, 1, 1, 1, Zoom::None, "Page 1 of 1", {1}, false, false, 1, 1, "Page 1 of 1"},
        {0, 1, 1, 1, Zoom::None, "Page 0 of 0", {0}, false, false, 0, 0, "Page 0 of 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, " + std::to_string(c.across) + "x" + std::to_string(c.down) +
                     " at " + std::to_string(c.current) + ", " + PreviewNavigator::zoomName(c.zoom));
        PreviewNavigator nav(c.pages);
        nav.setGrid(c.across, c.down);
        nav.setCurrentPage(c.current);
        nav.setZoom(c.zoom);
        EXPECT_EQ(nav.pageStatus(), c.status);
        if (c.zoom == Zoom::None && c.pages == 10 && c.across == 10) {
            // A grid bigger than the report: the cells past the last page are hidden.
            auto cells = cellPages(nav);
            ASSERT_EQ(cells.size(), 100u);
            EXPECT_EQ(cells[9], 10);
            EXPECT_EQ(cells[10], 0);
        } else {
            EXPECT_EQ(cellPages(nav), c.cells);
        }
        EXPECT_EQ(nav.previousEnabled(), c.previous);
        EXPECT_EQ(nav.nextEnabled(), c.next);
        PreviewNavigator forward = nav;
        forward.next();
        EXPECT_EQ(forward.currentPage(), c.afterNext);
        EXPECT_EQ(forward.pageStatus(), c.statusAfterNext);
        PreviewNavigator back = nav;
        back.previous();
        EXPECT_EQ(back.currentPage(), c.afterPrevious);
    }
}

TEST(PreviewNavigator, ClicksFieldsAndZoomChoices) {
    PreviewNavigator nav(12);
    nav.setGrid(2, 2);
    nav.setCurrentPage(5);
    // The third thumbnail of a grid that starts at page 5 shows page 7, at page width.
    nav.clickThumbnail(2);
    EXPECT_EQ(nav.currentPage(), 7);
    EXPECT_EQ(nav.zoom(), Zoom::PageWidth);
    EXPECT_EQ(nav.zoomStatus(), "Zoom (Page Width)");
    EXPECT_EQ(nav.thumbnailCount(), 0);
    // Clicking the zoomed page returns to the grid, which starts at that page.
    nav.clickZoomedPage();
    EXPECT_EQ(nav.zoom(), Zoom::None);
    EXPECT_EQ(nav.pageStatus(), "Pages 7-10 of 12");
    // A hidden cell does nothing.
    nav.setCurrentPage(11);
    nav.clickThumbnail(3);
    EXPECT_EQ(nav.zoom(), Zoom::None);
    EXPECT_EQ(nav.currentPage(), 11);

    // The page field puts the nearest bound in place of a page outside the report.
    nav.setCurrentPage(0);
    EXPECT_EQ(nav.currentPage(), 1);
    nav.setCurrentPage(99);
    EXPECT_EQ(nav.currentPage(), 12);

    // Across or down changed while zoomed: back to the grid with the new size. Change
    // Display while zoomed keeps the zoomed page.
    nav.setZoom(Zoom::P200);
    nav.setAcross(3);
    EXPECT_EQ(nav.zoom(), Zoom::None);
    EXPECT_EQ(nav.thumbnailCount(), 6);
    nav.setZoom(Zoom::P75);
    nav.setGrid(4, 4);
    EXPECT_EQ(nav.zoom(), Zoom::P75);
    nav.setZoom(Zoom::None);
    EXPECT_EQ(nav.thumbnailCount(), 16);
    nav.setGrid(0, 11);
    EXPECT_EQ(nav.across(), 1);
    EXPECT_EQ(nav.down(), 10);

    const std::pair<Zoom, const char*> texts[] = {
        {Zoom::None, "No Zoom"},     {Zoom::PageWidth, "Zoom (Page Width)"},
        {Zoom::P50, "Zoom (50%)"},   {Zoom::P75, "Zoom (75%)"},
        {Zoom::P100, "Zoom (100%)"}, {Zoom::P200, "Zoom (200%)"},
        {Zoom::P300, "Zoom (300%)"},
    };
    for (auto [zoom, text] : texts) {
        nav.setZoom(zoom);
        EXPECT_EQ(nav.zoomStatus(), text);
    }
    EXPECT_DOUBLE_EQ(PreviewNavigator::zoomFactor(Zoom::PageWidth, 600, 800), 0.75);
    EXPECT_DOUBLE_EQ(PreviewNavigator::zoomFactor(Zoom::P300, 600, 800), 3.0);
}

TEST(PreviewNavigator, GridLayoutKeepsThePageShapeInsideEachCell) {
    using Cell = PreviewNavigator::Cell;
    auto same = [](const std::vector<Cell>& a, const std::vector<Cell>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width || a[i].height != b[i].height)
                return false;
        return true;
    };
    // Portrait pages in a wide view: the height decides, the width follows the ratio.
    EXPECT_TRUE(same(PreviewNavigator::gridLayout(800, 600, 2, 2, 1.414),
                     {{1, 1, 203, 288}, {207, 1, 203, 288}, {1, 292, 203, 288}, {207, 292, 203, 288}}));
    // Landscape pages: the width decides.
    EXPECT_TRUE(same(PreviewNavigator::gridLayout(800, 600, 1, 1, 0.707), {{1, 1, 798, 564}}));
    // A view too small for the grid, and a page without a size, give empty cells, no fault.
    EXPECT_TRUE(same(PreviewNavigator::gridLayout(10, 10, 3, 1, 1.414), {{1, 1, 0, 0}, {4, 1, 0, 0}, {7, 1, 0, 0}}));
    EXPECT_TRUE(same(PreviewNavigator::gridLayout(800, 600, 1, 1, 0), {{1, 1, 0, 0}}));
}

void typeInto(QSpinBox* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

std::vector<int> shownPages(const ReportPreview& preview) {
    std::vector<int> v;
    for (auto* c : preview.cells())
        if (c->isVisible()) v.push_back(c->page());
    return v;
}

TEST(ReportPreviewWindow, PagesZoomsAndEndsWithPrint) {
    tova::ui::testing::app();
    const auto pages = pagesOf(5);
    ReportPreview preview(pages, true);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));

    EXPECT_EQ(preview.windowTitle(), "Report Preview");
    EXPECT_EQ(preview.pageStatusText(), "Page 1 of 5");
    EXPECT_EQ(preview.zoomStatusText(), "No Zoom");
    EXPECT_EQ(shownPages(preview), std::vector<int>({1}));
    EXPECT_TRUE(preview.zoomAction(Zoom::None)->isChecked());
    EXPECT_EQ(preview.pageField()->statusTip(), "Enter a page number from 1 to 5");
    EXPECT_EQ(preview.pageField()->maximum(), 5);

    typeInto(preview.acrossField(), "2");
    typeInto(preview.downField(), "2");
    EXPECT_EQ(preview.pageStatusText(), "Pages 1-4 of 5");
    EXPECT_EQ(shownPages(preview), std::vector<int>({1, 2, 3, 4}));
    EXPECT_FALSE(preview.previousAction()->isEnabled());

    preview.nextAction()->trigger();
    EXPECT_EQ(preview.pageStatusText(), "Page 5 of 5");
    EXPECT_EQ(shownPages(preview), std::vector<int>({5}));
    EXPECT_FALSE(preview.nextAction()->isEnabled());
    QTest::keyClick(&preview, Qt::Key_PageUp);
    EXPECT_EQ(preview.pageStatusText(), "Pages 1-4 of 5");

    // The page field takes the nearest page for a number outside the report.
    typeInto(preview.pageField(), "9");
    EXPECT_EQ(preview.pageField()->value(), 5);
    EXPECT_EQ(preview.pageStatusText(), "Page 5 of 5");
    typeInto(preview.pageField(), "0");
    EXPECT_EQ(preview.pageField()->value(), 1);

    // A click on the third thumbnail zooms to its page at page width, with no side scrolling.
    QTest::mouseClick(preview.cells()[2], Qt::LeftButton);
    EXPECT_EQ(preview.pageStatusText(), "Page 3 of 5");
    EXPECT_EQ(preview.zoomStatusText(), "Zoom (Page Width)");
    EXPECT_TRUE(preview.cells().empty());
    ASSERT_NE(preview.zoomedPage(), nullptr);
    EXPECT_EQ(preview.zoomedPage()->page(), 3);
    EXPECT_LE(preview.zoomedPage()->width(), preview.zoomedArea()->viewport()->width());
    EXPECT_GT(preview.zoomedPage()->width(), preview.zoomedArea()->viewport()->width() - 20);
    EXPECT_TRUE(preview.zoomAction(Zoom::PageWidth)->isChecked());

    // 200 %: twice the page's natural size on this screen.
    preview.zoomAction(Zoom::P200)->trigger();
    EXPECT_EQ(preview.zoomStatusText(), "Zoom (200%)");
    EXPECT_EQ(preview.zoomedPage()->width(), static_cast<int>(pages.width * preview.logicalDpiX() / 72.0 * 2));
    preview.nextAction()->trigger();
    EXPECT_EQ(preview.pageStatusText(), "Page 4 of 5");

    // A click on the zoomed page returns to the grid, starting at that page.
    QTest::mouseClick(preview.zoomedPage(), Qt::LeftButton);
    EXPECT_EQ(preview.zoomStatusText(), "No Zoom");
    EXPECT_EQ(preview.pageStatusText(), "Pages 4-5 of 5");
    EXPECT_EQ(shownPages(preview), std::vector<int>({4, 5}));

    // The zoom button's pop-up acts as the Zoom menu.
    auto popup = preview.zoomButton()->menu()->actions();
    ASSERT_EQ(popup.size(), 8);  // seven choices and the separator after "No Zoom"
    EXPECT_EQ(popup[0]->text(), "No Zoom");
    EXPECT_TRUE(popup[1]->isSeparator());
    EXPECT_EQ(popup[2]->text(), "Page Width");
    popup[4]->trigger();
    EXPECT_EQ(preview.zoomStatusText(), "Zoom (75%)");
    EXPECT_TRUE(preview.zoomAction(Zoom::P75)->isChecked());
    // Changing Across while zoomed returns to the grid with the new size.
    typeInto(preview.acrossField(), "3");
    EXPECT_EQ(preview.zoomStatusText(), "No Zoom");
    EXPECT_EQ(preview.cells().size(), 6u);

    preview.printAction()->trigger();
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.result(), PreviewResult::Completed);
}

TEST(ReportPreviewWindow, OnePageNoPrintAndEmptyReports) {
    tova::ui::testing::app();
    {
        const auto one = pagesOf(1);
        ReportPreview preview(one, false);
        preview.show();
        EXPECT_EQ(preview.pageStatusText(), "Page 1 of 1");
        EXPECT_FALSE(preview.pageField()->isEnabled());
        EXPECT_FALSE(preview.acrossField()->isEnabled());
        EXPECT_FALSE(preview.downField()->isEnabled());
        EXPECT_FALSE(preview.viewMenu()->menuAction()->isEnabled());
        EXPECT_FALSE(preview.printAction()->isEnabled());
        EXPECT_EQ(shownPages(preview), std::vector<int>({1}));
        // Zoom still works.
        preview.zoomAction(Zoom::P50)->trigger();
        EXPECT_EQ(preview.zoomStatusText(), "Zoom (50%)");
        preview.printAction()->trigger();  // disabled: nothing happens
        EXPECT_TRUE(preview.isVisible());
        preview.exitAction()->trigger();
        EXPECT_EQ(preview.result(), PreviewResult::Cancelled);
    }
    {
        const report::PageSet none;
        ReportPreview preview(none, true);
        preview.show();
        EXPECT_EQ(preview.pageStatusText(), "Page 0 of 0");
        EXPECT_TRUE(shownPages(preview).empty());
        EXPECT_FALSE(preview.printAction()->isEnabled());
        preview.zoomAction(Zoom::PageWidth)->trigger();
        EXPECT_EQ(preview.pageStatusText(), "Page 0 of 0");
        preview.resize(300, 300);
        preview.zoomAction(Zoom::None)->trigger();
        preview.close();
        EXPECT_EQ(preview.result(), PreviewResult::Cancelled);
    }
}

TEST(ReportPreviewDialogs, JumpToAPage) {
    tova::ui::testing::app();
    {
        JumpPageDialog dialog(3, 12);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Jump to a Report Page");
        EXPECT_EQ(dialog.pageField()->value(), 3);
        typeInto(dialog.pageField(), "40");  // Enter takes the value and presses OK
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.chosenPage(), 12);
    }
    {
        JumpPageDialog dialog(3, 12);
        dialog.show();
        dialog.pageField()->setValue(7);
        dialog.cancelButton()->click();
        EXPECT_EQ(dialog.chosenPage(), 3);
    }
    // Through the procedure, as the preview calls it.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<JumpPageDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->pageField()->setValue(8);
        d->okButton()->click();
    });
    EXPECT_EQ(Ask_Jump_Page(2, 9), 8);
}

TEST(ReportPreviewDialogs, ChangeTheDisplayKeepsWhatTheFieldsHold) {
    tova::ui::testing::app();
    int across = 2, down = 1;
    {
        PagesDisplayedDialog dialog(across, down);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Change the Report Display");
        EXPECT_EQ(dialog.acrossField()->value(), 2);
        dialog.acrossField()->selectAll();
        QTest::keyClicks(dialog.acrossField(), "4");
        dialog.downField()->selectAll();
        QTest::keyClicks(dialog.downField(), "30");  // beyond 10
        dialog.close();                              // the close box keeps the values too
    }
    EXPECT_EQ(across, 4);
    EXPECT_EQ(down, 10);
}

}  // namespace
}  // namespace tova::ui
