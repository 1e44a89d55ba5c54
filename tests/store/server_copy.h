#pragma once
// A book made on the local store, copied as it stands to a fresh schema of the run's test
// server (store::copyData, the way a branch moves its data there), for tests that run the
// same work on both stores and compare what each made and what the server cost.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// A report's round trips on the server at two sizes of book: `add(n)` adds n clients to the
// local book (`local`), 40 and then 360 more; at each size the book is copied to the server,
// the report printed there (its waits counted) and then on the local store (`print(where)`
// gives the lines printed), and the two print the same. The waits at 40 clients and at 400.
struct RoundTrips {
    std::int64_t at40 = 0, at400 = 0;
    std::size_t linesAt40 = 0, linesAt400 = 0;
    std::chrono::milliseconds serverTimeAt400{0};   // how long the larger run on the server took

    // The waits a run's batches of corrections may add by landing on their time rather than on
    // the rows read (a landing and the next batch's begin, every hold of the writer lock): a
    // slower build lands more of them. For a report that reads inside such batches.
    std::int64_t timedLandings(std::chrono::milliseconds hold = std::chrono::milliseconds(50)) const {
        return 2 * (serverTimeAt400 / hold + 1);
    }
};
template <class Add, class Print>
RoundTrips roundTripsAtTwoSizes(Database& local, const std::filesystem::path& folder, Add add, Print print) {
    ServerCopy copy;
    RoundTrips trips;
    for (const int clients : {40, 360}) {
        add(clients);
        const std::string where = clients == 40 ? "small" : "large";
        Database* server = copy.copyOf(local, folder / where);
        if (!server) return trips;
        const auto before = server->backend().traffic().waits;
        const auto started = std::chrono::steady_clock::now();
        const std::vector<std::string> onServer = print(*server);
        const std::int64_t waits = server->backend().traffic().waits - before;
        if (clients != 40)
            trips.serverTimeAt400 = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
        const std::vector<std::string> onLocal = print(local);
        EXPECT_EQ(onServer, onLocal) << where << ": the pages equal the local store's";
        (clients == 40 ? trips.at40 : trips.at400) = waits;
        (clients == 40 ? trips.linesAt40 : trips.linesAt400) = onLocal.size();
    }
    return trips;
}

}  // namespace tova::store::testing
