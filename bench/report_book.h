#pragma once
// The book the report benchmarks read: 10 branches, one client for every two loans, ten
// transactions, twelve schedule rows and three statement charges a loan, and a refund of every
// 23rd loan (half of them reversed). Generated once with plain prepared inserts and kept in the
// temporary folder (tova-bench-book-v3-<loans>); a run reuses it when its marker file is there.
// TOVA_BENCH_LOANS changes the number of loans (default 100,000).
//
// Then the race of one report: the store's run, the plain program's (plain_db.h) and the
// floor (read_floor.h), each in a process of its own, and the check that both outputs are the
// same (output_check.h).
#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "instructions.h"
#include "output_check.h"
#include "plain_db.h"
#include "plain_sqlite.h"
#include "platform/progress.h"
#include "process_usage.h"
#include "read_floor.h"
#include "server_race.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::bench::book {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline const char* kPassword = "bench-owner-password";
inline const DayNumber kToday = dayNumber(2024, 4, 15);
inline const DayNumber kStart = dayNumber(2024, 3, 17);
inline const DayNumber kEnd = dayNumber(2024, 4, 16);
constexpr int kBranches = 10;

inline int loanCount() {
    const char* v = std::getenv("TOVA_BENCH_LOANS");
    return v ? std::max(100, std::atoi(v)) : 100000;
}

inline std::string branchId(int b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", b + 1);
    return buf;
}

// Client i of branch i % 10: the account number starts with the branch code.
inline std::string clientId(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d%07d", i % kBranches + 1, i);
    return buf;
}

// The reports correct a cash-sale client's interest: the book's cash sales carry none, so that
// every run reads the same book.
inline bool cashSaleClient(int i) { return i % 97 == 0; }

inline double millis(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline sqlite3* openPlain(const fs::path& folder) {
    sqlite3* db = nullptr;
    sqlite3_open(store::Database::dataPath(folder).c_str(), &db);
    sqlite3_key(db, kPassword, static_cast<int>(std::strlen(kPassword)));
    return db;
}

inline sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "prepare failed: %s\n  %s\n", sqlite3_errmsg(db), sql.c_str());
    return s;
}

