// The login: who gets in, what is refused, and which rights the session holds afterwards.

#include "core/login.h"

#include "core_fixture.h"
#include "core/rights.h"

namespace tova::core::testing {
namespace {

// Drives Login through the calls a login window makes (open, a confirmed user name, a confirmed
// password, the Login or Exit button) against a store that SetUp fills with five users. Each
// outcome is read in three places: the returned LoginResult, the messages kept by the prompter,
// and the Session that the login writes into. A refusal must leave that session as it was, and a
// success must fill it from the user's record. The base set-up and installWork run before any user
// is added.
class LoginTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        installWork();
        // A teller with every right ticked; a deleted user; a user whose password is long.
        addUser(1, "admin1", "admin-pass");
        // The rights expected in the tests below rest on these fields. Branch "002" differs from
        // the session's BRANCH_ID of "0001", so a mix-up of the two would show.
        addUser(2, "teller", "teller-pass", [](rec::BUSERS& u) {
            for (auto field : {&rec::BUSERS::INV, &rec::BUSERS::EOD, &rec::BUSERS::MPAY, &rec::BUSERS::T_PAY,
                               &rec::BUSERS::SCHED, &rec::BUSERS::R_MAN, &rec::BUSERS::U_REST, &rec::BUSERS::U_ADJ,
                               &rec::BUSERS::ISSUE, &rec::BUSERS::ED_CLI, &rec::BUSERS::DISC})
                u.*field = 1;
            u.BRANCH_CODE = "002";
        });
        addUser(3, "leaver", "leaver-pass", [](rec::BUSERS& u) { u.STATUS = "DEL"; });
        addUser(4, "longpw", "a much longer passphrase than ten");
        addUser(5, "tenletters", "ten-pass");
    }
};

