#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>
#include <iterator>
#include <vector>

#include "platform/prompter.h"
#include "store/error_report.h"
#include "store/walk.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

std::vector<std::string> codesInOrder(ItemFile& f, int key, bool backward = false) {
    std::vector<std::string> codes;
    backward ? f.setLast(key) : f.setFirst(key);
    while (backward ? f.previous().ok() : f.next().ok()) codes.push_back(f.rec.CODE.str());
    return codes;
}

TEST_P(BothStores, AddGetPutDeleteWithFixedLengthText) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "ABCDEFGHIJKLMNOP", 5, "Mokoena", 12.5));  // cut to 10
    f.clear();
    f.rec.CODE = "ABCDEFGHIJ   ";  // trailing blanks do not matter
    ASSERT_TRUE(f.get(BY_CODE));
    EXPECT_EQ(f.rec.CODE.padded(), "ABCDEFGHIJ");
    EXPECT_EQ(f.rec.NAME, "Mokoena");
    EXPECT_DOUBLE_EQ(f.rec.AMOUNT, 12.5);

    f.rec.AMOUNT = 99.99;
    ASSERT_TRUE(f.put());
    f.clear();
    f.rec.CODE = "ABCDEFGHIJ";
    ASSERT_TRUE(f.get(BY_CODE));
    EXPECT_DOUBLE_EQ(f.rec.AMOUNT, 99.99);
    const auto row = f.rowId();
    f.clear();
    ASSERT_TRUE(f.reget(row));  // the row a list showed, read again by its identity
    EXPECT_EQ(f.rec.CODE, "ABCDEFGHIJ");
    ASSERT_TRUE(f.del());
    EXPECT_EQ(f.get(BY_CODE).code, Err::NotFound);
    EXPECT_EQ(f.reget(row).code, Err::NotFound);
    EXPECT_EQ(f.count(), 0);
}

TEST_P(BothStores, DuplicateKeyNamesTheKeyAndFormMessage) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "A1", 1, "X"));
    Status st = addItem(f, "A1 ", 2, "Y");
    EXPECT_EQ(st.code, Err::DupKey);
    EXPECT_EQ(st.text, "Creates Duplicate Key");
    EXPECT_EQ(st.key, "Itm:By_Code");
    auto m = formErrorMessage(itemDef(), FormAction::Insert, st);
    EXPECT_EQ(m.title, "Duplicate Key Error");
    EXPECT_EQ(m.text, "Adding this record creates a duplicate entry for the key: Itm:By_Code");
    EXPECT_EQ(f.count(), 1);

    // A put that would clash is refused the same way and changes nothing.
    ASSERT_TRUE(addItem(f, "B1", 1, "Z"));
    f.rec.CODE = "A1";
    EXPECT_EQ(f.put().key, "Itm:By_Code");
}

TEST_P(BothStores, ChangeByAnotherStationIsDetected) {
    ItemFile mine(*db);
    ASSERT_TRUE(addItem(mine, "C1", 1, "Before"));
    auto other = openDb();
    ASSERT_TRUE(other);
    ItemFile theirs(*other);

    mine.clear();
    mine.rec.CODE = "C1";
    ASSERT_TRUE(mine.get(BY_CODE));
    theirs.rec.CODE = "C1";
    ASSERT_TRUE(theirs.get(BY_CODE));
    theirs.rec.NAME = "Theirs";
    ASSERT_TRUE(theirs.put());

    mine.rec.NAME = "Mine";
    Status st = mine.put();
    EXPECT_EQ(st.code, Err::Changed);
    auto m = formErrorMessage(itemDef(), FormAction::Change, st);
    EXPECT_EQ(m.title, "Record Was Not Updated");
    EXPECT_EQ(m.text,
              "This record was changed by another station.|Close the form and open it again to see the figures as "
              "they now stand.");
    EXPECT_EQ(mine.del().code, Err::Changed);

    // After reading again the change goes through.
    mine.rec.CODE = "C1";
    ASSERT_TRUE(mine.get(BY_CODE));
    EXPECT_EQ(mine.rec.NAME, "Theirs");
    mine.rec.NAME = "Mine";
    EXPECT_TRUE(mine.put());
    // The other station's delete of a row changed since it read it is refused too.
    EXPECT_EQ(theirs.del().code, Err::Changed);
}

