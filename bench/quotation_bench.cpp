// Times the loan arithmetic: generating a quotation with its schedule for every term from 1
// to 36 months (monthly and weekly earners), and creating the repayment schedules of
// 10,000 issued loans, each in its own store transaction. Prints the figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "core/session.h"
#include "dictionary/records.h"
#include "origination/quotation_calculator.h"
#include "origination/schedule_creation.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace {

using namespace tova;
using namespace tova::origination;
namespace fs = std::filesystem;

// Built once, on the first call. The quotation runs look days up in it and the loan data writes
// the same days as HOLIDAY rows, so both benchmarks skip the same dates.
const std::set<DayNumber>& holidayDays() {
    static const std::set<DayNumber> days = {
        dayNumber(2025, 3, 21), dayNumber(2025, 4, 18), dayNumber(2025, 4, 21), dayNumber(2025, 4, 28),
        dayNumber(2025, 5, 1),  dayNumber(2025, 6, 16), dayNumber(2025, 8, 9),  dayNumber(2025, 9, 24),
        dayNumber(2025, 12, 16), dayNumber(2025, 12, 25), dayNumber(2025, 12, 26), dayNumber(2026, 1, 1)};
    return days;
}

// The same sample purchase for every term: 5750 less the 750 deposit leaves the 5000 loan. Only
// the optional insurance grows with the term, at 2% of the loan a month, so 12 months give 1200.
Quotation quotation(int term, const char* frequency) {
    Quotation q;
    q.DATE = dayNumber(2025, 3, 10);
    q.FREQUENCY = frequency;
    q.rates(7);
    q.firstRepaymentDate(std::string(frequency) == "Monthly" ? 28 : 5);
    q.PURCHASE = 5750;
    q.CASHDEP = 750;
    q.HAND_FEE = 115;
    q.LOAN_AMOUNT = 5000;
    q.INIT_FEE = 500;
    q.TERM = term;
    q.OPT_INS = 5000 * 0.02 * term;
    q.RECALC_PAY = 1;
    return q;
}

// The term comes from the benchmark's range argument. Each iteration fills a fresh quotation,
// since generate() writes its results into it, so the timing includes that filling as well as the
// schedule.
void BM_Quotation(benchmark::State& state, const char* frequency) {
    const int term = static_cast<int>(state.range(0));
    HolidayLookup holidays = [](DayNumber d) { return holidayDays().count(d) > 0; };
    ScriptedPrompter prompter;
    double instalment = 0;
    for (auto _ : state) {
        Quotation q = quotation(term, frequency);
        q.generate(15, holidays, prompter);
        instalment = q.PAY_MONTHLY;
        benchmark::DoNotOptimize(q.rows.data());
    }
    // Every iteration has the same input, so the last instalment stands for the run and shows
    // whether a change altered the arithmetic.
    state.counters["instalment"] = instalment;
}
BENCHMARK_CAPTURE(BM_Quotation, monthly, "Monthly")->DenseRange(1, 36)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Quotation, weekly, "Weekly")->DenseRange(1, 36)->Unit(benchmark::kMicrosecond);

// 10,000 loans; TOVA_BENCH_LOANS sets another number for a quick look.
const int kLoans = std::getenv("TOVA_BENCH_LOANS") ? std::atoi(std::getenv("TOVA_BENCH_LOANS")) : 10000;

// Three digits of branch and seven of client: 42 gives 0010000042. The timed loop calls this again
// to find the loans stored under these numbers.
std::string clientId(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "001%07d", i);
    return buf;
}

