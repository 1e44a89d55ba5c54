// Ranges a reader tells the store it is about to read (FileBase::expectRanges): on the data
// server their rows come in a few statements inside a frame or a snapshot, and every read of
// them answers what it answers without the plan, in either direction, page by page, by exact
// key; never a row older than the server holds (not after this connection wrote the file, not
// after an inner frame rolled back, not in the next frame). The local store ignores the plan.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

#include "store/pg_key_batch.h"
#include "store/pg_rows.h"
#include "store/read_snapshot.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// The group of a row (the first part of BY_NAME): group g holds g % 4 rows, so some hold none.
std::string rangeGroup(int g) { return "G" + std::to_string(10 + g); }
std::string groupCode(int g, int i) { return "C" + std::to_string(100 + g) + "-" + std::to_string(i); }
constexpr int kGroups = 20;

class PlannedRangesTest : public BothStores {
protected:
    void SetUp() override {
        BothStores::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(db->createFile(itemDef()));
        ItemFile f(*db);
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int g = 0; g < kGroups; ++g)
            for (int i = 0; i < g % 4; ++i) ASSERT_TRUE(addItem(f, groupCode(g, i), g * 10 + i, rangeGroup(g), i));
        ASSERT_TRUE(frame.commit());
    }
    PostgresBackend* server() { return dynamic_cast<PostgresBackend*>(&db->backend()); }
    std::int64_t waits() { return db->backend().traffic().waits; }

    static void plan(ItemFile& f, const std::vector<int>& groups) {
        f.expectRanges(BY_NAME, 1, static_cast<int>(groups.size()),
                       [&](int i) { f.rec.NAME = rangeGroup(groups[static_cast<std::size_t>(i)]); });
    }
    // The codes and amounts of group g's rows as a walk of its range reads them: forward, backward,
    // or forward a row a page (each page after the first read on from the row before it).
    enum class Walk { Forward, Backward, RowByRow };
    static std::string walk(ItemFile& f, int g, Walk how) {
        f.clear();
        f.rec.NAME = rangeGroup(g);
        if (how == Walk::Backward) f.rec.CODE = "~";   // past every code of the group
        if (auto st = f.setRange(BY_NAME, 1); !st) return "set failed: " + st.text;
        std::string seen;
        for (;;) {
            if (how == Walk::RowByRow && f.pageUsedUp()) f.sizeNextPage(1);
            const ReadStatus st = how == Walk::Backward ? f.previous() : f.next();
            if (st.isEndOfFile()) return seen;
            if (!st) return seen + " failed: " + st.text;
            seen += f.rec.CODE.str() + "=" + std::to_string(static_cast<int>(f.rec.AMOUNT)) + " ";
        }
    }
    // The numbers of the rows of the range of `name`, as a forward walk reads them.
    static std::string numbersIn(ItemFile& f, const std::string& name) {
        f.clear();
        f.rec.NAME = name;
        if (auto st = f.setRange(BY_NAME, 1); !st) return "set failed: " + st.text;
        std::string seen;
        for (ReadStatus st = f.next(); !st.isEndOfFile(); st = f.next()) {
            if (!st) return seen + " failed: " + st.text;
            seen += std::to_string(f.rec.NUMBER) + " ";
        }
        return seen;
    }
    // What a get by the whole key finds: the row's number, or "-".
    static std::string get(ItemFile& f, int g, const std::string& c) {
        f.clear();
        f.rec.NAME = rangeGroup(g);
        f.rec.CODE = c;
        const ReadStatus st = f.get(BY_NAME);
        if (st.failed()) return "failed: " + st.text;
        return st.isNotFound() ? std::string("-") : std::to_string(f.rec.NUMBER);
    }
    static std::string expected(int g, Walk how) {
        std::string seen;
        for (int k = 0; k < g % 4; ++k) {
            const int i = how == Walk::Backward ? g % 4 - 1 - k : k;
            seen += groupCode(g, i) + "=" + std::to_string(i) + " ";
        }
        return seen;
    }
};

