// The client workspace on a large client file: the client list's first page and a locator
// jump to the last client, against the same keyset reads done with plain prepared SQLite
// statements; and one client panel refresh for a client with 100 loans and 3,600 schedule
// rows. Prints the figures. TOVA_BENCH_CLIENTS changes the number of clients (1,000,000).
#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"
#include "ui/browse_rows.h"
#include "workspace/client_panel.h"

namespace {

using namespace tova;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* kPassword = "bench-owner-password";
constexpr int kPage = 20;
constexpr int kRepeats = 200;

int clientCount() {
    const char* v = std::getenv("TOVA_BENCH_CLIENTS");
    return v ? std::max(100, std::atoi(v)) : 1000000;
}

std::string clientId(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d%07d", i % 7 + 1, i);
    return buf;
}

double millis(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void bindAll(sqlite3_stmt* s, const dict::FileDef& def, const void* rec) {
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const auto& f = def.fields[i];
        const char* p = static_cast<const char*>(rec) + f.offset;
        int col = static_cast<int>(i + 1);
        switch (f.type) {
        case dict::FieldType::Byte: sqlite3_bind_int(s, col, *reinterpret_cast<const std::uint8_t*>(p)); break;
        case dict::FieldType::Short: { std::int16_t v; std::memcpy(&v, p, 2); sqlite3_bind_int(s, col, v); break; }
        case dict::FieldType::Long:
        case dict::FieldType::Date: { std::int32_t v; std::memcpy(&v, p, 4); sqlite3_bind_int(s, col, v); break; }
        case dict::FieldType::Real: { double v; std::memcpy(&v, p, 8); sqlite3_bind_double(s, col, v); break; }
        case dict::FieldType::Text: {
            int n = f.width;
            while (n > 0 && p[n - 1] == ' ') --n;
            sqlite3_bind_text(s, col, p, n, SQLITE_TRANSIENT);
            break;
        }
        }
    }
}

std::string columns(const dict::FileDef& def) {
    std::string c;
    for (const auto& f : def.fields) c += ",\"" + f.name + "\"";
    return c;
}

// The client file made by the store, filled with plain prepared inserts (a million store
// adds would only time the generator).
// The bench's data must open; a bench that went on without it would time nothing and crash.
std::unique_ptr<store::Database> openOrStop(const fs::path& folder, store::Database::Mode mode) {
    store::Status st;
    auto db = store::Database::open(folder, kPassword, mode, st);
    if (!db) {
        std::fprintf(stderr, "cannot open the bench's data in %s: %s\n", folder.c_str(), st.detail.c_str());
        std::exit(1);
    }
    return db;
}

fs::path makeStore(int clients) {
    fs::path folder = fs::temp_directory_path() / "tova-bench-workspace";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        auto db = openOrStop(folder, store::Database::Mode::CreateNew);
        (void)db->createFile(rec::CLIENT::def());
    }
    sqlite3* db = nullptr;
    sqlite3_open(store::Database::dataPath(folder).c_str(), &db);
    sqlite3_key(db, kPassword, static_cast<int>(std::strlen(kPassword)));
    const auto& def = rec::CLIENT::def();
    std::string marks;
    for (std::size_t i = 0; i < def.fields.size(); ++i) marks += i ? ",?" : "?";
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO CLIENT(" + columns(def).substr(1) + ") VALUES(" + marks + ")").c_str(), -1, &ins,
                       nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    rec::CLIENT c;
    for (int i = 0; i < clients; ++i) {
        def.clear(&c);
        c.NUMBER = i + 1;
        c.CLIENT_ID = clientId(i);
        c.SURNAME = "Surname" + std::to_string((i * 7919) % clients);
        c.FIRSTNAME = "Thabo";
        c.INACTIVE = i % 50 == 0 ? 1 : 0;
        bindAll(ins, def, &c);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
    sqlite3_close(db);
    return folder;
}

struct Times {
    double first = 0, locate = 0;
};

bool active(const void* r) { return static_cast<const rec::CLIENT*>(r)->INACTIVE == 0; }

Times runStore(const fs::path& folder, const std::string& lastId) {
    auto db = openOrStop(folder, store::Database::Mode::OpenExisting);
    // Opening starts the page check, which reads every page of the data on a thread of its
    // own; the list is timed once it is done, as the plain program, which starts none, is.
    db->waitForPageCheck();
    ui::BrowseRows rows(*db, rec::CLIENT::def(), active);
    rows.setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
    rows.setCapacity(kPage);
    Times t;
    // Both sides are timed warm: a tenth of the runs first, untimed (the page check has just
    // read the whole file through the processor's caches).
    for (int i = 0; i < kRepeats / 10; ++i) (void)rows.first(), (void)rows.locateValue(lastId);
    auto a = Clock::now();
    for (int i = 0; i < kRepeats; ++i) (void)rows.first();
    auto b = Clock::now();
    for (int i = 0; i < kRepeats; ++i) (void)rows.locateValue(lastId);
    auto c = Clock::now();
    if (rows.rows().size() != kPage) std::fprintf(stderr, "store: %zu rows shown\n", rows.rows().size());
    t.first = millis(a, b) / kRepeats;
    t.locate = millis(b, c) / kRepeats;
    return t;
}

// Decodes a result row into a record, as the store does for every row it reads.
void readAll(sqlite3_stmt* s, const dict::FileDef& def, void* rec, int first) {
    auto* base = static_cast<char*>(rec);
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const auto& f = def.fields[i];
        int col = first + static_cast<int>(i);
        char* p = base + f.offset;
        switch (f.type) {
        case dict::FieldType::Byte: *reinterpret_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(sqlite3_column_int(s, col)); break;
        case dict::FieldType::Short: { auto v = static_cast<std::int16_t>(sqlite3_column_int(s, col)); std::memcpy(p, &v, 2); break; }
        case dict::FieldType::Long:
        case dict::FieldType::Date: { auto v = sqlite3_column_int(s, col); std::memcpy(p, &v, 4); break; }
        case dict::FieldType::Real: { double v = sqlite3_column_double(s, col); std::memcpy(p, &v, 8); break; }
        case dict::FieldType::Text: {
            int n = sqlite3_column_bytes(s, col);
            const void* txt = sqlite3_column_text(s, col);
            if (n > f.width) n = f.width;
            if (n > 0) std::memcpy(p, txt, static_cast<std::size_t>(n));
            std::memset(p + n, ' ', static_cast<std::size_t>(f.width - n));
            break;
        }
        }
    }
}

