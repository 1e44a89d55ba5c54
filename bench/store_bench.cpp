// Compares the store with a plain SQLite program doing the same work with prepared
// statements on the same schema (plain_db.h: the store's connection settings, no connection
// mutex): 100,000 TRANSACT adds in one frame, the sum of their credits read back in
// TRA:BY_CLIENT order, and 10,000 CLIENT lookups by CLI:BY_CLIENT, each taking the client's
// surname. The plain program reads only the column its work uses, in one read transaction;
// both sides' sums must agree. Prints the ratios.
// Then the same on a PostgreSQL server against plain libpq prepared statements, and the time
// of one browse page of 25 rows: the server is the one server.env of TOVA_BENCH_PG names (the
// file scripts/pg-test-server writes), else a throw-away server started for the run.
#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "dictionary/money.h"
#include "dictionary/records.h"
#include "plain_db.h"
#include "plain_sqlite.h"
#include "server_book.h"
#include "store/database.h"
#include "store/file.h"
#include "store/postgres_backend.h"
#include "store/sqlite_backend.h"

namespace {

using namespace tova;
using namespace tova::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// With kClients at 2,000 this gives each client exactly 50 transactions, and the 10,000 lookups
// ask for a client about five times on average.
constexpr int kRows = 100000;
constexpr int kClients = 2000;
constexpr int kLookups = 10000;
const char* kPassword = "bench-owner-password";

// Zero padding keeps the ids at ten characters, so their text order is their number order: 42
// gives 0010000042. Ids run from 0 to kClients - 1, and each lookup draws from that range, so each
// should find its client.
std::string clientId(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "001%07d", i);
    return buf;
}

