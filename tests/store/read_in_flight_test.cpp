// Reads sent ahead on the data server: in a report's snapshot a walk's next page goes to the
// server while the program uses the rows it holds, and its answer is taken only when a read needs
// it. Whatever else the connection does first takes that answer: another statement gets its own
// answer, a write of the file or the end of the snapshot keeps the page from being served
// (another station's change, or this one's, is what the reads after show), a connection cut while
// the page is in flight fails the read that needs it as the store names a lost connection, and a
// page the server refused that no read came to need leaves the snapshot as it was.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "store/pg_read_ahead.h"
#include "store/read_snapshot.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

constexpr int kFlightItems = 200;

std::string flightCode(int i) { return "K" + std::to_string(1000 + i); }

// Reads item i through `f` by its whole name key.
ReadStatus getByName(ItemFile& f, int i) {
    f.clear();
    f.rec.NAME = "N" + std::to_string(i);
    f.rec.CODE = flightCode(i);
    return f.get(BY_NAME);
}

class ReadInFlightTest : public ServerStore {
protected:
    void SetUp() override {
        ServerStore::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(db->createFile(itemDef()));
        addFlightItems(0, kFlightItems);
    }
    // Adds items [from, to) in one frame, each numbered, named and priced by its index.
    void addFlightItems(int from, int to) {
        ItemFile f(*db);
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int i = from; i < to; ++i) ASSERT_TRUE(addItem(f, flightCode(i), i, "N" + std::to_string(i), i));
        ASSERT_TRUE(frame.commit());
    }
    PostgresBackend& server() { return dynamic_cast<PostgresBackend&>(db->backend()); }

    // Reads items by code from `from` on, one after the other, until the walk's next page is in
    // flight; the index of the next item to read, or -1 when it never was.
    int walkUntilInFlight(ItemFile& f, int from) {
        for (int i = from; i < kFlightItems; ++i) {
            if (nameByCode(f, flightCode(i)) != "N" + std::to_string(i)) return -1;
            if (server().readInFlight()) return i + 1;
        }
        return -1;
    }
    // The names of items [from, to) as read by code, one line each.
    static std::string names(ItemFile& f, int from, int to) {
        std::string seen;
        for (int i = from; i < to; ++i) seen += nameByCode(f, flightCode(i)) + "\n";
        return seen;
    }
    // A station whose connections the test can end on the server (cut), by their name.
    std::unique_ptr<Database> namedStation(const std::string& name) {
        ServerLogin named = login;
        named.extra.emplace_back("application_name", name + "-" + schema);
        Status st;
        auto station = Database::openServer(folder, named, Database::Mode::OpenExisting, st);
        EXPECT_TRUE(station) << st.detail;
        return station;
    }
    void cut(const std::string& name) {
        ASSERT_TRUE(TestServer::get().execute("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                              "WHERE application_name = '" + name + "-" + schema + "'"));
    }
    // The identity and version of item `i`, read outside any frame.
    RowRef refOf(int i) {
        ItemFile f(*db);
        f.clear();
        f.rec.CODE = flightCode(i);
        EXPECT_TRUE(f.get(BY_CODE));
        return f.rowRef();
    }
};

TEST_F(ReadInFlightTest, APageInFlightIsNeverServedAfterItsRowsChanged) {
    // The walk's next page is in flight in a report's snapshot when a row of it changes: by this
    // station's own write inside the snapshot, or by another station once the snapshot ended. The
    // reads after find the changed row, as they would without reading ahead.
    enum class Change { OwnWrite, OwnWriteInAFrame, AnotherStationAfterTheSnapshot };
    auto other = openDb();
    ASSERT_TRUE(other);
    std::map<int, RowRef> kept;   // refs read before the snapshots
    for (int i = 0; i < kFlightItems; ++i) kept[i] = refOf(i);
    int round = 0;
    for (const Change change : {Change::OwnWrite, Change::OwnWriteInAFrame, Change::AnotherStationAfterTheSnapshot}) {
        SCOPED_TRACE(change == Change::OwnWrite           ? "this station's write"
                     : change == Change::OwnWriteInAFrame ? "this station's frame"
                                                          : "another station, after the snapshot");
        const int start = 60 * round++;
        ItemFile f(*db);
        std::optional<ReadSnapshot> snapshot;
        snapshot.emplace(*db, ReadSnapshot::Use::ReadsOnly);
        const int next = walkUntilInFlight(f, start);
        ASSERT_GT(next, 0) << "the walk's next page is sent ahead";
        // A row past the rows held, in the page in flight (it asks four times the rows held).
        const int changed = next + 20;
        const std::string name = "CHANGED" + std::to_string(changed);
        ItemFile writer(*db);
        writer.rec.NAME = name;
        RowRef& ref = kept[changed];
        if (change == Change::OwnWrite) {
            ASSERT_TRUE(writer.putFieldsAt(ref, {"NAME"}));
        } else if (change == Change::OwnWriteInAFrame) {
            Transaction frame(*db);
            ASSERT_TRUE(frame.ok());
            ASSERT_TRUE(writer.putFieldsAt(ref, {"NAME"}));
            ASSERT_TRUE(frame.commit());
        } else {
            snapshot.reset();
            ItemFile theirs(*other);
            ASSERT_TRUE(renameByCode(theirs, flightCode(changed), name));
            snapshot.emplace(*db, ReadSnapshot::Use::ReadsOnly);
        }
        std::string expected;
        for (int i = next; i < changed + 5; ++i) expected += (i == changed ? name : "N" + std::to_string(i)) + "\n";
        EXPECT_EQ(names(f, next, changed + 5), expected);
    }
}

TEST_F(ReadInFlightTest, AnotherStatementSentWhileAPageIsInFlightGetsItsOwnAnswer) {
    // Each of these goes on the connection while the walk's next page is in flight; each gets
    // its own answer, and the walk goes on with the page's rows.
    const std::int64_t row170 = refOf(170).rowId;
    RowRef row190 = refOf(190);
    struct Case {
        const char* what;
        std::function<void()> statement;
    };
    const Case cases[] = {
        {"a count of the file",
         [&] {
             std::int64_t n = 0;
             ASSERT_TRUE(db->backend().count(itemDef(), n));
             EXPECT_EQ(n, kFlightItems);
         }},
        {"a look-up by another key",
         [&] {
             ItemFile f(*db);
             f.clear();
             f.rec.NUMBER = 150;
             ASSERT_TRUE(f.get(BY_NUMBER));
             EXPECT_EQ(f.rec.CODE.str(), flightCode(150));
         }},
        {"a read of a row by its identity",
         [&] {
             ItemFile f(*db);
             ASSERT_TRUE(f.reget(row170));
             EXPECT_EQ(f.rec.NAME.str(), "N170");
         }},
        {"the writers queued", [&] { EXPECT_EQ(db->backend().writersQueued(), 0); }},
        {"a frame that writes a row",
         [&] {
             ItemFile writer(*db);
             writer.rec.AMOUNT = 0.5;
             Transaction frame(*db);
             ASSERT_TRUE(frame.ok());
             ASSERT_TRUE(writer.putFieldsAt(row190, {"AMOUNT"}));
             ASSERT_TRUE(frame.commit());
             ItemFile check(*db);
             ASSERT_TRUE(check.reget(row190.rowId));
             EXPECT_EQ(check.rec.AMOUNT, 0.5);
         }},
    };
    auto other = openDb();
    ASSERT_TRUE(other);
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int start = 30 * round++;
        // Another station's change between the snapshots: each reads its rows afresh.
        ItemFile theirs(*other);
        ASSERT_TRUE(renameByCode(theirs, flightCode(199), "THEIRS" + std::to_string(round)));
        ItemFile f(*db);
        ReadSnapshot snapshot(*db, ReadSnapshot::Use::ReadsOnly);
        const int next = walkUntilInFlight(f, start);
        ASSERT_GT(next, 0);
        c.statement();
        EXPECT_FALSE(server().readInFlight()) << "its answer was taken first";
        std::string expected;
        for (int i = next; i < next + 30; ++i) expected += "N" + std::to_string(i) + "\n";
        EXPECT_EQ(names(f, next, next + 30), expected);
    }
}

