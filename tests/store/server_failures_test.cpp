// What the data server's failures become: each refusal of the server told by its SQLSTATE, a
// connection lost while a posting was under way told by where it was lost, and postings that
// go on after the server restarts without a restart of the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/prompter.h"
#include "store/batched_frames.h"
#include "store/error_report.h"
#include "store/read_snapshot.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// The message a direct write's failure shows ("Corruption Dedected" ..., or the busy question).
Message reported(const Status& status) {
    ScriptedPrompter prompter;
    (void)reportFileError(prompter, "ITEM", status);
    return prompter.shown.empty() ? Message{} : prompter.last();
}

std::string fileErrorText(const std::string& error) {
    return "Please run \"Qrevon.EXE\"for file ITEM. Error is " + error;
}

// The one message of the data server's outage after a posting of ITEM: the cause first, then
// what became of the posting.
const char* const kUnreachable =
    "The data server cannot be reached, so ITEM could not be read or written.|Nothing of this change was saved. "
    "When the server is back, do it again.";
const char* const kOutcomeUnknown =
    "The connection to the data server was lost while it saved ITEM.|The change may or may not have been saved, and "
    "it was not tried again: look whether it is there before you do it again.";

Status add(ItemFile& f, const std::string& code) {
    f.clear();
    f.rec.CODE = code;
    f.rec.NAME = "Posting " + code;
    return f.add();
}

// A posting of one item, as a procedure makes it: a frame, the add, the commit.
Status post(Database& db, const std::string& code) {
    ItemFile f(db);
    Transaction frame(db);
    if (!frame.ok()) return frame.status();
    if (auto st = add(f, code); !st) return st;
    return frame.commit();
}

// The codes of the items the data holds, in key order.
std::vector<std::string> codes(Database& db) {
    ItemFile f(db);
    std::vector<std::string> out;
    if (!f.setFirst(BY_CODE)) return {"(cannot be read)"};
    while (f.next()) out.push_back(f.rec.CODE.str());
    return out;
}

