// The users list and form: who may change whom, the soft delete, the field rules, the audit
// rows of saved rights, and the rights copied into the session.

#include "core/users.h"

#include <algorithm>

#include "core/login.h"
#include "core/rights.h"
#include "core_fixture.h"

namespace tova::core::testing {
namespace {

// One audit record copied out of the store, so that a whole row can be compared in a single
// EXPECT_EQ. The defaulted comparison takes in the date as well, so an expected row must carry the
// day of the session.
struct AuditRow {
    std::string clientId, before, after, descrip, userName;
    std::int32_t date;
    bool operator==(const AuditRow&) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints the rows as text, also for
// those inside a vector. Without it a failed comparison would show raw bytes.
std::ostream& operator<<(std::ostream& os, const AuditRow& r) {
    return os << r.clientId << "|" << r.before << "|" << r.after << "|" << r.descrip << "|" << r.userName << "|" << r.date;
}

class UsersTest : public CoreTest {
protected:
    // Puts the three users in place with codes 1 to 3, so the next free code is 4, a number
    // several tests count on. The teller starts with MPAY and U_REST at 1, which lets a test
    // change them to 0 and expect a "1" to "0" audit row. The session belongs to user 1, whose
    // name then stands in each audit row.
    void SetUp() override {
        CoreTest::SetUp();
        installWork();
        addUser(1, "sysadmin", "admin-pass");
        addUser(2, "manager", "manager-pass");
        addUser(3, "teller1", "teller-pass", [](rec::BUSERS& u) {
            u.MPAY = 1;
            u.U_REST = 1;
        });
        session.USER_CODE = 1;
        session.LOGPROG = "sysadmin";
        session.SECURITY = true;
    }

