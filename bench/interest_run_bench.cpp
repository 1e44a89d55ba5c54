// The monthly interest run over the generated book (report_book.h) at 10,000 and 100,000 loans,
// against a plain program doing the same work with SQLite calls alone (plain_interest_run.h:
// the loans in stored order, each loan's charges, payments and penalty rows read as its key's
// range, its client's flag by the client key, the month's charges and interest added and the
// loan's changed totals written back, in batches that let a posting station in). Every loan is
// charged from the 16th of last month to the run date, its client marked for interest, so both
// sides charge every live loan; the loans made after 31/07/2017 have their "Insure" rows
// cleared to 0.00 as the run does.
//
// Each side runs in a process of its own on a fresh copy of the book, with a posting station
// beside it (another connection adding one payment row in a frame of its own every 10 ms); the
// page checks that follow the openings end before the timing starts. Then the floor (one read
// of the tables and keys the run reads) and the check: the loans, statement charges and
// penalty rows each side left, compared row by row. Prints the times, the ratio, each side's
// peak memory, the longest writer-lock hold of the run and the longest wait of a posting, the
// processor time and the read and write calls of the run's own thread. With the sitting's data
// server (TOVA_BENCH_SERVER, server_race.h) the store's run is made there too, on a fresh copy of
// the same data with the posting station beside it on a connection of its own (straight to the
// server, so that the proxy counts the run's round trips alone), and the rows it left are
// brought back and compared with the embedded store's.
//   build/bench/bench/bench_interest_run_bench
#include <atomic>
#include <thread>

#include "accounts/interest_run.h"
#include "data_check.h"
#include "dictionary/money.h"
#include "plain_interest_run.h"
#include "process_usage.h"
#include "posting_beside.h"
#include "report_book.h"
#include "server_race.h"

namespace {

using namespace tova;
using namespace tova::bench::book;

const DayNumber kRunDate = dayNumber(2024, 4, 16);
const DayNumber kLastRun = dayNumber(2024, 3, 16);
constexpr int kLoansPerFrame = 200;

// What one side measured, in a process of its own.
struct Figures {
    double ms = 0, holdMs = 0, waitMs = 0, peakMb = 0, cpuMs = 0, reads = 0, writes = 0;
};

template <class Work>
Figures isolatedFigures(Work work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Figures f = work();
        (void)!write(fds[1], &f, sizeof f);
        _exit(0);
    }
    close(fds[1]);
    Figures f;
    (void)!read(fds[0], &f, sizeof f);
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    f.peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    return f;
}

// A fresh copy of the book for one side, set for the run: every client marked for interest,
// every loan at a rate and last charged on the 16th of last month (or on its own date when
// later).
fs::path freshCopy(int loans, const char* side) {
    const fs::path book = makeBook(loans);
    const fs::path copy =
        fs::temp_directory_path() / ("tova-bench-interest-run-" + std::to_string(loans) + "-" + side);
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const auto& e : fs::directory_iterator(book))
        if (e.path().filename() != "complete") fs::copy_file(e.path(), copy / e.path().filename());
    sqlite3* db = openPlain(copy);
    const std::string sql = "UPDATE CLIENT SET CALC_INT=1; UPDATE LOANS SET INTEREST_RATE=36.5, INTCALCDATE=max(LOAN_DATE," +
                            std::to_string(kLastRun) + "), REMTERM=6; PRAGMA wal_checkpoint(TRUNCATE);";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return copy;
}

Figures storeRun(const fs::path& folder) {
    return isolatedFigures([&] {
        store::Status st;
        auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
        // The page check that follows an opening is timed apart (bench_open_check_bench): a
        // month-end run starts long after the program opened its data.
        db->waitForPageCheck();
        Session s = session();
        NullProgress progress;
        PostingBeside station(folder);
        const double cpu = bench::threadProcessorMs();
        const auto io = bench::threadIoCalls();
        auto a = Clock::now();
        auto run = accounts::runInterest(*db, s, accounts::monthlyRun(), kRunDate, progress, {}, kLoansPerFrame);
        Figures out;
        out.ms = millis(a, Clock::now());
        out.cpuMs = bench::threadProcessorMs() - cpu;
        out.reads = bench::threadIoCalls().first - io.first;
        out.writes = bench::threadIoCalls().second - io.second;
        out.waitMs = station.stop();
        out.holdMs = std::chrono::duration<double, std::milli>(run.longestHold).count();
        if (!run.failure.ok()) std::fprintf(stderr, "store run failed: %s\n", run.failure.text.c_str());
        return out;
    });
}

Figures plainRun(const fs::path& folder) {
    return isolatedFigures([&] {
        PostingBeside station(folder);
        bench::plain::Db db(folder, kPassword);
        const Session s = session();
        bench::plain::InterestRun run(db, s, kRunDate);
        const double cpu = bench::threadProcessorMs();
        const auto io = bench::threadIoCalls();
        auto a = Clock::now();
        Figures out;
        out.holdMs = run.run();
        out.ms = millis(a, Clock::now());
        out.cpuMs = bench::threadProcessorMs() - cpu;
        out.reads = bench::threadIoCalls().first - io.first;
        out.writes = bench::threadIoCalls().second - io.second;
        out.waitMs = station.stop();
        return out;
    });
}

