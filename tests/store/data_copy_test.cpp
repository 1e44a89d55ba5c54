// Moving a branch's data from the working folder's own store to the data server.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "store/data_copy.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// One item row in plain values, detached from any open file, so that rows read from either store
// can be compared with the list below.
struct Values {
    std::string code;
    int number;
    double amount;
    std::string name;
};

// Values that a copy could easily change: codes that differ only in case, the smallest and largest
// int, doubles that rounding through text would lose, an empty name, leading blanks and a byte
// that is not valid UTF-8. The smallest int is written as a subtraction because 2147483648 does
// not fit an int. The rows are not in code order, so a copy that sorted them would show.
const std::vector<Values> kRows = {
    {"A1", 1, 0.1, "Dlamini"},
    {"Z9", -2147483647 - 1, -1e300, ""},
    {"a1", 2147483647, std::numeric_limits<double>::denorm_min(), "  leading blanks"},
    {"M", 7, 1234567.89, "caf\xc3\xa9 \xff raw bytes"},
    {"N", 7, 2.5, "same number, later"},
};

// Adds a filled local store, the source of the copy, to the server store that the base class opens
// as the target.
class DataCopy : public ServerStore {
protected:
    void SetUp() override {
        ServerStore::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the rest
        // would run with no server.
        if (IsSkipped()) return;
        std::filesystem::create_directories(folder / "local");
        Status st;
        local = Database::open(folder / "local", "owner-secret", Database::Mode::CreateNew, st);
        ASSERT_TRUE(local);
        ItemFile f(*local);
        Transaction frame(*local);
        // The assertion stops at the first row the local store refuses, so a test never starts
        // from a partly filled source.
        for (const auto& r : kRows) ASSERT_TRUE(addItem(f, r.code, r.number, r.name, r.amount));
        ASSERT_TRUE(frame.commit());
    }
    void TearDown() override {
        // Closed before the base class tears down, as the store's files lie below its folder.
        // After a skip the pointer is still null, and reset does nothing.
        local.reset();
        ServerStore::TearDown();
    }
    std::unique_ptr<Database> local;
};

// `rec` must be the record of `f` itself: next() fills it, and the values are copied out before
// the following row replaces them. The rows come back in file order, which the comparison relies
// on.
std::vector<Values> rowsOf(FileBase& f, Item& rec) {
    std::vector<Values> rows;
    EXPECT_TRUE(f.setFileOrder());
    while (f.next()) rows.push_back({rec.CODE.str(), rec.NUMBER, rec.AMOUNT, rec.NAME.str()});
    return rows;
}

// Equal sizes are required first, since the loop indexes both lists. That assertion ends only this
// helper, not the calling test. Amounts are compared by their bytes, so even the last bit of a
// double counts.
void expectSame(const std::vector<Values>& got, const std::vector<Values>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].code);
        EXPECT_EQ(got[i].code, want[i].code);
        EXPECT_EQ(got[i].number, want[i].number);
        // Bit for bit.
        EXPECT_EQ(std::memcmp(&got[i].amount, &want[i].amount, sizeof(double)), 0) << got[i].amount;
        EXPECT_EQ(got[i].name, want[i].name);
    }
}

TEST_F(DataCopy, EveryRowArrivesWithTheSameValuesAndTheSourceIsLeftAsItWas) {
    std::vector<std::string> told;
    // Both definitions are passed although the local store holds only ITEM; the other is passed
    // over and does not fail the copy.
    auto result = copyData(*local, *db, {&itemDef(), &laterDef()}, [&](const std::string& l) { told.push_back(l); });
    ASSERT_TRUE(result.ok) << result.failedFile << ": " << result.error;
    EXPECT_EQ(told, std::vector<std::string>{"ITEM"}) << "a file the source does not hold is not copied";
    ASSERT_EQ(result.copied.size(), 1u);
    EXPECT_EQ(result.copied[0].rows, static_cast<std::int64_t>(kRows.size()));

    ItemFile onServer(*db);
    expectSame(rowsOf(onServer, onServer.rec), kRows);
    // The source is read again after the copy, because copying must not move or alter its rows.
    ItemFile source(*local);
    expectSame(rowsOf(source, source.rec), kRows);
    // The keys came along: the unique key refuses a copy of a row.
    EXPECT_EQ(addItem(onServer, "A1", 99, "again").key, "Itm:By_Code");

    // A second copy is refused before anything is written.
    auto again = copyData(*local, *db, {&itemDef()});
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, "the target already holds rows of ITEM");
    // The count is unchanged, so the refused copy added nothing.
    EXPECT_EQ(onServer.count(), static_cast<std::int64_t>(kRows.size()));
}

