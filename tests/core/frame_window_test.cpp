// The frame and the login window, driven offscreen through one start-up each.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/startup.h"
#include "core/ui/login_window.h"
#include "core/ui/main_frame.h"
#include "core_fixture.h"
#include "ui_support.h"

namespace tova::core::testing {
namespace {

// The application object must exist before any widget is made, so each test gets it during set-up,
// after the base fixture is ready.
class FrameWindowTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        app();
    }
};

// Follows one start-up from the installed data through a refused and an accepted login to the
// frame's status zones and menus. The later checks depend on who logged in.
TEST_F(FrameWindowTest, StartUpWithLoginOverTheFrame) {
    Installation in = standardInstallation();
    in.security = true;
    in.branches = {{"001", "Main"}, {"002", "North"}};
    installWork(in);
    addUser(1, "sysadmin", "admin-pass");
    // Replaces the default branch "All". The menu checks further down rely on this narrower scope.
    addUser(2, "teller1", "teller-pass", [](rec::BUSERS& u) { u.BRANCH_CODE = "001"; });
    // The fixture lets go of the data before the start-up runs; the login hook is handed a
    // database of its own.
    db.reset();

    std::vector<std::string> called;
    Procedures procedures;
    // The only procedure registered, which is why Configure System is enabled below while Change
    // Password and Restore Data are not.
    procedures.add("Update_Config", [&] { called.push_back("Update_Config"); });
    ui::MainFrame frame(session, prompter, procedures);

    bool frameWasShown = false;
    bool passwordMasked = false;
    StartupHooks hooks;
    hooks.openFrame = [&] { frame.show(); };
    hooks.login = [&](store::Database& data) {
        frameWasShown = frame.isVisible();
        // Set up before Pass_Win is called, because that call does not return until the login
        // window is done. An assert in here leaves only this callback, and the timer then closes
        // the window.
        whenModal([&](QWidget* w) {
            auto* login = qobject_cast<ui::LoginWindow*>(w);
            ASSERT_TRUE(login);
            QTimer::singleShot(5000, login, [login] { login->reject(); });   // never hang the suite
            EXPECT_EQ(login->windowTitle(), "User Login");
            ASSERT_TRUE(activate(login));
            login->userName()->setFocus();
            passwordMasked = login->password()->echoMode() == QLineEdit::Password;
            QTest::keyClicks(login->userName(), "teller1");
            QTest::keyClick(login->userName(), Qt::Key_Tab);   // accepted: the user exists
            QTest::keyClicks(login->password(), "wrong-pass");
            QTest::mouseClick(login->loginButton(), Qt::LeftButton);
            // The prompter is scripted, so the refusal is recorded and no message box interrupts
            // the typing.
            EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Password ERROR: Incorrect Password"});
            EXPECT_TRUE(login->isVisible());
            // Without this the right password would be typed after the wrong one.
            login->password()->clear();
            QTest::keyClicks(login->password(), "teller-pass");
            QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        });
        return ui::Pass_Win(data, session, prompter, &frame);
    };
    // The lock folder lies under the test's root and is deleted with it.
    SingleInstance instance(root / "locks");
    Startup startup(session, prompter, *settings, instance, hooks);
    // An assert, since the caption and zone texts used below are results of this run.
    ASSERT_EQ(startup.run(), Startup::Outcome::Run);
    EXPECT_TRUE(frameWasShown);
    EXPECT_TRUE(passwordMasked);
    EXPECT_EQ(session.LOGPROG, "teller1");
    EXPECT_EQ(session.USER_CODE, 2);
    EXPECT_EQ(session.USER_BRANCH, "001");

    // Called only after the run, when the caption, the test area flag and the user zone have been
    // filled in.
    frame.applyStartup(startup.caption, startup.testArea, startup.userZone);
    frame.showData(startup.dataZone);
    EXPECT_EQ(frame.zone(1)->text(), "Data: the working folder");
    EXPECT_EQ(frame.windowTitle().toStdString(), startup.caption);
    EXPECT_EQ(frame.zone(2)->text(), "User: teller1");
    // This and the clock zone come from the fixture's fixed day and time, 15 March 2024 and 9:05,
    // so they do not depend on when the test runs.
    EXPECT_EQ(frame.zone(3)->text(), "Friday, March 15, 2024");
    EXPECT_EQ(frame.zone(4)->text(), "9:05AM");

    // The user's own branch scope: branch menus, no head-office menus, no Users item.
    EXPECT_FALSE(frame.action("&File/&Users")->isVisible());
    // Items are looked up by their menu texts with ampersands and blanks included, so the blank
    // after the ampersand belongs to the path.
    EXPECT_TRUE(frame.action("&Administration/& Branch Sales")->isVisible());
    EXPECT_FALSE(frame.action("&Administration/&Sales")->isVisible());
    EXPECT_FALSE(frame.action("&CompuScan")->isVisible());
    EXPECT_FALSE(frame.action("&Reports")->isVisible());
    EXPECT_TRUE(frame.action("Branch &Reports")->isVisible());
    // Items whose procedures are part of the program work; the others are disabled.
    EXPECT_TRUE(frame.action("&File/&Configure System")->isEnabled());
    EXPECT_FALSE(frame.action("&File/Change &Password")->isEnabled());
    EXPECT_FALSE(frame.action("&Utilities/Restore Data")->isEnabled());

    frame.action("&File/&Configure System")->trigger();
    EXPECT_EQ(called, std::vector<std::string>{"Update_Config"});
    // The signal is raised directly, with no mouse involved. Zone 1 serves both the data text and
    // the menu hints.
    emit frame.action("&File/E&xit")->hovered();
    EXPECT_EQ(frame.zone(1)->text(), "Exit this application");
    emit frame.menu("&File")->aboutToHide();
    EXPECT_EQ(frame.zone(1)->text(), "Data: the working folder") << "the data shows again when no hint does";
    frame.action("&File/E&xit")->trigger();
    EXPECT_FALSE(frame.isVisible());
}

// A user name that does not exist ends the program at once.
TEST_F(FrameWindowTest, UnknownUserNameHaltsTheLogin) {
    installWork();
    whenModal([&](QWidget* w) {
        auto* login = qobject_cast<ui::LoginWindow*>(w);
        ASSERT_TRUE(login);
        QTimer::singleShot(5000, login, [login] { login->reject(); });   // never hang the suite
        ASSERT_TRUE(activate(login));
        login->userName()->setFocus();
        QTest::keyClicks(login->userName(), "nobody");
        // Leaving the field is enough to run the name check; neither a password nor the Login
        // button is involved.
        QTest::keyClick(login->userName(), Qt::Key_Tab);
    });
    // Set beforehand so that the last expectation shows the failed login does not clear it.
    session.CANCELLED = true;
    EXPECT_FALSE(ui::Pass_Win(*db, session, prompter, nullptr));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"User Name Error: Incorrect User Name"});
    EXPECT_TRUE(session.CANCELLED);
}

}  // namespace
}  // namespace tova::core::testing