// The row depends on i alone, so both sides write the same data. 7919 shares no factor with 2,000,
// so 2,000 successive rows visit each client once, in scattered order. Row 1 goes to client 1919
// (id 0010001919), loan 2, with a credit of 101. The largest product, 99,999 * 7919, still fits in
// a 32-bit int.
void fillTransaction(rec::TRANSACT& t, int i) {
    t = rec::TRANSACT{};
    t.CLIENT_ID = clientId((i * 7919) % kClients);
    t.LOAN_NO = static_cast<std::int16_t>(i % 3 + 1);
    t.LOAN_TYPE = "Short Term";
    t.ZDATE = 80000 + i % 700;
    t.TYPE = "Payment";
    t.CREDIT = 100 + i % 50;
    t.BRANCH_ID = "0305";
    // The fixed prefix followed by i + 1 gives each row of a run a different value: row 0 gets
    // 807811, row 1 gets 807812.
    t.ZUNIQUE = std::to_string(80781) + std::to_string(i + 1);
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Seconds spent in each phase. runStore and runPlain fill sums as well; runPlainServer leaves it
// empty.
struct Times {
    double add = 0, scan = 0, lookup = 0;
    std::string sums;   // what the reads found: rows, credits, clients, surname characters
};

// Puts the four results in one string, so a single comparison shows a difference in any of them.
// The credits are whole amounts adding up to 12,450,000, which a double holds exactly, so the
// order of adding cannot make the two sides differ.
std::string sums(long rows, double credits, int found, std::size_t characters) {
    return std::to_string(rows) + " rows, " + std::to_string(cents(credits)) + " cents, " + std::to_string(found) +
           " clients, " + std::to_string(characters) + " characters";
}

// Removing the folder first clears what a stopped run left behind, so a store made with CreateNew
// starts from nothing. A folder that does not exist yet is no error here.
fs::path freshFolder(const char* name) {
    fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The server of the run (empty host when none); `schema` is made fresh for each use.
store::ServerLogin benchServer;

// The bench's own rows must land: a run that went on without them would time nothing.
void must(const store::Status& st, const char* what) {
    if (st) return;
    std::fprintf(stderr, "store: %s: %s (%s)\n", what, st.text.c_str(), st.detail.c_str());
    std::exit(1);
}

// An empty schema makes the store in the folder itself; a name makes it on benchServer, in that
// schema. Only the two files the bench uses are created. It never returns null: a store that
// cannot be opened ends the program.
std::unique_ptr<store::Database> createStore(const fs::path& folder, const std::string& schema = {}) {
    store::Status st;
    std::unique_ptr<store::Database> db;
    if (schema.empty()) {
        db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
    } else {
        store::ServerLogin login = benchServer;
        // The search path makes table names without a schema resolve to this one, which keeps
        // bench_store and bench_plain apart within one database.
        login.extra = {{"options", "-c search_path=" + schema}};
        db = store::Database::openServer(folder, login, store::Database::Mode::CreateNew, st);
    }
    if (!db) {
        std::fprintf(stderr, "store: %s (%s)\n", st.text.c_str(), st.detail.c_str());
        std::exit(1);
    }
    (void)db->createFile(rec::TRANSACT::def());
    (void)db->createFile(rec::CLIENT::def());
    return db;
}

// Runs before the first clock reading on each side, so filling CLIENT counts in no figure. One
// frame holds all the clients.
void addClients(store::Database& db) {
    store::File<rec::CLIENT> c(db);
    store::Transaction frame(db);
    for (int i = 0; i < kClients; ++i) {
        c.clear();
        c.rec.NUMBER = i + 1;
        c.rec.CLIENT_ID = clientId(i);
        c.rec.SURNAME = "Surname" + std::to_string(i);
        must(c.add(), "add a client");
    }
    must(frame.commit(), "commit the clients");
}

// Times three phases back to back: a to b adds, b to c reads in key order, c to d looks up. Each
// reading ends one phase and starts the next, so work placed between two readings is charged to
// that phase.
Times runStore(const std::string& schema = {}) {
    auto folder = freshFolder("tova-bench-store");
    auto db = createStore(folder, schema);
    addClients(*db);
    Times t;
    store::File<rec::TRANSACT> tra(*db);
    auto a = Clock::now();
    {
        store::Transaction frame(*db);
        for (int i = 0; i < kRows; ++i) {
            fillTransaction(tra.rec, i);
            must(tra.add(), "add a transaction");
        }
        // The commit comes before reading b, so making the rows permanent is part of the add time,
        // as COMMIT is in the plain programs.
        must(frame.commit(), "commit the transactions");
    }
    auto b = Clock::now();
    long n = 0;
    double sum = 0;
    must(tra.setFirst(rec::TRANSACT::Key::BY_CLIENT), "position the transactions");
    while (tra.next()) {
        ++n;
        sum += tra.rec.CREDIT;
    }
    auto c = Clock::now();
    store::File<rec::CLIENT> cli(*db);
    // The same fixed seed is used in the plain programs, and mt19937 gives the same numbers
    // everywhere. With one draw per lookup, the sides ask for the same clients in the same order.
    std::mt19937 rng(42);
    int found = 0;
    std::size_t characters = 0;
    for (int i = 0; i < kLookups; ++i) {
        cli.clear();
        cli.rec.CLIENT_ID = clientId(static_cast<int>(rng() % kClients));
        // The comma joins both updates under the one if, so a client that is not found adds
        // neither to the count nor to the characters.
        if (cli.get(rec::CLIENT::Key::BY_CLIENT)) ++found, characters += cli.rec.SURNAME.view().size();
    }
    auto d = Clock::now();
    t.sums = sums(n, sum, found, characters);
    t.add = seconds(a, b);
    t.scan = seconds(b, c);
    t.lookup = seconds(c, d);
    db.reset();
    fs::remove_all(folder);
    return t;
}

// The plain program: the same tables (made by the store), then only sqlite3 calls.
Times runPlain() {
    auto folder = freshFolder("tova-bench-plain");
    {
        // The inner block closes the store before the plain connection opens the same folder.
        auto db = createStore(folder);
        addClients(*db);
    }
    plain::Db db(folder, kPassword);
    const auto& tdef = rec::TRANSACT::def();
    std::string marks;
    // One placeholder per field, with a comma before all but the first: three fields would give
    // ?,?,?.
    for (std::size_t i = 0; i < tdef.fields.size(); ++i) marks += i ? ",?" : "?";
    plain::Query ins(db, "INSERT INTO TRANSACT(" + columns(tdef) + ") VALUES(" + marks + ")");
    // _rid settles ties, since the four key columns are not unique: rows 0, 42,000 and 84,000
    // share client, loan, type and date.
    plain::Query scan(db, "SELECT CREDIT FROM TRANSACT ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid");
    plain::Query get(db, "SELECT SURNAME FROM CLIENT WHERE CLIENT_ID=?1 ORDER BY _rid LIMIT 1");
    Times t;
    rec::TRANSACT tr;
    auto a = Clock::now();
    // One transaction around all the inserts matches the store's single frame. Without it SQLite
    // would commit each row by itself, and the add times could not be compared.
    db.exec("BEGIN IMMEDIATE");
    for (int i = 0; i < kRows; ++i) {
        fillTransaction(tr, i);
        bindAll(ins.raw(), tdef, &tr);
        ins.run();
    }
    db.exec("COMMIT");
    auto b = Clock::now();
    long n = 0;
    double sum = 0;
    {
        plain::ReadTransaction snapshot(db);
        while (scan.step()) {
            ++n;
            sum += scan.d(0);
        }
    }
    auto c = Clock::now();
    std::mt19937 rng(42);
    int found = 0;
    std::size_t characters = 0;
    {
        // Held over all the lookups, so SQLite does not begin and end a read transaction for each
        // one.
        plain::ReadTransaction snapshot(db);
        for (int i = 0; i < kLookups; ++i) {
            const std::string id = clientId(static_cast<int>(rng() % kClients));
            if (get.bind(1, std::string_view(id)).step()) {
                ++found;
                // The text is measured before the reset, because SQLite's column memory does not
                // outlast it. The reset is needed because LIMIT 1 leaves the statement standing on
                // its row, and it cannot be bound again in that state.
                characters += get.t(0).size();
                get.reset();
            }
        }
    }
    auto d = Clock::now();
    t.sums = sums(n, sum, found, characters);
    t.add = seconds(a, b);
    t.scan = seconds(b, c);
    t.lookup = seconds(c, d);
    fs::remove_all(folder);
    return t;
}

// A ratio above 1 means the store took longer: 0.6 s against 0.5 s gives 1.20. The figures are
// those of the last pass through the loop.
void BM_StoreAgainstPlainSqlite(benchmark::State& state) {
    Times s, p;
    for (auto _ : state) {
        s = runStore();
        p = runPlain();
    }
    state.counters["add_ratio"] = s.add / p.add;
    state.counters["scan_ratio"] = s.scan / p.scan;
    state.counters["lookup_ratio"] = s.lookup / p.lookup;
    std::printf("\n%-28s %10s %10s %8s\n", "", "store s", "plain s", "ratio");
    std::printf("%-28s %10.3f %10.3f %8.2f\n", "add 100,000 TRANSACT", s.add, p.add, s.add / p.add);
    std::printf("%-28s %10.3f %10.3f %8.2f\n", "read in TRA:BY_CLIENT order", s.scan, p.scan, s.scan / p.scan);
    std::printf("%-28s %10.3f %10.3f %8.2f\n", "10,000 CLIENT get by key", s.lookup, p.lookup, s.lookup / p.lookup);
    // The joined strings are temporaries that live until the printf call ends, so their c_str
    // pointers hold for as long as they are used.
    std::printf("reads: %s\n", s.sums == p.sums ? ("the same on both sides: " + s.sums).c_str()
                                                 : ("DIFFER: store " + s.sums + ", plain " + p.sums).c_str());
    if (s.sums != p.sums) state.SkipWithError("the sums differ");
}
// A single iteration, because one pass already repeats the work 100,000 and 10,000 times and
// builds both databases anew.
BENCHMARK(BM_StoreAgainstPlainSqlite)->Iterations(1)->Unit(benchmark::kSecond);

// ---- The same work on a PostgreSQL server ----

PGconn* adminConnection(const std::string& schema = {}) {
    // Used only when a schema is given. The caller owns the connection returned and must end it
    // with PQfinish; a failed connection ends the program.
    const std::string options = "-c search_path=" + schema;
    const char* keywords[] = {"host", "port", "user", "password", "dbname", "sslmode", "options", nullptr};
    const char* values[] = {benchServer.host.c_str(), benchServer.port.c_str(), benchServer.user.c_str(),
                            benchServer.password.reveal().c_str(), benchServer.database.c_str(), "disable",
                            schema.empty() ? nullptr : options.c_str(), nullptr};
    // libpq stops at the first null keyword, so this ends the list before options and leaves the
    // server's default search path.
    if (schema.empty()) keywords[6] = nullptr;
    PGconn* conn = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "server: %s", PQerrorMessage(conn));
        std::exit(1);
    }
    // Dropping a schema raises notices, which libpq would print to stderr among the figures; the
    // empty handler swallows them.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    return conn;
}

