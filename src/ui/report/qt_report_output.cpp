#include "ui/report/qt_report_output.h"

#include <QFileDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <optional>

#include "platform/prompter.h"
#include "ui/report/page_painter.h"
#include "ui/report/print_setup.h"
#include "ui/report/report_preview.h"

namespace tova::ui {

QtReportOutput::QtReportOutput(Prompter& prompter, QWidget* parent, const WorkstationSettings* settings)
    : prompter_(prompter), parent_(parent), settings_(settings) {
    askPdfFile = [this] {
        return QFileDialog::getSaveFileName(parent_, QStringLiteral("Save the Report as PDF"), QString(),
                                            QStringLiteral("PDF files (*.pdf)"));
    };
}

bool QtReportOutput::preview(const report::PageSet& pages, bool printAllowed) {
    if (Preview_Report(pages, printAllowed, parent_) != PreviewResult::Completed) return false;
    return print(pages);
}

bool QtReportOutput::print(const report::PageSet& pages) {
    if (pages.empty()) return false;
    QString error;
    std::optional<PrintSetup> setup;
    if (settings_) setup = loadPrintSetup(*settings_);
    const QPageSize paper(setup ? setup->paper : QPageSize::A4);
    const QPageSize* chosenPaper = setup ? &paper : nullptr;
    QPrinterInfo info = setup && !setup->printer.isEmpty() ? QPrinterInfo::printerInfo(setup->printer) : QPrinterInfo();
    if (info.isNull()) info = QPrinterInfo::defaultPrinter();   // the chosen one is gone
    if (!info.isNull()) {
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setFullPage(true);
        if (printPages(pages, printer, &error, chosenPaper)) return true;
    } else {
        const QString file = askPdfFile ? askPdfFile() : QString();
        if (file.isEmpty()) return false;
        if (writePdf(pages, file, &error, chosenPaper)) return true;
    }
    prompter_.inform("Print Error", error.toStdString(), Icon::Question);
    return false;
}

}  // namespace tova::ui