TEST_F(ReadInFlightTest, AConnectionCutWhileAPageIsInFlightFailsTheReadThatNeedsIt) {
    // This station's connection is named so that the test can end it on the server just as the
    // walk's next page is sent: the rows held still answer; the read that runs off them is the
    // one that fails, as a lost connection fails a snapshot's reads, until the snapshot ends; the
    // next read reconnects.
    auto station = namedStation("tova-cut");
    ASSERT_TRUE(station);
    auto& backend = dynamic_cast<PostgresBackend&>(station->backend());
    bool wasCut = false;
    backend.setSendHook([&](const PostgresBackend::SendPoint& at) {
        if (wasCut || at.sent || !at.ahead) return;
        wasCut = true;
        cut("tova-cut");
    });
    ItemFile f(*station);
    {
        ReadSnapshot snapshot(*station, ReadSnapshot::Use::ReadsOnly);
        int i = 0;
        for (; i < kFlightItems && !wasCut; ++i) ASSERT_EQ(nameByCode(f, flightCode(i)), "N" + std::to_string(i));
        backend.setSendHook({});
        ASSERT_TRUE(wasCut) << "the walk's next page was sent ahead";
        ASSERT_TRUE(backend.readInFlight());
        Status failed;
        for (; i < kFlightItems && failed.ok(); ++i) {
            f.clear();
            f.rec.CODE = flightCode(i);
            const ReadStatus read = f.get(BY_CODE);
            if (read) {
                EXPECT_EQ(f.rec.NAME.str(), "N" + std::to_string(i)) << "a row held";
                continue;
            }
            failed = read;
        }
        EXPECT_EQ(failed.code, Err::Unreachable) << failed.detail;
        f.clear();
        f.rec.NUMBER = 150;
        EXPECT_EQ(f.get(BY_NUMBER).code, Err::Unreachable) << "the snapshot's reads fail until it ends";
    }
    // The next read reconnects and reads what the server holds.
    EXPECT_EQ(names(f, 100, 103), "N100\nN101\nN102\n");
}

