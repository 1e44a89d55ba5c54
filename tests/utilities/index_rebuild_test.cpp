/*
 * Checks that rebuildIndexes works through the files in a fixed order, announces each through a
 * callback, and tells a full run from one that met held files. The callback gathers the lines in
 * `shown`, while the returned outcome carries the verdict and the failures. One test runs twice on
 * a free store; the other runs while a second connection holds a transaction.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "utilities/index_rebuild.h"
#include "utilities_fixture.h"

namespace tova::utilities::testing {
namespace {

class IndexRebuildTest : public UtilitiesTest {
protected:
    std::vector<std::string> shown;
    // Appends through `this`, so the lines of successive runs pile up until a test clears `shown`.
    std::function<void(const std::string&)> show = [this](const std::string& s) { shown.push_back(s); };
};

TEST_F(IndexRebuildTest, EveryFileInTurnThenComplete) {
    addClient("0010000001", "Mokoena");
    auto outcome = rebuildIndexes(*db, show);
    EXPECT_TRUE(outcome.complete());
    EXPECT_EQ(outcome.report(), "");
    const std::vector<std::string> expected = {
        "Rebuilding Affact",   "Rebuilding Client",   "Rebuilding CStat",    "Rebuilding Employer",
        "Rebuilding Expenses", "Rebuilding Holiday",  "Rebuilding Lay2Dep",  "Rebuilding Loans",
        "Rebuilding OrigLoan", "Rebuilding OrigSced", "Rebuilding Paid",     "Rebuilding QLoans",
        "Rebuilding QSched",   "Rebuilding Schedule", "Rebuilding Transact", "Rebuild Complete"};
    // Comparing whole vectors makes the order, and the absence of extra lines, part of the check.
    EXPECT_EQ(shown, expected);
    // The keys still find the rows; a second run rebuilds everything again.
    store::File<rec::CLIENT> clients(*db);
    clients.clear();
    clients.rec.CLIENT_ID = "0010000001";
    EXPECT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
    shown.clear();
    EXPECT_TRUE(rebuildIndexes(*db, show).complete());
    EXPECT_EQ(shown, expected);
}

TEST_F(IndexRebuildTest, AnotherStationWritingStopsTheRebuildFromCompleting) {
    store::Status st;
    auto station = store::Database::open(folder, kOwnerPassword, store::Database::Mode::OpenExisting, st);
    ASSERT_TRUE(station);
    // Stays open until the test ends, so it covers the whole rebuild; being declared after
    // `station`, it is destroyed before the connection it uses.
    store::Transaction frame(*station);
    ASSERT_TRUE(frame.ok());

    db->setBusyWait(std::chrono::milliseconds(20));   // the station's frame outlasts any wait
    auto outcome = rebuildIndexes(*db, show);
    EXPECT_FALSE(outcome.complete());
    // Guards the two indexed reads below.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Rebuilding Affact");
    EXPECT_EQ(shown[1], "Affact - Record Is Already Held");
    // The failure line has to match as spelled, Paidd. Finding it also shows that the run went on
    // to later files after Affact failed.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Paidd - Record Is Already Held"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "Rebuild Complete"), shown.end());
    EXPECT_EQ(outcome.failures.size(), 15u);
    // rfind with position 0 returns 0 only when the text starts with this string, so this is a
    // prefix test.
    EXPECT_EQ(outcome.report().rfind("These files were not rebuilt:|Affact - Record Is Already Held|", 0), 0u);
}

}  // namespace
}  // namespace tova::utilities::testing
