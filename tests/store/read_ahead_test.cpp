// Reading ahead on the data server: look-ups of one key after another inside a frame or a
// snapshot are answered from rows read ahead without a wait, and never show a row older than
// the server holds: not after this connection wrote the file, not after an inner frame rolled
// back, not in the next frame, not after the connection went; another station's single write
// waits for the frame instead of landing under it. The same reads on both stores find the same
// rows.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "store/read_snapshot.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

std::string aheadCode(int i) { return "K" + std::to_string(1000 + i); }

constexpr int kItems = 300;

class ReadAheadTest : public BothStores {
protected:
    void SetUp() override {
        BothStores::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(db->createFile(itemDef()));
        ItemFile f(*db);
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int i = 0; i < kItems; i += 2) ASSERT_TRUE(addItem(f, aheadCode(i), i, "N" + std::to_string(i), i));
        ASSERT_TRUE(frame.commit());
    }
    PostgresBackend* server() { return dynamic_cast<PostgresBackend*>(&db->backend()); }
    std::int64_t waits() { return db->backend().traffic().waits; }

    // The name the row of item `i` holds as read by a get, "-" when there is none.
    static std::string nameOf(ItemFile& f, int i) { return nameByCode(f, aheadCode(i)); }
    // Changes the name of item `i` through `other` (a handle of this or another station).
    static Status rename(ItemFile& other, int i, const std::string& name) {
        return renameByCode(other, aheadCode(i), name);
    }
};

TEST_P(ReadAheadTest, LookUpsInKeyOrderFindWhatTheyFindWithoutReadAhead) {
    // Every key from 0 on, half of them without a row: inside a frame, inside a snapshot, and
    // outside both (where nothing is read ahead).
    enum class Block { Frame, Snapshot, None };
    for (const Block block : {Block::Frame, Block::Snapshot, Block::None}) {
        SCOPED_TRACE(block == Block::Frame ? "frame" : block == Block::Snapshot ? "snapshot" : "none");
        std::optional<Transaction> frame;
        std::optional<ReadSnapshot> snapshot;
        if (block == Block::Frame) frame.emplace(*db);
        if (block == Block::Snapshot) snapshot.emplace(*db, ReadSnapshot::Use::ReadsOnly);
        ItemFile f(*db);
        const std::int64_t before = waits();
        for (int i = 0; i < kItems; ++i)
            ASSERT_EQ(nameOf(f, i), i % 2 == 0 ? "N" + std::to_string(i) : std::string("-")) << aheadCode(i);
        // Ranges too: the rows from a key on, two at a time, in both directions.
        for (const bool backward : {false, true}) {
            f.clear();
            f.rec.CODE = aheadCode(backward ? kItems - 1 : 0);
            ASSERT_TRUE(f.set(BY_CODE));
            int seen = 0;
            for (;;) {
                const ReadStatus st = backward ? f.previous() : f.next();
                if (st.isEndOfFile()) break;
                ASSERT_TRUE(st) << st.text;
                ++seen;
            }
            EXPECT_EQ(seen, kItems / 2);
        }
        if (server() && block != Block::None) {
            EXPECT_LE(waits() - before, 20) << "look-ups in key order are read ahead: a few waits, not one a look-up";
            EXPECT_LE(server()->mostRowsHeldAhead(), ReadAhead::kMostRows);
        }
        if (server() && block == Block::None) EXPECT_GE(waits() - before, kItems) << "outside, each read asks";
        if (frame) ASSERT_TRUE(frame->commit());
    }
}

