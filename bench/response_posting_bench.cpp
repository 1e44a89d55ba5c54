// A bureau job of 50,000 LOANREG answers posted: each answer logged in C5Resp through the
// SQLite ODBC driver, its queue row found by key, the loan and the client read and written,
// the loan's NLRHIST rows and a result row; against plain prepared SQLite statements doing the
// same reads and writes, both in one frame. Then the peak resident size of a posting of 5,000
// and of 50,000 answers, each posted in a process of its own once the books are built (the
// file is read in streaming passes, so it should barely grow). Prints the figures.
// TOVA_BENCH_ANSWERS changes the larger count.
#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "process_usage.h"
#include "bench_support.h"
#include "bureau/response_posting.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "dictionary/zunique.h"
#include "plain_sqlite.h"
#include "store/database.h"
#include "store/file.h"
#include "store/remote_table.h"

namespace {

using namespace tova;
using namespace tova::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* kPassword = "bench-owner-password";
constexpr std::int32_t kJob = 4711;
const DayNumber kToday = dayNumber(2024, 4, 15);

int answerCount() {
    const char* v = std::getenv("TOVA_BENCH_ANSWERS");
    return v ? std::max(100, std::atoi(v)) : 50000;
}

// A posting in a process of its own, forked once every book exists, so the peak it reports
// is the posting's: neither the books this process built nor an earlier posting count.
struct Posting {
    double ms = 0;
    long residentKb = 0;  // when the posting started
    long peakKb = 0;      // the highest while it ran
};

// A book of `n` clients with one loan each, its registrations sent as job 4711, and the
// bureau's answer file: every registration accepted.
struct Book {
    fs::path folder;
    fs::path response;
    fs::path log;
};

Book makeBook(int n, const std::string& name) {
    Book b;
    b.folder = fs::temp_directory_path() / ("tova-bench-posting-" + name);
    fs::remove_all(b.folder);
    fs::create_directories(b.folder);
    {
        store::Status st;
        auto db = store::Database::open(b.folder, kPassword, store::Database::Mode::CreateNew, st);
        (void)db->createAll();
    }
    sqlite3* db = openPlain(b.folder, kPassword);
    fill<rec::CLIENT>(db, n, [](rec::CLIENT& c, int i) {
        c.NUMBER = i + 1;
        c.CLIENT_ID = clientId(i);
        c.SURNAME = "Surname";
    });
    fill<rec::LOANS>(db, n, [](rec::LOANS& l, int i) {
        l.CLIENT_ID = clientId(i);
        l.LOAN_NO = 1;
        l.LOAN_TYPE = "Short Term";
        l.LOAN_GRANTED = 1000;
    });
    fill<rec::C5NLR_LR>(db, n, [](rec::C5NLR_LR& r, int i) {
        r.TRANS_TYPE = "NLR";
        r.TRANS_SUB_TYPE = "LOANREG";
        r.JOBID = kJob;
        r.REFERENCE_NO = i + 1;
        r.CLIENT_ID = clientId(i);
        r.LOAN_NO = 1;
        r.LOAN_TYPE1 = "Short Term";
        r.ZUNIQUE = "8" + std::to_string(i);
    });
    fill<rec::NLRHIST>(db, n, [](rec::NLRHIST& h, int i) {
        h.CLIENT_ID = clientId(i);
        h.LOAN_NO = 1;
        h.ENQ_NO = "NLR" + std::to_string(i);
    });
    fill<rec::C5JOBID>(db, 1, [](rec::C5JOBID& j, int) {
        j.JOB_ID = kJob;
        j.DATE_SENT = kToday;
    });
    sqlite3_close(db);

    b.response = b.folder / "Resp_20240415_4711.pipe";
    std::ofstream out(b.response, std::ios::binary);
    out << "\"JOBID\"|\"TRANS_TYPE\"|\"TRANS_SUB_TYPE\"|\"REF_NO\"|\"TRANS_STATUS\"|\"ERROR_CODE\"|\"MESSAGE\"|"
           "\"MISC_DATA\"|\"FILENAME\"|\"NLR_ENQ_REF_NO\"|\"NLR_ENQ_START\"|\"SUMM_FILENAME\"|\"CC_FILENAME\"|"
           "\"NLR_FILENAME\"\r\n";
    for (int i = 0; i < n; ++i)
        out << "\"" << kJob << "\"|\"NLR\"|\"LOANREG\"|\"" << i + 1 << "\"|\"SUCCESS\"|\"0\"|\"\"|\"REG" << i
            << "\"|\"\"|\"NLR" << i << "\"|\"\"|\"\"|\"\"|\"\"\r\n";
    b.log = b.folder / "resp.db";
    return b;
}

std::string odbc(const fs::path& log) { return "DRIVER=SQLite3;Database=" + log.string() + ";Timeout=5000"; }

double storeRun(const Book& b) {
    store::Status st;
    auto db = store::Database::open(b.folder, kPassword, store::Database::Mode::OpenExisting, st);
    auto log = store::RemoteTable::open(odbc(b.log), rec::C5Resp::def(), st);
    if (!db || !log) {
        std::fprintf(stderr, "cannot open: %s\n", st.detail.c_str());
        return 0;
    }
    Session session;
    session.fixedToday = kToday;
    session.fixedClock = clockCount(9, 0, 0);
    ZuniqueGenerator stamps(session);
    // The book holds no written-off loan, which the loan account tells by the loan's status
    // without reading further: the posting is timed as the program runs it.
    const bureau::WrittenOffOf noneWrittenOff = [](const rec::LOANS&, std::optional<bureau::WrittenOffLoan>& w) {
        w.reset();
        return store::Status::success();
    };
    bureau::ResponseContext ctx{*db, *log, stamps, kToday, clockCount(9, 0, 0), "0010", noneWrittenOff};
    auto a = Clock::now();
    auto posted = bureau::postJobResponse(ctx, kJob, b.response);
    auto z = Clock::now();
    if (!posted.result.isDoneWith(bureau::JobResponse::Posted)) std::fprintf(stderr, "store: not posted\n");
    return millis(a, z);
}

Posting postApart(const Book& b) {
    Posting posting;
    int ends[2];
    if (pipe(ends) != 0) return posting;
    const pid_t child = fork();
    if (child == 0) {
        Posting own;
        own.residentKb = bench::statusKb("VmRSS:");
        bench::restartPeak();
        own.ms = storeRun(b);
        own.peakKb = bench::statusKb("VmHWM:");
        (void)!write(ends[1], &own, sizeof own);
        _exit(0);
    }
    if (child < 0 || read(ends[0], &posting, sizeof posting) != static_cast<ssize_t>(sizeof posting))
        std::fprintf(stderr, "the posting's process gave no figures\n");
    if (child > 0) waitpid(child, nullptr, 0);
    close(ends[0]);
    close(ends[1]);
    return posting;
}

// The same reads and writes with plain prepared statements: the log row looked for and
// added, the queue row by key, the loan and the client read and written, the loan's NLRHIST
// rows written, a result row added; the job marked; one frame on each file.
double plainRun(const Book& b, int n) {
    sqlite3* db = openPlain(b.folder, kPassword);
    sqlite3* log = nullptr;
    sqlite3_open_v2(b.log.c_str(), &log, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::string respCols = columns(rec::C5Resp::def());
    std::string marks;
    for (std::size_t i = 0; i < rec::C5Resp::def().fields.size(); ++i) marks += i ? ",?" : "?";
    sqlite3_stmt *logFind, *logAdd, *queue, *loan, *loanPut, *client, *clientPut, *hist, *histPut, *result, *job;
    auto prep = [](sqlite3* d, const std::string& sql, sqlite3_stmt** s) {
        if (sqlite3_prepare_v2(d, sql.c_str(), -1, s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(d));
    };
    prep(log, "SELECT " + respCols + " FROM C5Resp WHERE JOBID=?1 AND REFERENCE_NO=?2 LIMIT 1", &logFind);
    prep(log, "INSERT INTO C5Resp(" + respCols + ") VALUES(" + marks + ")", &logAdd);
    prep(db, "SELECT _rid,CLIENT_ID,LOAN_NO,LOAN_TYPE1 FROM C5NLR_LR WHERE JOBID=?1 AND REFERENCE_NO=?2 LIMIT 1", &queue);
    prep(db, "SELECT _rid FROM LOANS WHERE CLIENT_ID=?1 AND LOAN_NO=1 AND LOAN_TYPE='Short Term'", &loan);
    prep(db, "UPDATE LOANS SET MFRC_REG=?1, SENT=0 WHERE _rid=?2", &loanPut);
    prep(db, "SELECT _rid FROM CLIENT WHERE CLIENT_ID=?1", &client);
    prep(db, "UPDATE CLIENT SET ST_MFRC_REG=?1, SENT=0 WHERE _rid=?2", &clientPut);
    prep(db, "SELECT _rid FROM NLRHIST WHERE CLIENT_ID=?1 AND LOAN_NO=1 ORDER BY CLIENT_ID,LOAN_NO,_rid", &hist);
    prep(db, "UPDATE NLRHIST SET REG_NO=?1 WHERE _rid=?2", &histPut);
    std::string resultMarks;
    for (std::size_t i = 0; i < rec::C5ERROR::def().fields.size(); ++i) resultMarks += i ? ",?" : "?";
    prep(db, "INSERT INTO C5ERROR(" + columns(rec::C5ERROR::def()) + ") VALUES(" + resultMarks + ")", &result);
    prep(db, "UPDATE C5JOBID SET DATE_REC=?1, PROCESSED=1 WHERE JOB_ID=?2", &job);

    auto a = Clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_exec(log, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::ifstream in(b.response, std::ios::binary);
    std::string line;
    std::getline(in, line);  // headings
    rec::C5Resp r;
    rec::C5ERROR e;
    for (int i = 0; i < n && std::getline(in, line); ++i) {
        const std::string reg = "REG" + std::to_string(i), id = clientId(i);
        sqlite3_bind_int(logFind, 1, kJob);
        sqlite3_bind_int(logFind, 2, i + 1);
        (void)sqlite3_step(logFind);
        sqlite3_reset(logFind);
        rec::C5Resp::def().clear(&r);
        r.JOBID = kJob;
        r.TRANS_TYPE = "NLR";
        r.TRANS_SUB_TYPE = "LOANREG";
        r.REFERENCE_NO = i + 1;
        r.TRANS_STATUS = "SUCCESS";
        r.MISC_DATA = reg;
        r.ZUNIQUE = "9" + std::to_string(i);
        bindAll(logAdd, rec::C5Resp::def(), &r);
        sqlite3_step(logAdd);
        sqlite3_reset(logAdd);

        sqlite3_bind_int(queue, 1, kJob);
        sqlite3_bind_int(queue, 2, i + 1);
        const bool queued = sqlite3_step(queue) == SQLITE_ROW;
        sqlite3_reset(queue);
        sqlite3_bind_text(loan, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        if (queued && sqlite3_step(loan) == SQLITE_ROW) {
            sqlite3_bind_text(loanPut, 1, reg.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(loanPut, 2, sqlite3_column_int64(loan, 0));
            sqlite3_step(loanPut);
            sqlite3_reset(loanPut);
        }
        sqlite3_reset(loan);
        sqlite3_bind_text(client, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        if (queued && sqlite3_step(client) == SQLITE_ROW) {
            sqlite3_bind_text(clientPut, 1, reg.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(clientPut, 2, sqlite3_column_int64(client, 0));
            sqlite3_step(clientPut);
            sqlite3_reset(clientPut);
        }
        sqlite3_reset(client);
        sqlite3_bind_text(hist, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(hist) == SQLITE_ROW) {
            sqlite3_bind_text(histPut, 1, reg.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(histPut, 2, sqlite3_column_int64(hist, 0));
            sqlite3_step(histPut);
            sqlite3_reset(histPut);
        }
        sqlite3_reset(hist);
        rec::C5ERROR::def().clear(&e);
        e.DATE = kToday;
        e.REFERENCE_NO = i + 1;
        e.NLR_LOAN_REG_NO = reg;
        e.JOBID = kJob;
        e.CLIENT_ID = id;
        e.UNIQUE = "7" + std::to_string(i);
        bindAll(result, rec::C5ERROR::def(), &e);
        sqlite3_step(result);
        sqlite3_reset(result);
    }
    sqlite3_bind_int(job, 1, kToday);
    sqlite3_bind_int(job, 2, kJob);
    sqlite3_step(job);
    sqlite3_exec(log, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    auto z = Clock::now();
    for (auto* s : {logFind, logAdd, queue, loan, loanPut, client, clientPut, hist, histPut, result, job})
        sqlite3_finalize(s);
    sqlite3_close(log);
    sqlite3_close(db);
    return millis(a, z);
}

void BM_ResponsePosting(benchmark::State& state) {
    const int n = answerCount();
    for (auto _ : state) {
        // The small job and the large one, each posted in a process of its own once both
        // books exist: the peak of each is its posting's.
        Book small = makeBook(n / 10, "small");
        Book large = makeBook(n, "large");
        const Posting smallRun = postApart(small);
        const Posting largeRun = postApart(large);
        const double store = largeRun.ms;
        Book plain = makeBook(n, "plain");
        // The plain run logs into the same table the store's run made.
        fs::copy_file(large.log, plain.log, fs::copy_options::overwrite_existing);
        {
            sqlite3* log = nullptr;
            sqlite3_open(plain.log.c_str(), &log);
            sqlite3_exec(log, "DELETE FROM C5Resp", nullptr, nullptr, nullptr);
            sqlite3_close(log);
        }
        const double plainMs = plainRun(plain, n);
        std::printf("%d answers: store %.1f ms, plain %.1f ms, ratio %.2f\n", n, store, plainMs, store / plainMs);
        std::printf("peak resident size of the posting's process: %d answers %ld kB, %d answers %ld kB (+%ld kB; "
                    "%ld kB and %ld kB when each posting started)\n",
                    n / 10, smallRun.peakKb, n, largeRun.peakKb, largeRun.peakKb - smallRun.peakKb,
                    smallRun.residentKb, largeRun.residentKb);
        for (const auto* b : {&small, &large, &plain}) fs::remove_all(b->folder);
    }
}
BENCHMARK(BM_ResponsePosting)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