// A station of a role of its own, holding the items, whose server refuses to read item 100 (a
// row policy, which binds a station's own role, fails on it); dropped with its role at the end.
struct RefusingStation {
    std::string role;
    std::unique_ptr<Database> db;
    ~RefusingStation() {
        db.reset();
        if (role.empty()) return;
        TestServer::get().dropSchema(role);
        TestServer::get().dropRole(role);
    }
};

// A station of a role of its own whose reads of item `refused` the server refuses.
void openRefusingStation(const std::filesystem::path& folder, RefusingStation& s, int refused = 100) {
    const ServerLogin own = TestServer::get().freshRole(s.role);
    const auto where = folder / "own-role";
    std::filesystem::create_directories(where);
    Status st;
    s.db = Database::openServer(where, own, Database::Mode::CreateNew, st);
    ASSERT_TRUE(s.db) << st.detail;
    ASSERT_TRUE(s.db->createFile(itemDef()));
    {
        ItemFile f(*s.db);
        Transaction frame(*s.db);
        ASSERT_TRUE(frame.ok());
        for (int i = 0; i < kFlightItems; ++i) {
            f.clear();
            f.rec.CODE = flightCode(i);
            f.rec.NUMBER = i;
            f.rec.NAME = "N" + std::to_string(i);
            f.rec.AMOUNT = i;
            ASSERT_TRUE(f.add());
        }
        ASSERT_TRUE(frame.commit());
    }
    const std::string refuse = "IF code = '" + flightCode(refused) + "' THEN RAISE EXCEPTION 'refused row'; END IF; ";
    ASSERT_TRUE(TestServer::get().execute(
        "CREATE FUNCTION refuse_row(code text) RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN " + refuse +
            "RETURN true; END $$; "
            "ALTER TABLE \"ITEM\" ENABLE ROW LEVEL SECURITY; ALTER TABLE \"ITEM\" FORCE ROW LEVEL SECURITY; "
            "CREATE POLICY refuse ON \"ITEM\" USING (refuse_row(\"CODE\"))",
        s.role));
}

// Tells `byCode` the codes of items [from, to) and `byName` their names, as a report tells the
// ledger and the loans of the clients a page brings.
void tellBoth(ItemFile& byCode, ItemFile& byName, int from, int to) {
    byCode.expectRanges(BY_CODE, 1, to - from, [&](int i) { byCode.rec.CODE = flightCode(from + i); });
    byName.expectRanges(BY_NAME, 1, to - from, [&](int i) { byName.rec.NAME = "N" + std::to_string(from + i); });
}

// Item i as both reads find it: its name by code and its code by name, or the read's failure.
std::string readBoth(ItemFile& byCode, ItemFile& byName, int i) {
    byCode.clear();
    byCode.rec.CODE = flightCode(i);
    const ReadStatus a = byCode.get(BY_CODE);
    const ReadStatus b = getByName(byName, i);
    return (a ? byCode.rec.NAME.str() : "failed " + a.text) + "/" + (b ? byName.rec.CODE.str() : "failed " + b.text);
}

std::string bothExpected(int i) { return "N" + std::to_string(i) + "/" + flightCode(i); }

