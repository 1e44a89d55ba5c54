// One payment posting on a loan of 36 instalments, 300 times, against a plain program doing the
// same reads and writes with SQLite calls alone (plain_payment_posting.h: the loan, the
// configuration, the schedule, the funeral policy, the stamp checks, the paid copy, the client,
// the bureau log-in, the two bureau rows and the ledger row, in one transaction entered through
// the writer queue, then the four entries of Money.ini), each on a working folder of its own
// with the clock and the stamps fixed, so that both leave the same rows; the floor is a synced
// commit of one changed row per posting. And "Update Transact file" over 100,000 loans against
// its plain reads and writes. Prints the ratios, the postings' p99, their processor time, their
// read and write calls and whether both sides left the same data. With the sitting's data server
// (TOVA_BENCH_SERVER, server_race.h) the store's postings are made there too, each posting's
// waits counted, the data left compared with the embedded store's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench_support.h"
#include "data_check.h"
#include "plain_payment_posting.h"
#include "process_usage.h"
#include "server_race.h"
#include "accounts/loan_account.h"
#include "accounts/payment_posting.h"
#include "accounts/transact_file_update.h"
#include "dictionary/records.h"
#include "plain_sqlite.h"
#include "platform/profile_file.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "store/database.h"
#include "store/file.h"
#include "store/sqlite_backend.h"

namespace {

using namespace tova;
using namespace tova::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPostings = 300;
const char* kPassword = "bench-owner-password";

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

fs::path freshFolder(const char* name) {
    fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::unique_ptr<store::Database> loanStore(const fs::path& folder) {
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
    (void)db->createAll();
    store::Transaction frame(*db);
    store::File<rec::CONFIG> config(*db);
    config.rec.VATRATE = 15;
    config.rec.BRANCH_ID = "0010";
    (void)config.add();
    store::File<rec::CLIENT> client(*db);
    client.rec.NUMBER = 1;
    client.rec.CLIENT_ID = "ABC0000123";
    client.rec.SURNAME = "Mokoena";
    (void)client.add();
    store::File<rec::LOANS> loans(*db);
    auto& l = loans.rec;
    l.CLIENT_ID = "ABC0000123";
    l.LOAN_NO = 1;
    l.LOAN_TYPE = "Short Term";
    l.LOAN_DATE = 80000;
    l.WRITEOFF_AMOUNT = 36;
    l.LOAN_GRANTED = 36000;
    l.INTEREST_AMOUNT = 9000;
    l.INTEREST_RATE = 25.4;
    (void)loans.add();
    store::File<rec::SCHEDULE> schedule(*db);
    for (int i = 0; i < 36; ++i) {
        schedule.clear();
        schedule.rec.CLIENT_ID = "ABC0000123";
        schedule.rec.LOAN_NO = 1;
        schedule.rec.LOAN_TYPE = "Short Term";
        schedule.rec.ZDATE = 80030 + 30 * i;
        schedule.rec.AMOUNT = 1250;
        (void)schedule.add();
    }
    (void)frame.commit();
    return db;
}

struct Posting {
    std::vector<double> each;  // seconds per posting
    double total = 0;
    double cpu = 0;            // processor seconds of the postings
    double reads = 0, writes = 0;   // read and write calls of the postings
};

double p99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1))];
}

void step(sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
}

// One posting timed: its time, processor time and read and write calls added to `r`.
template <class Post>
void timed(Posting& r, Post post) {
    const double cpu = bench::threadProcessorMs() / 1e3;
    const auto io = bench::threadIoCalls();
    auto a = Clock::now();
    post();
    auto b = Clock::now();
    r.cpu += bench::threadProcessorMs() / 1e3 - cpu;
    r.reads += bench::threadIoCalls().first - io.first;
    r.writes += bench::threadIoCalls().second - io.second;
    r.each.push_back(seconds(a, b));
    r.total += seconds(a, b);
}

// The postings' session: the counter's branch and date, the clock and the stamps fixed so
// that both sides stamp their rows alike.
Session postingSession() {
    Session s;
    s.CLIENT_ID = "ABC0000123";
    s.LOAN_NO = 1;
    s.LOAN_TYPE = "Short Term";
    s.TRAN_BRANCH = "0010";
    s.END_DATE = 80100;
    s.fixedToday = 80100;
    s.fixedClock = clockCount(9, 0, 0);
    s.stamps = std::make_shared<ZuniqueGenerator>([] { return std::pair<DayNumber, ClockCount>(80100, clockCount(9, 0, 0)); });
    return s;
}