void run(PGconn* conn, const std::string& sql) { PQclear(PQexec(conn, sql.c_str())); }

std::string freshSchema(const char* name) {
    PGconn* conn = adminConnection();
    // Both statements go in one string, which the server runs as one transaction. The name is
    // inserted unquoted, so it must be a plain lower-case identifier, as the callers' fixed names
    // are.
    run(conn, std::string("DROP SCHEMA IF EXISTS ") + name + " CASCADE; CREATE SCHEMA " + name);
    PQfinish(conn);
    return name;
}

// The field values in the server's text form, as a plain program would send them.
std::vector<std::string> textsOf(const dict::FileDef& def, const void* rec) {
    std::vector<std::string> out;
    for (const auto& f : def.fields) {
        const char* p = static_cast<const char*>(rec) + f.offset;
        switch (f.type) {
        case dict::FieldType::Byte: out.push_back(std::to_string(*reinterpret_cast<const std::uint8_t*>(p))); break;
        case dict::FieldType::Short: { std::int16_t v; std::memcpy(&v, p, 2); out.push_back(std::to_string(v)); break; }
        case dict::FieldType::Long:
        case dict::FieldType::Date: { std::int32_t v; std::memcpy(&v, p, 4); out.push_back(std::to_string(v)); break; }
        // 17 significant digits bring any double back to exactly the same value; 0.1 is sent as
        // 0.10000000000000001.
        case dict::FieldType::Real: { double v; std::memcpy(&v, p, 8); char b[32]; std::snprintf(b, sizeof b, "%.17g", v); out.push_back(b); break; }
        case dict::FieldType::Text: {
            // Fields are padded with blanks to their width, and only the text before the padding
            // is sent. A field of blanks becomes an empty string, not NULL.
            int n = f.width;
            while (n > 0 && p[n - 1] == ' ') --n;
            out.emplace_back(p, static_cast<std::size_t>(n));
            break;
        }
        }
    }
    return out;
}

