// The bureau reports and lists on a large book: Print_No_NLR_Reg and Print_Enquiry_Success over
// 100,000 loans and their clients, against plain programs doing the same work with SQLite calls
// alone (plain_bureau_reports.h) and the floor of the tables and keys they read, each in a
// process of its own, with the check that both printed the same pages; and the first page of a
// queue list over 1,000,000 rows against one over 100. Prints the figures. TOVA_BENCH_LOANS
// changes the number of loans.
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
#include "plain_bureau_reports.h"
#include "plain_sqlite.h"
#include "platform/report_writer.h"
#include "report_book.h"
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

// The reports' period: the first of this month to today.
Session periodOf(Session s) {
    s.START_DATE = dayNumber(2024, 4, 1);
    s.END_DATE = kToday;
    return s;
}

// One report's round: the store's run, the plain program's, the floor, the output check.
template <class PlainRun>
void race(benchmark::State& state, const fs::path& folder, const char* name, reports::BureauReport report,
          bool withClients, PlainRun plainRun) {
    std::vector<FloorRead> reads = tableAndKey(rec::LOANS::def(), static_cast<int>(rec::LOANS::Key::BY_CLIENT));
    if (withClients)
        for (auto& r : tableAndKey(rec::CLIENT::def(), static_cast<int>(rec::CLIENT::Key::BY_CLIENT)))
            reads.push_back(r);
    const auto round = book::race(
        name, folder, reads,
        [report](store::Database& db, Session& s, Progress& progress) {
            s = periodOf(s);
            return reports::runBureauReport(report, db, s, progress);
        },
        [plainRun](plain::Db& db, const Session& s) { return plainRun(db, periodOf(s), book::plainConfig(db)); });
    book::reportFigures(state, name, round);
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
        race(state, folder, "Print_No_NLR_Reg", reports::BureauReport::NoNlrNumbers, false, plain::noNlrNumbers);
        race(state, folder, "Print_Enquiry_Success", reports::BureauReport::EnquirySuccess, true,
             plain::enquirySuccess);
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
