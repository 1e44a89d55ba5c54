// The report kit's measure of a text in the pages' face: it agrees with the face the painter
// draws in, and the writer's boxes and the cut check follow from it.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <string>

#include "platform/report_pages.h"
#include "platform/report_writer.h"
#include "support/application_environment.h"

namespace tova::report {
namespace {

// The measure is the drawn face's: every printable character alone, and words and amounts,
// measured in the face itself (with its kerning, which narrows these; the painter leaves it out).
TEST(TextWidth, AgreesWithTheFaceThePagesAreDrawnIn) {
    constexpr int kPixels = 1000;  // large, so that no advance is rounded to a device pixel
    for (const bool bold : {false, true}) {
        QFont font(QString::fromLatin1(kPageFont));
        font.setPixelSize(kPixels);
        font.setBold(bold);
        ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(kPageFont)) << "the pages' face is not installed";
        const QFontMetricsF drawn(font);
        for (char c = ' '; c <= '~'; ++c) {
            const std::string one(1, c);
            EXPECT_NEAR(textWidth(one, kPixels, bold), drawn.horizontalAdvance(QString::fromLatin1(one.c_str())), 1.0)
                << "'" << one << "' bold " << bold;
        }
        for (const char* text : {"0010000001", "VAN DER WESTHUIZEN-MOKOEN", "-9999999.99", "Grand Totals",
                                 "Mmabatho Mega Centre", "Document #"}) {
            const double measured = textWidth(text, kPixels, bold);
            const double painted = drawn.horizontalAdvance(QString::fromLatin1(text));
            EXPECT_GE(measured + 1.0, painted) << text << " bold " << bold;
            EXPECT_LE(measured, painted * 1.03) << text << " bold " << bold;
        }
    }
    EXPECT_DOUBLE_EQ(textWidth("é", 8, false), textWidth("W", 8, false)) << "one character, counted as wide";
}

// Each cell is placed in its column's box; a left-aligned text runs on over the empty cells to
// its right and no further; a text wider than its box is found as cut.
TEST(TextWidth, TheWriterBoxesAndTheCutCheck) {
    Layout layout;
    layout.columns = {{"Acc No", 0, 40}, {"Name", 42, 40}, {"Amount", 84, 30, Align::Right}, {"", 116, 20}};
    ReportWriter writer(layout);
    writer.detail({"0010000001", "", "12.00"});      // the account runs on over the empty name
    writer.detail({"0010000001", "SMITH", "12.00"});  // the account is cut at the name
    writer.total({"Grand Totals", "", "", ""});       // runs on to the end of the last column
    writer.detail({"", "", "-9999999.99"});           // a right-aligned amount stays in its box
    const PageSet pages = writer.finish();
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> cut;
    for (const TextItem* t : cutTexts(pages.pages[0])) cut.push_back(t->text + (t->bold ? " (bold)" : ""));
    EXPECT_EQ(cut, (std::vector<std::string>{"Amount (bold)", "0010000001", "-9999999.99"}));
    for (const auto& t : pages.pages[0].texts)
        if (t.text == "Grand Totals") EXPECT_DOUBLE_EQ(t.width, 136);
}

}  // namespace
}  // namespace tova::report
