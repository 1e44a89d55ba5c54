// The selection dialogs' windows, driven offscreen: what they show, what leaving a field,
// the calendar and lookup buttons, Accept, Cancel and the close box do to the session.
#include "reports/ui/selection_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <map>

namespace tova::reports {
namespace {

// Drives real SelectionDialog windows with synthetic keys and clicks, then reads back both their
// widgets and the Session they were given. Each test calls makeApp first, because Qt widgets need
// an application object, and fills the Session before building the dialog, whose fields show those
// values. Messages land in a ScriptedPrompter, branch codes are answered by callbacks into a
// Branches object, and the calendar is replaced through pickDate, so nothing waits for a person.
void makeApp() {
    // QApplication keeps using argc and argv for as long as it lives, so they are static and
    // outlast this call.
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process. The first test to run creates it and the later
    // ones reuse it, so the tests can run alone or in any order.
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Counts on from the last day of February: march(1) is 80782 and march(31) is 80812. The day is
// not range checked.
constexpr DayNumber march(int day) { return 80781 + day; }  // 80781 is 28/02/2022

// Types into a field and leaves it.
void leave(QLineEdit* field, const QString& text) {
    // With the old text selected, the first key replaces it; otherwise the new text would be mixed
    // into the date or code already shown.
    field->selectAll();
    // Typing an empty string sends no key at all and would leave the old text standing, so
    // blanking a field takes a Delete on the selection.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
    // Qt sends this signal on Enter or when the focus is lost, and neither happens here, so it is
    // emitted by hand. The dialog has reacted by the time it returns, which lets callers check the
    // session on the next line.
    emit field->editingFinished();
}

// The result is compared as a whole list, so an extra label or a different order fails the test
// just as a wrong text does.
QStringList labels(const QDialog& d) {
    QStringList v;
    for (auto* l : d.findChildren<QLabel*>()) v << l->text();
    return v;
}

// An in-memory branch table with a pick list that answers by itself: `pick` is the code the user
// would choose, and an empty `pick` stands for a cancelled list.
struct Branches {
    std::map<std::string, std::string> rows{{"001", "Head Office"}, {"002", "Soweto"}};
    std::optional<std::string> pick;
    int opened = 0;
    // Both callbacks capture `this`, so the Branches object must outlive every dialog that was
    // given the lookup.
    BranchLookup lookup() {
        return {[this](const std::string& code) -> std::optional<std::string> {
                    auto it = rows.find(code);
                    if (it == rows.end()) return std::nullopt;
                    return it->second;
                },
                [this](Session&, std::string& code) {
                    // Counted before `pick` is looked at, so cancelled openings count too. On a
                    // cancel the code is left untouched.
                    ++opened;
                    if (!pick) return false;
                    code = *pick;
                    return true;
                }};
    }
};

TEST(SelectionDialogs, CaptionsAndFields) {
    makeApp();
    struct Case {
        DateDialog kind;
        const char* caption;
        bool start, branch;
        QStringList prompts;
    };
    const Case cases[] = {
        {DateDialog::Range, "Select Date Range", true, false, {"Start Date:", "End Date:"}},
        {DateDialog::DateRange, "Select Date Range", true, false, {"Start Date:", "End Date:"}},
        {DateDialog::Date, "Select Date", false, false, {"Transaction Date"}},
        {DateDialog::DateRangeBranch,
         "Select Date Range and Branch",
         true,
         true,
         {"Start Date", "End Date", "Branch Code", "Leave BLANK to print ALL branches"}},
        {DateDialog::DateBranch,
         "Select Date",
         false,
         true,
         {"End Date", "Branch Code", "Leave BLANK to print ALL branches"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        Session s;
        s.START_DATE = march(1);
        s.END_DATE = march(31);
        // Cleared beforehand, so the true value checked below can only come from the dialog being
        // built.
        s.CANCELLED = false;
        ScriptedPrompter prompter;
        Branches b;
        auto lookup = b.lookup();
        SelectionDialog d(c.kind, s, prompter, lookup);
        EXPECT_TRUE(s.CANCELLED);  // set as the window opens
        EXPECT_EQ(d.windowTitle(), c.caption);
        EXPECT_EQ(labels(d), c.prompts);
        EXPECT_EQ(d.startField() != nullptr, c.start);
        EXPECT_EQ(d.branchField() != nullptr, c.branch);
        // Date and DateBranch have no start field and return null here, so the text may only be
        // read where the case expects the field.
        if (c.start) EXPECT_EQ(d.startField()->text(), "01/03/2022");
        EXPECT_EQ(d.endField()->text(), "31/03/2022");
        EXPECT_EQ(d.acceptButton()->text(), "&Accept");
        EXPECT_EQ(d.cancelButton()->text(), "&Cancel");
    }
}

TEST(SelectionDialogs, RangeRefusedThenAccepted) {
    makeApp();
    Session s;
    s.START_DATE = march(10);
    s.END_DATE = march(20);
    ScriptedPrompter prompter;
    SelectionDialog d(DateDialog::Range, s, prompter, BranchLookup{});
    d.show();
    // The 5th lies before the start date of the 10th, which makes the range invalid for the Accept
    // below. It is typed without leading zeros to show that the field rewrites it in full.
    leave(d.endField(), "5/3/2022");
    EXPECT_EQ(s.END_DATE, march(5));  // stored as the field is left
    EXPECT_EQ(d.endField()->text(), "05/03/2022");
    d.acceptButton()->click();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Range Error: Invalid Date Range"});
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(s.START_DATE, march(10));
    EXPECT_TRUE(s.CANCELLED);

    // A text that is no date leaves the value and shows it again.
    leave(d.startField(), "31/02/2022");
    EXPECT_EQ(s.START_DATE, march(10));
    EXPECT_EQ(d.startField()->text(), "10/03/2022");

    // Start and end are now both the 5th: a range of a single day is valid.
    leave(d.startField(), "05/03/2022");
    d.acceptButton()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(s.CANCELLED);
    EXPECT_EQ(s.START_DATE, march(5));
    EXPECT_EQ(s.END_DATE, march(5));
}

TEST(SelectionDialogs, CancelAndCloseBoxKeepTypedDatesAndReportCancelled) {
    makeApp();
    Session s;
    s.START_DATE = march(1);
    s.END_DATE = march(31);
    ScriptedPrompter prompter;
    {
        SelectionDialog d(DateDialog::DateRange, s, prompter, BranchLookup{});
        d.show();
        // Unlike leave(), this sends no editingFinished, so the typed date has to reach the
        // session through the dialog's own handling of the button.
        d.startField()->selectAll();
        QTest::keyClicks(d.startField(), "15/03/2022");  // typed, then Cancel pressed
        d.cancelButton()->click();
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(s.START_DATE, march(15));
    EXPECT_TRUE(s.CANCELLED);
    {
        SelectionDialog d(DateDialog::Date, s, prompter, BranchLookup{});
        d.show();
        // An emptied date field is stored as 0, the value for no date, and the close box does not
        // undo that. The same session then goes into the third dialog, which therefore opens with
        // a blank date.
        leave(d.endField(), "");
        d.close();
    }
    EXPECT_EQ(s.END_DATE, 0);
    EXPECT_TRUE(s.CANCELLED);
    // A blank date is accepted.
    SelectionDialog d(DateDialog::Date, s, prompter, BranchLookup{});
    d.show();
    d.acceptButton()->click();
    EXPECT_FALSE(s.CANCELLED);
    EXPECT_EQ(s.END_DATE, 0);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(SelectionDialogs, RangeAndBranchCorrectsTheStartDate) {
    makeApp();
    Session s;
    s.START_DATE = march(10);
    // Five days before the start date, so the first Accept is refused.
    s.END_DATE = march(5);
    s.BRANCH = "002";
    ScriptedPrompter prompter;
    Branches b;
    auto lookup = b.lookup();
    SelectionDialog d(DateDialog::DateRangeBranch, s, prompter, lookup);
    d.show();
    EXPECT_EQ(d.branchField()->text(), "002");
    d.acceptButton()->click();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Date Error: Start Date cannot be greater than End Date"});
    EXPECT_EQ(prompter.last().icon, Icon::Question);
    EXPECT_TRUE(d.isVisible());
    // The refusal also repairs the range: the start becomes the day before the end, march(5) - 1 =
    // march(4). That is why the second Accept succeeds with nothing typed in between.
    EXPECT_EQ(s.START_DATE, march(4));
    EXPECT_EQ(d.startField()->text(), "04/03/2022");
    EXPECT_EQ(d.focusTarget(), d.startField());
    d.acceptButton()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(s.CANCELLED);
    // Accept looks the name up from code 002 itself; the branch field was never left and the list
    // never opened.
    EXPECT_EQ(s.SHORTNAME, "Soweto");
    EXPECT_EQ(b.opened, 0);
}

TEST(SelectionDialogs, BranchCodeLookupList) {
    makeApp();
    Session s;
    s.END_DATE = march(16);
    // A leftover name, so the blank one expected at the end proves that Accept overwrites it.
    s.SHORTNAME = "stale";
    ScriptedPrompter prompter;
    Branches b;
    auto lookup = b.lookup();
    SelectionDialog d(DateDialog::DateBranch, s, prompter, lookup);
    d.show();

    // A code no branch has, whose list is cancelled: the focus goes back to the field and
    // the typed code stays; Accept still closes, with a blank short name.
    leave(d.branchField(), "999");
    // `pick` is still empty, so the list opened once and reported a cancel.
    EXPECT_EQ(b.opened, 1);
    EXPECT_EQ(d.focusTarget(), d.branchField());
    EXPECT_EQ(d.branchField()->text(), "999");
    emit d.branchField()->editingFinished();  // left again without a change: no second lookup
    EXPECT_EQ(b.opened, 1);

    // A branch picked in the list replaces the typed code.
    b.pick = "001";
    leave(d.branchField(), "9");
    EXPECT_EQ(d.branchField()->text(), "001");
    EXPECT_EQ(s.BRANCH, "001");

    // The "..." button opens the list at any time.
    b.pick = "002";
    d.branchLookupButton()->click();
    EXPECT_EQ(d.branchField()->text(), "002");
    // The three openings are the unknown 999, the unknown 9 and the button. Code 001, which the
    // field held before the button was pressed, is in the table and opened nothing.
    EXPECT_EQ(b.opened, 3);

    b.pick.reset();
    leave(d.branchField(), "999");
    // A code without a branch does not hold the window open: Accept keeps the code and blanks the
    // name.
    d.acceptButton()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(s.CANCELLED);
    EXPECT_EQ(s.BRANCH, "999");
    EXPECT_EQ(s.SHORTNAME, "");
}

TEST(SelectionDialogs, CalendarButtons) {
    makeApp();
    Session s;
    s.START_DATE = march(1);
    s.END_DATE = march(31);
    ScriptedPrompter prompter;
    SelectionDialog d(DateDialog::DateRangeBranch, s, prompter, BranchLookup{});
    std::vector<std::pair<QString, DayNumber>> asked;
    std::optional<DayNumber> answer = march(7);
    // The lambda holds `asked` and `answer` by reference, so resetting `answer` later turns the
    // next calendar into one closed without a pick.
    d.pickDate = [&](const QString& title, DayNumber current) {
        asked.emplace_back(title, current);
        return answer;
    };
    d.show();
    // The fields are stored before the calendar opens at the field's date.
    d.startField()->selectAll();
    QTest::keyClicks(d.startField(), "02/03/2022");
    d.startCalendar()->click();
    // The calendar was asked to open at the 2nd, not the 1st the session began with, which shows
    // the typed text was stored first. The picked 7th then replaces it.
    EXPECT_EQ(asked.back(), std::make_pair(QStringLiteral("Select a Date"), march(2)));
    EXPECT_EQ(s.START_DATE, march(7));
    EXPECT_EQ(d.startField()->text(), "07/03/2022");
    // Closed without a pick: nothing changes.
    answer.reset();
    d.endCalendar()->click();
    // The two calendar buttons pass different window titles, and both are pinned here.
    EXPECT_EQ(asked.back(), std::make_pair(QStringLiteral("End Date"), march(31)));
    EXPECT_EQ(s.END_DATE, march(31));
    EXPECT_EQ(d.endField()->text(), "31/03/2022");
}

}  // namespace
}  // namespace tova::reports