TEST_P(PlannedRangesTest, PlannedReadsFindWhatTheyFindWithoutAPlan) {
    // On the server a batch of ranges is read as the span of the key they cover while their rows
    // fill it, else a range at a time: told groups that fill their span, in and out of the key's
    // order, and two far apart with many rows of groups not told between them. Among them a
    // group planned twice, one never planned (19), empty groups.
    const struct {
        const char* what;
        std::vector<int> order;
    } cases[] = {
        {"scattered in the key's order", {7, 2, 15, 0, 11, 3, 2, 9, 14, 5, 13, 6}},
        {"every group but the last, from the end", {18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"two far apart", {18, 1}},
    };
    enum class Block { Frame, Snapshot };
    for (const auto& c : cases)
        for (const Block block : {Block::Frame, Block::Snapshot}) {
            SCOPED_TRACE(std::string(c.what) + (block == Block::Frame ? ", frame" : ", snapshot"));
            std::optional<Transaction> frame;
            std::optional<ReadSnapshot> snapshot;
            if (block == Block::Frame) frame.emplace(*db);
            if (block == Block::Snapshot) snapshot.emplace(*db, ReadSnapshot::Use::ReadsOnly);
            ItemFile f(*db);
            plan(f, c.order);
            const std::int64_t before = waits();
            for (const int g : c.order) {
                SCOPED_TRACE(rangeGroup(g));
                EXPECT_EQ(walk(f, g, Walk::Forward), expected(g, Walk::Forward));
                EXPECT_EQ(walk(f, g, Walk::Backward), expected(g, Walk::Backward));
                EXPECT_EQ(walk(f, g, Walk::RowByRow), expected(g, Walk::Forward));
                EXPECT_EQ(get(f, g, groupCode(g, 0)), g % 4 > 0 ? std::to_string(g * 10) : "-");
                EXPECT_EQ(get(f, g, groupCode(g, 9)), "-") << "a key the range does not hold";
                EXPECT_EQ(get(f, g, groupCode(g + 1, 1)), "-") << "another group's code";
            }
            if (server())
                EXPECT_LE(waits() - before, 2) << "every planned range's rows came in one statement (prepared once)";
            EXPECT_EQ(walk(f, 19, Walk::Forward), expected(19, Walk::Forward)) << "a range not planned";
            if (frame) ASSERT_TRUE(frame->commit());
        }
}

TEST_P(PlannedRangesTest, AWalkSeesTheRangesAfterItsOwnThatTheStoreHoldsWithoutReadingThem) {
    // On the server a walk that moved on to a second range reads on past it: the groups after
    // it that those rows hold whole are handed over as a read would find them, the others (past
    // the rows held, or cut by their end, or of more rows than asked) not at all, and nothing is
    // asked of the server. The
    // local store holds nothing. The walk goes on from where it was.
    ReadSnapshot snapshot(*db, ReadSnapshot::Use::ReadsOnly);
    ItemFile f(*db);
    ASSERT_EQ(walk(f, 1, Walk::Forward), expected(1, Walk::Forward));
    ASSERT_EQ(walk(f, 2, Walk::Forward), expected(2, Walk::Forward));
    const ServerTraffic before = db->backend().traffic();
    int held = 0;
    for (int g = 3; g < kGroups; ++g) {
        Item values;
        itemDef().clear(&values);
        values.NAME = rangeGroup(g);
        std::string seen;
        for (const void* row : f.heldRange(BY_NAME, 1, &values, 10)) {
            const auto& item = *static_cast<const Item*>(row);
            seen += item.CODE.str() + "=" + std::to_string(static_cast<int>(item.AMOUNT)) + " ";
        }
        if (seen.empty()) continue;
        EXPECT_EQ(seen, expected(g, Walk::Forward)) << rangeGroup(g);
        if (g % 4 > 1)
            EXPECT_TRUE(f.heldRange(BY_NAME, 1, &values, g % 4 - 1).empty()) << "more rows than asked at most";
        ++held;
    }
    if (server()) {
        EXPECT_GT(held, 2) << "the rows read on past the second group hold the next few whole";
        EXPECT_LT(held, kGroups - 3) << "but not the last ones";
        EXPECT_EQ(db->backend().traffic().waits, before.waits);
        EXPECT_EQ(db->backend().traffic().statements, before.statements);
    } else {
        EXPECT_EQ(held, 0);
    }
    EXPECT_EQ(walk(f, 3, Walk::Forward), expected(3, Walk::Forward));
}

TEST_P(PlannedRangesTest, NamesOrderAsTheServerOrdersTheirBytes) {
    // A span's bounds are the least and greatest name told, by their bytes as the server orders
    // the key's text: by the alphabet "Zulu" would come last and "Élan" early, and a span
    // bounded so would leave out told ranges and answer them empty.
    const std::vector<std::string> names = {"alpha", "Élan", "zeta", "Zulu"};
    {
        ItemFile f(*db);
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (std::size_t n = 0; n < names.size(); ++n)
            for (int i = 0; i < 2; ++i)
                ASSERT_TRUE(addItem(f, "B" + std::to_string(n) + std::to_string(i), static_cast<int>(n * 10) + i, names[n]));
        ASSERT_TRUE(frame.commit());
    }
    ReadSnapshot snapshot(*db, ReadSnapshot::Use::ReadsOnly);
    ItemFile f(*db);
    // A range told and read first tells the plan how many rows a range holds: the four told
    // next fill less than a page, and are read as one span.
    f.expectRanges(BY_NAME, 1, 1, [&](int) { f.rec.NAME = names[0]; });
    EXPECT_EQ(numbersIn(f, names[0]), "0 1 ");
    f.expectRanges(BY_NAME, 1, static_cast<int>(names.size()) - 1,
                   [&](int i) { f.rec.NAME = names[static_cast<std::size_t>(i) + 1]; });
    for (std::size_t n = 1; n < names.size(); ++n)
        EXPECT_EQ(numbersIn(f, names[n]), std::to_string(n * 10) + " " + std::to_string(n * 10 + 1) + " ") << names[n];
}

TEST_P(PlannedRangesTest, MoreRangesThanAStatementTakesOutOfTheKeysOrderComeOnce) {
    // 600 ranges of a row each, told out of the key's order after a telling that showed the plan
    // how many rows a range holds: a statement takes 512 of them, and the rest lie among them in
    // the key. Read as spans, the second batch's span would bring the first batch's rows again
    // and be cut short by them, and the ranges past the cut would each wait on the server.
    constexpr int kNames = 600;
    const auto nameOf = [](int i) { return "S" + std::to_string(1000 + i); };
    {
        ItemFile f(*db);
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int i = 0; i < kNames; ++i) ASSERT_TRUE(addItem(f, "P" + std::to_string(i), i, nameOf(i)));
        ASSERT_TRUE(frame.commit());
    }
    ReadSnapshot snapshot(*db, ReadSnapshot::Use::ReadsOnly);
    ItemFile f(*db);
    f.expectRanges(BY_NAME, 1, 8, [&](int i) { f.rec.NAME = nameOf(i); });
    for (int i = 0; i < 8; ++i) ASSERT_EQ(numbersIn(f, nameOf(i)), std::to_string(i) + " ");
    std::vector<int> order;
    for (int k = 0; k < kNames; ++k) order.push_back((k * 7) % kNames);
    f.expectRanges(BY_NAME, 1, kNames, [&](int k) { f.rec.NAME = nameOf(order[static_cast<std::size_t>(k)]); });
    const std::int64_t before = waits();
    for (const int i : order) ASSERT_EQ(numbersIn(f, nameOf(i)), std::to_string(i) + " ") << nameOf(i);
    if (server()) EXPECT_LE(waits() - before, 2) << "the first batch, and the next sent ahead as the first is read";
}