// 10,000 issued loans of 500 clients (terms 1 to 36, the three frequencies) and no schedules.
std::unique_ptr<store::Database> loansWithoutSchedules(const fs::path& folder) {
    // CreateNew must start from an empty folder, even when an earlier run stopped before its own
    // removal.
    fs::remove_all(folder);
    fs::create_directories(folder);
    store::Status st;
    auto db = store::Database::open(folder, "bench-owner-password", store::Database::Mode::CreateNew, st);
    if (!db) return db;
    // One transaction holds all the rows, so the setup pays for a single commit. It is declared
    // after `db`, so on an early return it ends while the database is still open.
    store::Transaction frame(*db);
    store::File<rec::HOLIDAY> holidays(*db);
    for (DayNumber d : holidayDays()) {
        holidays.clear();
        holidays.rec.DATE = d;
        if (!holidays.add()) return nullptr;
    }
    store::File<rec::CLIENT> clients(*db);
    const char* frequencies[] = {"Weekly", "Fortnightly", "Monthly"};
    for (int c = 0; c < 500; ++c) {
        clients.clear();
        clients.rec.CLIENT_ID = clientId(c);
        clients.rec.SALARY_FREQUENCY = frequencies[c % 3];
        // Monthly earners get a day from 1 to 28, which every month has; the others get 1 to 5.
        // Client 29 is monthly and gets day 2.
        clients.rec.SALARY_DAY = static_cast<std::int16_t>(c % 3 == 2 ? 1 + c % 28 : 1 + c % 5);
        if (!clients.addNumbered(rec::CLIENT::Key::BY_NUMBER)) return nullptr;
    }
    store::File<rec::LOANS> loans(*db);
    for (int i = 0; i < kLoans; ++i) {
        loans.clear();
        auto& l = loans.rec;
        int term = 1 + i % 36;
        l.CLIENT_ID = clientId(i % 500);
        // Client and loan number together are unique: i = 1234 is loan 3 of client 234.
        // BM_ScheduleCreation repeats this arithmetic, so the two must change together.
        l.LOAN_NO = static_cast<std::int16_t>(1 + i / 500);
        l.LOAN_TYPE = "Short Term";
        l.LOAN_DATE = dayNumber(2025, 1, 6) + i % 300;
        // This field carries the loan's term.
        l.WRITEOFF_AMOUNT = term;
        l.LOAN_GRANTED = 1000 + (i % 40) * 250;
        l.INTEREST_RATE = 25.4;
        l.INIT_FEE = 100 + (i % 40) * 20;
        l.HAND_FEE = 100;
        l.MTH_FEE = 55 * term;
        // 15% on the monthly fees, the initiation fee and the handling fee of 100; for i = 0 that
        // is 0.15 * 255 = 38.25.
        l.VAT = 0.15 * (55 * term + l.INIT_FEE + 100);
        l.OPT_INS = l.LOAN_GRANTED * 0.02 * term;
        // Goes by the client, not by i, to agree with the client's SALARY_FREQUENCY: loan 500
        // belongs to client 0, who is weekly, while 500 % 3 would pick monthly.
        l.PAYMENT_FREQUENCY = frequencies[(i % 500) % 3];
        if (!loans.add()) return nullptr;
    }
    if (!frame.commit()) return nullptr;
    return db;
}

// Only the schedule creation is timed; building the loans and removing them happen while the clock
// is paused.
void BM_ScheduleCreation(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / "tova-bench-schedules";
    for (auto _ : state) {
        state.PauseTiming();
        auto db = loansWithoutSchedules(folder);
        if (!db) {
            state.SkipWithError("the loans could not be made");
            return;
        }
        Session session;
        session.BRANCH_ID = "0010";
        session.LOAN_TYPE = "Short Term";
        ScriptedPrompter prompter;
        int created = 0;
        state.ResumeTiming();
        for (int i = 0; i < kLoans; ++i) {
            session.CLIENT_ID = clientId(i % 500);
            session.LOAN_NO = 1 + i / 500;
            const auto made = Create_Loan_Schedule(*db, session, prompter);
            // Other outcomes are not counted, so a "created" figure below the number of loans
            // shows that some got no new schedule.
            if (made && made.value() == ScheduleCreation::Created) ++created;
        }
        state.PauseTiming();
        state.counters["created"] = created;
        // Closes the database before its folder is deleted.
        db.reset();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    // Makes the reported rate loans per second rather than whole passes.
    state.SetItemsProcessed(state.iterations() * kLoans);
}
// One pass already covers every loan, and another would have to rebuild the whole data set first.
BENCHMARK(BM_ScheduleCreation)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
