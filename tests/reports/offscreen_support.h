#pragma once
// What the offscreen report window tests share: the application object, and acting on the
// next selection dialog once it is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <regex>
#include <string>

#include "platform/report_pages.h"
#include "reports/ui/selection_dialogs.h"
#include "ui/report/page_painter.h"

namespace tova::reports::testing {

inline void ensureApp() {
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// The pages as they print: written to a PDF file as Print writes them and read back with
// pdftotext, blanks between words collapsed. A text cut at the edge of its box reads cut.
inline std::string printedText(const report::PageSet& pages) {
    ensureApp();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    EXPECT_TRUE(tova::ui::writePdf(pages, file, &error)) << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext (poppler-utils, installed by scripts/setup)";
    return std::regex_replace(p.readAllStandardOutput().toStdString(), std::regex("[ \t]+"), " ");
}

// Acts on the next selection dialog as soon as it is open.
inline void whenSelectionOpens(std::function<void(SelectionDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        act(*dialog);
    });
}

}  // namespace tova::reports::testing
