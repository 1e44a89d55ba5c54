#pragma once
// The book the report benchmarks read: 10 branches, one client for every two loans, ten
// transactions, twelve schedule rows and three statement charges a loan. Generated once with
// plain prepared inserts and kept in the temporary folder (tova-bench-book-<loans>); a run
// reuses it when its marker file is there. TOVA_BENCH_LOANS changes the number of loans
// (default 100,000).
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
#include <string>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "plain_sqlite.h"
#include "platform/progress.h"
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

// The loan of row i: client i/2, number i%2+1, granted over the twelve months before today.
inline DayNumber loanDate(int i) { return kToday - 20 - (i * 7) % 340; }

inline fs::path folderFor(int loans) {
    return fs::temp_directory_path() / ("tova-bench-book-v2-" + std::to_string(loans));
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
        l.DEPOSIT = 100;
        l.PURCHASE = 2100 + i % 500;
        l.INSURANCE_AMOUNT = 60;
        l.WRITEOFF_AMOUNT = 12;  // the term
        l.AMOUNT_REPAID = 200.0 * (i % 10);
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
        c.DEBIT = 10 + k % 7;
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

// What one run in its own process measured: wall time and the process's peak resident memory.
struct Measure {
    double ms = 0;
    double peakMb = 0;
};

// Runs `work` (returning its milliseconds) in a child process so that each run's peak memory
// is its own.
template <class Work>
Measure isolated(Work work) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double ms = work();
        (void)!write(fds[1], &ms, sizeof ms);
        _exit(0);
    }
    close(fds[1]);
    Measure m;
    (void)!read(fds[0], &m.ms, sizeof m.ms);
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    m.peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    return m;
}

