#pragma once
// The report output of the running program: the preview window, and the default printer for
// the pages the user chose to print: the printer and paper of the workstation's print set-up
// (File > Print Setup), or the default printer. On a workstation without a printer the pages
// are saved as a PDF file the user names instead, so nothing chosen for printing is silently
// lost.

#include <QString>
#include <functional>

#include "platform/page_spool.h"
#include "platform/report_output.h"

class QWidget;

namespace tova {
class Prompter;
class WorkstationSettings;
}

namespace tova::ui {

class QtReportOutput : public report::ReportOutput {
public:
    // `settings`: where the print set-up is kept; none: this workstation's own settings.
    QtReportOutput(Prompter& prompter, QWidget* parent = nullptr, const WorkstationSettings* settings = nullptr);

    bool preview(const report::PageSet& pages, bool printAllowed) override;
    bool print(const report::PageSet& pages) override;
    // The pages of a spooled report, read one at a time.
    bool print(const report::PageSource& pages);

    // Where pages go when there is no printer: asks for a PDF file name (empty = cancelled).
    // Tests replace it.
    std::function<QString()> askPdfFile;

private:
    Prompter& prompter_;
    QWidget* parent_;
    const WorkstationSettings* settings_;
};

}  // namespace tova::ui
