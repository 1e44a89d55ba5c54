#include "ui/report/qt_report_output.h"

#include <QFileDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/prompter.h"
#include "ui/report/page_painter.h"
#include "ui/report/report_preview.h"

namespace tova::ui {

QtReportOutput::QtReportOutput(Prompter& prompter, QWidget* parent) : prompter_(prompter), parent_(parent) {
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
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) {
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setFullPage(true);
        if (printPages(pages, printer, &error)) return true;
    } else {
        const QString file = askPdfFile ? askPdfFile() : QString();
        if (file.isEmpty()) return false;
        if (writePdf(pages, file, &error)) return true;
    }
    prompter_.inform("Print Error", error.toStdString(), Icon::Question);
    return false;
}

}  // namespace tova::ui
