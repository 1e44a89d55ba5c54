// One payment posting on a loan of 36 instalments, against a plain SQLite program doing the
// same reads and writes with prepared statements (the loan, the configuration, the schedule,
// the funeral policy, the stamp checks, the paid copy, the client, the bureau log-in, the two
// bureau rows and the ledger row, in one transaction, then the four entries of Money.ini);
// and "Update Transact file" over 100,000 loans against its plain reads and writes. Prints the
// ratios, the postings' p99, their processor time and their read and write calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench_support.h"
#include "process_usage.h"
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

Posting runStorePostings() {
    auto folder = freshFolder("tova-bench-payments-store");
    Posting r;
    {
        auto db = loanStore(folder);
        Session session;
        session.CLIENT_ID = "ABC0000123";
        session.LOAN_NO = 1;
        session.LOAN_TYPE = "Short Term";
        session.TRAN_BRANCH = "0010";
        session.END_DATE = 80100;
        ScriptedPrompter prompter;
        report::RecordingReportOutput output;
        ProfileFile money(folder / "Money.ini");
        accounts::PaymentServices sv{*db, session, prompter, output, money, ""};
        accounts::LoanFigures figures;
        rec::LOANS loan;
        (void)accounts::retotalLoan(*db, session, prompter, session.CLIENT_ID, 1, "Short Term", loan, figures);
        for (int i = 0; i < kPostings; ++i) {
            accounts::PaymentDraft d = accounts::openPayment(*db, session, figures, money);
            d.row.CREDIT = 10;
            const double cpu = bench::threadProcessorMs() / 1e3;
            const auto io = bench::threadIoCalls();
            auto a = Clock::now();
            (void)accounts::acceptPayment(sv, d);
            auto b = Clock::now();
            r.cpu += bench::threadProcessorMs() / 1e3 - cpu;
            r.reads += bench::threadIoCalls().first - io.first;
            r.writes += bench::threadIoCalls().second - io.second;
            r.each.push_back(seconds(a, b));
            r.total += seconds(a, b);
            figures.amountLeft -= 1000;
            figures.settlement -= 1000;
        }
    }
    fs::remove_all(folder);
    return r;
}

void step(sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
}

