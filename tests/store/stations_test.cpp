// Several stations on one data: numbers taken at the same time, a station that dies in the
// middle of a frame, a station that waits for another's frame, and text keys in byte order.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "store_fixture.h"

namespace tova::store::testing {
namespace {

TEST_P(BothStores, AutoNumberedAddsFromTwoStationsAtOnceNeverRepeatANumber) {
    constexpr int kEach = 40;
    auto add = [&](Database& data, const std::string& prefix, std::vector<int>& numbers) {
        ItemFile f(data);
        for (int i = 0; i < kEach; ++i) {
            f.clear();
            f.rec.CODE = prefix + std::to_string(i);
            Status st = f.addNumbered(BY_NUMBER);   // BY_NUMBER allows duplicates: only the frame keeps them apart
            ASSERT_TRUE(st) << st.text << ": " << st.detail;
            numbers.push_back(f.rec.NUMBER);
        }
    };
    ItemFile(*db).count();  // the file exists before the stations race
    auto second = openDb();
    ASSERT_TRUE(second);
    std::vector<int> mine, theirs;
    std::thread other([&] { add(*second, "B", theirs); });
    add(*db, "A", mine);
    other.join();

    std::set<int> all(mine.begin(), mine.end());
    all.insert(theirs.begin(), theirs.end());
    ASSERT_EQ(all.size(), 2u * kEach) << "a number was given out twice";
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 2 * kEach);
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
}

// A station that dies with a frame open leaves nothing of it, and the others go on.
TEST_P(BothStores, StationKilledInTheMiddleOfAFrameLeavesNothing) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "KEEP", 1, "Before"));
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The dying station: its own connection, a frame with writes, then killed.
        auto mine = openDb();
        if (!mine) _exit(3);
        ItemFile g(*mine);
        Transaction frame(*mine);
        if (!frame.ok()) _exit(4);
        for (int i = 0; i < 50; ++i)
            if (!addItem(g, "HALF" + std::to_string(i), i, "Half written")) _exit(5);
        g.clear();
        g.rec.CODE = "KEEP";
        if (!g.get(BY_CODE)) _exit(6);
        g.rec.NAME = "Changed";
        if (!g.put()) _exit(7);
        ::kill(::getpid(), SIGKILL);
        _exit(8);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the station ended with " << WEXITSTATUS(status) << " before it was killed";

    EXPECT_EQ(f.count(), 1);
    f.clear();
    f.rec.CODE = "KEEP";
    ASSERT_TRUE(f.get(BY_CODE));
    EXPECT_EQ(f.rec.NAME, "Before");
    // Its frame no longer holds the data: a new one begins and lands.
    Transaction frame(*db);
    ASSERT_TRUE(frame.ok()) << frame.status().text;
    ASSERT_TRUE(addItem(f, "AFTER", 2, "After"));
    ASSERT_TRUE(frame.commit());
    EXPECT_EQ(f.count(), 2);
}

