// File > Print Setup: the printer and paper chosen from the keyboard are kept in the
// workstation's settings, shown again next time, and the report output prints on them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/prompter.h"
#include "platform/report_writer.h"
#include "platform/workstation_settings.h"
#include "ui/report/print_setup.h"
#include "ui/report/qt_report_output.h"
#include "ui/ui_test_support.h"

namespace tova::ui {
namespace {

using tova::ui::testing::whenModal;

TEST(PrintSetup, ChoiceFromTheKeyboardIsKeptAndUsedByTheReports) {
    tova::ui::testing::app();
    QTemporaryDir dir;
    WorkstationSettings settings(std::filesystem::path(dir.filePath("settings").toStdString()));
    ScriptedPrompter prompter;
    const QStringList printers{"Front Desk", "Back Office"};

    // Fresh settings: the first (default) printer and A4. Down, Tab, Down, Enter picks the
    // second printer and the second paper.
    std::string shownPrinter, shownPaper;
    auto watch = whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<PrintSetupDialog*>(w);
        ASSERT_TRUE(dialog);
        QTimer::singleShot(5000, dialog, [dialog] { dialog->reject(); });
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 2000));
        shownPrinter = dialog->printerBox()->currentText().toStdString();
        shownPaper = dialog->paperBox()->currentText().toStdString();
        ASSERT_EQ(QApplication::focusWidget(), dialog->printerBox());
        QTest::keyClick(dialog->printerBox(), Qt::Key_Down);
        QTest::keyClick(dialog->printerBox(), Qt::Key_Tab);
        QTest::keyClick(dialog->paperBox(), Qt::Key_Down);
        QTest::keyClick(dialog->paperBox(), Qt::Key_Return);
    });
    EXPECT_TRUE(Print_Setup(settings, prompter, nullptr, printers));
    EXPECT_EQ(shownPrinter, "Front Desk");
    EXPECT_EQ(shownPaper, QPageSize::name(QPageSize::A4).toStdString());
    EXPECT_EQ(settings.value("Printer", "Name"), std::optional<std::string>("Back Office"));
    EXPECT_EQ(settings.value("Printer", "Paper"), std::optional<std::string>("Letter"));

    // The next time the dialog shows the choice; Cancel keeps it.
    watch = whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<PrintSetupDialog*>(w);
        ASSERT_TRUE(dialog);
        shownPrinter = dialog->printerBox()->currentText().toStdString();
        shownPaper = dialog->paperBox()->currentText().toStdString();
        dialog->reject();
    });
    EXPECT_FALSE(Print_Setup(settings, prompter, nullptr, printers));
    EXPECT_EQ(shownPrinter, "Back Office");
    EXPECT_EQ(shownPaper, QPageSize::name(QPageSize::Letter).toStdString());
    EXPECT_EQ(loadPrintSetup(settings).paper, QPageSize::Letter);

    // The reports print on the chosen paper: without a printer, into a PDF of Letter sheets.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed";
    report::Layout layout;
    layout.title = "Client List";
    layout.columns = {{"Surname", 0, 100}};
    report::ReportWriter writer(layout);
    writer.detail({"Abrahams"});
    const QString file = dir.filePath("list.pdf");
    QtReportOutput out(prompter, nullptr, &settings);
    out.askPdfFile = [&] { return file; };
    ASSERT_TRUE(out.print(writer.finish()));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 612.000000 792.000000]")) << "not a Letter sheet";
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tova::ui
