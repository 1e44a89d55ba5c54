// A look-up of a file that fails is a failure, on both stores: never a missing file that is
// then made, left out of a copy or taken as absent by a guard; the data server going away is
// told as that, never as "File Not Found".

#include <gtest/gtest.h>

#include <string>

#include "store/data_copy.h"
#include "store/maintenance.h"
#include "store_fixture.h"
#include "support/fault_backend.h"

namespace tova::store::testing {
namespace {

using Fault = test::FaultBackend::Fault;
using Op = test::FaultBackend::Op;

Table tableOf(Database& db, const std::string& label) { return db.fileExists(label).table(); }

std::int64_t itemRows(Database& db) {
    ItemFile f(db);
    std::int64_t n = -1;
    EXPECT_TRUE(f.count(n));
    return n;
}

class TableLookUp : public BothStores {};

// Each store call that asks whether a file is there, with that look-up failing: the call
// fails with the look-up's error, and the file stands as it was.
TEST_P(TableLookUp, AFailedLookUpIsTheCallersFailureAndChangesNoFile) {
    struct Case {
        const char* what;
        bool itemThere;   // ITEM holds a row before the call
        std::function<Status(Database&)> call;
    };
    const Case cases[] = {
        {"a missing file made on first use", false, [](Database& d) { return d.ensureFile(itemDef()); }},
        {"a file's first write", false,
         [](Database& d) {
             ItemFile f(d);
             f.rec.CODE = "NEW";
             return f.add();
         }},
        {"a file removed when present", true, [](Database& d) { return d.removeFileIfPresent("ITEM"); }},
        {"a file's layout checked", true, [](Database& d) { return checkLayout(d, itemDef()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.itemThere) {
            ItemFile f(*db);
            if (tableOf(*db, "ITEM") != Table::Exists) ASSERT_TRUE(addItem(f, "A", 1, "kept"));
        } else if (tableOf(*db, "ITEM") == Table::Exists) {
            ASSERT_TRUE(db->removeFile("ITEM"));
        }
        db.reset();
        db = openDb();   // a connection that has not looked ITEM up yet
        ASSERT_TRUE(db);
        auto& faults = test::injectFaults(*db);
        faults.failAt(Op::LookUp, 1, Fault::IoError, 1, "ITEM");
        const Status st = c.call(*db);
        EXPECT_TRUE(faults.fired());
        EXPECT_EQ(st.code, Err::System) << st.text << ": " << st.detail;
        EXPECT_FALSE(st.creating) << "reported as a file that could not be made";
        faults.clear();
        if (c.itemThere) {
            EXPECT_EQ(tableOf(*db, "ITEM"), Table::Exists);
            EXPECT_EQ(itemRows(*db), 1);
        } else {
            EXPECT_EQ(tableOf(*db, "ITEM"), Table::Absent) << "a file was made for a look-up that failed";
        }
    }
}

// A copy to another store whose look-up of a file fails, on either side, stops before it
// writes: the file is neither left out nor copied over rows the target already holds.
TEST_P(TableLookUp, ACopyStopsOnAFailedLookUpOfEitherSide) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "A", 1, "source"));
    ASSERT_TRUE(addItem(f, "B", 2, "source"));
    std::filesystem::create_directories(folder / "target");
    Status st;
    auto target = Database::open(folder / "target", "owner-secret", Database::Mode::CreateNew, st);
    ASSERT_TRUE(target) << st.text;
    {
        SCOPED_TRACE("the source's look-up fails");
        auto& faults = test::injectFaults(*db);
        faults.failAt(Op::LookUp, 1, Fault::IoError, 1, "ITEM");
        const CopyResult copied = copyData(*db, *target, {&itemDef()});
        EXPECT_FALSE(copied.ok) << "answered whole with ITEM left out";
        EXPECT_EQ(copied.failedFile, "ITEM");
        EXPECT_TRUE(copied.copied.empty());
        EXPECT_EQ(tableOf(*target, "ITEM"), Table::Absent);
        faults.clear();
    }
    {
        SCOPED_TRACE("the target's look-up fails; it already holds a row");
        ItemFile theirs(*target);
        ASSERT_TRUE(addItem(theirs, "T", 9, "target"));
        auto& faults = test::injectFaults(*target);
        faults.failAt(Op::LookUp, 1, Fault::IoError, 1, "ITEM");
        const CopyResult copied = copyData(*db, *target, {&itemDef()});
        EXPECT_FALSE(copied.ok);
        EXPECT_EQ(copied.failedFile, "ITEM");
        faults.clear();
        EXPECT_EQ(itemRows(*target), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Store, TableLookUp, ::testing::Values(Where::Local, Where::Server), whereName);

// The server gone: every look-up of a file, the store's own before it makes, removes, renames,
// copies or rebuilds one among them, says the server cannot be reached; none says there is no
// such file or makes one. Once the server is back the same calls work on the same connection.
TEST(ServerLookUp, AHaltedServerIsNeverANoSuchFile) {
    OwnServer own;
    ASSERT_TRUE(own.started());
    if (!own.server().available()) GTEST_SKIP() << own.server().reason();
    std::string schema;
    const ServerLogin login = own.server().freshSchema(schema);
    const auto folder = std::filesystem::temp_directory_path() / ("tova-lookup-" + schema);
    std::filesystem::create_directories(folder);
    Status st;
    auto made = Database::openServer(folder, login, Database::Mode::CreateNew, st);
    ASSERT_TRUE(made) << st.detail;
    // A station that does not know the file yet: it was made by another station after this one
    // opened (a station learns the tables there when it connects).
    auto db = Database::openServer(folder, login, Database::Mode::OpenExisting, st);
    ASSERT_TRUE(db) << st.detail;
    {
        ItemFile f(*made);
        f.rec.CODE = "A";
        ASSERT_TRUE(f.add());
    }
    made.reset();

    const dict::FileDef& item = itemDef();
    struct Case {
        const char* what;
        std::function<Status(Database&)> call;
    };
    const Case cases[] = {
        {"look-up", [](Database& d) -> Status { return d.fileExists("ITEM"); }},
        {"made on first use", [&](Database& d) { return d.ensureFile(item); }},
        {"made", [&](Database& d) { return d.createFile(item); }},
        {"removed", [](Database& d) { return d.removeFile("ITEM"); }},
        {"removed when present", [](Database& d) { return d.removeFileIfPresent("ITEM"); }},
        {"renamed", [](Database& d) { return d.renameFile("ITEM", "ITEM2"); }},
        {"copied", [&](Database& d) { return d.copyFile("ITEM", "ITEM2", item); }},
        {"keys rebuilt", [&](Database& d) { return d.rebuildKeys(item); }},
    };
    ASSERT_TRUE(own.halt());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Status down = c.call(*db);
        EXPECT_EQ(down.code, Err::Unreachable) << down.text << ": " << down.detail;
        EXPECT_FALSE(down.creating);
    }
    ASSERT_TRUE(own.resume());
    EXPECT_EQ(tableOf(*db, "ITEM"), Table::Exists);
    EXPECT_EQ(tableOf(*db, "ITEM2"), Table::Absent);
    EXPECT_EQ(itemRows(*db), 1);

    db.reset();
    own.server().dropSchema(schema);
    std::filesystem::remove_all(folder);
}

class ServerTables : public ServerStore {};

TEST_F(ServerTables, AStationKnowsTheTablesThereFromItsConnectionsSetUp) {
    // The tables the data holds come with the session's settings: a station's first read of a
    // file waits on the server once, for the read, not again to look the table up. A file made
    // after it connected is still looked up, and found.
    ASSERT_TRUE(db->createFile(itemDef()));
    {
        ItemFile f(*db);
        f.rec.CODE = "A";
        ASSERT_TRUE(f.add());
    }
    auto station = openDb();
    ASSERT_TRUE(station);
    const std::int64_t before = station->backend().traffic().waits;
    ItemFile f(*station);
    f.clear();
    f.rec.CODE = "A";
    ASSERT_TRUE(f.get(BY_CODE));
    EXPECT_EQ(station->backend().traffic().waits - before, 1);
    dict::FileDef later = itemDef();
    later.label = "ITEM2";
    ASSERT_TRUE(db->createFile(later));
    EXPECT_EQ(tableOf(*station, later.label), Table::Exists);
}

}  // namespace
}  // namespace tova::store::testing
