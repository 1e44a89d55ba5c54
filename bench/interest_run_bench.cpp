// The monthly interest run over the generated book (report_book.h) at 10,000 and 100,000 loans,
// against a plain program doing the same reads and writes with prepared SQLite statements under
// the store's connection settings: each loan of the book, its client, its statement charges and
// its payments read, the "Insure" rows of the loans made after 31/07/2017 cleared to 0.00 as the
// run does, the month's "Int" rows added and the loan written back, in frames of 200 loans.
// Every loan is charged from the 16th of last month to the run date, its client marked for
// interest, so both sides charge every live loan.
//
// Each side runs in a process of its own on a fresh copy of the book, with a posting station
// beside it (another connection adding one payment row in a frame of its own every 10 ms); the
// page checks that follow the openings end before the timing starts. Prints both times, the
// ratio, each side's peak memory, the longest writer-lock hold of the run and the longest wait of
// a posting, the processor time and the read and write calls of the run's own thread, and the
// statement charges by type after the run (they must be the same on both sides).
//   build/bench/bench/bench_interest_run_bench
#include <atomic>
#include <thread>

#include "accounts/interest_run.h"
#include "accounts/loan_account.h"
#include "dictionary/money.h"
#include "process_usage.h"
#include "posting_beside.h"
#include "report_book.h"
#include "store/sqlite_backend.h"

