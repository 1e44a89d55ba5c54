/*
 * Gives each test its own database in a temporary folder, a session with a fixed date and clock,
 * and a prompter that records messages in place of a clerk. SetUp opens the database and adds the
 * configuration row, the helpers then write rows straight into its files, and TearDown closes and
 * removes it all. Windows, helpers and assertions share the same db, session and prompter, so a
 * test sets session fields first and reads them again after a window has run. Since a modal window
 * blocks its caller, whenModal must be called before the code that opens the window.
 */
#pragma once
// A fresh working folder for the workspace tests: a session dated 05/03/2025 at
// 10:15:30.00, branch 0010, user "clerk", and helpers that add the rows a test needs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"
#include "store/stamped_add.h"
#include "support/frame_probe.h"

namespace tova::workspace::testing {

// The test program's one application object (windows need it); made on first use.
inline QApplication& app() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three
    // are static.
    static int argc = 1;
    static char name[] = "test_workspace";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Calls `action` with the active modal window as soon as one is open that is not `below`.
inline void whenModal(std::function<void(QWidget*)> action, QWidget* below = nullptr) {
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(action));
    // The poll is held by shared pointer so that it can schedule itself again after whenModal has
    // returned.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [shared, poll, below] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != below) {
            // Clearing *poll destroys the running lambda and what it captured, so the action is
            // copied to a local first. Clearing before the run also ends the polling while the
            // action's own modal loops turn.
            auto run = *shared;
            *poll = nullptr;
            run(w);
        } else {
            // A zero timer fires from whichever event loop is turning, including the one inside a
            // modal window's exec.
            QTimer::singleShot(0, [poll] {
                if (*poll) (*poll)();
            });
        }
    };
    QTimer::singleShot(0, [poll] {
        if (*poll) (*poll)();
    });
}

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tova-workspace-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(folder);
        store::Status st;
        db = store::Database::open(folder, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        frames.watch(db);
        session.fixedToday = dayNumber(2025, 3, 5);
        session.fixedClock = clockCount(10, 15, 30);
        session.LOGPROG = "clerk";
        session.BRANCH_ID = "0010";
        session.LOAN_TYPE = "Short Term";
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.VATRATE = 15;
        ASSERT_TRUE(config.add());
    }
    void TearDown() override {
        // The database is closed before its folder goes, since an open file can block the removal
        // on Windows.
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // `more` runs after the defaults and before the add, so it can replace any field; the branch
    // is the id's first three characters, "0010000001" giving "001".
    rec::CLIENT addClient(const std::string& id, const std::string& surname, std::function<void(rec::CLIENT&)> more = {}) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        clients.rec.SURNAME = surname;
        clients.rec.FIRSTNAME = "Thabo";
        clients.rec.BRANCH_CODE = id.substr(0, 3);
        if (more) more(clients.rec);
        EXPECT_TRUE(clients.addNumbered(rec::CLIENT::Key::BY_NUMBER));
        return clients.rec;
    }

    // The client need not exist, and loanNo must fit 16 bits.
    rec::LOANS addLoan(const std::string& id, int loanNo, std::function<void(rec::LOANS&)> more = {}) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = id;
        loans.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        loans.rec.LOAN_TYPE = "Short Term";
        loans.rec.LOAN_DATE = dayNumber(2025, 1, 10);
        if (more) more(loans.rec);
        EXPECT_TRUE(loans.add());
        return loans.rec;
    }

    void addTransaction(const std::string& id, int loanNo, const std::string& type, double credit, double debit,
                        std::function<void(rec::TRANSACT&)> more = {}) {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = id;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        tra.rec.LOAN_TYPE = "Short Term";
        tra.rec.ZDATE = dayNumber(2025, 2, 1);
        tra.rec.TYPE = type;
        tra.rec.CREDIT = credit;
        tra.rec.DEBIT = debit;
        if (more) more(tra.rec);
        auto st = store::addStamped(tra, "ZUNIQUE", *session.stamps);
        EXPECT_TRUE(st) << st.text << " " << st.key << " " << st.detail;
    }

    void addInstalment(const std::string& id, int loanNo, DayNumber date, double amount, double received,
                       const std::string& type = "Short Term") {
        store::File<rec::SCHEDULE> sched(*db);
        sched.clear();
        sched.rec.CLIENT_ID = id;
        sched.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        sched.rec.LOAN_TYPE = type;
        sched.rec.ZDATE = date;
        sched.rec.AMOUNT = amount;
        sched.rec.RECEIVED = received;
        EXPECT_TRUE(sched.add());
    }

    // Counts the whole file, whatever client the rows belong to.
    template <class R>
    std::int64_t rows() {
        store::File<R> file(*db);
        return file.count();
    }

    std::filesystem::path folder;
    std::unique_ptr<store::Database> db;
    // Every message a test shows is checked: none while a frame is open on the data.
    test::FrameProbe frames;
    Session session;
    ScriptedPrompter prompter;
};

}  // namespace tova::workspace::testing
