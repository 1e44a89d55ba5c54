#include <gtest/gtest.h>

#include "dictionary/records.h"
#include "store/file.h"
#include "ui/browse_rows.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

// Loans of three clients; the list is ranged to the middle one.
class BrowseRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        store::File<rec::LOANS> loans(store_.db());
        store::Transaction frame(store_.db());
        ASSERT_TRUE(frame.ok());
        auto add = [&](const char* client, int no, const char* type) {
            loans.clear();
            loans.rec.CLIENT_ID = client;
            loans.rec.LOAN_NO = static_cast<std::int16_t>(no);
            loans.rec.LOAN_TYPE = type;
            ASSERT_TRUE(loans.add());
        };
        for (int i = 1; i <= 300; ++i) add("A", i, "Short Term");
        add("B", 1, "Short Term");
        add("B", 2, "Med Term");
        add("B", 2, "Short Term");
        add("B", 3, "Short Term");
        for (int i = 1; i <= 300; ++i) add("C", i, "Short Term");
        ASSERT_TRUE(frame.commit());
    }

    static std::vector<std::string> shown(const BrowseRows& rows) {
        std::vector<std::string> v;
        for (const auto& r : rows.rows()) {
            const auto* l = reinterpret_cast<const rec::LOANS*>(r.record.data());
            v.push_back(l->CLIENT_ID.str() + std::to_string(l->LOAN_NO) + l->LOAN_TYPE.str().substr(0, 1));
        }
        return v;
    }

    testing::TempStore store_;
};

