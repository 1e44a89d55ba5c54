#pragma once
// Draws the report pages built by the report writer onto any Qt paint device: the preview's
// page images, the printer and PDF files all use the same drawing, so what is previewed is
// what is printed.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRectF>
#include <QString>
#include <utility>
#include <vector>

#include "platform/page_spool.h"
#include "platform/report_pages.h"

class QPainter;
class QPagedPaintDevice;
class QPageSize;

namespace tova::ui {

// One face of the pages (a size in points and a weight) as the painter draws and measures it.
// A font takes a whole number of pixels, so a font of the page's own size would be drawn and
// measured at 7 points for 6.8 and cut texts the report kit measured as fitting. The face is a
// font a hundred times as large, drawn under the inverse scale: its texts are drawn, and cut,
// at the very size the kit measures them with, on every device and at every resolution.
class PageFace {
public:
    PageFace(double size, bool bold);

    double size() const { return size_; }
    bool bold() const { return bold_; }
    // The large font the texts are drawn in, and the points of the page per unit of it.
    const QFont& font() const { return font_; }
    double scale() const { return scale_; }
    // The width in points of `text` as drawn.
    double width(const QString& text) const;
    // The part of `text` that fits in `width` points (whole characters).
    QString fitted(const QString& text, double width) const;

private:
    double size_;
    bool bold_;
    QFont font_;
    double scale_;
    QFontMetricsF metrics_;
};

// The text of `item` as the painter draws it: whole when it fits its box, else cut at the
// box's edge.
QString paintedText(const report::TextItem& item);

// Draws the pages of a report one after the other on one painter. Every text is cut to the
// width of its box, which takes a measurement of the text in its face; the painter keeps the
// faces it has made and the cut of each text it has measured, so a report whose pages repeat
// the same headings, dates and names measures each of them once, not on every page. The
// painter and its device must outlive it.
class PagePainter {
public:
    explicit PagePainter(QPainter& painter);

    // Draws `page` (of a set whose pages measure pageWidth x pageHeight points) filling
    // `target` in the painter's coordinates.
    void paint(const report::Page& page, double pageWidth, double pageHeight, const QRectF& target);

private:
    struct Face {
        PageFace face;
        QHash<std::pair<double, QString>, QString> cut;  // (box width, text) -> the part that fits
    };
    Face& face(double size, bool bold);
    const QString& fitted(Face& face, const QString& text, double width);

    QPainter& painter_;
    std::vector<Face> faces_;
};

// Draws `page` (of a set whose pages measure pageWidth x pageHeight points) filling `target`
// in the painter's coordinates.
void paintPage(QPainter& painter, const report::Page& page, double pageWidth, double pageHeight, const QRectF& target);

// Writes every page into a PDF file. False with `error` (naming the file) when the file
// cannot be created or written. With `paper`, the sheets are of that size (turned as the
// pages are) and each page is drawn to fit its sheet; otherwise the sheets are the pages' size.
bool writePdf(const report::PageSet& pages, const QString& file, QString* error = nullptr,
              const QPageSize* paper = nullptr);

// Draws every page on a printer (or any paged device), one sheet per page; `paper` as above.
bool printPages(const report::PageSet& pages, QPagedPaintDevice& device, QString* error = nullptr,
                const QPageSize* paper = nullptr);

// The same from a page source (a spooled report), one page read at a time.
bool writePdf(const report::PageSource& pages, const QString& file, QString* error = nullptr,
              const QPageSize* paper = nullptr);
bool printPages(const report::PageSource& pages, QPagedPaintDevice& device, QString* error = nullptr,
                const QPageSize* paper = nullptr);

}  // namespace tova::ui
