// Adds inside a frame on the data server that wait for nothing: the row's identity is taken from
// a block the frame holds, and an add that no unique key can refuse (a file without one, or a
// key the rows held answer for) goes out with the frame's next wait. A clash the store could not
// foresee still fails the frame whole, rows keep the order they were added in across stations,
// and a frame lost after its adds lands nothing and, run again, lands once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/prompter.h"
#include "store/error_report.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// A file of notes with no key at all: only the row's identity is unique.
struct Note {
    Text<12> WHO;
    std::int32_t SEQ = 0;
};

const dict::FileDef& noteDef() {
    static const dict::FileDef def = [] {
        dict::FileDef d;
        d.label = "NOTE";
        d.prefix = "NOT";
        d.kind = dict::FileKind::Store;
        d.recordSize = sizeof(Note);
        d.clear = [](void* p) { *static_cast<Note*>(p) = Note{}; };
        d.fields = {{"WHO", dict::FieldType::Text, 12, offsetof(Note, WHO)},
                    {"SEQ", dict::FieldType::Long, 4, offsetof(Note, SEQ)}};
        return d;
    }();
    return def;
}

class NoteFile : public FileBase {
public:
    explicit NoteFile(Database& db) : FileBase(db, noteDef(), &rec) {}
    Note rec;
};

Status addNote(NoteFile& f, const std::string& who, int seq) {
    f.clear();
    f.rec.WHO = who;
    f.rec.SEQ = seq;
    return f.add();
}

struct StoredNote {
    std::string who;
    int seq;
    std::int64_t rowId;
    bool operator==(const StoredNote&) const = default;
};

// The notes in stored order, read by a connection of `db`.
std::vector<StoredNote> storedNotes(Database& db) {
    std::vector<StoredNote> out;
    NoteFile f(db);
    if (!f.setFileOrder()) return out;
    while (f.next()) out.push_back({f.rec.WHO.str(), f.rec.SEQ, f.rowId()});
    return out;
}

std::int64_t waitsOf(Database& db) { return db.backend().traffic().waits; }

class DeferredAdds : public ServerStore {
protected:
    // Reads every item by code inside the open frame: the rows held then answer for the key.
    void walkItems() {
        ItemFile walk(*db);
        ASSERT_TRUE(walk.setFirst(BY_CODE));
        while (walk.next()) {
        }
    }
    std::vector<std::string> itemCodes() {
        std::vector<std::string> out;
        ItemFile f(*db);
        if (!f.setFirst(BY_CODE)) return out;
        while (f.next()) out.push_back(f.rec.CODE.str());
        return out;
    }
};

// Each kind of add, in a frame after one that added to the same files (whose block of
// identities the frame then takes with its first wait): what it waits for, and what it answers.
TEST_F(DeferredAdds, AnAddWaitsOnlyWhenAUniqueKeyMayRefuseIt) {
    {
        ItemFile f(*db);
        for (const char* code : {"B", "D", "F"}) ASSERT_TRUE(addItem(f, code, 1, "Item"));
    }
    struct Case {
        const char* name;
        bool walk;            // the items read by code in the frame first
        const char* code;     // an item added (else a note)
        std::int64_t waits;   // what the add waited for
        Err outcome;
    };
    const Case cases[] = {
        {"a note: no key but its identity", false, nullptr, 0, Err::None},
        {"an item whose code the rows held lack", true, "C", 0, Err::None},
        // The add, and the look for the key that clashed (as before).
        {"an item whose code the rows held hold", true, "D", 2, Err::DupKey},
        {"an item with no rows held", false, "E", 1, Err::None},
    };
    int seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {   // the first round teaches the next its block
            NoteFile notes(*db);
            ItemFile items(*db);
            Transaction frame(*db);
            ASSERT_TRUE(frame.ok());
            ASSERT_TRUE(addNote(notes, "warm", ++seq));
            if (c.walk) walkItems();
            ItemFile probe(*db);   // a first read: the frame's block comes with it
            probe.clear();
            probe.rec.CODE = "A";
            ASSERT_EQ(probe.get(BY_CODE).code, Err::NotFound);
            const std::int64_t before = waitsOf(*db);
            const Status st = c.code ? addItem(items, c.code + std::string(round ? "" : "0"), 2, "Added")
                                     : addNote(notes, "case", ++seq);
            if (round == 1) {
                EXPECT_EQ(waitsOf(*db) - before, c.waits);
                EXPECT_EQ(st.code, c.outcome) << st.detail;
                if (st) EXPECT_GT((c.code ? static_cast<FileBase&>(items) : notes).rowId(), 0);
            }
            const Status landed = frame.commit();
            ASSERT_TRUE(landed) << landed.detail << ": a refused add leaves the frame as it was";
        }
    }
    EXPECT_EQ(itemCodes(), (std::vector<std::string>{"B", "C", "C0", "D", "D0", "E", "E0", "F"}));
    EXPECT_EQ(storedNotes(*db).size(), 10u);
}

