// A station whose link to the data server goes silent: the server ends its frame once it lies
// idle past the frame's bound, so the frame lock goes to the next station; the silent station's
// own wait ends with the store's outage error (nothing landed, or the outcome unknown once its
// commit went), never with "nothing was written" for a commit that may have landed. A read-only
// snapshot takes no such bound. The bounds are set short here; a branch's are the workstation
// settings' (FrameIdleSeconds, LinkTimeoutSeconds).

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "link_proxy.h"
#include "platform/prompter.h"
#include "store/error_report.h"
#include "store/read_snapshot.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kFrameIdleMs = 1000;
constexpr int kLinkTimeoutMs = 2000;
// What a loaded test machine may add to a bound before the wait it bounds ends.
constexpr milliseconds kLeeway{4000};

milliseconds elapsedSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// The title and text the clerk is shown for a failure.
Message shownFor(const Status& status) {
    ScriptedPrompter prompter;
    (void)reportFileError(prompter, "ITEM", status);
    return prompter.shown.empty() ? Message{} : prompter.last();
}

// A frame of one station: rows read (the rows after them held), one renamed; its commit left
// to the caller.
Status renameInOpenFrame(Database& db, Transaction& frame, const std::string& code, const std::string& name) {
    if (!frame.ok()) return frame.status();
    ItemFile f(db);
    (void)nameByCode(f, "A0");
    return renameByCode(f, code, name);
}

// SilentLinks on a server: `login` reaches it as it is (a Unix socket, or TCP), each station's
// bounds short.
class SilentLinks : public ::testing::Test {
protected:
    void open(const TestServer& server, ServerLogin reach) {
        server_ = &server;
        ServerLogin at = server.freshSchema(schema);
        reach.extra = at.extra;
        // Its sessions are known on the server by their name.
        reach.extra.emplace_back("application_name", "tova-" + schema);
        reach.frameIdleMs = kFrameIdleMs;
        reach.linkTimeoutMs = kLinkTimeoutMs;
        login = reach;
        folder = std::filesystem::temp_directory_path() / ("tova-silent-" + schema);
        std::filesystem::create_directories(folder);
        Status st;
        auto first = Database::openServer(folder, at, Database::Mode::CreateNew, st);
        ASSERT_TRUE(first) << st.detail;
        ASSERT_TRUE(first->createFile(itemDef()));
        ItemFile f(*first);
        for (int i = 0; i < 8; ++i) {
            f.clear();
            f.rec.CODE = "A" + std::to_string(i);
            f.rec.NAME = "N" + std::to_string(i);
            ASSERT_TRUE(f.add());
        }
        // The other station reaches the server straight, and waits long for a frame.
        direct = at;
        other = station(direct);
        ASSERT_TRUE(other);
        other->setBusyWait(std::chrono::seconds(30));
    }
    // This station reaches the server through `link`, the other straight.
    void openThrough(const TestServer& server, const LinkProxy& link) {
        ASSERT_GT(link.port(), 0);
        ServerLogin through = server.admin();
        through.host = "127.0.0.1";
        through.port = std::to_string(link.port());
        open(server, through);
    }
    std::unique_ptr<Database> station(const ServerLogin& how) {
        Status st;
        auto db = Database::openServer(folder, how, Database::Mode::OpenExisting, st);
        EXPECT_TRUE(db) << st.detail;
        return db;
    }
    void TearDown() override {
        other.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
        if (server_) server_->dropSchema(schema);
    }
    // The name the other station reads now.
    std::string nameNow(const std::string& code) {
        ItemFile f(*other);
        return nameByCode(f, code);
    }
    // The other station's posting: it waits for any frame ahead of it, and lands.
    Status otherPosts(const std::string& code, const std::string& name) {
        Transaction frame(*other);
        if (!frame.ok()) return frame.status();
        ItemFile f(*other);
        if (auto st = renameByCode(f, code, name); !st) return st;
        return frame.commit();
    }

    // A server of the test's own, when it has one: it outlives the test's body, so that the
    // tear-down can still drop the schema on it.
    std::unique_ptr<OwnServer> ownServer_;
    const TestServer* server_ = nullptr;
    std::string schema;
    ServerLogin login, direct;
    std::filesystem::path folder;
    std::unique_ptr<Database> other;
};