TEST_P(ReadAheadTest, ARowHeldAheadIsNeverServedAfterItChanged) {
    if (!server()) GTEST_SKIP() << "the local store reads nothing ahead";
    ItemFile f(*db), writer(*db);
    {
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        ASSERT_EQ(nameOf(f, 0), "N0");
        ASSERT_EQ(nameOf(f, 2), "N2");   // the walk moves on: the rows after it are read ahead
        const std::int64_t held = waits();
        ASSERT_EQ(nameOf(f, 4), "N4");
        ASSERT_EQ(waits(), held) << "answered from the rows read ahead";

        // This connection writes the file: the rows held are not served again.
        ASSERT_TRUE(rename(writer, 6, "CHANGED6"));
        EXPECT_EQ(nameOf(f, 6), "CHANGED6");

        // An inner frame rolled back: what it wrote is not served from rows read inside it.
        ASSERT_EQ(nameOf(f, 8), "N8");
        {
            Transaction inner(*db);
            ASSERT_TRUE(rename(writer, 10, "UNDONE10"));
            ASSERT_EQ(nameOf(f, 8), "N8");
            ASSERT_EQ(nameOf(f, 10), "UNDONE10");
            ASSERT_EQ(nameOf(f, 12), "N12");
        }
        EXPECT_EQ(nameOf(f, 10), "N10");
        ASSERT_EQ(nameOf(f, 12), "N12");
        ASSERT_TRUE(frame.commit());
    }
    // Another station's single write lands once the frame has ended; the next frame's reads
    // show it, not the rows the last frame held.
    auto other = openDb();
    ASSERT_TRUE(other);
    ItemFile theirs(*other);
    ASSERT_TRUE(rename(theirs, 14, "THEIRS14"));
    Transaction next(*db);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(nameOf(f, 12), "N12");
    EXPECT_EQ(nameOf(f, 14), "THEIRS14");
    ASSERT_TRUE(next.commit());
}

TEST_P(ReadAheadTest, AnotherStationsSingleWriteWaitsForTheFrameThatReadsAhead) {
    auto other = openDb();
    ASSERT_TRUE(other);
    other->setBusyWait(std::chrono::milliseconds(300));
    ItemFile f(*db), theirs(*other);
    Transaction frame(*db);
    ASSERT_TRUE(frame.ok());
    ASSERT_EQ(nameOf(f, 20), "N20");
    ASSERT_EQ(nameOf(f, 22), "N22");
    // Outside any frame of its own, the other station's change cannot land under this frame.
    EXPECT_EQ(rename(theirs, 24, "THEIRS24").code, Err::Busy);
    EXPECT_EQ(nameOf(f, 24), "N24");
    ASSERT_TRUE(frame.commit());
    EXPECT_TRUE(rename(theirs, 24, "THEIRS24"));
    EXPECT_EQ(nameOf(f, 24), "THEIRS24");
}

TEST_P(ReadAheadTest, ThisConnectionsWritesReadBackFromTheRowsHeldAsTheServerAnswers) {
    ItemFile f(*db), writer(*db);
    // Look-ups under each key, each answer "code number amount name" or "-": by code and by
    // name upwards, by number downwards (its key runs from high to low).
    enum Key { Code, Number, Name };
    auto lookUp = [&](Key key, int i) -> std::string {
        f.clear();
        f.rec.CODE = aheadCode(i);
        f.rec.NUMBER = i;
        f.rec.NAME = "N" + std::to_string(i);
        const ReadStatus st = f.get(key == Code ? BY_CODE : key == Number ? BY_NUMBER : BY_NAME);
        EXPECT_FALSE(st.failed()) << st.text;
        if (st.isNotFound()) return "-";
        return f.rec.CODE.str() + " " + std::to_string(f.rec.NUMBER) + " " + std::to_string(f.rec.AMOUNT) + " " +
               f.rec.NAME.str();
    };
    auto walk = [&](Key key, int from, int to) {
        std::string seen;
        for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) seen += lookUp(key, i) + "\n";
        return seen;
    };
    // The writes read their rows by identity, which leaves the rows held as they are.
    std::map<int, std::int64_t> ids;
    for (int i : {122, 124, 126, 128, 150, 200}) {
        writer.clear();
        writer.rec.CODE = aheadCode(i);
        ASSERT_TRUE(writer.get(BY_CODE));
        ids[i] = writer.rowId();
    }
    auto change = [&](int i, auto edit) -> Status {
        if (auto st = writer.reget(ids[i]); !st) return st;
        edit(writer.rec);
        return writer.put();
    };
    std::string inFrame[3];
    {
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        // Each walk stops short of the rows the writes touch, which it has read ahead.
        walk(Code, 100, 120);
        walk(Number, 140, 132);
        walk(Name, 100, 120);

        // A field of no key: the rows held are patched, and read again without a wait.
        ASSERT_TRUE(change(124, [](Item& r) { r.AMOUNT = 7.5; }));
        const std::int64_t before = waits();
        EXPECT_EQ(lookUp(Code, 124), "K1124 124 7.500000 N124");
        if (server()) EXPECT_EQ(waits(), before) << "answered from the rows held, brought up to date";
        // Written again from what was read back: the row's version held is the server's.
        ASSERT_TRUE(change(124, [](Item& r) { r.AMOUNT = 8.5; }));
        // A field named for a row kept from an earlier read, the buffer holding another row.
        ASSERT_TRUE(writer.reget(ids[122]));
        RowRef kept = writer.rowRef();
        ASSERT_TRUE(writer.reget(ids[126]));
        writer.rec.AMOUNT = 9.25;
        ASSERT_TRUE(writer.putFieldsAt(kept, {"AMOUNT"}));
        EXPECT_EQ(lookUp(Code, 122), "K1122 122 9.250000 N122");
        EXPECT_EQ(lookUp(Code, 126), "K1126 126 126.000000 N126");

        // A row that moves by its key into the rows held, and one held that moves out of them
        // (the walk reads its rows ahead again in between).
        ASSERT_TRUE(change(200, [](Item& r) { r.NUMBER = 129; }));
        EXPECT_EQ(lookUp(Number, 129), "K1200 129 200.000000 N200");
        walk(Number, 140, 132);
        ASSERT_TRUE(change(128, [](Item& r) { r.NUMBER = 500; }));
        EXPECT_EQ(lookUp(Number, 128), "-");
        ASSERT_TRUE(change(126, [](Item& r) { r.NAME = "N127"; }));   // a field of the name key
        // A row added inside the rows held.
        ASSERT_TRUE(addItem(writer, aheadCode(125), 125, "N125", 1.25));
        EXPECT_EQ(lookUp(Code, 125), "K1125 125 1.250000 N125");

        inFrame[Code] = walk(Code, 121, 140);
        inFrame[Number] = walk(Number, 131, 100);
        inFrame[Name] = walk(Name, 121, 140);
        // A row the code walk read ahead, removed.
        ASSERT_TRUE(writer.reget(ids[150]));
        ASSERT_TRUE(writer.del());
        EXPECT_EQ(lookUp(Code, 150), "-");
        ASSERT_TRUE(frame.commit());
    }
    // Outside a frame every read asks the server.
    EXPECT_EQ(inFrame[Code], walk(Code, 121, 140));
    EXPECT_EQ(inFrame[Number], walk(Number, 131, 100));
    EXPECT_EQ(inFrame[Name], walk(Name, 121, 140));
    EXPECT_NE(inFrame[Number].find("K1200 129"), std::string::npos);
}