TEST_P(PlannedRangesTest, RangesToldOutOfTheKeysOrderThatOverfillAStatementComeWhole) {
    // Once a telling showed the plan that a range holds a row, 40 ranges told out of the key's
    // order are asked in one statement, read in the key's order, and hold far more rows than it
    // takes: the answer is cut inside a range. Every range is still read whole, in its key's
    // order, in the frame and the snapshot, also after the ranges the answer held whole.
    const auto nameOf = [](int i) { return "W" + std::to_string(100 + i); };
    const auto rowsOf = [](int i) { return i % 5 == 0 ? 400 : 1 + i % 3; };
    constexpr int kNames = 40;
    {
        ItemFile f(*db);
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int i = 0; i < kNames; ++i)
            for (int r = 0; r < rowsOf(i); ++r)
                ASSERT_TRUE(addItem(f, "W" + std::to_string(100000 + i * 1000 + r), 100000 + i * 1000 + r, nameOf(i)));
        ASSERT_TRUE(frame.commit());
    }
    const auto numbers = [&](int i) {
        std::string seen;
        for (int r = 0; r < rowsOf(i); ++r) seen += std::to_string(100000 + i * 1000 + r) + " ";
        return seen;
    };
    std::vector<int> order;
    for (int k = 0; k < kNames; ++k) order.push_back((k * 7 + 3) % kNames);
    for (const bool inFrame : {true, false}) {
        SCOPED_TRACE(inFrame ? "frame" : "snapshot");
        std::optional<Transaction> frame;
        std::optional<ReadSnapshot> snapshot;
        if (inFrame)
            frame.emplace(*db);
        else
            snapshot.emplace(*db, ReadSnapshot::Use::ReadsOnly);
        ItemFile f(*db);
        f.expectRanges(BY_NAME, 1, 4, [&](int i) { f.rec.NAME = nameOf(1 + i); });
        for (int i = 1; i <= 4; ++i) ASSERT_EQ(numbersIn(f, nameOf(i)), numbers(i));
        f.expectRanges(BY_NAME, 1, kNames, [&](int k) { f.rec.NAME = nameOf(order[static_cast<std::size_t>(k)]); });
        for (const int i : order) ASSERT_EQ(numbersIn(f, nameOf(i)), numbers(i)) << nameOf(i);
        if (frame) ASSERT_TRUE(frame->commit());
    }
}

