// Rows read ahead in one frame and kept for the next: only when the server shows that nothing
// but the frame itself ended in between. Another station's write landing between two frames
// (as the first one commits, in a frame of its own, or from a transaction that took its number
// while the first frame ran) is seen by the second; with no other writer the second frame reads
// nothing again.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "store/pg_landing.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

TEST(LandingProof, OnlyTheFramesOwnNumberBetweenTheTwoSnapshotsKeepsTheRows) {
    const auto snap = [](const char* text) {
        auto s = ServerSnapshot::parse(text);
        EXPECT_TRUE(s) << text;
        return s.value_or(ServerSnapshot{});
    };
    struct Case {
        const char* name;
        const char* began;                    // the snapshot the frame began with
        std::optional<std::uint64_t> xid;     // the frame's number
        const char* atCommit;                 // the snapshot taken just before its commit
        const char* next;                     // the next frame's (or read snapshot's), once it holds the lock
        std::optional<std::uint64_t> number;  // the number the next frame took as it began; none: a read snapshot
        bool kept;
    };
    const Case cases[] = {
        {"the frame wrote, nothing else ended", "100:100:", 100, "100:100:", "101:101:", 101, true},
        {"the frame wrote nothing, nothing ended", "90:100:", std::nullopt, "90:100:", "100:100:", 100, true},
        {"a read snapshot follows, nothing ended", "100:100:", 100, "100:100:", "101:101:", std::nullopt, true},
        {"another transaction took the next number and ended", "100:100:", 100, "100:100:", "102:102:", 102, false},
        {"a transaction that wrote ended, the frame wrote nothing", "100:100:", std::nullopt, "100:100:", "101:101:",
         101, false},
        {"one ended while the frame ran", "99:99:", 100, "100:100:", "101:101:", 101, false},
        {"one in progress as the frame began", "98:100:98", 100, "100:100:", "101:101:", 101, false},
        {"an older transaction in progress at the commit", "100:100:", 100, "97:100:97", "101:101:", 101, false},
        {"one in progress when the next frame begins", "100:100:", 100, "100:100:", "99:101:99", 101, false},
        {"a number below the frame's had not ended at the commit", "99:99:", 100, "99:99:", "101:101:", 101, false},
        {"the frame's savepoints took numbers after its own", "100:100:", 100, "100:100:", "103:103:", 103, false},
        // A writer without the frame lock took its number at or after every snapshot's xmax and has
        // not ended: in no list. The next frame's own number comes after it.
        {"a writer took a number after the frame's begin, the frame wrote nothing", "729:729:", std::nullopt,
         "729:729:", "729:729:", 730, false},
        {"a writer took a number after the frame's own", "100:100:", 100, "100:100:", "101:101:", 102, false},
        // A read snapshot does not see what is still in progress at its moment: nothing ended.
        {"a writer in progress as a read snapshot follows", "729:729:", std::nullopt, "729:729:", "729:729:",
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameLanding landing{snap(c.began), c.xid, snap(c.atCommit)};
        EXPECT_EQ(c.number ? nothingElseWrites(landing, snap(c.next), *c.number) : nothingElseLanded(landing, snap(c.next)),
                  c.kept);
    }
    // An answer that is not a snapshot is not understood.
    for (const char* text : {"", "1:2", "5:3:", "1:5:7", "1:5:2,x", "a:b:"}) EXPECT_FALSE(ServerSnapshot::parse(text)) << text;
    const auto listed = ServerSnapshot::parse("10:20:10,14,15");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->inProgress, (std::vector<std::uint64_t>{10, 14, 15}));
}

std::string landedCode(int i) { return "K" + std::to_string(1000 + i); }
constexpr int kLandingItems = 120;

