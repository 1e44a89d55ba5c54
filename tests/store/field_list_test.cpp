#include <string>
#include <vector>

#include "dictionary/records.h"
#include "store/key_stream.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// Three clients with every kind of field filled: a remark, a salary, a first name.
void addClients(Database& db) {
    File<rec::CLIENT> c(db);
    for (int i = 1; i <= 3; ++i) {
        c.clear();
        c.rec.NUMBER = i;
        c.rec.CLIENT_ID = "C" + std::to_string(i);
        c.rec.SURNAME = "SMITH";
        c.rec.INITIALS = std::string(1, static_cast<char>('A' + i));
        c.rec.FIRSTNAME = "JOHN";
        c.rec.REMARKS = "remark " + std::to_string(i);
        c.rec.SALARY = 1000.0 * i;
        auto st = c.add();
        ASSERT_TRUE(st) << st.text;
    }
}

// What a client read through a field list must show: the fields named and the keys' fields
// as stored, the fields left out blank.
void expectPartRow(const rec::CLIENT& c, int i) {
    EXPECT_EQ(c.CLIENT_ID.str(), "C" + std::to_string(i));
    EXPECT_EQ(c.INITIALS.str(), std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(c.SURNAME.str(), "SMITH");     // a key's field, read though not named
    EXPECT_EQ(c.FIRSTNAME.str(), "JOHN");    // likewise
    EXPECT_EQ(c.SALARY, 1000.0 * i);         // named
    EXPECT_EQ(c.REMARKS.str(), "");          // left out
}

// Every way a handle reads (a key's exact row, a scan forwards and back over several pages,
// a range, a row again by its identity) decodes the fields named and the keys' fields, and
// leaves the fields not named blank, also when the buffer held a whole row before.
TEST_P(BothStores, FieldListReadsOnlyTheNamedAndKeyFields) {
    addClients(*db);
    File<rec::CLIENT> c(*db);
    c.clear();
    c.rec.CLIENT_ID = "C2";
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    ASSERT_EQ(c.rec.REMARKS.str(), "remark 2");   // whole, before the list
    const auto row2 = c.rowId();

    ASSERT_TRUE(c.readFields({"SALARY"}));
    EXPECT_EQ(c.rec.REMARKS.str(), "");   // blanked by naming the list
    c.rec.CLIENT_ID = "C2";
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    expectPartRow(c.rec, 2);

    // Pages of one row each, so that the scan refills its page and turns round.
    std::vector<int> seen;
    ASSERT_TRUE(c.setFirst(rec::CLIENT::Key::BY_CLIENT));
    for (int i = 1; i <= 3; ++i) {
        c.sizeNextPage(1);
        ASSERT_TRUE(c.next());
        expectPartRow(c.rec, i);
    }
    ASSERT_TRUE(c.previous());
    expectPartRow(c.rec, 2);

    c.clear();
    c.rec.SURNAME = "SMITH";
    ASSERT_TRUE(c.setRange(rec::CLIENT::Key::BY_NAME, 1));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(c.next());
        expectPartRow(c.rec, i);
    }
    EXPECT_EQ(c.next().code, Err::EndOfFile);

    c.rec.REMARKS = "mine";   // the caller's own value stays: reads never write the field
    ASSERT_TRUE(c.reget(row2));
    EXPECT_EQ(c.rec.REMARKS.str(), "mine");
    EXPECT_EQ(c.rec.SALARY, 2000.0);

    c.readAllFields();
    c.clear();
    c.rec.CLIENT_ID = "C3";
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    EXPECT_EQ(c.rec.REMARKS.str(), "remark 3");
}

// A row read in part is never written back (the fields left out would be blanked in the
// file); it can still be deleted. A name the file lacks is refused and the list stays as it
// was; naming a list drops the position.
TEST_P(BothStores, PartRowIsNotWrittenBack) {
    addClients(*db);
    File<rec::CLIENT> c(*db);
    ASSERT_TRUE(c.readFields({"SALARY"}));
    EXPECT_EQ(c.readFields({"SALARY", "NO_SUCH_FIELD"}).code, Err::System);
    c.clear();
    c.rec.CLIENT_ID = "C1";
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    EXPECT_EQ(c.rec.REMARKS.str(), "");   // the first list still holds
    c.rec.SALARY = 5;
    EXPECT_EQ(c.put().code, Err::System);

    File<rec::CLIENT> whole(*db);
    whole.clear();
    whole.rec.CLIENT_ID = "C1";
    ASSERT_TRUE(whole.get(rec::CLIENT::Key::BY_CLIENT));
    EXPECT_EQ(whole.rec.SALARY, 1000.0);
    EXPECT_EQ(whole.rec.REMARKS.str(), "remark 1");

    c.rec.CLIENT_ID = "C1";
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    ASSERT_TRUE(c.del());
    EXPECT_EQ(whole.get(rec::CLIENT::Key::BY_CLIENT).code, Err::NotFound);

    ASSERT_TRUE(c.setFirst(rec::CLIENT::Key::BY_CLIENT));
    ASSERT_TRUE(c.readFields({"INITIALS"}));
    EXPECT_EQ(c.next().code, Err::NotOpen);
}

