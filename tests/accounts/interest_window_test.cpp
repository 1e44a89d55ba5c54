// The list of interest charges, offscreen.

#include <gtest/gtest.h>

#include <QApplication>

#include "accounts/ui/interest_windows.h"
#include "interest_fixture.h"

namespace tova::accounts::testing {
namespace {

QApplication& app() {
    // The program's one application object, made and deleted by the test environment.
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Works from stored rows to screen text: the loans are charged up to 16/06/2017, then the list is
// opened on the same store and read back through its model.
TEST_F(InterestTest, StatListShowsInterestRowsAndRefusesInsertAndChange) {
    app();
    addWorkedLoan();
    ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
    ScriptedPrompter prompter;
    ui::WindowContext ctx{*db, session, prompter, nullptr};
    store::File<rec::CSTAT> stat(*db);
    tova::ui::BrowseWindow list(stat, ui::statBrowse(ctx, stat), tova::ui::Request::None);
    ASSERT_TRUE(list.start());
    list.show();
    EXPECT_EQ(list.windowTitle(), "Browse the Stat file");
    // The fixture loan's two "Int" rows and the worked loan's two, nothing else.
    std::vector<std::string> shown;
    // Joins columns 0, 2, 3 and 6 with spaces, so one list row becomes one comparable string such
    // as "ABC0000123 16/05/2017 25.00 Int". Moving a column breaks this check.
    for (int r = 0; r < list.model().rowCount(); ++r)
        shown.push_back((list.model().text(r, 0) + " " + list.model().text(r, 2) + " " + list.model().text(r, 3) +
                         " " + list.model().text(r, 6))
                            .toStdString());
    // Compares the order too: by loan, then by date within the loan.
    EXPECT_EQ(shown, (std::vector<std::string>{"ABC0000123 16/05/2017 25.00 Int", "ABC0000123 16/06/2017 25.00 Int",
                                               "WRK0000001 16/05/2017 6.01 Int", "WRK0000001 16/06/2017 23.33 Int"}));
    const auto before = allRows<rec::CSTAT>().size();
    list.insertRow();
    list.changeRow();
    // The whole message list is compared, so a prompt raised earlier, while the list was opening,
    // would also fail here.
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Invalid Request: This form cannot be used to insert a record",
                                                          "Invalid Request: This form cannot be used to update a record"}));
    EXPECT_EQ(allRows<rec::CSTAT>().size(), before);
}

}  // namespace
}  // namespace tova::accounts::testing