TEST_P(PlannedRangesTest, APlannedRangeIsNeverServedAfterItChanged) {
    if (!server()) GTEST_SKIP() << "the local store reads nothing ahead";
    ItemFile f(*db), writer(*db);
    const auto renumber = [](ItemFile& w, int g, int i, int number) -> Status {
        w.clear();
        w.rec.NAME = rangeGroup(g);
        w.rec.CODE = groupCode(g, i);
        if (auto st = w.get(BY_NAME); !st) return st;
        w.rec.NUMBER = number;
        return w.put();
    };
    plan(f, {1, 2, 3, 5, 6, 7});
    {
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        ASSERT_EQ(get(f, 1, groupCode(1, 0)), "10");
        const std::int64_t held = waits();
        ASSERT_EQ(get(f, 2, groupCode(2, 0)), "20");
        ASSERT_EQ(waits(), held) << "answered from the planned ranges' rows";

        // This connection writes the file: its rows held are not served again.
        ASSERT_TRUE(renumber(writer, 2, 1, 921));
        EXPECT_EQ(get(f, 2, groupCode(2, 1)), "921");
        ASSERT_TRUE(addItem(writer, groupCode(3, 7), 937, rangeGroup(3)));
        EXPECT_EQ(get(f, 3, groupCode(3, 7)), "937") << "a row added to a planned range";

        // An inner frame rolled back: what it wrote is not served from rows read inside it.
        {
            Transaction inner(*db);
            ASSERT_TRUE(renumber(writer, 5, 0, 950));
            ASSERT_EQ(get(f, 5, groupCode(5, 0)), "950");
            ASSERT_EQ(get(f, 6, groupCode(6, 0)), "60");
        }
        EXPECT_EQ(get(f, 5, groupCode(5, 0)), "50");
        ASSERT_TRUE(frame.commit());
    }
    // Another station writes once the frame has ended; the next frame's reads show it, not
    // the rows the last frame held.
    auto other = openDb();
    ASSERT_TRUE(other);
    ItemFile theirs(*other);
    ASSERT_TRUE(renumber(theirs, 7, 2, 972));
    Transaction next(*db);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(get(f, 6, groupCode(6, 1)), "61");
    EXPECT_EQ(get(f, 7, groupCode(7, 2)), "972");
    ASSERT_TRUE(next.commit());
}