// The postings through the store on `db`, the form's Money.ini in `folder`; each posting's part
// handed to `time` (the timing of the embedded run, or of a run on a data server).
template <class Time>
void postAll(store::Database& db, const fs::path& folder, Time time) {
    Session session = postingSession();
    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    ProfileFile money(folder / "Money.ini");
    accounts::PaymentServices sv{db, session, prompter, output, money, ""};
    accounts::LoanFigures figures;
    rec::LOANS loan;
    (void)accounts::retotalLoan(db, session, prompter, session.CLIENT_ID, 1, "Short Term", loan, figures);
    for (int i = 0; i < kPostings; ++i) {
        accounts::PaymentDraft d = accounts::openPayment(db, session, figures, money);
        d.row.CREDIT = 10;
        time([&] {
            if (!accounts::acceptPayment(sv, d).isDone())
                std::fprintf(stderr, "store: not posted\n");
        });
        figures.amountLeft -= 1000;
        figures.settlement -= 1000;
    }
}

Posting runStorePostings(const fs::path& folder) {
    Posting r;
    auto db = loanStore(folder);
    postAll(*db, folder, [&](auto post) { timed(r, post); });
    return r;
}

const std::vector<std::string> kPostedTables{"LOANS", "SCHEDULE", "UNITY", "TRANSACT", "PAID", "CLIENT", "C5NLR_BB", "C5REG_PA"};

// The postings through the store on the sitting's data server, three ways (server_race.h), each
// on a fresh copy of the loan; the data each left (brought back) and its Money.ini compared with
// the embedded store's (in `storeFolder`).
bench::server::Round postingsOnServer(const store::ServerLogin& login, const fs::path& storeFolder) {
    const std::string source = "tova_bench_payments";
    const fs::path start = freshFolder("tova-bench-payments-server");
    (void)loanStore(start);
    bench::server::copyToServer(login, source, start, kPassword);
    fs::remove_all(start);
    std::vector<const dict::FileDef*> files;
    for (const auto* f : store::storeFiles())
        if (std::find(kPostedTables.begin(), kPostedTables.end(), f->label) != kPostedTables.end()) files.push_back(f);
    return bench::server::race(
        "payment posting", login, source,
        [&](const store::ServerLogin& copy, bench::server::Way way, const fs::path& out) {
            const fs::path work = freshFolder(("tova-bench-payments-" + std::string(bench::server::wayName(way))).c_str());
            auto t = bench::server::run(copy, way, [&](const store::ServerLogin& reach, auto counted) {
                auto db = bench::server::openRun(reach);
                postAll(*db, work, [&](auto post) {
                    counted(bench::server::trafficOf(*db), [&] {
                        post();
                        return 0;
                    });
                });
                return true;
            });
            bench::server::copyFromServer(copy, out, kPassword, files);
            fs::copy_file(work / "Money.ini", out / "Money.ini");
            fs::remove_all(work);
            return t;
        },
        storeFolder,
        [](const fs::path& embedded, const fs::path& server) {
            auto check = bench::compareTables(embedded, server, kPassword, kPostedTables, false);
            const auto money = bench::compareOutputs(embedded / "Money.ini", server / "Money.ini");
            if (!money.same) check.same = false, check.first = "Money.ini: " + money.text();
            return check;
        });
}

