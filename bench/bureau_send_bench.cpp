// Send Batch File on a large queue: TOVA_BENCH_ROWS unsent rows (default 50,000) over five
// sections built into one batch file, handed to the local bureau and stamped, against a plain
// program with prepared SQLite statements doing the same reads and writes (rows in row order,
// the same lines, the line numbers written back section by section, the job row and the job
// number on every row in one transaction). The bureau's own check of the file is timed apart.
// Prints the ratio, and the peak resident size of a run of 5,000 rows and of the full run
// (the rows stream a page at a time and the lines go straight to the file).
#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "process_usage.h"
#include "bureau/batch_lines.h"
#include "bureau/batch_send.h"
#include "bureau/queue_rows.h"
#include "dictionary/records.h"
#include "platform/bureau/simulator.h"
#include "bench_support.h"
#include "plain_sqlite.h"
#include "store/database.h"
#include "store/file.h"

namespace {

using namespace tova;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
const char* kPassword = "bench-owner-password";
const DayNumber kToday = dayNumber(2024, 4, 15);

long envOr(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }


template <class R>
void fill(R& r, long i) {
    bureau::startRow(r, kToday, clockCount(9, 30, 15));
    if constexpr (requires { r.IDENTITY_NUMBER; }) r.IDENTITY_NUMBER = "8001015009087";
    if constexpr (requires { r.ZUNIQUE; }) r.ZUNIQUE = "Z" + std::to_string(i);
    if constexpr (requires { r.CLIENT_ID; }) r.CLIENT_ID = "ABC" + std::to_string(1000000 + i % 20000);
}

// A working folder with `rows` unsent rows spread over five sections.
std::unique_ptr<store::Database> generate(const fs::path& folder, long rows) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
    if (!db || !db->createAll()) return nullptr;
    store::File<rec::C5ENQ_GL> enq(*db);
    store::File<rec::C5NLR_LR> reg(*db);
    store::File<rec::C5NLR_BB> acc(*db);
    store::File<rec::C5REG_PA> pay(*db);
    store::File<rec::C5REG_TE> tel(*db);
    store::Transaction frame(*db);
    for (long i = 0; i < rows; ++i) {
        store::Status added;
        switch (i % 5) {
            case 0: fill(enq.rec, i); enq.rec.SURNAME = "Dlamini"; enq.rec.FORENAME1 = "Thabo"; added = enq.add(); break;
            case 1: fill(reg.rec, i); reg.rec.TOTAL_AMOUNT_REPAYABLE = 1445; reg.rec.LOAN_TYPE1 = "Short Term"; added = reg.add(); break;
            case 2: fill(acc.rec, i); acc.rec.SURNAME = "Dlamini"; acc.rec.LOAN_TYPE1 = "Short Term"; added = acc.add(); break;
            case 3: fill(pay.rec, i); pay.rec.PAYMENT_AMOUNT = 500; pay.rec.PAYMENT_TYPE = "P"; added = pay.add(); break;
            default: fill(tel.rec, i); tel.rec.TELEPHONE_NO = "0215550101"; tel.rec.TELEPHONE_TYPE = "H"; added = tel.add(); break;
        }
        if (!added) return nullptr;
    }
    if (!frame.commit()) return nullptr;
    return db;
}

struct Times {
    double build = 0, check = 0, stamp = 0;
};

// The program's own run: build, the bureau (none: the job is taken as given), stamp.
Times programRun(store::Database& db, const fs::path& folder, bureau::Simulator* simulator) {
    Times t;
    NullProgress progress;
    const fs::path file = folder / "program.txt";
    auto a = Clock::now();
    auto rows = bureau::buildBatch(db, file, progress, kToday);
    auto b = Clock::now();
    if (std::getenv("TOVA_BENCH_STAGES")) std::printf("  build %ld kB\n", bench::statusKb("VmHWM:"));
    const auto job = simulator ? simulator->SendBatchData("ABC123-1", "s3cret", "ABC123", file.string(), "PIPE", "HTML",
                                                          "Quorvin Software")
                               : 4711;
    auto c = Clock::now();
    if (job <= 0 || bureau::stampBatch(db, rows, job).failed()) std::printf("the program's run failed\n");
    auto d = Clock::now();
    t.build = seconds(a, b);
    t.check = seconds(b, c);
    t.stamp = seconds(c, d);
    return t;
}

// The same reads and writes with prepared statements.
template <class R>
void plainSection(sqlite3* raw, std::ofstream& out, long& line, std::vector<std::pair<const char*, long long>>& written,
                  bool nlr) {
    const auto& def = R::def();
    std::string where = nlr ? " WHERE \"JOBID\" = 0" : " WHERE \"JOBID\" <= 0";
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *read = nullptr, *put = nullptr;
    sqlite3_prepare_v2(raw, ("SELECT _rid, " + bench::columns(def) + " FROM \"" + def.label + "\"" + where + " ORDER BY _rid").c_str(), -1, &read, nullptr);
    sqlite3_prepare_v2(raw, ("UPDATE \"" + def.label + "\" SET \"REFERENCE_NO\" = ?, _ver = _ver + 1 WHERE _rid = ?").c_str(), -1, &put, nullptr);
    R row;
    while (sqlite3_step(read) == SQLITE_ROW) {
        bench::readAll(read, def, &row, 1);
        out << bureau::batchLine(row, static_cast<std::int32_t>(++line)) << "\r\n";
        const long long rid = sqlite3_column_int64(read, 0);
        sqlite3_bind_int64(put, 1, line);
        sqlite3_bind_int64(put, 2, rid);
        sqlite3_step(put);
        sqlite3_reset(put);
        written.push_back({def.label.c_str(), rid});
    }
    sqlite3_finalize(read);
    sqlite3_finalize(put);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
}

