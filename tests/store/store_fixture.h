#pragma once
// A small data file of its own for the store's tests: one unique key, one descending key
// with duplicates, one two-part key with duplicates.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "dictionary/file_def.h"
#include "dictionary/text.h"
#include "pg_test_server.h"
#include "store/database.h"
#include "store/file.h"
#include "store/postgres_backend.h"

namespace tova::store::testing {

struct Item {
    Text<10> CODE;
    std::int32_t NUMBER = 0;
    double AMOUNT = 0;
    Text<20> NAME;
};

inline const dict::FileDef& itemDef() {
    static const dict::FileDef def = [] {
        dict::FileDef d;
        d.label = "ITEM";
        d.prefix = "ITM";
        d.encrypted = true;
        d.kind = dict::FileKind::Store;
        d.recordSize = sizeof(Item);
        d.clear = [](void* p) { *static_cast<Item*>(p) = Item{}; };
        d.fields = {{"CODE", dict::FieldType::Text, 10, offsetof(Item, CODE)},
                    {"NUMBER", dict::FieldType::Long, 4, offsetof(Item, NUMBER)},
                    {"AMOUNT", dict::FieldType::Real, 8, offsetof(Item, AMOUNT)},
                    {"NAME", dict::FieldType::Text, 20, offsetof(Item, NAME)}};
        d.keys = {{"BY_CODE", "Itm:By_Code", true, false, {{0, false}}},
                  {"BY_NUMBER", "Itm:By_Number", false, true, {{1, true}}},
                  {"BY_NAME", "Itm:By_Name", false, false, {{3, false}, {0, false}}}};
        return d;
    }();
    return def;
}

enum ItemKey { BY_CODE = 0, BY_NUMBER = 1, BY_NAME = 2 };

class ItemFile : public FileBase {
public:
    explicit ItemFile(Database& db) : FileBase(db, itemDef(), &rec) {}
    Item rec;
};

// A second file of the item's layout, for tests that need two files (its name sorts after ITEM).
inline const dict::FileDef& laterDef() {
    static const dict::FileDef def = [] {
        dict::FileDef d = itemDef();
        d.label = "ITEMLATER";
        d.prefix = "ITL";
        return d;
    }();
    return def;
}

class ItemLater : public FileBase {
public:
    explicit ItemLater(Database& db) : FileBase(db, laterDef(), &rec) {}
    Item rec;
};

// The name the item of `code` holds, read by its code; "-" when there is none.
inline std::string nameByCode(ItemFile& f, const std::string& code) {
    f.clear();
    f.rec.CODE = code;
    const ReadStatus st = f.get(BY_CODE);
    EXPECT_FALSE(st.failed()) << st.text;
    return st.isNotFound() ? std::string("-") : f.rec.NAME.str();
}

// Changes the name of the item of `code`, read and written through `f`.
inline Status renameByCode(ItemFile& f, const std::string& code, const std::string& name) {
    f.clear();
    f.rec.CODE = code;
    if (auto st = f.get(BY_CODE); !st) return st;
    f.rec.NAME = name;
    return f.put();
}

// Where a test's data lives: the working folder's own database, or a schema of its own on
// the run's PostgreSQL server.
enum class Where { Local, Server };

class StoreTestBase : public ::testing::Test {
protected:
    explicit StoreTestBase(Where where) : where_(where) {}
    void SetUp() override {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tova-store-" + std::to_string(rd()));
        std::filesystem::create_directories(folder);
        if (where_ == Where::Server) {
            const auto& server = TestServer::get();
            if (!server.available()) GTEST_SKIP() << server.reason();
            login = server.freshSchema(schema);
        }
        db = openDb(Database::Mode::CreateNew);
        ASSERT_TRUE(db) << lastStatus.text << ": " << lastStatus.detail;
    }
    void TearDown() override {
        db.reset();
        std::filesystem::remove_all(folder);
        if (!schema.empty()) TestServer::get().dropSchema(schema);
    }
    // Another station's connection to the same data (the password opens the local data).
    std::unique_ptr<Database> openDb(Database::Mode mode = Database::Mode::OpenExisting,
                                     const std::string& password = "owner-secret") {
        Status st;
        auto d = where_ == Where::Server ? Database::openServer(folder, login, mode, st)
                                         : Database::open(folder, password, mode, st);
        lastStatus = st;
        return d;
    }
    Status addItem(ItemFile& f, const std::string& code, int number, const std::string& name, double amount = 0) {
        f.clear();
        f.rec.CODE = code;
        f.rec.NUMBER = number;
        f.rec.NAME = name;
        f.rec.AMOUNT = amount;
        return f.add();
    }

    Where where_;
    std::filesystem::path folder;
    ServerLogin login;          // on the server: the login of this test's schema
    std::string schema;
    std::unique_ptr<Database> db;
    Status lastStatus;
};

// The local store only.
class StoreTest : public StoreTestBase {
protected:
    StoreTest() : StoreTestBase(Where::Local) {}
};

// The same cases on both back-ends.
class BothStores : public StoreTestBase, public ::testing::WithParamInterface<Where> {
protected:
    BothStores() : StoreTestBase(GetParam()) {}
};

inline void PrintTo(Where where, std::ostream* os) { *os << (where == Where::Local ? "local" : "server"); }

inline std::string whereName(const ::testing::TestParamInfo<Where>& info) {
    return info.param == Where::Local ? "Local" : "Server";
}

// The server-only cases.
class ServerStore : public StoreTestBase {
protected:
    ServerStore() : StoreTestBase(Where::Server) {}
};

}  // namespace tova::store::testing
