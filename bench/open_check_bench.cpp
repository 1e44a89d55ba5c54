// What the page check costs as the data opens, over the generated book of the report
// benchmarks (report_book.h: 100,000 loans, 50,000 clients, 1,000,000 transactions,
// 1,200,000 schedule rows, 300,000 statement charges; TOVA_BENCH_LOANS changes the size):
// the opening of the data (the check then runs in the background), the time until the
// background check is done, and the check alone on a connection already open, with the data
// file's size and pages. The file is read from the system's file cache after
// the first run, as it is on a workstation that had the data open before.
//   TOVA_BENCH_LOANS=10000 build/bench/bench/bench_open_check_bench
#include <benchmark/benchmark.h>

#include <cstdio>

#include "report_book.h"
#include "store/sqlite_backend.h"

namespace {

using namespace tova;
using namespace tova::bench::book;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_OpenWithPageCheck(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    const auto data = store::Database::dataPath(folder);
    for (auto _ : state) {
        const auto a = Clock::now();
        store::Status st;
        auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
        const auto b = Clock::now();
        if (!db) {
            state.SkipWithError("the book did not open");
            return;
        }
        db->waitForPageCheck();
        const auto checked = Clock::now();
        if (db->damaged()) {
            state.SkipWithError("the book did not open whole");
            return;
        }
        auto* sqlite = dynamic_cast<store::SqliteBackend*>(&db->backend());
        const auto c = Clock::now();
        const auto check = sqlite->checkPages();
        const auto d = Clock::now();
        const auto bytes = std::filesystem::file_size(data);
        std::printf("%d loans, data file %.1f MB (%ju pages): open %.2f s, the background check done %.2f s after "
                    "opening, the check alone %.2f s%s\n",
                    loanCount(), bytes / 1e6, static_cast<std::uintmax_t>(bytes / 1024), seconds(a, b),
                    seconds(a, checked), seconds(c, d), check ? "" : " (damage found)");
        state.counters["open_s"] = seconds(a, b);
        state.counters["background_check_s"] = seconds(a, checked);
        state.counters["check_s"] = seconds(c, d);
    }
}
BENCHMARK(BM_OpenWithPageCheck)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