namespace {

using namespace tova;
using namespace tova::bench::book;
using tova::bench::bindAll;
using tova::bench::readAll;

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

// A fresh copy of the book, set for the run: every client marked for interest, every loan at a
// rate and last charged on the 16th of last month (or on its own date when later).
fs::path freshCopy(int loans) {
    const fs::path book = makeBook(loans);
    const fs::path copy = fs::temp_directory_path() / ("tova-bench-interest-run-" + std::to_string(loans));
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

// The statement charges by type, "type rows" each, with the "Insure" rows holding 0.00:
// what each side wrote, to compare.
std::string chargeRows(const fs::path& folder) {
    sqlite3* db = openPlain(folder);
    sqlite3_stmt* s = prepare(db, "SELECT TYPE || CASE WHEN TYPE='Insure' AND DEBIT=0 THEN ' 0.00' ELSE '' END, count(*) "
                                  "FROM CSTAT GROUP BY 1 ORDER BY 1");
    std::string text;
    while (sqlite3_step(s) == SQLITE_ROW)
        text += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + " " +
                std::to_string(sqlite3_column_int64(s, 1)) + ", ";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return text;
}

Figures storeRun(int loans, std::string& charges) {
    const fs::path folder = freshCopy(loans);
    Figures f = isolatedFigures([&] {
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
    charges = chargeRows(folder);
    return f;
}

// The plain program: the same walk, reads and writes with prepared statements.
class PlainRun {
public:
    explicit PlainRun(const fs::path& folder) : db_(openPlain(folder)) {
        // The store's connection settings (journal, sync, page cache): both sides under one cache.
        for (const char* pragma : store::SqliteBackend::kConnectionPragmas)
            sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
        // Waits for the posting station's frame as the store's frames do (10 seconds).
        sqlite3_busy_timeout(db_, 10000);
        using tova::bench::columns;
        loans_ = prepare(db_, "SELECT _rid," + columns(rec::LOANS::def()) + " FROM LOANS WHERE _rid>?1 ORDER BY _rid LIMIT " +
                                  std::to_string(kLoansPerFrame));
        loan_ = prepare(db_, "SELECT " + columns(rec::LOANS::def()) + " FROM LOANS WHERE _rid=?1");
        client_ = prepare(db_, "SELECT " + columns(rec::CLIENT::def()) + " FROM CLIENT WHERE CLIENT_ID=?1 LIMIT 1");
        charges_ = prepare(db_, "SELECT _rid," + columns(rec::CSTAT::def()) +
                                    " FROM CSTAT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY ZDATE,_rid");
        payments_ = prepare(db_, "SELECT " + columns(rec::TRANSACT::def()) +
                                     " FROM TRANSACT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY ZDATE,_rid");
        std::string marks;
        for (std::size_t i = 0; i < rec::CSTAT::def().fields.size(); ++i) marks += i ? ",?" : "?";
        addCharge_ = prepare(db_, "INSERT INTO CSTAT(" + columns(rec::CSTAT::def()) + ") VALUES(" + marks + ")");
        std::string set;
        const auto& fields = rec::LOANS::def().fields;
        for (std::size_t i = 0; i < fields.size(); ++i)
            set += (i ? ",\"" : "\"") + fields[i].name + "\"=?" + std::to_string(i + 1);
        putLoan_ = prepare(db_, "UPDATE LOANS SET " + set + ",_ver=_ver+1 WHERE _rid=?" +
                                    std::to_string(fields.size() + 1));
        clearInsure_ = prepare(db_, "UPDATE CSTAT SET DEBIT=0,_ver=_ver+1 WHERE _rid=?1");
    }
    ~PlainRun() {
        for (auto* s : {loans_, loan_, client_, charges_, payments_, addCharge_, putLoan_, clearInsure_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    // Returns the longest frame in milliseconds. The loans are read a page of a frame at a
    // time inside that frame (a statement held open across frames would pin an old snapshot
    // and could not write after the posting station's commits).
    double run() {
        double longest = 0;
        std::int64_t last = 0;
        std::vector<std::int64_t> page;
        rec::LOANS walked;
        for (;;) {
            sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const auto since = Clock::now();
            page.clear();
            sqlite3_bind_int64(loans_, 1, last);
            while (sqlite3_step(loans_) == SQLITE_ROW) {
                page.push_back(sqlite3_column_int64(loans_, 0));
                readAll(loans_, rec::LOANS::def(), &walked, 1);
            }
            sqlite3_reset(loans_);
            for (auto rid : page) chargeLoan(rid);
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            longest = std::max(longest, millis(since, Clock::now()));
            if (page.empty()) break;
            last = page.back();
        }
        return longest;
    }

private:
    void bindLoan(sqlite3_stmt* s, const rec::LOANS& l) {
        sqlite3_bind_text(s, 1, l.CLIENT_ID.str().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, l.LOAN_NO);
        sqlite3_bind_text(s, 3, l.LOAN_TYPE.str().c_str(), -1, SQLITE_TRANSIENT);
    }

    // The loan re-read in its frame, its client, charges and payments read, the month's
    // insurance and interest added, the loan written back.
    void chargeLoan(std::int64_t rid) {
        rec::LOANS l;
        sqlite3_bind_int64(loan_, 1, rid);
        const bool found = sqlite3_step(loan_) == SQLITE_ROW;
        if (found) readAll(loan_, rec::LOANS::def(), &l, 0);
        sqlite3_reset(loan_);
        if (!found) return;

        // The charges; a loan made after 31/07/2017 carries no credit-life insurance: its
        // "Insure" rows are cleared to 0.00 (whether or not the loan is charged).
        const bool funeral = l.LOAN_DATE > dayNumber(2017, 7, 31);
        double insured = l.INS1602, charged = 0, paid = 0;
        rec::CSTAT ch;
        bindLoan(charges_, l);
        while (sqlite3_step(charges_) == SQLITE_ROW) {
            readAll(charges_, rec::CSTAT::def(), &ch, 1);
            if (funeral && ch.TYPE == "Insure") {
                if (ch.DEBIT != 0) cleared_.push_back(sqlite3_column_int64(charges_, 0));
                continue;
            }
            charged += ch.DEBIT;
            if (ch.TYPE == "Insure") insured += ch.DEBIT;
        }
        sqlite3_reset(charges_);
        for (auto id : cleared_) {
            sqlite3_bind_int64(clearInsure_, 1, id);
            sqlite3_step(clearInsure_);
            sqlite3_reset(clearInsure_);
        }
        cleared_.clear();
        if (!accounts::liveForInterest(l)) return;
        rec::CLIENT c;
        sqlite3_bind_text(client_, 1, l.CLIENT_ID.str().c_str(), -1, SQLITE_TRANSIENT);
        const bool haveClient = sqlite3_step(client_) == SQLITE_ROW;
        if (haveClient) readAll(client_, rec::CLIENT::def(), &c, 0);
        sqlite3_reset(client_);
        if (!haveClient || c.CALC_INT == 0) return;
        std::vector<std::pair<DayNumber, double>> payments;
        rec::TRANSACT t;
        bindLoan(payments_, l);
        while (sqlite3_step(payments_) == SQLITE_ROW) {
            readAll(payments_, rec::TRANSACT::def(), &t, 0);
            if (accounts::paymentCounts(t)) payments.push_back({t.ZDATE, t.CREDIT}), paid += t.CREDIT;
        }
        sqlite3_reset(payments_);
        const double balance = l.LOAN_GRANTED + l.INSURANCE_AMOUNT + l.INTEREST_AMOUNT - paid + charged;
        if (balance <= 0 || l.INTCALCDATE >= kRunDate) return;

        // Day by day from the last charge to the run date, billing on the 16th and the run date.
        const int term = static_cast<int>(l.WRITEOFF_AMOUNT);
        double principal = l.LOAN_GRANTED, accrued = 0;
        for (const auto& p : payments)
            if (p.first <= l.INTCALCDATE) principal -= p.second;
        auto pay = payments.begin();
        while (pay != payments.end() && pay->first <= l.INTCALCDATE) ++pay;
        for (DayNumber d = l.INTCALCDATE + 1; d <= kRunDate; ++d) {
            for (; pay != payments.end() && pay->first == d; ++pay) principal -= pay->second;
            if (principal > 0) accrued += roundCents(principal * l.INTEREST_RATE / 365 / 100);
            if (d != kRunDate && dayOf(d) != 16) continue;
            if (dayOf(d) == 16 && !funeral && term > 0 && l.INSURANCE_AMOUNT > insured) {
                const double i = std::min(l.INSURANCE_AMOUNT - insured, roundCents(l.INSURANCE_AMOUNT / term));
                add(l, d, "Insure", i);
                insured += i;
                l.INSCALC = roundCents(l.INSCALC + i);
                principal += i;
                l.REMTERM = static_cast<std::int16_t>(std::max(l.REMTERM - 1, 0));
            }
            if (accrued > 0) {
                add(l, d, "Int", accrued);
                l.INTCALC = roundCents(l.INTCALC + accrued);
            }
            accrued = 0;
        }
        l.INTCALCDATE = kRunDate;
        bindAll(putLoan_, rec::LOANS::def(), &l);
        sqlite3_bind_int64(putLoan_, static_cast<int>(rec::LOANS::def().fields.size() + 1), rid);
        sqlite3_step(putLoan_);
        sqlite3_reset(putLoan_);
    }

    void add(const rec::LOANS& l, DayNumber d, const char* type, double amount) {
        rec::CSTAT c;
        rec::CSTAT::def().clear(&c);
        c.CLIENT_ID = l.CLIENT_ID;
        c.LOAN_NO = l.LOAN_NO;
        c.LOAN_TYPE = l.LOAN_TYPE;
        c.ZDATE = d;
        c.TYPE = type;
        c.DEBIT = amount;
        c.BRANCH_ID = "001";
        c.ZUNIQUE = std::to_string(++stamp_);
        c.X_DATE = kToday;
        c.X_ID = "bench";
        bindAll(addCharge_, rec::CSTAT::def(), &c);
        sqlite3_step(addCharge_);
        sqlite3_reset(addCharge_);
    }

    sqlite3* db_;
    sqlite3_stmt *loans_, *loan_, *client_, *charges_, *payments_, *addCharge_, *putLoan_, *clearInsure_;
    long long stamp_ = 20240415000000;
    std::vector<std::int64_t> cleared_;
};

Figures plainRun(int loans, std::string& charges) {
    const fs::path folder = freshCopy(loans);
    Figures f = isolatedFigures([&] {
        PostingBeside station(folder);
        PlainRun plain(folder);
        const double cpu = bench::threadProcessorMs();
        const auto io = bench::threadIoCalls();
        auto a = Clock::now();
        Figures out;
        out.holdMs = plain.run();
        out.ms = millis(a, Clock::now());
        out.cpuMs = bench::threadProcessorMs() - cpu;
        out.reads = bench::threadIoCalls().first - io.first;
        out.writes = bench::threadIoCalls().second - io.second;
        out.waitMs = station.stop();
        return out;
    });
    charges = chargeRows(folder);
    return f;
}

void BM_MonthlyInterestRun(benchmark::State& state) {
    const int loans = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string storeCharges, plainCharges;
        const Figures d = storeRun(loans, storeCharges);
        const Figures p = plainRun(loans, plainCharges);
        std::printf("interest run %7d loans  store %9.1f ms  plain %9.1f ms  ratio %5.2f  peak %6.1f MB (plain %6.1f MB)"
                    "  longest hold %6.1f ms (plain %6.1f ms)  longest posting wait %6.1f ms (plain %6.1f ms)"
                    "  processor %8.1f ms (plain %8.1f ms)  read calls %.0f (plain %.0f)  write calls %.0f (plain %.0f)\n"
                    "  charges after: %s%s\n",
                    loans, d.ms, p.ms, p.ms > 0 ? d.ms / p.ms : 0, d.peakMb, p.peakMb, d.holdMs, p.holdMs, d.waitMs,
                    p.waitMs, d.cpuMs, p.cpuMs, d.reads, p.reads, d.writes, p.writes, storeCharges.c_str(),
                    storeCharges == plainCharges ? "the same on both sides" : ("plain: " + plainCharges).c_str());
        std::fflush(stdout);
        state.counters["store_ms"] = d.ms;
        state.counters["plain_ms"] = p.ms;
        state.counters["ratio"] = p.ms > 0 ? d.ms / p.ms : 0;
        state.counters["peak_MB"] = d.peakMb;
        state.counters["plain_peak_MB"] = p.peakMb;
        state.counters["hold_ms"] = d.holdMs;
        state.counters["posting_wait_ms"] = d.waitMs;
    }
}

}  // namespace

BENCHMARK(BM_MonthlyInterestRun)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