// Rows added with plain prepared inserts, `count` calls of fillRow each adding what it binds.
template <class R, class Fill>
void fill(sqlite3* db, int count, Fill fillRow) {
    const auto& def = R::def();
    std::string marks;
    for (std::size_t i = 0; i < def.fields.size(); ++i) marks += i ? ",?" : "?";
    sqlite3_stmt* ins = prepare(db, "INSERT INTO " + def.label + "(" + columns(def) + ") VALUES(" + marks + ")");
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    R r;
    for (int i = 0; i < count; ++i) {
        def.clear(&r);
        fillRow(r, i);
        bindAll(ins, def, &r);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
}

// The debit of the k-th statement charge (three a loan).
inline double chargeDebit(int k) { return 10 + k % 7; }

// The loan of row i: client i/2, number i%2+1, granted over the twelve months before today.
inline DayNumber loanDate(int i) { return kToday - 20 - (i * 7) % 340; }

inline fs::path folderFor(int loans) {
    return fs::temp_directory_path() / ("tova-bench-book-v3-" + std::to_string(loans));
}

inline fs::path makeBook(int loans) {
    const fs::path folder = folderFor(loans);
    const fs::path marker = folder / "complete";
    if (fs::exists(marker)) return folder;
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto a = Clock::now();
    {
        store::Status st;
        auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
        (void)db->createAll();
        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.NAME = "Tova Furnishers";
        (void)config.add();
    }
    const int clients = (loans + 1) / 2;
    sqlite3* db = openPlain(folder);
    fill<rec::BRANCH>(db, kBranches, [](rec::BRANCH& b, int i) {
        b.BRANCH_ID = branchId(i);
        b.SHORTNAME = "Branch " + std::to_string(i + 1);
    });
    fill<rec::CLIENT>(db, clients, [](rec::CLIENT& c, int i) {
        c.NUMBER = i + 1;
        c.CLIENT_ID = clientId(i);
        c.SURNAME = cashSaleClient(i) ? "CASH SALE" : "Surname" + std::to_string(i % 977);
        c.FIRSTNAME = "Name" + std::to_string(i % 131);
        c.INITIALS = "AB";
        c.ZDOB = dayNumber(1960 + i % 40, 1 + i % 12, 1 + i % 28);
        c.ID_NUMBER = "80010150" + std::to_string(10000 + i % 90000);
        c.BRANCH_CODE = branchId(i % kBranches);
    });
    fill<rec::LOANS>(db, loans, [](rec::LOANS& l, int i) {
        l.CLIENT_ID = clientId(i / 2);
        l.LOAN_NO = i % 2 + 1;
        l.LOAN_TYPE = "Short Term";
        l.LOAN_DATE = loanDate(i);
        l.LOAN_GRANTED = 2000 + i % 500;
        l.INTEREST_AMOUNT = i % 5 == 0 || cashSaleClient(i / 2) ? 0 : 600;
        l.PURCHASE = 2100 + i % 500;
        l.INSURANCE_AMOUNT = 60;
        l.WRITEOFF_AMOUNT = 12;  // the term
        // The stored totals hold what the loan's rows below add up to, as a re-total leaves them
        // (the reports that re-total a loan then find nothing to write): the payments that
        // count, and the month's interest, insurance and optional insurance.
        for (int n = 1; n < 10; ++n)
            if ((i * 10 + n) % 53 != 0) l.AMOUNT_REPAID += 200;
        l.INTCALC = chargeDebit(i * 3);
        l.INSCALC = chargeDebit(i * 3 + 1);
        l.OPTINSCALC = chargeDebit(i * 3 + 2);
        l.STATUS = i % 41 == 0 ? "DEL" : "";
        l.BRANCH_ID = branchId((i / 2) % kBranches);
    });
    // Ten rows a loan: the loan itself, then nine monthly payments.
    fill<rec::TRANSACT>(db, loans * 10, [](rec::TRANSACT& t, int k) {
        const int i = k / 10, n = k % 10;
        t.CLIENT_ID = clientId(i / 2);
        t.LOAN_NO = i % 2 + 1;
        t.LOAN_TYPE = "Short Term";
        t.ZDATE = loanDate(i) + 30 * n;
        t.TYPE = n == 0 ? "Loan" : "Payment";
        t.DEBIT = n == 0 ? 2600 : 0;
        t.CREDIT = n == 0 ? 0 : 200;
        t.CAPITAL = n == 0 ? 2000 : 0;
        t.FINANCE = n == 0 ? 500 : 0;
        t.INSURANCE = n == 0 ? 60 : 0;
        t.MTH_FEE = n == 0 ? 69 : 5.75;
        t.STATUS = k % 53 == 0 ? "DEL" : "";
        t.BRANCH_ID = branchId((i / 2) % kBranches);
        t.ZUNIQUE = std::to_string(k);
    });
    fill<rec::SCHEDULE>(db, loans * 12, [](rec::SCHEDULE& s, int k) {
        const int i = k / 12, n = k % 12;
        s.CLIENT_ID = clientId(i / 2);
        s.LOAN_NO = i % 2 + 1;
        s.LOAN_TYPE = "Short Term";
        s.ZDATE = loanDate(i) + 30 * (n + 1);
        s.AMOUNT = 216.67;
        s.RECEIVED = n < 9 ? 200 : 0;
        s.BRANCH_ID = branchId((i / 2) % kBranches);
        s.ZUNIQUE = std::to_string(k);
    });
    // A refund of every 23rd loan, dated before the end of the period; every other one of
    // them reversed (the refund row then has lost its code, as a reversal leaves it).
    const auto refundDate = [](int i) { return std::min(loanDate(i) + 45, kEnd - 10); };
    const auto refundRow = [](rec::TRANSACT& t, int i, const char* zunique) {
        t.CLIENT_ID = clientId(i / 2);
        t.LOAN_NO = i % 2 + 1;
        t.LOAN_TYPE = "Short Term";
        t.TYPE = "Sales";
        t.STATUS = "CV";
        t.BRANCH_ID = branchId((i / 2) % kBranches);
        t.ZUNIQUE = zunique;
    };
    fill<rec::TRANSACT>(db, (loans + 22) / 23, [&](rec::TRANSACT& t, int k) {
        const int i = k * 23;
        refundRow(t, i, ("R" + std::to_string(k)).c_str());
        t.ZDATE = refundDate(i);
        t.DEBIT = t.CAPITAL = 150;
        t.EXPENSE = "Refund";
        t.REMARKS = "Refund";
        if (i % 46 == 0) t.STATUS = "";
    });
    fill<rec::TRANSACT>(db, (loans + 45) / 46, [&](rec::TRANSACT& t, int k) {
        const int i = k * 46;
        refundRow(t, i, ("V" + std::to_string(k)).c_str());
        t.ZDATE = std::min(refundDate(i) + 20, kEnd);
        t.CREDIT = 150;
        t.CAPITAL = -150;
        t.EXPENSE = "Refund Rev";
        t.REMARKS = "Refund Rev";
    });
    // Three statement charges a loan in the reporting month.
    fill<rec::CSTAT>(db, loans * 3, [](rec::CSTAT& c, int k) {
        static const char* kTypes[] = {"Int", "Insure", "Opt Ins"};
        const int i = k / 3;
        c.CLIENT_ID = clientId(i / 2);
        c.LOAN_NO = i % 2 + 1;
        c.LOAN_TYPE = "Short Term";
        // Life insurance falls on the 16th (the reports delete it on any other day).
        c.ZDATE = k % 3 == 1 ? kEnd : kStart + i % 30;
        c.TYPE = kTypes[k % 3];
        c.DEBIT = chargeDebit(k);
        c.BRANCH_ID = branchId((i / 2) % kBranches);
        c.ZUNIQUE = std::to_string(k);
    });
    sqlite3_close(db);
    std::ofstream(marker) << "ok\n";
    std::printf("generated %d loans in %.1f s at %s\n", loans, millis(a, Clock::now()) / 1000, folder.c_str());
    return folder;
}

inline Session session() {
    Session s;
    s.fixedToday = kToday;
    s.fixedClock = clockCount(9, 0, 0);
    s.START_DATE = kStart;
    s.END_DATE = kEnd;
    return s;
}

// What one run in its own process measured: wall time, the processor time of its timed part
// (which the machine's load disturbs less than wall time) and the process's peak resident memory.
struct Measure {
    double ms = 0;
    double cpuMs = 0;
    double reads = 0;
    double peakMb = 0;
};

// The wall and processor time of a timed part of a run, and its read calls (pages read from
// the data's files).
struct Timing {
    double ms = 0, cpuMs = 0, reads = 0;
};

// Times `part` and hands its result to `keep`. Under callgrind the part's instructions are
// counted under `label` (instructions.h), when it names one.
template <class Part, class Keep>
Timing timed(const std::string& label, Part part, Keep keep) {
    const double cpu = processProcessorMs(), reads = processReadCalls();
    const auto a = Clock::now();
    auto result = [&] {
        std::optional<CountedPart> counted;
        if (!label.empty()) counted.emplace(label);
        return part();
    }();
    Timing t{millis(a, Clock::now()), processProcessorMs() - cpu, processReadCalls() - reads};
    keep(result);
    return t;
}

// Runs `work` (returning its Timing) in a child process so that each run's peak memory is its
// own.
template <class Work>
Measure isolated(Work work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Timing t = work();
        (void)!write(fds[1], &t, sizeof t);
        _exit(0);
    }
    close(fds[1]);
    Measure m;
    Timing t;
    (void)!read(fds[0], &t, sizeof t);
    m.ms = t.ms;
    m.cpuMs = t.cpuMs;
    m.reads = t.reads;
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    m.peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    return m;
}