TEST_F(ReadInFlightTest, RangesToldForTwoReadsGoToTheServerTogether) {
    // A report tells two reads their ranges (a client's ledger and loans, for the clients a page
    // brings). In a snapshot the first ranges of both plans and the rest of each one's batch go
    // in one exchange: the first reads of both wait on the server once (three waits before: each
    // read, and the next batch sent ahead taken before the other's), and every read answers what
    // it answers without the plans. Plans that read no range yet know no size of one: the rest
    // of each asks as many ranges as a statement takes, so that all 128 come in that exchange
    // (a first guess's few before, and a wait for each next batch).
    ItemFile byCode(*db), byName(*db);
    ReadSnapshot snapshot(*db, ReadSnapshot::Use::ReadsOnly);
    ASSERT_EQ(nameByCode(byCode, flightCode(kFlightItems - 1)), "N" + std::to_string(kFlightItems - 1));
    tellBoth(byCode, byName, 0, 128);
    const std::int64_t before = db->backend().traffic().waits;
    EXPECT_EQ(readBoth(byCode, byName, 0), bothExpected(0));
    EXPECT_EQ(db->backend().traffic().waits - before, 1) << "both plans' first ranges in one exchange";
    for (int i = 1; i < 128; ++i) ASSERT_EQ(readBoth(byCode, byName, i), bothExpected(i)) << i;
    EXPECT_EQ(db->backend().traffic().waits - before, 1) << "every told range came in the first exchange";
}

TEST_F(ReadInFlightTest, RangesToldForFourOrSixReadsComeInOneExchange) {
    // A report that tells four files as each page of clients comes (the FSB / NCR information:
    // loans, ledger, charges and schedules), or six (the ABC list: quotations and issue-time copies
    // too): each page's telling sends every file's first ranges and the rest of its batch in one
    // exchange, so the page waits on the server once (five times when an exchange held four reads:
    // the rests did not fit and were read one by one as the walk came to them; three times for six
    // files when it held eight).
    constexpr int kPage = 64;
    const std::vector<std::vector<std::string>> allLists{{"NUMBER", "NAME"},         {"NUMBER", "AMOUNT"},
                                                         {"NUMBER", "CODE"},         {"NUMBER", "NAME", "AMOUNT"},
                                                         {"NUMBER", "NAME", "CODE"}, {"NUMBER", "AMOUNT", "CODE"}};
    const auto holds = [](const std::vector<std::string>& fields, std::string_view name) {
        return std::find(fields.begin(), fields.end(), name) != fields.end();
    };
    for (const std::size_t files : {std::size_t{4}, std::size_t{6}}) {
        SCOPED_TRACE(std::to_string(files) + " files");
        const std::vector<std::vector<std::string>> fieldLists(allLists.begin(), allLists.begin() + files);
        std::vector<std::unique_ptr<ItemFile>> reads;
        for (const auto& fields : fieldLists) {
            reads.push_back(std::make_unique<ItemFile>(*db));
            ASSERT_TRUE(reads.back()->readFieldsByKey(BY_NUMBER, fields));
        }
        ReadSnapshot snapshot(*db, ReadSnapshot::Use::ReadsOnly);
        ItemFile byCode(*db);
        ASSERT_EQ(nameByCode(byCode, flightCode(kFlightItems - 1)), "N" + std::to_string(kFlightItems - 1));
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const int from = page * kPage;
            for (auto& f : reads) f->expectRanges(BY_NUMBER, 1, kPage, [&](int i) { f->rec.NUMBER = from + i; });
            const std::int64_t before = db->backend().traffic().waits;
            for (int i = from; i < from + kPage; ++i)
                for (std::size_t r = 0; r < reads.size(); ++r) {
                    ItemFile& f = *reads[r];
                    f.clear();
                    f.rec.NUMBER = i;
                    ASSERT_TRUE(f.get(BY_NUMBER)) << i;
                    if (holds(fieldLists[r], "NAME")) ASSERT_EQ(f.rec.NAME.str(), "N" + std::to_string(i));
                    if (holds(fieldLists[r], "AMOUNT")) ASSERT_EQ(f.rec.AMOUNT, i);
                    if (holds(fieldLists[r], "CODE")) ASSERT_EQ(f.rec.CODE.str(), flightCode(i));
                }
            EXPECT_EQ(db->backend().traffic().waits - before, 1) << "the page's told ranges in one exchange";
        }
    }
}

TEST_F(ReadInFlightTest, RangesToldAgainAreAnsweredByTheBatchSentAheadForThem) {
    // A walk that told the ranges after its own (a branch's clients, told with the next branch's)
    // tells them again when it comes to them: the batch already sent ahead for them answers
    // them, not a second read. Here its answer has come in (a count taken after it) and the
    // connection is then cut: the ranges told again still read, from that answer.
    auto station = namedStation("tova-retold");
    ASSERT_TRUE(station);
    auto& backend = dynamic_cast<PostgresBackend&>(station->backend());
    const auto codeByName = [](ItemFile& f, int i) {
        const ReadStatus read = getByName(f, i);
        return read ? f.rec.CODE.str() : "failed " + read.text;
    };
    constexpr int kTold = 100, kFirst = 32;   // a first plan's first batch: 32 ranges, the rest after them
    ItemFile f(*station);
    ReadSnapshot snapshot(*station, ReadSnapshot::Use::ReadsOnly);
    f.expectRanges(BY_NAME, 1, kTold, [&](int i) { f.rec.NAME = "N" + std::to_string(i); });
    for (int i = 0; i < kFirst; ++i) ASSERT_EQ(codeByName(f, i), flightCode(i));
    std::int64_t n = 0;
    ASSERT_TRUE(station->backend().count(itemDef(), n));
    ASSERT_FALSE(backend.readInFlight()) << "the rest's answer came in before the count's";
    cut("tova-retold");
    f.expectRanges(BY_NAME, 1, kTold - kFirst, [&](int i) { f.rec.NAME = "N" + std::to_string(kFirst + i); });
    for (int i = kFirst; i < kTold; ++i) ASSERT_EQ(codeByName(f, i), flightCode(i));
}