// Keys planned by the unique key: an add inside the frame is told whether it clashes by the
// rows held of its range and by the rows this connection added to it, without a wait when it
// cannot; the range is read again after the add, not served as it was held.
TEST_P(PlannedRangesTest, AnAddToAPlannedRangeIsToldItsClashByTheRowsHeld) {
    if (!server()) GTEST_SKIP() << "the local store reads nothing ahead";
    ItemFile f(*db), writer(*db);
    const std::vector<std::string> codes = {groupCode(1, 0), "N-1", "N-2", "N-3"};   // a row's, three free
    const auto number = [&](const std::string& code) {
        f.clear();
        f.rec.CODE = code;
        const ReadStatus st = f.get(BY_CODE);
        if (st.failed()) return "failed: " + st.text;
        return st.isNotFound() ? std::string("-") : std::to_string(f.rec.NUMBER);
    };
    Transaction frame(*db);
    ASSERT_TRUE(frame.ok());
    f.expectRanges(BY_CODE, 1, static_cast<int>(codes.size()),
                   [&](int i) { f.rec.CODE = codes[static_cast<std::size_t>(i)]; });
    ASSERT_EQ(number(codes[0]), "10");
    ASSERT_TRUE(addItem(writer, "N-3", 903, rangeGroup(1)));   // the frame's row identities taken
    const std::int64_t held = waits();
    ASSERT_TRUE(addItem(writer, "N-1", 901, rangeGroup(1)));
    EXPECT_EQ(waits(), held) << "free by the rows held: the add waited for nothing";
    EXPECT_EQ(addItem(writer, "N-1", 902, rangeGroup(1)).code, Err::DupKey) << "the row this connection added";
    EXPECT_EQ(addItem(writer, codes[0], 904, rangeGroup(1)).code, Err::DupKey) << "a row held";
    EXPECT_EQ(number("N-1"), "901");
    EXPECT_EQ(number("N-2"), "-");
    EXPECT_EQ(number("N-3"), "903");
    ASSERT_TRUE(frame.commit());
}

INSTANTIATE_TEST_SUITE_P(Stores, PlannedRangesTest, ::testing::Values(Where::Local, Where::Server), whereName);

// Ranges whose rows do not fit one page: each is still read whole, a range larger than a
// page by the usual reads.
class LargePlannedRangesTest : public BothStores {};

TEST_P(LargePlannedRangesTest, RangesLargerThanAPageAreReadWhole) {
    ASSERT_TRUE(db->createFile(itemDef()));
    const std::vector<int> sizes = {1500, 2100, 3, 700};
    {
        ItemFile f(*db);
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        int number = 0;
        for (std::size_t g = 0; g < sizes.size(); ++g)
            for (int i = 0; i < sizes[g]; ++i, ++number)
                ASSERT_TRUE(addItem(f, "X" + std::to_string(100000 + number), number, "L" + std::to_string(g)));
        ASSERT_TRUE(frame.commit());
    }
    Transaction frame(*db);
    ASSERT_TRUE(frame.ok());
    ItemFile f(*db);
    f.expectRanges(BY_NAME, 1, static_cast<int>(sizes.size()),
                   [&](int g) { f.rec.NAME = "L" + std::to_string(g); });
    for (std::size_t g = 0; g < sizes.size(); ++g) {
        f.clear();
        f.rec.NAME = "L" + std::to_string(g);
        ASSERT_TRUE(f.setRange(BY_NAME, 1));
        int rows = 0;
        std::string last;
        for (;;) {
            const ReadStatus st = f.next();
            if (st.isEndOfFile()) break;
            ASSERT_TRUE(st) << st.text;
            EXPECT_LT(last, f.rec.CODE.str()) << "in key order";
            last = f.rec.CODE.str();
            ++rows;
        }
        EXPECT_EQ(rows, sizes[g]) << "L" << g;
    }
    if (auto* server = dynamic_cast<PostgresBackend*>(&db->backend()))
        EXPECT_LE(server->mostRowsHeldAhead(), ReadAhead::kMostRows);
    ASSERT_TRUE(frame.commit());
}