    // Reads the audit file in file order into plain rows. The tests pick rows by position, such as
    // rows[1] after an earlier save, so they depend on older rows coming first.
    std::vector<AuditRow> auditRows() {
        std::vector<AuditRow> rows;
        store::File<rec::AUDIT> audit(*db);
        EXPECT_TRUE(audit.setFileOrder());
        while (audit.next())
            rows.push_back({audit.rec.CLIENT_ID.str(), audit.rec.C_BEFORE.str(), audit.rec.C_AFTER.str(),
                            audit.rec.DESCRIP.str(), audit.rec.USERNAME.str(), audit.rec.DATE});
        return rows;
    }
    // Counts the records in the file, including users marked as deleted: after the delete test the
    // answer is still 3.
    std::int64_t userCount() {
        store::File<rec::BUSERS> users(*db);
        return users.count();
    }
    // Tries a login with a session and prompter of its own, so the attempt cannot change the
    // fixture's session or use up its scripted answers.
    LoginResult loginAs(const std::string& user, const std::string& password) {
        Session s;
        ScriptedPrompter p;
        Login login(*db, s, p);
        return login.loginPressed(user, password);
    }
};

// A lower code is more senior. User 1 may edit anyone here, including themselves; user 2 may edit
// user 3 but not their own record; user 3 may edit neither 2 nor 1. The message tells the two
// refusals apart.
TEST_F(UsersTest, WhoMayChangeWhom) {
    struct Case {
        int me, target;
        bool allowed;
        std::string message;
    };
    const Case cases[] = {
        {1, 1, true, ""},
        {1, 3, true, ""},
        {2, 3, true, ""},
        {2, 2, false, "Edit Error: You cannor edit your own settings!"},
        {3, 2, false, "Edit Error: You cannor edit someone more senior!"},
        {3, 1, false, "Edit Error: You cannor edit someone more senior!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.me) + " edits " + std::to_string(c.target));
        Session s;
        s.USER_CODE = c.me;
        ScriptedPrompter p;
        EXPECT_EQ(mayChangeUser(s, c.target, p), c.allowed);
        // An empty message in the table means that no message may appear, so an allowed edit that
        // still complains fails here.
        EXPECT_EQ(p.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // Adding users is open to code 1 alone, whichever user is the target of the case.
        EXPECT_EQ(mayInsertUser(s), c.me == 1);
    }
}

// Goes through a refused, a declined and a confirmed delete in that order, on the same data. The
// last step relies on user 3 still being unmarked after the first two.
TEST_F(UsersTest, DeleteMarksTheUserAndSparesTheAdministrator) {
    // No answer is scripted for user 1, because the refusal comes as an error message and not as
    // the confirmation question.
    EXPECT_FALSE(deleteUser(*db, 1, prompter));
    EXPECT_EQ(prompter.texts().back(), "Delete Error: You cannot delete the System Adminstrator data");
    EXPECT_TRUE(readUser(1).STATUS.blank());

    // The answer has to be lined up before the call, since deleteUser asks its question while it
    // runs. The number is the position of the button, counted from 1.
    prompter.answer(2);   // No
    EXPECT_FALSE(deleteUser(*db, 3, prompter));
    EXPECT_EQ(prompter.texts().back(), "Delete User: Are you Absolutely Sure?");
    EXPECT_TRUE(readUser(3).STATUS.blank());

    prompter.answer(1);   // Yes
    EXPECT_TRUE(deleteUser(*db, 3, prompter));
    // The record stays in the file with its status changed, so it can still be read and counted.
    // The login is halted even though the password given is the right one.
    EXPECT_EQ(readUser(3).STATUS, "DEL");
    EXPECT_EQ(userCount(), 3);
    EXPECT_EQ(loginAs("teller1", "teller-pass"), LoginResult::Halt);

    // The deleted user's code is not given again.
    store::File<rec::BUSERS> formUsers(*db);
    UserForm form(*db, session, prompter, formUsers);
    ASSERT_TRUE(form.open(UserForm::Request::Insert));
    // User 3 is marked but still holds code 3 in the file, so the new record gets 3 + 1 = 4.
    // Reusing the code would tie old entries to a new person.
    EXPECT_EQ(form.user.CODE, 4);
}

// The rows sit on both sides of the limit of six characters: "abcde" and "12345" fail, "abcdef"
// and "123456" pass. They share one database, and the failing inserts must store nothing, or the
// name "abcdef" would already be taken when the passing row comes.
TEST_F(UsersTest, FieldRules) {
    struct Case {
        const char* name;
        UserForm::Request request;
        std::string userName, password;
        UserForm::Field field;
        std::string message;
    };
    const Case cases[] = {
        {"five-character user name", UserForm::Request::Insert, "abcde", "secret1", UserForm::Field::UserName,
         "User Name Error: User Name must have at least 6 characters"},
        {"new user without a password", UserForm::Request::Insert, "abcdef", "", UserForm::Field::Password,
         "Password Error: Password must be at least 6 characters long"},
        {"five-character password", UserForm::Request::Insert, "abcdef", "12345", UserForm::Field::Password,
         "Password Error: Password must be at least 6 characters long"},
        {"short password on a change", UserForm::Request::Change, "teller1", "12345", UserForm::Field::Password,
         "Password Error: Password must be at least 6 characters long"},
        {"six characters each", UserForm::Request::Insert, "abcdef", "123456", UserForm::Field::None, ""},
        {"change without a password", UserForm::Request::Change, "teller1", "", UserForm::Field::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter p;
        store::File<rec::BUSERS> formUsers(*db);
        UserForm form(*db, session, p, formUsers);
        // Code 3 picks the teller for the two change rows. The insert rows pass it along as well,
        // but they start a new record.
        ASSERT_TRUE(form.open(c.request, 3));
        form.user.USERNAME = c.userName;
        // The identity number is a unique key, so an insert needs a value of its own, cut here to
        // 13 characters: "six characters each" becomes "six character". Both five-character rows
        // give "five-characte", which causes no clash because neither of them is stored.
        if (c.request == UserForm::Request::Insert) form.user.IDNUMBER = std::string(c.name).substr(0, 13);
        form.password = c.password;
        // The result names the field that needs correcting, and Field::None means that the save
        // went through.
        EXPECT_EQ(form.save(), c.field);
        EXPECT_EQ(p.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
    // The change without a password kept the old one.
    EXPECT_EQ(loginAs("teller1", "teller-pass"), LoginResult::LoggedIn);
    // Logging in with the typed password shows that the one passing insert really stored its user
    // and password.
    EXPECT_EQ(loginAs("abcdef", "123456"), LoginResult::LoggedIn);
}

TEST_F(UsersTest, NewUserRights) {
    store::File<rec::BUSERS> formUsers(*db);
    UserForm form(*db, session, prompter, formUsers);
    ASSERT_TRUE(form.open(UserForm::Request::Insert));
    EXPECT_EQ(form.caption(), "Adding a Users Record");
    // Every right the form cannot show starts at 0; the ones it shows start as the form's
    // defaults ("Receive Payments" ticked, "Override Employer Expiry Date" not).
    std::vector<RightField> onForm;
    // Gathers the member pointers of the rights on the form, so the searches below compare the
    // fields themselves and not their names.
    for (const auto& r : formRights()) onForm.push_back(r.field);
    for (const auto& r : auditedRights()) {
        SCOPED_TRACE(r.description);
        // A right that is missing from the form cannot be seen or cleared there, so a new user
        // must not receive it unnoticed.
        if (std::find(onForm.begin(), onForm.end(), r.field) == onForm.end()) EXPECT_EQ(form.user.*(r.field), 0);
    }
    EXPECT_EQ(form.user.MPAY, 1);
    EXPECT_EQ(form.user.U_REST, 1);
    EXPECT_EQ(form.user.EMP_EXP_DATE, 0);
    // Each check box stands on the field it names.
    for (const auto& r : formRights()) {
        SCOPED_TRACE(r.name);
        rec::BUSERS probe;
        // The distance in bytes from the start of the record to the member is compared with the
        // offset the dictionary gives for the name. If a name were paired with the wrong member,
        // ticking one right would store another.
        const auto offset = reinterpret_cast<const char*>(&(probe.*(r.field))) - reinterpret_cast<const char*>(&probe);
        ASSERT_NE(rec::BUSERS::def().field(r.name), nullptr);
        EXPECT_EQ(rec::BUSERS::def().field(r.name)->offset, static_cast<std::size_t>(offset));
    }
    // Every right the program's procedures test can be set on the form.
    for (auto tested : {&rec::BUSERS::ED_CLI, &rec::BUSERS::ISSUE, &rec::BUSERS::SCHED, &rec::BUSERS::T_SCHED,
                        &rec::BUSERS::REACT, &rec::BUSERS::MDEL, &rec::BUSERS::T_DEL, &rec::BUSERS::XOFF,
                        &rec::BUSERS::MPAY, &rec::BUSERS::U_REST})
        EXPECT_NE(std::find(onForm.begin(), onForm.end(), tested), onForm.end());
}

// The four blocks work on the same database, so the audit rows add up: none after the first, 1
// after the second, 3 after the third, still 3 after the failed save and 4 after the last one.
TEST_F(UsersTest, AuditRowsOnlyForSavedChangesOfAuditedRights) {
    const std::int32_t today = session.today();
    // A new user saved untouched: no row; the primed values are the opening values.
    {
        store::File<rec::BUSERS> formUsers(*db);
        UserForm form(*db, session, prompter, formUsers);
        ASSERT_TRUE(form.open(UserForm::Request::Insert));
        form.user.USERNAME = "newbie";
        form.user.IDNUMBER = "7001015009087";
        form.password = "newbie-pass";
        ASSERT_EQ(form.save(), UserForm::Field::None);
        EXPECT_EQ(form.user.CODE, 4);
        EXPECT_TRUE(auditRows().empty());
    }
    // Unticking "Receive Payments" on a new user: exactly one row.
    {
        store::File<rec::BUSERS> formUsers(*db);
        UserForm form(*db, session, prompter, formUsers);
        ASSERT_TRUE(form.open(UserForm::Request::Insert));
        form.user.USERNAME = "newbie2";
        form.user.IDNUMBER = "7001015009088";
        form.password = "newbie-pass";
        // The form opens a new user with this right at 1, so the audit row runs from "1" to "0"
        // although the record was never stored with a 1.
        form.user.MPAY = 0;
        ASSERT_EQ(form.save(), UserForm::Field::None);
        EXPECT_EQ(auditRows(), (std::vector<AuditRow>{
                                   {"newbie2", "1", "0", "Receive 30 day Payments", "sysadmin", today}}));
    }
    // A report right alone: no row. Two audited rights: two rows in the audit order.
    {
        store::File<rec::BUSERS> formUsers(*db);
        UserForm form(*db, session, prompter, formUsers);
        ASSERT_TRUE(form.open(UserForm::Request::Change, 3));
        // This right is not audited. It is changed together with two that are, and must add no
        // third row.
        form.user.R_MAN = 1;
        form.user.MPAY = 0;
        form.user.EOD = 1;
        ASSERT_EQ(form.save(), UserForm::Field::None);
        auto rows = auditRows();
        // One row from the block before plus two new ones. EOD comes first although MPAY was set
        // first, so the order follows the list of audited rights and not the order of the edits.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1], (AuditRow{"teller1", "0", "1", "End of Day", "sysadmin", today}));
        EXPECT_EQ(rows[2], (AuditRow{"teller1", "1", "0", "Receive 30 day Payments", "sysadmin", today}));
    }
    // A change that is cancelled, or whose save fails, leaves neither the user nor a row.
    {
        // The first form stays open with its unsaved change while the second edits the same user
        // through a file object of its own. That shows the edit lives in the form until it is
        // saved.
        store::File<rec::BUSERS> cancelledUsers(*db);
        UserForm cancelled(*db, session, prompter, cancelledUsers);
        ASSERT_TRUE(cancelled.open(UserForm::Request::Change, 3));
        cancelled.user.U_REST = 0;   // and then the window is closed without OK

        store::File<rec::BUSERS> formUsers(*db);

        UserForm form(*db, session, prompter, formUsers);
        ASSERT_TRUE(form.open(UserForm::Request::Change, 3));
        form.user.U_REST = 0;
        form.user.USERNAME = "manager";   // taken
        // The user name is a unique key and user 2 already holds "manager", so the store turns the
        // record down. The result is Field::Other, as none of the form's own field rules was
        // broken.
        EXPECT_EQ(form.save(), UserForm::Field::Other);
        EXPECT_EQ(prompter.last().title, "Duplicate Key Error");
        EXPECT_EQ(auditRows().size(), 3u);
        EXPECT_EQ(readUser(3).U_REST, 1);
        EXPECT_EQ(readUser(3).USERNAME, "teller1");

        // Put right, the same form saves once, with its one row.
        form.user.USERNAME = "teller1";
        // The form must still know its opening values after the failed save. U_REST then counts as
        // a change from 1 to 0 and gives exactly one row; the failed attempt must leave none
        // behind.
        EXPECT_EQ(form.save(), UserForm::Field::None);
        EXPECT_EQ(readUser(3).U_REST, 0);
        EXPECT_EQ(auditRows().size(), 4u);
    }
}

TEST_F(UsersTest, SavingCopiesRightsOnlyIntoTheLoggedInUsersSession) {
    // The administrator edits a teller: the administrator's session keeps its own rights.
    session.RIGHT_MPAY = 0;
    {
        store::File<rec::BUSERS> formUsers(*db);
        UserForm form(*db, session, prompter, formUsers);
        ASSERT_TRUE(form.open(UserForm::Request::Change, 3));
        // The session holds 0 for this right and the teller's record gets 1, so a copy into the
        // wrong session would show up at once.
        form.user.MPAY = 1;
        form.user.XOFF = 1;
        ASSERT_EQ(form.save(), UserForm::Field::None);
        EXPECT_EQ(session.RIGHT_MPAY, 0);
        EXPECT_EQ(session.RIGHT_XOFF, 0);
        EXPECT_EQ(session.USER_CODE, 1);
    }
    // Their own record: the saved rights become the session's, code and branch scope kept,
    // and a closed business day still holds.
    session.USER_BRANCH = "All";
    // Closes the business day in the session before the administrator's own record is saved, so
    // that the copy of the rights has to respect it.
    session.EOD = true;
    {
        store::File<rec::BUSERS> formUsers(*db);
        UserForm form(*db, session, prompter, formUsers);
        ASSERT_TRUE(form.open(UserForm::Request::Change, 1));
        form.user.R_MAN = 1;
        form.user.MPAY = 1;
        form.user.BRANCH_CODE = "001";
        ASSERT_EQ(form.save(), UserForm::Field::None);
        EXPECT_EQ(session.RIGHT_R_MAN, 1);
        // The record was saved with MPAY at 1, yet the session keeps 0 because the day is closed.
        // R_MAN, saved in the same step, does reach the session, so the copy itself took place.
        EXPECT_EQ(session.RIGHT_MPAY, 0);
        // The record now carries branch "001", but the session keeps the scope it was given at
        // login.
        EXPECT_EQ(session.USER_BRANCH, "All");
        EXPECT_EQ(session.USER_CODE, 1);
    }
}

TEST_F(UsersTest, ViewModeStoresNothing) {
    store::File<rec::BUSERS> formUsers(*db);
    UserForm form(*db, session, prompter, formUsers);
    ASSERT_TRUE(form.open(UserForm::Request::View, 3));
    EXPECT_EQ(form.caption(), "View Record");
    EXPECT_TRUE(form.readOnly());
    // Changes the value in memory although the form is read-only, so that the save would have
    // something to write if it did not check the mode.
    form.user.MPAY = 0;
    // In view mode a save reports no field to correct and returns as a success would, but the
    // stored right stays 1 and no audit row appears.
    EXPECT_EQ(form.save(), UserForm::Field::None);
    EXPECT_EQ(readUser(3).MPAY, 1);
    EXPECT_TRUE(auditRows().empty());
}

}  // namespace
}  // namespace tova::core::testing