// The reverse of textsOf. The columns must stand in the order of def.fields, starting at column
// first; the callers pass 2 to step over _rid and _ver. libpq gives a NULL as an empty string,
// which becomes 0 or blanks.
void readRow(PGresult* res, int row, const dict::FileDef& def, void* rec, int first) {
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const auto& f = def.fields[i];
        char* p = static_cast<char*>(rec) + f.offset;
        const int col = static_cast<int>(i) + first;
        const char* v = PQgetvalue(res, row, col);
        switch (f.type) {
        case dict::FieldType::Byte: *reinterpret_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(std::atoi(v)); break;
        case dict::FieldType::Short: { auto x = static_cast<std::int16_t>(std::atoi(v)); std::memcpy(p, &x, 2); break; }
        case dict::FieldType::Long:
        case dict::FieldType::Date: { auto x = static_cast<std::int32_t>(std::atol(v)); std::memcpy(p, &x, 4); break; }
        case dict::FieldType::Real: { double x = std::strtod(v, nullptr); std::memcpy(p, &x, 8); break; }
        case dict::FieldType::Text: {
            int n = PQgetlength(res, row, col);
            // Text longer than the field is cut and shorter text is filled with blanks, so the
            // whole width is written and no terminator is added: "Payment" in a field of ten gets
            // three blanks.
            if (n > f.width) n = f.width;
            std::memcpy(p, v, static_cast<std::size_t>(n));
            std::memset(p + n, ' ', static_cast<std::size_t>(f.width - n));
            break;
        }
        }
    }
}