TEST_F(SilentLinks, AFrameIdlePastItsBoundIsEndedAndASnapshotIsNot) {
    const TestServer& run = TestServer::get();
    if (!run.available()) GTEST_SKIP() << run.reason();
    ASSERT_NO_FATAL_FAILURE(open(run, run.admin()));
    auto db = station(login);
    ASSERT_TRUE(db);

    // A frame that lies idle past its bound: the server ends it, its commit says the server cannot
    // be reached and nothing of it was written, and the next posting reconnects and lands.
    {
        Transaction frame(*db);
        ASSERT_TRUE(renameInOpenFrame(*db, frame, "A1", "IDLE"));
        std::this_thread::sleep_for(milliseconds(kFrameIdleMs) * 2);
        const Status committed = frame.commit();
        EXPECT_EQ(committed.code, Err::Unreachable) << committed.detail;
        EXPECT_EQ(shownFor(committed).title, "Data Server");
    }
    EXPECT_EQ(nameNow("A1"), "N1") << "nothing of the ended frame landed";
    {
        Transaction frame(*db);
        ASSERT_TRUE(renameInOpenFrame(*db, frame, "A1", "AFTER"));
        ASSERT_TRUE(frame.commit());
    }
    EXPECT_EQ(nameNow("A1"), "AFTER");

    // Read-only snapshots, on the station's own connection and on a second one, idle as long:
    // they take no such bound and read on.
    for (const auto use : {ReadSnapshot::Use::ReadsOnly, ReadSnapshot::Use::ReadsAndWrites}) {
        ReadSnapshot snapshot(*db, use);
        ASSERT_TRUE(snapshot.ok());
        ItemFile f(*db);
        EXPECT_EQ(nameByCode(f, "A2"), "N2");
        std::this_thread::sleep_for(milliseconds(kFrameIdleMs) * 2);
        EXPECT_EQ(nameByCode(f, "A5"), "N5");
    }

    // A snapshot whose session the server ended once its reads were done ends without a word,
    // and the station's next posting lands.
    for (const auto use : {ReadSnapshot::Use::ReadsOnly, ReadSnapshot::Use::ReadsAndWrites}) {
        const std::string code = use == ReadSnapshot::Use::ReadsOnly ? "A3" : "A4";
        {
            ReadSnapshot snapshot(*db, use);
            ASSERT_TRUE(snapshot.ok());
            ItemFile f(*db);
            EXPECT_EQ(nameByCode(f, code), "N" + code.substr(1));
            ASSERT_TRUE(run.execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                                    "'tova-" + schema + "' AND state LIKE 'idle in transaction%'"));
        }
        Transaction frame(*db);
        ASSERT_TRUE(renameInOpenFrame(*db, frame, code, "LATER"));
        const Status committed = frame.commit();
        EXPECT_TRUE(committed) << committed.detail;
        EXPECT_EQ(nameNow(code), "LATER");
    }
}

