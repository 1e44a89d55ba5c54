// The reads in flight on a connection, as their one owner keeps them: an answer taken before its
// read needed it (something else had to go on the connection) waits in that read, once; a read
// its owner let go has its answer taken and dropped; at most InFlightReads::kMost answers wait,
// and the oldest read is then no longer to be had (made again when needed).

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>
#include <vector>

#include "pg_test_server.h"
#include "store/pg_in_flight.h"

namespace tova::store::testing {
namespace {

class InFlightReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const TestServer& server = TestServer::get();
        if (!server.available()) GTEST_SKIP() << server.reason();
        conn_ = server.session();
        ASSERT_NE(conn_, nullptr);
        // A read sent ahead goes between a savepoint and its release: inside a transaction.
        PGresult* begun = PQexec(conn_, "BEGIN");
        ASSERT_EQ(PQresultStatus(begun), PGRES_COMMAND_OK);
        PQclear(begun);
    }
    void TearDown() override {
        if (conn_) PQfinish(conn_);
    }

    // Sends, in one burst, reads that each answer their number.
    std::vector<SentRead> sendBurst(const std::vector<int>& numbers) {
        reads_.openBurst();
        std::vector<SentRead> sent;
        for (int n : numbers) sent.push_back(reads_.send(conn_, nullptr, {}, {{}, "SELECT " + std::to_string(n), {}}));
        reads_.endBurst(conn_);
        return sent;
    }
    // The connection's part of taking an answer.
    InFlightReads::Receive receive() {
        return [this](PgResult* rows, const std::string& what) {
            InFlightReads::Answer answer = reads_.take(conn_);
            if (!answer.rows || PQresultStatus(answer.rows.get()) != PGRES_TUPLES_OK)
                return Status::error(Err::System, what + ": no answer");
            if (rows) *rows = std::move(answer.rows);
            return Status::success();
        };
    }
    // The number `read` answers, or -1 when its answer is no longer to be had.
    int answerOf(const SentRead& read) {
        PgResult rows;
        Status status;
        if (!reads_.take(read, receive(), "read", rows, status)) return -1;
        EXPECT_TRUE(status.ok());
        return status.ok() ? std::stoi(PQgetvalue(rows.get(), 0, 0)) : -1;
    }

    PGconn* conn_ = nullptr;
    InFlightReads reads_;
};

TEST_F(InFlightReadsTest, AnAnswerTakenBeforeItsReadNeededItWaitsInThatReadOnce) {
    std::vector<SentRead> sent = sendBurst({1, 2, 3});
    ASSERT_EQ(sent.size(), 3u);
    for (const SentRead& read : sent) ASSERT_NE(read, nullptr);
    // The second read's owner lets it go; then another statement needs the connection.
    sent[1].reset();
    reads_.settle(receive());
    EXPECT_FALSE(reads_.active());
    EXPECT_TRUE(sent[0]->answered());
    EXPECT_TRUE(sent[2]->answered());
    // Each answer goes to its own read, in any order, and only once.
    EXPECT_EQ(answerOf(sent[2]), 3);
    EXPECT_EQ(answerOf(sent[0]), 1);
    EXPECT_EQ(answerOf(sent[0]), -1);
}

TEST_F(InFlightReadsTest, TakingALaterReadKeepsTheAnswersBeforeItForTheirReads) {
    std::vector<SentRead> sent = sendBurst({10, 20, 30});
    EXPECT_EQ(answerOf(sent[2]), 30);
    EXPECT_FALSE(reads_.active());
    EXPECT_EQ(answerOf(sent[1]), 20);
    EXPECT_EQ(answerOf(sent[0]), 10);
}

TEST_F(InFlightReadsTest, AtMostABurstsAnswersWaitAndTheOldestReadIsThenNoLongerToBeHad) {
    std::vector<int> numbers;
    for (int n = 0; n < static_cast<int>(InFlightReads::kMost); ++n) numbers.push_back(n);
    std::vector<SentRead> sent = sendBurst(numbers);
    reads_.settle(receive());
    std::vector<SentRead> later = sendBurst({100});
    reads_.settle(receive());
    EXPECT_EQ(answerOf(sent[0]), -1);
    EXPECT_EQ(answerOf(later[0]), 100);
    for (int n = 1; n < static_cast<int>(InFlightReads::kMost); ++n)
        EXPECT_EQ(answerOf(sent[static_cast<std::size_t>(n)]), n) << n;
}

}  // namespace
}  // namespace tova::store::testing
