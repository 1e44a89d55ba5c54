#include "ui/report/page_painter.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

namespace tova::ui {
namespace {

// The part of `text` that fits in `width` (whole characters).
QString fitted(const QFontMetricsF& fm, const QString& text, double width) {
    if (fm.horizontalAdvance(text) <= width + 0.01) return text;
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid)) <= width + 0.01)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(lo);
}

QPageLayout layoutFor(const report::PageSource& pages, const QPageSize* paper) {
    const bool landscape = pages.width() > pages.height();
    if (paper && paper->isValid())
        return QPageLayout(*paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    QSizeF portrait(landscape ? pages.height() : pages.width(), landscape ? pages.width() : pages.height());
    QPageSize size(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// One page at a time, read from the source as it is drawn.
bool paintAll(const report::PageSource& pages, QPagedPaintDevice& device, QPainter& painter) {
    const QRectF target(0, 0, device.width(), device.height());
    for (std::size_t i = 0; i < pages.count(); ++i) {
        if (i > 0 && !device.newPage()) return false;
        paintPage(painter, pages.page(i), pages.width(), pages.height(), target);
    }
    return true;
}

}  // namespace

void paintPage(QPainter& painter, const report::Page& page, double pageWidth, double pageHeight, const QRectF& target) {
    if (pageWidth <= 0 || pageHeight <= 0 || target.width() <= 0 || target.height() <= 0) return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / pageWidth, target.height() / pageHeight);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    QPen pen(Qt::black);
    for (const auto& r : page.rules) {
        pen.setWidthF(r.thickness);
        painter.setPen(pen);
        painter.drawLine(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2));
    }

    // Fonts are sized in points of the page: the painter's units are points, so the font's
    // point size is corrected for the device's resolution.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72.0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    double currentSize = -1;
    bool currentBold = false;
    painter.setPen(Qt::black);
    for (const auto& t : page.texts) {
        if (t.text.empty()) continue;
        if (t.size != currentSize || t.bold != currentBold) {
            font.setPointSizeF(t.size * 72.0 / dpi);
            font.setBold(t.bold);
            painter.setFont(font);
            currentSize = t.size;
            currentBold = t.bold;
        }
        QFontMetricsF fm(painter.font(), painter.device());
        QString text = fitted(fm, QString::fromUtf8(t.text.data(), static_cast<qsizetype>(t.text.size())), t.width);
        int align = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
        align |= t.align == report::Align::Right    ? Qt::AlignRight
                 : t.align == report::Align::Center ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
        painter.drawText(QRectF(t.x, t.y, t.width, t.height), align, text);
    }
    painter.restore();
}

bool writePdf(const report::PageSet& pages, const QString& file, QString* error, const QPageSize* paper) {
    return writePdf(report::PageSetView(pages), file, error, paper);
}

bool printPages(const report::PageSet& pages, QPagedPaintDevice& device, QString* error, const QPageSize* paper) {
    return printPages(report::PageSetView(pages), device, error, paper);
}

bool writePdf(const report::PageSource& pages, const QString& file, QString* error, const QPageSize* paper) {
    {
        QPdfWriter writer(file);
        writer.setResolution(600);
        writer.setPageLayout(layoutFor(pages, paper));
        writer.setCreator(QStringLiteral("tova"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error) *error = QStringLiteral("Unable to create ") + file;
            return false;
        }
        bool ok = paintAll(pages, writer, painter);
        painter.end();
        if (!ok) {
            if (error) *error = QStringLiteral("Unable to write ") + file;
            return false;
        }
    }
    QFileInfo info(file);
    if (!info.exists() || info.size() == 0) {
        if (error) *error = QStringLiteral("Unable to write ") + file;
        return false;
    }
    return true;
}

bool printPages(const report::PageSource& pages, QPagedPaintDevice& device, QString* error, const QPageSize* paper) {
    device.setPageLayout(layoutFor(pages, paper));
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error) *error = QStringLiteral("Unable to start printing");
        return false;
    }
    bool ok = paintAll(pages, device, painter);
    painter.end();
    if (!ok && error) *error = QStringLiteral("Printing failed");
    return ok;
}

}  // namespace tova::ui