// The rows held said the code was free, but a writer outside the stations' frames (SQL on the
// server) took it meanwhile: the deferred add is refused when it reaches the server, the frame
// fails as busy (tried again it chooses anew; never told as a damaged file), and nothing of it
// lands, the adds before it included.
TEST_F(DeferredAdds, AClashTheRowsHeldCouldNotForeseeFailsTheFrameWhole) {
    {
        ItemFile f(*db);
        for (const char* code : {"B", "D"}) ASSERT_TRUE(addItem(f, code, 1, "Item"));
    }
    ItemFile items(*db);
    Status failed;
    {
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        walkItems();
        ASSERT_TRUE(addItem(items, "C", 2, "Deferred"));
        walkItems();   // the add goes with this read; the rows held answer for the key again
        ASSERT_TRUE(TestServer::get().execute("INSERT INTO \"ITEM\"(\"CODE\",\"NAME\") VALUES('X','Outside')", schema));
        const std::int64_t before = waitsOf(*db);
        const Status later = addItem(items, "X", 3, "Deferred");
        EXPECT_TRUE(later) << "the add waits for nothing: " << later.detail;
        EXPECT_EQ(waitsOf(*db), before);
        failed = frame.commit();
    }
    EXPECT_EQ(failed.code, Err::Busy) << failed.detail;
    ScriptedPrompter prompter;
    (void)reportFileError(prompter, "ITEM", failed);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.last().title, "Data Files Busy");
    EXPECT_EQ(itemCodes(), (std::vector<std::string>{"B", "D", "X"}));
    ItemFile outside(*db);
    outside.clear();
    outside.rec.CODE = "X";
    ASSERT_TRUE(outside.get(BY_CODE));
    EXPECT_EQ(outside.rec.NAME.str(), "Outside");
}

// Two stations adding in turns, in frames and in single writes: stored order is the order the
// rows were added in, whichever station added them, and no identity is given twice.
TEST_F(DeferredAdds, RowsKeepTheOrderTheyWereAddedInAcrossStations) {
    auto second = openDb();
    ASSERT_TRUE(second);
    Database* stations[] = {db.get(), second.get()};
    std::vector<StoredNote> added;
    int seq = 0;
    for (int turn = 0; turn < 8; ++turn) {
        Database& at = *stations[turn % 2];
        const std::string who = turn % 2 ? "second" : "first";
        NoteFile f(at);
        if (turn % 4 == 3) {   // a single write between the frames
            ASSERT_TRUE(addNote(f, who, ++seq));
            added.push_back({who, seq, f.rowId()});
            continue;
        }
        Transaction frame(at);
        ASSERT_TRUE(frame.ok());
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(addNote(f, who, ++seq));
            added.push_back({who, seq, f.rowId()});
        }
        ASSERT_TRUE(frame.commit());
    }
    EXPECT_EQ(storedNotes(*db), added);
}

// Two stations adding at the same time, each in frames of several adds and in single writes:
// every row lands once, with an identity of its own, and each station's rows are stored in the
// order it added them.
TEST_F(DeferredAdds, RowIdentitiesStayUniqueWhenTwoStationsAddAtOnce) {
    auto second = openDb();
    ASSERT_TRUE(second);
    constexpr int kFrames = 15, kPerFrame = 4;
    auto station = [](Database* at, const std::string who, std::vector<std::int64_t>* ids) {
        NoteFile f(*at);
        int seq = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            {
                Transaction t(*at);
                ASSERT_TRUE(t.ok());
                for (int i = 0; i < kPerFrame; ++i) {
                    ASSERT_TRUE(addNote(f, who, ++seq));
                    ids->push_back(f.rowId());
                }
                ASSERT_TRUE(t.commit());
            }
            ASSERT_TRUE(addNote(f, who, ++seq));
            ids->push_back(f.rowId());
        }
    };
    std::vector<std::int64_t> firstIds, secondIds;
    std::thread other(station, second.get(), "second", &secondIds);
    station(db.get(), "first", &firstIds);
    other.join();

    const std::vector<StoredNote> stored = storedNotes(*db);
    constexpr std::size_t kEach = kFrames * (kPerFrame + 1);
    ASSERT_EQ(firstIds.size(), kEach);
    ASSERT_EQ(secondIds.size(), kEach);
    std::set<std::int64_t> unique;
    for (const auto& n : stored) EXPECT_TRUE(unique.insert(n.rowId).second) << "identity " << n.rowId << " twice";
    EXPECT_EQ(stored.size(), 2 * kEach);
    for (const std::string who : {"first", "second"}) {
        std::vector<int> seqs;
        std::vector<std::int64_t> ids;
        for (const auto& n : stored)
            if (n.who == who) {
                seqs.push_back(n.seq);
                ids.push_back(n.rowId);
            }
        EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end())) << who << ": stored in the order added";
        EXPECT_EQ(ids, who == "first" ? firstIds : secondIds) << who << ": the identities the adds answered";
    }
}