// A row read in part writes back the fields of its list that changed and nothing else: the
// fields left out keep what the row holds (a value the caller put in one is not written), a
// second write needs a new read, and a change by another handle since the read is refused.
TEST_P(BothStores, PartRowWritesBackOnlyItsChangedFields) {
    addClients(*db);
    File<rec::CLIENT> c(*db);
    ASSERT_TRUE(c.readFields({"SALARY"}));
    c.clear();
    c.rec.CLIENT_ID = "C1";
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    c.rec.SALARY = 5;
    c.rec.FIRSTNAME = "PETER";   // read (a key's field), changed: written
    c.rec.REMARKS = "not read";  // left out: not written
    auto st = c.putFieldsRead();
    ASSERT_TRUE(st) << st.text;
    EXPECT_EQ(c.putFieldsRead().code, Err::System);

    File<rec::CLIENT> whole(*db);
    ASSERT_TRUE(whole.reget(c.rowId()));
    const std::vector<std::string> stored{whole.rec.FIRSTNAME.str(), whole.rec.REMARKS.str(), whole.rec.INITIALS.str()};
    EXPECT_EQ(stored, (std::vector<std::string>{"PETER", "remark 1", "B"}));
    EXPECT_EQ(whole.rec.SALARY, 5.0);

    c.rec.CLIENT_ID = "C1";
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    whole.rec.REMARKS = "changed elsewhere";
    ASSERT_TRUE(whole.put());
    c.rec.SALARY = 7;
    EXPECT_EQ(c.putFieldsRead().code, Err::Changed);
}

// A field list of one key decodes the fields named and that key's fields only, never another
// key's (the name key's surname stays blank, a value the caller set stays too), and the handle
// reads by that key alone: another key, file order or another handle's row on another key is
// refused before anything is read. A row by its identity and a whole list again still work.
TEST_P(BothStores, FieldListOfOneKeyReadsByThatKeyOnly) {
    addClients(*db);
    File<rec::CLIENT> c(*db), byName(*db);
    ASSERT_TRUE(c.readFieldsByKey(rec::CLIENT::Key::BY_CLIENT, {"SALARY"}));
    c.rec.CLIENT_ID = "C2";
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    EXPECT_EQ(c.rec.SALARY, 2000.0);
    EXPECT_EQ(c.rec.SURNAME.str(), "");
    EXPECT_EQ(c.rec.INITIALS.str(), "");
    const auto row2 = c.rowId();

    ASSERT_TRUE(c.setFirst(rec::CLIENT::Key::BY_CLIENT));
    for (int i = 1; i <= 3; ++i) {
        c.sizeNextPage(1);
        ASSERT_TRUE(c.next());
        EXPECT_EQ(c.rec.CLIENT_ID.str(), "C" + std::to_string(i));
        EXPECT_EQ(c.rec.SALARY, 1000.0 * i);
        EXPECT_EQ(c.rec.SURNAME.str(), "");
    }

    c.rec.SURNAME = "SMITH";
    EXPECT_EQ(c.get(rec::CLIENT::Key::BY_NAME).code, Err::System);
    EXPECT_EQ(c.setRange(rec::CLIENT::Key::BY_NAME, 1).code, Err::System);
    EXPECT_EQ(c.setFirst(rec::CLIENT::Key::BY_NAME).code, Err::System);
    EXPECT_EQ(c.setFileOrder().code, Err::System);
    ASSERT_TRUE(byName.setFirst(rec::CLIENT::Key::BY_NAME));
    ASSERT_TRUE(byName.next());
    EXPECT_EQ(c.placeOn(byName).code, Err::System);
    EXPECT_EQ(c.readFieldsByKey(rec::CLIENT::Key::BY_CLIENT, {"NO_SUCH_FIELD"}).code, Err::System);

    ASSERT_TRUE(c.reget(row2));
    EXPECT_EQ(c.rec.SALARY, 2000.0);
    EXPECT_EQ(c.rec.SURNAME.str(), "SMITH");   // the caller's value: never written by a read

    ASSERT_TRUE(c.readFields({"SALARY"}));
    c.clear();
    c.rec.SURNAME = "SMITH";
    ASSERT_TRUE(c.setRange(rec::CLIENT::Key::BY_NAME, 1));
    ASSERT_TRUE(c.next());
    expectPartRow(c.rec, 1);
}

// A handle takes over another's row only when the other decoded what it needs: a row read
// whole or with the same list.
TEST_P(BothStores, PlaceOnNeedsTheFieldsDecoded) {
    addClients(*db);
    File<rec::CLIENT> part(*db), whole(*db), same(*db);
    ASSERT_TRUE(part.readFields({"SALARY"}));
    ASSERT_TRUE(same.readFields({"SALARY"}));
    ASSERT_TRUE(part.setFirst(rec::CLIENT::Key::BY_CLIENT));
    ASSERT_TRUE(part.next());
    EXPECT_EQ(whole.placeOn(part).code, Err::System);
    ASSERT_TRUE(same.placeOn(part));
    expectPartRow(same.rec, 1);
    ASSERT_TRUE(same.next());
    expectPartRow(same.rec, 2);

    ASSERT_TRUE(whole.setFirst(rec::CLIENT::Key::BY_CLIENT));
    ASSERT_TRUE(whole.next());
    ASSERT_TRUE(part.placeOn(whole));
    expectPartRow(part.rec, 1);
}