TEST_F(ReadInFlightTest, InAFrameToldRangesGoAheadAndAreNeverServedAfterTheFrameChangedThem) {
    // A report that corrects what it lists reads its told ranges inside its frames: there they
    // go to the server ahead too (before, each batch waited on the server while the program
    // idled). A row this connection changes while its range's answer is in flight is read as
    // changed, and one an inner frame changed and rolled back as it was.
    const auto numberByName = [](ItemFile& f, int i) {
        const ReadStatus read = getByName(f, i);
        return read ? std::to_string(f.rec.NUMBER) : "failed " + read.text;
    };
    const auto renumber = [](ItemFile& w, int i, int number) -> Status {
        w.clear();
        w.rec.CODE = flightCode(i);
        if (auto st = w.get(BY_CODE); !st) return st;
        w.rec.NUMBER = number;
        return w.put();
    };
    Transaction frame(*db);
    ASSERT_TRUE(frame.ok());
    ItemFile f(*db), writer(*db);
    f.expectRanges(BY_NAME, 1, kFlightItems, [&](int i) { f.rec.NAME = "N" + std::to_string(i); });
    ASSERT_EQ(numberByName(f, 0), "0");
    EXPECT_TRUE(server().readInFlight()) << "the told ranges after the first went ahead inside the frame";
    ASSERT_TRUE(renumber(writer, 150, 9150));
    {
        Transaction inner(*db);
        ASSERT_TRUE(inner.ok());
        ASSERT_TRUE(renumber(writer, 160, 9160));
        ASSERT_EQ(numberByName(f, 160), "9160");
    }
    for (int i = 1; i < kFlightItems; ++i) ASSERT_EQ(numberByName(f, i), std::to_string(i == 150 ? 9150 : i)) << i;
    ASSERT_TRUE(frame.commit());
}

TEST_F(ReadInFlightTest, AFileAFrameWritesAsItReadsGoesWholeInEachFramesToldBurst) {
    // A run of frames that reads each unit's told rows and then writes them (the monthly run's
    // charges): its first frame's writes drop the batches still in flight, and from then on each
    // frame's told burst carries such a file's batch whole, read before the first write, so that
    // a frame waits on the server for its begin, its burst and its commit only (before, each
    // frame read such a plan's batch when its first range was needed: a wait of its own). Every
    // read shows the writes made before it. The units go in the names' order, as a run's
    // batches follow its key.
    constexpr int kUnits = 40, kFrames = 4;
    constexpr std::int64_t kFrameWaits = 3;  // the begin, the told burst, the commit
    std::vector<int> units(kFlightItems);
    for (int i = 0; i < kFlightItems; ++i) units[static_cast<std::size_t>(i)] = i;
    std::sort(units.begin(), units.end(), [](int a, int b) { return std::to_string(a) < std::to_string(b); });
    ItemFile amounts(*db), codes(*db), writer(*db);
    ASSERT_TRUE(amounts.readFieldsByKey(BY_NAME, {"NUMBER", "AMOUNT"}));
    ASSERT_TRUE(codes.readFieldsByKey(BY_NAME, {"NUMBER", "CODE"}));
    for (int n = 0; n < kFrames; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const auto first = units.begin() + n * kUnits;
        const std::vector<int> frameUnits(first, first + kUnits);
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        const std::int64_t before = db->backend().traffic().waits - 1;  // the begin's
        for (ItemFile* f : {&amounts, &codes})
            f->expectRanges(BY_NAME, 1, kUnits, [&](int u) {
                f->rec.NAME = "N" + std::to_string(frameUnits[static_cast<std::size_t>(u)]);
            });
        for (const int i : frameUnits) {
            ASSERT_TRUE(getByName(amounts, i)) << i;
            ASSERT_EQ(amounts.rec.AMOUNT, i) << i;
            ASSERT_TRUE(getByName(codes, i)) << i;
            ASSERT_EQ(codes.rec.CODE.str(), flightCode(i));
            RowRef ref = amounts.rowRef();
            writer.rec.AMOUNT = i + 0.5;
            ASSERT_TRUE(writer.putFieldsAt(ref, {"AMOUNT"})) << i;
            ASSERT_TRUE(getByName(amounts, i)) << i;
            ASSERT_EQ(amounts.rec.AMOUNT, i + 0.5) << "the unit's write, read back in its frame";
        }
        ASSERT_TRUE(frame.commit());
        if (n > 0) EXPECT_EQ(db->backend().traffic().waits - before, kFrameWaits);
    }
    // Outside the frames: the units' writes landed, the other rows are as they were.
    const std::set<int> written(units.begin(), units.begin() + kFrames * kUnits);
    for (int i = 0; i < kFlightItems; ++i) {
        ASSERT_TRUE(getByName(amounts, i)) << i;
        ASSERT_EQ(amounts.rec.AMOUNT, written.count(i) ? i + 0.5 : i) << i;
    }
}