// One round of a report's race: the store's run, the plain program's and the floor (the
// tables' and indexes' sequential read), each in a process of its own, then the check that
// both produced the same output.
struct Round {
    Measure store, plain;
    double floorMs = 0;
    OutputCheck check;
    std::optional<server::Round> server;  // with the sitting's data server (server_book.h)
};

// One report run on the book through the store, in a process of its own, timed from when the
// data is open and checked; what it produced (what `run` returns: see outputText) is written
// to `output` as text after the timing. Its instructions are counted under `label` (see timed).
template <class Run>
Measure domain(const fs::path& folder, const fs::path& output, Run run, const std::string& label = {}) {
    return isolated([&] {
        store::Status st;
        auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
        if (!db) {
            std::fprintf(stderr, "store: cannot open the book: %s\n", st.text.c_str());
            _exit(2);
        }
        // The page check that opening starts reads the whole file on a thread of its own, once
        // a sitting; the plain program starts none, so the timing starts after it.
        db->waitForPageCheck();
        Session s = session();
        NullProgress progress;
        return timed(label, [&] { return run(*db, s, progress); },
                     [&](const auto& result) { writeOutput(output, outputText(result)); });
    });
}

// The same work done by the plain program, in a process of its own; its output likewise.
template <class Run>
Measure plain(const fs::path& folder, const fs::path& output, Run run, const std::string& label = {}) {
    return isolated([&] {
        bench::plain::Db db(folder, kPassword);
        const Session s = session();
        return timed(label, [&] { return run(db, s); }, [&](const auto& result) { writeOutput(output, outputText(result)); });
    });
}

// The floor's read with its processor time.
inline Timing floorTiming(const fs::path& folder, const std::vector<FloorRead>& reads) {
    const auto t = readFloor(folder, kPassword, reads);
    return {t.ms, t.cpuMs, 0};
}

// The floor of the tables and indexes the report reads, in a process of its own.
inline double floor(const fs::path& folder, const std::vector<FloorRead>& reads) {
    return isolated([&] { return floorTiming(folder, reads); }).ms;
}

// The book in `folder` (a report book, or a bench's own book of that size) on the sitting's data
// server, copied there once a sitting under the folder's name and the size: the source of every
// server run's fresh copy.
inline std::string serverBook(const store::ServerLogin& login, const fs::path& folder) {
    std::string name = folder.filename().string() + "_" + std::to_string(loanCount());
    for (char& c : name)
        if (c == '-') c = '_';
    server::copyToServer(login, name, folder, kPassword);
    return name;
}

