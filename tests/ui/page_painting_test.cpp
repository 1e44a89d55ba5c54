// What the page painter draws, item by item: every text run (its words after cutting, its
// place on the device, its font) and every rule, recorded by a paint device that keeps the
// calls instead of pixels, and compared with the listing in tests/fixtures/golden/
// painted_pages.txt. The preview, the printer and the PDF writer all draw through the
// painter, so a change in how it works must leave this listing as it is.
#include <gtest/gtest.h>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/page_spool.h"
#include "platform/report_writer.h"
#include "ui/report/page_painter.h"
#include "ui/ui_test_support.h"

namespace tova::ui {
namespace {

namespace fs = std::filesystem;

// Writes one line per drawing call, in device units (600 dots an inch, as the PDF writer).
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(std::ostringstream& out) : QPaintEngine(AllFeatures), out_(out) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { out_ << "pixmap\n"; }
    Type type() const override { return User; }

    // A text run's font size and width are written as they come out on paper, in points.
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QTransform& m = state->transform();
        const QPointF p = m.map(at);
        const QFont f = item.font();
        constexpr double kPointsPerUnit = 72.0 / 600;
        const double em = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() / kPointsPerUnit;
        line("text %.2f %.2f %s %.3f %d w=%.3f |", p.x(), p.y(), f.family().toUtf8().constData(),
             em * m.m22() * kPointsPerUnit, f.bold() ? 1 : 0, item.width() * m.m11() * kPointsPerUnit);
        out_ << item.text().toStdString() << "|\n";
    }
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QLineF l = state->transform().map(lines[i]);
            line("rule %.2f %.2f %.2f %.2f pen=%.3f\n", l.x1(), l.y1(), l.x2(), l.y2(),
                 state->pen().widthF() * state->transform().m22());
        }
    }

private:
    template <class... A>
    void line(const char* format, A... args) {
        char buf[256];
        std::snprintf(buf, sizeof buf, format, args...);
        out_ << buf;
    }
    std::ostringstream& out_;
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice() : engine_(listing) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::ostringstream listing;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return 4961;
            case PdmHeight: return 7016;
            case PdmWidthMM: return 210;
            case PdmHeightMM: return 297;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 600;
            case PdmDepth: return 32;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    mutable RecordingEngine engine_;
};

// Two pages of a report that uses every kind of item: left, right and centred columns, bold
// group lines, two font sizes, a text cut at its column's edge, accented letters, an empty
// cell, rules under the headings and above the total.
report::PageSet sampleReport() {
    report::Layout l;
    l.company = "Tova Finance, 1 Main Road, Soweto, Gauteng";
    l.title = "Client List";
    l.headings = {"Selection: 01/02/2022 to 28/02/2022"};
    l.columns = {{"Surname", 0, 70},
                 {"Amount", 75, 45, report::Align::Right},
                 {"Town", 125, 90, report::Align::Center},
                 {"Tel (H)", 220, 60}};
    l.footer = {"01/03/2022", "10:15", "0001", "[1.10 e]", true};
    report::ReportWriter w(l);
    w.group("Branch 001", true);
    const char* towns[] = {"Mafikeng", "Soweto", "Gqeberha", ""};
    for (int i = 0; i < 80; ++i)
        w.detail({i % 7 == 0 ? "CASHSALESCLIENTWITHAVERYLONGNAME" : "M\xC3\xBCller-Nd\xC3\xA9" "bele " + std::to_string(i),
                  std::to_string(i * 37 % 1000) + ".50", towns[i % 4], i % 3 ? "011 555 0101" : ""});
    w.text("Clients listed: 80", true);
    w.total({"Total", "39960.00", "", ""});
    return w.finish();
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pages drawn on a recording device three ways: in turn by one painter from memory (the
// printer and the PDF writer), the same from a spool (long reports), and each page by a
// painter of its own (the preview's page images). Each gives the golden listing.
TEST(PagePainting, EveryPageDrawsTheSameItemsAsBefore) {
    tova::ui::testing::app();
    const report::PageSet set = sampleReport();
    ASSERT_EQ(set.size(), 2u);
    const report::PageSetView inMemory(set);
    report::PageSpool spool(set.width, set.height);
    for (const auto& page : set.pages) ASSERT_TRUE(spool.add(page));
    spool.finish();
    const std::string golden = readFile(fs::path(TOVA_FIXTURES) / "golden" / "painted_pages.txt");
    ASSERT_FALSE(golden.empty());

    struct Way {
        const char* name;
        const report::PageSource& pages;
        bool painterPerPage;
    };
    for (const Way& way : {Way{"in memory", inMemory, false}, Way{"spooled", spool, false},
                           Way{"a painter per page", inMemory, true}}) {
        SCOPED_TRACE(way.name);
        RecordingDevice device;
        {
            QPainter painter(&device);
            const QRectF target(0, 0, device.width(), device.height());
            PagePainter pagePainter(painter);
            for (std::size_t i = 0; i < way.pages.count(); ++i) {
                device.listing << "page " << i + 1 << "\n";
                const auto& page = way.pages.page(i);
                if (way.painterPerPage)
                    paintPage(painter, page, way.pages.width(), way.pages.height(), target);
                else
                    pagePainter.paint(page, way.pages.width(), way.pages.height(), target);
            }
        }
        const std::string drawn = device.listing.str();
        if (drawn != golden) {
            const fs::path actual = fs::temp_directory_path() / "painted_pages.actual.txt";
            std::ofstream(actual, std::ios::binary) << drawn;
            ADD_FAILURE() << "the pages are drawn differently; what was drawn is in " << actual;
        }
    }
}

}  // namespace
}  // namespace tova::ui