TEST_F(ReadInFlightTest, AFramesToldRangesGoInItsBurstThoughTheyFillSeveralStatements) {
    // A frame tells more rows than its first ranges and one rest take (the monthly run's payments
    // of a batch of loans) and writes another file as it reads them: the batches after the rest
    // go in the same burst, before the first write, which would hold them back until a range of
    // theirs is needed and have that read wait with the writes. The frame waits for its begin,
    // its burst and its commit only.
    constexpr int kLearn = 100, kTold = 400, kRows = 10;  // a statement asks about 150 ranges
    constexpr std::int64_t kFrameWaits = 3;               // the begin, the told burst, the commit
    const auto name = [](int r) { return "M" + std::to_string(10000 + r); };
    ASSERT_TRUE(db->createFile(laterDef()));
    ItemFile f(*db);
    ItemLater side(*db), writer(*db);  // the other file the frame writes
    {
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int r = 0; r < kLearn + kTold; ++r) {
            for (int k = 0; k < kRows; ++k) ASSERT_TRUE(addItem(f, "M" + std::to_string(r * kRows + k), k, name(r), r));
            side.clear();
            side.rec.CODE = name(r);
            ASSERT_TRUE(side.add());
        }
        ASSERT_TRUE(frame.commit());
    }
    std::vector<RowRef> sides;
    side.clear();
    ASSERT_TRUE(side.setRange(BY_CODE, 0));
    for (ReadStatus st = side.next(); !st.isEndOfFile(); st = side.next()) {
        ASSERT_TRUE(st) << st.text;
        sides.push_back(side.rowRef());
    }
    ASSERT_EQ(sides.size(), static_cast<std::size_t>(kLearn + kTold));
    ASSERT_TRUE(f.readFieldsByKey(BY_NAME, {"NUMBER", "AMOUNT"}));
    const auto readAll = [&](int from, int count, bool write) {
        f.expectRanges(BY_NAME, 1, count, [&](int u) { f.rec.NAME = name(from + u); });
        for (int r = from; r < from + count; ++r) {
            f.clear();
            f.rec.NAME = name(r);
            ASSERT_TRUE(f.setRange(BY_NAME, 1)) << r;
            int rows = 0;
            for (ReadStatus st = f.next(); !st.isEndOfFile(); st = f.next(), ++rows) {
                ASSERT_TRUE(st) << st.text;
                ASSERT_EQ(f.rec.AMOUNT, r) << r;
            }
            ASSERT_EQ(rows, kRows) << r;
            if (!write) continue;
            writer.rec.AMOUNT = r;
            ASSERT_TRUE(writer.putFieldsAt(sides[static_cast<std::size_t>(r)], {"AMOUNT"})) << r;
        }
    };
    {
        // The plan learns how many rows a range holds.
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        readAll(0, kLearn, false);
        ASSERT_TRUE(frame.commit());
    }
    Transaction frame(*db);
    ASSERT_TRUE(frame.ok());
    const std::int64_t before = db->backend().traffic().waits - 1;  // the begin's
    readAll(kLearn, kTold, true);
    ASSERT_TRUE(frame.commit());
    EXPECT_EQ(db->backend().traffic().waits - before, kFrameWaits);
}

