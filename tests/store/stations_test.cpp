// Several stations on one data: numbers taken at the same time, a station that dies in the
// middle of a frame, a station that waits for another's frame, and text keys in byte order.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