// The store's run of a report on the sitting's data server, when there is one (server_race.h),
// each of its runs checked against the embedded store's output `storeOut`.
template <class StoreRun>
std::optional<server::Round> onServer(const char* name, const fs::path& folder, StoreRun storeRun,
                                      const fs::path& storeOut) {
    const auto login = server::sittingServer();
    if (!login) return std::nullopt;
    const std::string book = serverBook(*login, folder);
    return server::race(
        name, *login, book,
        [&](const store::ServerLogin& copy, server::Way way, const fs::path& out) {
            return server::run(copy, way, [&](const store::ServerLogin& reach, auto counted) {
                auto db = server::openRun(reach);
                Session s = session();
                NullProgress progress;
                const auto result = counted(server::trafficOf(*db), [&] { return storeRun(*db, s, progress); });
                writeOutput(out, outputText(result));
                return true;
            });
        },
        storeOut);
}

// A whole round: store, plain program, floor, and the check of the two outputs; then the store
// on the sitting's data server, when there is one.
template <class StoreRun, class PlainRun>
Round race(const char* name, const fs::path& folder, const std::vector<FloorRead>& reads, StoreRun storeRun,
           PlainRun plainRun) {
    const auto storeOut = outputPath(name, "store"), plainOut = outputPath(name, "plain");
    fs::remove(storeOut);
    fs::remove(plainOut);
    Round r;
    r.store = domain(folder, storeOut, storeRun, std::string(name) + ": store");
    r.plain = plain(folder, plainOut, plainRun, std::string(name) + ": plain");
    // Under callgrind only the two sides' instructions are wanted; the floor's time means nothing there.
    if (!underValgrind()) r.floorMs = floor(folder, reads);
    r.check = compareOutputs(storeOut, plainOut);
    if (!underValgrind()) r.server = onServer(name, folder, storeRun, storeOut);
    return r;
}

// The round's figures on the console and as the benchmark's counters; a round whose outputs
// differ is marked as an error of the benchmark.
inline void reportFigures(benchmark::State& state, const char* name, const Round& r) {
    std::printf("%-28s %7d loans  domain %9.1f ms  plain %9.1f ms  floor %9.1f ms  ratio %5.2f  "
                "processor %9.1f ms (plain %9.1f ms)  read calls %.0f (plain %.0f)  peak %6.1f MB (plain %6.1f MB)  %s\n",
                name, loanCount(), r.store.ms, r.plain.ms, r.floorMs, r.plain.ms > 0 ? r.store.ms / r.plain.ms : 0,
                r.store.cpuMs, r.plain.cpuMs, r.store.reads, r.plain.reads, r.store.peakMb, r.plain.peakMb,
                r.check.text().c_str());
    std::fflush(stdout);
    state.counters["domain_ms"] = r.store.ms;
    state.counters["plain_ms"] = r.plain.ms;
    state.counters["floor_ms"] = r.floorMs;
    state.counters["ratio"] = r.plain.ms > 0 ? r.store.ms / r.plain.ms : 0;
    state.counters["cpu_ms"] = r.store.cpuMs;
    state.counters["plain_cpu_ms"] = r.plain.cpuMs;
    state.counters["peak_MB"] = r.store.peakMb;
    state.counters["plain_peak_MB"] = r.plain.peakMb;
    if (r.server) {
        std::printf("%s\n", server::line(name, r.store.ms, *r.server).c_str());
        std::fflush(stdout);
        state.counters["server_ms"] = r.server->direct.ms;
        state.counters["lan_ms"] = r.server->lan.ms;
        state.counters["waits"] = static_cast<double>(r.server->lan.waits);
        state.counters["proxy_turns"] = static_cast<double>(r.server->lan.turns);
        if (!r.server->check.same) state.SkipWithError(("server output check: " + r.server->check.text()).c_str());
    }
    if (!r.check.same) state.SkipWithError(("output check: " + r.check.text()).c_str());
}

// The configuration row as the reports' page headers use it (name, address, branch), read
// with plain SQL: the first row in file order.
inline rec::CONFIG plainConfig(bench::plain::Db& db) {
    rec::CONFIG c;
    bench::plain::Query q(db, "SELECT NAME,ADDR1,ADDR2,ADDR3,BRANCH_ID,VATRATE,SH_NAME FROM CONFIG ORDER BY _rid LIMIT 1");
    if (q.step()) {
        c.NAME = q.t(0);
        c.ADDR1 = q.t(1);
        c.ADDR2 = q.t(2);
        c.ADDR3 = q.t(3);
        c.BRANCH_ID = q.t(4);
        c.VATRATE = q.d(5);
        c.SH_NAME = q.t(6);
        q.reset();
    }
    return c;
}

}  // namespace tova::bench::book
