// A frame's writes on the data server go together: the changes of the same fields of one file,
// and one file's adds, as one statement each. The frame still lands exactly what it lands when
// each write goes alone (every row's fields and version), a row another station changed still
// fails it whole, and a frame lost while it sends lands nothing and, run again, lands once.

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/pg_write_groups.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// Lines of a file with no key: every add waits for nothing.
struct Line {
    Text<16> WHO;
    std::int32_t SEQ = 0;
    double SUM = 0;
};

const dict::FileDef& lineDef() {
    static const dict::FileDef def = [] {
        dict::FileDef d;
        d.label = "LINE";
        d.prefix = "LIN";
        d.kind = dict::FileKind::Store;
        d.recordSize = sizeof(Line);
        d.clear = [](void* p) { *static_cast<Line*>(p) = Line{}; };
        d.fields = {{"WHO", dict::FieldType::Text, 16, offsetof(Line, WHO)},
                    {"SEQ", dict::FieldType::Long, 4, offsetof(Line, SEQ)},
                    {"SUM", dict::FieldType::Real, 8, offsetof(Line, SUM)}};
        return d;
    }();
    return def;
}

class LineFile : public FileBase {
public:
    explicit LineFile(Database& db) : FileBase(db, lineDef(), &rec) {}
    Line rec;
};

// Texts an array of values must carry as they are.
const char* const kAwkward[] = {"a \"quoted\" one", "back\\slash", "{braces},comma", "NULL", "", " spaced "};

