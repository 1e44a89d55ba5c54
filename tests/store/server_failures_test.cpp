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
        const char* error;  // named at the end of the file-error report; none: the busy question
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
                          Case{"40003", Err::OutcomeUnknown, "Outcome Unknown: Check Whether It Was Written"},
                          Case{"08006", Err::Unreachable, "Data Server Cannot Be Reached"},
                          Case{"57P01", Err::Unreachable, "Data Server Cannot Be Reached"},
                          Case{"57P02", Err::Unreachable, "Data Server Cannot Be Reached"},
                          Case{"57P03", Err::Unreachable, "Data Server Cannot Be Reached"},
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
        if (c.error) {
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
        EXPECT_EQ(shown.title, "Corruption Dedected");
        EXPECT_EQ(shown.text,
                  fileErrorText(st.code == Err::Unreachable ? "Data Server Cannot Be Reached"
                                                            : "Outcome Unknown: Check Whether It Was Written"));

        ASSERT_TRUE(TestServer::get().execute("DROP TRIGGER drop_connection ON \"ITEM\"", schema));
        const std::string next = "NEXT" + std::to_string(++posted);
        const Status again = post(*db, next);
        EXPECT_TRUE(again) << again.text << ": " << again.detail;
        const auto held = codes(*db);
        EXPECT_NE(std::find(held.begin(), held.end(), next), held.end()) << "the next posting landed";
    }
}

// A PostgreSQL server of this test's own (from the same script as the run's server), which it
// stops and starts again: the run's server goes on serving the cases that run beside it.
class OwnServer {
public:
    OwnServer() {
        std::random_device rd;
        state_ = std::filesystem::temp_directory_path() / ("tova-pg-own-" + std::to_string(rd()));
        started_ = script("start");
        server_ = std::make_unique<TestServer>((state_ / "server.env").string());
    }
    ~OwnServer() {
        (void)script("stop");
        std::filesystem::remove_all(state_);
    }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    const TestServer& server() const { return *server_; }
    bool started() const { return started_; }
    // Shuts the server down as an administrator does: it ends every connection.
    bool halt() { return script("halt"); }
    // Starts it again; returns once it takes connections.
    bool resume() { return script("resume"); }

private:
    bool script(const std::string& action) {
        const std::string command = "bash '" TOVA_PG_TEST_SCRIPT "' " + action + " '" + state_.string() + "'";
        return std::system(command.c_str()) == 0;
    }
    std::filesystem::path state_;
    bool started_ = false;
    std::unique_ptr<TestServer> server_;
};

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
    EXPECT_EQ(reported(down).text, fileErrorText("Data Server Cannot Be Reached"));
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
        EXPECT_EQ(reported(committed).text, fileErrorText("Data Server Cannot Be Reached"));
        EXPECT_EQ(mine.count(rows).code, Err::Unreachable);
    }
    const Status next = post(*station, "F");
    EXPECT_TRUE(next) << next.text << ": " << next.detail;
    EXPECT_EQ(codes(*db), (std::vector<std::string>{"A", "C", "F"}));

    station.reset();
    db.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tova::store::testing