// Through a link that goes silent in user space (the proxy still acknowledges at the TCP level):
// the station's frame, idle for the server, is ended within the frame's bound and the other
// station, waiting for it, lands; when the link comes back the silent station's commit, which
// went into it, is told that the server cannot be reached (the server said it ended the frame
// idle, so nothing of it ran), and nothing of the frame landed.
TEST_F(SilentLinks, AStationSilentInsideItsFrameLetsTheNextOneLandWithinTheBound) {
    const TestServer& run = TestServer::get();
    if (!run.available()) GTEST_SKIP() << run.reason();
    LinkProxy link(run.admin().host + "/.s.PGSQL." + run.admin().port);
    ASSERT_NO_FATAL_FAILURE(openThrough(run, link));
    auto db = station(login);
    ASSERT_TRUE(db);

    Transaction frame(*db);
    ASSERT_TRUE(renameInOpenFrame(*db, frame, "A1", "SILENT"));
    ItemFile f(*db);
    ASSERT_EQ(nameByCode(f, "A6"), "N6");   // a read the server answers: the change went with it
    link.pass(LinkProxy::Pass::None);
    const auto start = Clock::now();
    const Status theirs = otherPosts("A1", "THEIRS");
    const milliseconds waited = elapsedSince(start);
    EXPECT_TRUE(theirs) << theirs.detail;
    EXPECT_LT(waited, milliseconds(kFrameIdleMs) + kLeeway) << "the frame lock went within the frame's bound";

    auto committed = std::async(std::launch::async, [&] { return frame.commit(); });
    std::this_thread::sleep_for(milliseconds(200));   // the commit goes into the silent link
    link.pass(LinkProxy::Pass::Both);
    ASSERT_EQ(committed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const Status mine = committed.get();
    EXPECT_EQ(mine.code, Err::Unreachable) << mine.detail;
    EXPECT_EQ(shownFor(mine).title, "Data Server");
    EXPECT_EQ(nameNow("A1"), "THEIRS") << "nothing of the silent station's frame landed";
}

// A frame whose link is lost as it commits: lost before the commit went, the server cannot be
// reached and nothing landed; lost once it went, with the server's answers held back until the
// commit has landed, the outcome is unknown (never "nothing was written", whichever statement of
// the exchange tells of the loss first) and nothing is sent again.
TEST_F(SilentLinks, ALinkLostAsAFrameCommitsIsToldByWhetherTheCommitWent) {
    const TestServer& run = TestServer::get();
    if (!run.available()) GTEST_SKIP() << run.reason();
    LinkProxy link(run.admin().host + "/.s.PGSQL." + run.admin().port);
    ASSERT_NO_FATAL_FAILURE(openThrough(run, link));
    struct Case {
        const char* name;
        bool commitWent;
        Err told;
    };
    int round = 0;
    for (const Case& c : {Case{"lost before the commit went", false, Err::Unreachable},
                          Case{"answers lost once the commit went", true, Err::OutcomeUnknown}}) {
        SCOPED_TRACE(c.name);
        const std::string code = "A" + std::to_string(2 + round);
        const std::string name = "MINE" + std::to_string(++round);
        link.pass(LinkProxy::Pass::Both);
        auto db = station(login);
        ASSERT_TRUE(db);
        auto& server = dynamic_cast<PostgresBackend&>(db->backend());
        std::int64_t statementsAtCommit = -1;
        server.setSendHook([&](const PostgresBackend::SendPoint& at) {
            if (!at.commit) return;
            if (!c.commitWent) {
                if (!at.sent) link.cut();
                return;
            }
            if (!at.sent) {
                link.pass(LinkProxy::Pass::ToServer);
                return;
            }
            statementsAtCommit = server.traffic().statements;
            // The commit landed before the link goes.
            const auto start = Clock::now();
            while (nameNow(code) != name && elapsedSince(start) < std::chrono::seconds(10))
                std::this_thread::sleep_for(milliseconds(10));
            link.cut();
        });
        Status committed;
        {
            Transaction frame(*db);
            ASSERT_TRUE(renameInOpenFrame(*db, frame, code, name));
            committed = frame.commit();
        }
        server.setSendHook({});
        EXPECT_EQ(committed.code, c.told) << committed.detail;
        EXPECT_EQ(shownFor(committed).title, "Data Server");
        EXPECT_EQ(nameNow(code), c.commitWent ? name : "N" + code.substr(1));
        if (c.commitWent) EXPECT_EQ(server.traffic().statements, statementsAtCommit) << "nothing was sent again";
    }
}

// A network namespace of the test's own, which this thread (and the programs it starts) works in
// while the object lives: its loopback, and routes that take one station's packets nowhere, as a
// pulled cable does. It needs root; `reason()` says why there is none.
class OwnNetwork {
public:
    OwnNetwork() {
        if (::geteuid() != 0) {
            reason_ = "a network namespace of the test's own needs root";
            return;
        }
        name_ = "tova-silent-" + std::to_string(::getpid());
        if (!ip("netns add " + name_)) {
            reason_ = "ip netns add failed (is iproute2 installed, and may this machine make namespaces?)";
            return;
        }
        made_ = true;
        original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int own = ::open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
        entered_ = original_ >= 0 && own >= 0 && ::setns(own, CLONE_NEWNET) == 0;
        if (own >= 0) ::close(own);
        // The loopback up, and the routes of this machine's own addresses looked up after ours.
        if (!entered_ || !ip("-n " + name_ + " link set lo up") || !ip("-n " + name_ + " rule del pref 0") ||
            !ip("-n " + name_ + " rule add pref 100 lookup local"))
            reason_ = "the test's network namespace could not be set up";
    }
    ~OwnNetwork() {
        if (entered_) (void)::setns(original_, CLONE_NEWNET);
        if (original_ >= 0) ::close(original_);
        if (made_) (void)ip("netns del " + name_);
    }
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;

    bool ready() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }
    // Packets to the TCP port `port` of this namespace's loopback go nowhere; with `both`, those
    // from it too.
    bool lose(int port, bool both) {
        return ip("-n " + name_ + " rule add pref 10 dport " + std::to_string(port) + " blackhole") &&
               (!both || ip("-n " + name_ + " rule add pref 11 sport " + std::to_string(port) + " blackhole"));
    }
    void restore() {
        (void)ip("-n " + name_ + " rule del pref 10");
        (void)ip("-n " + name_ + " rule del pref 11");
    }

private:
    static bool ip(const std::string& arguments) {
        return std::system(("ip " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string name_;
    std::string reason_;
    bool made_ = false;
    bool entered_ = false;
    int original_ = -1;
};

// Packets really lost, inside a namespace of the test's own: a station whose link goes silent
// inside its frame, or whose commit's answers are lost, learns it within its link timeout with
// the store's outage error, whether or not its commit landed; the other station's posting lands
// within the frame's bound.
TEST_F(SilentLinks, PacketsLostOnTheWayAreBoundedAtBothEnds) {
    OwnNetwork network;
    if (!network.ready()) GTEST_SKIP() << "skipped: " << network.reason();
    ::setenv("TOVA_PG_TCP", "on", 1);
    ownServer_ = std::make_unique<OwnServer>();
    ::unsetenv("TOVA_PG_TCP");
    OwnServer& own = *ownServer_;
    ASSERT_TRUE(own.started());
    if (!own.server().available()) GTEST_SKIP() << own.server().reason();
    ServerLogin tcp = own.server().admin();
    tcp.host = "127.0.0.1";
    ASSERT_NO_FATAL_FAILURE(open(own.server(), tcp));
    // The port station A's connection comes from, as the server sees it.
    const auto stationPort = [&]() -> int {
        PGconn* admin = own.server().session();
        if (!admin) return 0;
        PGresult* res = PQexec(admin, ("SELECT client_port FROM pg_stat_activity WHERE application_name = 'tova-" +
                                       schema + "' AND client_port > 0")
                                          .c_str());
        const int port = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1 ? std::atoi(PQgetvalue(res, 0, 0)) : 0;
        PQclear(res);
        PQfinish(admin);
        return port;
    };
    struct Case {
        const char* name;
        bool silentInFrame;   // both ways, before the other station posts; else the answers, as the commit goes
        bool landed;
    };
    int round = 0;
    for (const Case& c : {Case{"silent both ways inside the frame", true, false},
                          Case{"answers lost as the commit goes", false, true}}) {
        SCOPED_TRACE(c.name);
        const std::string code = "A" + std::to_string(1 + round);
        const std::string name = "MINE" + std::to_string(++round);
        auto db = station(login);
        ASSERT_TRUE(db);
        auto& server = dynamic_cast<PostgresBackend&>(db->backend());
        Transaction frame(*db);
        ASSERT_TRUE(renameInOpenFrame(*db, frame, code, name));
        ItemFile f(*db);
        ASSERT_EQ(nameByCode(f, "A6"), "N6");   // a read the server answers: the change went with it
        const int port = stationPort();
        ASSERT_GT(port, 0);
        if (c.silentInFrame) {
            ASSERT_TRUE(network.lose(port, true));
            const auto start = Clock::now();
            const Status theirs = otherPosts(code, "THEIRS");
            EXPECT_TRUE(theirs) << theirs.detail;
            EXPECT_LT(elapsedSince(start), milliseconds(kFrameIdleMs) + kLeeway) << "the frame lock went within its bound";
        } else {
            server.setSendHook([&](const PostgresBackend::SendPoint& at) {
                if (at.commit && !at.sent) EXPECT_TRUE(network.lose(port, false));
            });
        }
        const auto start = Clock::now();
        const Status committed = frame.commit();
        const milliseconds waited = elapsedSince(start);
        server.setSendHook({});
        network.restore();
        EXPECT_EQ(committed.code, Err::OutcomeUnknown) << committed.detail;
        EXPECT_EQ(shownFor(committed).title, "Data Server");
        EXPECT_LT(waited, milliseconds(kLinkTimeoutMs) + kLeeway) << "the station's own wait ended within its bound";
        EXPECT_EQ(nameNow(code), c.landed ? name : "THEIRS");
    }
}

}  // namespace
}  // namespace tova::store::testing
