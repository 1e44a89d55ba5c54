#pragma once
// Draws the report pages built by the report writer onto any Qt paint device: the preview's
// page images, the printer and PDF files all use the same drawing, so what is previewed is
// what is printed.

#include <QRectF>
#include <QString>

#include "platform/page_spool.h"
#include "platform/report_pages.h"

class QPainter;
class QPagedPaintDevice;
class QPageSize;

namespace tova::ui {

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
