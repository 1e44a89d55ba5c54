/*
 * Exercises RemoteTable through ODBC: opening by connection string, adding, keyed reads, frames,
 * and the text a failed open reports. Tests that store rows use a SQLite file in the fixture's
 * folder, so a later open with the same string meets the rows an earlier one left. Reads go by
 * key: the caller fills the key fields of a record, and get() completes that same record.
 */
#include <gtest/gtest.h>

#include "store/remote_table.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// Runs against the SQLite ODBC driver, on a database file the test makes itself.
TEST_F(StoreTest, RemoteTableOverOdbcCreatesAddsAndReads) {
    const std::string cs = "DRIVER=SQLite3;Database=" + (folder / "remote.db").string() + ";Timeout=2000";
    Status st;
    auto table = RemoteTable::open(cs, itemDef(), st);
    ASSERT_TRUE(table) << st.detail;

    Item row;
    row.CODE = "J100";
    row.NUMBER = 7;
    row.AMOUNT = 1234.56;
    // The apostrophe, comma and double quotes would upset a statement built by pasting the value
    // in as text.
    row.NAME = "O'Brien, \"Jr\"";
    ASSERT_TRUE(table->add(&row));
    EXPECT_EQ(table->add(&row).code, Err::DupKey);

    // Dropping the first connection before reopening means the row found below came from the
    // database file, not from the old object.
    table.reset();
    table = RemoteTable::open(cs, itemDef(), st);  // the table now exists
    ASSERT_TRUE(table) << st.detail;
    Item found;
    found.CODE = "J100";
    ASSERT_TRUE(table->get(BY_CODE, &found));
    EXPECT_EQ(found.NUMBER, 7);
    EXPECT_DOUBLE_EQ(found.AMOUNT, 1234.56);
    EXPECT_EQ(found.NAME, "O'Brien, \"Jr\"");
    found.CODE = "NONE";
    EXPECT_EQ(table->get(BY_CODE, &found).code, Err::NotFound);

    // A frame: its rows are seen inside it, dropped by a rollback, kept by a commit.
    for (bool land : {false, true}) {
        // The rollback pass must run first: it leaves no J200 behind, so the second pass can add
        // the same code without Err::DupKey.
        ASSERT_TRUE(table->begin());
        row.CODE = "J200";
        ASSERT_TRUE(table->add(&row));
        found.CODE = "J200";
        EXPECT_TRUE(table->get(BY_CODE, &found));
        if (land) {
            ASSERT_TRUE(table->commit());
        } else {
            table->rollback();
        }
        EXPECT_FALSE(table->inFrame());
        // The frame's own connection sees its rows before they land, so only a separate one shows
        // whether they were kept.
        auto other = RemoteTable::open(cs, itemDef(), st);  // another connection
        ASSERT_TRUE(other) << st.detail;
        EXPECT_EQ(other->get(BY_CODE, &found).ok(), land);
    }
}

TEST(RemoteTable, ConnectionFailureNeverCarriesThePassword) {
    Status st;
    auto table = RemoteTable::open("DRIVER=NoSuchDriver;UID=bureau;PWD=s3cr3t-Pa55", itemDef(), st);
    EXPECT_FALSE(table);
    EXPECT_EQ(st.detail.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(maskedConnectionString("DRIVER={x};UID=u;PWD=s3cr3t;Server=h"), "DRIVER={x};UID=u;PWD=****;Server=h");
    // Blanks around the equals sign are accepted; the one after it is masked along with the value.
    EXPECT_EQ(maskedConnectionString("Password = abc"), "Password =****");
}

}  // namespace
}  // namespace tova::store::testing

#include "dictionary/records.h"
#include "platform/profile_file.h"

namespace tova::store::testing {
namespace {

// The bureau's response table, reached with the connection string of .\Location.ini.
TEST_F(StoreTest, ResponseTableThroughLocationIni) {
    ProfileFile location(folder / "Location.ini");
    ASSERT_TRUE(location.set("Tova", "Location", "DRIVER={SQLite3};Database=" + (folder / "c5resp.db").string() + ";").ok);
    Status st;
    // Section and entry are asked for in another case than they were written, so the lookup must
    // ignore case.
    auto table = RemoteTable::open(ProfileFile(folder / "Location.ini").get("TOVA", "location"), rec::C5Resp::def(), st);
    ASSERT_TRUE(table) << st.detail;
    rec::C5Resp row;
    row.JOBID = 4711;
    row.REFERENCE_NO = 2;
    row.TRANS_STATUS = "Success";
    row.ZUNIQUE = "807813600001";
    ASSERT_TRUE(table->add(&row));
    rec::C5Resp found;
    found.JOBID = 4711;
    found.REFERENCE_NO = 2;
    ASSERT_TRUE(table->get(static_cast<int>(rec::C5Resp::Key::BY_JOBID), &found));
    EXPECT_EQ(found.TRANS_STATUS, "Success");
    // The repeated row matches the stored one in every field; the status must name this key as the
    // one violated.
    EXPECT_EQ(table->add(&row).key, "C5Res:By_Unique");
}

}  // namespace
}  // namespace tova::store::testing