TEST_F(ReadInFlightTest, LookUpsOfAFewOfTheRowsFindTheirNextPageSentAheadBesideAnotherWalk) {
    // A report looks up the clients of a period's loans beside its walk of the loans: every
    // eighth item by code, in key order, while a walk by name has its next page in flight. The
    // look-ups take an eighth of each page, yet once they went half way through one its next
    // page goes ahead, and the walk's page in flight holds it back only until its answer came:
    // past their first two reads the look-ups read no page when they come to it (before, each
    // page was read then: a wait the program idled through). The walk then goes on with its page.
    ItemFile walk(*db), lookUps(*db);
    ReadSnapshot snapshot(*db, ReadSnapshot::Use::ReadsOnly);
    const auto lookUp = [&](int from, int to) {
        for (int i = from; i < to; i += 8) ASSERT_EQ(nameByCode(lookUps, flightCode(i)), "N" + std::to_string(i));
    };
    lookUp(0, 16);  // as asked, then the first page read ahead from the second on
    walk.clear();
    ASSERT_TRUE(walk.set(BY_NAME));
    int walked = 0;
    while (!server().readInFlight()) {
        ASSERT_TRUE(walk.next());
        ASSERT_LT(++walked, kFlightItems) << "the walk's next page is sent ahead";
    }
    // The walk's answer comes while the program does other work.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int readWhenNeeded = 0;
    server().setSendHook([&](const PostgresBackend::SendPoint& at) {
        if (!at.sent && !at.ahead) ++readWhenNeeded;
    });
    lookUp(16, 160);
    server().setSendHook({});
    EXPECT_EQ(readWhenNeeded, 0) << "every page of the look-ups went ahead";
    for (;;) {
        const ReadStatus st = walk.next();
        if (st.isEndOfFile()) break;
        ASSERT_TRUE(st) << st.text;
        ++walked;
    }
    EXPECT_EQ(walked, kFlightItems);
}

TEST_F(ReadInFlightTest, ARefusedReadOfAToldExchangeFailsOnlyTheReadThatNeedsIt) {
    // The server refuses item 100, in the first ranges told to the read by code (items 90 to
    // 149); the read by name is told items 150 to 199. Sent in one exchange, the reads after the
    // refused one fail with it (the snapshot's transaction stood failed); they are read again
    // when needed and answer, the refused read is undone, and the read that needs the refused
    // ranges fails as an error, never as a row not there.
    RefusingStation station;
    openRefusingStation(folder, station);
    ASSERT_TRUE(station.db);
    ItemFile byCode(*station.db), byName(*station.db);
    ReadSnapshot snapshot(*station.db, ReadSnapshot::Use::ReadsOnly);
    ASSERT_EQ(nameByCode(byCode, flightCode(kFlightItems - 1)), "N" + std::to_string(kFlightItems - 1));
    byCode.expectRanges(BY_CODE, 1, 60, [&](int i) { byCode.rec.CODE = flightCode(90 + i); });
    byName.expectRanges(BY_NAME, 1, 50, [&](int i) { byName.rec.NAME = "N" + std::to_string(150 + i); });
    const auto codeByName = [&](int i) {
        const ReadStatus st = getByName(byName, i);
        return st ? byName.rec.CODE.str() : "failed " + st.detail;
    };
    // The read by name first: the refused answer comes before its own.
    EXPECT_EQ(codeByName(150), flightCode(150));
    for (int i = 151; i < 200; ++i) ASSERT_EQ(codeByName(i), flightCode(i));
    byCode.clear();
    byCode.rec.CODE = flightCode(90);
    const ReadStatus refused = byCode.get(BY_CODE);
    EXPECT_EQ(refused.code, Err::System) << refused.detail;
}

TEST_F(ReadInFlightTest, AReportsWalkReachesItsFullPagesInFewWaits) {
    // A walk of every item, in a report's snapshot and in a frame. The snapshot's first page read
    // ahead is larger than a frame's: its walk comes to full pages in fewer waits (its begin
    // included), and reads the same rows.
    const auto walk = [&](bool inSnapshot, std::string& seen) {
        std::optional<ReadSnapshot> snapshot;
        std::optional<Transaction> frame;
        if (inSnapshot)
            snapshot.emplace(*db, ReadSnapshot::Use::ReadsOnly);
        else
            frame.emplace(*db);
        const ServerTraffic before = db->backend().traffic();
        ItemFile f(*db);
        EXPECT_TRUE(f.setFirst(BY_CODE));
        while (f.next()) seen += f.rec.NAME.str() + "\n";
        const auto waits = db->backend().traffic().waits - before.waits;
        if (frame) EXPECT_TRUE(frame->commit());
        return waits;
    };
    std::string inSnapshot, inFrame;
    const auto snapshotWaits = walk(true, inSnapshot);  // the snapshot's begin included
    const auto frameWaits = walk(false, inFrame);
    EXPECT_LT(snapshotWaits, frameWaits);
    EXPECT_EQ(inSnapshot, inFrame);
    EXPECT_EQ(std::count(inSnapshot.begin(), inSnapshot.end(), '\n'), kFlightItems);
}

