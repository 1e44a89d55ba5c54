// The client list on a generated client file (10,000 and 100,000 clients): from the start of
// the run to the first page drawn in the preview, every page to PDF (pages a second) beside
// the report kit's own 10,000-line report to PDF in the same run, and the memory the run adds
// (peak resident less resident before it, the store's cache warmed by one read of the file
// first).
//   build/bench/bench/bench_client_list_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "process_usage.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "long_report.h"
#include "platform/page_spool.h"
#include "reports/client_list.h"
#include "store/database.h"
#include "store/file.h"
#include "ui/report/page_painter.h"
#include "ui/report/report_preview.h"

namespace fs = std::filesystem;
using namespace tova;

namespace {

struct Book {
    fs::path folder;
    std::unique_ptr<store::Database> db;
    ~Book() {
        db.reset();
        fs::remove_all(folder);
    }
};

std::unique_ptr<Book> makeBook(int clients) {
    auto book = std::make_unique<Book>();
    book->folder = fs::temp_directory_path() / ("tova-clientlist-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(book->folder);
    store::Status st;
    book->db = store::Database::open(book->folder, "bench-owner", store::Database::Mode::CreateNew, st);
    if (!book->db) return nullptr;
    store::Transaction frame(*book->db);
    store::File<rec::CLIENT> f(*book->db);
    char id[16];
    for (int i = 0; i < clients; ++i) {
        f.clear();
        std::snprintf(id, sizeof id, "001%07d", i);
        f.rec.NUMBER = i + 1;
        f.rec.CLIENT_ID = id;
        f.rec.BRANCH_CODE = "001";
        f.rec.SURNAME = "Surname" + std::to_string((i * 7919) % clients);
        f.rec.INITIALS = "AB";
        f.rec.FIRSTNAME = "Firstname";
        f.rec.H_ADDR3 = "Mafikeng";
        f.rec.PHONE_HOME = "011 555 0101";
        f.rec.PHONE_CELL = "082 555 0101";
        if (!f.add()) return nullptr;
    }
    if (!frame.commit()) return nullptr;
    return book;
}

void BM_ClientList(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    auto book = makeBook(clients);
    if (!book) {
        state.SkipWithError("book not made");
        return;
    }
    Session session;
    session.WORK_FOLDER = book->folder;
    NullProgress progress;
    // Warms the store's cache (the pages are dropped, so the resident size before the run
    // holds no pages of this one).
    (void)reports::runClientList(*book->db, session, progress, [](report::Page&&) {});
    double firstPageMs = 0, pdfPagesPerSecond = 0, kitPagesPerSecond = 0, addedMb = 0, pages = 0;
    for (auto _ : state) {
        const long before = bench::statusKb("VmRSS:");
        bench::restartPeak();
        QElapsedTimer clock;
        clock.start();
        // As the menu entry runs it: pages to a spool file, the preview open on page 1 while
        // the rest are made.
        auto spool = std::make_shared<report::PageSpool>();
        std::unique_ptr<tova::ui::ReportPreview> preview;
        auto sink = [&](report::Page&& page) {
            spool->add(page);
            if (preview) return preview->pagesAdded();
            preview = std::make_unique<tova::ui::ReportPreview>(spool, true);
            preview->show();
            QPixmap first = preview->cells().front()->grab();
            benchmark::DoNotOptimize(first);
            firstPageMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        };
        auto run = reports::runClientList(*book->db, session, progress, sink);
        spool->finish();
        preview->pagesAdded();
        const double runMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        addedMb = static_cast<double>(bench::statusKb("VmHWM:") - before) / 1024.0;
        preview->close();
        QApplication::processEvents();

        QTemporaryDir dir;
        clock.restart();
        if (!tova::ui::writePdf(*spool, dir.filePath(QStringLiteral("list.pdf")))) state.SkipWithError("PDF");
        pages = static_cast<double>(spool->count());
        pdfPagesPerSecond = pages / (static_cast<double>(clock.nsecsElapsed()) / 1e9);

        // The report kit's own 10,000-line report to PDF right after, the figure the client
        // list is held against on the same machine at the same moment.
        const auto kit = bench::longReport();
        clock.restart();
        if (!tova::ui::writePdf(kit, dir.filePath(QStringLiteral("kit.pdf")))) state.SkipWithError("PDF");
        kitPagesPerSecond = static_cast<double>(kit.size()) / (static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["run_ms"] = runMs;
    }
    state.counters["pages"] = pages;
    state.counters["first_page_ms"] = firstPageMs;
    state.counters["pdf_pages_per_s"] = pdfPagesPerSecond;
    state.counters["kit_pdf_pages_per_s"] = kitPagesPerSecond;
    state.counters["added_MB"] = addedMb;
    std::printf("client list %d clients: %.0f pages, first page in the preview after %.0f ms, %.0f pages/s to PDF "
                "(the report kit's %d-line report: %.0f pages/s), %.1f MB added\n",
                clients, pages, firstPageMs, pdfPagesPerSecond, bench::kLongReportLines, kitPagesPerSecond, addedMb);
}
BENCHMARK(BM_ClientList)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
