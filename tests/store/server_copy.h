#pragma once
// A book made on the local store, copied as it stands to a fresh schema of the run's test
// server (store::copyData, the way a branch moves its data there), for tests that run the
// same work on both stores and compare what each made and what the server cost.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "store/data_copy.h"
#include "store/database.h"
#include "store/pg_test_server.h"

namespace tova::store::testing {

class ServerCopy {
public:
    ServerCopy() = default;
    ServerCopy(const ServerCopy&) = delete;
    ServerCopy& operator=(const ServerCopy&) = delete;
    ~ServerCopy() { drop(); }

    // Copies every store file of `local` to a fresh schema (the last copy dropped first);
    // null when the server cannot be had or the copy failed (the test's failure says why).
    Database* copyOf(Database& local, const std::filesystem::path& folder) {
        drop();
        const auto& server = TestServer::get();
        if (!server.available()) return nullptr;
        const ServerLogin login = server.freshSchema(schema_);
        std::filesystem::create_directories(folder);
        Status st;
        db_ = Database::openServer(folder, login, Database::Mode::CreateNew, st);
        EXPECT_TRUE(db_) << st.text << ": " << st.detail;
        if (!db_) return nullptr;
        const CopyResult copied = copyData(local, *db_, storeFiles());
        EXPECT_TRUE(copied.ok) << copied.failedFile << ": " << copied.error;
        return copied.ok ? db_.get() : nullptr;
    }
    void drop() {
        db_.reset();
        if (!schema_.empty()) TestServer::get().dropSchema(schema_);
        schema_.clear();
    }

private:
    std::string schema_;
    std::unique_ptr<Database> db_;
};

}  // namespace tova::store::testing
