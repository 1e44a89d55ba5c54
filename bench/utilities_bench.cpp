// The back-up against copying the database with the SQLite backup API alone (same key), and
// the Transact export against a plain program stepping the same rows and writing the same
// lines. Prints both ratios. TOVA_BENCH_MB sets the size of the generated working folder
// (default 1024), TOVA_BENCH_ROWS the rows of the export (default 1,000,000).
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
#include "core/session.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "platform/drive_map.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"
#include "utilities/backup_restore.h"
#include "utilities/data_exports.h"

namespace {

using namespace tova;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// Both sides use this one key: the store creates its data with it, and the raw SQLite connections
// below open that data and key the plain copy with it, so encryption costs fall on both timings.
const char* kPassword = "bench-owner-password";

// An unset or empty variable gives the fallback. Text that does not start with a number gives 0,
// because atol reports no error.
long envOr(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A working folder whose data holds `rows` TRANSACT rows (about 300 bytes each with keys).
std::unique_ptr<store::Database> generate(const fs::path& folder, long rows) {
    // What an earlier run left goes first, so CreateNew starts from an empty folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
    store::Status st;
    auto db = store::Database::open(folder, kPassword, store::Database::Mode::CreateNew, st);
    if (!db || !db->createAll()) return nullptr;
    store::File<rec::TRANSACT> tra(*db);
    // Rows are committed in groups, neither one by one nor all at once: 1,000,000 rows make 20
    // transactions of 50,000.
    const long batch = 50000;
    // The outer loop has no step of its own. The inner loop advances `done`, and its second test
    // ends the last batch early when `rows` is no multiple of 50,000.
    for (long done = 0; done < rows;) {
        store::Transaction frame(*db);
        for (long i = 0; i < batch && done < rows; ++i, ++done) {
            tra.clear();
            auto& t = tra.rec;
            char id[16];
            // The rows are spread over 20,000 clients with ten-character ids: row 20,005 gets
            // "0010000005". The buffer holds those ten characters and the closing zero.
            std::snprintf(id, sizeof id, "001%07ld", done % 20000);
            t.CLIENT_ID = id;
            t.LOAN_NO = static_cast<std::int16_t>(done % 3 + 1);
            t.LOAN_TYPE = "Short Term";
            t.ZDATE = static_cast<std::int32_t>(79000 + done % 3000);
            t.TYPE = "Payment";
            t.CREDIT = 100.25 + static_cast<double>(done % 97);
            t.CAPITAL = 55.5;
            t.REMARKS = "Monthly instalment received";
            t.EXPENSE = "Instalment";
            t.BRANCH_ID = "0305";
            // `done` never repeats within a run, so each row gets its own value here, while the
            // client, loan number and date come round again.
            t.ZUNIQUE = "Z" + std::to_string(done);
            t.X_TIME = 3600001;
            if (!tra.add()) return nullptr;
        }
        if (!frame.commit()) return nullptr;
    }
    return db;
}

void printRatios() {
    const long megabytes = envOr("TOVA_BENCH_MB", 1024);
    const long exportRows = envOr("TOVA_BENCH_ROWS", 1000000);
    const fs::path root = fs::temp_directory_path() / "tova-utilities-bench";

    // Back-up.
    {
        // The size is turned into a row count at about 300 bytes a row: 1024 MB gives
        // 1,073,741,824 / 300 = 3,579,139 rows. This is an estimate, so the line printed at the
        // end takes the real size from the file.
        auto db = generate(root / "backup", megabytes * 1024 * 1024 / 300);
        if (!db) {
            std::printf("could not generate the working folder\n");
            return;
        }
        Session session;
        session.WORK_FOLDER = db->folder();
        session.OWNER_PASSWORD = Secret(kPassword);
        ScriptedPrompter prompter;
        std::string status;
        auto a = Clock::now();
        utilities::backupArchives(*db, session, "Chosen.zip", DriveMap(), prompter, status);
        auto b = Clock::now();
        // The backup API alone: the same data into a file with the same key.
        sqlite3 *from = nullptr, *to = nullptr;
        sqlite3_open((db->folder() / "tova-data.db").c_str(), &from);
        // The key has to be set before anything is read through the connection. Opening alone does
        // not read the encrypted pages.
        sqlite3_key(from, kPassword, static_cast<int>(std::strlen(kPassword)));
        // Only the two generated subfolders are cleared at the start of a run, so a copy left in
        // the root by a run that stopped early is removed here.
        fs::remove(root / "plain-copy.db");
        sqlite3_open((root / "plain-copy.db").c_str(), &to);
        sqlite3_key(to, kPassword, static_cast<int>(std::strlen(kPassword)));
        // Opening and keying both connections stays outside the timing. Closing the copy falls
        // inside it, while closing the source does not.
        auto c = Clock::now();
        auto* backup = sqlite3_backup_init(to, "main", from, "main");
        // A page count of -1 copies all remaining pages in one step.
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        sqlite3_close(to);
        auto d = Clock::now();
        sqlite3_close(from);
        std::printf("back-up of %ld MB (%s): %.2f s; backup API alone: %.2f s; ratio %.2f\n",
                    static_cast<long>(fs::file_size(db->folder() / "tova-data.db") >> 20), status.c_str(),
                    seconds(a, b), seconds(c, d), seconds(a, b) / seconds(c, d));
    }

    // Transact export.
    {
        auto db = generate(root / "export", exportRows);
        if (!db) return;
        ScriptedPrompter prompter;
        NullProgress progress;
        const auto* exportDef = utilities::findExport("Export_Transact");
        auto a = Clock::now();
        utilities::runExport(*db, *exportDef, db->folder(), prompter, progress);
        auto b = Clock::now();
        // The plain program: every row in row order (the date and the exported columns only),
        // the same lines, on a connection opened as the store opens its own.
        const auto& def = rec::TRANSACT::def();
        const auto columns = utilities::exportColumns(*exportDef);
        sqlite3* raw = tova::bench::openPlain(db->folder(), kPassword);
        // ZDATE is read first for the cut-off test only and is not written. The exported columns
        // follow it, so exported column i is result column i + 1.
        std::string sql = "SELECT ZDATE";
        for (const auto& column : columns)
            sql += ",\"" + def.fields[static_cast<std::size_t>(column.sourceField)].name + "\"";
        sql += " FROM \"TRANSACT\" ORDER BY _rid";
        auto c = Clock::now();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
        // Binary mode keeps the "\r\n" written below as it stands on every platform.
        std::FILE* out = std::fopen((root / "plain.csv").c_str(), "wb");
        long read = 0;
        std::string line;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Rows are counted before the date test, so the first `skipFirst` rows are dropped
            // whatever their dates are.
            if (++read <= exportDef->skipFirst) continue;
            if (sqlite3_column_int(st, 0) > utilities::kExportCutOff) continue;
            line.clear();
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int f = columns[i].sourceField, col = static_cast<int>(i) + 1;
                if (i) line += ',';
                switch (def.fields[static_cast<std::size_t>(f)].type) {
                    case dict::FieldType::Text: line += reinterpret_cast<const char*>(sqlite3_column_text(st, col)); break;
                    case dict::FieldType::Real: line += format(sqlite3_column_double(st, col), "n-_12.2"); break;
                    default: line += format(sqlite3_column_int(st, col), "n_8"); break;
                }
            }
            line += "\r\n";
            std::fputs(line.c_str(), out);
        }
        // Closing the file flushes its buffer, so the last writes count in the plain program's
        // time.
        std::fclose(out);
        sqlite3_finalize(st);
        auto d = Clock::now();
        sqlite3_close(raw);
        std::printf("Transact export of %ld rows: %.2f s; plain program: %.2f s; ratio %.2f\n", exportRows,
                    seconds(a, b), seconds(c, d), seconds(a, b) / seconds(c, d));
    }
    fs::remove_all(root);
}

void BM_UtilitiesRatios(benchmark::State& state) {
    for (auto _ : state) printRatios();
}
// One iteration is enough because printRatios takes its own times. The library's figure also
// includes generating both folders and says nothing about the ratios.
BENCHMARK(BM_UtilitiesRatios)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