// put() writes the buffer as it stands, whatever was read, put or positioned since: a field
// set back to the value it was read with, a key field changed during a scan, a buffer
// changed after the cursor was set elsewhere.
TEST_P(BothStores, PutWritesTheBufferWhateverHappenedSinceTheRead) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "P1", 1, "Read", 1.0));
    ASSERT_TRUE(addItem(f, "P2", 2, "Other", 2.0));
    auto reread = [&](const char* code) {
        ItemFile g(*db);
        g.rec.CODE = code;
        EXPECT_TRUE(g.get(BY_CODE));
        return g.rec;
    };

    f.clear();
    f.rec.CODE = "P1";
    ASSERT_TRUE(f.get(BY_CODE));
    f.rec.NAME = "Changed";
    ASSERT_TRUE(f.put());
    f.rec.NAME = "Read";  // back to the value as read: still a change of the row
    ASSERT_TRUE(f.put());
    EXPECT_EQ(reread("P1").NAME, "Read");

    // Scanning by number and changing the number and the amount of each row.
    ASSERT_TRUE(f.setFirst(BY_CODE));
    while (f.next().ok()) {
        f.rec.NUMBER += 10;
        f.rec.AMOUNT *= 3;
        ASSERT_TRUE(f.put());
    }
    EXPECT_EQ(reread("P1").NUMBER, 11);
    EXPECT_DOUBLE_EQ(reread("P2").AMOUNT, 6.0);

    // Read P1, position the cursor elsewhere, then change the buffer: P1 gets all of it.
    f.clear();
    f.rec.CODE = "P1";
    ASSERT_TRUE(f.get(BY_CODE));
    const auto saved = f.saveBuffer();
    f.rec.CODE = "P2";
    ASSERT_TRUE(f.set(BY_CODE));
    f.restoreBuffer(saved);
    f.rec.NAME = "Last";
    ASSERT_TRUE(f.put());
    EXPECT_EQ(reread("P1").NAME, "Last");
    EXPECT_EQ(reread("P2").NAME, "Other");
    EXPECT_EQ(f.count(), 2);
}

// A refused write inside a frame refuses only itself: the frame goes on and lands the rest.
TEST_P(BothStores, ARefusedWriteInsideAFrameLeavesTheFrameGoing) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "D1", 1, "First"));
    {
        Transaction frame(*db);
        ASSERT_TRUE(addItem(f, "D2", 2, "Second"));
        EXPECT_EQ(addItem(f, "D1", 3, "Clash").key, "Itm:By_Code");
        f.clear();
        f.rec.CODE = "D2";
        ASSERT_TRUE(f.get(BY_CODE));
        f.rec.CODE = "D1";
        Status st = f.put();
        EXPECT_EQ(st.code, Err::DupKey);
        EXPECT_EQ(st.key, "Itm:By_Code");
        f.rec.CODE = "D2";
        f.rec.NAME = "Second, changed";
        ASSERT_TRUE(f.put());
        ASSERT_TRUE(addItem(f, "D3", 4, "Third"));
        ASSERT_TRUE(frame.commit());
    }
    EXPECT_EQ(codesInOrder(f, -1), (std::vector<std::string>{"D1", "D2", "D3"}));
    f.clear();
    f.rec.CODE = "D2";
    ASSERT_TRUE(f.get(BY_CODE));
    EXPECT_EQ(f.rec.NAME, "Second, changed");
}

