// Utilities > Backup Data and Restore Data on the installations the installer makes. The demo
// folder keeps its data in a file of its own wherever the folder stands, so it is the machine
// that keeps the data: its back-up restores, taking back what was added after it and keeping
// the branch's configuration. A store on the data server is told at once that the server's
// own tools back it up and restore it, and nothing is written.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "installed_program.h"
#include "platform/profile_file.h"
#include "store/pg_test_server.h"
#include "support/all_rows.h"
#include "support/modal_window.h"
#include "support/store_snapshot.h"
#include "utilities/backup_restore.h"
#include "utilities/ui/utility_windows.h"
#include "windows_closed.h"

namespace tova::app {
namespace {

using test::allRows;

std::set<std::string> departments(store::Database& db) {
    std::set<std::string> names;
    for (const auto& d : allRows<rec::DEPAT>(db)) names.insert(d.NAME.str());
    return names;
}

// Runs the menu's procedure; in its archive window, names `archive`, presses Process and
// closes. The status line after Process, or why the window was not the one expected.
std::string processArchive(const core::Procedures& procedures, const std::string& procedure,
                           const std::string& archive) {
    std::string status = "no archive window opened";
    test::whenModal([&](QWidget* w) {
        auto* window = qobject_cast<utilities::ui::ArchiveWindow*>(w);
        if (!window) {
            status = "opened " + w->windowTitle().toStdString();
            w->close();
            return;
        }
        window->nameEntry()->setText(QString::fromStdString(archive));
        window->processButton()->click();
        status = window->findChild<QLabel*>("Status")->text().toStdString();
        window->closeButton()->click();
    });
    procedures.call(procedure);
    return status;
}

class RestoreData : public InstalledProgram {};

TEST_F(RestoreData, TheDemoFolderRestoresItsOwnBackUpAndKeepsItsConfiguration) {
    ASSERT_NO_FATAL_FAILURE(openProgram("restore", dayNumber(2026, 12, 8)));
    session.OWNER_PASSWORD = Secret("owner-secret");
    registerProcedures(procedures, program());
    const auto clientsBackedUp = allRows<rec::CLIENT>(db()).size();
    const auto departmentsBackedUp = departments(db());

    ASSERT_EQ(processArchive(procedures, "Backup_Data", "Monday.zip"), "Archive Complete")
        << ::testing::PrintToString(prompter.texts());

    // After the back-up: a department is added and the branch renames itself.
    {
        store::File<rec::DEPAT> department(db());
        department.clear();
        department.rec.NAME = "Appliances";
        ASSERT_TRUE(department.add());
        store::File<rec::CONFIG> config(db());
        ASSERT_TRUE(config.setFileOrder() && config.next());
        config.rec.NAME = "Demo Branch After The Back-up";
        ASSERT_TRUE(config.put());
    }
    ASSERT_EQ(departments(db()).count("Appliances"), 1u);

    prompter.shown.clear();
    prompter.answer(1);  // Yes to the restore's question
    EXPECT_EQ(processArchive(procedures, "Restore_Data", "Monday.zip"), "Restore Complete");
    std::vector<std::string> titles;
    for (const auto& s : prompter.shown) titles.push_back(s.message.title);
    EXPECT_EQ(titles, std::vector<std::string>{"Restore Data"});

    EXPECT_EQ(departments(db()), departmentsBackedUp);
    EXPECT_EQ(allRows<rec::CLIENT>(db()).size(), clientsBackedUp);
    const auto config = allRows<rec::CONFIG>(db());
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0].NAME.str(), "Demo Branch After The Back-up");
    EXPECT_EQ(config[0].ARC_FILE.str(), "Monday.zip");
    EXPECT_EQ(ProfileFile(settings().winIni()).get("Windows", "xdata").rfind("Restored: ", 0), 0u);
}

// Backup Data and Restore Data on a store on the data server: one message naming the server's
// tool, before any notice or window, and nothing written (not even the archive name).
TEST_F(RestoreData, AStoreOnTheDataServerIsToldAtOnceAndNothingIsWritten) {
    const auto& server = store::testing::TestServer::get();
    if (!server.available()) GTEST_SKIP() << server.reason();
    std::string role;
    const auto login = server.freshRole(role);
    struct Cleanup {
        std::string role;
        ~Cleanup() { store::testing::TestServer::get().dropRole(role); }
    } cleanup{role};
    ASSERT_NO_FATAL_FAILURE(openProgramOnServer("archive-server", login));
    registerProcedures(procedures, program());
    {
        store::File<rec::CONFIG> config(db());
        ASSERT_TRUE(config.setFileOrder() && config.next());
        config.rec.ARC_FILE = "Monday.zip";
        ASSERT_TRUE(config.put());
    }
    const auto before = test::snapshot(db());

    struct Case {
        const char* procedure;
        std::string message;
    };
    const Case cases[] = {
        {"Backup_Data", std::string("Backup Error: ") + utilities::kServerBackup},
        {"Restore_Data", std::string("Restore Error: ") + utilities::kServerRestore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure);
        prompter.shown.clear();
        std::vector<std::string> opened;
        {
            WindowsClosed closed;
            procedures.call(c.procedure);
            opened = closed.captions();
        }
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(opened, std::vector<std::string>{});
        EXPECT_EQ(test::snapshot(db()), before);
        EXPECT_FALSE(std::filesystem::exists(settings().winIni()));
        for (const char* left : {utilities::kFixedArchive, utilities::kMarkerEntry})
            EXPECT_FALSE(std::filesystem::exists(session.WORK_FOLDER / left)) << left;
    }
}

}  // namespace
}  // namespace tova::app
