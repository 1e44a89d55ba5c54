// The insurer's returns over the generated book of the report benchmarks (report_book.h:
// 100,000 loans, 1,000,000 transactions; TOVA_BENCH_LOANS changes the size): the credit-life
// return, the monthly fees and the FSB / NCR report, each against a plain program doing the
// same work with SQLite calls alone (plain_insurer_returns.h) and the floor of the tables and
// indexes it reads. Each run is in its own process; prints the three times, the ratio, each
// side's peak memory and whether both wrote the same file and pages.
//   TOVA_BENCH_LOANS=10000 build/bench/bench/bench_insurer_returns_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "insurer/credit_life_return.h"
#include "insurer/insurance_information.h"
#include "insurer/monthly_fees.h"
#include "plain_insurer_returns.h"
#include "platform/progress.h"
#include "posting_beside.h"
#include "report_book.h"

namespace {

using namespace tova;
using namespace tova::bench::book;

fs::path outFolder(const char* name) {
    fs::path folder = fs::temp_directory_path() / "tova-bench-insurer" / name;
    fs::create_directories(folder);
    return folder;
}

constexpr int kLoanByClient = static_cast<int>(rec::LOANS::Key::BY_CLIENT);
constexpr int kLedgerByClient = static_cast<int>(rec::TRANSACT::Key::BY_CLIENT);
constexpr int kChargeByClient = static_cast<int>(rec::CSTAT::Key::BY_CLIENT);
constexpr int kClientByKey = static_cast<int>(rec::CLIENT::Key::BY_CLIENT);
constexpr int kClientByBranch = static_cast<int>(rec::CLIENT::Key::BY_BRANCH_CODE);
constexpr int kScheduleByClient = static_cast<int>(rec::SCHEDULE::Key::BY_CLIENT);

void BM_CreditLifeReturn(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    const auto floor = bench::tablesAndKeys({{&rec::LOANS::def(), kLoanByClient},
                                {&rec::TRANSACT::def(), kLedgerByClient},
                                {&rec::CLIENT::def(), kClientByKey}});
    for (auto _ : state) {
        const auto round = race(
            "Credit-life return", folder, floor,
            [](store::Database& db, Session&, Progress& p) {
                auto out = insurer::writeCreditLifeReturn(db, outFolder("domain"), kToday, "1.10", p);
                return std::pair{out.file, out.fileError};
            },
            [](bench::plain::Db& db, const Session&) {
                const auto file = outFolder("plain") / "credit_life.csv";
                bench::plain::creditLifeReturn(db, file, kToday, "1.10", plainConfig(db));
                return std::pair{file, std::string()};
            });
        reportFigures(state, "Credit-life return", round);
    }
}

void BM_MonthlyFees(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    const auto floor = bench::tablesAndKeys({{&rec::TRANSACT::def(), kLedgerByClient}, {&rec::LOANS::def(), kLoanByClient}});
    for (auto _ : state) {
        const auto round = race(
            "Monthly fees", folder, floor,
            [](store::Database& db, Session&, Progress& p) {
                auto out = insurer::writeMonthlyFees(db, outFolder("domain"), "001", insurer::creditLifePeriod(kToday),
                                                     kToday, clockCount(9, 0, 0), p);
                return std::pair{out.file, std::move(out.pages)};
            },
            [](bench::plain::Db& db, const Session&) {
                const auto file = outFolder("plain") / "MthFee001.csv";
                auto pages = bench::plain::monthlyFees(db, file, insurer::creditLifePeriod(kToday), kToday,
                                                       clockCount(9, 0, 0));
                return std::pair{file, std::move(pages)};
            });
        reportFigures(state, "Monthly fees", round);
    }
}

void BM_FsbNcrReport(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    const auto floor = bench::tablesAndKeys({{&rec::CLIENT::def(), kClientByBranch},
                                {&rec::LOANS::def(), kLoanByClient},
                                {&rec::TRANSACT::def(), kLedgerByClient},
                                {&rec::CSTAT::def(), kChargeByClient},
                                {&rec::SCHEDULE::def(), kScheduleByClient}});
    for (auto _ : state) {
        const auto round = race(
            "FSB / NCR report", folder, floor,
            [](store::Database& db, Session& s, Progress& p) {
                std::vector<report::PageSet> branches;
                auto run = insurer::runInsuranceInformation(
                    db, s, p, [&](report::PageSet&& pages, const insurer::BranchCover&) { branches.push_back(std::move(pages)); });
                return std::pair{std::move(branches), run.failures};
            },
            [](bench::plain::Db& db, const Session& s) {
                return bench::plain::fsbNcrReport(db, s, plainConfig(db));
            });
        reportFigures(state, "FSB / NCR report", round);
    }
}

// The FSB / NCR report's re-totals with a counter posting beside it, on a copy of the book
// where every loan's repaid total is out by a rand, so each loan is corrected: the longest time
// a batch held the writer lock and the longest wait of a posting.
void BM_FsbNcrBesidePostings(benchmark::State& state) {
    const auto book = makeBook(loanCount());
    for (auto _ : state) {
        const auto f = besidePostings(book, "UPDATE LOANS SET AMOUNT_REPAID = AMOUNT_REPAID + 1",
                                      [](store::Database& db, Session& s, Progress& p) {
                                          auto run = insurer::runInsuranceInformation(
                                              db, s, p, [](report::PageSet&& pages, const insurer::BranchCover&) {
                                                  benchmark::DoNotOptimize(pages);
                                              });
                                          benchmark::DoNotOptimize(run);
                                      });
        printBeside(state, "FSB / NCR report", f);
    }
}

}  // namespace

BENCHMARK(BM_CreditLifeReturn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthlyFees)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FsbNcrReport)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FsbNcrBesidePostings)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
