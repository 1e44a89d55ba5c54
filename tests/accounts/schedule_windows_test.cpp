// The schedule windows offscreen: the schedule list of L1 with its totals and its Saturday
// line, a change through the line form, the Date Error keeping the form open, and the
// minimum-loan-date dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>

#include "accounts/account_fixture.h"
#include "accounts/ui/schedule_windows.h"
#include "dictionary/money.h"
#include "ui/field_binding.h"
#include "ui/update_form.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

// Makes the one QApplication a test process may hold, unless one already exists, so each test can
// call this first. The arguments are static because Qt keeps referring to argc and argv for as
// long as the application object lives.
void scheduleApp() {
    static int argc = 1;
    static char name[] = "test_accounts";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Calls `action` with the first modal window that is not `below`, from inside its event loop.
void whenModal(std::function<void(QWidget*)> action, QWidget* below = nullptr) {
    // The polling function has to queue itself again, so it holds a shared pointer to itself. That
    // cycle keeps it alive between timer shots until the function is cleared.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action = std::move(action), poll, below] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != below) {
            // The action is copied out first because clearing the poll destroys the closure that
            // holds it. Clearing before the run also ends the polling, so a nested event loop
            // inside the action cannot start it a second time.
            auto run = action;
            *poll = nullptr;
            run(w);
        } else {
            // No suitable window yet: queue another look rather than loop here, so that the event
            // loop can go on and open the window.
            QTimer::singleShot(0, [poll] {
                if (*poll) (*poll)();
            });
        }
    };
    // The first look is queued too, so call whenModal before the blocking call that opens the
    // window; code placed after that call would run only once the window had closed.
    QTimer::singleShot(0, [poll] {
        if (*poll) (*poll)();
    });
}

// The cast is unchecked: `field` must name a field the form binds through an EntryBinding.
QLineEdit* entry(tova::ui::UpdateForm& form, const char* field) {
    return static_cast<tova::ui::EntryBinding*>(form.binding(field))->entry();
}

class ScheduleWindows : public testing::AccountTest {
protected:
    // gtest builds a new fixture for each test, so texts() holds the prompts of the running test
    // alone, and the tests compare it whole.
    ScriptedPrompter prompter;
};

TEST_F(ScheduleWindows, ListShowsTheLoansLinesTotalsAndSaturdaysAndChangesALine) {
    scheduleApp();
    addInstalment(ymd(2017, 9, 16), 20);  // a Saturday
    ui::WindowContext ctx{*db, session, prompter, nullptr};
    ui::ScheduleList list(ctx, loan());
    list.show();
    EXPECT_EQ(list.windowTitle(), "Browse the Schedule File");
    ASSERT_EQ(list.list()->rows().rows().size(), 4u);
    EXPECT_EQ(list.list()->text(0, 0), "16/06/2017");
    EXPECT_EQ(list.list()->text(0, 1), "459.00");
    // The loan's own three lines make 1376.00 (459 + 459 + 458); the added Saturday line of 20.00
    // brings the total to 1396.00.
    EXPECT_EQ(list.totalsText(), "Amt to Pay 1396.00 Received 0.00 Int Amt 0.00");
    EXPECT_FALSE(list.pinkRow(0));
    EXPECT_TRUE(list.pinkRow(3));
    EXPECT_EQ(list.closeButton()->text(), "Clos&e");
    EXPECT_EQ(list.printButton()->text(), "&Print");

    // Change the second line's date 46 days past its date: refused, the form stays open; then
    // 45 days and a new amount: two audit rows, the list and totals follow.
    list.list()->setCurrentRow(1);
    // An ASSERT inside the action leaves only the lambda. This flag, checked after changeRow
    // returns, also proves that the action ran as far as the refusal.
    bool refusedSeen = false;
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<tova::ui::UpdateForm*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Record Will Be Changed");
        // The line's date is 17/07/2017: 45 days on is 31/08/2017, the last date accepted, and
        // 01/09/2017 is day 46.
        entry(*form, "ZDATE")->setText("01/09/2017");
        form->okButton()->click();
        refusedSeen = prompter.texts() ==
                      std::vector<std::string>{"Date Error: Cannot schedule repayment date more than 45 days from original date"};
        EXPECT_TRUE(form->isVisible());
        entry(*form, "ZDATE")->setText("31/08/2017");
        entry(*form, "AMOUNT")->setText("400.00");
        form->okButton()->click();
    }, &list);
    list.list()->changeRow();
    EXPECT_TRUE(refusedSeen);
    EXPECT_EQ(allRows<rec::AUDIT>().size(), 2u);
    // The second line went from 459.00 to 400.00, so 1396.00 drops by 59.00 to 1337.00.
    EXPECT_EQ(list.totalsText(), "Amt to Pay 1337.00 Received 0.00 Int Amt 0.00");
    const auto rows = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
    // The moved line is now later than the third one (16/08/2017) yet keeps index 1, so the rows
    // read by this key do not follow ZDATE.
    EXPECT_EQ(rows[1].ZDATE, ymd(2017, 8, 31));
    // Only ZDATE moves; the original date is kept.
    EXPECT_EQ(rows[1].ORIGDATE, ymd(2017, 7, 17));
    EXPECT_EQ(rows[1].SENT, 0);
}