TEST_F(BrowseRangeTest, OnlyTheRangeIsReadFromEitherEnd) {
    BrowseRows rows(store_.db(), rec::LOANS::def());
    rows.setKey(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
    rows.setCapacity(3);
    rec::LOANS range;
    range.CLIENT_ID = "B";
    rows.setRange(&range, 1);

    ASSERT_TRUE(rows.first());
    EXPECT_EQ(shown(rows), (std::vector<std::string>{"B1S", "B2M", "B2S"}));
    EXPECT_TRUE(rows.atStart());
    EXPECT_EQ(rows.scroll(5), 1);
    EXPECT_EQ(shown(rows), (std::vector<std::string>{"B2M", "B2S", "B3S"}));
    EXPECT_TRUE(rows.atEnd());

    ASSERT_TRUE(rows.last());
    EXPECT_EQ(shown(rows), (std::vector<std::string>{"B2M", "B2S", "B3S"}));
    EXPECT_EQ(rows.located(), 2);
    EXPECT_EQ(rows.scroll(-5), 1);
    EXPECT_EQ(shown(rows), (std::vector<std::string>{"B1S", "B2M", "B2S"}));

    // The neighbours' hundreds of rows are never stepped over.
    EXPECT_LT(rows.rowsRead(), 40);
}

TEST_F(BrowseRangeTest, LocatorWorksOnTheFieldAfterTheRange) {
    BrowseRows rows(store_.db(), rec::LOANS::def());
    rows.setKey(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
    rows.setCapacity(2);
    rec::LOANS range;
    range.CLIENT_ID = "B";
    rows.setRange(&range, 1);
    ASSERT_TRUE(rows.locateValue("3"));
    EXPECT_EQ(shown(rows), (std::vector<std::string>{"B2S", "B3S"}));
    EXPECT_EQ(rows.located(), 1);
    // A place outside the range goes to its start.
    rec::LOANS outside;
    outside.CLIENT_ID = "C";
    outside.LOAN_NO = 5;
    ASSERT_TRUE(rows.locate(&outside));
    EXPECT_EQ(shown(rows), (std::vector<std::string>{"B1S", "B2M"}));
}

TEST_F(BrowseRangeTest, TwoPartRangeAndAnEmptyRange) {
    BrowseRows rows(store_.db(), rec::LOANS::def());
    rows.setKey(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
    rec::LOANS range;
    range.CLIENT_ID = "B";
    range.LOAN_NO = 2;
    rows.setRange(&range, 2);
    ASSERT_TRUE(rows.last());
    EXPECT_EQ(shown(rows), (std::vector<std::string>{"B2M", "B2S"}));
    range.CLIENT_ID = "D";
    rows.setRange(&range, 1);
    ASSERT_TRUE(rows.first());
    EXPECT_TRUE(rows.empty());
    ASSERT_TRUE(rows.last());
    EXPECT_TRUE(rows.empty());
}

// A window that reached the end of its rows, moved back a row and then on again shows the
// same rows: the bottom cursor stepped over rows it left out on the way to the end (the
// next client's, or rows the filter leaves out up to the end of the file) and must read on
// from the window's last row, not from where it stopped.
TEST_F(BrowseRangeTest, BackAndOnAgainAtTheEndShowsTheSameRows) {
    struct Case {
        const char* name;
        int rangeParts;
        RowFilter filter;
    };
    const Case cases[] = {
        {"the range's end", 1, {}},
        {"rows left out up to the file's end", 0,
         [](const void* r) { return static_cast<const rec::LOANS*>(r)->CLIENT_ID.str() != "C"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BrowseRows rows(store_.db(), rec::LOANS::def(), c.filter);
        rows.setKey(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
        rows.setCapacity(2);
        rec::LOANS range;
        range.CLIENT_ID = "B";
        rows.setRange(&range, c.rangeParts);
        ASSERT_TRUE(rows.locateValue("B"));
        EXPECT_EQ(rows.scroll(5), 2);
        EXPECT_EQ(shown(rows), (std::vector<std::string>{"B2S", "B3S"}));
        EXPECT_TRUE(rows.atEnd());
        EXPECT_EQ(rows.scroll(-1), 1);
        EXPECT_EQ(shown(rows), (std::vector<std::string>{"B2M", "B2S"}));
        EXPECT_EQ(rows.scroll(1), 1);
        EXPECT_EQ(shown(rows), (std::vector<std::string>{"B2S", "B3S"}));
    }
    // And at the range's start: up past it, down a row and up again reaches its first row.
    BrowseRows rows(store_.db(), rec::LOANS::def());
    rows.setKey(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
    rows.setCapacity(2);
    rec::LOANS range;
    range.CLIENT_ID = "B";
    rows.setRange(&range, 1);
    ASSERT_TRUE(rows.last());
    EXPECT_EQ(rows.scroll(-5), 2);
    EXPECT_TRUE(rows.atStart());
    EXPECT_EQ(rows.scroll(1), 1);
    EXPECT_EQ(rows.scroll(-1), 1);
    EXPECT_EQ(shown(rows), (std::vector<std::string>{"B1S", "B2M"}));
}

// A child list whose parent has no row shows nothing, whatever it is asked to read, until
// it is ranged again.
TEST_F(BrowseRangeTest, AnEmptiedListReadsNothingUntilRangedAgain) {
    BrowseRows rows(store_.db(), rec::LOANS::def());
    rows.setKey(static_cast<int>(rec::LOANS::Key::BY_CLIENT));
    rows.setEmpty();
    EXPECT_TRUE(rows.closed());
    rec::LOANS any;
    any.CLIENT_ID = "B";
    for (auto st : {rows.first(), rows.last(), rows.locateValue("B"), rows.locate(&any), rows.refresh()}) {
        ASSERT_TRUE(st);
        EXPECT_TRUE(rows.empty());
        EXPECT_TRUE(rows.atStart() && rows.atEnd());
    }
    EXPECT_EQ(rows.rowsRead(), 0);
    rows.setRange(&any, 1);
    EXPECT_FALSE(rows.closed());
    ASSERT_TRUE(rows.first());
    EXPECT_EQ(shown(rows).front(), "B1S");
}

}  // namespace
}  // namespace tova::ui