double plainRun(const fs::path& folder) {
    // Opened as the store opens its connections (no connection mutex, the same settings).
    sqlite3* raw = bench::openPlain(folder, kPassword);
    auto a = Clock::now();
    std::ofstream out(folder / "plain.txt", std::ios::binary);
    long line = 0;
    std::vector<std::pair<const char*, long long>> written;
    plainSection<rec::C5ENQ_GL>(raw, out, line, written, false);
    plainSection<rec::C5NLR_LR>(raw, out, line, written, true);
    plainSection<rec::C5NLR_BB>(raw, out, line, written, true);
    plainSection<rec::C5REG_PA>(raw, out, line, written, false);
    plainSection<rec::C5REG_TE>(raw, out, line, written, false);
    out.close();
    // The job row and the stamps in one transaction.
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "INSERT INTO \"C5JOBID\" (\"FILENAME\", \"JOB_ID\", \"DATE_SENT\", \"DATE_REC\", \"PROCESSED\", _ver) "
                      "VALUES ('plain.txt', 9999, 80000, 0, 0, 1)", nullptr, nullptr, nullptr);
    std::string label;
    sqlite3_stmt* stamp = nullptr;
    for (const auto& [file, rid] : written) {
        if (label != file) {
            if (stamp) sqlite3_finalize(stamp);
            label = file;
            sqlite3_prepare_v2(raw, ("UPDATE \"" + label + "\" SET \"JOBID\" = 9999, _ver = _ver + 1 WHERE _rid = ?").c_str(), -1, &stamp, nullptr);
        }
        sqlite3_bind_int64(stamp, 1, rid);
        sqlite3_step(stamp);
        sqlite3_reset(stamp);
    }
    if (stamp) sqlite3_finalize(stamp);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    auto b = Clock::now();
    sqlite3_close(raw);
    return seconds(a, b);
}

void printRatios() {
    const long rows = envOr("TOVA_BENCH_ROWS", 50000);
    const fs::path root = fs::temp_directory_path() / "tova-bureau-send-bench";
    auto clock = bureau::Clock{[] { return kToday; }, [] { return clockCount(9, 30, 15); }};

    // Peak resident size: a run of a tenth of the rows, then the full run, each in a process
    // of its own started once both working folders exist (so neither counts the other).
    const long sizes[2] = {rows / 10, rows};
    for (int i = 0; i < 2; ++i)
        if (!generate(root / ("program" + std::to_string(i)), sizes[i])) {
            std::printf("could not generate the working folder\n");
            return;
        }
    long peaks[2] = {0, 0}, caches[2] = {0, 0};
    Times program;
    for (int i = 0; i < 2; ++i) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        const pid_t child = fork();
        if (child == 0) {
            store::Status st;
            const fs::path folder = root / ("program" + std::to_string(i));
            auto db = store::Database::open(folder, kPassword, store::Database::Mode::OpenExisting, st);
            // The bureau stands in for an outside library: its memory is not the program's.
            bench::restartPeak();
            sqlite3_int64 used = 0, highest = 0;
            sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 1);
            struct {
                Times times;
                long peak;
                long sqlite;
            } report{programRun(*db, folder, nullptr), 0, 0};
            report.peak = bench::statusKb("VmHWM:");
            sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 0);
            report.sqlite = static_cast<long>(highest / 1024);
            (void)!write(pipeEnds[1], &report, sizeof report);
            std::fflush(stdout);
            _exit(0);
        }
        struct {
            Times times;
            long peak;
            long sqlite;
        } report{};
        (void)!read(pipeEnds[0], &report, sizeof report);
        waitpid(child, nullptr, 0);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        peaks[i] = report.peak;
        caches[i] = report.sqlite;
    }
    // The timed run, with the bureau's check.
    {
        auto db = generate(root / "timed", rows);
        if (!db) return;
        bureau::Simulator simulator(root / "bureau", clock);
        program = programRun(*db, db->folder(), &simulator);
    }
    // The plain program on a working folder of its own with the same rows.
    double plain = 0;
    {
        auto db = generate(root / "plain", rows);
        if (!db) return;
        const fs::path folder = db->folder();
        db.reset();
        plain = plainRun(folder);
    }
    const double ours = program.build + program.stamp;
    std::printf("%ld rows: build %.2f s + stamp %.2f s = %.2f s (bureau's check %.2f s apart); plain program %.2f s; "
                "ratio %.2f\n",
                rows, program.build, program.stamp, ours, program.check, plain, ours / plain);
    std::printf("peak resident: %ld rows %ld kB, %ld rows %ld kB, difference %ld kB\n", rows / 10, peaks[0], rows,
                peaks[1], peaks[1] - peaks[0]);
    // SQLite's page cache (the store allows it 64 MB) fills with the pages read; it is bounded
    // and the same for any program reading those rows.
    std::printf("of which SQLite's memory at its highest: %ld kB and %ld kB; the rest differs by %ld kB\n", caches[0],
                caches[1], (peaks[1] - caches[1]) - (peaks[0] - caches[0]));
    fs::remove_all(root);
}

void BM_BureauSendRatios(benchmark::State& state) {
    for (auto _ : state) printRatios();
}
BENCHMARK(BM_BureauSendRatios)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