// Ledger rows of two loans dated 100 to 104.
void addLedger(Database& db) {
    File<rec::TRANSACT> t(db);
    for (int loan = 1; loan <= 2; ++loan)
        for (int r = 0; r < 5; ++r) {
            t.clear();
            t.rec.CLIENT_ID = "C1";
            t.rec.LOAN_NO = static_cast<std::int16_t>(loan);
            t.rec.LOAN_TYPE = "Short Term";
            t.rec.ZDATE = 100 + r;
            t.rec.ZUNIQUE = std::to_string(loan * 10 + r);
            t.rec.CREDIT = loan * 10 + r;
            auto st = t.add();
            ASSERT_TRUE(st) << st.text;
        }
}

// A bound on a field leaves out the rows outside it on every read by key: a range read a
// row a page forwards and back, a scan from the start, an exact key, on a key part (the
// date) and on a field of no key (the amount).
TEST_P(BothStores, BoundedReadsSkipTheRowsOutside) {
    addLedger(*db);
    File<rec::TRANSACT> t(*db);
    auto scan = [&](bool backward) {
        std::vector<double> credits;
        while (backward ? t.previous() : t.next()) credits.push_back(t.rec.CREDIT);
        return credits;
    };
    ASSERT_TRUE(t.readBetween("ZDATE", 101, 102));
    t.clear();
    t.rec.CLIENT_ID = "C1";
    ASSERT_TRUE(t.setRange(rec::TRANSACT::Key::BY_CLIENT, 1));
    std::vector<double> credits;
    for (int i = 0; i < 5; ++i) {
        t.sizeNextPage(1);
        if (!t.next()) break;
        credits.push_back(t.rec.CREDIT);
    }
    EXPECT_EQ(credits, (std::vector<double>{11, 12, 21, 22}));
    EXPECT_EQ(scan(true), (std::vector<double>{21, 12, 11}));

    t.clear();
    t.rec.CLIENT_ID = "C1";
    t.rec.LOAN_NO = 2;
    t.rec.LOAN_TYPE = "Short Term";
    t.rec.ZDATE = 103;
    EXPECT_EQ(t.get(rec::TRANSACT::Key::BY_CLIENT).code, Err::NotFound);
    t.rec.ZDATE = 102;
    ASSERT_TRUE(t.get(rec::TRANSACT::Key::BY_CLIENT));
    EXPECT_EQ(t.rec.CREDIT, 22);

    ASSERT_TRUE(t.readBetween("CREDIT", 13, 20));
    ASSERT_TRUE(t.setFirst(rec::TRANSACT::Key::BY_CLIENT));
    EXPECT_EQ(scan(false), (std::vector<double>{13, 14, 20}));

    EXPECT_EQ(t.readBetween("CLIENT_ID", 0, 1).code, Err::System);
    EXPECT_EQ(t.readBetween("NO_SUCH_FIELD", 0, 1).code, Err::System);
    t.readEveryRow();
    ASSERT_TRUE(t.setFirst(rec::TRANSACT::Key::BY_CLIENT));
    EXPECT_EQ(scan(false).size(), 10U);
}

// A key stream with a field list hands the same rows, their named fields read and the others
// blank.
TEST_P(BothStores, KeyStreamWithFieldList) {
    File<rec::TRANSACT> t(*db);
    for (int loan = 1; loan <= 2; ++loan)
        for (int r = 0; r < 3; ++r) {
            t.clear();
            t.rec.CLIENT_ID = "C1";
            t.rec.LOAN_NO = static_cast<std::int16_t>(loan);
            t.rec.LOAN_TYPE = "Short Term";
            t.rec.ZDATE = 100 + r;
            t.rec.ZUNIQUE = std::to_string(loan * 10 + r);
            t.rec.CREDIT = loan * 10 + r;
            t.rec.REMARKS = "paid";
            ASSERT_TRUE(t.add());
        }
    KeyStream<rec::TRANSACT> stream(*db, rec::TRANSACT::Key::BY_CLIENT, 3);
    ASSERT_TRUE(stream.readFields({"CREDIT"}));
    for (int loan = 1; loan <= 2; ++loan) {
        rec::LOANS l{};
        rec::LOANS::def().clear(&l);
        l.CLIENT_ID = "C1";
        l.LOAN_NO = static_cast<std::int16_t>(loan);
        l.LOAN_TYPE = "Short Term";
        std::vector<double> credits;
        ASSERT_TRUE(stream.forEachOf(rec::LOANS::def(), &l, [&](const rec::TRANSACT& row) {
            credits.push_back(row.CREDIT);
            EXPECT_EQ(row.REMARKS.str(), "");
        }));
        EXPECT_EQ(credits, (std::vector<double>{loan * 10.0, loan * 10.0 + 1, loan * 10.0 + 2}));
    }
}

}  // namespace
}  // namespace tova::store::testing