TEST_P(BothStores, KeyOrderDescendingDuplicatesInInsertionOrderBothWays) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "K1", 10, "Zulu"));
    ASSERT_TRUE(addItem(f, "K2", 30, "Alpha"));
    ASSERT_TRUE(addItem(f, "K3", 10, "Alpha"));
    ASSERT_TRUE(addItem(f, "K4", 20, "Mike"));
    ASSERT_TRUE(addItem(f, "K5", 30, "Alpha"));

    EXPECT_EQ(codesInOrder(f, BY_NUMBER), (std::vector<std::string>{"K2", "K5", "K4", "K1", "K3"}));
    EXPECT_EQ(codesInOrder(f, BY_NUMBER, true), (std::vector<std::string>{"K3", "K1", "K4", "K5", "K2"}));
    EXPECT_EQ(codesInOrder(f, BY_NAME), (std::vector<std::string>{"K2", "K3", "K5", "K4", "K1"}));
    EXPECT_EQ(codesInOrder(f, -1), (std::vector<std::string>{"K1", "K2", "K3", "K4", "K5"}));

    // set() positions at the buffer's values: next reads >=, previous reads <= in key order.
    f.clear();
    f.rec.NUMBER = 20;
    ASSERT_TRUE(f.set(BY_NUMBER));
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.rec.CODE, "K4");
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.rec.CODE, "K1");
    ASSERT_TRUE(f.previous());  // turning round continues from the row last read
    EXPECT_EQ(f.rec.CODE, "K4");
    f.clear();
    f.rec.NAME = "B";
    ASSERT_TRUE(f.set(BY_NAME));
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(f.rec.CODE, "K5");

    // A key that allows duplicates gets the first row in insertion order.
    f.clear();
    f.rec.NUMBER = 30;
    ASSERT_TRUE(f.get(BY_NUMBER));
    EXPECT_EQ(f.rec.CODE, "K2");
}

TEST_P(BothStores, LongScansPageWithoutLosingOrSkippingRows) {
    ItemFile f(*db);
    {
        Transaction frame(*db);
        for (int i = 0; i < 2000; ++i) ASSERT_TRUE(addItem(f, "N" + std::to_string(i), i % 7, "Name"));
        ASSERT_TRUE(frame.commit());
    }
    int n = 0, lastNumber = 1 << 30;
    ASSERT_TRUE(f.setFirst(BY_NUMBER));
    while (f.next()) {
        EXPECT_LE(f.rec.NUMBER, lastNumber);
        lastNumber = f.rec.NUMBER;
        ++n;
    }
    EXPECT_EQ(n, 2000);
    EXPECT_EQ(f.next().code, Err::EndOfFile);
    EXPECT_EQ(f.count(), 2000);
}

TEST_P(BothStores, AOneRowFirstPageReadsOnWithoutLosingRows) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "ONLY", 3, "Name"));
    ASSERT_TRUE(f.setFirst(BY_NUMBER));
    f.limitNextPage(1);
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.rec.CODE, "ONLY");
    EXPECT_EQ(f.next().code, Err::EndOfFile);

    for (int i = 0; i < 40; ++i) ASSERT_TRUE(addItem(f, "C" + std::to_string(i), i % 5, "Name"));
    for (bool backward : {false, true}) {
        auto expected = codesInOrder(f, BY_NUMBER, backward);
        ASSERT_EQ(expected.size(), 41u);
        std::vector<std::string> codes;
        ASSERT_TRUE(backward ? f.setLast(BY_NUMBER) : f.setFirst(BY_NUMBER));
        f.limitNextPage(1);
        while (backward ? f.previous().ok() : f.next().ok()) codes.push_back(f.rec.CODE.str());
        EXPECT_EQ(codes, expected) << (backward ? "backward" : "forward");
    }
}

