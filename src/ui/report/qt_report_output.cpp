/*
 * Sends report pages to a printer, or to a PDF file when the workstation has none. A preview leads
 * to printing only if it ends as Completed, and both kinds of page set end in the one print() that
 * reads a page source. That one loads the print set-up anew on each call, so a changed choice
 * applies to the next report.
 */
#include "ui/report/qt_report_output.h"

#include <QFileDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/prompter.h"
#include "platform/workstation_settings.h"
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

bool QtReportOutput::print(const report::PageSet& pages) { return print(report::PageSetView(pages)); }

bool QtReportOutput::print(const report::PageSource& pages) {
    if (pages.count() == 0) return false;
    QString error;
    const WorkstationSettings workstation;
    const PrintSetup setup = loadPrintSetup(settings_ ? *settings_ : workstation);
    const QPageSize paper(setup.paper);
    // A null paper tells the drawing code to use the pages' own size.
    const QPageSize* chosenPaper = setup.paperChosen ? &paper : nullptr;
    // An empty name gives a null info, which takes the same path to the default printer as a name
    // no longer installed.
    QPrinterInfo info = setup.printer.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(setup.printer);
    if (info.isNull()) info = QPrinterInfo::defaultPrinter();   // the chosen one is gone
    if (!info.isNull()) {
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setFullPage(true);
        if (printPages(pages, printer, &error, chosenPaper)) return true;
    } else {
        const QString file = askPdfFile ? askPdfFile() : QString();
        // An empty name means the user cancelled, so this returns false without a message.
        if (file.isEmpty()) return false;
        if (writePdf(pages, file, &error, chosenPaper)) return true;
    }
    // Reached only when printing or writing failed, with `error` filled in by whichever was tried.
    prompter_.inform("Print Error", error.toStdString(), Icon::Question);
    return false;
}

}  // namespace tova::ui
