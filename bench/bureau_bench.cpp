// The bureau reports and lists on a large book: Print_No_NLR_Reg and Print_Enquiry_Success over
// 100,000 loans and their clients, against plain prepared SQLite statements doing the same
// reads and handing the same lines to the same report writer; and the first page of a queue
// list over 1,000,000 rows against one over 100. Prints the figures. TOVA_BENCH_LOANS changes
// the number of loans.
#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "bureau/bureau_figures.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "plain_sqlite.h"
#include "platform/report_writer.h"
#include "reports/bureau_reports.h"
#include "store/database.h"
#include "store/file.h"
#include "ui/browse_rows.h"

namespace {

using namespace tova;
using namespace tova::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* kPassword = "bench-owner-password";
const DayNumber kToday = dayNumber(2024, 4, 15);

int loanCount() {
    const char* v = std::getenv("TOVA_BENCH_LOANS");
    return v ? std::max(100, std::atoi(v)) : 100000;
}

fs::path makeBook(int loans) {
    fs::path folder = fs::temp_directory_path() / "tova-bench-bureau";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        store::Status st;
        auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
        (void)db->createAll();
        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.NAME = "Tova Furnishers";
        (void)config.add();
    }
    sqlite3* db = openPlain(folder, kPassword);
    fill<rec::CLIENT>(db, loans, [](rec::CLIENT& c, int i) {
        c.NUMBER = i + 1;
        c.CLIENT_ID = clientId(i);
        c.SURNAME = "Surname" + std::to_string(i % 977);
        c.INITIALS = "AB";
    });
    fill<rec::LOANS>(db, loans, [](rec::LOANS& l, int i) {
        l.CLIENT_ID = clientId(i);
        l.LOAN_NO = 1;
        l.LOAN_TYPE = "Short Term";
        l.LOAN_DATE = kToday - i % 60;
        l.LOAN_GRANTED = 1000 + i % 500;
        l.INTEREST_AMOUNT = 300;
        l.AMOUNT_REPAID = i % 3 == 0 ? 2000 : 0;
        l.STATUS = i % 41 == 0 ? "DEL" : "";
        if (i % 4 != 0) l.NLR_REG = "NLR" + std::to_string(i);
        if (i % 8 == 1) l.MFRC_REG = "REG" + std::to_string(i);
    });
    sqlite3_close(db);
    return folder;
}

Session session() {
    Session s;
    s.fixedToday = kToday;
    s.fixedClock = clockCount(9, 0, 0);
    s.START_DATE = dayNumber(2024, 4, 1);
    s.END_DATE = kToday;
    return s;
}

double storeRun(const fs::path& folder, reports::BureauReport report) {
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
    Session s = session();
    NullProgress progress;
    auto a = Clock::now();
    auto pages = reports::runBureauReport(report, *db, s, progress);
    auto b = Clock::now();
    benchmark::DoNotOptimize(pages);
    return millis(a, b);
}

