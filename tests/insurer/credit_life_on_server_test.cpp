// The credit-life return on the data server: the same file as on the local store, and round
// trips that grow with the rows read (read ahead by pages of hundreds), not with the loans.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "dictionary/day_number.h"
#include "insurer/credit_life_return.h"
#include "insurer_fixture.h"
#include "platform/progress.h"
#include "store/pg_read_ahead.h"
#include "store/pg_test_server.h"
#include "store/postgres_backend.h"

namespace tova::insurer {
namespace {

using testing::bytesOf;

class CreditLifeOnServer : public testing::InsurerBook {
protected:
    void SetUp() override {
        InsurerBook::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const auto& server = store::testing::TestServer::get();
        if (!server.available()) GTEST_SKIP() << server.reason();
        login = server.freshSchema(schema);
        std::filesystem::create_directories(folder / "server");
        store::Status st;
        serverDb = store::Database::openServer(folder / "server", login, store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(serverDb) << st.text << ": " << st.detail;
        ASSERT_TRUE(serverDb->createAll());
        std::swap(db, serverDb);
        addConfig();   // the local store has its own
        std::swap(db, serverDb);
    }
    void TearDown() override {
        serverDb.reset();
        if (!schema.empty()) store::testing::TestServer::get().dropSchema(schema);
        InsurerBook::TearDown();
    }
    // Makes the same change to the local store and then to the server's (the fixture's
    // helpers write to `db`).
    void onBoth(const std::function<void()>& change) {
        for (int i = 0; i < 2; ++i) {
            {
                store::Transaction frame(*db);
                ASSERT_TRUE(frame.ok());
                change();
                ASSERT_TRUE(frame.commit());
            }
            std::swap(db, serverDb);
        }
    }
    // `clients` more clients, each with two loans and a few payments.
    void addClients(int clients) {
        onBoth([&] {
            for (int i = added; i < added + clients; ++i) {
                const std::string id = "C" + std::to_string(100000 + i);
                addClient(id, "SURNAME" + std::to_string(i), "FIRST", dayNumber(1960 + i % 40, 1 + i % 12, 1),
                          1000 + i);
                addLoan(id, 1, 12, 1000 + i, 120, i % 5);
                addPayment(id, 1, dayNumber(2024, 2, 15), 10 + i % 9);
                addPayment(id, 1, dayNumber(2024, 3, 1), 5);
                addLoan(id, 2, 6, 500, 60, 0);
                addPayment(id, 2, dayNumber(2024, 1, 20), 20, i % 7 == 0 ? "DIS" : "");
            }
        });
        added += clients;
    }

    struct Run {
        std::string file;
        std::int64_t waits = 0;
    };
    Run run(store::Database& store, const std::string& where) {
        const std::filesystem::path out = folder / where;
        std::filesystem::create_directories(out);
        NullProgress progress;
        const auto before = store.backend().traffic().waits;
        const ReturnOutcome written = writeCreditLifeReturn(store, out, dayNumber(2024, 3, 5), "[1.10 e]", progress);
        Run r;
        r.waits = store.backend().traffic().waits - before;
        EXPECT_TRUE(written.written()) << written.status.text << written.fileError;
        r.file = bytesOf(written.file);
        return r;
    }

    store::ServerLogin login;
    std::string schema;
    std::unique_ptr<store::Database> serverDb;
    int added = 0;
};

TEST_F(CreditLifeOnServer, RoundTripsGrowWithTheRowsReadNotWithTheLoans) {
    // Rows the return reads per client: two loans, their five payments, the client twice.
    constexpr std::int64_t kRowsPerClient = 2 + 3 + 2;
    addClients(40);
    const Run small = run(*serverDb, "small");
    EXPECT_EQ(small.file, run(*db, "small-local").file) << "the file equals the local store's";
    addClients(360);
    const Run large = run(*serverDb, "large");
    EXPECT_EQ(large.file, run(*db, "large-local").file) << "the file equals the local store's";
    EXPECT_LE(large.waits - small.waits, 360 * kRowsPerClient / 200)
        << "40 clients: " << small.waits << " waits, 400 clients: " << large.waits;
    const auto* server = dynamic_cast<const store::PostgresBackend*>(&serverDb->backend());
    ASSERT_NE(server, nullptr);
    EXPECT_LE(server->mostRowsHeldAhead(), store::ReadAhead::kMostRows);
    EXPECT_GT(server->mostRowsHeldAhead(), 200) << "the walk reads ahead by pages of hundreds";
}

}  // namespace
}  // namespace tova::insurer
