#pragma once
// A fresh working folder installed as a branch installs it (the demo installation), opened as
// the program opens it: this workstation's settings and the program's context, whose
// procedure table the menu's procedures reach once a test registers them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/demo_data.h"
#include "app/procedures.h"
#include "core/installation.h"
#include "core/menu.h"
#include "core/rights.h"
#include "dictionary/day_number.h"
#include "store/file.h"
#include "support/frame_probe.h"

namespace tova::app {

class InstalledProgram : public ::testing::Test {
protected:
    // Installs and opens the folder, with the demo's business up to `demoDay` when it is not
    // 0. Call it under ASSERT_NO_FATAL_FAILURE.
    void openProgram(const std::string& name, DayNumber demoDay = 0) {
        makeFolder(name);
        ASSERT_TRUE(core::install(folder_, "owner-secret", core::demoInstallation(folder_, "admin-secret")).ok);
        if (demoDay != 0) ASSERT_TRUE(addDemoData(folder_, "owner-secret", demoDay).ok);
        store::Status st;
        useData(store::Database::open(folder_, "owner-secret", store::Database::Mode::OpenExisting, st));
        ASSERT_TRUE(ctx_->db) << st.text;
    }
    // Installs the same branch with its data on the data server `login` names, and opens it
    // there as a workstation whose settings point at the server would.
    void openProgramOnServer(const std::string& name, const store::ServerLogin& login) {
        makeFolder(name);
        const auto installed = core::installOnServer(folder_, login, core::demoInstallation(folder_, "admin-secret"));
        ASSERT_TRUE(installed.ok) << installed.error;
        store::Status st;
        useData(store::Database::openServer(folder_, login, store::Database::Mode::OpenExisting, st));
        ASSERT_TRUE(ctx_->db) << st.text;
    }
    // Signs the session in as the installation's first user, with that user's rights.
    void logInAsFirstUser() {
        store::File<rec::BUSERS> users(db());
        users.clear();
        ASSERT_TRUE(users.setFileOrder() && users.next());
        core::copyLoginValues(users.rec, session);
        session.LOGPROG = users.rec.USERNAME.str();
    }
    void TearDown() override {
        frames_.reset();
        ctx_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    store::Database& db() { return *ctx_->db; }
    AppContext& program() { return *ctx_; }
    const WorkstationSettings& settings() const { return *settings_; }

    Session session;
    ScriptedPrompter prompter;
    core::Procedures procedures;

private:
    void makeFolder(const std::string& name) {
        folder_ = std::filesystem::temp_directory_path() / ("tova-" + name + "-" + std::to_string(std::random_device{}()));
    }
    // The program's context on the opened data (none when it could not be opened).
    void useData(std::unique_ptr<store::Database> data) {
        session.WORK_FOLDER = folder_;
        settings_ = std::make_unique<WorkstationSettings>(folder_);
        frames_.reset();
        ctx_ = std::make_unique<AppContext>(AppContext{session, prompter, *settings_, std::move(data), {}, nullptr});
        frames_.emplace(ctx_->db);
    }

    std::filesystem::path folder_;
    std::unique_ptr<WorkstationSettings> settings_;
    std::unique_ptr<AppContext> ctx_;
    // Fails a test that tells the clerk inside a frame on the opened data.
    std::optional<test::FrameProbe> frames_;
};

}  // namespace tova::app