Posting runPlainPostings(const fs::path& folder) {
    { auto db = loanStore(folder); }
    Posting r;
    plain::Db db(folder, kPassword);
    Session session = postingSession();
    ProfileFile money(folder / "Money.ini");
    plain::PaymentPosting posting(db, session, money);
    // What the form opens with, as the store's side has it: the loan's figures before the
    // first posting (no payment yet), the loan's repaid total and status as the form reads
    // them, the row primed as the form primes it.
    plain::Query seen(db, "SELECT AMOUNT_REPAID,STATUS,LOAN_GRANTED,INTEREST_AMOUNT,WRITEOFF_AMOUNT FROM LOANS "
                          "WHERE CLIENT_ID='ABC0000123' AND LOAN_NO=1 AND LOAN_TYPE='Short Term'");
    rec::LOANS loan;
    if (seen.step()) {
        loan.LOAN_GRANTED = seen.d(2);
        loan.INTEREST_AMOUNT = seen.d(3);
        loan.WRITEOFF_AMOUNT = seen.d(4);
        seen.reset();
    }
    accounts::LoanFigures figures = accounts::loanFigures(loan, accounts::LoanRows{});   // no ledger rows yet: no refunds
    for (int i = 0; i < kPostings; ++i) {
        double repaidSeen = 0;
        std::string statusSeen;
        if (seen.step()) {
            repaidSeen = seen.d(0);
            statusSeen = seen.t(1);
            seen.reset();
        }
        rec::TRANSACT t;
        t.ZDATE = session.END_DATE;
        t.TYPE = "Payment";
        t.SOURCE = "Cash";
        t.ACCOUNT = money.get("HowRepay", "Source", "Petty Cash");
        t.CLIENT_ID = session.CLIENT_ID;
        t.LOAN_NO = 1;
        t.LOAN_TYPE = "Short Term";
        t.CREDIT = 10;
        t.EXPENSE = "0";
        t.BRANCH_ID = session.TRAN_BRANCH.substr(0, 4);
        t.REMARKS = session.CLIENT_ID + " - 1";
        const std::string contractPrint = money.get("Contract", "Print", "1");
        timed(r, [&] { posting.post(t, figures, repaidSeen, statusSeen, contractPrint); });
        figures.amountLeft -= 1000;
        figures.settlement -= 1000;
    }
    return r;
}

// The floor of a posting: a synced commit of one changed row.
double runFloorCommits(const fs::path& folder) {
    { auto db = loanStore(folder); }
    plain::Db db(folder, kPassword);
    plain::Query begin(db, "BEGIN IMMEDIATE"), change(db, "UPDATE LOANS SET _ver=_ver+1 WHERE _rid=1"),
        commit(db, "COMMIT");
    auto a = Clock::now();
    for (int i = 0; i < kPostings; ++i) {
        begin.run();
        change.run();
        commit.run();
    }
    return seconds(a, Clock::now());
}

void BM_PaymentPosting(benchmark::State& state) {
    Posting s, p;
    double floor = 0;
    bench::OutputCheck check;
    std::optional<bench::server::Round> server;
    for (auto _ : state) {
        const auto storeFolder = freshFolder("tova-bench-payments-store");
        const auto plainFolder = freshFolder("tova-bench-payments-plain");
        s = runStorePostings(storeFolder);
        p = runPlainPostings(plainFolder);
        const auto floorFolder = freshFolder("tova-bench-payments-floor");
        floor = runFloorCommits(floorFolder);
        check = bench::compareTables(storeFolder, plainFolder, kPassword,
                                     {"LOANS", "SCHEDULE", "UNITY", "TRANSACT", "PAID", "CLIENT", "C5NLR_BB", "C5REG_PA"});
        const auto money = bench::compareOutputs(storeFolder / "Money.ini", plainFolder / "Money.ini");
        if (!money.same) check.same = false, check.first = "Money.ini: " + money.text();
        if (const auto login = bench::server::sittingServer()) server = postingsOnServer(*login, storeFolder);
        for (const auto& f : {storeFolder, plainFolder, floorFolder}) fs::remove_all(f);
    }
    state.counters["ratio"] = s.total / p.total;
    std::printf("\n%-32s %10s %10s %10s %8s\n", "", "tova s", "plain s", "floor s", "ratio");
    std::printf("%-32s %10.4f %10.4f %10.4f %8.2f\n", "300 postings, 36 instalments", s.total, p.total, floor,
                s.total / p.total);
    std::printf("%-32s %10.5f %10.5f\n", "p99 of one posting", p99(s.each), p99(p.each));
    std::printf("%-32s %10.4f %10.4f %8.2f\n", "processor s of the postings", s.cpu, p.cpu, s.cpu / p.cpu);
    std::printf("%-32s %10.0f %10.0f\n", "read calls", s.reads, p.reads);
    std::printf("%-32s %10.0f %10.0f\n", "write calls", s.writes, p.writes);
    std::printf("postings: %s\n", check.text("data", "rows").c_str());
    if (!check.same) state.SkipWithError(check.text("data", "rows").c_str());
    if (server) {
        std::printf("%s\n", bench::server::line("payment posting", s.total * 1000 / kPostings, *server, "data", "rows",
                                                kPostings)
                                 .c_str());
        if (!server->check.same) state.SkipWithError(("server: " + server->check.text("data", "rows")).c_str());
    }
}
BENCHMARK(BM_PaymentPosting)->Iterations(1)->Unit(benchmark::kSecond);

