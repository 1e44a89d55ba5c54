// The pages' key derived once from the owner password: it is the key SQLCipher derives from
// the password (a connection keyed with it reads the data, one keyed with a wrong password's
// does not), the store's later connections read the same data with it, and a wrong password
// is still refused at opening.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/cipher_key.h"
#include "store/damage_mark.h"
#include "store/read_snapshot.h"
#include "store/sqlite_backend.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// The number of items a connection keyed with `key` reads, or SQLite's error code negated.
int itemsReadWith(const std::filesystem::path& file, const std::string& key) {
    sqlite3* raw = nullptr;
    int result = -SQLITE_CANTOPEN;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_key(raw, key.data(), static_cast<int>(key.size())) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(raw, "SELECT count(*) FROM ITEM", -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        result = rc == SQLITE_ROW ? sqlite3_column_int(s, 0) : -rc;
        sqlite3_finalize(s);
    }
    sqlite3_close(raw);
    return result;
}

class CipherKeyTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ItemFile f(*db);
        Transaction frame(*db);
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(addItem(f, "C" + std::to_string(i), i, "Item"));
        ASSERT_TRUE(frame.commit());
    }
};

TEST_F(CipherKeyTest, TheDerivedKeyIsTheOneSqlCipherDerivesFromThePassword) {
    db.reset();
    const auto file = Database::dataPath(folder);
    const Secret derived = rawKeyText(file, "owner-secret");
    ASSERT_EQ(derived.size(), 3u + 64u);   // x'<64 hex digits>'
    EXPECT_EQ(itemsReadWith(file, derived.reveal()), 300);
    EXPECT_EQ(itemsReadWith(file, "owner-secret"), 300);
    EXPECT_EQ(itemsReadWith(file, rawKeyText(file, "another-secret").reveal()), -SQLITE_NOTADB);
    // A file with no salt yet gives no key: the password keys it.
    EXPECT_TRUE(rawKeyText(folder / "absent.db", "owner-secret").empty());
    std::ofstream(folder / "short.db") << "SQLite";
    EXPECT_TRUE(rawKeyText(folder / "short.db", "owner-secret").empty());
}

TEST_F(CipherKeyTest, TheStoresLaterConnectionsReadTheSameDataWithTheDerivedKey) {
    db = openDb();
    ASSERT_TRUE(db) << lastStatus.detail;
    auto& backend = dynamic_cast<SqliteBackend&>(db->backend());
    EXPECT_EQ(backend.connectionKey().reveal().rfind("x'", 0), 0u) << "the opened store keys with the derived key";
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "NEW", 1000, "Written after the open"));
    {
        // A snapshot for reads and writes reads on a connection of its own.
        ReadSnapshot snapshot(*db);
        ASSERT_TRUE(snapshot.ok()) << snapshot.status().detail;
        ItemFile read(*db);
        int items = 0;
        bool sawNew = false;
        ASSERT_TRUE(read.setFirst(BY_CODE));
        while (read.next()) {
            ++items;
            sawNew = sawNew || read.rec.CODE.str() == "NEW";
        }
        EXPECT_EQ(items, 301);
        EXPECT_TRUE(sawNew);
    }
    db->waitForPageCheck();
    EXPECT_FALSE(markedDamaged(Database::dataPath(folder))) << "the page check read every page with the key";

    db.reset();
    auto refused = openDb(Database::Mode::OpenExisting, "another-secret");
    EXPECT_FALSE(refused);
    EXPECT_EQ(lastStatus.code, Err::BadPassword);
    EXPECT_EQ(lastStatus.detail, "the owner password does not open this data");
}

}  // namespace
}  // namespace tova::store::testing
