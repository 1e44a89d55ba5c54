/*
 * Builds an isolated setting for each core test and offers helpers that install, open and edit its
 * data. SetUp prepares the folder, settings, session and prompter but opens no database, so a test
 * calls installWork before it edits or reads records through db. TearDown closes the database and
 * then deletes everything under root. The asserts inside the helpers end only the helper, so a
 * caller carries on after the recorded failure.
 */
#pragma once
// A fresh working folder per test: the data made by the installation, the workstation
// settings in a folder of their own, a session with a fixed today and a scripted prompter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "core/installation.h"
#include "core/password.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "platform/workstation_settings.h"
#include "store/database.h"
#include "store/file.h"
#include "support/cheap_passwords.h"
#include "support/frame_probe.h"

namespace tova::core::testing {

// An unset or empty variable gives the default. The settings, the installation and the opening of
// the data all take the password from here, so they agree.
inline std::string ownerPassword() {
    const char* v = std::getenv("TOVA_OWNER_PASSWORD");
    return v && *v ? v : "test-owner-password";
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random draws make it unlikely that tests running at the same time share a folder.
        root = std::filesystem::temp_directory_path() / ("tova-core-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root);
        // Only the path is set here; the folder itself is left to the installation.
        work = root / "work";
        settings = std::make_unique<WorkstationSettings>(root / "settings");
        ASSERT_TRUE(settings->setOwnerPassword(Secret(ownerPassword())));
        session = Session{};
        prompter = ScriptedPrompter{};
        session.fixedToday = dayNumber(2024, 3, 15);   // a Friday
        session.fixedClock = clockCount(9, 5, 0);
        session.WORK_FOLDER = work;
    }
    void TearDown() override {
        // The database is closed before its files are deleted. The error code form of remove_all
        // does not throw, so a leftover file does not fail the test.
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static Installation standardInstallation() {
        Installation in;
        in.branchId = "0001";
        in.name = "Test Branch";
        in.vatRate = 15;
        in.businessName = "Test Branch (Pty) Ltd";
        in.repoRate = 7.25;
        in.branches = {{"001", "Main"}};
        in.connectString = "DRIVER=SQLite3;Database=/nonexistent/c5resp.db";
        return in;
    }

    // Installs the working folder and opens its data.
    void installWork(const Installation& in = standardInstallation()) {
        auto result = install(work, ownerPassword(), in);
        ASSERT_TRUE(result.ok) << result.error;
        openDb();
    }
    void openDb() {
        store::Status st;
        // The data must already be installed, because this mode opens existing data. The new
        // handle is made before the assignment releases an old one, so reset db first when both
        // must not be open together.
        db = store::Database::open(work, ownerPassword(), store::Database::Mode::OpenExisting, st);
        ASSERT_TRUE(db) << st.text;
    }

    // Changes the configuration record in place.
    void editConfig(const std::function<void(rec::CONFIG&)>& change) {
        store::File<rec::CONFIG> config(*db);
        ASSERT_TRUE(config.setFileOrder());
        // The first record in file order is taken as the configuration.
        ASSERT_TRUE(config.next());
        change(config.rec);
        ASSERT_TRUE(config.put());
    }
    rec::CONFIG readConfig() {
        store::File<rec::CONFIG> config(*db);
        // An assert cannot be used in a function that returns a value, so a failed read is
        // recorded and the buffer is returned as it stands.
        EXPECT_TRUE(config.setFileOrder() && config.next());
        return config.rec;
    }

    // Adds a user with the given code and password; `tweak` changes the record first.
    void addUser(int code, const std::string& userName, const std::string& password,
                 const std::function<void(rec::BUSERS&)>& tweak = {}) {
        store::File<rec::BUSERS> users(*db);
        users.clear();
        users.rec.CODE = static_cast<std::int16_t>(code);
        users.rec.USERNAME = userName;
        users.rec.SURNAME = "Surname" + std::to_string(code);
        // Code 2 gives 8001015009012. Codes 0 to 89 keep the number at 13 digits.
        users.rec.IDNUMBER = "80010150090" + std::to_string(10 + code);
        users.rec.PASSWORD = hashPassword(password);
        users.rec.BRANCH_CODE = "All";
        // Runs after the defaults are filled in, so it can replace any of them, the password hash
        // included.
        if (tweak) tweak(users.rec);
        ASSERT_TRUE(users.add());
    }
    rec::BUSERS readUser(int code) {
        store::File<rec::BUSERS> users(*db);
        users.clear();
        users.rec.CODE = static_cast<std::int16_t>(code);
        EXPECT_TRUE(users.get(rec::BUSERS::Key::KEYCODE)) << "user " << code;
        return users.rec;
    }

public:
    std::filesystem::path root;
    std::filesystem::path work;
    std::unique_ptr<WorkstationSettings> settings;
    std::unique_ptr<store::Database> db;
    // Must stay declared after db: members are built in declaration order and destroyed in
    // reverse. The pointer is still null when the probe receives it.
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    Session session;
    ScriptedPrompter prompter;
};

}  // namespace tova::core::testing