// A file of the same layout as the items, beside them.
const dict::FileDef& otherDef() {
    static const dict::FileDef def = [] {
        dict::FileDef d = itemDef();
        d.label = "OTHER";
        return d;
    }();
    return def;
}

TEST_P(ReadAheadTest, ALostConnectionTakesTheRowsHeldWithIt) {
    if (!server()) GTEST_SKIP() << "the local store reads nothing ahead";
    // An add to the other file makes the server drop the connection that makes it.
    ASSERT_TRUE(db->createFile(otherDef()));
    ASSERT_TRUE(TestServer::get().execute(
        "CREATE FUNCTION drop_connection() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(10); RETURN NULL; END $$; "
        "CREATE TRIGGER drop_connection AFTER INSERT ON \"OTHER\" FOR EACH ROW EXECUTE FUNCTION drop_connection()",
        schema));
    ItemFile f(*db);
    FileBase lost(*db, otherDef(), &f.rec);
    {
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        ASSERT_EQ(nameOf(f, 30), "N30");
        ASSERT_EQ(nameOf(f, 32), "N32");   // the rows after it are read ahead
        EXPECT_EQ(lost.add().code, Err::Unreachable);
        ItemFile names(*db);   // another field list: none of the rows held are its
        ASSERT_TRUE(names.readFields({"NAME"}));
        names.rec.CODE = aheadCode(34);
        EXPECT_EQ(names.get(BY_CODE).code, Err::Unreachable) << "a read the rows held cannot answer needs the server";
        EXPECT_EQ(frame.commit().code, Err::Unreachable);
    }
    auto other = openDb();
    ASSERT_TRUE(other);
    ItemFile theirs(*other);
    ASSERT_TRUE(rename(theirs, 34, "THEIRS34"));
    // The next frame reconnects and reads what the server holds now, not the rows held before.
    Transaction next(*db);
    ASSERT_TRUE(next.ok()) << next.status().text;
    EXPECT_EQ(nameOf(f, 32), "N32");
    EXPECT_EQ(nameOf(f, 34), "THEIRS34");
    ASSERT_TRUE(next.commit());
}

INSTANTIATE_TEST_SUITE_P(Stores, ReadAheadTest, ::testing::Values(Where::Local, Where::Server), whereName);

}  // namespace
}  // namespace tova::store::testing