INSTANTIATE_TEST_SUITE_P(Stores, LargePlannedRangesTest, ::testing::Values(Where::Local, Where::Server), whereName);

// The statement that reads many told ranges looks each up by the key's index, however many ranges
// it asks: a plan that reads the table whole and sorts it costs ten times as much once the ranges
// are a few hundred of a table of thousands of rows (as a page of a branch's clients is).
class ServerPlannedRangesTest : public ServerStore {
protected:
    // 4,000 items of 2,000 names (N10000 to N11999, two items each), analysed.
    void addNamedItems() {
        ASSERT_TRUE(db->createFile(itemDef()));
        ItemFile f(*db);
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int i = 0; i < 2 * kNames; ++i)
            ASSERT_TRUE(addItem(f, "X" + std::to_string(100000 + i), i, "N" + std::to_string(10000 + i % kNames)));
        ASSERT_TRUE(frame.commit());
        ASSERT_TRUE(TestServer::get().execute("ANALYZE \"ITEM\"", schema));
    }
    // The server's plans of `statements` run one after the other on a session of the test's
    // schema (the last one's lines; the error where one failed).
    std::string planOf(const std::vector<std::string>& statements) {
        pg_conn* session = TestServer::get().session(schema);
        if (!session) return "no session";
        std::string text;
        for (const auto& sql : statements) {
            PGresult* res = PQexec(session, sql.c_str());
            text.clear();
            if (PQresultStatus(res) == PGRES_TUPLES_OK || PQresultStatus(res) == PGRES_COMMAND_OK)
                for (int r = 0; r < PQntuples(res); ++r) text += std::string(PQgetvalue(res, r, 0)) + "\n";
            else
                text = PQerrorMessage(session);
            PQclear(res);
        }
        PQfinish(session);
        return text;
    }
    // An array literal of `count` names, every third from N10000.
    static std::string namesArray(int count) {
        std::vector<std::string> names;
        Item row{};
        for (int i = 0; i < count; ++i) {
            row.NAME = "N" + std::to_string(10000 + i * 3);
            EXPECT_TRUE(rangeName(itemDef(), BY_NAME, 1, &row, names.emplace_back()));
        }
        std::vector<const std::string*> batch;
        for (const auto& n : names) batch.push_back(&n);
        return rangeArrays(batch, 1).front();
    }
    static constexpr int kNames = 2000;
};