// The plain program's reads: prepared statements over the same tables and orders the reports'
// keys walk, each row read into its record as the store does.
class PlainBook {
public:
    explicit PlainBook(const fs::path& folder) : db_(openPlain(folder)) {
        // The store's page cache, so that both peaks hold the same cache.
        sqlite3_exec(db_, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
        branches_ = select<rec::BRANCH>("1 ORDER BY BRANCH_ID");
        clients_ = select<rec::CLIENT>("BRANCH_CODE=?1 ORDER BY SURNAME,FIRSTNAME,_rid");
        allClients_ = select<rec::CLIENT>("1 ORDER BY _rid");
        client_ = select<rec::CLIENT>("CLIENT_ID=?1 LIMIT 1");
        loansOf_ = select<rec::LOANS>("CLIENT_ID=?1 ORDER BY LOAN_NO,LOAN_TYPE");
        loan_ = select<rec::LOANS>("CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 LIMIT 1");
        allLoans_ = select<rec::LOANS>("1 ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE");
        traOfClient_ = select<rec::TRANSACT>("CLIENT_ID=?1 ORDER BY LOAN_NO,LOAN_TYPE,ZDATE,_rid");
        traOfLoan_ = select<rec::TRANSACT>("CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY ZDATE,_rid");
        allTra_ = select<rec::TRANSACT>("1 ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,ZDATE,_rid");
        cstatOf_ = select<rec::CSTAT>("CLIENT_ID=?1 ORDER BY LOAN_NO,LOAN_TYPE,ZDATE,_rid");
        cstatOfLoan_ = select<rec::CSTAT>("CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY ZDATE,_rid");
        schedOf_ = select<rec::SCHEDULE>("CLIENT_ID=?1 AND LOAN_NO=?2 AND LOAN_TYPE=?3 ORDER BY _rid");
    }
    ~PlainBook() {
        for (auto* s : {branches_, clients_, allClients_, client_, loansOf_, loan_, allLoans_, traOfClient_, traOfLoan_,
                        allTra_, cstatOf_, cstatOfLoan_, schedOf_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    PlainBook(const PlainBook&) = delete;
    PlainBook& operator=(const PlainBook&) = delete;

    template <class Each> void branches(Each each) { rows<rec::BRANCH>(branches_, each); }
    template <class Each> void clientsOf(const std::string& branch, Each each) {
        bind(clients_, branch);
        rows<rec::CLIENT>(clients_, each);
    }
    template <class Each> void allClients(Each each) { rows<rec::CLIENT>(allClients_, each); }
    bool client(const std::string& id, rec::CLIENT& c) {
        bind(client_, id);
        bool found = false;
        rows<rec::CLIENT>(client_, [&](const rec::CLIENT& r) { c = r, found = true; });
        return found;
    }
    template <class Each> void loansOf(const std::string& id, Each each) {
        bind(loansOf_, id);
        rows<rec::LOANS>(loansOf_, each);
    }
    bool loan(const std::string& id, int no, const std::string& type, rec::LOANS& l) {
        bind(loan_, id, no, type);
        bool found = false;
        rows<rec::LOANS>(loan_, [&](const rec::LOANS& r) { l = r, found = true; });
        return found;
    }
    template <class Each> void allLoans(Each each) { rows<rec::LOANS>(allLoans_, each); }
    template <class Each> void transactionsOfClient(const std::string& id, Each each) {
        bind(traOfClient_, id);
        rows<rec::TRANSACT>(traOfClient_, each);
    }
    template <class Each> void transactionsOf(const rec::LOANS& l, Each each) {
        bind(traOfLoan_, l.CLIENT_ID.str(), l.LOAN_NO, l.LOAN_TYPE.str());
        rows<rec::TRANSACT>(traOfLoan_, each);
    }
    template <class Each> void allTransactions(Each each) { rows<rec::TRANSACT>(allTra_, each); }
    template <class Each> void chargesOf(const std::string& id, Each each) {
        bind(cstatOf_, id);
        rows<rec::CSTAT>(cstatOf_, each);
    }
    template <class Each> void chargesOf(const rec::LOANS& l, Each each) {
        bind(cstatOfLoan_, l.CLIENT_ID.str(), l.LOAN_NO, l.LOAN_TYPE.str());
        rows<rec::CSTAT>(cstatOfLoan_, each);
    }
    // A write frame around a correction, as the reports take one per client or loan.
    void begin() { sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); }
    void commit() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }
    // The loan re-read in its frame with the rows its totals come from.
    void retotal(const rec::LOANS& key) {
        begin();
        rec::LOANS l;
        double sum = 0;
        if (loan(key.CLIENT_ID.str(), key.LOAN_NO, key.LOAN_TYPE.str(), l)) {
            transactionsOf(l, [&](const rec::TRANSACT& t) { sum += t.DEBIT - t.CREDIT; });
            chargesOf(l, [&](const rec::CSTAT& c) { sum += c.DEBIT; });
        }
        commit();
        benchmark::DoNotOptimize(sum);
    }
    template <class Each> void scheduleOf(const rec::LOANS& l, Each each) {
        bind(schedOf_, l.CLIENT_ID.str(), l.LOAN_NO, l.LOAN_TYPE.str());
        rows<rec::SCHEDULE>(schedOf_, each);
    }

private:
    template <class R> sqlite3_stmt* select(const std::string& where) {
        return prepare(db_, "SELECT " + columns(R::def()) + " FROM " + R::def().label + " WHERE " + where);
    }
    static void bind(sqlite3_stmt* s, const std::string& id) {
        sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    }
    static void bind(sqlite3_stmt* s, const std::string& id, int no, const std::string& type) {
        sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, no);
        sqlite3_bind_text(s, 3, type.c_str(), -1, SQLITE_TRANSIENT);
    }
    template <class R, class Each> static void rows(sqlite3_stmt* s, Each&& each) {
        R r;
        while (sqlite3_step(s) == SQLITE_ROW) {
            readAll(s, R::def(), &r, 0);
            each(r);
        }
        sqlite3_reset(s);
    }

    sqlite3* db_;
    sqlite3_stmt *branches_, *clients_, *allClients_, *client_, *loansOf_, *loan_, *allLoans_, *traOfClient_,
        *traOfLoan_, *allTra_, *cstatOf_, *cstatOfLoan_, *schedOf_;
};

// Prints one report's line: both times, the ratio and both peak memories.
inline void printLine(const char* name, int loans, const Measure& domain, const Measure& plain) {
    std::printf("%-28s %7d loans  domain %9.1f ms  plain %9.1f ms  ratio %5.2f  peak %6.1f MB (plain %6.1f MB)\n",
                name, loans, domain.ms, plain.ms, plain.ms > 0 ? domain.ms / plain.ms : 0, domain.peakMb, plain.peakMb);
    std::fflush(stdout);
}

// One report run on the book through the store, in a process of its own, timed from when the
// data is open and checked.
template <class Run>
Measure domain(const fs::path& folder, Run run) {
    return isolated([&] {
        store::Status st;
        auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
        // The page check that opening starts reads the whole file on a thread of its own, once
        // a sitting; the plain program starts none, so the timing starts after it.
        db->waitForPageCheck();
        Session s = session();
        NullProgress progress;
        auto a = Clock::now();
        run(*db, s, progress);
        return millis(a, Clock::now());
    });
}

// The same reads done by the plain program, in a process of its own.
template <class Run>
Measure plain(const fs::path& folder, Run run) {
    return isolated([&] {
        PlainBook book(folder);
        auto a = Clock::now();
        run(book);
        return millis(a, Clock::now());
    });
}

// The two runs' figures on the console and as the benchmark's counters.
inline void reportFigures(benchmark::State& state, const char* name, const Measure& d, const Measure& p) {
    printLine(name, loanCount(), d, p);
    state.counters["domain_ms"] = d.ms;
    state.counters["plain_ms"] = p.ms;
    state.counters["ratio"] = p.ms > 0 ? d.ms / p.ms : 0;
    state.counters["peak_MB"] = d.peakMb;
    state.counters["plain_peak_MB"] = p.peakMb;
}

}  // namespace tova::bench::book
