// A child list's rows: only those of the parent's key values, read by key.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "dictionary/records.h"
#include "store/database.h"
#include "ui/browse_rows.h"

namespace tova::ui {
namespace {

class ChildListRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tova-childrows-" + std::to_string(rd()));
        std::filesystem::create_directories(folder);
        store::Status st;
        db = store::Database::open(folder, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        // Supplier 2 has five statement rows among many of suppliers 1 and 3.
        store::File<rec::STATS> s(*db);
        store::Transaction frame(*db);
        for (int i = 0; i < 400; ++i) {
            s.clear();
            s.rec.CODE = i % 80 == 7 ? 2 : (i % 2 ? 1 : 3);
            s.rec.BALANCE = i;
            ASSERT_TRUE(s.add());
        }
        ASSERT_TRUE(frame.commit());
    }
    void TearDown() override {
        db.reset();
        std::filesystem::remove_all(folder);
    }
    // A child list's rows: ranged on every component of its key, from the parent row.
    static void rangeTo(BrowseRows& rows, const rec::STATS& parent) {
        rows.setRange(&parent, static_cast<int>(rec::STATS::def().keys[static_cast<std::size_t>(rows.key())].parts.size()));
    }
    static std::vector<double> balances(const BrowseRows& rows) {
        std::vector<double> out;
        for (const auto& r : rows.rows()) out.push_back(reinterpret_cast<const rec::STATS*>(r.record.data())->BALANCE);
        return out;
    }
    std::filesystem::path folder;
    std::unique_ptr<store::Database> db;
};

TEST_F(ChildListRowsTest, ShowsOnlyTheRangeInTheOrderAdded) {
    BrowseRows rows(*db, rec::STATS::def());
    rows.setKey(static_cast<int>(rec::STATS::Key::BY_CODE));
    rec::STATS parent;
    rec::STATS::def().clear(&parent);
    parent.CODE = 2;
    rows.setCapacity(3);
    rangeTo(rows, parent);
    ASSERT_TRUE(rows.first());
    EXPECT_EQ(balances(rows), (std::vector<double>{7, 87, 167}));
    EXPECT_TRUE(rows.atStart());
    EXPECT_EQ(rows.scroll(5), 2);   // two more rows in the range, then its end
    EXPECT_EQ(balances(rows), (std::vector<double>{167, 247, 327}));
    EXPECT_TRUE(rows.atEnd());
    EXPECT_EQ(rows.scroll(-5), 2);
    EXPECT_EQ(balances(rows), (std::vector<double>{7, 87, 167}));
    ASSERT_TRUE(rows.last());
    EXPECT_EQ(balances(rows), (std::vector<double>{167, 247, 327}));
    // A few rows past each edge of the range are read, never the other suppliers' rows.
    EXPECT_LT(rows.rowsRead(), 40);

    parent.CODE = 9;   // no rows
    rangeTo(rows, parent);
    ASSERT_TRUE(rows.first());
    EXPECT_TRUE(rows.empty());
    ASSERT_TRUE(rows.last());
    EXPECT_TRUE(rows.empty());
}

TEST_F(ChildListRowsTest, LocatesARowInsideTheRangeAndNothingWhenClosed) {
    BrowseRows rows(*db, rec::STATS::def());
    rows.setKey(static_cast<int>(rec::STATS::Key::BY_CODE));
    rows.setCapacity(2);
    rows.setEmpty();
    ASSERT_TRUE(rows.first());
    EXPECT_TRUE(rows.empty());

    rec::STATS parent;
    rec::STATS::def().clear(&parent);
    parent.CODE = 2;
    rangeTo(rows, parent);
    ASSERT_TRUE(rows.first());
    ASSERT_TRUE(rows.scroll(2));
    const auto wanted = rows.rows()[1];
    ASSERT_TRUE(rows.first());
    ASSERT_TRUE(rows.locateRow(wanted.record.data(), wanted.rowId));
    EXPECT_EQ(rows.rows()[static_cast<std::size_t>(rows.located())].rowId, wanted.rowId);
    for (const auto& r : rows.rows()) EXPECT_EQ(reinterpret_cast<const rec::STATS*>(r.record.data())->CODE, 2);
}

}  // namespace
}  // namespace tova::ui
