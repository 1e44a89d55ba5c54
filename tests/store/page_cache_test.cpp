// A frame far larger than a limited page cache: its changed pages go to the write-ahead log
// before the frame ends, yet no other connection sees them, a failed commit leaves nothing,
// and the connection gets its own cache back when the limit goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/page_cache.h"
#include "store/store_fixture.h"
#include "support/fault_backend.h"

namespace tova::store::testing {
namespace {

TEST_F(StoreTest, AFrameLargerThanALimitedCacheLandsWholeOrNotAtAll) {
    constexpr int kRows = 1200;
    auto other = openDb(Database::Mode::OpenExisting);
    ASSERT_TRUE(other);
    db->setBusyWait(std::chrono::milliseconds(0));
    other->setBusyWait(std::chrono::milliseconds(0));
    auto itemsSeenByAnotherStation = [&]() -> std::int64_t {
        ItemFile f(*other);
        std::int64_t n = -1;
        return f.count(n) ? n : -1;
    };
    const auto wal = std::filesystem::path(Database::dataPath(folder).string() + "-wal");
    const std::int64_t ownCache = db->backend().setPageCacheKib(1024);
    db->backend().setPageCacheKib(ownCache);
    ASSERT_GT(ownCache, 1024) << "the connection's own cache is the larger one";
    ASSERT_EQ(itemsSeenByAnotherStation(), 0);  // the file exists before the frame
    auto& faults = test::injectFaults(*db);
    for (bool commitFails : {true, false}) {
        SCOPED_TRACE(commitFails ? "commit fails" : "commit lands");
        {
            PageCacheLimit limit(*db, 64);
            EXPECT_EQ(db->backend().setPageCacheKib(64), 64);
            ItemFile f(*db);
            Transaction frame(*db);
            ASSERT_TRUE(frame.ok());
            const auto logBefore = std::filesystem::exists(wal) ? std::filesystem::file_size(wal) : 0;
            for (int i = 0; i < kRows; ++i)
                ASSERT_TRUE(addItem(f, "K" + std::to_string(i), i + 1, "Item with a long enough name"));
            // Spilled: the log holds the frame's pages, uncommitted, and no one else sees them.
            // (The failed frame comes first: its log only grows if its pages went there.)
            if (commitFails) EXPECT_GT(std::filesystem::file_size(wal), logBefore + 32 * 1024);
            EXPECT_EQ(itemsSeenByAnotherStation(), 0);
            if (commitFails) faults.failAt(test::FaultBackend::Op::Commit, 1, test::FaultBackend::Fault::IoError);
            EXPECT_EQ(frame.commit().ok(), !commitFails);
            faults.clear();
        }
        EXPECT_EQ(db->backend().setPageCacheKib(ownCache), ownCache) << "the limit gave the cache back";
        EXPECT_EQ(itemsSeenByAnotherStation(), commitFails ? 0 : kRows);
        ItemFile f(*db);
        EXPECT_EQ(f.count(), commitFails ? 0 : kRows);
    }
}

}  // namespace
}  // namespace tova::store::testing