// The store's run on the sitting's data server, three ways (server_race.h), each on a fresh copy
// of the data the embedded runs started from, its rows checked against the embedded store's
// (left in `storeCopy`).
bench::server::Round serverRuns(const store::ServerLogin& login, int loans, const fs::path& storeCopy) {
    const std::string source = "interest_" + std::to_string(loans);
    const fs::path start = freshCopy(loans, "server");
    bench::server::copyToServer(login, source, start, kPassword);
    fs::remove_all(start);
    const std::vector<const dict::FileDef*> written{&rec::LOANS::def(), &rec::CSTAT::def(), &rec::PENINT::def()};
    return bench::server::race(
        "Interest run " + std::to_string(loans), login, source,
        [&](const store::ServerLogin& copy, bench::server::Way way, const fs::path& out) {
            auto t = bench::server::run(copy, way, [&](const store::ServerLogin& reach, auto counted) {
                auto db = bench::server::openRun(reach);
                PostingBeside station([&] { return bench::server::openRun(copy); });
                Session s = session();
                NullProgress progress;
                const auto run = counted(bench::server::trafficOf(*db), [&] {
                    return accounts::runInterest(*db, s, accounts::monthlyRun(), kRunDate, progress, {}, kLoansPerFrame);
                });
                station.stop();
                if (!run.failure.ok()) std::fprintf(stderr, "server run failed: %s\n", run.failure.text.c_str());
                return run.failure.ok();
            });
            bench::server::copyFromServer(copy, out, kPassword, written);
            return t;
        },
        storeCopy,
        [](const fs::path& embedded, const fs::path& server) {
            return bench::compareTables(embedded, server, kPassword, {"LOANS", "CSTAT", "PENINT"}, false);
        });
}

// What the run reads: the loans in stored order, the clients by their key, the statement
// charges, ledger rows and penalty rows by the loan key.
std::vector<bench::FloorRead> runFloor() {
    std::vector<bench::FloorRead> reads{{&rec::LOANS::def(), -1, {}, false}};
    for (auto& r : bench::tablesAndKeys({{&rec::CLIENT::def(), static_cast<int>(rec::CLIENT::Key::BY_CLIENT)},
                                         {&rec::CSTAT::def(), static_cast<int>(rec::CSTAT::Key::BY_CLIENT)},
                                         {&rec::TRANSACT::def(), static_cast<int>(rec::TRANSACT::Key::BY_CLIENT)},
                                         {&rec::PENINT::def(), static_cast<int>(rec::PENINT::Key::BY_CLIENT)}}))
        reads.push_back(r);
    return reads;
}

void BM_MonthlyInterestRun(benchmark::State& state) {
    const int loans = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const fs::path storeCopy = freshCopy(loans, "store");
        const Figures d = storeRun(storeCopy);
        const fs::path plainCopy = freshCopy(loans, "plain");
        const Figures p = plainRun(plainCopy);
        const double floorMs = isolated([&] { return floorTiming(storeCopy, runFloor()); }).ms;
        const auto check = bench::compareTables(storeCopy, plainCopy, kPassword, {"LOANS", "CSTAT", "PENINT"});
        std::printf("interest run %7d loans  store %9.1f ms  plain %9.1f ms  floor %9.1f ms  ratio %5.2f  "
                    "peak %6.1f MB (plain %6.1f MB)"
                    "  longest hold %6.1f ms (plain %6.1f ms)  longest posting wait %6.1f ms (plain %6.1f ms)"
                    "  processor %8.1f ms (plain %8.1f ms)  read calls %.0f (plain %.0f)  write calls %.0f (plain %.0f)"
                    "  %s\n",
                    loans, d.ms, p.ms, floorMs, p.ms > 0 ? d.ms / p.ms : 0, d.peakMb, p.peakMb, d.holdMs, p.holdMs,
                    d.waitMs, p.waitMs, d.cpuMs, p.cpuMs, d.reads, p.reads, d.writes, p.writes,
                    check.text("data", "rows").c_str());
        std::fflush(stdout);
        state.counters["store_ms"] = d.ms;
        state.counters["plain_ms"] = p.ms;
        state.counters["floor_ms"] = floorMs;
        state.counters["ratio"] = p.ms > 0 ? d.ms / p.ms : 0;
        state.counters["peak_MB"] = d.peakMb;
        state.counters["plain_peak_MB"] = p.peakMb;
        state.counters["hold_ms"] = d.holdMs;
        state.counters["posting_wait_ms"] = d.waitMs;
        if (!check.same) state.SkipWithError(check.text("data", "rows").c_str());
        if (const auto login = bench::server::sittingServer()) {
            const auto round = serverRuns(*login, loans, storeCopy);
            std::printf("%s\n", bench::server::line("Interest run " + std::to_string(loans) + " loans", d.ms, round,
                                                    "data", "rows").c_str());
            std::fflush(stdout);
            state.counters["server_ms"] = round.direct.ms;
            state.counters["lan_ms"] = round.lan.ms;
            if (!round.check.same) state.SkipWithError(("server: " + round.check.text("data", "rows")).c_str());
        }
        fs::remove_all(storeCopy);
        fs::remove_all(plainCopy);
    }
}

}  // namespace

BENCHMARK(BM_MonthlyInterestRun)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
