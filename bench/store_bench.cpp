// Compares the store with a plain SQLite program doing the same work with prepared
// statements on the same schema: 100,000 TRANSACT adds in one frame, reading them back in
// TRA:BY_CLIENT order, and 10,000 CLIENT lookups by CLI:BY_CLIENT. Prints the ratios.
#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "dictionary/records.h"
#include "plain_sqlite.h"
#include "store/database.h"
#include "store/file.h"
#include "store/sqlite_backend.h"

namespace {

using namespace tova;
using namespace tova::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
constexpr int kClients = 2000;
constexpr int kLookups = 10000;
const char* kPassword = "bench-owner-password";

std::string clientId(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "001%07d", i);
    return buf;
}

void fillTransaction(rec::TRANSACT& t, int i) {
    t = rec::TRANSACT{};
    t.CLIENT_ID = clientId((i * 7919) % kClients);
    t.LOAN_NO = static_cast<std::int16_t>(i % 3 + 1);
    t.LOAN_TYPE = "Short Term";
    t.ZDATE = 80000 + i % 700;
    t.TYPE = "Payment";
    t.CREDIT = 100 + i % 50;
    t.BRANCH_ID = "0305";
    t.ZUNIQUE = std::to_string(80781) + std::to_string(i + 1);
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Times {
    double add = 0, scan = 0, lookup = 0;
};

fs::path freshFolder(const char* name) {
    fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::unique_ptr<store::Database> createStore(const fs::path& folder) {
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
    db->createFile(rec::TRANSACT::def());
    db->createFile(rec::CLIENT::def());
    return db;
}

void addClients(store::Database& db) {
    store::File<rec::CLIENT> c(db);
    store::Transaction frame(db);
    for (int i = 0; i < kClients; ++i) {
        c.clear();
        c.rec.NUMBER = i + 1;
        c.rec.CLIENT_ID = clientId(i);
        c.rec.SURNAME = "Surname" + std::to_string(i);
        c.add();
    }
    frame.commit();
}

Times runStore() {
    auto folder = freshFolder("tova-bench-store");
    auto db = createStore(folder);
    addClients(*db);
    Times t;
    store::File<rec::TRANSACT> tra(*db);
    auto a = Clock::now();
    {
        store::Transaction frame(*db);
        for (int i = 0; i < kRows; ++i) {
            fillTransaction(tra.rec, i);
            tra.add();
        }
        frame.commit();
    }
    auto b = Clock::now();
    long n = 0;
    double sum = 0;
    tra.setFirst(rec::TRANSACT::Key::BY_CLIENT);
    while (tra.next()) {
        ++n;
        sum += tra.rec.CREDIT;
    }
    auto c = Clock::now();
    store::File<rec::CLIENT> cli(*db);
    std::mt19937 rng(42);
    int found = 0;
    for (int i = 0; i < kLookups; ++i) {
        cli.clear();
        cli.rec.CLIENT_ID = clientId(static_cast<int>(rng() % kClients));
        found += cli.get(rec::CLIENT::Key::BY_CLIENT).ok();
    }
    auto d = Clock::now();
    benchmark::DoNotOptimize(sum);
    if (n != kRows || found != kLookups) std::fprintf(stderr, "store: wrong counts %ld %d\n", n, found);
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
    { auto db = createStore(folder); addClients(*db); }
    sqlite3* db = nullptr;
    sqlite3_open(store::Database::dataPath(folder).c_str(), &db);
    sqlite3_key(db, kPassword, static_cast<int>(std::strlen(kPassword)));
    // The same settings as the store's connections (page cache included), so the ratios
    // compare the same work.
    for (const char* pragma : store::SqliteBackend::kConnectionPragmas) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    const auto& tdef = rec::TRANSACT::def();
    const auto& cdef = rec::CLIENT::def();
    std::string marks;
    for (std::size_t i = 0; i < tdef.fields.size(); ++i) marks += i ? ",?" : "?";
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO TRANSACT(" + columns(tdef) + ") VALUES(" + marks + ")").c_str(), -1, &ins, nullptr);
    Times t;
    rec::TRANSACT tr;
    auto a = Clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
        fillTransaction(tr, i);
        bindAll(ins, tdef, &tr);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    auto b = Clock::now();
    sqlite3_stmt* scan = nullptr;
    sqlite3_prepare_v2(db, ("SELECT _rid,_ver," + columns(tdef) +
                            " FROM TRANSACT ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid").c_str(), -1, &scan, nullptr);
    long n = 0;
    double sum = 0;
    while (sqlite3_step(scan) == SQLITE_ROW) {
        readAll(scan, tdef, &tr, 2);
        ++n;
        sum += tr.CREDIT;
    }
    auto c = Clock::now();
    sqlite3_stmt* get = nullptr;
    sqlite3_prepare_v2(db, ("SELECT _rid,_ver," + columns(cdef) + " FROM CLIENT WHERE CLIENT_ID=?1 ORDER BY _rid LIMIT 1").c_str(),
                       -1, &get, nullptr);
    rec::CLIENT cl;
    std::mt19937 rng(42);
    int found = 0;
    for (int i = 0; i < kLookups; ++i) {
        std::string id = clientId(static_cast<int>(rng() % kClients));
        sqlite3_bind_text(get, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(get) == SQLITE_ROW) {
            readAll(get, cdef, &cl, 2);
            ++found;
        }
        sqlite3_reset(get);
    }
    auto d = Clock::now();
    benchmark::DoNotOptimize(sum);
    if (n != kRows || found != kLookups) std::fprintf(stderr, "plain: wrong counts %ld %d\n", n, found);
    sqlite3_finalize(ins);
    sqlite3_finalize(scan);
    sqlite3_finalize(get);
    sqlite3_close(db);
    t.add = seconds(a, b);
    t.scan = seconds(b, c);
    t.lookup = seconds(c, d);
    fs::remove_all(folder);
    return t;
}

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
}
BENCHMARK(BM_StoreAgainstPlainSqlite)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