int loanCount() {
    const char* n = std::getenv("TOVA_BENCH_LOANS");
    return n ? std::atoi(n) : 100000;
}

void addLoans(store::Database& db, int count) {
    store::Transaction frame(db);
    store::File<rec::LOANS> loans(db);
    for (int i = 0; i < count; ++i) {
        loans.clear();
        char id[16];
        std::snprintf(id, sizeof id, "001%07d", i);
        loans.rec.CLIENT_ID = id;
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        loans.rec.LOAN_DATE = 80000;
        loans.rec.LOAN_GRANTED = 1000;
        loans.rec.BRANCH_ID = "0010";
        (void)loans.add();
    }
    (void)frame.commit();
}

double runStoreUtility(int count) {
    auto folder = freshFolder("tova-bench-utility-store");
    double took = 0;
    {
        store::Status st;
        auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
        (void)db->createAll();
        addLoans(*db, count);
        Session session;
        ScriptedPrompter prompter;
        accounts::ActionContext ctx{*db, session, prompter};
        NullProgress progress;
        accounts::TransactUpdateCounts counts;
        auto a = Clock::now();
        (void)accounts::updateTransactFile(ctx, progress, counts);
        took = seconds(a, Clock::now());
    }
    fs::remove_all(folder);
    return took;
}

// The plain utility (on a connection opened as the store opens its own): every loan in key
// order (the columns it needs), its ledger rows looked up, a "Loan" row added in a transaction
// of its own. Its output is not compared with the store's.
double runPlainUtility(int count) {
    auto folder = freshFolder("tova-bench-utility-plain");
    {
        store::Status st;
        auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
        (void)db->createAll();
        addLoans(*db, count);
    }
    PlainStatements p;   // the plain program: the tables made by the store, then only prepared statements
    p.open(folder, kPassword);
    auto* all = p.prepare("SELECT CLIENT_ID,LOAN_NO,LOAN_TYPE,LOAN_GRANTED FROM LOANS ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,_rid");
    auto* rowsOf = p.prepare("SELECT TYPE FROM TRANSACT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 "
                             "ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid");
    auto* add = p.prepare(p.insert(rec::TRANSACT::def()));
    auto a = Clock::now();
    std::vector<rec::LOANS> loans;
    while (sqlite3_step(all) == SQLITE_ROW) {
        rec::LOANS& l = loans.emplace_back();
        l.CLIENT_ID = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        l.LOAN_NO = static_cast<std::int16_t>(sqlite3_column_int(all, 1));
        l.LOAN_TYPE = reinterpret_cast<const char*>(sqlite3_column_text(all, 2));
        l.LOAN_GRANTED = sqlite3_column_double(all, 3);
    }
    int i = 0;
    for (const auto& x : loans) {
        const std::string id(x.CLIENT_ID.view());
        sqlite3_bind_text(rowsOf, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(rowsOf, 2, x.LOAN_NO);
        sqlite3_bind_text(rowsOf, 3, "Short Term", -1, SQLITE_STATIC);
        step(rowsOf);
        rec::TRANSACT t{};
        t.CLIENT_ID = x.CLIENT_ID.view();
        t.LOAN_NO = x.LOAN_NO;
        t.LOAN_TYPE = x.LOAN_TYPE.view();
        t.TYPE = "Loan";
        t.DEBIT = x.LOAN_GRANTED;
        t.BRANCH_ID = "0010";
        t.ZUNIQUE = "80100" + std::to_string(++i);
        sqlite3_exec(p.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bindAll(add, rec::TRANSACT::def(), &t);
        step(add);
        sqlite3_exec(p.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    const double took = seconds(a, Clock::now());
    for (auto* s : {all, rowsOf, add}) sqlite3_finalize(s);
    sqlite3_close(p.db);
    fs::remove_all(folder);
    return took;
}

void BM_UpdateTransactFile(benchmark::State& state) {
    const int count = loanCount();
    double s = 0, p = 0;
    for (auto _ : state) {
        s = runStoreUtility(count);
        p = runPlainUtility(count);
    }
    state.counters["ratio"] = s / p;
    std::printf("\n%-32s %10s %10s %8s\n", "", "tova s", "plain s", "ratio");
    std::printf("%-32s %10.3f %10.3f %8.2f\n", ("Update Transact file, " + std::to_string(count)).c_str(), s, p, s / p);
}
BENCHMARK(BM_UpdateTransactFile)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