// The same reads with prepared statements: the loans in client order, the client of each
// printed loan by its key; the same lines handed to a report writer.
double plainRun(const fs::path& folder, bool success) {
    sqlite3* db = openPlain(folder, kPassword);
    const Session s = session();
    sqlite3_stmt *loans = nullptr, *client = nullptr;
    sqlite3_prepare_v2(db, ("SELECT " + columns(rec::LOANS::def()) +
                            " FROM LOANS ORDER BY CLIENT_ID,LOAN_NO,LOAN_TYPE,_rid").c_str(),
                       -1, &loans, nullptr);
    sqlite3_prepare_v2(db, ("SELECT " + columns(rec::CLIENT::def()) + " FROM CLIENT WHERE CLIENT_ID=?1 LIMIT 1").c_str(),
                       -1, &client, nullptr);
    report::Layout layout;
    layout.title = "Loans by Date";
    for (int i = 0; i < 8; ++i) layout.columns.push_back({"C", i * 60.0, 55});
    report::ReportWriter writer(layout);
    auto a = Clock::now();
    rec::LOANS l;
    rec::CLIENT c;
    while (sqlite3_step(loans) == SQLITE_ROW) {
        readAll(loans, rec::LOANS::def(), &l, 0);
        if (!success) {
            if (bureau::lacksNlrNumbers(l))
                writer.detail({l.CLIENT_ID.str(), l.LOAN_TYPE.str(), "1", "15/04/2024", "1000.00", l.NLR_REG.str()});
            continue;
        }
        if (!bureau::countsForEnquirySuccess(l, s.START_DATE, s.END_DATE)) continue;
        sqlite3_bind_text(client, 1, l.CLIENT_ID.str().c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(client) == SQLITE_ROW) readAll(client, rec::CLIENT::def(), &c, 0);
        sqlite3_reset(client);
        writer.detail({"15/04/2024", l.CLIENT_ID.str(), c.INITIALS.str() + " " + c.SURNAME.str(), "1", "1000.00",
                       l.NLR_REG.str(), l.MFRC_REG.str(), l.LOAN_TYPE.str()});
    }
    auto pages = writer.finish();
    auto b = Clock::now();
    benchmark::DoNotOptimize(pages);
    sqlite3_finalize(loans);
    sqlite3_finalize(client);
    sqlite3_close(db);
    return millis(a, b);
}

// The first page of the registrations list (C5NLR_LR by job) over `rows` queued rows.
double queueListOpen(int rows) {
    fs::path folder = fs::temp_directory_path() / ("tova-bench-queue-" + std::to_string(rows));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        store::Status st;
        auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
        (void)db->createFile(rec::C5NLR_LR::def());
    }
    sqlite3* plain = openPlain(folder, kPassword);
    fill<rec::C5NLR_LR>(plain, rows, [](rec::C5NLR_LR& r, int i) {
        r.TRANS_TYPE = "NLR";
        r.TRANS_SUB_TYPE = "LOANREG";
        r.JOBID = i / 1000;
        r.REFERENCE_NO = i % 1000 + 1;
        r.CLIENT_ID = clientId(i);
        r.ZUNIQUE = std::to_string(80000) + std::to_string(i);
    });
    sqlite3_close(plain);
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
    constexpr int kRepeats = 50;
    auto a = Clock::now();
    for (int i = 0; i < kRepeats; ++i) {
        ui::BrowseRows list(*db, rec::C5NLR_LR::def());
        list.setKey(static_cast<int>(rec::C5NLR_LR::Key::BY_JOBID));
        list.setCapacity(25);
        (void)list.first();
    }
    auto b = Clock::now();
    db.reset();
    fs::remove_all(folder);
    return millis(a, b) / kRepeats;
}

void BM_BureauReports(benchmark::State& state) {
    const int loans = loanCount();
    const fs::path folder = makeBook(loans);
    for (auto _ : state) {
        const double noRegStore = storeRun(folder, reports::BureauReport::NoNlrNumbers);
        const double noRegPlain = plainRun(folder, false);
        const double successStore = storeRun(folder, reports::BureauReport::EnquirySuccess);
        const double successPlain = plainRun(folder, true);
        std::printf("%d loans\n", loans);
        std::printf("  Print_No_NLR_Reg       store %8.1f ms  plain %8.1f ms  ratio %.2f\n", noRegStore, noRegPlain,
                    noRegStore / noRegPlain);
        std::printf("  Print_Enquiry_Success  store %8.1f ms  plain %8.1f ms  ratio %.2f\n", successStore,
                    successPlain, successStore / successPlain);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_BureauReports)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QueueListOpen(benchmark::State& state) {
    for (auto _ : state) {
        const double small = queueListOpen(100);
        const double large = queueListOpen(1000000);
        std::printf("queue list first page: 100 rows %.3f ms, 1,000,000 rows %.3f ms\n", small, large);
    }
}
BENCHMARK(BM_QueueListOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