// The same reads: the first 20 active clients in key order; the rows from the last client
// on, and the ones before it to fill the page.
Times runPlain(const fs::path& folder, const std::string& lastId) {
    sqlite3* db = nullptr;
    sqlite3_open(store::Database::dataPath(folder).c_str(), &db);
    sqlite3_key(db, kPassword, static_cast<int>(std::strlen(kPassword)));
    const std::string cols = "_rid" + columns(rec::CLIENT::def());
    sqlite3_stmt *first = nullptr, *after = nullptr, *before = nullptr;
    sqlite3_prepare_v2(db, ("SELECT " + cols + " FROM CLIENT ORDER BY CLIENT_ID,_rid LIMIT ?1").c_str(), -1, &first, nullptr);
    sqlite3_prepare_v2(db, ("SELECT " + cols + " FROM CLIENT WHERE CLIENT_ID>=?1 ORDER BY CLIENT_ID,_rid LIMIT ?2").c_str(), -1,
                       &after, nullptr);
    sqlite3_prepare_v2(db, ("SELECT " + cols + " FROM CLIENT WHERE CLIENT_ID<?1 ORDER BY CLIENT_ID DESC,_rid DESC LIMIT ?2").c_str(),
                       -1, &before, nullptr);
    auto page = std::make_unique<rec::CLIENT[]>(kPage);
    auto readPage = [&](sqlite3_stmt* s, int want) {
        int n = 0;
        while (n < want && sqlite3_step(s) == SQLITE_ROW) {
            readAll(s, rec::CLIENT::def(), &page[static_cast<std::size_t>(n)], 1);
            if (page[static_cast<std::size_t>(n)].INACTIVE == 0) ++n;
        }
        sqlite3_reset(s);
        return n;
    };
    Times t;
    int shown = 0;
    for (int i = 0; i < kRepeats / 10; ++i) {
        sqlite3_bind_int(first, 1, kPage * 2);
        readPage(first, kPage);
        sqlite3_bind_text(after, 1, lastId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(after, 2, kPage * 2);
        const int n = readPage(after, kPage);
        sqlite3_bind_text(before, 1, lastId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(before, 2, kPage * 2);
        readPage(before, kPage - n);
    }
    auto a = Clock::now();
    for (int i = 0; i < kRepeats; ++i) {
        sqlite3_bind_int(first, 1, kPage * 2);
        shown = readPage(first, kPage);
    }
    auto b = Clock::now();
    for (int i = 0; i < kRepeats; ++i) {
        sqlite3_bind_text(after, 1, lastId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(after, 2, kPage * 2);
        int n = readPage(after, kPage);
        sqlite3_bind_text(before, 1, lastId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(before, 2, kPage * 2);
        shown = n + readPage(before, kPage - n);
    }
    auto c = Clock::now();
    if (shown != kPage) std::fprintf(stderr, "plain: %d rows shown\n", shown);
    sqlite3_finalize(first);
    sqlite3_finalize(after);
    sqlite3_finalize(before);
    sqlite3_close(db);
    t.first = millis(a, b) / kRepeats;
    t.locate = millis(b, c) / kRepeats;
    return t;
}

void BM_ClientListAgainstPlainSqlite(benchmark::State& state) {
    const int clients = clientCount();
    std::string lastId;
    for (int i = 0; i < clients; ++i) lastId = std::max(lastId, clientId(i));
    fs::path folder = makeStore(clients);
    Times s, p;
    for (auto _ : state) {
        s = runStore(folder, lastId);
        p = runPlain(folder, lastId);
    }
    std::printf("\n%d clients%18s %10s %10s %8s\n", clients, "", "store ms", "plain ms", "ratio");
    std::printf("%-28s %10.3f %10.3f %8.2f\n", "first page of 20", s.first, p.first, s.first / p.first);
    std::printf("%-28s %10.3f %10.3f %8.2f\n", "locator to the last client", s.locate, p.locate, s.locate / p.locate);
    state.counters["first_ratio"] = s.first / p.first;
    state.counters["locate_ratio"] = s.locate / p.locate;
    fs::remove_all(folder);
}
BENCHMARK(BM_ClientListAgainstPlainSqlite)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PanelRefresh(benchmark::State& state) {
    fs::path folder = fs::temp_directory_path() / "tova-bench-panel";
    fs::remove_all(folder);
    fs::create_directories(folder);
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
    rec::CLIENT client;
    client.CLIENT_ID = "0010000001";
    {
        store::Transaction frame(*db);
        store::File<rec::LOANS> loans(*db);
        store::File<rec::SCHEDULE> sched(*db);
        for (int n = 1; n <= 100; ++n) {
            loans.clear();
            loans.rec.CLIENT_ID = client.CLIENT_ID;
            loans.rec.LOAN_NO = static_cast<std::int16_t>(n);
            loans.rec.LOAN_TYPE = "Short Term";
            loans.rec.LOAN_GRANTED = 1000;
            loans.rec.INTEREST_AMOUNT = 200;
            loans.rec.INTCALC = 150;
            loans.rec.AMOUNT_REPAID = n < 100 ? 1200 : 300;   // all but the last paid up
            (void)loans.add();
            for (int i = 0; i < 36; ++i) {
                sched.clear();
                sched.rec.CLIENT_ID = client.CLIENT_ID;
                sched.rec.LOAN_NO = static_cast<std::int16_t>(n);
                sched.rec.LOAN_TYPE = "Short Term";
                sched.rec.ZDATE = dayNumber(2025, 1, 28) + i * 30;
                sched.rec.AMOUNT = 33.34;
                sched.rec.RECEIVED = n < 100 ? 33.34 : 0;
                (void)sched.add();
            }
        }
        (void)frame.commit();
    }
    Session session;
    ScriptedPrompter prompter;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        auto panel = workspace::Refresh_Client_Panel(*db, session, prompter, client, workspace::Workspace::Full);
        total += millis(a, Clock::now());
        ++runs;
        benchmark::DoNotOptimize(panel);
    }
    std::printf("\npanel refresh, 100 loans and 3,600 schedule rows: %.2f ms\n", total / runs);
    db.reset();
    fs::remove_all(folder);
}
BENCHMARK(BM_PanelRefresh)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
