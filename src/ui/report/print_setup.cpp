/*
 * Carries the choice of printer and paper between the workstation's settings and a dialog.
 * Print_Setup loads the stored choice, shows it, and writes back what the dialog holds only when
 * it is accepted. Loading tolerates missing or unknown values by leaving the defaults in place,
 * and the dialog likewise falls back to the first entry of a list when the stored one is not in
 * it.
 */
#include "ui/report/print_setup.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/prompter.h"
#include "platform/workstation_settings.h"
#include "ui/ok_cancel_row.h"

namespace tova::ui {
namespace {

constexpr char kSection[] = "Printer";

// The paper is stored by Qt's text key for the size, not by the enum's number, and loading
// compares the same keys.
QString paperKey(QPageSize::PageSizeId id) { return QPageSize::key(id); }

}  // namespace

const std::vector<QPageSize::PageSizeId>& printPapers() {
    static const std::vector<QPageSize::PageSizeId> papers{QPageSize::A4, QPageSize::Letter, QPageSize::Legal,
                                                           QPageSize::A5};
    return papers;
}

PrintSetup loadPrintSetup(const WorkstationSettings& settings) {
    PrintSetup setup;
    setup.printer = QString::fromStdString(settings.value(kSection, "Name").value_or(""));
    const QString paper = QString::fromStdString(settings.value(kSection, "Paper").value_or(""));
    // Only a key of an offered paper counts as a choice. With anything else the paper stays A4 and
    // paperChosen stays false, so reports keep their own page size.
    for (auto id : printPapers())
        if (paperKey(id) == paper) {
            setup.paper = id;
            setup.paperChosen = true;
        }
    return setup;
}

bool savePrintSetup(WorkstationSettings& settings, const PrintSetup& setup, std::string* error) {
    auto st = settings.setValue(kSection, "Name", setup.printer.toStdString());
    // The paper is written only after the name was accepted, so `error` carries the first failure.
    if (st) st = settings.setValue(kSection, "Paper", paperKey(setup.paper).toStdString());
    if (!st && error) *error = st.error;
    return static_cast<bool>(st);
}

QStringList installedPrinters() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString preferred = QPrinterInfo::defaultPrinterName();
    // Nothing is put in front unless the default was in the list, so a workstation without a
    // default printer gets no empty entry.
    if (names.removeAll(preferred) > 0) names.prepend(preferred);
    return names;
}

PrintSetupDialog::PrintSetupDialog(const PrintSetup& current, const QStringList& printers, QWidget* parent)
    : Dialog(parent), anyPrinter_(!printers.isEmpty()) {
    setWindowTitle(QStringLiteral("Print Setup"));
    setObjectName(QStringLiteral("Print_Setup"));
    printer_ = new QComboBox(this);
    printer_->setObjectName(QStringLiteral("Printer"));
    if (anyPrinter_) {
        printer_->addItems(printers);
        // findText gives -1 for a printer no longer listed; the first entry, the default in
        // installedPrinters(), is then selected.
        const int at = printer_->findText(current.printer);
        printer_->setCurrentIndex(at >= 0 ? at : 0);
    } else {
        // This entry is a notice, not a printer; anyPrinter_ keeps chosen() from returning its
        // text as a name.
        printer_->addItem(QStringLiteral("No printer: reports are saved as PDF files"));
    }
    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("Paper"));
    // The size's id travels as the item's data, so chosen() reads it back without depending on the
    // displayed name.
    for (auto id : printPapers()) paper_->addItem(QPageSize::name(id), static_cast<int>(id));
    paper_->setCurrentIndex(std::max(0, paper_->findData(static_cast<int>(current.paper))));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Printer"), printer_);
    fields->addRow(QStringLiteral("Paper"), paper_);
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addLayout(okCancelRow(ok_, cancel));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

PrintSetup PrintSetupDialog::chosen() const {
    PrintSetup setup;
    if (anyPrinter_) setup.printer = printer_->currentText();
    setup.paper = static_cast<QPageSize::PageSizeId>(paper_->currentData().toInt());
    // Accepting the dialog makes the paper a choice even if it was left untouched, so later
    // reports are fitted to it.
    setup.paperChosen = true;
    return setup;
}

bool Print_Setup(WorkstationSettings& settings, Prompter& prompter, QWidget* parent, const QStringList& printers) {
    PrintSetupDialog dialog(loadPrintSetup(settings), printers, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    std::string error;
    if (savePrintSetup(settings, dialog.chosen(), &error)) return true;
    prompter.inform("Print Setup", "The printer set-up could not be kept.|" + error, Icon::Stop);
    return false;
}

}  // namespace tova::ui
