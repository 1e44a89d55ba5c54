#pragma once
// The words of a PDF file as pdftotext reads them, each with its width on the page.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace tova::report {

// The words of a PDF file with their width on the page in points, as pdftotext reads them.
inline std::vector<std::pair<std::string, double>> pdfWords(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext (poppler-utils, installed by scripts/setup)";
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re"));
    std::vector<std::pair<std::string, double>> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.emplace_back(m.captured(3).toStdString(), m.captured(2).toDouble() - m.captured(1).toDouble());
    }
    return words;
}

}  // namespace tova::report
