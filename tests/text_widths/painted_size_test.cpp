// The painter draws a text at the size the report kit measures it with, whatever the device's
// resolution: a fractional size is drawn as it is, not at the nearest whole size, so a text the
// kit finds whole in its box is drawn whole and as wide on paper as the kit measured it.
#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "platform/report_pages.h"
#include "text_widths/pdf_words.h"
#include "support/application_environment.h"
#include "ui/report/page_painter.h"

namespace tova::report {
namespace {

struct DrawnCase {
    const char* text;
    double size;
    bool bold;
    double box;         // the width of the text's box, in points
    const char* drawn;  // what the painter prints
    double onPaper;     // its width on paper, in points (the sum of its characters' advances)
};

// Each case on a line of its own; the boxes start at the page's left margin.
const DrawnCase kDrawn[] = {
    // ten digits of 1303/2048 em: 43.262 pt at 6.8 pt, in the account number's 44-pt box
    {"0010000001", 6.8, false, 44, "0010000001", 43.262},
    // at a whole size, just wider than its text (44.536 pt at 7 pt)
    {"0010000001", 7, false, 44.6, "0010000001", 44.536},
    // a bold amount at 7.5 pt: 850 + 9 x 1425 + 778 units of 2048 = 52.929 pt, in a box of 53
    {"-9999999.99", 7.5, true, 53, "-9999999.99", 52.929},
    // too wide at 6.8 pt: cut to the nine digits that fit (38.936 pt)
    {"0010000001", 6.8, false, 43, "001000000", 38.936},
    // 12107 units at 8 pt: 47.293 pt, which the face's pair "SA" would widen past its box
    {"CASHSALES", 8, false, 47.3, "CASHSALES", 47.293},
};

Page drawnCasesPage() {
    Page page;
    double y = 40;
    for (const auto& c : kDrawn) {
        page.texts.push_back({40, y, c.box, 10, c.text, Align::Left, c.size, c.bold});
        y += 20;
    }
    return page;
}

// The page drawn into a PDF file at each resolution a report is drawn at (the screen's, the
// preview's, a printer's, the PDF writer's): every text as the case says, as wide as the kit
// measures it.
TEST(PaintedSize, EveryTextIsDrawnAtItsOwnSizeAtEveryResolution) {
    const Page page = drawnCasesPage();
    const double width = 300, height = 200;
    for (const int dpi : {72, 96, 300, 600}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sizes.pdf"));
        {
            QPdfWriter writer(file);
            writer.setResolution(dpi);
            writer.setPageLayout(QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point),
                                             QPageLayout::Portrait, QMarginsF()));
            QPainter painter(&writer);
            ui::PagePainter(painter).paint(page, width, height, QRectF(0, 0, writer.width(), writer.height()));
        }
        const auto words = pdfWords(file);
        ASSERT_EQ(words.size(), std::size(kDrawn));
        for (std::size_t i = 0; i < words.size(); ++i) {
            const DrawnCase& c = kDrawn[i];
            SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.size) + " pt in " + std::to_string(c.box));
            EXPECT_EQ(words[i].first, c.drawn);
            EXPECT_NEAR(words[i].second, c.onPaper, kCutTolerance);
        }
    }
}

// The part of `text` the kit measures as fitting in `width`: its longest beginning.
std::string kitCut(const std::string& text, double size, bool bold, double width) {
    std::string fits = text;
    while (!fits.empty() && textWidth(fits, size, bold) > width + kCutTolerance) fits.pop_back();
    return fits;
}

// The painter cuts where the kit measures, at whole and fractional sizes: a text in a box as
// wide as the kit measures it is drawn whole, in a box a little narrower it is cut at the
// character the kit finds, whether the face's pairs would narrow the text ("AV") or widen it
// ("SA").
TEST(PaintedSize, ThePainterCutsWhereTheKitMeasures) {
    for (const double size : {6.8, 7.0, 7.5, 8.25, 9.0}) {
        for (const bool bold : {false, true}) {
            for (const std::string text : {"0010000001", "CASHSALESCLIENT", "VAN DER WESTHUIZEN-MOKOEN", "-9999999.99"}) {
                SCOPED_TRACE(text + " at " + std::to_string(size) + " pt" + (bold ? " bold" : ""));
                const double measured = textWidth(text, size, bold);
                for (const double box : {measured, measured - 0.05, measured * 0.6}) {
                    const TextItem item{0, 0, box, 10, text, Align::Left, size, bold};
                    EXPECT_EQ(ui::paintedText(item).toStdString(), kitCut(text, size, bold, box)) << "box " << box;
                }
            }
        }
    }
}

// The text of a PDF file as pdftotext reads it, in the page's reading order.
QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext (poppler-utils, installed by scripts/setup)";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A PDF file's text is the text of its pages, letter for letter: "ff", "fi" and "fl" are drawn
// as the letters they are, not as the face's ligatures (which a PDF reader copies and searches
// as one character, "Oﬀ"), and each text is as wide on paper as the kit measures it.
TEST(PaintedSize, APdfFilesTextIsThePagesText) {
    const std::vector<std::string> texts = {"Totals for Write Off", "fi", "Affidavit filed", "Baffled"};
    PageSet pages;
    pages.width = 300;
    pages.height = 200;
    pages.pages.emplace_back();
    double y = 40;
    for (const bool bold : {false, true}) {
        for (const auto& text : texts) {
            pages.pages[0].texts.push_back({40, y, 200, 10, text, Align::Left, 8, bold});
            y += 14;
        }
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ligatures.pdf"));
    QString error;
    ASSERT_TRUE(ui::writePdf(pages, file, &error)) << error.toStdString();

    std::vector<std::string> typed, read;
    std::vector<std::pair<std::string, double>> expected;
    for (const bool bold : {false, true}) {
        for (const auto& line : texts) {
            typed.push_back(line);
            for (const auto& word : QString::fromStdString(line).split(QLatin1Char(' ')))
                expected.emplace_back(word.toStdString(), textWidth(word.toStdString(), 8, bold));
        }
    }
    for (const auto& line : pdfText(file).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty()) read.push_back(line.trimmed().toStdString());
    EXPECT_EQ(read, typed);
    const auto words = pdfWords(file);
    ASSERT_EQ(words.size(), expected.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].first, expected[i].first);
        EXPECT_NEAR(words[i].second, expected[i].second, kCutTolerance) << expected[i].first;
    }
}

}  // namespace
}  // namespace tova::report
