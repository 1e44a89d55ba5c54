// Change_Password and Update_Config: their messages and what they store.

#include "core/configuration.h"
#include "core/login.h"
#include "core/password_change.h"
#include "core_fixture.h"

namespace tova::core::testing {
namespace {

// Exercises the password change and the configuration form, looking at both their messages and
// what reaches the store. PasswordChange::accept returns the field to go back to, or None once the
// new password is stored, and a real login then tells which password is in force. ConfigForm is
// opened first, which decides access and loads its values; the test edits those members and accept
// writes them to the configuration record and, for the VAT rate, to the session too.
class PasswordChangeTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        installWork();
        addUser(1, "sysadmin", "admin-pass");
        addUser(2, "teller1", "teller-pass");
        session.USER_CODE = 2;
    }
    // Uses its own session and prompter, so probing a password neither alters the test's session
    // nor adds to the messages being checked.
    bool logsIn(const std::string& password) {
        Session s;
        ScriptedPrompter p;
        return Login(*db, s, p).loginPressed("teller1", password) == LoginResult::LoggedIn;
    }
};

TEST_F(PasswordChangeTest, RefusedChangesKeepTheOldPassword) {
    using F = PasswordChange::Field;
    struct Case {
        const char* name;
        std::string oldPw, newPw, confirm;
        F field;
        std::string message;
    };
    // The order of the checks shows here: all blank also breaks the length rule, but is reported
    // as a wrong old password. The later cases each pass the earlier checks, so "teller-pass" as
    // the new password is long enough and fails only for being unchanged.
    const Case cases[] = {
        {"all blank", "", "", "", F::Old, "Password ERROR: Wrong Old Password"},
        {"wrong old password", "teller-pas", "fresh-pass", "fresh-pass", F::Old, "Password ERROR: Wrong Old Password"},
        {"new too short", "teller-pass", "short", "short", F::New,
         "Password Error: Password must be at least 6 characters long"},
        {"new equals old", "teller-pass", "teller-pass", "teller-pass", F::New,
         "Password Error: You must change the password"},
        {"confirmation differs", "teller-pass", "fresh-pass", "fresh-pas", F::Confirm,
         "Password ERROR: Confirmation Password Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter p;
        PasswordChange change(*db, session, p);
        EXPECT_EQ(change.accept(c.oldPw, c.newPw, c.confirm), c.field);
        EXPECT_EQ(p.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(p.last().icon, Icon::None);
        // The store is shared by all the cases, so this also confirms that the next one starts
        // from the same password.
        EXPECT_TRUE(logsIn("teller-pass"));
    }
}

TEST_F(PasswordChangeTest, AcceptedChangeStoresOnlyTheNewHash) {
    PasswordChange change(*db, session, prompter);
    const std::string longer = "correct horse battery staple";
    EXPECT_EQ(change.accept("teller-pass", longer, longer), PasswordChange::Field::None);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(logsIn("teller-pass"));
    EXPECT_TRUE(logsIn(longer));
    // The typed text must not appear anywhere in the stored field. The view points into a
    // temporary record, so it is used within this one expression.
    EXPECT_EQ(readUser(2).PASSWORD.view().find(longer), std::string_view::npos);
}

TEST_F(PasswordChangeTest, NoUserWithTheSessionsCode) {
    // Only users 1 and 2 exist. The new password and its confirmation are acceptable, leaving the
    // missing record as the sole reason to refuse.
    session.USER_CODE = 9;
    PasswordChange change(*db, session, prompter);
    EXPECT_EQ(change.accept("anything", "fresh-pass", "fresh-pass"), PasswordChange::Field::Old);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Password ERROR: Error in BUser file"});
}

class ConfigFormTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        installWork();
    }
};

