// The [Data] section of the workstation settings: whether it names a server, and how.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "store/data_source.h"

namespace tova::store::testing {
namespace {

// Checks how stored workstation settings turn into a server login, and back. Each test gets its
// own settings object over a randomly named folder, which is deleted afterwards. The first test
// builds the settings up step by step and reads the login again after each stage, so later
// expectations rest on values set earlier. The second writes a complete login in one call and
// compares what is read back.
class DataSource : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tova-data-source-" + std::to_string(rd()));
        settings = std::make_unique<WorkstationSettings>(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // A failed ASSERT_TRUE returns from this helper only; the calling test is marked failed but
    // runs on.
    void set(const char* name, const char* value) { ASSERT_TRUE(settings->setValue("Data", name, value)); }

    std::filesystem::path folder;
    std::unique_ptr<WorkstationSettings> settings;
};

TEST_F(DataSource, TheSettingsNameTheServerOrLeaveTheDataLocal) {
    std::string problem;
    EXPECT_FALSE(serverLogin(*settings, problem)) << "no settings: the data is local";
    // This puts something in the settings without a Host, so the next check shows that settings
    // which merely exist do not yield a login.
    ASSERT_TRUE(settings->setOwnerPassword(Secret("owner-pw")));
    EXPECT_FALSE(serverLogin(*settings, problem)) << "the owner password alone names no server";

    set("Host", "db.branch.example");
    set("Database", "branch0305");
    set("User", "counter1");
    ASSERT_TRUE(settings->setSecret("Data", "Password", Secret("role-pw")));
    auto login = serverLogin(*settings, problem);
    // Stops the test on an empty result, since the lines below dereference the login.
    ASSERT_TRUE(login);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(login->host, "db.branch.example");
    EXPECT_EQ(login->port, "");
    EXPECT_EQ(login->database, "branch0305");
    EXPECT_EQ(login->user, "counter1");
    EXPECT_EQ(login->password.reveal(), "role-pw");
    EXPECT_EQ(login->sslMode, "verify-full") << "the certificate is checked unless the settings say otherwise";
    // With no port set, the description ends at the host; once Port is 6432 it gains ":6432".
    EXPECT_EQ(login->describe(), "branch0305 on db.branch.example");

    set("Port", "6432");
    set("SslMode", "require");
    set("SslRootCert", "/etc/tova/ca.pem");
    login = serverLogin(*settings, problem);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->sslMode, "require");
    EXPECT_EQ(login->sslRootCert, "/etc/tova/ca.pem");
    EXPECT_EQ(login->describe(), "branch0305 on db.branch.example:6432");

    // The bounds on a station gone silent: 30 seconds each unless set, whole seconds up to an hour.
    EXPECT_EQ(login->frameIdleMs, 30000);
    EXPECT_EQ(login->linkTimeoutMs, 30000);
    struct Bound {
        const char* frameIdle;
        const char* linkTimeout;
        int frameIdleMs, linkTimeoutMs;
        const char* problem;
    };
    // Each bound is judged by itself: "20" with "30s" gives 20 * 1000 = 20000 ms for the first,
    // while the second falls back to 30000 and is named in the problem. 0 and 3601 lie just
    // outside the range, and an empty value means the default, without a problem. A bad bound
    // still leaves a login.
    for (const Bound& b : {Bound{"12", "45", 12000, 45000, ""}, Bound{"", "5", 30000, 5000, ""},
                           Bound{"0", "", 30000, 30000, "The workstation settings' FrameIdleSeconds must be a whole "
                                                        "number of seconds from 1 to 3600."},
                           Bound{"20", "30s", 20000, 30000, "The workstation settings' LinkTimeoutSeconds must be a "
                                                            "whole number of seconds from 1 to 3600."},
                           Bound{"3601", "", 30000, 30000, "The workstation settings' FrameIdleSeconds must be a whole "
                                                           "number of seconds from 1 to 3600."}}) {
        SCOPED_TRACE(std::string(b.frameIdle) + " / " + b.linkTimeout);
        set("FrameIdleSeconds", b.frameIdle);
        set("LinkTimeoutSeconds", b.linkTimeout);
        login = serverLogin(*settings, problem);
        ASSERT_TRUE(login);
        EXPECT_EQ(problem, b.problem);
        EXPECT_EQ(login->frameIdleMs, b.frameIdleMs);
        EXPECT_EQ(login->linkTimeoutMs, b.linkTimeoutMs);
    }
    set("FrameIdleSeconds", "");
    set("LinkTimeoutSeconds", "");

    set("User", "");
    // Database is still set, yet the message names both fields. The exact match also shows that
    // the new problem replaces the text left in the string by the loop.
    login = serverLogin(*settings, problem);
    ASSERT_TRUE(login);
    EXPECT_EQ(problem, "The workstation settings name the data server db.branch.example but not its Database and User.");
}

// The values differ from the defaults (sslMode from verify-full, both bounds from 30000), so a
// field lost on the way would show. The password holds ';' and '=', which have a meaning in ini
// syntax, and must return unchanged.
TEST_F(DataSource, AKeptLoginReadsBackTheSame) {
    ServerLogin login;
    login.host = "/run/postgresql";
    login.port = "5433";
    login.database = "branch";
    login.user = "clerk";
    login.password = Secret("s3cret;with=signs");
    login.sslMode = "disable";
    login.frameIdleMs = 12000;
    login.linkTimeoutMs = 45000;
    ASSERT_TRUE(setServerLogin(*settings, login));
    std::string problem;
    auto back = serverLogin(*settings, problem);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->host, login.host);
    EXPECT_EQ(back->port, login.port);
    EXPECT_EQ(back->database, login.database);
    EXPECT_EQ(back->user, login.user);
    EXPECT_EQ(back->password.reveal(), login.password.reveal());
    EXPECT_EQ(back->sslMode, "disable");
    EXPECT_EQ(back->frameIdleMs, 12000);
    EXPECT_EQ(back->linkTimeoutMs, 45000);
    // Nothing of the server's login is kept in a working folder: only in the settings file.
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "workstation.ini");
}

}  // namespace
}  // namespace tova::store::testing
