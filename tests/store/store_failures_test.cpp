// What the store tells when it cannot do its work: a damaged, empty or foreign data file
// at opening, another station's frame held past the wait (never the repair report), writers
// let in in the order they came, numbering that keeps clashing, and the message each
// failure calls for.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <mutex>
#include <thread>
#include <vector>

#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/error_report.h"
#include "store/store_fixture.h"
#include "support/fault_backend.h"

namespace tova::store::testing {
namespace {

using namespace std::chrono_literals;

// The whole of a file's bytes.
std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits (without a clock) until `ready` holds; the other threads make it hold soon.
template <class Ready>
void until(Ready ready) {
    for (int spins = 0; !ready(); ++spins) {
        ASSERT_LT(spins, 50'000'000) << "the condition never came";
        std::this_thread::yield();
    }
}

TEST_F(StoreTest, DamagedEmptyAndForeignDataFilesAreToldApart) {
    {
        ItemFile f(*db);
        Transaction frame(*db);
        for (int i = 0; i < 2000; ++i) ASSERT_TRUE(addItem(f, "C" + std::to_string(i), i, "Name of item"));
        ASSERT_TRUE(frame.commit());
    }
    db.reset();
    const auto data = Database::dataPath(folder);
    const auto good = folder / "good.db";
    std::filesystem::copy_file(data, good);
    const auto size = std::filesystem::file_size(good);

    struct Case {
        const char* what;
        std::uintmax_t keep;       // bytes of the data file kept
        const char* password;
        Err expected;
        long damagedAt = -1;       // where 8 bytes of the kept file are overwritten
        bool foreign = false;      // every byte replaced by random ones
    };
    for (const Case& c : {Case{"intact", size, "owner-secret", Err::None},
                          Case{"wrong password", size, "another-secret", Err::BadPassword},
                          Case{"cut inside its first page", 1000, "owner-secret", Err::Damaged},
                          Case{"cut to three pages", 3 * 4096, "owner-secret", Err::Damaged},
                          Case{"cut in half", size / 2 + 100, "owner-secret", Err::Damaged},
                          Case{"empty", 0, "owner-secret", Err::Damaged},
                          // Past the salt, the first page's damage is told from a wrong
                          // password by the pages after it, which the password opens.
                          Case{"first page damaged after the salt", size, "owner-secret", Err::Damaged, 100},
                          Case{"first page's code damaged", size, "owner-secret", Err::Damaged, 1000},
                          Case{"wrong password, first page damaged", size, "another-secret", Err::BadPassword, 100},
                          // A damaged salt changes every key: it reads like a wrong password.
                          Case{"salt damaged", size, "owner-secret", Err::BadPassword, 4},
                          Case{"foreign file of whole pages", size, "owner-secret", Err::BadPassword, -1, true}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::copy_file(good, data, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(data, c.keep);
        if (c.damagedAt >= 0 || c.foreign) {
            std::fstream f(data, std::ios::in | std::ios::out | std::ios::binary);
            std::mt19937 random(7);
            std::string bytes(c.foreign ? c.keep : 8, '\0');
            for (auto& b : bytes) b = static_cast<char>(random());
            f.seekp(c.foreign ? 0 : c.damagedAt);
            f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        const auto before = std::filesystem::last_write_time(data);
        auto opened = openDb(Database::Mode::OpenExisting, c.password);
        EXPECT_EQ(lastStatus.code, c.expected) << lastStatus.detail;
        EXPECT_EQ(opened != nullptr, c.expected == Err::None);
        opened.reset();
        // A refused file is never written to: an empty one stays empty.
        EXPECT_EQ(std::filesystem::file_size(data), c.keep);
        if (c.expected != Err::None) EXPECT_EQ(std::filesystem::last_write_time(data), before);
    }
}

// Damage in the middle of the data file is found as the file opens, not when a read happens
// to reach it; from then on no program on the folder writes into the file.
TEST_F(StoreTest, DamageInTheMiddleIsFoundAtOpeningAndStopsEveryWrite) {
    {
        ItemFile f(*db);
        Transaction frame(*db);
        for (int i = 0; i < 2000; ++i) ASSERT_TRUE(addItem(f, "C" + std::to_string(i), i, "Name of item"));
        ASSERT_TRUE(frame.commit());
    }
    db.reset();
    const auto data = Database::dataPath(folder);
    // Another program has the data open from before the damage.
    auto early = openDb();
    ASSERT_TRUE(early);
    early->waitForPageCheck();
    EXPECT_FALSE(early->damaged());
    {
        const auto middle = std::filesystem::file_size(data) / 2 / 1024 * 1024 + 300;
        std::fstream f(data, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(middle));
        f.write("damage!!", 8);
    }
    const std::string damaged = bytesOf(data);

    // The check reads the pages in the background: the data opens at once, and the damage is
    // marked when the check reaches it.
    auto late = openDb();
    ASSERT_TRUE(late) << "a damaged file still opens, for reading and the restore";
    late->waitForPageCheck();
    EXPECT_TRUE(late->damaged());
    EXPECT_TRUE(std::filesystem::exists(folder / "tova-data.db-damaged"));
    for (Database* station : {late.get(), early.get()}) {
        ItemFile f(*station);
        const Status refused = addItem(f, "NEW", 1, "Written into damage");
        EXPECT_EQ(refused.code, Err::Damaged);
        EXPECT_EQ(refused.text, "Data File Damaged");
        Transaction frame(*station);
        EXPECT_EQ(frame.status().code, Err::Damaged);
        EXPECT_TRUE(station->damaged());
    }
    early.reset();
    late.reset();
    EXPECT_EQ(bytesOf(data), damaged) << "nothing was written into the damaged file";

    // The mark holds for the next program too, which no longer reads the whole file for it.
    auto next = openDb();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->damaged());
    ItemFile f(*next);
    EXPECT_EQ(addItem(f, "NEW", 1, "Written into damage").code, Err::Damaged);
}

TEST_F(StoreTest, ABusyStoreIsReportedAsBusyAndCanBeTriedAgain) {
    auto other = openDb();
    ASSERT_TRUE(other);
    other->setBusyWait(20ms);
    ItemFile mine(*db), theirs(*other);
    ASSERT_TRUE(addItem(mine, "A", 1, "first"));

    Transaction held(*db);   // this station's frame stays open past the other's wait
    ASSERT_TRUE(held.ok());
    ASSERT_TRUE(addItem(mine, "B", 2, "second"));

    const Status busy = addItem(theirs, "C", 3, "third");
    EXPECT_EQ(busy.code, Err::Busy);
    Transaction frame(*other);
    EXPECT_EQ(frame.status().code, Err::Busy);

    ScriptedPrompter prompter;
    prompter.answer(1);
    EXPECT_TRUE(reportFileError(prompter, "ITEM", busy)) << "Yes tries again";
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Data Files Busy");
    EXPECT_EQ(prompter.last().text, "Another workstation is still writing to the data files, so ITEM could not be "
                                    "written.|Try Again?");
    prompter.answer(2);
    EXPECT_FALSE(reportFileError(prompter, "ITEM", busy));
    const Message form = formErrorMessage(itemDef(), FormAction::Insert, busy);
    EXPECT_EQ(form.title, "Data Files Busy");
    EXPECT_EQ(form.text, "Another workstation is still writing to the data files, so ITEM could not be "
                         "written.|Press OK on the form to try again.");

    ASSERT_TRUE(held.commit());
    EXPECT_TRUE(addItem(theirs, "C", 3, "third")) << "once the frame ended, the try again succeeds";
    EXPECT_EQ(theirs.count(), 3);
}

TEST_P(BothStores, WaitingWritersGetTheirTurnInOrder) {
    constexpr int kWriters = 4;
    std::vector<std::unique_ptr<Database>> stations;
    for (int i = 0; i < kWriters; ++i) stations.push_back(openDb());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Transaction held(*db);
        ASSERT_TRUE(held.ok());
        std::mutex lock;
        std::vector<int> order;
        std::vector<std::thread> writers;
        for (int i = 0; i < kWriters; ++i) {
            // Each writer queues only once the one before it waits.
            writers.emplace_back([&, i] {
                Transaction frame(*stations[static_cast<std::size_t>(i)]);
                if (!frame.ok()) return;
                {
                    std::lock_guard<std::mutex> g(lock);
                    order.push_back(i);
                }
                (void)frame.commit();
            });
            until([&] { return db->writersQueued() == i + 2; });
        }
        ASSERT_TRUE(held.commit());
        for (auto& t : writers) t.join();
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(db->writersQueued(), 0);
    }
}

TEST_F(StoreTest, NumberingThatKeepsClashingAsksBeforeTryingAgain) {
    struct Case {
        int clashes;                // numbering attempts that clash
        std::vector<int> answers;   // to the "Try Again?" questions
        bool added;
        int questions;
    };
    int client = 0;
    for (const Case& c : {Case{2, {}, true, 0}, Case{3, {1}, true, 1}, Case{6, {1, 1}, true, 2},
                          Case{3, {2}, false, 1}, Case{6, {1, 2}, false, 2}}) {
        SCOPED_TRACE(std::to_string(c.clashes) + " clashes");
        auto station = openDb();
        auto& faults = tova::test::injectFaults(*station);
        File<rec::CLIENT> clients(*station);
        const auto before = clients.count();
        faults.failAt(tova::test::FaultBackend::Op::Insert, 1, tova::test::FaultBackend::Fault::Clash, c.clashes);
        ScriptedPrompter prompter;
        for (int a : c.answers) prompter.answer(a);
        clients.clear();
        clients.rec.CLIENT_ID = "001000000" + std::to_string(++client);
        const Status st = addNumbered(clients, static_cast<int>(rec::CLIENT::Key::BY_NUMBER), prompter);
        EXPECT_EQ(st.ok(), c.added);
        EXPECT_EQ(st.reported, !c.added) << "a clash given up on was already shown";
        EXPECT_EQ(clients.count(), before + (c.added ? 1 : 0));
        if (c.added) EXPECT_EQ(clients.rec.NUMBER, before + 1);
        ASSERT_EQ(static_cast<int>(prompter.shown.size()), c.questions);
        for (const auto& shown : prompter.shown) {
            EXPECT_EQ(shown.message.title, "Auto Increment Error");
            EXPECT_EQ(shown.message.text, "Attempts to automatically number this record have failed.|File: CLIENT|Key: "
                                          "Cli:By_Number|Error: Creates Duplicate Key.|Try Again?");
            EXPECT_EQ(shown.message.buttons, (std::vector<std::string>{"&Yes", "&No"}));
        }
    }
}

TEST(StoreMessages, EachFailureGetsItsOwnMessage) {
    struct Case {
        Status status;
        const char* title;
        const char* text;
    };
    Status creating = Status::error(Err::DiskFull);
    creating.creating = true;
    for (const Case& c : std::vector<Case>{
             {Status::error(Err::System), "Corruption Dedected",
              "Please run \"Qrevon.EXE\"for file TRANSACT. Error is File System Error"},
             {Status::error(Err::DiskFull), "Corruption Dedected",
              "Please run \"Qrevon.EXE\"for file TRANSACT. Error is Disk Full"},
             {Status::error(Err::Damaged), "Data File Damaged",
              "The data file is damaged, so TRANSACT was not written.|Restore the last back-up (Utilities, Restore "
              "Data)."},
             {creating, "File Creation Error", "Error: (Disk Full) creating TRANSACT."},
             {Status::error(Err::AccessDenied), "File Access Error",
              "File TRANSACT could not be opened.  Error: Access Denied."},
         }) {
        SCOPED_TRACE(c.title);
        ScriptedPrompter prompter;
        EXPECT_FALSE(reportFileError(prompter, "TRANSACT", c.status));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.last().title, c.title);
        EXPECT_EQ(prompter.last().text, c.text);
        EXPECT_EQ(prompter.last().icon, Icon::Stop);
    }
    EXPECT_EQ(readOnlyMessage("tova-data.db").text, "Could not get write access to tova-data.db so trying read-only.");
    EXPECT_EQ(readOnlyMessage("tova-data.db").title, "Access Denied");
}

TEST_F(StoreTest, AFileThatCannotBeCreatedIsReportedSo) {
    auto& faults = tova::test::injectFaults(*db);
    faults.failAt(tova::test::FaultBackend::Op::Create, 1, tova::test::FaultBackend::Fault::DiskFull);
    ItemFile f(*db);
    const Status st = addItem(f, "X", 1, "x");
    EXPECT_TRUE(st.creating);
    const Message form = formErrorMessage(itemDef(), FormAction::Insert, st);
    EXPECT_EQ(form.title, "File Creation Error");
    EXPECT_EQ(form.text, "Error: (Disk Full) creating ITEM.");
    EXPECT_EQ(db->fileExists("ITEM").table(), store::Table::Absent);
    EXPECT_TRUE(addItem(f, "X", 1, "x")) << "created at the next use";
}

}  // namespace
}  // namespace tova::store::testing
