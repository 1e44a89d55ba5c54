#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "dictionary/records.h"
#include "store/file.h"
#include "support/fault_backend.h"
#include "ui/browse_rows.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

// What the row source costs the store: a window is read in one page the size of the window
// from each end it fills, and the other cursor is placed on the window's far row without
// reading it again.
class RowSourceReadsTest : public ::testing::Test {
protected:
    static constexpr int kClients = 200;
    static constexpr int kWindow = 20;

    static std::string id(int i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "C%05d", i);
        return buf;
    }

    void SetUp() override {
        ASSERT_TRUE(store_.addClients(kClients, id, [](rec::CLIENT& c, int i) {
            // Every 50th client from the second on is inactive.
            c.INACTIVE = i % 50 == 1 ? 1 : 0;
        }));
        reads_ = &test::injectFaults(store_.db());
    }

    static std::string firstShown(const BrowseRows& rows) {
        return reinterpret_cast<const rec::CLIENT*>(rows.rows().front().record.data())->CLIENT_ID.str();
    }
    static std::string lastShown(const BrowseRows& rows) {
        return reinterpret_cast<const rec::CLIENT*>(rows.rows().back().record.data())->CLIENT_ID.str();
    }

    testing::TempStore store_;
    test::FaultBackend* reads_ = nullptr;
};

TEST_F(RowSourceReadsTest, AWindowIsReadInOnePagePerDirection) {
    struct Case {
        const char* what;
        std::function<store::Status(BrowseRows&)> move;
        std::string top, bottom;
        int pageReads;
    };
    const Case cases[] = {
        {"first", [](BrowseRows& r) { return r.first(); }, id(0), id(19), 1},
        {"last", [](BrowseRows& r) { return r.last(); }, id(180), id(199), 1},
        {"locate in the middle", [](BrowseRows& r) { return r.locateValue(id(100)); }, id(100), id(119), 1},
        // Five rows from the sought one to the end: the rest of the window is read above it.
        {"locate near the end", [](BrowseRows& r) { return r.locateValue(id(195)); }, id(180), id(199), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BrowseRows rows(store_.db(), rec::CLIENT::def());
        rows.setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
        rows.setCapacity(kWindow);
        reads_->countReadsAfresh();
        ASSERT_TRUE(c.move(rows));
        ASSERT_EQ(rows.rows().size(), static_cast<std::size_t>(kWindow));
        EXPECT_EQ(firstShown(rows), c.top);
        EXPECT_EQ(lastShown(rows), c.bottom);
        EXPECT_EQ(reads_->pageReads(), c.pageReads);
        EXPECT_EQ(reads_->rowsFetched(), kWindow);
    }
}

// A list that leaves rows out reads a few rows more than it shows in the same page, and
// reads on, in pages sized to the rows still missing, when more are left out than that.
TEST_F(RowSourceReadsTest, RowsLeftOutAreReadInTheSamePageOrTheNext) {
    auto window = [&](RowFilter filter) {
        auto rows = std::make_unique<BrowseRows>(store_.db(), rec::CLIENT::def(), std::move(filter));
        rows->setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
        rows->setCapacity(kWindow);
        reads_->countReadsAfresh();
        EXPECT_TRUE(rows->first());
        EXPECT_EQ(rows->rows().size(), static_cast<std::size_t>(kWindow));
        return rows;
    };
    {
        SCOPED_TRACE("inactive clients left out");
        auto rows = window([](const void* r) { return static_cast<const rec::CLIENT*>(r)->INACTIVE == 0; });
        EXPECT_EQ(firstShown(*rows), id(0));
        EXPECT_EQ(lastShown(*rows), id(20));
        EXPECT_EQ(reads_->pageReads(), 1);
        EXPECT_LE(reads_->rowsFetched(), kWindow + 4);

        // Scrolling on from there still shows every active row once, in order.
        EXPECT_EQ(rows->scroll(3), 3);
        EXPECT_EQ(firstShown(*rows), id(4));
        EXPECT_EQ(lastShown(*rows), id(23));
        EXPECT_EQ(rows->scroll(-5), 3);
        EXPECT_EQ(firstShown(*rows), id(0));
        EXPECT_TRUE(rows->atStart());
    }
    {
        SCOPED_TRACE("every third client left out");
        auto rows = window([](const void* r) {
            return std::stoi(static_cast<const rec::CLIENT*>(r)->CLIENT_ID.str().substr(1)) % 3 != 0;
        });
        EXPECT_EQ(firstShown(*rows), id(1));
        EXPECT_EQ(lastShown(*rows), id(29));
        EXPECT_LT(reads_->rowsFetched(), 2 * kWindow);
    }
}

// A value typed into a locator goes into the key's first field of a record otherwise blank:
// what one locate typed is gone by the next, also when that one is in another key's order
// whose later parts the first typed into.
TEST(RowSourceLocator, AValueTypedForOneKeyIsGoneForTheNext) {
    testing::TempStore store;
    ASSERT_TRUE(store.addClients(90, [](int i) { return "C" + std::to_string(1000 + i); }, [](rec::CLIENT& c, int i) {
        c.SURNAME = "S" + std::to_string(1000 + i);
        c.BRANCH_CODE = "00" + std::to_string(i % 3);
    }));
    BrowseRows rows(store.db(), rec::CLIENT::def());
    rows.setCapacity(5);
    auto firstShown = [&] { return reinterpret_cast<const rec::CLIENT*>(rows.rows().front().record.data())->SURNAME.str(); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        rows.setKey(static_cast<int>(rec::CLIENT::Key::BY_NAME));
        ASSERT_TRUE(rows.locateValue("S1050"));
        EXPECT_EQ(firstShown(), "S1050");
        // Branch 001 in surname order starts at the second client, whatever surname was typed before.
        rows.setKey(static_cast<int>(rec::CLIENT::Key::BY_BRANCH_CODE));
        ASSERT_TRUE(rows.locateValue("001"));
        EXPECT_EQ(firstShown(), "S1001");
    }
}

}  // namespace
}  // namespace tova::ui
