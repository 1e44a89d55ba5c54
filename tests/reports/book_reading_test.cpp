// A walk of a branch's clients that tells the files it reads per client which clients come
// next (forEachBranchClient with a telling): on the data server a branch of no more clients
// than a page holds comes in one read and is told once; on either store every client of the
// branch is handed on once, in the key's order.

#include "reports/book_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debtors_fixture.h"
#include "store/server_copy.h"

namespace tova::reports::testing {
namespace {

class BranchClientsTest : public DebtorsBookTest {
protected:
    struct Walked {
        std::vector<std::string> ids;
        int tellings = 0;
        std::int64_t waits = 0;
    };
    static Walked walkBranch(store::Database& where, const std::string& branch) {
        store::File<rec::CLIENT> clients(where);
        store::File<rec::LOANS> loans(where);
        Walked w;
        const std::int64_t before = where.backend().traffic().waits;
        const auto st = forEachBranchClient(
            clients, branch, [&](const rec::CLIENT& c) { w.ids.push_back(c.CLIENT_ID.str()); },
            [&](const std::vector<const rec::CLIENT*>& ahead) {
                ++w.tellings;
                expectClientRows(loans, rec::LOANS::Key::BY_CLIENT, ahead);
            });
        EXPECT_TRUE(st) << st.detail;
        w.waits = where.backend().traffic().waits - before;
        return w;
    }
};

TEST_F(BranchClientsTest, OnTheServerABranchThatFillsNoMoreThanAPageComesInOneReadToldOnce) {
    constexpr int kClients = 300;
    {
        store::Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int i = 0; i < kClients; ++i) addClient("001" + std::to_string(5000 + i), "001", "NAME" + std::to_string(900 - i), "A");
        for (int i = 0; i < 20; ++i) addClient("002" + std::to_string(5000 + i), "002", "NAME" + std::to_string(i), "B");
        ASSERT_TRUE(frame.commit());
    }
    const Walked local = walkBranch(*db, "001");
    ASSERT_EQ(local.ids.size(), static_cast<std::size_t>(kClients));
    if (!store::testing::TestServer::get().available()) GTEST_SKIP() << store::testing::TestServer::get().reason();
    store::testing::ServerCopy copy;
    store::Database* server = copy.copyOf(*db, root / "server");
    ASSERT_TRUE(server);
    const Walked remote = walkBranch(*server, "001");
    EXPECT_EQ(remote.ids, local.ids);
    EXPECT_EQ(remote.tellings, 1);
    EXPECT_EQ(remote.waits, 1);
}

}  // namespace
}  // namespace tova::reports::testing