// Two stations on a server: this one (`db`) and another (`other`).
class Landings : public ::testing::Test {
protected:
    // `dropped`: the schema is dropped after the test (on the run's server, which outlives it).
    void open(const TestServer& server, bool dropped) {
        login = server.freshSchema(schema);
        if (dropped) dropFrom = &server;
        folder = std::filesystem::temp_directory_path() / ("tova-landing-" + schema);
        std::filesystem::create_directories(folder);
        Status st;
        db = Database::openServer(folder, login, Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.detail;
        ASSERT_TRUE(db->createFile(itemDef()));
        other = Database::openServer(folder, login, Database::Mode::OpenExisting, st);
        ASSERT_TRUE(other) << st.detail;
        ItemFile f(*db);
        Transaction frame(*db);
        for (int i = 0; i < kLandingItems; i += 2) {
            f.clear();
            f.rec.CODE = landedCode(i);
            f.rec.NUMBER = i;
            f.rec.NAME = "N" + std::to_string(i);
            ASSERT_TRUE(f.add());
        }
        ASSERT_TRUE(frame.commit());
    }
    // On a server of the test's own, on which nothing else writes (a table's statistics
    // gathered take a number too).
    void openAlone(const OwnServer& own) {
        ASSERT_TRUE(own.server().execute("ALTER SYSTEM SET autovacuum = off"));
        ASSERT_TRUE(own.server().execute("SELECT pg_reload_conf()"));
        open(own.server(), false);
    }
    void TearDown() override {
        other.reset();
        db.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
        if (dropFrom) dropFrom->dropSchema(schema);
    }
    PostgresBackend& server() { return dynamic_cast<PostgresBackend&>(db->backend()); }
    std::int64_t waits() { return db->backend().traffic().waits; }
    static std::string nameOf(ItemFile& f, int i) { return nameByCode(f, landedCode(i)); }
    static Status rename(ItemFile& f, int i, const std::string& name) { return renameByCode(f, landedCode(i), name); }

    ServerLogin login;
    std::string schema;
    std::filesystem::path folder;
    std::unique_ptr<Database> db, other;
    const TestServer* dropFrom = nullptr;
};

TEST_F(Landings, AWriteThatLandsBetweenTwoFramesIsSeenByTheNextOne) {
    const TestServer& run = TestServer::get();
    if (!run.available()) GTEST_SKIP() << run.reason();
    ASSERT_NO_FATAL_FAILURE(open(run, true));
    // How the other write lands after the first frame's commit went and before the next frame
    // holds the lock.
    enum class Other {
        SingleWriteAsItCommits,     // another station's single write, waiting for the lock the commit releases
        FrameBetween,               // another station's frame, between the two
        OutsideTransactionEnds,     // a transaction that wrote while the frame ran, ending as it commits
    };
    struct Case {
        const char* name;
        Other other;
        bool frameWrites;
    };
    const Case cases[] = {
        {"single write as the frame commits", Other::SingleWriteAsItCommits, true},
        {"single write as a frame that wrote nothing commits", Other::SingleWriteAsItCommits, false},
        {"another station's frame in between", Other::FrameBetween, true},
        {"an older transaction ends as the frame commits", Other::OutsideTransactionEnds, true},
        {"an older transaction ends as a frame that wrote nothing commits", Other::OutsideTransactionEnds, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int at = 10 + 20 * round;   // each case's rows
        const std::string theirs = "THEIRS" + std::to_string(++round);
        ItemFile f(*db), mine(*db), them(*other);
        PGconn* outside = nullptr;
        {
            Transaction frame(*db);
            ASSERT_TRUE(frame.ok());
            ASSERT_EQ(nameOf(f, at), "N" + std::to_string(at));
            ASSERT_EQ(nameOf(f, at + 2), "N" + std::to_string(at + 2));   // the rows after it are read ahead
            if (c.other == Other::OutsideTransactionEnds) {
                // Writes without the frame lock, as no station does: a number of its own, taken
                // before the frame's.
                outside = run.session(schema);
                ASSERT_TRUE(outside);
                PGresult* res = PQexec(outside, ("BEGIN; UPDATE \"ITEM\" SET \"NAME\" = '" + theirs +
                                                 "' WHERE \"CODE\" = '" + landedCode(at + 4) + "'")
                                                    .c_str());
                ASSERT_EQ(PQresultStatus(res), PGRES_COMMAND_OK) << PQerrorMessage(outside);
                PQclear(res);
            }
            if (c.frameWrites) ASSERT_TRUE(rename(mine, at + 8, "MINE"));
            server().setSendHook([&](const PostgresBackend::SendPoint& point) {
                if (!point.sent || !point.commit) return;
                // The commit went: the other write lands before its answer is read.
                if (c.other == Other::SingleWriteAsItCommits) EXPECT_TRUE(rename(them, at + 4, theirs));
                if (outside) {
                    PGresult* res = PQexec(outside, "COMMIT");
                    EXPECT_EQ(PQresultStatus(res), PGRES_COMMAND_OK);
                    PQclear(res);
                }
            });
            const Status committed = frame.commit();
            server().setSendHook({});
            ASSERT_TRUE(committed) << committed.detail;
        }
        PQfinish(outside);
        if (c.other == Other::FrameBetween) {
            Transaction theirFrame(*other);
            ASSERT_TRUE(rename(them, at + 4, theirs));
            ASSERT_TRUE(theirFrame.commit());
            // Outside a frame nothing held is served.
            EXPECT_EQ(nameOf(f, at + 4), theirs);
        }
        Transaction next(*db);
        ASSERT_TRUE(next.ok());
        EXPECT_EQ(nameOf(f, at + 2), "N" + std::to_string(at + 2));
        EXPECT_EQ(nameOf(f, at + 4), theirs) << "the row held before the other write is not served";
        EXPECT_EQ(nameOf(f, at + 8), c.frameWrites ? "MINE" : "N" + std::to_string(at + 8));
        ASSERT_TRUE(next.commit());
    }
}

// A writer that takes no frame lock (SQL on the server) and took its number after the last
// snapshot the server showed: still in progress, in no list, as the next frame begins, it commits
// before that frame reads its row. The frame reads what it committed, not the row held from
// before; and when the writer raised the row's version, the frame's change of the row lands (it
// was not served the row stale). On a server of the test's own, where no other writer would drop
// the rows held anyway.
TEST_F(Landings, AWriterInProgressAsTheNextFrameBeginsIsSeenByItsReads) {
    OwnServer own;
    ASSERT_TRUE(own.started());
    if (!own.server().available()) GTEST_SKIP() << own.server().reason();
    ASSERT_NO_FATAL_FAILURE(openAlone(own));
    struct Case {
        const char* name;
        bool frameWrites;     // the frame took its number before the writer took its own
        bool raisesVersion;   // and the next frame changes the row
    };
    const Case cases[] = {
        {"the frame wrote nothing", false, false},
        {"the frame wrote before the writer took its number", true, false},
        {"the writer raised the row's version", false, true},
    };
    int round = 0;
    const auto run = [](PGconn* conn, const std::string& sql) {
        PGresult* res = PQexec(conn, sql.c_str());
        const bool ran = PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
        return ran;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int at = 10 + 20 * round++;
        ItemFile f(*db), mine(*db);
        PGconn* writer = own.server().session(schema);
        ASSERT_TRUE(writer);
        {
            Transaction frame(*db);
            ASSERT_TRUE(frame.ok());
            ASSERT_EQ(nameOf(f, at), "N" + std::to_string(at));
            ASSERT_EQ(nameOf(f, at + 2), "N" + std::to_string(at + 2));   // the rows after it are held
            if (c.frameWrites) {
                ASSERT_TRUE(rename(mine, at + 8, "MINE"));
                std::int64_t rows = 0;
                ASSERT_TRUE(f.count(rows));   // the change goes, and the frame takes its number
            }
            EXPECT_TRUE(run(writer, "BEGIN; UPDATE \"ITEM\" SET \"NAME\" = 'THEIRS'" +
                                        std::string(c.raisesVersion ? ", _ver = _ver + 1" : "") +
                                        " WHERE \"CODE\" = '" + landedCode(at + 4) + "'"))
                << PQerrorMessage(writer);
            ASSERT_TRUE(frame.commit());
        }
        Transaction next(*db);
        ASSERT_TRUE(next.ok());
        EXPECT_TRUE(run(writer, "COMMIT"));
        EXPECT_EQ(nameOf(f, at + 4), "THEIRS") << "the row the writer committed, not the one held";
        if (c.raisesVersion) EXPECT_TRUE(rename(mine, at + 4, "NEXT"));
        const Status landed = next.commit();
        EXPECT_TRUE(landed) << landed.detail;
        EXPECT_EQ(nameOf(f, at + 4), c.raisesVersion ? "NEXT" : "THEIRS");
        PQfinish(writer);
    }
}

TEST_F(Landings, WithNoOtherWriterTheNextFrameReadsNothingAgain) {
    // A server of the test's own: on the run's server the cases beside it write all the time.
    OwnServer own;
    ASSERT_TRUE(own.started());
    if (!own.server().available()) GTEST_SKIP() << own.server().reason();
    ASSERT_NO_FATAL_FAILURE(openAlone(own));
    for (const bool frameWrites : {true, false}) {
        SCOPED_TRACE(frameWrites ? "the frame wrote" : "the frame wrote nothing");
        const int at = frameWrites ? 0 : 60;
        ItemFile f(*db), mine(*db);
        {
            Transaction frame(*db);
            ASSERT_TRUE(frame.ok());
            for (int i = at; i <= at + 6; i += 2) ASSERT_EQ(nameOf(f, i), "N" + std::to_string(i));
            // A write to rows held (patched into them) and to a row not held, found by another key.
            if (frameWrites) {
                ASSERT_TRUE(rename(mine, at + 10, "MINE10"));
                mine.clear();
                mine.rec.NUMBER = 100;
                ASSERT_TRUE(mine.get(BY_NUMBER));
                mine.rec.NAME = "MINE100";
                ASSERT_TRUE(mine.put());
            }
            ASSERT_TRUE(frame.commit());
        }
        Transaction next(*db);
        ASSERT_TRUE(next.ok());
        const std::int64_t before = waits();
        for (int i = at + 8; i <= at + 12; i += 2)
            EXPECT_EQ(nameOf(f, i), i == at + 10 && frameWrites ? "MINE10" : "N" + std::to_string(i));
        EXPECT_EQ(waits(), before) << "answered from the rows the last frame held";
        ASSERT_TRUE(next.commit());
        // Outside a frame each read asks the server.
        EXPECT_EQ(nameOf(f, 100), "MINE100");
    }
}

}  // namespace
}  // namespace tova::store::testing