// A file whose rows the server cannot take arrives not at all, and the copy says which.
TEST_F(DataCopy, AFailureHalfWayLeavesNothingOfThatFileAndNamesIt) {
    // This file gives the copy a second one to work on after ITEM, with three good rows ahead of
    // the bad one.
    ItemLater later(*local);
    Transaction frame(*local);
    for (int i = 0; i < 3; ++i) {
        later.clear();
        later.rec.CODE = "L" + std::to_string(i);
        ASSERT_TRUE(later.add());
    }
    later.clear();
    // The length of 8 is needed: built from the literal alone, the string would end at the zero
    // byte and hold just "BAD".
    later.rec.CODE = std::string("BAD\0ZERO", 8);  // a zero byte the local store keeps and the server cannot
    ASSERT_TRUE(later.add());
    ASSERT_TRUE(frame.commit());

    auto result = copyData(*local, *db, {&itemDef(), &laterDef()});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedFile, "ITEMLATER");
    EXPECT_NE(result.error.find("zero byte"), std::string::npos) << result.error;
    // Files land one by one, so ITEM, copied before the failure, stays on the server and is
    // reported.
    ASSERT_EQ(result.copied.size(), 1u);
    EXPECT_EQ(result.copied[0].label, "ITEM");

    ItemLater onServer(*db);
    // The three good rows are gone as well, although only the fourth could not be taken.
    EXPECT_EQ(onServer.count(), 0);
    ItemFile items(*db);
    EXPECT_EQ(items.count(), static_cast<std::int64_t>(kRows.size()));
    ItemLater source(*local);
    EXPECT_EQ(source.count(), 4);
}

// Logins that cannot work are told apart, write nothing and never show the password.
TEST_F(ServerStore, BadLoginsGiveClearStatusesAndWriteNothing) {
    // An empty folder used as the host: PostgreSQL clients read a path there as the place of the
    // server's socket, and none lies in it.
    const auto nowhere = folder / "no-server";
    std::filesystem::create_directories(nowhere);
    // `change` spoils one thing in a copy of the working login, so the expected code belongs to
    // that fault alone.
    struct Case {
        const char* name;
        std::function<void(ServerLogin&)> change;
        Err code;
    };
    const Case cases[] = {
        {"wrong password", [](ServerLogin& l) { l.password = Secret("wrong-password-5521"); }, Err::AccessDenied},
        {"unknown user", [](ServerLogin& l) { l.user = "nobody_of_ours"; }, Err::AccessDenied},
        {"server down", [&](ServerLogin& l) { l.host = nowhere.string(); }, Err::System},
        {"unknown database", [](ServerLogin& l) { l.database = "no_such_database"; }, Err::NoFile},
        {"database of another program", [](ServerLogin& l) { l.extra = {{"options", "-c search_path=pg_catalog"}}; },
         Err::NoFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerLogin bad = login;
        c.change(bad);
        Status st;
        EXPECT_FALSE(Database::openServer(folder, bad, Database::Mode::OpenExisting, st));
        EXPECT_EQ(st.code, c.code) << st.detail;
        // Neither the password that was tried nor the right one may appear in the message. They
        // differ only in the wrong password case.
        EXPECT_EQ(st.detail.find(bad.password.reveal()), std::string::npos);
        EXPECT_EQ(st.detail.find(login.password.reveal()), std::string::npos);
    }
    // The data was not touched.
    ItemFile f(*db);
    EXPECT_EQ(f.count(), 0);
    // A database that holds data is not installed on again.
    Status st;
    // The login is the working one here, so the refusal comes from asking for a new installation.
    EXPECT_FALSE(Database::openServer(folder, login, Database::Mode::CreateNew, st));
    EXPECT_EQ(st.code, Err::AccessDenied);
}

}  // namespace
}  // namespace tova::store::testing
