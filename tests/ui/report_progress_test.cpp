// The "Generating Report" progress window, the counter that feeds it, and the calendar
// pop-up of the date entries.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "platform/progress.h"
#include "ui/calendar_popup.h"
#include "ui/ui_test_support.h"
#include "ui/progress_window.h"

namespace tova::ui {
namespace {

// Stands in for the progress window: it keeps each report in order, so a test can compare the
// whole sequence.
struct RecordedProgress : Progress {
    std::vector<std::pair<int, std::int64_t>> shown;
    int cancelAfter = -1;
    void step(int percent, std::int64_t records) override { shown.emplace_back(percent, records); }
    // A negative cancelAfter never cancels. Otherwise the answer turns true once more than
    // cancelAfter reports are recorded, and the opening 0 percent report counts as one of them.
    bool cancelled() override { return cancelAfter >= 0 && static_cast<int>(shown.size()) > cancelAfter; }
};

TEST(ProgressCounter, ShowsTheWholePartOfTheRunningPercentage) {
    RecordedProgress p;
    ProgressCounter three(p, 3);
    while (three.records() < 3) three.step();
    // Three steps leave four entries, because 0 percent is reported ahead of the first record.
    // Percentages are cut, not rounded: 2 of 3 is 66.67 and shows as 66.
    EXPECT_EQ(p.shown, (std::vector<std::pair<int, std::int64_t>>{{0, 0}, {33, 1}, {66, 2}, {100, 3}}));

    RecordedProgress q;
    ProgressCounter empty(q, 0);
    empty.step();  // a walk over a file counted empty that still finds a row
    // With a total of zero there is nothing to divide by, so the percentage stays at 0 while the
    // record count still rises.
    EXPECT_EQ(q.shown.back(), std::make_pair(0, std::int64_t{1}));

    RecordedProgress r;
    r.cancelAfter = 2;
    ProgressCounter stopped(r, 10);
    // The opening report and this step make two entries, not more than cancelAfter, so work goes
    // on; the next step makes three and returns false.
    EXPECT_TRUE(stopped.step());
    EXPECT_FALSE(stopped.step());
}

TEST(ProgressWindow, ShowsProgressAndCancelsOnlyWhereAllowed) {
    tova::ui::testing::app();
    ProgressWindow window(QStringLiteral("Generating Report"), QStringLiteral("Printing Client List, please wait ..."),
                          true);
    window.setTotal(500);
    window.step(42, 210);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Generating Report");
    EXPECT_EQ(window.bar()->value(), 42);
    EXPECT_EQ(window.recordsLabel()->text(), "210 of 500");
    EXPECT_FALSE(window.cancelled());
    window.cancelButton()->click();
    EXPECT_TRUE(window.cancelled());

    ProgressWindow plain(QStringLiteral("Printing Monthly Fee, please wait ..."));
    EXPECT_EQ(plain.windowTitle(), "Generating Report");
    // Without the cancel flag there is no button at all, so code using cancelButton() must allow
    // for null.
    EXPECT_EQ(plain.cancelButton(), nullptr);
    plain.step(100, 7);
    plain.close();  // the close box does not stop work that cannot be cancelled
    EXPECT_TRUE(plain.isVisible());
    EXPECT_FALSE(plain.cancelled());
    // No setTotal call was made here, so the label shows the bare count without "of".
    EXPECT_EQ(plain.recordsLabel()->text(), "7");

    // The argument is in milliseconds: 3723 seconds are 1 hour, 2 minutes and 3 seconds. Part
    // seconds are dropped, so 59999 stays at 59.
    EXPECT_EQ(ProgressWindow::elapsedText(3723000), "1:02:03");
    EXPECT_EQ(ProgressWindow::elapsedText(59999), "0:00:59");
}

TEST(CalendarPopup, OpensAtTheFieldsDateAndReturnsOnlyAPick) {
    tova::ui::testing::app();
    const DayNumber feb28 = 80781;  // 28/02/2022
    {
        CalendarPopup popup(QStringLiteral("Start Date"), feb28);
        popup.show();
        EXPECT_EQ(popup.windowTitle(), "Start Date");
        EXPECT_EQ(popup.calendar()->selectedDate(), QDate(2022, 2, 28));
        popup.calendar()->setSelectedDate(QDate(2022, 3, 16));
        popup.okButton()->click();
        ASSERT_TRUE(popup.picked().has_value());
        // February 2022 has 28 days, so 1 March is feb28 + 1 and 16 March is feb28 + 16.
        EXPECT_EQ(*popup.picked(), feb28 + 16);
    }
    {
        CalendarPopup popup(QStringLiteral("End Date"), feb28);
        popup.show();
        popup.calendar()->setSelectedDate(QDate(2022, 3, 16));
        // The selection has moved, but without OK it does not count as a pick.
        popup.close();
        EXPECT_FALSE(popup.picked().has_value());
    }
    {
        CalendarPopup popup(QStringLiteral("End Date"), 0);  // no date yet: today
        EXPECT_EQ(popup.calendar()->selectedDate(), QDate::currentDate());
    }
    EXPECT_EQ(fromQDate(toQDate(feb28)), feb28);
    // Day number 0 and an invalid QDate both mean no date, and each converts to the other.
    EXPECT_FALSE(toQDate(0).isValid());
    EXPECT_EQ(fromQDate(QDate()), 0);
}

}  // namespace
}  // namespace tova::ui
