// Report pages of a long report: laying out 10,000 lines into pages, showing the first page
// in the preview, and writing every page to PDF.
//   build/bench/bench/bench_report_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

#include "long_report.h"
#include "ui/report/page_painter.h"
#include "ui/report/report_preview.h"

namespace {

using tova::bench::longReport;

void BM_LayOutPages(benchmark::State& state) {
    std::size_t pages = 0;
    for (auto _ : state) {
        auto set = longReport();
        pages = set.size();
        benchmark::DoNotOptimize(set);
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_LayOutPages)->Unit(benchmark::kMillisecond);

// From the first line handed to the writer to the first page drawn in the preview window.
void BM_FirstPageInPreview(benchmark::State& state) {
    for (auto _ : state) {
        auto set = longReport();
        tova::ui::ReportPreview preview(std::move(set), true);
        preview.show();
        QPixmap first = preview.cells().front()->grab();
        benchmark::DoNotOptimize(first);
        state.PauseTiming();
        preview.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPageInPreview)->Unit(benchmark::kMillisecond);

void BM_AllPagesToPdf(benchmark::State& state) {
    const auto set = longReport();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.pdf"));
    for (auto _ : state) {
        if (!tova::ui::writePdf(set, file)) state.SkipWithError("PDF not written");
    }
    state.counters["pages"] = static_cast<double>(set.size());
    state.counters["MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_AllPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