// With no lengths or formats given, libpq takes the values as null-terminated text and returns
// text. The pointers refer to params, which outlives the call. The caller must clear the result.
PGresult* execPrepared(PGconn* conn, const char* name, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    return PQexecPrepared(conn, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
}

Times runPlainServer() {
    auto folder = freshFolder("tova-bench-plain-pg");
    const std::string schema = freshSchema("bench_plain");
    { auto db = createStore(folder, schema); addClients(*db); }
    PGconn* conn = adminConnection(schema);
    const auto& tdef = rec::TRANSACT::def();
    const auto& cdef = rec::CLIENT::def();
    std::string marks;
    for (std::size_t i = 0; i < tdef.fields.size(); ++i) marks += (i ? ",$" : "$") + std::to_string(i + 1);
    // Prepared before the clock starts, so parsing is not timed. The statements belong to this
    // connection, and with no types given the server infers them from the columns.
    PQclear(PQprepare(conn, "ins", ("INSERT INTO \"TRANSACT\"(" + columns(tdef) + ") VALUES(" + marks + ")").c_str(), 0, nullptr));
    PQclear(PQprepare(conn, "get", ("SELECT _rid,_ver," + columns(cdef) +
                                    " FROM \"CLIENT\" WHERE \"CLIENT_ID\"=$1 ORDER BY _rid LIMIT 1").c_str(), 0, nullptr));
    Times t;
    rec::TRANSACT tr;
    auto a = Clock::now();
    run(conn, "BEGIN");
    for (int i = 0; i < kRows; ++i) {
        fillTransaction(tr, i);
        // Each insert waits for the server's answer before the next is sent, so the add time
        // includes 100,000 round trips.
        PQclear(execPrepared(conn, "ins", textsOf(tdef, &tr)));
    }
    run(conn, "COMMIT");
    auto b = Clock::now();
    // PQexec returns only when the whole result is in memory, so the loop below converts rows
    // without going back to the server. Unlike runPlain, it converts each field of a row, not just
    // the credit.
    PGresult* scan = PQexec(conn, ("SELECT _rid,_ver," + columns(tdef) +
                                   " FROM \"TRANSACT\" ORDER BY \"CLIENT_ID\",\"LOAN_NO\",\"LOAN_TYPE\",\"ZDATE\",_rid").c_str());
    long n = 0;
    double sum = 0;
    for (int r = 0; r < PQntuples(scan); ++r) {
        readRow(scan, r, tdef, &tr, 2);
        ++n;
        sum += tr.CREDIT;
    }
    PQclear(scan);
    auto c = Clock::now();
    rec::CLIENT cl;
    std::mt19937 rng(42);
    int found = 0;
    for (int i = 0; i < kLookups; ++i) {
        PGresult* res = execPrepared(conn, "get", {clientId(static_cast<int>(rng() % kClients))});
        if (PQntuples(res) == 1) {
            readRow(res, 0, cdef, &cl, 2);
            ++found;
        }
        PQclear(res);
    }
    auto d = Clock::now();
    // The sum is not compared on this side, so this keeps the compiler from dropping the work that
    // produces it. The check below covers the row and hit counts, and a mismatch is printed
    // without ending the run.
    benchmark::DoNotOptimize(sum);
    if (n != kRows || found != kLookups) std::fprintf(stderr, "plain libpq: wrong counts %ld %d\n", n, found);
    PQfinish(conn);
    t.add = seconds(a, b);
    t.scan = seconds(b, c);
    t.lookup = seconds(c, d);
    fs::remove_all(folder);
    return t;
}

// One browse page: 25 rows in TRA:BY_CLIENT order from a position in the middle, the way a
// list window asks for them. The times of 200 pages, in milliseconds, fastest first.
std::vector<double> browsePages(const std::string& schema) {
    auto folder = freshFolder("tova-bench-page-pg");
    store::ServerLogin login = benchServer;
    login.extra = {{"options", "-c search_path=" + schema}};
    store::Status st;
    // Opens the schema runStore has just filled, so it must run before freshSchema drops that
    // schema again. The rows are on the server; the local folder starts empty.
    auto db = store::Database::openServer(folder, login, store::Database::Mode::OpenExisting, st);
    std::vector<double> times;
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = clientId(static_cast<int>(rng() % kClients));
        auto a = Clock::now();
        (void)tra.set(rec::TRANSACT::Key::BY_CLIENT);
        // The count is tested first, so a full page stops without asking for a 26th row, and a
        // page near the end of the file simply has fewer.
        int rows = 0;
        while (rows < 25 && tra.next()) ++rows;
        times.push_back(seconds(a, Clock::now()) * 1000);
    }
    db.reset();
    fs::remove_all(folder);
    // Sorted so that the caller can take the middle entry, index 100 of 200, as the median and the
    // last one as the slowest.
    std::sort(times.begin(), times.end());
    return times;
}

