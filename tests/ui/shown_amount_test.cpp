// Amounts on the screen keep their minus sign whatever their picture: a list's cell and a
// form's amount text show -200 as "-200.00" through "n_10.2" too, and a list's column is
// wide enough for the sign.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTableView>
#include <string>
#include <vector>

#include "dictionary/records.h"
#include "ui/list_columns.h"
#include "ui/row_list.h"
#include "ui/shown_amount.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

TEST(ShownAmount, ANegativeAmountKeepsItsSignWhateverThePicture) {
    struct Case {
        const char* picture;
        double value;
        const char* shown;
    };
    const Case cases[] = {
        // Pictures without a sign of their own.
        {"n_10.2", -200, "-200.00"},
        {"n_10.2", 200, "200.00"},
        {"n_10.2", -1234567.89, "-1234567.89"},   // the sign beyond the picture's width
        {"n_7.2", -0.5, "-0.50"},
        {"n9.2", -1234.5, "-1,234.50"},
        {"@N_9.02", -12.5, "-12.50"},
        {"n~R~_12.2", -5, "R-5.00"},              // after the currency, as "n~R~-_12.2" writes it
        {"n010.2", -5, "-0000005.00"},
        // Nothing to sign: a value that rounds to zero, a blank zero, a value too wide.
        {"n_10.2", -0.004, "0.00"},
        {"n_10.2B", -0.004, ""},
        {"n_6.2", -12345.67, "######"},
        // Pictures that show the sign themselves keep their own form.
        {"n-_9.2", -5, "-5.00"},
        {"n_9.2-", -5, "5.00-"},
        {"n(_10.2)", -5, "(5.00)"},
        {"n~R~-_12.2", -12.5, "R-12.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.value));
        EXPECT_EQ(shownNumber(c.value, c.picture).toStdString(), c.shown);
    }
}

// A list of amounts in the money pictures of the client workspace, with and without a sign.
class SignedCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::app();
        const std::vector<double> salaries = {-200, 1500, -1234567.89, -0.004};
        ASSERT_TRUE(store_.addClients(
            static_cast<int>(salaries.size()), [](int i) { return "C00" + std::to_string(i); },
            [&](rec::CLIENT& c, int i) {
                c.SALARY = salaries[static_cast<std::size_t>(i)];
                c.GROSS = -salaries[static_cast<std::size_t>(i)];
            }));
    }
    testing::TempStore store_;
};

TEST_F(SignedCellsTest, ListCellsShowTheSignInEveryMoneyPicture) {
    const std::vector<BrowseColumn> columns = {{"CLIENT_ID", "Client"},
                                               {"SALARY", "Credit", Qt::AlignRight, "n_10.2"},
                                               {"SALARY", "Granted", Qt::AlignRight, "n_8.2"},
                                               {"SALARY", "Balance", Qt::AlignRight, "n-_9.2"},
                                               {"GROSS", "Debit", Qt::AlignRight, "n10.2"}};
    RowList list(store_.db(), rec::CLIENT::def(), columns, {}, RowList::Keys::List);
    list.rows().setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
    list.limitRows(8, 3);
    list.show();
    list.toFirst();
    ASSERT_EQ(list.rowCount(), 4);
    struct Row {
        const char* credit;
        const char* granted;
        const char* balance;
        const char* debit;
    };
    const Row expected[] = {
        {"-200.00", "-200.00", "-200.00", "200.00"},
        {"1500.00", "1500.00", "1500.00", "-1,500.00"},
        {"-1234567.89", "########", "#########", "##########"},
        {"0.00", "0.00", "0.00", "0.00"},
    };
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const auto& e = expected[r];
        EXPECT_EQ(list.model().text(r, 1).toStdString(), e.credit);
        EXPECT_EQ(list.model().text(r, 2).toStdString(), e.granted);
        EXPECT_EQ(list.model().text(r, 3).toStdString(), e.balance);
        EXPECT_EQ(list.model().text(r, 4).toStdString(), e.debit);
    }
}

TEST_F(SignedCellsTest, AMoneyColumnHoldsItsWidestNegativeAmountWhole) {
    // The widest amount each picture holds, shown negative.
    struct Case {
        const char* picture;
        double widest;
    };
    const Case cases[] = {{"n_10.2", 9999999.99}, {"n_7.2", 9999.99},    {"n_6.2", 999.99},
                          {"n9.2", 99999.99},     {"n-_9.2", 99999.99}, {"n~R~_12.2", 99999999.99}};
    QTableView view;
    const QFontMetrics cells(view.font());
    const int digit = cells.horizontalAdvance(QLatin1Char('0'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::string shown = shownNumber(-c.widest, c.picture).toStdString();
        ASSERT_EQ(shown.find('#'), std::string::npos) << shown;
        EXPECT_GE(displayPictureChars(c.picture), static_cast<int>(shown.size())) << shown;
        // The list measures each character of a number at a digit's width.
        const BrowseColumn column{"SALARY", "", Qt::AlignRight, c.picture};
        EXPECT_GE(columnTextWidth(view, rec::CLIENT::def(), column), digit * static_cast<int>(shown.size())) << shown;
    }
}

}  // namespace
}  // namespace tova::ui