TEST_F(ReadInFlightTest, AWalkThatAsksAWholePageFromItsFirstReadGoesOnInWholePages) {
    // A report that means to read every row of a long walk asks a whole page from its first
    // read: the pages after it are whole too, each sent ahead as the walk takes the one before,
    // rather than starting again from a first page read ahead. So too after a search in the same
    // snapshot that told the ranges it read (a correction's look at its clients' loans before a
    // list): that plan, left, tells nothing more, and before the walk's pages waited for it and
    // each was read only as the walk ran off the one before.
    constexpr int kItems = 2 * ReadAhead::kMostRows + kFlightItems;
    addFlightItems(kFlightItems, kItems);
    if (HasFatalFailure()) return;
    auto& backend = server();
    for (const bool searchedFirst : {false, true}) {
        SCOPED_TRACE(searchedFirst ? "after a search that told its ranges" : "alone");
        ReadSnapshot snapshot(*db, ReadSnapshot::Use::ReadsOnly);
        if (searchedFirst) {
            ItemFile search(*db);
            search.expectRanges(BY_NAME, 1, 10, [&](int i) { search.rec.NAME = "N" + std::to_string(i); });
            for (int i = 0; i < 10; ++i) ASSERT_TRUE(getByName(search, i)) << i;
        }
        const ServerTraffic before = backend.traffic();
        ItemFile f(*db);
        ASSERT_TRUE(f.setFirst(BY_CODE));
        f.readOnInWholePages();
        int seen = 0;
        for (ReadStatus st = f.next(); !st.isEndOfFile(); st = f.next()) {
            ASSERT_TRUE(st) << st.detail;
            ASSERT_EQ(f.rec.CODE.str(), flightCode(seen)) << "the walk reads every item in code order";
            if (seen == 0) EXPECT_TRUE(backend.readInFlight()) << "the second page goes as the walk takes the first";
            ++seen;
        }
        EXPECT_EQ(seen, kItems);
        // Three whole pages; before, the second page went back to a first page read ahead and the
        // walk took five reads.
        EXPECT_LE(backend.traffic().waits - before.waits, 3);
    }
}

TEST_F(ReadInFlightTest, APageTheServerRefusedThatNoReadNeededLeavesTheSnapshotAsItWas) {
    // The server refuses to read one row, item 160 (a row policy, which binds a station's own
    // role, fails on it). The walk's page in flight holds it (items 145 on, after a first page
    // of 64 from item 81); the walk stops before it and the snapshot goes on: its reads answer, a
    // frame inside it lands. A read that needs that page fails, as it would without reading
    // ahead, and is not taken for the end of the rows.
    constexpr int kRefused = 160;
    RefusingStation refusing;
    openRefusingStation(folder, refusing, kRefused);
    ASSERT_TRUE(refusing.db);
    auto& station = refusing.db;
    auto& backend = dynamic_cast<PostgresBackend&>(station->backend());
    RowRef ref;
    {
        ItemFile f(*station);
        f.clear();
        f.rec.CODE = flightCode(150);
        ASSERT_TRUE(f.get(BY_CODE));
        ref = f.rowRef();
    }
    ItemFile f(*station);
    {
        ReadSnapshot snapshot(*station, ReadSnapshot::Use::ReadsOnly);
        int next = -1;
        for (int i = 80; i < kRefused && next < 0; ++i) {
            ASSERT_EQ(nameByCode(f, flightCode(i)), "N" + std::to_string(i));
            if (backend.readInFlight()) next = i + 1;
        }
        ASSERT_GT(next, 0) << "the page holding the refused row is in flight";
        ItemFile g(*station);
        g.clear();
        g.rec.NUMBER = 150;
        const ReadStatus read = g.get(BY_NUMBER);
        ASSERT_TRUE(read) << read.detail;
        EXPECT_EQ(g.rec.CODE.str(), flightCode(150));
        Transaction frame(*station);
        ASSERT_TRUE(frame.ok());
        ItemFile writer(*station);
        writer.rec.AMOUNT = 42;
        ASSERT_TRUE(writer.putFieldsAt(ref, {"AMOUNT"}));
        const Status landed = frame.commit();
        EXPECT_TRUE(landed) << landed.detail;
    }
    ItemFile check(*station);
    ASSERT_TRUE(check.reget(ref.rowId));
    EXPECT_EQ(check.rec.AMOUNT, 42) << "the frame landed";
    // The walk reaches the row the server refuses: that read fails.
    {
        ReadSnapshot snapshot(*station, ReadSnapshot::Use::ReadsOnly);
        Status failed;
        for (int i = 80; i <= kRefused && failed.ok(); ++i) {
            f.clear();
            f.rec.CODE = flightCode(i);
            failed = f.get(BY_CODE);
        }
        EXPECT_EQ(failed.code, Err::System) << failed.detail;
    }
}

}  // namespace
}  // namespace tova::store::testing