TEST_F(ConfigFormTest, AccessRules) {
    struct Case {
        const char* name;
        bool withUsers;
        bool security;
        int userCode;
        bool allowed;
        std::vector<std::string> messages;
    };
    const std::string noUsers =
        "Access Error: Please enter System Administrator data in USERS menu option before accessing this option.";
    const std::string denied = "Access Error: You do not have access to this option.";
    // The two rules are checked independently, so one opening can show both messages. User 2 has
    // no record in this test; the rule goes by the session's code. The cases without users must
    // come first, because the user added for the later ones stays in the store.
    const Case cases[] = {
        {"no users, security off", false, false, 1, false, {noUsers}},
        {"no users, security on, user 2", false, true, 2, false, {noUsers, denied}},
        {"security off, administrator", true, false, 1, true, {}},
        {"security on, administrator", true, true, 1, true, {}},
        {"security on, user 2", true, true, 2, false, {denied}},
        {"security off, user 2", true, false, 2, true, {}},
    };
    bool usersAdded = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withUsers && !usersAdded) {
            addUser(1, "sysadmin", "admin-pass");
            usersAdded = true;
        }
        Session s;
        s.SECURITY = c.security;
        s.USER_CODE = c.userCode;
        ScriptedPrompter p;
        ConfigForm form(*db, s, p);
        EXPECT_EQ(form.open(), c.allowed);
        EXPECT_EQ(p.texts(), c.messages);
        // Holds for refused openings too: the form's values are filled whatever the access
        // decision.
        EXPECT_DOUBLE_EQ(form.vatRate, 15);
        EXPECT_FALSE(form.security);
    }
}

TEST_F(ConfigFormTest, VatRateLimitsAndWhatIsWritten) {
    addUser(1, "sysadmin", "admin-pass");
    session.USER_CODE = 1;
    // Brings the session in line with the stored rate, as a refused case compares both with the
    // same earlier value.
    session.VAT_RATE = 15;
    struct Case {
        double rate;
        bool accepted;
    };
    // Both limits are themselves allowed: 0 and 100 pass, while -0.01 and 100.01 fall just
    // outside.
    for (const auto& c : {Case{-0.01, false}, Case{100.01, false}, Case{0, true}, Case{100, true}, Case{14.5, true}}) {
        SCOPED_TRACE(c.rate);
        ScriptedPrompter p;
        ConfigForm form(*db, session, p);
        ASSERT_TRUE(form.open());
        // Read before accept, so that a refused rate can be shown to have changed nothing.
        const double before = readConfig().VATRATE;
        form.vatRate = c.rate;
        EXPECT_EQ(form.accept(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(p.shown.empty());
            EXPECT_DOUBLE_EQ(readConfig().VATRATE, c.rate);
            EXPECT_DOUBLE_EQ(session.VAT_RATE, c.rate);
        } else {
            EXPECT_EQ(p.texts(), std::vector<std::string>{"Invalid VAT Rate: The VAT rate must be from 0 to 100 percent."});
            EXPECT_DOUBLE_EQ(readConfig().VATRATE, before);
            EXPECT_DOUBLE_EQ(session.VAT_RATE, before);
        }
    }
}

// The security switch is written for the next start; the session keeps running as it
// started. A business day another station started while the form was open is kept.
TEST_F(ConfigFormTest, AcceptChangesOnlyRateAndSwitch) {
    addUser(1, "sysadmin", "admin-pass");
    session.USER_CODE = 1;
    // The form opens on yesterday's date with end of day already done.
    editConfig([&](rec::CONFIG& c) {
        c.DATE = session.today() - 1;
        c.EOD = 1;
    });
    ConfigForm form(*db, session, prompter);
    ASSERT_TRUE(form.open());
    // Written between open and accept. If accept saved the whole record as it was at opening, it
    // would bring back yesterday's date and an EOD of 1.
    editConfig([&](rec::CONFIG& c) {
        c.DATE = session.today();
        c.EOD = 0;
    });
    form.security = true;
    form.vatRate = 15.5;
    ASSERT_TRUE(form.accept());
    const auto config = readConfig();
    EXPECT_EQ(config.SECURITY, 1);
    EXPECT_DOUBLE_EQ(config.VATRATE, 15.5);
    EXPECT_EQ(config.DATE, session.today());
    EXPECT_EQ(config.EOD, 0);
    EXPECT_EQ(config.NAME, "Test Branch");
    // The stored switch is now 1, but the running session must not follow it.
    EXPECT_FALSE(session.SECURITY);
}

}  // namespace
}  // namespace tova::core::testing
