// The management reports over the generated book (report_book.h: 100,000 loans, 50,000 clients
// in 10 branches, 1,000,000 transactions with their schedules and statement charges;
// TOVA_BENCH_LOANS changes the size): the audit trail, the interest and insurance report, the
// management report and the ABC list, each against a plain program doing the same work with
// SQLite calls alone (plain_audit_trail.h, plain_interest_insurance.h,
// plain_management_report.h, plain_abc_list.h) and the floor of the tables and indexes it
// reads. Each run is in its own process; prints the three times, the ratio, each side's peak
// memory and whether both printed the same pages. Then the corrections beside a posting
// counter, and the audit trail once more on a copy of the book with a counter posting beside
// it: the write-ahead log's largest size.
//   TOVA_BENCH_LOANS=10000 build/bench/bench/bench_period_reports_bench
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <string>
#include <vector>

#include "plain_abc_list.h"
#include "plain_audit_trail.h"
#include "plain_interest_insurance.h"
#include "plain_management_report.h"
#include "plain_server_audit_trail.h"
#include "platform/progress.h"
#include "posting_beside.h"
#include "report_book.h"
#include "reports/abc_list.h"
#include "reports/audit_trail.h"
#include "reports/interest_insurance.h"
#include "reports/management_report.h"

namespace {

using namespace tova;
using namespace tova::bench::book;
using tova::bench::FloorRead;

// The management report is one branch's page.
const std::string kBranch = "001";

const auto& kBranches = rec::BRANCH::def();
const auto& kClients = rec::CLIENT::def();
const auto& kLoans = rec::LOANS::def();
const auto& kLedger = rec::TRANSACT::def();
const auto& kCharges = rec::CSTAT::def();
const auto& kSchedule = rec::SCHEDULE::def();
constexpr int kClientByBranch = static_cast<int>(rec::CLIENT::Key::BY_BRANCH_CODE);
constexpr int kLoanByClient = static_cast<int>(rec::LOANS::Key::BY_CLIENT);
constexpr int kLedgerByClient = static_cast<int>(rec::TRANSACT::Key::BY_CLIENT);
constexpr int kChargeByClient = static_cast<int>(rec::CSTAT::Key::BY_CLIENT);
constexpr int kScheduleByClient = static_cast<int>(rec::SCHEDULE::Key::BY_CLIENT);

// The whole book's tables and the keys a walk of every branch's clients reads them by.
std::vector<FloorRead> bookFloor(std::initializer_list<std::pair<const dict::FileDef*, int>> files) {
    std::vector<FloorRead> reads{{&kBranches, -1, {}, false}};
    for (auto& r : bench::tablesAndKeys(files)) reads.push_back(std::move(r));
    return reads;
}

// The branch's clients and the rows of its accounts (their numbers begin with its code).
std::vector<FloorRead> branchFloor() {
    const std::string accounts = "CLIENT_ID>='" + kBranch + "' AND CLIENT_ID<'002'";
    return {{&kClients, kClientByBranch, "BRANCH_CODE='" + kBranch + "'", true},
            {&kLoans, kLoanByClient, accounts, true},
            {&kLedger, kLedgerByClient, accounts, true},
            {&kCharges, kChargeByClient, accounts, true},
            {&kSchedule, kScheduleByClient, accounts, true}};
}

// The audit trail's plain program for a server (plain_server_audit_trail.h) on the sitting's data
// server, the three ways the store's row runs there, its pages checked against the embedded
// store's: what the store's server row is read against.
void plainOnServer(benchmark::State& state, const fs::path& folder, double embeddedMs) {
    const auto login = *bench::server::sittingServer();
    const std::string book = serverBook(login, folder);
    const char* name = "Audit trail (plain server program)";
    const auto round = bench::server::race(
        name, login, book,
        [&](const store::ServerLogin& copy, bench::server::Way way, const fs::path& out) {
            return bench::server::run(copy, way, [&](const store::ServerLogin& reach, auto counted) {
                bench::plain::ServerDb db(reach);
                const Session s = session();
                const auto pages = counted([&] { return db.traffic(); },
                                           [&] { return bench::plain::serverAuditTrail(db, s); });
                bench::writeOutput(out, bench::outputText(pages));
                return true;
            });
        },
        bench::outputPath("Audit trail", "store"));
    std::printf("%s\n", bench::server::line(name, embeddedMs, round).c_str());
    std::fflush(stdout);
    state.counters["plain_server_ms"] = round.direct.ms;
    state.counters["plain_lan_ms"] = round.lan.ms;
    if (!round.check.same) state.SkipWithError(("plain server program: " + round.check.text()).c_str());
}

void BM_AuditTrail(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    const auto floor = bookFloor({{&kClients, kClientByBranch}, {&kLoans, kLoanByClient}, {&kLedger, kLedgerByClient}});
    for (auto _ : state) {
        const auto round = race(
            "Audit trail", folder, floor,
            [](store::Database& db, Session& s, Progress& p) {
                auto run = reports::runAuditTrail(db, s, p);
                return std::pair{std::move(run.pages), run.failures};
            },
            [](bench::plain::Db& db, const Session& s) {
                return bench::plain::auditTrail(db, s, plainConfig(db));
            });
        reportFigures(state, "Audit trail", round);
        if (round.server) plainOnServer(state, folder, round.store.ms);
    }
}

void BM_InterestInsurance(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    const auto floor = bookFloor({{&kClients, kClientByBranch}, {&kCharges, kChargeByClient}});
    for (auto _ : state) {
        const auto round = race(
            "Interest/insurance report", folder, floor,
            [](store::Database& db, Session& s, Progress& p) {
                return reports::runInterestInsurance(db, s, p);
            },
            [](bench::plain::Db& db, const Session& s) {
                return bench::plain::interestInsurance(db, s, plainConfig(db));
            });
        reportFigures(state, "Interest/insurance report", round);
    }
}

// The session of the management report: one branch.
Session branchSession(const Session& s) {
    Session b = s;
    b.BRANCH = kBranch;
    return b;
}

void BM_ManagementReport(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    for (auto _ : state) {
        const auto round = race(
            "Management report", folder, branchFloor(),
            [](store::Database& db, Session& s, Progress& p) {
                s.BRANCH = kBranch;
                auto run = reports::runManagementReport(db, s, p);
                return std::pair{std::move(run.pages), run.failures};
            },
            [](bench::plain::Db& db, const Session& s) {
                return bench::plain::managementReport(db, branchSession(s), plainConfig(db));
            });
        reportFigures(state, "Management report", round);
    }
}

void BM_AbcList(benchmark::State& state) {
    const auto folder = makeBook(loanCount());
    auto floor = bookFloor({{&kClients, kClientByBranch}, {&kLoans, kLoanByClient}, {&kLedger, kLedgerByClient},
                            {&kCharges, kChargeByClient}, {&kSchedule, kScheduleByClient}});
    for (auto _ : state) {
        const auto round = race(
            "ABC list", folder, floor,
            [](store::Database& db, Session& s, Progress& p) {
                auto run = reports::runAbcList(db, s, p);
                return std::pair{std::move(run.pages), run.failures};
            },
            [](bench::plain::Db& db, const Session& s) {
                return bench::plain::abcList(db, s, plainConfig(db));
            });
        reportFigures(state, "ABC list", round);
    }
}

// The reports that correct the book, with a counter posting beside them on a copy of the book
// where every loan's repaid total is out by a rand (the ABC list re-totals each loan) and the
// cash-sale clients' loans carry interest again (the management report zeroes it): the longest
// time a batch of corrections held the writer lock and the longest wait of a posting.
void BM_CorrectionsBesidePostings(benchmark::State& state) {
    const auto book = makeBook(loanCount());
    for (auto _ : state) {
        const auto abc = besidePostings(book, "UPDATE LOANS SET AMOUNT_REPAID = AMOUNT_REPAID + 1",
                                        [](store::Database& db, Session& s, Progress& p) {
                                            auto run = reports::runAbcList(db, s, p);
                                            benchmark::DoNotOptimize(run);
                                        });
        printBeside(state, "ABC list", abc);
        const auto management = besidePostings(
            book,
            "UPDATE LOANS SET INTEREST_AMOUNT = 25 WHERE CLIENT_ID IN "
            "(SELECT CLIENT_ID FROM CLIENT WHERE SURNAME = 'CASH SALE')",
            [](store::Database& db, Session& s, Progress& p) {
                s.BRANCH = kBranch;
                auto run = reports::runManagementReport(db, s, p);
                benchmark::DoNotOptimize(run);
            });
        printBeside(state, "Management report", management);
    }
}

// The postings of a counter beside a report: each lands a payment row and its loan's total in
// one frame, on the loans in turn, with a short pause between postings; `made` counts them.
[[noreturn]] void postBeside(const fs::path& folder, std::atomic<long>& made) {
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
    if (!db) _exit(2);
    store::File<rec::LOANS> loans(*db);
    store::File<rec::TRANSACT> tra(*db);
    for (long n = 0;; ++n) {
        if (!loans.next() && !(loans.setFileOrder() && loans.next())) _exit(3);
        const std::int64_t row = loans.rowId();
        store::Transaction frame(*db);
        if (!frame.ok() || !loans.reget(row)) continue;
        tra.clear();
        tra.rec.CLIENT_ID = loans.rec.CLIENT_ID;
        tra.rec.LOAN_NO = loans.rec.LOAN_NO;
        tra.rec.LOAN_TYPE = loans.rec.LOAN_TYPE;
        tra.rec.TYPE = "Payment";
        tra.rec.ZDATE = kToday;
        tra.rec.CREDIT = 10;
        tra.rec.ZUNIQUE = "W" + std::to_string(n);
        loans.rec.AMOUNT_REPAID += 10;
        if (tra.add() && loans.put() && frame.commit()) made.fetch_add(1);
        usleep(2000);
    }
}

// How far the write-ahead log grows while the audit trail reads the whole book (one read
// snapshot) and a counter posts beside it, on a copy of the book: the -wal file's size is
// sampled every 5 ms while the report runs.
void BM_WalBesidePostings(benchmark::State& state) {
    const auto book = makeBook(loanCount());
    for (auto _ : state) {
        const fs::path folder = copyOfBook(book, "");
        const fs::path wal = folder / "tova-data.db-wal";
        auto* made = static_cast<std::atomic<long>*>(
            mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (made) std::atomic<long>(0);
        const pid_t poster = fork();
        if (poster == 0) postBeside(folder, *made);
        std::atomic<bool> running{true};
        std::uintmax_t largest = 0;
        std::thread sampler([&] {
            while (running) {
                std::error_code ec;
                const auto size = fs::file_size(wal, ec);
                if (!ec) largest = std::max(largest, size);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        auto d = domain(folder, bench::outputPath("Audit trail beside postings", "store"),
                        [](store::Database& db, Session& s, Progress& p) { return reports::runAuditTrail(db, s, p).pages; });
        running = false;
        sampler.join();
        kill(poster, SIGKILL);
        waitpid(poster, nullptr, 0);
        std::printf("%-28s %7d loans  report %9.1f ms  postings beside %6ld  largest -wal %8.1f MB\n",
                    "Audit trail beside postings", loanCount(), d.ms, made->load(),
                    static_cast<double>(largest) / (1024.0 * 1024.0));
        std::fflush(stdout);
        state.counters["wal_max_MB"] = static_cast<double>(largest) / (1024.0 * 1024.0);
        state.counters["postings"] = static_cast<double>(made->load());
        munmap(made, sizeof(std::atomic<long>));
        fs::remove_all(folder);
    }
}

}  // namespace

BENCHMARK(BM_AuditTrail)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterestInsurance)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagementReport)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbcList)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrectionsBesidePostings)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalBesidePostings)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