// A walk reads on in pages that grow to hundreds of rows; a long page past a row is read in
// two parts where the store can (the rest of the row's first key value, then the values
// beyond it). Runs of one leading value longer than a page, crossing the pages' ends, in
// either direction, over the whole file and over a range: every row once, in the key's order.
TEST_P(BothStores, LongPagesReadEveryRowOnceInKeyOrder) {
    ItemFile f(*db);
    struct Row {
        std::string name, code;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 1200; ++i)
        rows.push_back({"Name" + std::to_string(i / 150), "K" + std::to_string(1000 + (i * 7919) % 1200)});
    {
        Transaction frame(*db);
        for (int i = 0; i < 1200; ++i) {   // not in key order: the identities do not follow the keys
            const Row& r = rows[static_cast<std::size_t>((i * 389) % 1200)];
            ASSERT_TRUE(addItem(f, r.code, i, r.name));
        }
        ASSERT_TRUE(frame.commit());
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return std::tie(a.name, a.code) < std::tie(b.name, b.code); });
    std::vector<std::string> byName, byCode, ofName3;
    for (const auto& r : rows) {
        byName.push_back(r.code);
        if (r.name == "Name3") ofName3.push_back(r.code);
    }
    byCode = byName;
    std::sort(byCode.begin(), byCode.end());
    for (bool backward : {false, true}) {
        SCOPED_TRACE(backward ? "backward" : "forward");
        auto reversed = [&](std::vector<std::string> v) {
            if (backward) std::reverse(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(codesInOrder(f, BY_NAME, backward), reversed(byName));
        EXPECT_EQ(codesInOrder(f, BY_CODE, backward), reversed(byCode));
    }
    std::vector<std::string> ranged;
    f.clear();
    f.rec.NAME = "Name3";
    ASSERT_TRUE(forEachInRange(f, BY_NAME, 1, [&](const Item& item) { ranged.push_back(item.CODE.str()); }));
    EXPECT_EQ(ranged, ofName3);
}

TEST_P(BothStores, ARangedCursorReadsOnlyTheRowsOfItsRange) {
    ItemFile f(*db);
    {
        // A range longer than the cursor's first pages, with rows on both sides of it.
        Transaction frame(*db);
        for (int i = 0; i < 150; ++i) ASSERT_TRUE(addItem(f, "B" + std::to_string(1000 + i), i % 3, "Alpha"));
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(addItem(f, "A" + std::to_string(i), 9, "Aardvark"));
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(addItem(f, "C" + std::to_string(i), 7, "Beta"));
        ASSERT_TRUE(frame.commit());
    }
    struct Case {
        const char* what;
        int key;
        const char* name;
        const char* code;
        int number;
        bool backward;
        std::size_t rows;
        const char* first;
    };
    const Case cases[] = {
        {"forward over the whole range", BY_NAME, "Alpha", "", 0, false, 150, "B1000"},
        {"trailing blanks do not matter", BY_NAME, "Alpha   ", "", 0, false, 150, "B1000"},
        {"from the middle of the range", BY_NAME, "Alpha", "B1140", 0, false, 10, "B1140"},
        {"backward from its end", BY_NAME, "Alpha", "ZZZZ", 0, true, 150, "B1149"},
        {"backward from before its first row", BY_NAME, "Alpha", "", 0, true, 0, ""},
        {"a value no row holds", BY_NAME, "Alp", "", 0, false, 0, ""},
        {"a descending key", BY_NUMBER, "", "", 7, false, 5, "C0"},
    };
    for (const auto& c : cases) {
        f.clear();
        f.rec.NAME = c.name;
        f.rec.CODE = c.code;
        f.rec.NUMBER = c.number;
        ASSERT_TRUE(f.setRange(c.key, 1)) << c.what;
        const std::string name = f.rec.NAME.str();
        std::vector<std::string> codes;
        Status st;
        while ((st = c.backward ? f.previous() : f.next()).ok()) {
            codes.push_back(f.rec.CODE.str());
            if (c.key == BY_NAME) EXPECT_EQ(f.rec.NAME.str(), "Alpha") << c.what;
            if (c.key == BY_NUMBER) EXPECT_EQ(f.rec.NUMBER, 7) << c.what;
        }
        EXPECT_EQ(st.code, Err::EndOfFile) << c.what;
        EXPECT_EQ(codes.size(), c.rows) << c.what;
        if (!codes.empty()) EXPECT_EQ(codes.front(), c.first) << c.what;
    }

    // Turning round inside the range stays in it, at both of its ends.
    f.clear();
    f.rec.NAME = "Alpha";
    ASSERT_TRUE(f.setRange(BY_NAME, 1));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.next());
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(f.rec.CODE, "B1001");
    ASSERT_TRUE(f.previous());
    EXPECT_EQ(f.previous().code, Err::EndOfFile);  // not on to "Aardvark"
    int onwards = 0;
    while (f.next()) ++onwards;
    EXPECT_EQ(onwards, 149);  // the first row again and on to the range's end, not into "Beta"
    EXPECT_EQ(f.rec.CODE, "B1149");

    // A handle placed on a row of the range reads on within the range.
    f.clear();
    f.rec.NAME = "Alpha";
    ASSERT_TRUE(f.setRange(BY_NAME, 1));
    ASSERT_TRUE(f.next());
    ASSERT_TRUE(f.next());
    ItemFile placed(*db);
    ASSERT_TRUE(placed.placeOn(f));
    int rest = 0;
    while (placed.next()) {
        EXPECT_EQ(placed.rec.NAME.str(), "Alpha");
        ++rest;
    }
    EXPECT_EQ(rest, 148);

    // A plain set() after a range reads past it again.
    f.clear();
    f.rec.NAME = "Alpha";
    ASSERT_TRUE(f.set(BY_NAME));
    int all = 0;
    while (f.next()) ++all;
    EXPECT_EQ(all, 155);

    EXPECT_EQ(keyBeginsWith(itemDef(), BY_NAME, {"NAME", "CODE"}), 2);
    EXPECT_EQ(keyBeginsWith(itemDef(), BY_NAME, {"NAME"}), 1);
    EXPECT_EQ(keyBeginsWith(itemDef(), BY_NAME, {"CODE"}), 0);
    EXPECT_EQ(keyBeginsWith(itemDef(), BY_CODE, {"CODE", "NAME"}), 0);
}