// A row read again by its identity inside the frame that walked it is the row the walk read,
// without a wait; once the frame changed the row it is read from the server again, as changed.
TEST_F(DeferredAdds, ARowReadAgainByItsIdentityIsAnsweredFromTheRowsHeld) {
    {
        ItemFile f(*db);
        for (const char* code : {"B", "D", "F"}) ASSERT_TRUE(addItem(f, code, 1, "Item " + std::string(code)));
    }
    Transaction frame(*db);
    ASSERT_TRUE(frame.ok());
    ItemFile walk(*db);
    std::vector<std::int64_t> ids;
    ASSERT_TRUE(walk.setFirst(BY_CODE));
    while (walk.next()) ids.push_back(walk.rowId());
    ASSERT_EQ(ids.size(), 3u);
    ItemFile again(*db);
    std::int64_t before = waitsOf(*db);
    ASSERT_TRUE(again.reget(ids[1]));
    EXPECT_EQ(waitsOf(*db), before) << "answered from the rows held";
    EXPECT_EQ(again.rec.CODE.str(), "D");
    EXPECT_EQ(again.rec.NAME.str(), "Item D");
    again.rec.AMOUNT = 5;
    ASSERT_TRUE(again.put());
    ItemFile reread(*db);
    before = waitsOf(*db);
    ASSERT_TRUE(reread.reget(ids[1]));
    EXPECT_EQ(waitsOf(*db), before) << "this connection's own change is in the rows held";
    EXPECT_EQ(reread.rec.AMOUNT, 5);
    reread.rec.AMOUNT = 6;
    EXPECT_TRUE(reread.put()) << "the version read is the row's own";
    ASSERT_TRUE(frame.commit());
}

// A frame whose adds wait for nothing, its connection lost after its k-th add (some of them
// sent with a read between): the commit finds the server gone and nothing of the frame lands;
// run again once the server is back, it lands whole, once.
TEST(DeferredAddsLost, AFrameLostAfterItsKthAddLandsNothingAndOnceRunAgain) {
    OwnServer own;
    ASSERT_TRUE(own.started());
    if (!own.server().available()) GTEST_SKIP() << own.server().reason();
    std::string schema;
    const ServerLogin login = own.server().freshSchema(schema);
    const auto folder = std::filesystem::temp_directory_path() / ("tova-adds-lost-" + schema);
    std::filesystem::create_directories(folder);
    Status st;
    auto db = Database::openServer(folder, login, Database::Mode::CreateNew, st);
    ASSERT_TRUE(db) << st.detail;
    constexpr int kAdds = 8;
    // The frame: four notes, a read (which sends them), four more, the commit; the server
    // stopped after add `haltAfter` (none: 0).
    auto runFrame = [&](const std::string& who, int haltAfter) -> Status {
        NoteFile f(*db);
        Transaction frame(*db);
        if (!frame.ok()) return frame.status();
        for (int i = 1; i <= kAdds; ++i) {
            if (auto added = addNote(f, who, i); !added) return added;
            if (i == haltAfter && !own.halt()) return Status::error(Err::System, "the server did not stop");
            if (i == kAdds / 2) {
                std::int64_t n = 0;
                if (auto counted = db->backend().count(noteDef(), n); !counted) return counted;
            }
        }
        return frame.commit();
    };
    auto notesOf = [&](const std::string& who) {
        std::vector<int> seqs;
        for (const auto& n : storedNotes(*db))
            if (n.who == who) seqs.push_back(n.seq);
        return seqs;
    };
    const std::vector<int> whole{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(runFrame("warm", 0));   // the frames after it take their identities ahead
    for (const int k : {2, 4, 7}) {
        SCOPED_TRACE("stopped after add " + std::to_string(k));
        const std::string who = "k" + std::to_string(k);
        const Status lost = runFrame(who, k);
        EXPECT_EQ(lost.code, Err::Unreachable) << lost.detail;
        ASSERT_TRUE(own.resume());
        EXPECT_EQ(notesOf(who), std::vector<int>{}) << "nothing of the lost frame landed";
        const Status again = runFrame(who, 0);
        ASSERT_TRUE(again) << again.detail;
        EXPECT_EQ(notesOf(who), whole) << "run again, the frame landed whole, once";
    }
    db.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tova::store::testing
