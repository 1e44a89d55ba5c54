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

// Draws the pages of a report one after the other on one painter. Every text is cut to the
// width of its box, which takes a measurement of the text in its font; the painter keeps the
// font metrics of each size and the cut of each text it has measured, so a report whose
// pages repeat the same headings, dates and names measures each of them once, not on every
// page. The painter and its device must outlive it.
class PagePainter {
public:
    explicit PagePainter(QPainter& painter);

    // Draws `page` (of a set whose pages measure pageWidth x pageHeight points) filling
    // `target` in the painter's coordinates.
    void paint(const report::Page& page, double pageWidth, double pageHeight, const QRectF& target);

private:
    // One font of the report (size and weight) as drawn on this device.
    struct Face {
        double size;
        bool bold;
        QFont font;
        QFontMetricsF metrics;
        QHash<std::pair<double, QString>, QString> cut;  // (box width, text) -> the part that fits
    };
    Face& face(double size, bool bold);
    const QString& fitted(Face& face, const QString& text, double width);

    QPainter& painter_;
    double dpi_;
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