Posting runPlainPostings() {
    auto folder = freshFolder("tova-bench-payments-plain");
    { auto db = loanStore(folder); }
    PlainStatements p;   // the plain program: the tables made by the store, then only prepared statements
    p.open(folder, kPassword);
    // The store's connection settings (journal, sync, page cache): both sides under one cache.
    for (const char* pragma : store::SqliteBackend::kConnectionPragmas) p.exec(pragma);
    const auto& ldef = rec::LOANS::def();
    const auto& sdef = rec::SCHEDULE::def();
    auto* getLoan = p.prepare("SELECT _rid,_ver," + columns(ldef) +
                              " FROM LOANS WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3");
    auto* getConfig = p.prepare("SELECT * FROM CONFIG ORDER BY _rid LIMIT 1");
    auto* getSchedule = p.prepare("SELECT _rid,_ver," + columns(sdef) +
                                  " FROM SCHEDULE WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY _rid");
    auto* putLoan = p.prepare(p.update(ldef));
    auto* putSchedule = p.prepare(p.update(sdef));
    auto* getUnity = p.prepare("SELECT * FROM UNITY WHERE CLIENT_ID=?1");
    auto* traUnique = p.prepare("SELECT _rid FROM TRANSACT WHERE BRANCH_ID=?1 AND ZUNIQUE=?2");
    auto* paiUnique = p.prepare("SELECT _rid FROM PAID WHERE BRANCH_ID=?1 AND ZUNIQUE=?2");
    auto* addPaid = p.prepare(p.insert(rec::PAID::def()));
    auto* getClient = p.prepare("SELECT * FROM CLIENT WHERE CLIENT_ID=?1 ORDER BY _rid LIMIT 1");
    auto* getMlcb = p.prepare("SELECT * FROM MLCB ORDER BY _rid LIMIT 1");
    auto* addAccount = p.prepare(p.insert(rec::C5NLR_BB::def()));
    auto* addReg = p.prepare(p.insert(rec::C5REG_PA::def()));
    auto* addTra = p.prepare(p.insert(rec::TRANSACT::def()));

    // The posting's own settings file, written after each commit as the store's posting does.
    ProfileFile money(folder / "Money.ini");
    Posting r;
    rec::LOANS loan{};
    std::vector<rec::SCHEDULE> rows(36);
    std::vector<std::int64_t> rids(36), vers(36);
    for (int i = 0; i < kPostings; ++i) {
        const double cpu = bench::threadProcessorMs() / 1e3;
        const auto io = bench::threadIoCalls();
        auto a = Clock::now();
        sqlite3_exec(p.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(getLoan, 1, "ABC0000123", -1, SQLITE_STATIC);
        sqlite3_bind_int(getLoan, 2, 1);
        sqlite3_bind_text(getLoan, 3, "Short Term", -1, SQLITE_STATIC);
        std::int64_t loanRid = 0, loanVer = 0;
        if (sqlite3_step(getLoan) == SQLITE_ROW) {
            loanRid = sqlite3_column_int64(getLoan, 0);
            loanVer = sqlite3_column_int64(getLoan, 1);
            readAll(getLoan, ldef, &loan, 2);
        }
        sqlite3_reset(getLoan);
        step(getConfig);
        sqlite3_bind_text(getSchedule, 1, "ABC0000123", -1, SQLITE_STATIC);
        sqlite3_bind_int(getSchedule, 2, 1);
        sqlite3_bind_text(getSchedule, 3, "Short Term", -1, SQLITE_STATIC);
        std::size_t n = 0;
        while (sqlite3_step(getSchedule) == SQLITE_ROW && n < rows.size()) {
            rids[n] = sqlite3_column_int64(getSchedule, 0);
            vers[n] = sqlite3_column_int64(getSchedule, 1);
            readAll(getSchedule, sdef, &rows[n], 2);
            ++n;
        }
        sqlite3_reset(getSchedule);
        loan.AMOUNT_REPAID += 10;
        bindAll(putLoan, ldef, &loan);
        sqlite3_bind_int64(putLoan, static_cast<int>(ldef.fields.size() + 1), loanRid);
        sqlite3_bind_int64(putLoan, static_cast<int>(ldef.fields.size() + 2), loanVer);
        step(putLoan);
        sqlite3_bind_text(getUnity, 1, "ABC0000123", -1, SQLITE_STATIC);
        step(getUnity);
        for (std::size_t k = 0; k < n; ++k) {
            if (rows[k].RECEIVED >= rows[k].AMOUNT) continue;
            rows[k].RECEIVED += 10;
            bindAll(putSchedule, sdef, &rows[k]);
            sqlite3_bind_int64(putSchedule, static_cast<int>(sdef.fields.size() + 1), rids[k]);
            sqlite3_bind_int64(putSchedule, static_cast<int>(sdef.fields.size() + 2), vers[k]);
            step(putSchedule);
            break;
        }
        rec::TRANSACT t{};
        t.CLIENT_ID = "ABC0000123";
        t.LOAN_NO = 1;
        t.LOAN_TYPE = "Short Term";
        t.TYPE = "Payment";
        t.CREDIT = 10;
        t.BRANCH_ID = "0010";
        t.ZUNIQUE = "80100" + std::to_string(1000 + i);
        const std::string stamp(t.ZUNIQUE.view());
        for (auto* q : {traUnique, paiUnique}) {
            sqlite3_bind_text(q, 1, "0010", -1, SQLITE_STATIC);
            sqlite3_bind_text(q, 2, stamp.c_str(), -1, SQLITE_TRANSIENT);
            step(q);
        }
        rec::PAID paid{};
        dict::copyByName(rec::TRANSACT::def(), &t, rec::PAID::def(), &paid);
        bindAll(addPaid, rec::PAID::def(), &paid);
        step(addPaid);
        sqlite3_bind_text(getClient, 1, "ABC0000123", -1, SQLITE_STATIC);
        step(getClient);
        step(getMlcb);
        rec::C5NLR_BB account{};
        account.ZUNIQUE = stamp;
        bindAll(addAccount, rec::C5NLR_BB::def(), &account);
        step(addAccount);
        rec::C5REG_PA reg{};
        bindAll(addReg, rec::C5REG_PA::def(), &reg);
        step(addReg);
        bindAll(addTra, rec::TRANSACT::def(), &t);
        step(addTra);
        sqlite3_exec(p.db, "COMMIT", nullptr, nullptr, nullptr);
        (void)money.set("Contract", "Print", "1");
        (void)money.set("HowRepay", "Source", "Petty Cash");
        (void)money.set("BankName", "Source", "");
        (void)money.set("BankAcc", "Source", "");
        auto b = Clock::now();
        r.cpu += bench::threadProcessorMs() / 1e3 - cpu;
        r.reads += bench::threadIoCalls().first - io.first;
        r.writes += bench::threadIoCalls().second - io.second;
        r.each.push_back(seconds(a, b));
        r.total += seconds(a, b);
    }
    for (auto* s : {getLoan, getConfig, getSchedule, putLoan, putSchedule, getUnity, traUnique, paiUnique, addPaid,
                    getClient, getMlcb, addAccount, addReg, addTra})
        sqlite3_finalize(s);
    sqlite3_close(p.db);
    fs::remove_all(folder);
    return r;
}

void BM_PaymentPosting(benchmark::State& state) {
    Posting s, p;
    for (auto _ : state) {
        s = runStorePostings();
        p = runPlainPostings();
    }
    state.counters["ratio"] = s.total / p.total;
    std::printf("\n%-32s %10s %10s %8s\n", "", "tova s", "plain s", "ratio");
    std::printf("%-32s %10.4f %10.4f %8.2f\n", "300 postings, 36 instalments", s.total, p.total, s.total / p.total);
    std::printf("%-32s %10.5f %10.5f\n", "p99 of one posting", p99(s.each), p99(p.each));
    std::printf("%-32s %10.4f %10.4f %8.2f\n", "processor s of the postings", s.cpu, p.cpu, s.cpu / p.cpu);
    std::printf("%-32s %10.0f %10.0f\n", "read calls", s.reads, p.reads);
    std::printf("%-32s %10.0f %10.0f\n", "write calls", s.writes, p.writes);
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

// The plain utility: every loan in key order, its ledger rows looked up, a "Loan" row added
// in a transaction of its own.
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
    const auto& ldef = rec::LOANS::def();
    auto* all = p.prepare("SELECT _rid,_ver," + columns(ldef) + " FROM LOANS ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,_rid");
    auto* rowsOf = p.prepare("SELECT TYPE FROM TRANSACT WHERE CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 "
                             "ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid");
    auto* add = p.prepare(p.insert(rec::TRANSACT::def()));
    auto a = Clock::now();
    std::vector<rec::LOANS> loans;
    rec::LOANS l{};
    while (sqlite3_step(all) == SQLITE_ROW) {
        readAll(all, ldef, &l, 2);
        loans.push_back(l);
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