TEST_F(ServerStore, EachRefusalOfTheServerIsToldByItsSqlstate) {
    struct Case {
        const char* state;
        Err code;
        const char* error;  // named at the end of the file-error report; none: the busy question,
                            // or the data server's message when `server` is set
        const char* server = nullptr;
    };
    ASSERT_TRUE(db->createFile(itemDef()));
    // The server refuses the posting at its commit, as it does a serialization failure.
    ASSERT_TRUE(TestServer::get().execute(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$; "
        "CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON \"ITEM\" DEFERRABLE INITIALLY DEFERRED "
        "FOR EACH ROW EXECUTE FUNCTION refuse()",
        schema));
    for (const Case& c : {Case{"40001", Err::Busy, nullptr}, Case{"40P01", Err::Busy, nullptr},
                          Case{"40002", Err::Refused, "Refused By The Data Server"},
                          Case{"40003", Err::OutcomeUnknown, nullptr, kOutcomeUnknown},
                          Case{"08006", Err::Unreachable, nullptr, kUnreachable},
                          Case{"57P01", Err::Unreachable, nullptr, kUnreachable},
                          Case{"57P02", Err::Unreachable, nullptr, kUnreachable},
                          Case{"57P03", Err::Unreachable, nullptr, kUnreachable},
                          Case{"53100", Err::ServerFull, "Data Server Disk Or Memory Full"},
                          Case{"53200", Err::ServerFull, "Data Server Disk Or Memory Full"},
                          Case{"XX000", Err::System, "File System Error"}}) {
        SCOPED_TRACE(c.state);
        ASSERT_TRUE(TestServer::get().execute(
            std::string("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                        "RAISE EXCEPTION 'refused' USING ERRCODE = '") +
                c.state + "'; END $$",
            schema));
        const Status st = post(*db, "A");
        EXPECT_EQ(st.code, c.code) << st.detail;
        const Message shown = reported(st);
        if (c.server) {
            EXPECT_EQ(shown.title, "Data Server");
            EXPECT_EQ(shown.text, c.server);
        } else if (c.error) {
            EXPECT_EQ(shown.title, "Corruption Dedected");
            EXPECT_EQ(shown.text, fileErrorText(c.error));
        } else {
            EXPECT_EQ(shown.title, "Data Files Busy") << "the user may try again";
        }
        EXPECT_EQ(codes(*db), std::vector<std::string>{}) << "nothing of the posting was written";
    }
}

TEST_F(ServerStore, ALostConnectionIsToldByWhereItWasLostAndTheNextPostingReconnects) {
    struct Case {
        const char* when;  // when the server drops the connection: at the commit, or at the add
        bool framed;       // the add is made in a frame (a posting) or alone
        Err add, commit;   // what the add and the commit give
    };
    ASSERT_TRUE(db->createFile(itemDef()));
    ASSERT_TRUE(TestServer::get().execute(
        "CREATE FUNCTION drop_connection() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(10); RETURN NULL; END $$",
        schema));
    int posted = 0;
    // An add alone is made in a frame of its own: lost at its commit, its outcome is unknown;
    // lost before, nothing of it was written.
    for (const Case& c : {Case{"DEFERRABLE INITIALLY DEFERRED", true, Err::None, Err::OutcomeUnknown},
                          Case{"DEFERRABLE INITIALLY DEFERRED", false, Err::OutcomeUnknown, Err::None},
                          Case{"NOT DEFERRABLE", false, Err::Unreachable, Err::None},
                          Case{"NOT DEFERRABLE", true, Err::Unreachable, Err::Unreachable}}) {
        SCOPED_TRACE(std::string(c.when) + (c.framed ? ", in a frame" : ", alone"));
        ASSERT_TRUE(TestServer::get().execute("CREATE CONSTRAINT TRIGGER drop_connection AFTER INSERT ON \"ITEM\" " +
                                                  std::string(c.when) +
                                                  " FOR EACH ROW EXECUTE FUNCTION drop_connection()",
                                              schema));
        ItemFile f(*db);
        std::optional<Transaction> frame;
        if (c.framed) {
            frame.emplace(*db);
            ASSERT_TRUE(frame->ok());
        }
        Status st = add(f, "LOST" + std::to_string(posted));
        EXPECT_EQ(st.code, c.add) << st.detail;
        if (frame) {
            Status committed = frame->commit();
            EXPECT_EQ(committed.code, c.commit) << committed.detail;
            if (!committed) st = committed;
        }
        // A frame lost before its commit wrote nothing; a commit or a change the connection
        // went during is never reported as not written, nor tried again.
        const Message shown = reported(st);
        EXPECT_EQ(shown.title, "Data Server");
        EXPECT_EQ(shown.text, st.code == Err::Unreachable ? kUnreachable : kOutcomeUnknown);

        ASSERT_TRUE(TestServer::get().execute("DROP TRIGGER drop_connection ON \"ITEM\"", schema));
        const std::string next = "NEXT" + std::to_string(++posted);
        const Status again = post(*db, next);
        EXPECT_TRUE(again) << again.text << ": " << again.detail;
        const auto held = codes(*db);
        EXPECT_NE(std::find(held.begin(), held.end(), next), held.end()) << "the next posting landed";
    }
}

TEST(ServerRestart, PostingsGoOnAfterTheServerRestartsAndAFrameItDroppedIsNotWritten) {
    OwnServer own;
    ASSERT_TRUE(own.started());
    if (!own.server().available()) GTEST_SKIP() << own.server().reason();
    std::string schema;
    const ServerLogin login = own.server().freshSchema(schema);
    const auto folder = std::filesystem::temp_directory_path() / ("tova-restart-" + schema);
    std::filesystem::create_directories(folder);
    Status st;
    auto db = Database::openServer(folder, login, Database::Mode::CreateNew, st);
    ASSERT_TRUE(db) << st.detail;
    auto station = Database::openServer(folder, login, Database::Mode::OpenExisting, st);
    ASSERT_TRUE(station) << st.detail;

    ASSERT_TRUE(post(*db, "A"));
    // Stopped between two postings: the posting made meanwhile says the server cannot be
    // reached; once it runs again the next posting lands, on the same program.
    ASSERT_TRUE(own.halt());
    const Status down = post(*db, "B");
    EXPECT_EQ(down.code, Err::Unreachable) << down.detail;
    EXPECT_EQ(reported(down).text, kUnreachable);
    ASSERT_TRUE(own.resume());
    const Status after = post(*db, "C");
    EXPECT_TRUE(after) << after.text << ": " << after.detail;

    // Restarted while another station's posting was in the middle of its frame and a report
    // read from its snapshot: the frame is lost (its add and its commit say so, nothing of it
    // lands) and the snapshot's reads fail rather than read later data outside it.
    {
        ItemFile theirs(*station), mine(*db);
        Transaction frame(*station);
        ASSERT_TRUE(frame.ok());
        ASSERT_TRUE(add(theirs, "D"));
        ReadSnapshot snapshot(*db);
        ASSERT_TRUE(snapshot.ok());
        std::int64_t rows = 0;
        ASSERT_TRUE(mine.count(rows));
        EXPECT_EQ(rows, 2);

        ASSERT_TRUE(own.halt());
        ASSERT_TRUE(own.resume());
        EXPECT_EQ(add(theirs, "E").code, Err::Unreachable);
        const Status committed = frame.commit();
        EXPECT_EQ(committed.code, Err::Unreachable) << committed.detail;
        EXPECT_EQ(reported(committed).text, kUnreachable);
        EXPECT_EQ(mine.count(rows).code, Err::Unreachable);
    }
    const Status next = post(*station, "F");
    EXPECT_TRUE(next) << next.text << ": " << next.detail;
    EXPECT_EQ(codes(*db), (std::vector<std::string>{"A", "C", "F"}));

    station.reset();
    db.reset();
    std::filesystem::remove_all(folder);
}

// A frame of many writes whose changes go out with its reads and its commit, its connection
// lost at a known point (the server stopped as the frame sends): lost before the commit is
// sent, nothing of it lands, every statement after says the server cannot be reached, and run
// again once the server is back it lands whole, once. Lost while its commit is under way, the
// outcome is unknown and nothing is sent again.
TEST(ServerRestart, AFrameOfManyWritesLostAtAKnownPointIsToldAsTheStoreNamesIt) {
    OwnServer own;
    ASSERT_TRUE(own.started());
    if (!own.server().available()) GTEST_SKIP() << own.server().reason();
    std::string schema;
    const ServerLogin login = own.server().freshSchema(schema);
    const auto folder = std::filesystem::temp_directory_path() / ("tova-frame-lost-" + schema);
    std::filesystem::create_directories(folder);
    Status st;
    auto db = Database::openServer(folder, login, Database::Mode::CreateNew, st);
    ASSERT_TRUE(db) << st.detail;
    auto& server = dynamic_cast<PostgresBackend&>(db->backend());
    constexpr int kRows = 12;
    auto code = [](int i) { return "R" + std::to_string(10 + i); };
    std::vector<std::int64_t> ids;   // the rows' identities
    {
        ItemFile f(*db);
        for (int i = 0; i < kRows; ++i) {
            ASSERT_TRUE(add(f, code(i)));
            ids.push_back(f.rowId());
        }
    }
    // The frame: each row read by its identity (a read the server answers, not the rows held
    // ahead), its amount raised by one and written (sent with the next read), then a row of its
    // own added (sent with the last change).
    auto runFrame = [&](const std::string& mark) -> Status {
        ItemFile f(*db);
        Transaction frame(*db);
        if (!frame.ok()) return frame.status();
        for (int i = 0; i < kRows; ++i) {
            if (auto read = f.reget(ids[static_cast<std::size_t>(i)]); !read) return read;
            f.rec.AMOUNT += 1;
            if (auto put = f.put(); !put) return put;
        }
        if (auto added = add(f, mark); !added) return added;
        return frame.commit();
    };
    // What the data holds: each row's amount (-1 when the rows disagree) and the marks added.
    auto landed = [&](double& amount, std::vector<std::string>& marks) {
        amount = -2;
        marks.clear();
        for (const auto& c : codes(*db)) {
            if (c[0] != 'R') {
                marks.push_back(c);
                continue;
            }
            ItemFile f(*db);
            f.clear();
            f.rec.CODE = c;
            ASSERT_TRUE(f.get(BY_CODE));
            amount = amount == -2 || amount == f.rec.AMOUNT ? f.rec.AMOUNT : -1;
        }
    };
    // The statements the frame sends before its commit's exchange, counted on a run that is not
    // stopped and whose statements the connection already prepared (as in each stopped run: the
    // run after a restart prepares them again).
    ASSERT_TRUE(runFrame("M0"));
    const std::int64_t first = server.traffic().statements;
    std::int64_t beforeCommit = -1;
    server.setSendHook([&](const PostgresBackend::SendPoint& at) {
        if (at.commit && !at.sent) beforeCommit = server.traffic().statements;
    });
    ASSERT_TRUE(runFrame("M1"));
    server.setSendHook({});
    const std::int64_t frameStatements = beforeCommit - first;
    constexpr int kBefore = 2;   // the frames landed before the stopped ones
    ASSERT_GT(frameStatements, 2 * kRows);
    double amount = 0;
    std::vector<std::string> marks;

    // Stopped before the k-th statement goes, the commit not yet sent.
    int round = 0;
    for (const std::int64_t k : {std::int64_t{2}, frameStatements / 2, frameStatements}) {
        SCOPED_TRACE("stopped at statement " + std::to_string(k));
        const std::string mark = "ML" + std::to_string(++round);
        const std::int64_t start = server.traffic().statements;
        bool stopped = false;
        server.setSendHook([&](const PostgresBackend::SendPoint& at) {
            if (stopped || at.sent || at.commit || server.traffic().statements + at.statements < start + k) return;
            stopped = true;
            ASSERT_TRUE(own.halt());
        });
        const Status lost = runFrame(mark);
        server.setSendHook({});
        ASSERT_TRUE(stopped);
        EXPECT_EQ(lost.code, Err::Unreachable) << lost.detail;
        EXPECT_EQ(reported(lost).text, kUnreachable);
        ASSERT_TRUE(own.resume());
        landed(amount, marks);
        const int frames = kBefore + round - 1;
        EXPECT_EQ(amount, frames) << "nothing of the lost frame landed";
        EXPECT_EQ(marks.size(), static_cast<std::size_t>(frames));
        const Status again = runFrame(mark);
        ASSERT_TRUE(again) << again.detail;
        landed(amount, marks);
        EXPECT_EQ(amount, frames + 1) << "run again, the frame landed whole, once";
        EXPECT_EQ(marks.size(), static_cast<std::size_t>(frames + 1));
    }

    // Stopped once the commit went, before its answer came: the server holds the commit
    // (a check at commit time sleeps) when it stops.
    ASSERT_TRUE(own.server().execute(
        "CREATE FUNCTION hold_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_sleep(30); "
        "RETURN NULL; END $$; CREATE CONSTRAINT TRIGGER hold_commit AFTER INSERT ON \"ITEM\" DEFERRABLE "
        "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION hold_commit()",
        schema));
    std::int64_t statementsAtCommit = -1;
    server.setSendHook([&](const PostgresBackend::SendPoint& at) {
        if (!at.sent || !at.commit) return;
        statementsAtCommit = server.traffic().statements;
        ASSERT_TRUE(own.halt());
    });
    const Status unknown = runFrame("MX");
    server.setSendHook({});
    EXPECT_EQ(unknown.code, Err::OutcomeUnknown) << unknown.detail;
    EXPECT_EQ(reported(unknown).text, kOutcomeUnknown);
    EXPECT_EQ(server.traffic().statements, statementsAtCommit) << "nothing was sent again";
    ASSERT_TRUE(own.resume());
    ASSERT_TRUE(own.server().execute("DROP TRIGGER hold_commit ON \"ITEM\"", schema));
    landed(amount, marks);
    const int frames = kBefore + round;
    EXPECT_TRUE((amount == frames && marks.size() == static_cast<std::size_t>(frames)) ||
                (amount == frames + 1 && marks.size() == static_cast<std::size_t>(frames + 1)))
        << "the frame landed whole or not at all: amount " << amount;

    db.reset();
    std::filesystem::remove_all(folder);
}

// A batch's landing, which begins the next batch in the same exchange, its connection lost:
// before the exchange goes, nothing of the batch lands and no batch is open; once the commit
// is under way, the outcome is unknown, nothing is sent again (neither the commit nor the
// begin), and the run's next unit opens a batch anew once the server is back.
TEST(ServerRestart, ABatchLostAsItLandsIsToldAsTheStoreNamesItAndNotSentAgain) {
    OwnServer own;
    ASSERT_TRUE(own.started());
    if (!own.server().available()) GTEST_SKIP() << own.server().reason();
    std::string schema;
    const ServerLogin login = own.server().freshSchema(schema);
    const auto folder = std::filesystem::temp_directory_path() / ("tova-batch-lost-" + schema);
    std::filesystem::create_directories(folder);
    Status st;
    auto db = Database::openServer(folder, login, Database::Mode::CreateNew, st);
    ASSERT_TRUE(db) << st.detail;
    auto& server = dynamic_cast<PostgresBackend&>(db->backend());
    ItemFile f(*db);
    ASSERT_TRUE(add(f, "B0"));
    BatchedFrames batch(*db, {1, std::chrono::hours(1), true});

    // Stopped before the landing's exchange goes.
    ASSERT_TRUE(batch.beginUnit());
    ASSERT_TRUE(add(f, "B1"));
    bool stopped = false;
    server.setSendHook([&](const PostgresBackend::SendPoint& at) {
        if (stopped || at.sent || !at.commit) return;
        stopped = true;
        ASSERT_TRUE(own.halt());
    });
    const Status lost = batch.endUnit();
    server.setSendHook({});
    ASSERT_TRUE(stopped);
    EXPECT_EQ(lost.code, Err::Unreachable) << lost.detail;
    EXPECT_FALSE(batch.open());
    EXPECT_FALSE(db->inTransaction());
    ASSERT_TRUE(own.resume());
    EXPECT_EQ(codes(*db), std::vector<std::string>{"B0"}) << "nothing of the lost batch landed";

    // Stopped once the landing went, before its answer came: the server holds the commit (a check
    // at commit time sleeps) when it stops.
    ASSERT_TRUE(own.server().execute(
        "CREATE FUNCTION hold_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_sleep(30); "
        "RETURN NULL; END $$; CREATE CONSTRAINT TRIGGER hold_commit AFTER INSERT ON \"ITEM\" DEFERRABLE "
        "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION hold_commit()",
        schema));
    ASSERT_TRUE(batch.beginUnit());
    ASSERT_TRUE(add(f, "B2"));
    std::int64_t statementsAtCommit = -1;
    int exchangeStatements = 0;
    server.setSendHook([&](const PostgresBackend::SendPoint& at) {
        if (!at.sent || !at.commit) return;
        statementsAtCommit = server.traffic().statements;
        exchangeStatements = at.statements;
        ASSERT_TRUE(own.halt());
    });
    const Status unknown = batch.endUnit();
    server.setSendHook({});
    EXPECT_EQ(unknown.code, Err::OutcomeUnknown) << unknown.detail;
    EXPECT_EQ(reported(unknown).text, kOutcomeUnknown);
    // The landing's question, the commit, and the next begin, its lock and its snapshot.
    EXPECT_GE(exchangeStatements, 5) << "the next batch's begin went with the commit";
    EXPECT_EQ(server.traffic().statements, statementsAtCommit) << "nothing was sent again";
    EXPECT_FALSE(batch.open());
    EXPECT_FALSE(db->inTransaction());
    ASSERT_TRUE(own.resume());
    ASSERT_TRUE(own.server().execute("DROP TRIGGER hold_commit ON \"ITEM\"", schema));
    const auto held = codes(*db);
    EXPECT_TRUE(held == (std::vector<std::string>{"B0"}) || held == (std::vector<std::string>{"B0", "B2"}))
        << "the batch landed whole or not at all";

    // The run goes on: its next unit opens a batch anew, which lands.
    ASSERT_TRUE(batch.beginUnit());
    ASSERT_TRUE(add(f, "B3"));
    ASSERT_TRUE(batch.finish());
    EXPECT_EQ(codes(*db).back(), "B3");

    db.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tova::store::testing