// A handle placed on the row another read goes on from that row both ways, in the other's
// order, rows with equal key values included; and puts that row as it would after reading it.
TEST_P(BothStores, APlacedHandleReadsOnFromTheOthersRow) {
    ItemFile f(*db), other(*db);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(addItem(f, "C" + std::to_string(i), i % 5, "Name"));
    for (bool backward : {false, true}) {
        const auto expected = codesInOrder(f, BY_NUMBER, backward);
        ASSERT_TRUE(backward ? other.setLast(BY_NUMBER) : other.setFirst(BY_NUMBER));
        other.sizeNextPage(12);   // more than a first page usually holds
        for (int i = 0; i <= 13; ++i) ASSERT_TRUE(backward ? other.previous() : other.next());
        ASSERT_EQ(other.rec.CODE.str(), expected[13]);

        ASSERT_TRUE(f.placeOn(other));
        EXPECT_EQ(f.rec.CODE.str(), expected[13]);
        std::vector<std::string> on, back;
        while (backward ? f.previous().ok() : f.next().ok()) on.push_back(f.rec.CODE.str());
        EXPECT_EQ(on, std::vector<std::string>(expected.begin() + 14, expected.end())) << backward;
        ASSERT_TRUE(f.placeOn(other));
        while (backward ? f.next().ok() : f.previous().ok()) back.push_back(f.rec.CODE.str());
        EXPECT_EQ(back, std::vector<std::string>(expected.rend() - 13, expected.rend()))
            << backward;
    }
    ASSERT_TRUE(f.placeOn(other));
    f.rec.NAME = "Placed";
    ASSERT_TRUE(f.put());
    ASSERT_TRUE(other.reget(other.rowId()));
    EXPECT_EQ(other.rec.NAME, "Placed");

    ItemFile fresh(*db);
    ASSERT_TRUE(fresh.setFirst(BY_NUMBER));
    EXPECT_EQ(f.placeOn(fresh).code, Err::NotOpen);
}

TEST_P(BothStores, RolledBackFramesLeaveNothing) {
    ItemFile f(*db);
    {
        Transaction frame(*db);
        ASSERT_TRUE(addItem(f, "T1", 1, "A"));
        {
            Transaction inner(*db);
            ASSERT_TRUE(addItem(f, "T2", 2, "B"));
            ASSERT_TRUE(inner.commit());
        }
        // no commit: leaving the block rolls both rows back
    }
    EXPECT_EQ(f.count(), 0);
    {
        Transaction frame(*db);
        ASSERT_TRUE(addItem(f, "T3", 3, "C"));
        {
            Transaction inner(*db);
            ASSERT_TRUE(addItem(f, "T4", 4, "D"));
        }  // the inner frame alone rolls back
        ASSERT_TRUE(frame.commit());
    }
    EXPECT_EQ(codesInOrder(f, -1), (std::vector<std::string>{"T3"}));
}

