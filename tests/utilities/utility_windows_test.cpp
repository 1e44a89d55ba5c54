/*
 * Drives the back-up, restore and account number windows through their own entries and buttons,
 * then checks the files, rows and settings they leave behind. Each test hands whenModal a callback
 * before it calls the window's function, because that call returns only once its modal window has
 * closed. The callback works the window, copies what it shows into locals and closes it. The
 * checks on files, rows and prompts follow after the call, with a scripted prompter standing in
 * for the clerk's answers.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/ui_support.h"
#include "platform/profile_file.h"
#include "ui/window_fit.h"
#include "utilities/backup_restore.h"
#include "utilities/ui/utility_windows.h"
#include "utilities_fixture.h"

namespace tova::utilities::testing {
namespace {

using core::testing::app;
using core::testing::whenModal;

class UtilityWindowsTest : public UtilitiesTest {
protected:
    // The application object has to exist before any widget is made, and root is only set by the
    // base SetUp, so the settings come last. They lie under root and go with it in TearDown.
    void SetUp() override {
        app();
        UtilitiesTest::SetUp();
        settings = std::make_unique<WorkstationSettings>(root / "settings");
    }
    ui::WindowContext context() { return {.db = *db, .session = session, .prompter = prompter, .settings = settings.get(), .drives = &drives}; }
    // Reads the row afresh from the database, so it shows the name that was stored, not the one in
    // the window's entry. Row 0 is the configuration record the base SetUp adds.
    std::string archiveSetting() { return rows<rec::CONFIG>().at(0).ARC_FILE.str(); }

    ScriptedPrompter prompter;
    std::unique_ptr<WorkstationSettings> settings;
};

QString statusOf(QWidget* w) { return w->findChild<QLabel*>("Status")->text(); }

// The entry opens with "Chosen.zip" from the configuration record. After "Weekly.zip" is typed
// over it, the run must leave both that archive and "Backup.zip" in the folder, and the record
// must hold the new name.
TEST_F(UtilityWindowsTest, BackupWritesBothArchivesAndKeepsTheName) {
    addClient("0010000001", "Mokoena");
    QString status;
    whenModal([&](QWidget* w) {
        auto* window = qobject_cast<ui::ArchiveWindow*>(w);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "Backup TPS Files");
        EXPECT_EQ(window->nameEntry()->text(), "Chosen.zip");
        window->nameEntry()->setText("Weekly.zip");
        window->processButton()->click();
        status = statusOf(w);
        window->closeButton()->click();
    });
    auto ctx = context();
    ui::Backup_Data(ctx);
    EXPECT_EQ(status, "Archive Complete");
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Backup Notification: This process only backups the TPS files. You need to use "
                                       "Navicat to backup the SQL files"});
    EXPECT_TRUE(std::filesystem::exists(folder / "Weekly.zip"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Backup.zip"));
    EXPECT_EQ(archiveSetting(), "Weekly.zip");
}

// Typed from the keyboard as the program shows it: Enter after the archive name starts the
// back-up; the "..." chooser beside the name is never the default.
TEST_F(UtilityWindowsTest, EnterAfterTheArchiveNameStartsTheBackup) {
    // Static, so the settling runs once per process even when the test is repeated.
    static bool settled = false;
    if (!settled) tova::ui::settleEveryWindow(app()), settled = true;
    addClient("0010000001", "Mokoena");
    QString status;
    int chooserOpened = 0;
    // Starts as true so that a callback which stops early fails the check below instead of passing
    // it unseen.
    bool browseIsDefault = true;
    whenModal([&](QWidget* w) {
        auto* window = qobject_cast<ui::ArchiveWindow*>(w);
        ASSERT_NE(window, nullptr);
        // Counts the calls and returns an empty name, so an Enter that landed on the chooser would
        // show in the count.
        window->chooseFile = [&] {
            ++chooserOpened;
            return QString();
        };
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 2000));
        ASSERT_EQ(QApplication::focusWidget(), window->nameEntry());
        // Both flags matter: in a Qt dialog an autoDefault button can take the Enter key without
        // being set as the default.
        browseIsDefault = window->lookupButton()->isDefault() || window->lookupButton()->autoDefault();
        // Selects "Chosen.zip" so that the typed name replaces it instead of being inserted into
        // it.
        window->nameEntry()->selectAll();
        QTest::keyClicks(window->nameEntry(), "Weekly.zip");
        QTest::keyClick(window->nameEntry(), Qt::Key_Return);
        status = statusOf(w);
        window->closeButton()->click();
    });
    auto ctx = context();
    ui::Backup_Data(ctx);
    EXPECT_FALSE(browseIsDefault);
    EXPECT_EQ(chooserOpened, 0);
    EXPECT_EQ(status, "Archive Complete");
    EXPECT_TRUE(std::filesystem::exists(folder / "Weekly.zip"));
}

TEST_F(UtilityWindowsTest, RestoreAsksFirstAndNoChangesNothing) {
    addClient("0010000001", "Mokoena");
    std::string st;
    // The archive holds one client. The second is added afterwards, so a restore that worked
    // brings the count back from 2 to 1.
    ASSERT_TRUE(backupArchives(*db, session, "Chosen.zip", drives, prompter, st));
    addClient("0010000002", "Dlamini");
    // Drops whatever the back-up prompted, so that shown[0] is the restore question.
    prompter.shown.clear();
    prompter.answer(2).answer(1);  // No, then Yes
    QString afterNo, afterYes;
    whenModal([&](QWidget* w) {
        auto* window = qobject_cast<ui::ArchiveWindow*>(w);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "Restore Data Files");
        window->processButton()->click();
        afterNo = statusOf(w);
        window->processButton()->click();
        afterYes = statusOf(w);
        window->closeButton()->click();
    });
    auto ctx = context();
    ui::Restore_Data(ctx);
    EXPECT_EQ(afterNo, "Select an Archive File");
    EXPECT_EQ(afterYes, "Restore Complete");
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].message.title, "Restore Data");
    EXPECT_EQ(prompter.shown[0].message.text, kRestoreQuestion);
    EXPECT_EQ(prompter.shown[0].message.defaultButton, 2);
    EXPECT_EQ(rows<rec::CLIENT>().size(), 1u);
    // The stamp is made of the session's fixed day and clock, 14/12/2026 and 09:05.
    EXPECT_EQ(ProfileFile(settings->winIni()).get("Windows", "xdata"), "Restored: 14/12/2026 - 09:05");
}

TEST_F(UtilityWindowsTest, AccountDialogRefusesANumberInUse) {
    addClient("0010000001", "Mokoena");
    addClient("0010000009", "Dlamini");
    bool stayedOpen = false;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<ui::AccountNoChangeDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Account Number Change");
        dialog->oldEntry()->setText("0010000001");
        dialog->newEntry()->setText("0010000009");
        dialog->okButton()->click();
        // Taken before reject(), which closes the dialog so that the modal call can return.
        stayedOpen = dialog->isVisible();
        dialog->reject();
    });
    auto ctx = context();
    ui::Change_Account_Numbers(ctx);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(session.CANCELLED);
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Account Number Error: The New Account Number already exists"});
    // Row 0 is the first client added, whose number must be unchanged after the refusal.
    EXPECT_EQ(rows<rec::CLIENT>().at(0).CLIENT_ID.str(), "0010000001");
}

}  // namespace
}  // namespace tova::utilities::testing
