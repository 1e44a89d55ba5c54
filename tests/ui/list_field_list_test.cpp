#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dictionary/records.h"
#include "store/file.h"
#include "ui/browse_rows.h"
#include "ui/browse_window.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

// A list of wide rows that reads a field list: its rows hold the fields named and the keys'
// fields, every other field blank, however the window was moved; whoever uses the highlighted
// row (the form, Select, the highlight's follower) gets it whole, and a row is never written
// back from the list's part of it.
class ListFieldListTest : public ::testing::Test {
protected:
    static constexpr int kClients = 60;

    static std::string id(int i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "C%03d", i);
        return buf;
    }
    static int numberOf(const rec::CLIENT& c) { return std::stoi(c.CLIENT_ID.str().substr(1)); }

    void SetUp() override {
        testing::app();
        ASSERT_TRUE(store_.addClients(kClients, id, [](rec::CLIENT& c, int i) {
            c.SURNAME = "Surname" + std::to_string(i);
            c.FIRSTNAME = "Thabo";        // a field of the branch key, not named
            c.BRANCH_CODE = "001";
            c.MIDDLENAME = "Sipho";       // named
            c.REMARKS = "remark " + std::to_string(i);
            c.SALARY = 100.0 * i;
            c.INACTIVE = i % 7 == 3 ? 1 : 0;
        }));
    }

    // A client of the list as a list that names MIDDLENAME and INACTIVE must hold it.
    static void expectListed(const void* record) {
        const auto& c = *static_cast<const rec::CLIENT*>(record);
        const int i = numberOf(c);
        SCOPED_TRACE(c.CLIENT_ID.str());
        EXPECT_EQ(c.SURNAME.str(), "Surname" + std::to_string(i));
        EXPECT_EQ(c.FIRSTNAME.str(), "Thabo");
        EXPECT_EQ(c.MIDDLENAME.str(), "Sipho");
        EXPECT_EQ(c.INACTIVE, 0);
        EXPECT_EQ(c.REMARKS.str(), "");
        EXPECT_EQ(c.SALARY, 0.0);
    }
    static void expectWhole(const rec::CLIENT& c, int i) {
        EXPECT_EQ(c.CLIENT_ID.str(), id(i));
        EXPECT_EQ(c.MIDDLENAME.str(), "Sipho");
        EXPECT_EQ(c.REMARKS.str(), "remark " + std::to_string(i));
        EXPECT_EQ(c.SALARY, 100.0 * i);
    }

    static bool active(const void* r) { return static_cast<const rec::CLIENT*>(r)->INACTIVE == 0; }

    // The whole stored client `i`, and its identity.
    rec::CLIENT stored(int i, std::int64_t* rowId = nullptr) {
        store::File<rec::CLIENT> c(store_.db());
        c.clear();
        c.rec.CLIENT_ID = id(i);
        EXPECT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
        if (rowId) *rowId = c.rowId();
        return c.rec;
    }

    testing::TempStore store_;
};

TEST_F(ListFieldListTest, RowsHoldTheFieldsReadWhereverTheWindowMoves) {
    BrowseRows rows(store_.db(), rec::CLIENT::def(), active);
    EXPECT_THROW(rows.readFields({"MIDDLENAME", "NO_SUCH_FIELD"}), std::invalid_argument);
    rows.readFields({"MIDDLENAME", "INACTIVE"});
    rows.setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
    rows.setCapacity(10);
    // A seek by a whole record (the row a form just saved) leaves its remarks in the cursor's
    // buffer; they must not reach the rows read after it, new or reused.
    const rec::CLIENT seek = stored(30);
    std::int64_t seekRow20 = 0;
    const rec::CLIENT row20 = stored(20, &seekRow20);
    struct Case {
        const char* what;
        std::function<bool()> move;   // true when the move went as asked
        int top;
    };
    const Case cases[] = {
        {"locate a whole record", [&] { return bool(rows.locate(&seek)); }, 30},
        {"scroll up", [&] { return rows.scroll(-3) == 3; }, 27},
        {"first", [&] { return bool(rows.first()); }, 0},
        {"scroll down", [&] { return rows.scroll(4) == 4; }, 5},
        {"last", [&] { return bool(rows.last()); }, 48},
        {"locate a row", [&] { return bool(rows.locateRow(&row20, seekRow20)); }, 20},
        {"locate a typed value", [&] { return bool(rows.locateValue("C04")); }, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.move());
        ASSERT_EQ(rows.rows().size(), 10u);
        EXPECT_EQ(numberOf(*reinterpret_cast<const rec::CLIENT*>(rows.rows().front().record.data())), c.top);
        for (const auto& row : rows.rows()) expectListed(row.record.data());
    }

    // A row of the list is found whole by its identity.
    const auto& row = rows.rows()[2];
    const int i = numberOf(*reinterpret_cast<const rec::CLIENT*>(row.record.data()));
    store::File<rec::CLIENT> whole(store_.db());
    ASSERT_TRUE(readRow(whole, rows.key(), row.record, row.rowId));
    expectWhole(whole.rec, i);
}