TEST_P(BothStores, AutoNumbersOneAboveHighestAcrossStations) {
    ItemFile f(*db);
    auto other = openDb();
    ItemFile g(*other);
    f.clear();
    f.rec.CODE = "A";
    ASSERT_TRUE(f.addNumbered(BY_NUMBER));
    EXPECT_EQ(f.rec.NUMBER, 1);
    g.clear();
    g.rec.CODE = "B";
    ASSERT_TRUE(g.addNumbered(BY_NUMBER));
    EXPECT_EQ(g.rec.NUMBER, 2);
    f.clear();
    f.rec.CODE = "C";
    ASSERT_TRUE(f.addNumbered(BY_NUMBER));
    EXPECT_EQ(f.rec.NUMBER, 3);
    // Deleting from the middle does not give a number out twice.
    f.clear();
    f.rec.CODE = "B";
    ASSERT_TRUE(f.get(BY_CODE));
    ASSERT_TRUE(f.del());
    f.clear();
    f.rec.CODE = "D";
    ASSERT_TRUE(f.addNumbered(BY_NUMBER));
    EXPECT_EQ(f.rec.NUMBER, 4);
    // A failed numbered add leaves no placeholder row behind.
    f.clear();
    f.rec.CODE = "D";
    EXPECT_EQ(f.addNumbered(BY_NUMBER).code, Err::DupKey);
    EXPECT_EQ(f.count(), 3);
}

TEST_F(StoreTest, EncryptedAtRestAndWrongPasswordRefused) {
    {
        ItemFile f(*db);
        ASSERT_TRUE(addItem(f, "8001015009087", 1, "Ndlovukazi"));
    }
    db.reset();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("Ndlovukazi"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("8001015009"), std::string::npos) << entry.path();
    }
    EXPECT_FALSE(openDb(Database::Mode::OpenExisting, "wrong-password"));
    EXPECT_EQ(lastStatus.code, Err::BadPassword);
    db = openDb();
    ASSERT_TRUE(db);
    ItemFile f(*db);
    EXPECT_EQ(f.count(), 1);
}

TEST_F(StoreTest, NeverCreatesDataWhereItExpectedSome) {
    auto empty = folder / "elsewhere";
    std::filesystem::create_directories(empty);
    Status st;
    EXPECT_FALSE(Database::open(empty, "pw", Database::Mode::OpenExisting, st));
    EXPECT_EQ(st.code, Err::NoFile);
    EXPECT_FALSE(Database::exists(empty));
    EXPECT_FALSE(Database::open(folder, "owner-secret", Database::Mode::CreateNew, st));
    EXPECT_FALSE(Database::open(folder / "missing", "pw", Database::Mode::CreateNew, st));
}

TEST_P(BothStores, FileOperationsByLabel) {
    EXPECT_EQ(db->fileExists("ITEM").table(), store::Table::Absent);
    ItemFile f(*db);
    EXPECT_EQ(f.count(), 0);  // created empty on first use
    EXPECT_EQ(db->fileExists("ITEM").table(), store::Table::Exists);
    ASSERT_TRUE(addItem(f, "R1", 1, "A"));
    ASSERT_TRUE(addItem(f, "R2", 2, "B"));

    ASSERT_TRUE(db->copyFile("ITEM", "ITEMCOPY", itemDef()));
    ASSERT_TRUE(db->removeFile("ITEM"));
    EXPECT_EQ(db->fileExists("ITEM").table(), store::Table::Absent);
    ASSERT_TRUE(db->renameFile("ITEMCOPY", "ITEM"));
    ASSERT_TRUE(db->rebuildKeys(itemDef()));
    ItemFile g(*db);
    EXPECT_EQ(codesInOrder(g, BY_NUMBER), (std::vector<std::string>{"R2", "R1"}));
    EXPECT_EQ(addItem(g, "R1", 3, "C").code, Err::DupKey) << "unique key survives copy and rename";
    ASSERT_TRUE(db->emptyFile(itemDef()));
    EXPECT_EQ(g.count(), 0);
    EXPECT_EQ(db->removeFile("NOSUCH").code, Err::NoFile);
}

INSTANTIATE_TEST_SUITE_P(Store, BothStores, ::testing::Values(Where::Local, Where::Server), whereName);

TEST(FileErrorReport, ExactText) {
    ScriptedPrompter prompter;
    reportFileError(prompter, "TRANSACT", Status::error(Err::DupKey));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Corruption Dedected");
    EXPECT_EQ(prompter.last().text, "Please run \"Qrevon.EXE\"for file TRANSACT. Error is Creates Duplicate Key");
    EXPECT_EQ(prompter.last().icon, Icon::Stop);
}

}  // namespace
}  // namespace tova::store::testing
