#pragma once
// Draws the report pages built by the report writer onto any Qt paint device: the preview's
// page images, the printer and PDF files all use the same drawing, so what is previewed is
// what is printed.

#include <QRectF>
#include <QString>

#include "platform/report_pages.h"

class QPainter;
class QPagedPaintDevice;

namespace tova::ui {

// Draws `page` (of a set whose pages measure pageWidth x pageHeight points) filling `target`
// in the painter's coordinates.
void paintPage(QPainter& painter, const report::Page& page, double pageWidth, double pageHeight, const QRectF& target);

// Writes every page into a PDF file. False with `error` (naming the file) when the file
// cannot be created or written.
bool writePdf(const report::PageSet& pages, const QString& file, QString* error = nullptr);

// Draws every page on a printer (or any paged device), one sheet per page.
bool printPages(const report::PageSet& pages, QPagedPaintDevice& device, QString* error = nullptr);

}  // namespace tova::ui
