// The report output of the program: preview, then the pages the user chose to print. On a
// workstation without a printer they are saved as a PDF file the user names.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/prompter.h"
#include "platform/report_writer.h"
#include "ui/ui_test_support.h"
#include "ui/report/qt_report_output.h"
#include "ui/report/report_preview.h"

namespace tova::ui {
namespace {

report::PageSet smallReport() {
    report::Layout l;
    l.title = "Client List";
    l.columns = {{"Surname", 0, 100}};
    report::ReportWriter w(l);
    w.detail({"Abrahams"});
    return w.finish();
}

// Presses Print (or Exit) in the preview once it is open.
void answerPreview(bool print) {
    QTimer::singleShot(0, [print] {
        auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        (print ? preview->printAction() : preview->exitAction())->trigger();
    });
}

TEST(ReportOutput, PrintChosenInThePreviewSavesThePagesWithoutAPrinter) {
    tova::ui::testing::app();
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed; nothing is sent to it";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.pdf"));
    ScriptedPrompter prompter;
    QtReportOutput out(prompter);
    int asked = 0;
    out.askPdfFile = [&] {
        ++asked;
        return file;
    };
    const auto pages = smallReport();

    answerPreview(false);
    EXPECT_FALSE(out.preview(pages, true));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFile::exists(file));

    answerPreview(true);
    EXPECT_TRUE(out.preview(pages, true));
    EXPECT_EQ(asked, 1);
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_TRUE(prompter.shown.empty());

    // Straight to the printer, without a preview; a file that cannot be written is reported.
    out.askPdfFile = [] { return QStringLiteral("/no-such-folder/list.pdf"); };
    EXPECT_FALSE(out.print(pages));
    const std::vector<std::string> reported{"Print Error: Unable to create /no-such-folder/list.pdf"};
    EXPECT_EQ(prompter.texts(), reported);
    // The user closed the file dialog: nothing is written and nothing more reported.
    out.askPdfFile = [] { return QString(); };
    EXPECT_FALSE(out.print(pages));
    EXPECT_EQ(prompter.texts(), reported);
}

}  // namespace
}  // namespace tova::ui
