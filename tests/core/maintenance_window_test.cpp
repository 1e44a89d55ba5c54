// The users form and the branch detail form as windows: what their extra steps add to the
// kit's update form (the masked password, the rights boxes, the audit rows, the repo rate).

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/login.h"
#include "core/ui/maintenance_windows.h"
#include "core_fixture.h"
#include "ui/field_binding.h"
#include "ui_support.h"

namespace tova::core::testing {
namespace {

using tova::ui::CheckBinding;
using tova::ui::EntryBinding;
using tova::ui::UpdateForm;

// Runs the users form and the branch detail form as modal windows and works them by keys and
// clicks. A callback handed to whenModal before the form is opened makes a mistake, presses OK,
// checks the message and that the form is still open, then corrects the entry and presses OK
// again. typeOver empties an entry before typing, so text already there cannot mix with the new
// value. Once the form call returns, the saved rows are read back through the store.
void typeOver(QLineEdit* e, const QString& text) {
    e->selectAll();
    e->del();
    QTest::keyClicks(e, text);
}

class MaintenanceWindowTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        app();
        installWork();
        // Codes 1 and 2 are taken, which is why the new user is expected to get 3. The session
        // belongs to user 1, whose name must appear in the audit row.
        addUser(1, "sysadmin", "admin-pass");
        addUser(2, "manager", "manager-pass");
        session.USER_CODE = 1;
        session.LOGPROG = "sysadmin";
        session.SECURITY = true;
    }
};

TEST_F(MaintenanceWindowTest, NewUserThroughTheUsersForm) {
    ui::WindowContext ctx{*db, session, prompter};
    store::File<rec::BUSERS> users(*db);
    // Has to be set up before UpdateBUsers, which returns only after the form has closed. The
    // captured locals outlive the callback for the same reason.
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<UpdateForm*>(w);
        ASSERT_TRUE(form);
        // The form is the timer's context object, so the timer is dropped if the form is destroyed
        // first.
        QTimer::singleShot(5000, form, [form] { form->cancelButton()->click(); });   // never hang the suite
        EXPECT_EQ(form->windowTitle(), "Adding a Users Record");
        auto* code = static_cast<EntryBinding*>(form->binding("CODE"))->entry();
        EXPECT_EQ(code->text().trimmed(), "3");
        EXPECT_TRUE(code->isReadOnly());
        auto* password = form->findChild<QLineEdit*>("PASSWORD");
        ASSERT_TRUE(password);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        auto* payments = static_cast<CheckBinding*>(form->binding("MPAY"))->box();
        // The box starts ticked on a new record; clearing it further down is the change that the
        // audit row must report.
        EXPECT_TRUE(payments->isChecked());
        EXPECT_FALSE(static_cast<CheckBinding*>(form->binding("EMP_EXP_DATE"))->box()->isChecked());

        // Five characters, one below the minimum of six. The ID number and password are typed only
        // once, so they must survive the refusal for the second OK to save them.
        typeOver(static_cast<EntryBinding*>(form->binding("USERNAME"))->entry(), "short");
        typeOver(static_cast<EntryBinding*>(form->binding("IDNUMBER"))->entry(), "7001015009087");
        QTest::keyClicks(password, "a pass phrase longer than ten");
        form->okButton()->click();
        EXPECT_EQ(prompter.texts(),
                  std::vector<std::string>{"User Name Error: User Name must have at least 6 characters"});
        EXPECT_TRUE(form->isVisible());

        typeOver(static_cast<EntryBinding*>(form->binding("USERNAME"))->entry(), "newuser");
        payments->setChecked(false);
        form->okButton()->click();
    });
    EXPECT_EQ(ui::UpdateBUsers(ctx, users, ui::Request::Insert), ui::Response::Completed);

    const auto saved = readUser(3);
    EXPECT_EQ(saved.USERNAME, "newuser");
    EXPECT_EQ(saved.MPAY, 0);
    EXPECT_EQ(saved.INV, 0);   // not on the form: never granted silently
    store::File<rec::AUDIT> audit(*db);
    // Moves to the first audit row; the later next() must find no second one, as only one rights
    // box was changed.
    ASSERT_TRUE(audit.setFileOrder() && audit.next());
    EXPECT_EQ(audit.rec.DESCRIP, "Receive 30 day Payments");
    // CLIENT_ID names the user whose rights were changed, USERNAME the one who changed them.
    EXPECT_EQ(audit.rec.CLIENT_ID, "newuser");
    EXPECT_EQ(audit.rec.USERNAME, "sysadmin");
    EXPECT_FALSE(audit.next());

    // A separate session and prompter prove that the password was stored whole, in a form the
    // login accepts, without touching the test's own session.
    Session other;
    ScriptedPrompter quiet;
    EXPECT_EQ(Login(*db, other, quiet).loginPressed("newuser", "a pass phrase longer than ten"), LoginResult::LoggedIn);
}

TEST_F(MaintenanceWindowTest, NegativeRepoRateIsRefused) {
    ui::WindowContext ctx{*db, session, prompter};
    store::File<rec::BDETAL> detail(*db);
    // The form changes the record the file stands on, so a row has to be read before the call.
    ASSERT_TRUE(detail.setFileOrder() && detail.next());
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<UpdateForm*>(w);
        ASSERT_TRUE(form);
        QTimer::singleShot(5000, form, [form] { form->cancelButton()->click(); });
        EXPECT_EQ(form->windowTitle(), "Record Will Be Changed");
        auto* rate = static_cast<EntryBinding*>(form->binding("REPORATE"))->entry();
        typeOver(rate, "-1.00");
        form->okButton()->click();
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Invalid Repo Rate: The repo rate cannot be negative."});
        EXPECT_TRUE(form->isVisible());
        typeOver(rate, "8.25");
        form->okButton()->click();
    });
    EXPECT_EQ(ui::UpdateBDetal(ctx, detail, ui::Request::Change), ui::Response::Completed);
    // A second file object reads what was stored, not the buffer the form was editing.
    store::File<rec::BDETAL> check(*db);
    ASSERT_TRUE(check.setFileOrder() && check.next());
    EXPECT_DOUBLE_EQ(check.rec.REPORATE, 8.25);
    EXPECT_EQ(check.rec.BUS_NAME, "Test Branch (Pty) Ltd");
}

}  // namespace
}  // namespace tova::core::testing