TEST_F(ServerPlannedRangesTest, ManyRangesAreLookedUpByTheIndex) {
    addNamedItems();
    const std::string shown =
        planOf({"PREPARE ranges(text[],bigint) AS " + rangesSelect(itemDef(), BY_NAME, 1, nullptr, {}),
                "EXPLAIN EXECUTE ranges('" + namesArray(512) + "',2000)"});
    EXPECT_NE(shown.find("ITEM__BY_NAME"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Seq Scan"), std::string::npos) << shown;
}

// A span of told ranges is read by one walk of the key's index from its least to its greatest
// name, in the key's order, also by the plan a prepared statement keeps for any bounds: a plan
// that reads the table whole, or sorts the span before it stops at the limit, reads thousands of
// rows for a span of few (a few clients told among a book's). Rows of equal key values lie in the
// index by their row identity, as the store reads them, so nothing is sorted.
TEST_F(ServerPlannedRangesTest, ASpanIsWalkedByTheIndexFromItsLeastName) {
    addNamedItems();
    const std::string shown =
        planOf({"SET plan_cache_mode = force_generic_plan",
                "PREPARE span(text,text,bigint) AS " + spanSelect(itemDef(), BY_NAME, nullptr, {}),
                "EXPLAIN EXECUTE span('N10100','N10110',64)"});
    EXPECT_NE(shown.find("Index Scan using \"ITEM__BY_NAME\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Seq Scan"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Sort"), std::string::npos) << "the span sorted before the limit" << shown;
}

// A batch of told ranges read as the set of their names is one walk of the key's index too, in
// the key's order to the last row, with nothing sorted (sorting the rows of a batch cost the
// server about a third of its time per row): by a key that repeats (the row identity ends its
// index) and by a unique key (whose values alone order the rows).
TEST_F(ServerPlannedRangesTest, ASetOfToldRangesIsWalkedByTheIndexInTheKeysOrder) {
    addNamedItems();
    std::string codes = "{";
    for (int i = 0; i < 300; ++i) codes += (i ? ",X" : "X") + std::to_string(100000 + i * 7);
    codes += "}";
    const struct {
        int key;
        const char* index;
        std::string values;
    } cases[] = {{BY_NAME, "\"ITEM__BY_NAME\"", namesArray(300)}, {BY_CODE, "\"ITEM__BY_CODE\"", codes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const std::string shown = planOf({"SET plan_cache_mode = force_generic_plan",
                                          "PREPARE set(text[],bigint) AS " + setSelect(itemDef(), c.key, nullptr, {}),
                                          "EXPLAIN EXECUTE set('" + c.values + "',2000)"});
        EXPECT_NE(shown.find(std::string("Index Scan using ") + c.index), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Seq Scan"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Sort"), std::string::npos) << "the set's rows sorted before the limit" << shown;
    }
}

// A station plans each statement once and keeps that plan for any parameters: a walk's page,
// past a row or from key values on, a range's first part held or a filter between two values,
// is then still one walk of the key's index in its order, with nothing sorted (a plan that read
// the table whole, or sorted before the limit, would read thousands of rows for each page).
TEST_F(ServerPlannedRangesTest, AWalksPagesAreWalkedByTheIndexByThePlanKeptForAnyStart) {
    addNamedItems();
    const auto walkRead = [](int key, FetchSpec::From from, int equalParts, bool between) {
        FetchSpec q;
        q.key = key;
        q.from = from;
        q.equalParts = equalParts;
        if (between) q.between = {1, 0, 0};  // the item's number
        return q;
    };
    const struct {
        const char* what;
        FetchSpec query;
        int lowParam, limitParam;
        const char* index;
        const char* args;
    } cases[] = {
        {"past a row, by a key that repeats", walkRead(BY_NAME, FetchSpec::From::Row, 0, false), 4, 4,
         "\"ITEM__BY_NAME\"", "'N10100','X100100',100,64"},
        {"past a row, by a unique key", walkRead(BY_CODE, FetchSpec::From::Row, 0, false), 3, 3, "\"ITEM__BY_CODE\"",
         "'X100100',100,64"},
        {"a range from key values on", walkRead(BY_NAME, FetchSpec::From::Values, 1, false), 3, 3, "\"ITEM__BY_NAME\"",
         "'N10100','',64"},
        {"past a row, the numbers between two", walkRead(BY_NAME, FetchSpec::From::Row, 0, true), 4, 6,
         "\"ITEM__BY_NAME\"", "'N10100','X100100',100,50,3000,64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown =
            planOf({"SET plan_cache_mode = force_generic_plan",
                    "PREPARE page AS " + fetchSelect(itemDef(), c.query, c.lowParam, c.limitParam),
                    "EXPLAIN EXECUTE page(" + std::string(c.args) + ")"});
        EXPECT_NE(shown.find(std::string("Index Scan using ") + c.index), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Seq Scan"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Sort"), std::string::npos) << "the page sorted before the limit" << shown;
    }
}

}  // namespace
}  // namespace tova::store::testing
