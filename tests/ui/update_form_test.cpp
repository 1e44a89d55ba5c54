/*
 * Drives update forms as a user would, typing into entries and pressing OK, and then reads the
 * store to check what was written. The usual path is to seed a temporary store, build a form over
 * a file's row buffer for one request, call start() and show(), act on the widgets, and compare
 * the response, the messages and the stored row. Messages go to a scripted prompter, which records
 * them and gives answers prepared beforehand. A form works on the file it was given, so the file
 * is declared first and outlives it. The last test checks the date conversions alone, without a
 * form.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "dictionary/money.h"
#include "dictionary/records.h"
#include "store/file.h"
#include "ui/calendar_popup.h"
#include "ui/update_form.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

using rec::BRANCH;
using rec::BUSERS;

// A branch form laid out like the system's.
std::unique_ptr<UpdateForm> branchForm(store::FileBase& file, Request request, Prompter& prompter) {
    auto form = std::make_unique<UpdateForm>(file, request, prompter, "Form Branch");
    form->addTab("General");
    // The field is named with its prefix here and as plain "BRANCH_ID" when the tests ask for its
    // binding, so both spellings have to lead to the same field.
    form->addEntry("Branch ID", "BRA:BRANCH_ID");
    form->addEntry("Name", "SHORTNAME");
    form->addEntry("Address", "ADD1");
    form->addEntry("", "ADD2");
    form->addEntry("Town", "TOWN");
    form->addEntry("Code", "CODE");
    form->addEntry("Fax", "FAX");
    form->addEntry("Tel", "TEL");
    return form;
}

// The cast is unchecked: the field must have been added to the form as an entry. A check box such
// as LINFO has a CheckBinding and needs its own cast.
QLineEdit* entry(UpdateForm& form, const char* field) {
    return static_cast<EntryBinding*>(form.binding(field))->entry();
}

// A failed ASSERT_TRUE leaves only this helper, not the test that called it; the test is marked
// failed but runs on without the row.
void addBranch(store::Database& db, const char* id, const char* name) {
    store::File<BRANCH> b(db);
    b.rec.BRANCH_ID = id;
    b.rec.SHORTNAME = name;
    ASSERT_TRUE(b.add());
}

std::string branchName(store::Database& db, const char* id) {
    store::File<BRANCH> b(db);
    b.rec.BRANCH_ID = id;
    return b.get(BRANCH::Key::BY_BRANCHID) ? b.rec.SHORTNAME.str() : "<none>";
}

class UpdateFormTest : public ::testing::Test {
protected:
    // app() throws when there is no application object, so a test stops here and not at its first
    // widget.
    void SetUp() override { testing::app(); }
    testing::TempStore store;
    ScriptedPrompter prompter;
};

TEST_F(UpdateFormTest, InsertRefusedAsDuplicateStaysOpenThenSaves) {
    addBranch(store.db(), "001", "Head Office");
    store::File<BRANCH> branch(store.db());
    auto form = branchForm(branch, Request::Insert, prompter);
    ASSERT_TRUE(form->start());
    form->show();
    EXPECT_EQ(form->windowTitle(), "Record Will Be Added");

    QTest::keyClicks(entry(*form, "BRANCH_ID"), "001X");  // the field holds three characters
    EXPECT_EQ(entry(*form, "BRANCH_ID")->text(), "001");
    QTest::keyClicks(entry(*form, "SHORTNAME"), "Mthatha");
    form->okButton()->click();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{
                                    "Duplicate Key Error: Adding this record creates a duplicate entry for the key: "
                                    "Bra:By_BranchID"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(entry(*form, "SHORTNAME")->text(), "Mthatha");  // nothing typed is lost
    // The refused insert must not have written over the row that already holds the key.
    EXPECT_EQ(branchName(store.db(), "001"), "Head Office");

    // The entry is full with "001", so the new key has to replace the selected text; typed after
    // it, the characters would be dropped as the "X" was.
    testing::retype(entry(*form, "BRANCH_ID"), "002");
    form->okButton()->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->response(), Response::Completed);
    EXPECT_EQ(branchName(store.db(), "002"), "Mthatha");
    EXPECT_EQ(branch.rec.BRANCH_ID, "002");  // the saved row stays in the caller's buffer
}

TEST_F(UpdateFormTest, ChangeWritesTheRowOrReportsAnotherStationsChange) {
    struct Case {
        const char* name;
        bool otherStationChanges;
        std::vector<std::string> messages;
        std::string stored;
        bool closed;
    };
    const Case cases[] = {
        {"plain change", false, {}, "Renamed", true},
        {"changed meanwhile", true,
         {"Record Was Not Updated: This record was changed by another station.|Close the form and open it again to "
          "see the figures as they now stand."},
         "Theirs", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases add branch "010", and its key is unique, so a shared store would refuse the
        // second addBranch.
        testing::TempStore fresh;
        ScriptedPrompter p;
        addBranch(fresh.db(), "010", "Original");
        store::File<BRANCH> branch(fresh.db());
        branch.rec.BRANCH_ID = "010";
        ASSERT_TRUE(branch.get(BRANCH::Key::BY_BRANCHID));
        auto form = branchForm(branch, Request::Change, p);
        ASSERT_TRUE(form->start());
        form->show();
        EXPECT_EQ(form->windowTitle(), "Record Will Be Changed");
        EXPECT_EQ(entry(*form, "SHORTNAME")->text(), "Original");
        // A second file object on the same database plays the other station. Its write has to fall
        // between the form's reading of the row and the OK click: the form then still holds
        // "Original" while the store holds "Theirs", and saving "Renamed" must be refused.
        if (c.otherStationChanges) {
            store::File<BRANCH> other(fresh.db());
            other.rec.BRANCH_ID = "010";
            ASSERT_TRUE(other.get(BRANCH::Key::BY_BRANCHID));
            other.rec.SHORTNAME = "Theirs";
            ASSERT_TRUE(other.put());
        }
        testing::retype(entry(*form, "SHORTNAME"), "Renamed");
        form->okButton()->click();
        EXPECT_EQ(p.texts(), c.messages);
        EXPECT_EQ(form->isVisible(), !c.closed);
        // A refused save leaves the response at Cancelled while the form is still open, so closing
        // it afterwards does not count as a completed change.
        EXPECT_EQ(form->response(), c.closed ? Response::Completed : Response::Cancelled);
        EXPECT_EQ(branchName(fresh.db(), "010"), c.stored);
    }
}

TEST_F(UpdateFormTest, ViewShowsEverythingReadOnlyAndStoresNothing) {
    addBranch(store.db(), "020", "Viewed");
    store::File<BRANCH> branch(store.db());
    branch.rec.BRANCH_ID = "020";
    ASSERT_TRUE(branch.get(BRANCH::Key::BY_BRANCHID));
    auto form = branchForm(branch, Request::View, prompter);
    // This entry belongs to no field of the record. The loop over the form's children below
    // reaches it too, so it shows that View also locks widgets added by the caller.
    auto* own = new QLineEdit;
    form->addWidget("Own", own);
    ASSERT_TRUE(form->start());
    form->show();
    EXPECT_EQ(form->windowTitle(), "View Record");
    for (auto* e : form->findChildren<QLineEdit*>()) EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
    EXPECT_EQ(entry(*form, "SHORTNAME")->text(), "Viewed");
    // setText works on a read-only entry, where typed keys would be ignored. The entry now differs
    // from the row, so OK would change the stored name if View wrote anything.
    entry(*form, "SHORTNAME")->setText("Not stored");
    form->okButton()->click();
    EXPECT_EQ(form->response(), Response::Completed);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(branchName(store.db(), "020"), "Viewed");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(UpdateFormTest, DeleteAsksFirstAndNeverShowsTheWindow) {
    struct Case {
        int answer;  // 1 Yes, 2 No
        Response response;
        std::string left;
    };
    for (const Case& c : {Case{2, Response::Cancelled, "Doomed"}, Case{1, Response::Completed, "<none>"}}) {
        testing::TempStore fresh;
        ScriptedPrompter p;
        // The answer is queued before run(), because the question is asked and answered inside
        // that call.
        p.answer(c.answer);
        addBranch(fresh.db(), "030", "Doomed");
        addBranch(fresh.db(), "031", "Neighbour");
        store::File<BRANCH> branch(fresh.db());
        branch.rec.BRANCH_ID = "030";
        ASSERT_TRUE(branch.get(BRANCH::Key::BY_BRANCHID));
        auto form = branchForm(branch, Request::Delete, p);
        EXPECT_EQ(form->run(), c.response);
        EXPECT_FALSE(form->isVisible());
        ASSERT_EQ(p.shown.size(), 1u);
        EXPECT_EQ(p.texts()[0], "Confirm Delete: Are you sure you want to delete the highlighted record?");
        // Button 2 is No, so accepting the default keeps the record.
        EXPECT_EQ(p.last().defaultButton, 2);
        EXPECT_EQ(branchName(fresh.db(), "030"), c.left);
        EXPECT_EQ(branchName(fresh.db(), "031"), "Neighbour");
    }
}

TEST_F(UpdateFormTest, RefusedRequestIsAnsweredWithoutOpening) {
    const std::pair<Request, const char*> cases[] = {
        {Request::Insert, "Invalid Request: This form cannot be used to insert a record"},
        {Request::Change, "Invalid Request: This form cannot be used to update a record"},
        {Request::Delete, "Invalid Request: This form cannot be used to delete a record"},
    };
    for (const auto& [request, text] : cases) {
        ScriptedPrompter p;
        store::File<BRANCH> branch(store.db());
        auto form = branchForm(branch, request, p);
        // refuse() comes after the form is built and before run(), which then only reports the
        // refusal and returns Cancelled. Nothing is seeded or saved, so the cases can share the
        // fixture's store.
        form->refuse(request);
        EXPECT_EQ(form->run(), Response::Cancelled);
        EXPECT_EQ(p.texts(), std::vector<std::string>{text});
    }
}

// A users-like form: the code is numbered by the store, a field check guards the user
// name, the branch is looked up in the branch list, and Ctrl+H recalls the last save.
class UsersFormTest : public UpdateFormTest {
protected:
    // The form holds callbacks that capture this fixture and a pointer to the fixture's history,
    // so it must not outlive the test. `list` is the procedure the branch lookup opens; it may be
    // empty when the test never enters an unknown branch code.
    std::unique_ptr<UpdateForm> usersForm(store::FileBase& file, Request request, Procedure list) {
        auto form = std::make_unique<UpdateForm>(file, request, prompter, "Update the Users File");
        form->setCaptions("Adding a Users Record", "Changing a Users Record");
        form->setHistory(&history);
        // The user name, ID number and password hash keys are unique: every new user is
        // primed with an ID number and a hash of its own.
        form->prime = [this, &file] {
            // The fields are set in the saved record, and restoreBuffer puts that record back as
            // the current row. The first call gives ID number "1" and "hash1", the next "2" and
            // "hash2", so two users made in one test do not collide on these keys.
            auto rec = file.saveBuffer();
            auto text = std::to_string(++primed);
            dict::setFieldText(file.def(), rec.data(), file.def().fieldIndex("IDNUMBER"), text);
            dict::setFieldText(file.def(), rec.data(), file.def().fieldIndex("PASSWORD"), "hash" + text);
            file.restoreBuffer(rec);
        };
        form->addTab("General");
        form->addEntry("Code", "CODE", 0, 3);
        form->addEntry("Surname", "SURNAME");
        auto* user = form->addEntry("User Name", "USERNAME");
        // Returning false refuses the entry and stops the save. The check shows its own message,
        // and the form adds none. Six characters is the lowest length that passes: "thabo" has
        // five and is refused, "thabod" has six.
        form->addFieldCheck(user->entry(), [this, user] {
            if (user->value().size() >= 6) return true;
            prompter.inform("User Name Error", "User Name must have at least 6 characters", Icon::Stop);
            return false;
        });
        auto* branch = form->addEntry("Allow Access to Branch Code", "BRANCH_CODE");
        // The callback receives the row picked in the list. It does not run when a typed code is
        // already known, so chosenName stays empty in that case.
        form->addLookup(branch, lookupIn(store.db(), BRANCH::def(), "BRANCH_ID", std::move(list),
                                         [this](const store::FileBase& row) {
                                             chosenName = dict::fieldText(row.def(), row.saveBuffer().data(),
                                                                          row.def().fieldIndex("SHORTNAME"));
                                         }));
        form->addCheck("Client Information", "LINFO");
        return form;
    }
    // Lives in the fixture and not in a form, so a value saved through one form can be recalled in
    // the next.
    FieldHistory history;
    int primed = 0;
    std::string chosenName;  // the name of the branch row picked in the list
};

TEST_F(UsersFormTest, NumberedKeyFieldCheckAndHistory) {
    store::File<BUSERS> users(store.db());
    auto form = usersForm(users, Request::Insert, {});
    ASSERT_TRUE(form->start());
    form->show();
    EXPECT_EQ(form->windowTitle(), "Adding a Users Record");
    EXPECT_EQ(entry(*form, "CODE")->text(), "1");
    EXPECT_TRUE(entry(*form, "CODE")->isReadOnly());
    QTest::keyClicks(entry(*form, "SURNAME"), "Dlamini");
    QTest::keyClicks(entry(*form, "USERNAME"), "thabo");
    static_cast<CheckBinding*>(form->binding("LINFO"))->box()->setChecked(true);
    form->okButton()->click();
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"User Name Error: User Name must have at least 6 characters"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(users.count(), 0);

    EXPECT_TRUE(entry(*form, "USERNAME")->hasSelectedText());  // back on the entry, ready to retype
    testing::retype(entry(*form, "USERNAME"), "thabod");
    form->okButton()->click();
    // The message is built only on failure, and texts() already holds the user name refusal by
    // then, so back() has an element to return.
    ASSERT_EQ(form->response(), Response::Completed) << prompter.texts().back();
    // The buffer still holds what the form saved. Clearing it and reading by code 1 makes the
    // checks below look at the stored row.
    users.clear();
    users.rec.CODE = 1;
    ASSERT_TRUE(users.get(BUSERS::Key::KEYCODE));
    EXPECT_EQ(users.rec.USERNAME, "thabod");
    EXPECT_EQ(users.rec.SURNAME, "Dlamini");
    EXPECT_EQ(users.rec.LINFO, 1);

    // The next user gets the next code; Ctrl+H in an entry brings back the last saved value.
    auto second = usersForm(users, Request::Insert, {});
    ASSERT_TRUE(second->start());
    second->show();
    // The refused attempt used up no number: one user was saved, under code 1, so this form shows
    // 2.
    EXPECT_EQ(entry(*second, "CODE")->text(), "2");
    EXPECT_EQ(entry(*second, "SURNAME")->text(), "");
    entry(*second, "SURNAME")->setFocus();
    QTest::keyClick(entry(*second, "SURNAME"), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(entry(*second, "SURNAME")->text(), "Dlamini");
    // History is recalled one field at a time: Ctrl+H in the surname leaves the user name blank.
    EXPECT_EQ(entry(*second, "USERNAME")->text(), "");
}

TEST_F(UsersFormTest, LookupAcceptsKnownValuesAndChoosesMissingOnes) {
    addBranch(store.db(), "001", "Head Office");
    addBranch(store.db(), "002", "Mthatha");
    struct Case {
        const char* name;
        const char* typed;
        Response listAnswer;
        std::vector<std::string> listCalls;  // the value the list was opened at
        bool saved;
        std::string stored;
        std::string chosen;
    };
    // In the third case "00X" matches no branch, so the list opens at "00X", picks "002", and the
    // user is saved with "002" while the callback reports "Mthatha". Cancelling the same list
    // blocks the save. A blank code is accepted without a lookup.
    const Case cases[] = {
        {"known value", "001", Response::Completed, {}, true, "001", ""},
        {"blank", "", Response::Completed, {}, true, "", ""},
        {"missing value, row chosen", "00X", Response::Completed, {"00X"}, true, "002", "Mthatha"},
        {"missing value, list cancelled", "00X", Response::Cancelled, {"00X"}, false, "", ""},
    };
    // The cases share one store and user names are unique, so each case types its own, from
    // "person1" to "person4". These have seven characters and pass the length check.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is a fixture member: without this, "Mthatha" from the third case would still be
        // there in the fourth, which expects none.
        chosenName.clear();
        std::vector<std::string> calls;
        // Stands in for the user at the branch list. Field 0 carries the branch ID on entry, the
        // value to open at. To choose, it sets that field to "002" and reads the row by key 0, so
        // the buffer holds the whole row, with the name the callback needs.
        Procedure list = [&](Request r, store::FileBase& branch) {
            EXPECT_EQ(r, Request::Select);
            calls.push_back(dict::fieldText(branch.def(), branch.saveBuffer().data(), 0));
            if (c.listAnswer != Response::Completed) return c.listAnswer;
            auto rec = branch.saveBuffer();
            dict::setFieldText(branch.def(), rec.data(), 0, "002");
            branch.restoreBuffer(rec);
            EXPECT_TRUE(branch.get(0));
            return Response::Completed;
        };
        store::File<BUSERS> users(store.db());
        auto form = usersForm(users, Request::Insert, list);
        ASSERT_TRUE(form->start());
        form->show();
        QTest::keyClicks(entry(*form, "USERNAME"), QString("person%1").arg(++n));
        QTest::keyClicks(entry(*form, "BRANCH_CODE"), c.typed);
        form->okButton()->click();
        EXPECT_EQ(calls, c.listCalls);
        EXPECT_EQ(chosenName, c.chosen);
        EXPECT_EQ(form->response() == Response::Completed, c.saved);
        if (c.saved) EXPECT_EQ(users.rec.BRANCH_CODE, c.stored);
        else EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(UpdateFormTest, DateEntriesTakeTypedOrPickedDates) {
    struct Case {
        const char* name;
        const char* typed;
        std::optional<QDate> picked;  // from the calendar
        std::optional<std::int32_t> stored;
    };
    const Case cases[] = {
        {"typed", "28/02/2022", std::nullopt, 80781},
        {"no such day", "31/02/2022", std::nullopt, std::nullopt},
        {"picked in the calendar", "28/02/2022", QDate(2022, 3, 1), 80782},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // count() is compared with 1 or 0, so rows from an earlier case must not be in the store.
        testing::TempStore fresh;
        store::File<rec::HOLIDAY> holiday(fresh.db());
        UpdateForm form(holiday, Request::Insert, prompter, "Holiday");
        auto* date = form.addDate("Date", "DATE");
        form.addEntry("Description", "DESCRIPTION");
        ASSERT_TRUE(form.start());
        form.show();
        QTest::keyClicks(date->entry(), c.typed);
        if (c.picked) {
            // The watch is set before the click because the click opens the calendar, which runs
            // its own event loop; the action is called from inside that loop and closes the
            // window. The returned object has to be kept in a variable, since destroying it ends
            // the watch.
            auto watch = testing::whenModal([&](QWidget* w) {
                auto* popup = qobject_cast<CalendarPopup*>(w);
                ASSERT_NE(popup, nullptr);
                EXPECT_EQ(popup->calendar()->selectedDate(), QDate(2022, 2, 28));  // opened at the entry's date
                popup->calendar()->setSelectedDate(*c.picked);
                popup->okButton()->click();
            });
            // The button beside a date entry is found by its object name, the field name followed
            // by "_calendar".
            form.findChild<QToolButton*>("DATE_calendar")->click();
        }
        form.okButton()->click();
        EXPECT_EQ(form.response() == Response::Completed, c.stored.has_value());
        EXPECT_EQ(holiday.count(), c.stored ? 1 : 0);
        if (c.stored) EXPECT_EQ(holiday.rec.DATE, *c.stored);
        else EXPECT_TRUE(form.isVisible());  // refused: the form stays open with the date typed
    }
}

TEST_F(UpdateFormTest, NumberEntriesTakeWhatIsTypedOrRefuseItNamingTheField) {
    struct Case {
        const char* field;
        const char* typed;
        std::optional<double> stored;
        std::string refusal;
    };
    // Comma and point both serve as the decimal sign, so "84,50" and "84.50" store 84.5. "1,000"
    // is refused and not taken as either 1 or 1000. SECURITY takes whole numbers only, and a value
    // too large gets a different message from one that cannot be read.
    const Case cases[] = {
        {"VATRATE", "84,50", 84.5, ""},
        {"VATRATE", "84.50", 84.5, ""},
        {"VATRATE", "-5", -5, ""},   // a real's picture has a sign: the form's own rules judge it
        {"VATRATE", "1,000", std::nullopt, "Rate: \"1,000\" is not a valid amount."},
        {"VATRATE", "1 000,50", std::nullopt, "Rate: \"1 000,50\" is not a valid amount."},
        {"VATRATE", "abc", std::nullopt, "Rate: \"abc\" is not a valid amount."},
        {"VATRATE", "99999999999", std::nullopt, "Rate: \"99999999999\" is more than the field can hold."},
        {"SECURITY", "300", std::nullopt, "Switch: \"300\" is more than the field can hold."},
        {"SECURITY", "-1", std::nullopt, "Switch: \"-1\" is not a valid number."},
        {"SECURITY", "1,0", std::nullopt, "Switch: \"1,0\" is not a valid number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        testing::TempStore fresh;
        store::File<rec::CONFIG> config(fresh.db());
        ScriptedPrompter shown;
        UpdateForm form(config, Request::Insert, shown, "Configuration");
        form.addEntry("Rate", "VATRATE");
        form.addEntry("Switch", "SECURITY");
        ASSERT_TRUE(form.start());
        form.show();
        testing::retype(entry(form, c.field), c.typed);
        form.okButton()->click();
        if (c.stored) {
            ASSERT_EQ(form.response(), Response::Completed);
            EXPECT_TRUE(shown.texts().empty());
            // Reads VATRATE whatever field the case names, which holds because the cases with a
            // stored value are all VATRATE ones. An accepted SECURITY case would need a comparison
            // of its own.
            EXPECT_EQ(cents(config.rec.VATRATE), cents(*c.stored));
        } else {
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(config.count(), 0);
            // The message is headed by the window's title and names the entry by its caption,
            // "Rate", not by the field name VATRATE.
            EXPECT_EQ(shown.texts(), std::vector<std::string>{"Record Will Be Added: " + c.refusal});
        }
    }
}

// A date is stored as a running count of days in which 01/01/1801 is 4; 28/02/2022 is 80781 and
// the next day, 1/3/2022, is 80782. Blank text is the valid value 0, while nullopt means the text
// is no date, as with 31 February or a missing day.
TEST(DateEntry, DayNumbersShowAsDayMonthYear) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"28/02/2022", 80781}, {"1/3/2022", 80782}, {"", 0}, {"31/02/2022", std::nullopt},
        {"12/2022", std::nullopt}, {"01/01/1801", 4}, {"11/05/2020", 80123},
    };
    for (const auto& [text, day] : cases) EXPECT_EQ(parseDate(text), day) << text;
    EXPECT_EQ(dateText(80781), "28/02/2022");
    // Zero goes back to blank text, so an empty date survives being shown and read again.
    EXPECT_EQ(dateText(0), "");
}

}  // namespace
}  // namespace tova::ui