// A list bounded by the store on a number field (the client list's inactive clients) shows the
// windows a filter on the same test shows wherever the window moves, from either end and by
// either cursor, without reading the rows it leaves out; ending the bound shows them again.
TEST_F(ListFieldListTest, ABoundListShowsTheFilteredListsWindowsReadingNoRowLeftOut) {
    BrowseRows filtered(store_.db(), rec::CLIENT::def(), active);
    BrowseRows bound(store_.db(), rec::CLIENT::def());
    EXPECT_THROW(bound.readBetween("SURNAME", 0, 0), std::invalid_argument);
    EXPECT_THROW(bound.readBetween("NO_SUCH_FIELD", 0, 0), std::invalid_argument);
    bound.readBetween("INACTIVE", 0, 0);
    for (BrowseRows* rows : {&filtered, &bound}) {
        rows->readFields({"MIDDLENAME", "INACTIVE"});
        rows->setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
        rows->setCapacity(10);
    }
    auto shown = [](const BrowseRows& rows) {
        std::vector<int> numbers;
        for (const auto& row : rows.rows()) numbers.push_back(numberOf(*reinterpret_cast<const rec::CLIENT*>(row.record.data())));
        return numbers;
    };
    std::int64_t rowId = 0;
    const rec::CLIENT row24 = stored(24, &rowId);   // inactive: the window starts at the next row shown
    struct Case {
        const char* what;
        std::function<void(BrowseRows&)> move;
    };
    const Case cases[] = {
        {"first", [](BrowseRows& r) { (void)r.first(); }},
        {"scroll down", [](BrowseRows& r) { (void)r.scroll(7); }},
        {"last", [](BrowseRows& r) { (void)r.last(); }},
        {"scroll up", [](BrowseRows& r) { (void)r.scroll(-12); }},
        {"locate a typed value", [](BrowseRows& r) { (void)r.locateValue("C05"); }},
        {"locate a row left out", [&](BrowseRows& r) { (void)r.locateRow(&row24, rowId); }},
        {"refresh", [](BrowseRows& r) { (void)r.refresh(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.move(filtered);
        c.move(bound);
        ASSERT_EQ(bound.rows().size(), 10u);
        EXPECT_EQ(shown(bound), shown(filtered));
        for (const auto& row : bound.rows()) expectListed(row.record.data());
        EXPECT_EQ(bound.atStart(), filtered.atStart());
        EXPECT_EQ(bound.atEnd(), filtered.atEnd());
    }
    // The filter read the inactive clients and a margin of rows for them; the bound read none.
    EXPECT_LT(bound.rowsRead(), filtered.rowsRead());

    bound.readEveryRow();
    ASSERT_TRUE(bound.first());
    EXPECT_EQ(shown(bound), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// A list of its order's key fields only: in one order another order's key fields are blank,
// and back in the first order no row keeps a field of the other order's list, reused rows
// included; a row is still found whole by its identity.
TEST_F(ListFieldListTest, AListOfItsOrdersKeyFieldsHoldsNoOtherKeysFields) {
    BrowseRows rows(store_.db(), rec::CLIENT::def(), active);
    rows.readFields({"CLIENT_ID", "MIDDLENAME", "INACTIVE"}, BrowseRows::KeyFields::ListKey);
    rows.setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
    rows.setCapacity(10);
    auto expectRows = [&](bool branchOrder) {
        ASSERT_EQ(rows.rows().size(), 10u);
        for (const auto& row : rows.rows()) {
            const auto& c = *reinterpret_cast<const rec::CLIENT*>(row.record.data());
            const int i = numberOf(c);
            SCOPED_TRACE(c.CLIENT_ID.str());
            EXPECT_EQ(c.MIDDLENAME.str(), "Sipho");
            EXPECT_EQ(c.SURNAME.str(), branchOrder ? "Surname" + std::to_string(i) : "");
            EXPECT_EQ(c.FIRSTNAME.str(), branchOrder ? "Thabo" : "");
            EXPECT_EQ(c.BRANCH_CODE.str(), branchOrder ? "001" : "");
            EXPECT_EQ(c.REMARKS.str(), "");
        }
    };
    ASSERT_TRUE(rows.first());
    expectRows(false);
    rows.setKey(static_cast<int>(rec::CLIENT::Key::BY_BRANCH_CODE));
    ASSERT_TRUE(rows.first());
    expectRows(true);
    rows.setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
    ASSERT_TRUE(rows.locateValue("C04"));
    expectRows(false);

    const auto& row = rows.rows()[2];
    store::File<rec::CLIENT> whole(store_.db());
    ASSERT_TRUE(readRow(whole, rows.key(), row.record, row.rowId));
    expectWhole(whole.rec, numberOf(*reinterpret_cast<const rec::CLIENT*>(row.record.data())));
}

TEST_F(ListFieldListTest, TheHighlightedRowIsGivenWholeAndWrittenBackWhole) {
    std::vector<std::string> followed;   // the remarks the highlight's follower saw
    rec::CLIENT formRow;
    BrowseDef def;
    def.title = "Browse the Client file";
    def.columns = {{"CLIENT_ID", "Client No"}, {"SURNAME", "Surname"}, {"MIDDLENAME", "Middle Name"}};
    def.tabs = {{"By Client", "BY_CLIENT", "Client No"}};
    def.filter = active;
    def.fieldList = std::vector<std::string>{"INACTIVE"};
    def.highlighted = [&](const void* r) {
        followed.push_back(r ? static_cast<const rec::CLIENT*>(r)->REMARKS.str() : "none");
    };
    // The form changes one field and saves the row it was given.
    def.form = [&](Request, store::FileBase& row) {
        auto& client = static_cast<store::File<rec::CLIENT>&>(row);
        formRow = client.rec;
        client.rec.MIDDLENAME = "Lindiwe";
        return client.put() ? Response::Completed : Response::Cancelled;
    };
    store::File<rec::CLIENT> buffer(store_.db());
    BrowseWindow list(buffer, def, Request::Select);
    ASSERT_TRUE(list.start());
    expectListed(list.current()->record.data());   // the list itself read only its fields
    EXPECT_EQ(followed.back(), "remark 0");

    list.moveBy(1);
    EXPECT_EQ(followed.back(), "remark 1");
    list.changeRow();
    expectWhole(formRow, 1);
    const rec::CLIENT changed = stored(1);
    EXPECT_EQ(changed.MIDDLENAME.str(), "Lindiwe");
    EXPECT_EQ(changed.REMARKS.str(), "remark 1");   // the fields the list left out stay as stored
    EXPECT_EQ(changed.SALARY, 100.0);
    EXPECT_EQ(list.model().text(list.currentRow(), 2), "Lindiwe");

    list.moveBy(1);
    list.selectRow();
    EXPECT_EQ(list.response(), Response::Completed);
    expectWhole(buffer.rec, 2);
    ASSERT_TRUE(buffer.put());   // the chosen row is read whole: it can be written back
}

}  // namespace
}  // namespace tova::ui