TEST_F(ScheduleWindows, WithoutTheRightChangeAndDeleteAreRefusedEvenOnTheKeyboard) {
    scheduleApp();
    session.SECURITY = true;
    ui::WindowContext ctx{*db, session, prompter, nullptr};
    ui::ScheduleList list(ctx, loan());
    list.show();
    // The focus event is sent straight to the button, as if Tab had reached it, so the test does
    // not depend on the offscreen window having real focus. Reaching the button this way brings
    // the first refusal, deleteRow the second.
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(list.list()->changeButton(), &tab);
    list.list()->setCurrentRow(0);
    list.list()->deleteRow();
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Access Error: You do not have access rights to this option.",
                                                          "Access Error: You do not have access rights to this option."}));
    EXPECT_EQ(rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT).size(), 3u);
}

TEST_F(ScheduleWindows, InsertAddsALineWithItsOwnFirstDate) {
    scheduleApp();
    ui::WindowContext ctx{*db, session, prompter, nullptr};
    ui::ScheduleList list(ctx, loan());
    list.show();
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<tova::ui::UpdateForm*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), "Record Will Be Added");
        EXPECT_EQ(entry(*form, "ZDATE")->text(), "20/06/2017");  // today
        entry(*form, "ZDATE")->setText("18/09/2017");
        entry(*form, "INT_AMOUNT")->setText("30.00");
        entry(*form, "AMOUNT")->setText("30.00");
        form->okButton()->click();
    }, &list);
    list.list()->insertRow();
    // 1376.00 for the loan's three lines plus the new 30.00, which also counts as interest.
    EXPECT_EQ(list.totalsText(), "Amt to Pay 1406.00 Received 0.00 Int Amt 30.00");
    const auto rows = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
    ASSERT_EQ(rows.size(), 4u);
    // The original date comes from the date typed, not from today's date that the form first
    // offered.
    EXPECT_EQ(rows[3].ORIGDATE, ymd(2017, 9, 18));
    EXPECT_EQ(rows[3].BRANCH_ID.str(), "0010");
    EXPECT_TRUE(allRows<rec::AUDIT>().empty());
}

TEST_F(ScheduleWindows, PayScheduleAndMakePaymentsReScheduleOpenTheList) {
    scheduleApp();
    const tova::ui::ProcedureTable table({ui::scheduleActions()});
    workspace::ui::WorkspaceActions actions(table, tova::ui::Reach::Workspace),
        branchActions(table, tova::ui::Reach::BranchWorkspace);
    // A payment form that asks for a re-schedule, under Make Payment's hand-over.
    const auto makePayment = ui::withReschedule([](tova::ui::WindowContext& a) {
        a.session.CANCELLED = kReschedule;
        return workspace::ui::After::Nothing;
    });
    ASSERT_NE(actions.find("?PAY_SCHED"), nullptr);
    ASSERT_NE(actions.find("?PRN_SCHED"), nullptr);
    ASSERT_NE(branchActions.find("?PRN_SCHED"), nullptr);

    tova::ui::WindowContext a{*db, session, prompter};
    a.sale = loan();
    // Zeroed so that the 1 expected after the run can only come from the selected sale.
    a.session.LOAN_NO = 0;
    QString opened;
    // No window to skip here: the list itself is the modal window awaited, and closing it lets
    // makePayment return.
    whenModal([&](QWidget* w) {
        opened = w->windowTitle();
        w->close();
    });
    EXPECT_EQ(makePayment(a), workspace::ui::After::Reset);
    EXPECT_EQ(opened, "Browse the Schedule File");
    EXPECT_EQ(session.CANCELLED, kNotCancelled);
    EXPECT_EQ(session.LOAN_NO, 1);

    // A deleted sale is refused before the list opens.
    a.sale->STATUS = "DEL";
    // No action is waiting for a modal window now, so the refusal has to return without opening
    // the list, or the test would hang in its event loop.
    EXPECT_EQ((*actions.find("?PAY_SCHED"))(a), workspace::ui::After::Nothing);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Schedule Error: This loan has been deleted."});
}

TEST_F(ScheduleWindows, MinimumLoanDateDialog) {
    scheduleApp();
    reports::BranchLookup branches;
    branches.find = [](const std::string& code) -> std::optional<std::string> {
        if (code == "ABC") return std::string("Mafikeng");
        return std::nullopt;
    };
    int browsed = 0;
    branches.browse = [&](Session&, std::string& code) {
        ++browsed;
        code = "ABC";
        return true;
    };
    session.EMP_DATE = 0;
    session.CLIBRANCH.clear();
    ui::SchDateDialog dialog(session, prompter, branches);
    // Replaces the calendar window, so the button click returns a date at once instead of waiting
    // for a user.
    dialog.pickDate = [](const QString& title, DayNumber) -> std::optional<DayNumber> {
        EXPECT_EQ(title, "Select a Date");
        return ymd(2017, 7, 1);
    };
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Minimum Loan Date");
    // OK without a date is refused and the window stays open.
    dialog.okButton()->click();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Date Error: Please enter an Employemnt Date"});
    // The dialog is shown, not executed, so result() is still its initial 0 as long as nothing has
    // accepted it.
    EXPECT_EQ(dialog.result(), 0);
    dialog.calendarButton()->click();
    EXPECT_EQ(dialog.dateField()->text(), "01/07/2017");
    EXPECT_EQ(session.EMP_DATE, ymd(2017, 7, 1));
    // An unknown branch opens the branch list; the pick fills the field.
    dialog.branchField()->setText("XX");
    // setText emits neither textEdited nor editingFinished, so both are raised by hand to act as a
    // user typing and leaving the field.
    emit dialog.branchField()->textEdited("XX");
    emit dialog.branchField()->editingFinished();
    EXPECT_EQ(browsed, 1);
    EXPECT_EQ(dialog.branchField()->text(), "ABC");
    EXPECT_EQ(session.CLIBRANCH, "ABC");
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace tova::accounts