TEST_F(LoginTest, RefusalsAndHalts) {
    struct Case {
        const char* name;
        std::string user;
        std::string password;
        bool tabOutOfUserName;   // the user name is confirmed before the button is pressed
        LoginResult result;
        std::string message;
    };
    // "tenletters+" has 11 characters and its first ten are a real user with this very password,
    // so cutting the name to ten would let it in. "teller-pas" likewise lacks only the last letter
    // of the right password.
    const Case cases[] = {
        {"unknown user, Tab", "nobody", "", true, LoginResult::Halt, "User Name Error: Incorrect User Name"},
        {"more than 10 characters", "tenletters+", "ten-pass", true, LoginResult::Halt,
         "User Name Error: Incorrect User Name"},
        {"deleted user, right password", "leaver", "leaver-pass", false, LoginResult::Halt,
         "User Name Error: Incorrect User Name"},
        {"deleted user, Tab", "leaver", "", true, LoginResult::Halt, "User Name Error: Incorrect User Name"},
        {"wrong password", "teller", "teller-pas", false, LoginResult::FocusPassword,
         "Password ERROR: Incorrect Password"},
        {"blank password", "teller", "", false, LoginResult::FocusPassword, "Password ERROR: Incorrect Password"},
        {"password of another user", "teller", "admin-pass", false, LoginResult::FocusPassword,
         "Password ERROR: Incorrect Password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session;
        // Starts as true so that a refusal which cleared it would be caught below.
        s.CANCELLED = true;
        ScriptedPrompter p;
        Login login(*db, s, p);
        login.open();
        LoginResult r = LoginResult::Stay;
        if (c.tabOutOfUserName) r = login.userNameAccepted(c.user);
        // A halt on leaving the user name ends the attempt, so the one message counted below comes
        // from that step and not from the button.
        if (r != LoginResult::Halt) r = login.loginPressed(c.user, c.password);
        EXPECT_EQ(r, c.result);
        ASSERT_EQ(p.shown.size(), 1u);
        EXPECT_EQ(p.texts()[0], c.message);
        EXPECT_EQ(p.last().icon, Icon::Stop);
        EXPECT_TRUE(s.CANCELLED);
        EXPECT_EQ(s.USER_CODE, 0);
        // The teller's record has MPAY set, so 0 here shows that no right is copied before the
        // password matches.
        EXPECT_EQ(s.RIGHT_MPAY, 0);
    }
}

TEST_F(LoginTest, SuccessCopiesCodeBranchAndRights) {
    session.CANCELLED = true;
    Login login(*db, session, prompter);
    login.open();
    EXPECT_EQ(login.userNameAccepted("teller"), LoginResult::Stay);
    EXPECT_EQ(login.passwordAccepted("teller", "teller-pass"), LoginResult::Stay);
    EXPECT_EQ(login.loginPressed("teller", "teller-pass"), LoginResult::LoggedIn);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(session.CANCELLED);
    EXPECT_EQ(session.BRANCH_ID, "0001");
    EXPECT_EQ(session.LOGPROG, "teller");
    EXPECT_EQ(session.USER_CODE, 2);
    EXPECT_EQ(session.USER_BRANCH, "002");
    EXPECT_EQ(session.USER_INV, "1");
    EXPECT_EQ(session.RIGHT_MPAY, 1);
    EXPECT_EQ(session.RIGHT_SCHED, 1);
    // SetUp sets a single schedule field, SCHED, yet both schedule rights are expected from it.
    EXPECT_EQ(session.RIGHT_SCHED2, 1);
    EXPECT_EQ(session.RIGHT_DISC, 1);
    EXPECT_EQ(session.RIGHT_XOFF, 0);
}

TEST_F(LoginTest, PasswordsLongerThanTenCharactersWork) {
    Login login(*db, session, prompter);
    // This is the stored password without its last four characters, 29 of 33. A comparison of only
    // the first ten would accept it. The same Login object then takes the full password, so a
    // refusal does not end its use.
    EXPECT_EQ(login.loginPressed("longpw", "a much longer passphrase than"), LoginResult::FocusPassword);
    EXPECT_EQ(login.loginPressed("longpw", "a much longer passphrase than ten"), LoginResult::LoggedIn);
    EXPECT_EQ(session.USER_CODE, 4);
}

TEST_F(LoginTest, ExitLeavesTheLoginCancelled) {
    session.CANCELLED = true;
    Login login(*db, session, prompter);
    login.exitPressed();
    EXPECT_TRUE(session.CANCELLED);
    EXPECT_EQ(session.USER_CODE, 0);
}

// After end of day the transaction rights go; the report, restore, bank adjustment, end of
// day and second schedule rights stay.
TEST_F(LoginTest, EndOfDayWithdrawsTheTransactionRights) {
    // Must be set before the login, because the rights are settled when loginPressed succeeds.
    session.EOD = true;
    Login login(*db, session, prompter);
    ASSERT_EQ(login.loginPressed("teller", "teller-pass"), LoginResult::LoggedIn);
    EXPECT_EQ(session.USER_INV, "0");
    // The same teller gets RIGHT_MPAY and RIGHT_SCHED as 1 in the success test, so the zeros here
    // come from EOD alone.
    for (auto right : {&Session::RIGHT_MPAY, &Session::RIGHT_T_PAY, &Session::RIGHT_SCHED, &Session::RIGHT_ISSUE,
                       &Session::RIGHT_ED_CLI})
        EXPECT_EQ(session.*right, 0);
    for (auto right : {&Session::RIGHT_R_MAN, &Session::RIGHT_U_REST, &Session::RIGHT_U_ADJ, &Session::RIGHT_EOD,
                       &Session::RIGHT_SCHED2, &Session::RIGHT_DISC})
        EXPECT_EQ(session.*right, 1);
    EXPECT_EQ(session.USER_CODE, 2);
    EXPECT_EQ(session.USER_BRANCH, "002");
}

}  // namespace
}  // namespace tova::core::testing
