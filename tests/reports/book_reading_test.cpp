// A walk of a branch's clients that tells the files it reads per client which clients come
// next (forEachBranchClient with a telling): on the data server a branch of no more clients
// than a page holds comes in one read and is told once, and branches walked in turn wait once a
// branch; on either store every client of the branch is handed on once, in the key's order.

#include "reports/book_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "debtors_fixture.h"
#include "store/read_snapshot.h"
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

    // `perBranch` clients of each branch, numbered in turn across the branches (their account
    // numbers begin with the branch's code), their names out of that order, each with `loans` loans.
    void addBranches(const std::vector<std::string>& branches, int perBranch, int loans) {
        store::Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int i = 0; i < perBranch * static_cast<int>(branches.size()); ++i) {
            const std::string& branch = branches[static_cast<std::size_t>(i) % branches.size()];
            const std::string id = branch + std::to_string(10000 + i);
            addClient(id, branch, "NAME" + std::to_string((i * 37) % 1000), "A");
            for (int n = 1; n <= loans; ++n) addLoan(loan(id, n));
        }
        ASSERT_TRUE(frame.commit());
    }

    struct Listed {
        std::vector<std::string> lines;   // client and loan number, in the order read
        std::int64_t waits = 0;
        std::int64_t statements = 0;
        std::vector<std::vector<std::string>> tellings;   // the clients told, each time
    };
    // The branches' clients in turn, in a report's snapshot, each client's loans read as the
    // walk tells them; with `tellNext` each branch's walk is given the branch after it.
    static Listed listBranches(store::Database& where, const std::vector<std::string>& branches,
                               bool tellNext = false) {
        Listed l;
        store::ReadSnapshot snapshot(where, store::ReadSnapshot::Use::ReadsOnly);
        EXPECT_TRUE(snapshot.status());
        store::File<rec::CLIENT> clients(where);
        store::File<rec::LOANS> loans(where);
        // A report decodes few of a client's fields: a page then holds many clients.
        (void)clients.readFieldsByKey(rec::CLIENT::Key::BY_BRANCH_CODE, {"CLIENT_ID", "SURNAME"});
        const store::ServerTraffic before = where.backend().traffic();
        for (std::size_t b = 0; b < branches.size(); ++b) {
            const std::string& branch = branches[b];
            const std::string next = tellNext && b + 1 < branches.size() ? branches[b + 1] : std::string();
            const auto st = forEachBranchClient(
                clients, branch,
                [&](const rec::CLIENT& c) {
                    loans.clear();
                    loans.rec.CLIENT_ID = c.CLIENT_ID;
                    return store::forEachInRange(loans, rec::LOANS::Key::BY_CLIENT, 1, [&](const rec::LOANS& loan) {
                        l.lines.push_back(c.CLIENT_ID.str() + " " + std::to_string(loan.LOAN_NO));
                    });
                },
                [&](const std::vector<const rec::CLIENT*>& ahead) {
                    l.tellings.emplace_back();
                    for (const auto* c : ahead) l.tellings.back().push_back(c->CLIENT_ID.str());
                    expectClientRows(loans, rec::LOANS::Key::BY_CLIENT, ahead);
                },
                next);
            EXPECT_TRUE(st) << st.detail;
        }
        l.waits = where.backend().traffic().waits - before.waits;
        l.statements = where.backend().traffic().statements - before.statements;
        return l;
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

TEST_F(BranchClientsTest, OnTheServerABranchsClientsComeWithTheToldRowsOfTheBranchBefore) {
    // Branches walked one after the other, each client's loans read as its branch tells them (as
    // the audit trail lists a book). The first branch waits for its clients and then for their
    // loans; the second for its clients, read on past it, and their loans; from the third on the
    // clients came with the told loans of the branch before, and each branch waits once.
    const std::vector<std::string> branches{"001", "002", "003", "004"};
    constexpr int kPerBranch = 300;
    ASSERT_NO_FATAL_FAILURE(addBranches(branches, kPerBranch, 2));
    const Listed local = listBranches(*db, branches);
    ASSERT_EQ(local.lines.size(), static_cast<std::size_t>(kPerBranch) * branches.size() * 2);
    if (!store::testing::TestServer::get().available()) GTEST_SKIP() << store::testing::TestServer::get().reason();
    store::testing::ServerCopy copy;
    store::Database* server = copy.copyOf(*db, root / "server");
    ASSERT_TRUE(server);
    const Listed remote = listBranches(*server, branches);
    EXPECT_EQ(remote.lines, local.lines);
    EXPECT_EQ(remote.waits, static_cast<std::int64_t>(branches.size()) + 2);
}

TEST_F(BranchClientsTest, OnTheServerABranchTellsTheClientsOfTheNextThatTheStoreHolds) {
    // Given the branch walked after it, a branch's walk tells its own clients and then those of
    // the next branch, when the store holds all of them already (read on past the branch): the
    // server reads their loans while the program lists this branch. Never a part of the next
    // branch, nothing of it on the local store, and every loan listed as without the telling,
    // none of them read twice.
    const std::vector<std::string> branches{"001", "002", "003", "004"};
    ASSERT_NO_FATAL_FAILURE(addBranches(branches, 300, 1));
    std::map<std::string, std::vector<std::string>> walkOrder;   // a branch's clients as its walk reads them
    // How many of the tellings named, after clients of one branch, all of the next one's.
    const auto toldWithNext = [&](const Listed& l) {
        int whole = 0;
        for (const auto& told : l.tellings) {
            if (told.empty()) continue;
            const std::string own = told.front().substr(0, 3);
            const auto after = std::find_if(told.begin(), told.end(), [&](const std::string& id) { return id.substr(0, 3) != own; });
            if (after == told.end()) continue;
            EXPECT_EQ(std::vector<std::string>(after, told.end()), walkOrder[after->substr(0, 3)])
                << "all of the next branch's clients, in its walk's order";
            ++whole;
        }
        return whole;
    };
    const Listed local = listBranches(*db, branches, true);
    for (const auto& line : local.lines) walkOrder[line.substr(0, 3)].push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(toldWithNext(local), 0);
    if (!store::testing::TestServer::get().available()) GTEST_SKIP() << store::testing::TestServer::get().reason();
    store::testing::ServerCopy copy;
    store::Database* server = copy.copyOf(*db, root / "server");
    ASSERT_TRUE(server);
    const Listed alone = listBranches(*server, branches);
    const Listed withNext = listBranches(*server, branches, true);
    EXPECT_EQ(withNext.lines, local.lines);
    EXPECT_EQ(toldWithNext(alone), 0);
    EXPECT_GE(toldWithNext(withNext), 1) << "once the walk read on past a branch, the store holds the next one";
    EXPECT_LE(withNext.statements, alone.statements) << "no client's loans read twice";
}

}  // namespace
}  // namespace tova::reports::testing
