#pragma once
// Print_Setup: the printer set-up of File > Print Setup. The user picks the printer the
// reports go to and the paper it holds; the choice is kept in this workstation's settings
// ([Printer] Name= and Paper=) and every report printed afterwards uses it. A printer that
// is no longer installed falls back to the workstation's default printer; on a workstation
// without a printer the reports are saved as PDF files on the chosen paper.

#include <QComboBox>
#include <QPageSize>
#include <QString>

#include "ui/window_fit.h"

class QPushButton;

namespace tova {
class Prompter;
class WorkstationSettings;
}  // namespace tova

namespace tova::ui {

struct PrintSetup {
    QString printer;                       // empty: the default printer
    QPageSize::PageSizeId paper = QPageSize::A4;
    bool paperChosen = false;              // false: each report's own page size
};

// The papers offered, in the order shown.
const std::vector<QPageSize::PageSizeId>& printPapers();

PrintSetup loadPrintSetup(const WorkstationSettings& settings);
// False with `error` when the settings could not be written.
bool savePrintSetup(WorkstationSettings& settings, const PrintSetup& setup, std::string* error);

class PrintSetupDialog : public Dialog {
    Q_OBJECT
public:
    // `printers`: the printers installed (the default first); tests give their own.
    PrintSetupDialog(const PrintSetup& current, const QStringList& printers, QWidget* parent = nullptr);

    PrintSetup chosen() const;
    QComboBox* printerBox() const { return printer_; }
    QComboBox* paperBox() const { return paper_; }
    QPushButton* okButton() const { return ok_; }

private:
    QComboBox* printer_ = nullptr;
    QComboBox* paper_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool anyPrinter_ = false;
};

// The printers of this workstation, the default one first.
QStringList installedPrinters();

// The menu's procedure: shows the dialog and keeps the choice. False when cancelled or when
// the choice could not be kept (the user is told).
bool Print_Setup(WorkstationSettings& settings, Prompter& prompter, QWidget* parent,
                 const QStringList& printers = installedPrinters());

}  // namespace tova::ui