// The server of the run: TOVA_BENCH_PG's, else one started here (and stopped at the end).
struct BenchServer {
    // Stays empty when TOVA_BENCH_PG names a file; otherwise the folder given to the script for
    // both start and stop.
    fs::path state;
    bool started = false;
    BenchServer() {
        std::string file;
        // A variable that is set but empty counts as not set.
        if (const char* named = std::getenv("TOVA_BENCH_PG"); named && *named) {
            file = named;
        } else {
            state = fs::temp_directory_path() / "tova-bench-pg-state";
            // The single quotes keep a path with blanks together as one shell word.
            const std::string start = "bash '" TOVA_SOURCE_DIR "/scripts/pg-test-server' start '" + state.string() + "'";
            started = std::system(start.c_str()) == 0;
            file = (state / "server.env").string();
        }
        std::string why;
        if (auto login = bench::server::serverEnvLogin(file, why))
            benchServer = *login;
        else
            std::fprintf(stderr, "no PostgreSQL server: %s\n", why.c_str());
    }
    // Stops only a server that this object started; one named by TOVA_BENCH_PG is left running.
    ~BenchServer() {
        if (!started) return;
        const std::string stop = "bash '" TOVA_SOURCE_DIR "/scripts/pg-test-server' stop '" + state.string() + "'";
        (void)std::system(stop.c_str());
    }
};

// The local BenchServer fills the global benchServer before the host is tested, and an empty host
// skips the benchmark. It must outlive the runs below, since its destructor may stop the server
// they use.
void BM_StoreOnServerAgainstPlainLibpq(benchmark::State& state) {
    BenchServer server;
    if (benchServer.host.empty()) {
        state.SkipWithError("no PostgreSQL server");
        for (auto _ : state) {}
        return;
    }
    Times s, p;
    std::vector<double> pages;
    for (auto _ : state) {
        const std::string schema = freshSchema("bench_store");
        s = runStore(schema);
        // Must follow runStore, whose 100,000 rows it pages through in the same schema.
        pages = browsePages(schema);
        p = runPlainServer();
    }
    state.counters["add_ratio"] = s.add / p.add;
    state.counters["scan_ratio"] = s.scan / p.scan;
    state.counters["lookup_ratio"] = s.lookup / p.lookup;
    state.counters["page_ms_median"] = pages[pages.size() / 2];
    std::printf("\n%-28s %10s %10s %8s   (PostgreSQL)\n", "", "store s", "libpq s", "ratio");
    std::printf("%-28s %10.3f %10.3f %8.2f\n", "add 100,000 TRANSACT", s.add, p.add, s.add / p.add);
    std::printf("%-28s %10.3f %10.3f %8.2f\n", "read in TRA:BY_CLIENT order", s.scan, p.scan, s.scan / p.scan);
    std::printf("%-28s %10.3f %10.3f %8.2f\n", "10,000 CLIENT get by key", s.lookup, p.lookup, s.lookup / p.lookup);
    std::printf("%-28s %10.2f ms median, %.2f ms slowest of 200 (%d rows in the file)\n", "browse page of 25 rows",
                pages[pages.size() / 2], pages.back(), kRows);
}
BENCHMARK(BM_StoreOnServerAgainstPlainLibpq)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// Supplies main, which runs the registered benchmarks; the SQLite comparison does not need the
// server.
BENCHMARK_MAIN();