// However the server's administrator set the role's default isolation, each station's frame reads
// what the frame before it landed: postings that take the next number from a shared row and add
// a row under it, made by several stations at once, all land, and no number is taken twice.
TEST(ServerIsolation, StationsPostAtOnceWhateverTheRolesDefaultIsolation) {
    const TestServer& server = TestServer::get();
    if (!server.available()) GTEST_SKIP() << server.reason();
    constexpr int kStations = 4;
    constexpr int kEach = 12;
    // One posting: the counter row's next number, and an item under that number.
    auto post = [](Database& data) -> Status {
        ItemFile f(data);
        Transaction frame(data);
        if (!frame.ok()) return frame.status();
        f.clear();
        f.rec.CODE = "COUNTER";
        if (auto st = f.get(BY_CODE); !st) return st;
        const int number = static_cast<int>(f.rec.AMOUNT) + 1;
        f.rec.AMOUNT = number;
        if (auto st = f.put(); !st) return st;
        f.clear();
        f.rec.CODE = "P" + std::to_string(number);
        f.rec.NUMBER = number;
        if (auto st = f.add(); !st) return st;
        return frame.commit();
    };
    for (const char* level : {"repeatable read", "serializable"}) {
        SCOPED_TRACE(level);
        std::string role;
        const ServerLogin login = server.freshRole(role);
        ASSERT_TRUE(server.execute("ALTER ROLE " + role + " SET default_transaction_isolation = '" + level + "'"));
        const auto folder = std::filesystem::temp_directory_path() / ("tova-isolation-" + role);
        std::filesystem::create_directories(folder);
        {
            Status st;
            std::vector<std::unique_ptr<Database>> stations;
            stations.push_back(Database::openServer(folder, login, Database::Mode::CreateNew, st));
            ASSERT_TRUE(stations.back()) << st.detail;
            ItemFile f(*stations.back());
            f.clear();
            f.rec.CODE = "COUNTER";
            ASSERT_TRUE(f.add());
            for (int i = 1; i < kStations; ++i) {
                stations.push_back(Database::openServer(folder, login, Database::Mode::OpenExisting, st));
                ASSERT_TRUE(stations.back()) << st.detail;
            }
            std::vector<std::vector<Status>> results(kStations);
            std::vector<std::thread> threads;
            for (int i = 0; i < kStations; ++i)
                threads.emplace_back([&, i] {
                    for (int n = 0; n < kEach; ++n) results[static_cast<std::size_t>(i)].push_back(post(*stations[static_cast<std::size_t>(i)]));
                });
            for (auto& t : threads) t.join();
            for (const auto& mine : results)
                for (const Status& posted : mine) EXPECT_TRUE(posted) << posted.text << ": " << posted.detail;
            f.clear();
            f.rec.CODE = "COUNTER";
            ASSERT_TRUE(f.get(BY_CODE));
            EXPECT_EQ(f.rec.AMOUNT, kStations * kEach) << "every posting took its own number";
            std::set<int> numbers;
            ASSERT_TRUE(f.setFirst(BY_CODE));
            for (;;) {
                const ReadStatus next = f.next();
                if (next.isEndOfFile()) break;
                ASSERT_TRUE(next) << next.text;
                if (f.rec.CODE.str() != "COUNTER") numbers.insert(f.rec.NUMBER);
            }
            EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kStations * kEach));
        }
        std::filesystem::remove_all(folder);
        server.dropRole(role);
    }
}

// Text keys order byte by byte on both: capitals before the underscore before small letters.
TEST_P(BothStores, TextKeysOrderByteByByte) {
    ItemFile f(*db);
    int n = 0;
    for (const char* code : {"b", "_x", "B", "a", "Z", "a b", "ab"}) ASSERT_TRUE(addItem(f, code, ++n, "N"));
    std::vector<std::string> codes;
    ASSERT_TRUE(f.setFirst(BY_CODE));
    while (f.next()) codes.push_back(f.rec.CODE.str());
    EXPECT_EQ(codes, (std::vector<std::string>{"B", "Z", "_x", "a", "a b", "ab", "b"}));
    // Equality is case-sensitive: "A" is not "a".
    f.clear();
    f.rec.CODE = "A";
    EXPECT_EQ(f.get(BY_CODE).code, Err::NotFound);
}

// While one station's frame is open, another station's frame waits a short while and is
// then refused as busy; so is a change of a row the open frame changed.
TEST_F(ServerStore, AnotherStationsOpenFrameMakesTheSecondWaitThenRefuses) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "R1", 1, "Row"));
    auto second = openDb();
    ASSERT_TRUE(second);
    second->setBusyWait(std::chrono::milliseconds(100));  // the refusal shows in a tenth of a second
    ItemFile g(*second);
    g.clear();
    g.rec.CODE = "R1";
    ASSERT_TRUE(g.get(BY_CODE));

    {
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        f.clear();
        f.rec.CODE = "R1";
        ASSERT_TRUE(f.get(BY_CODE));
        f.rec.NAME = "Held";
        ASSERT_TRUE(f.put());
        // The change goes to the server with the frame's next statement that waits.
        std::int64_t rows = 0;
        ASSERT_TRUE(f.count(rows));

        Transaction waiting(*second);
        EXPECT_EQ(waiting.status().code, Err::Busy);
        EXPECT_EQ(waiting.status().text, "Record Is Already Held");
        g.rec.NAME = "Theirs";
        EXPECT_EQ(g.put().code, Err::Busy);
        ASSERT_TRUE(frame.commit());
    }
    // Once the frame has landed the other station sees the change and is refused its stale put.
    EXPECT_EQ(g.put().code, Err::Changed);
    Transaction later(*second);
    EXPECT_TRUE(later.ok());
}

}  // namespace
}  // namespace tova::store::testing
