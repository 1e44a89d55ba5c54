// A list as wide as the kit says its columns need shows every column whole, its last one
// too, beside the vertical scroll bar it shows once its rows outnumber its height.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/list_columns.h"
#include "ui/ui_test_support.h"
#include "ui/window_fit.h"

namespace tova::ui {
namespace {

TEST(ListWidth, EveryColumnShowsWholeBesideTheScrollBar) {
    testing::app();
    struct Case {
        const char* what;
        Qt::ScrollBarPolicy bar;
        int rows;
    };
    const Case cases[] = {
        {"more rows than it shows", Qt::ScrollBarAsNeeded, 40},
        {"a bar always shown", Qt::ScrollBarAlwaysOn, 2},
        {"rows that fit", Qt::ScrollBarAsNeeded, 2},
        {"a bar never shown", Qt::ScrollBarAlwaysOff, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog window;
        window.setWindowTitle("Schedule");
        auto* list = new QTableWidget(c.rows, 10, &window);
        list->setVerticalScrollBarPolicy(c.bar);
        list->verticalHeader()->hide();
        QStringList titles;
        for (const char* t : {"Date", "Amount", "Init Fee", "Mth Fee", "Insurance", "Opt Ins", "Hand Fee", "Interest",
                              "VAT", "Repay"})
            titles << t;
        list->setHorizontalHeaderLabels(titles);
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < 10; ++col) list->setItem(r, col, new QTableWidgetItem("863.00"));
        list->setMinimumWidth(wholeColumnsWidth(*list));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
        // As narrow as the list allows and a few rows high.
        window.resize(window.minimumSizeHint().width(), 200);
        window.show();
        ASSERT_EQ(list->width(), list->minimumWidth());
        const int columns = list->horizontalHeader()->length();
        EXPECT_GE(list->viewport()->width(), columns);
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "the last column is cut";
        if (c.bar == Qt::ScrollBarAlwaysOff) EXPECT_EQ(wholeColumnsWidth(*list), columns + 2 * list->frameWidth());
    }
}

}  // namespace
}  // namespace tova::ui