// Which deferred writes go in one statement, and in what order the statements go: writes of a
// shape join its last group unless that would move them past a write of their own row or of
// their table that goes alone, or past a statement that stands alone.
TEST(WritePlan, WritesJoinTheirShapesGroupOnlyWhereTheirOrderCannotMatter) {
    using Kind = PlannedWrite::Kind;
    const std::string item = "ITEM", line = "LINE";
    const WriteShape amount{"item/amount", item, ""}, name{"item/name", item, ""}, add{"line/add", line, ""};
    auto write = [](const std::string& table, const WriteShape* shape, std::int64_t row) {
        return PlannedWrite{Kind::Write, &table, shape, row};
    };
    const PlannedWrite alone{Kind::Alone}, preparation{Kind::Preparation};
    struct Case {
        const char* name;
        std::vector<PlannedWrite> writes;
        std::vector<std::vector<std::size_t>> statements;
    };
    const Case cases[] = {
        {"one shape, other rows", {write(item, &amount, 1), write(item, &amount, 2)}, {{0, 1}}},
        {"a row twice", {write(item, &amount, 1), write(item, &amount, 1), write(item, &amount, 2)}, {{0}, {1, 2}}},
        {"shapes and tables interleaved",
         {write(item, &amount, 1), write(line, &add, 9), write(item, &name, 1), write(item, &amount, 2),
          write(line, &add, 10), write(item, &name, 2)},
         {{0, 3}, {1, 4}, {2, 5}}},
        {"a row added, then changed",
         {write(item, &amount, 1), write(item, &name, 7), write(item, &amount, 7)}, {{0}, {1}, {2}}},
        {"a write of the table that goes alone",
         {write(item, &amount, 1), write(line, &add, 9), write(item, nullptr, 5), write(item, &amount, 2),
          write(line, &add, 10)},
         {{0}, {1, 4}, {2}, {3}}},
        {"a statement that stands alone", {write(item, &amount, 1), alone, write(item, &amount, 2)}, {{0}, {1}, {2}}},
        {"preparations where they are",
         {preparation, write(item, &amount, 1), preparation, write(item, &amount, 2)}, {{0}, {1, 3}, {2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planWrites(c.writes), c.statements);
    }
}

// The rows of the statements' answers, each its values joined by '|', read by a connection
// of the test's own.
std::vector<std::string> serverRows(const std::string& schema, std::initializer_list<const char*> statements) {
    std::vector<std::string> rows;
    PGconn* conn = TestServer::get().session(schema);
    if (!conn) return {"no connection"};
    for (const char* sql : statements) {
        PGresult* res = PQexec(conn, sql);
        if (PQresultStatus(res) != PGRES_TUPLES_OK) rows.push_back(std::string("failed: ") + PQresultErrorMessage(res));
        for (int r = 0; r < PQntuples(res); ++r) {
            std::string row;
            for (int c = 0; c < PQnfields(res); ++c) row += std::string(c ? "|" : "") + PQgetvalue(res, r, c);
            rows.push_back(row);
        }
        PQclear(res);
    }
    PQfinish(conn);
    return rows;
}

// What the server holds: every item by code with its version, and every line in stored order
// (identities differ between runs, their order does not).
std::vector<std::string> dump(const std::string& schema) {
    return serverRows(schema,
                      {"SELECT 'item', \"CODE\", _ver, \"NUMBER\", \"AMOUNT\", \"NAME\" FROM \"ITEM\" ORDER BY \"CODE\"",
                       "SELECT 'line', \"WHO\", _ver, \"SEQ\", \"SUM\" FROM \"LINE\" ORDER BY _rid"});
}

class WriteGroups : public ServerStore {
protected:
    // Another data of its own on the server, dropped with the test.
    std::unique_ptr<Database> otherData(std::string& otherSchema) {
        const ServerLogin other = TestServer::get().freshSchema(otherSchema);
        otherSchemas_.push_back(otherSchema);
        const auto where = folder / otherSchema;
        std::filesystem::create_directories(where);
        Status st;
        auto d = Database::openServer(where, other, Database::Mode::CreateNew, st);
        EXPECT_TRUE(d) << st.detail;
        return d;
    }
    void TearDown() override {
        ServerStore::TearDown();
        for (const auto& s : otherSchemas_) TestServer::get().dropSchema(s);
    }
    void addItems(Database& data, int n) {
        ItemFile f(data);
        for (int i = 0; i < n; ++i) ASSERT_TRUE(addItem(f, code(i), i, "Item " + std::to_string(i)));
    }
    static std::string code(int i) { return "I" + std::to_string(100 + i); }

private:
    std::vector<std::string> otherSchemas_;
};

// A frame of many writes over two files: changes of one field and of two, interleaved; a row
// changed twice with no wait between; lines added with texts an array must quote, one of them
// changed after its add; an item added, then one removed and its code added again. With `alone` each
// write goes by itself (a read the server answers follows it).
Status manyWrites(Database& data, bool alone) {
    ItemFile walk(data), item(data), twice(data);
    LineFile lines(data);
    std::int64_t anyRow = 0;
    auto wait = [&]() -> Status {
        if (!alone) return Status::success();
        ItemFile probe(data);
        const ReadStatus st = probe.reget(anyRow);
        return st.failed() ? Status::error(Err::System, st.text) : Status::success();
    };
    Transaction frame(data);
    if (!frame.ok()) return frame.status();
    if (auto st = walk.setFirst(BY_CODE); !st) return st;
    int i = 0;
    while (walk.next()) {
        anyRow = walk.rowId();
        walk.rec.AMOUNT = walk.rec.AMOUNT * 1.5 + 0.1 * i;
        if (i % 3 == 0) walk.rec.NAME = kAwkward[i % 6];
        if (auto st = walk.putFieldsRead(); !st) return st;
        if (auto st = wait(); !st) return st;
        lines.clear();
        lines.rec.WHO = kAwkward[(i + 1) % 6];
        lines.rec.SEQ = -i;
        lines.rec.SUM = 1.0 / (i + 3);
        if (auto st = lines.add(); !st) return st;
        if (auto st = wait(); !st) return st;
        if (i == 2) {
            // An item the rows held show no other holds the code of: its add waits for nothing.
            item.clear();
            item.rec.CODE = "I1005";
            if (auto st = item.add(); !st) return st;
            if (auto st = wait(); !st) return st;
        }
        if (i % 7 == 0) {
            lines.rec.SEQ = 1000 + i;
            RowRef added = lines.rowRef();
            if (auto st = lines.putFieldsAt(added, {"SEQ"}); !st) return st;
            if (auto st = wait(); !st) return st;
        }
        ++i;
    }
    // The same row's amount twice, then its number, from one handle: no wait between.
    twice.clear();
    twice.rec.CODE = "I105";
    if (auto st = twice.get(BY_CODE); !st) return st;
    RowRef ref = twice.rowRef();
    for (double amount : {7.25, 8.5}) {
        twice.rec.AMOUNT = amount;
        if (auto st = twice.putFieldsAt(ref, {"AMOUNT"}); !st) return st;
        if (auto st = wait(); !st) return st;
    }
    twice.rec.NUMBER = 77;
    if (auto st = twice.putFieldsAt(ref, {"NUMBER"}); !st) return st;
    // An item removed and its code taken again by an add, then more changes of its file.
    item.clear();
    item.rec.CODE = "I110";
    if (auto st = item.get(BY_CODE); !st) return st;
    if (auto st = item.del(); !st) return st;
    if (auto st = wait(); !st) return st;
    item.clear();
    item.rec.CODE = "I110";
    item.rec.NAME = "again";
    if (auto st = item.add(); !st) return st;
    if (auto st = wait(); !st) return st;
    for (const char* c : {"I111", "I112"}) {
        item.clear();
        item.rec.CODE = c;
        if (auto st = item.get(BY_CODE); !st) return st;
        item.rec.AMOUNT = -3;
        if (auto st = item.putFieldsRead(); !st) return st;
    }
    if (auto st = frame.commit(); !st) return st;
    // The handle's own version of the row changed three times is the server's.
    twice.rec.NUMBER = 78;
    return twice.putFieldsAt(ref, {"NUMBER"});
}

TEST_F(WriteGroups, AFramesWritesLandAsWhenEachWentAlone) {
    std::string aloneSchema;
    auto aloneData = otherData(aloneSchema);
    ASSERT_TRUE(aloneData);
    for (Database* data : {db.get(), aloneData.get()}) {
        addItems(*data, 30);
        LineFile lines(*data);
        std::int64_t n = 0;
        ASSERT_TRUE(lines.count(n));   // the file exists: its adds wait for nothing
    }
    const ServerTraffic before = db->backend().traffic();
    const Status together = manyWrites(*db, false);
    ASSERT_TRUE(together) << together.detail;
    const ServerTraffic after = db->backend().traffic();
    const ServerTraffic aloneBefore = aloneData->backend().traffic();
    const Status alone = manyWrites(*aloneData, true);
    ASSERT_TRUE(alone) << alone.detail;
    const ServerTraffic aloneAfter = aloneData->backend().traffic();

    const auto expected = dump(aloneSchema);
    EXPECT_EQ(dump(schema), expected);
    // The row changed four times in the frame (once in the walk) and once after it.
    EXPECT_NE(std::find(expected.begin(), expected.end(), "item|I105|6|78|8.5|Item 5"), expected.end());
    EXPECT_LT(after.statements - before.statements, aloneAfter.statements - aloneBefore.statements)
        << "the writes went together";
}

// Many changes of the same fields, and many adds, with no wait between: a few statements, not
// one each.
TEST_F(WriteGroups, ManyWritesOfOneShapeGoAsAFewStatements) {
    addItems(*db, 200);
    struct Case {
        const char* name;
        std::function<Status(ItemFile&, RowRef&, LineFile&)> write;
    };
    const Case cases[] = {
        {"changes", [](ItemFile& f, RowRef& ref, LineFile&) {
             f.rec.AMOUNT += 2;
             return f.putFieldsAt(ref, {"AMOUNT"});
         }},
        {"adds", [](ItemFile& f, RowRef&, LineFile& l) {
             l.clear();
             l.rec.WHO = f.rec.CODE.str();
             return l.add();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {   // the second round finds its statements prepared
            ItemFile walk(*db);
            LineFile lines(*db);
            std::int64_t existing = 0;
            ASSERT_TRUE(lines.count(existing));
            Transaction frame(*db);
            ASSERT_TRUE(frame.ok());
            // Every row read first: the writes then wait for nothing until the commit.
            std::vector<std::pair<RowRef, Item>> rows;
            ASSERT_TRUE(walk.setFirst(BY_CODE));
            while (walk.next()) rows.emplace_back(walk.rowRef(), walk.rec);
            ASSERT_EQ(rows.size(), 200u);
            const ServerTraffic before = db->backend().traffic();
            for (auto& [ref, item] : rows) {
                walk.rec = item;
                ASSERT_TRUE(c.write(walk, ref, lines));
            }
            ASSERT_TRUE(frame.commit());
            const ServerTraffic after = db->backend().traffic();
            // The writes, the commit and what it asks beside it (pg_landing.h).
            if (round == 1) EXPECT_LE(after.statements - before.statements, 3) << "not one statement a write";
        }
    }
    std::int64_t lineRows = 0;
    LineFile lines(*db);
    ASSERT_TRUE(lines.count(lineRows));
    EXPECT_EQ(lineRows, 400);
    const auto rows = dump(schema);
    EXPECT_EQ(rows.front(), "item|I100|3|0|4|Item 0");
}

// A row another station changed or removed, among many changes of the same shape: the frame
// fails as a row changed, and nothing of it lands, the lines it added neither.
TEST_F(WriteGroups, ARowAnotherStationChangedFailsTheWholeGroupAndFrame) {
    addItems(*db, 40);
    struct Case {
        const char* name;
        int stale;      // the item another station changes or removes
        bool removed;
    };
    for (const Case& c : {Case{"first of the group", 0, false}, Case{"inside the group", 17, false},
                          Case{"last of the group", 39, false}, Case{"removed inside the group", 23, true}}) {
        SCOPED_TRACE(c.name);
        ItemFile walk(*db);
        LineFile lines(*db);
        std::int64_t existing = 0;
        ASSERT_TRUE(lines.count(existing));
        const auto before = dump(schema);
        Status st;
        {
            Transaction frame(*db);
            ASSERT_TRUE(frame.ok());
            std::vector<std::pair<RowRef, int>> read;
            ASSERT_TRUE(walk.setFirst(BY_CODE));
            while (walk.next()) read.emplace_back(walk.rowRef(), walk.rec.NUMBER);
            ASSERT_EQ(read.size(), 40u);
            // Another station's change lands once the frame has read the row, in the frame's
            // own lock's shadow: it is made straight on the server, as a station's frame would be.
            const std::string stale = code(c.stale);
            ASSERT_TRUE(TestServer::get().execute(
                c.removed ? "DELETE FROM \"ITEM\" WHERE \"CODE\" = '" + stale + "'"
                          : "UPDATE \"ITEM\" SET _ver = _ver + 1, \"NAME\" = 'theirs' WHERE \"CODE\" = '" + stale + "'",
                schema));
            for (auto& [ref, number] : read) {
                lines.clear();
                lines.rec.SEQ = number;
                st = lines.add();
                if (st) {
                    walk.rec.AMOUNT = number;
                    st = walk.putFieldsAt(ref, {"AMOUNT"});
                }
                if (!st) break;
            }
            if (st) st = frame.commit();
        }
        EXPECT_EQ(st.code, Err::Changed) << st.detail;
        const auto after = dump(schema);
        // Nothing of the frame: only the other station's change.
        std::vector<std::string> mine;
        for (const auto& row : after)
            if (row.find("theirs") == std::string::npos) mine.push_back(row);
        std::vector<std::string> expected;
        for (const auto& row : before)
            if (row.find("|" + code(c.stale) + "|") == std::string::npos) expected.push_back(row);
        EXPECT_EQ(mine, expected);
        // Back as it was for the next case.
        ASSERT_TRUE(TestServer::get().execute(
            "DELETE FROM \"ITEM\" WHERE \"CODE\" = '" + code(c.stale) + "'; INSERT INTO \"ITEM\"(\"CODE\", \"NUMBER\", "
            "\"NAME\") VALUES ('" + code(c.stale) + "', " + std::to_string(c.stale) + ", 'Item " +
                std::to_string(c.stale) + "')",
            schema));
    }
}

// A change of fields no index holds keeps the row's new version on its page, where it touches
// none of the table's indexes: the table's pages keep room for it as rows are added.
TEST_F(WriteGroups, AChangeOfFieldsNoIndexHoldsKeepsTheRowOnItsPage) {
    addItems(*db, 300);
    const char* const firstPage =
        "SELECT \"CODE\" FROM \"ITEM\" WHERE (ctid::text::point)[0] = 0 ORDER BY \"CODE\" LIMIT 10";
    const auto before = serverRows(schema, {firstPage});
    ASSERT_EQ(before.size(), 10u);
    {
        ItemFile f(*db);
        Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (const auto& c : before) {
            f.clear();
            f.rec.CODE = c;
            ASSERT_TRUE(f.get(BY_CODE));
            f.rec.AMOUNT = 5;
            ASSERT_TRUE(f.putFieldsRead());
        }
        ASSERT_TRUE(frame.commit());
    }
    EXPECT_EQ(serverRows(schema, {firstPage}), before);
}

}  // namespace
}  // namespace tova::store::testing

namespace tova::store::testing {
namespace {

// A frame whose writes go together over several exchanges, its connection lost as it sends its
// k-th statement (the server stopped there): nothing of it lands, and run again once the server
// is back it lands whole, once.
TEST(WriteGroupsLost, AFrameLostAtItsKthStatementLandsNothingAndOnceRunAgain) {
    OwnServer own;
    ASSERT_TRUE(own.started());
    if (!own.server().available()) GTEST_SKIP() << own.server().reason();
    std::string schema;
    const ServerLogin login = own.server().freshSchema(schema);
    const auto folder = std::filesystem::temp_directory_path() / ("tova-groups-lost-" + schema);
    std::filesystem::create_directories(folder);
    Status st;
    auto db = Database::openServer(folder, login, Database::Mode::CreateNew, st);
    ASSERT_TRUE(db) << st.detail;
    auto& server = dynamic_cast<PostgresBackend&>(db->backend());
    constexpr int kItems = 60;
    {
        ItemFile f(*db);
        for (int i = 0; i < kItems; ++i) {
            f.clear();
            f.rec.CODE = "I" + std::to_string(100 + i);
            ASSERT_TRUE(f.add());
        }
        LineFile lines(*db);
        std::int64_t n = 0;
        ASSERT_TRUE(lines.count(n));
    }
    // Every item's amount raised by one and a line of the frame's mark added with it; a count
    // (a statement the server answers) after every 20 items sends what waits.
    auto runFrame = [&](const std::string& mark) -> Status {
        ItemFile walk(*db), probe(*db);
        LineFile lines(*db);
        Transaction frame(*db);
        if (!frame.ok()) return frame.status();
        if (auto s = walk.setFirst(BY_CODE); !s) return s;
        int i = 0;
        while (walk.next()) {
            walk.rec.AMOUNT += 1;
            if (auto s = walk.putFieldsRead(); !s) return s;
            lines.clear();
            lines.rec.WHO = mark;
            lines.rec.SEQ = i;
            if (auto s = lines.add(); !s) return s;
            std::int64_t n = 0;
            if (++i % 20 == 0)
                if (auto s = probe.count(n); !s) return s;
        }
        return frame.commit();
    };
    // The items' amount (-1 when they disagree) and the lines added, read by the server.
    auto landed = [&](double& amount, std::int64_t& lines) {
        amount = -2;
        ItemFile f(*db);
        ASSERT_TRUE(f.setFirst(BY_CODE));
        while (f.next()) amount = amount == -2 || amount == f.rec.AMOUNT ? f.rec.AMOUNT : -1;
        LineFile l(*db);
        ASSERT_TRUE(l.count(lines));
    };
    ASSERT_TRUE(runFrame("M0"));   // prepares the connection's statements
    std::int64_t start = server.traffic().statements, beforeCommit = -1;
    server.setSendHook([&](const PostgresBackend::SendPoint& at) {
        if (at.commit && !at.sent) beforeCommit = server.traffic().statements;
    });
    ASSERT_TRUE(runFrame("M1"));
    server.setSendHook({});
    const std::int64_t frameStatements = beforeCommit - start;
    ASSERT_LT(frameStatements, kItems) << "the writes went together";
    int frames = 2;
    double amount = 0;
    std::int64_t lines = 0;
    for (const std::int64_t k : {std::int64_t{1}, frameStatements / 2, frameStatements}) {
        SCOPED_TRACE("stopped at statement " + std::to_string(k));
        const std::string mark = "L" + std::to_string(k);
        start = server.traffic().statements;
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
        ASSERT_TRUE(own.resume());
        landed(amount, lines);
        EXPECT_EQ(amount, frames) << "nothing of the lost frame landed";
        EXPECT_EQ(lines, frames * kItems);
        const Status again = runFrame(mark);
        ASSERT_TRUE(again) << again.detail;
        ++frames;
        landed(amount, lines);
        EXPECT_EQ(amount, frames) << "run again, the frame landed whole, once";
        EXPECT_EQ(lines, frames * kItems);
    }
    db.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tova::store::testing
