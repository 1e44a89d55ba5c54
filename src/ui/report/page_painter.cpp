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

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tova::ui {
namespace {

// Qt's PDF engine compresses every finished page through two buffers of ten million bytes
// (sixteen MiB each once Qt rounds the allocation up), taken and freed once a page. With the
// C library's default limits a freed block of that size is handed back to the system at once
// and mapped afresh for the next page, which costs more than drawing the page. Raising the
// limits above the buffers' size lets the heap keep them between pages; only the few pages
// the engine actually writes into become resident. Set once, for the whole program, the
// first time pages are written to a PDF file or a printer.
void keepPageBuffers() {
#if defined(__GLIBC__)
    static const bool kept = [] {
        constexpr int kAboveTheBuffers = 32 * 1024 * 1024;  // larger than one buffer
        constexpr int kAboveBoth = 64 * 1024 * 1024;        // larger than both, freed together
        return mallopt(M_MMAP_THRESHOLD, kAboveTheBuffers) == 1 && mallopt(M_TRIM_THRESHOLD, kAboveBoth) == 1;
    }();
    (void)kept;
#endif
}

// The part of `text` that fits in `width` (whole characters).
QString cutToWidth(const QFontMetricsF& fm, const QString& text, double width) {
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

// The cuts a face remembers; past this many (a long list of names that never repeat) it
// starts afresh, so a report of any length holds a bounded number.
constexpr qsizetype kRememberedCuts = 20000;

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
    keepPageBuffers();
    const QRectF target(0, 0, device.width(), device.height());
    PagePainter pagePainter(painter);
    for (std::size_t i = 0; i < pages.count(); ++i) {
        if (i > 0 && !device.newPage()) return false;
        pagePainter.paint(pages.page(i), pages.width(), pages.height(), target);
    }
    return true;
}

}  // namespace

PagePainter::PagePainter(QPainter& painter)
    : painter_(painter), dpi_(painter.device() ? painter.device()->logicalDpiY() : 72.0) {}

PagePainter::Face& PagePainter::face(double size, bool bold) {
    for (auto& f : faces_)
        if (f.size == size && f.bold == bold) return f;
    // Fonts are sized in points of the page: the painter's units are points, so the font's
    // point size is corrected for the device's resolution.
    QFont font(QString::fromLatin1(report::kPageFont));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(size * 72.0 / dpi_);
    font.setBold(bold);
    // The font as the painter resolves it for its device is the one the texts are measured in.
    painter_.save();
    painter_.setFont(font);
    QFont drawn = painter_.font();
    painter_.restore();
    faces_.push_back(Face{size, bold, font, QFontMetricsF(drawn, painter_.device()), {}});
    return faces_.back();
}

const QString& PagePainter::fitted(Face& face, const QString& text, double width) {
    const std::pair<double, QString> key(width, text);
    auto found = face.cut.constFind(key);
    if (found != face.cut.cend()) return *found;
    if (face.cut.size() >= kRememberedCuts) face.cut.clear();
    return *face.cut.insert(key, cutToWidth(face.metrics, text, width));
}

void PagePainter::paint(const report::Page& page, double pageWidth, double pageHeight, const QRectF& target) {
    if (pageWidth <= 0 || pageHeight <= 0 || target.width() <= 0 || target.height() <= 0) return;
    painter_.save();
    painter_.translate(target.topLeft());
    painter_.scale(target.width() / pageWidth, target.height() / pageHeight);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);

    QPen pen(Qt::black);
    for (const auto& r : page.rules) {
        pen.setWidthF(r.thickness);
        painter_.setPen(pen);
        painter_.drawLine(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2));
    }

    Face* current = nullptr;
    painter_.setPen(Qt::black);
    for (const auto& t : page.texts) {
        if (t.text.empty()) continue;
        if (!current || t.size != current->size || t.bold != current->bold) {
            current = &face(t.size, t.bold);
            painter_.setFont(current->font);
        }
        const QString& text =
            fitted(*current, QString::fromUtf8(t.text.data(), static_cast<qsizetype>(t.text.size())), t.width);
        int align = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
        align |= t.align == report::Align::Right    ? Qt::AlignRight
                 : t.align == report::Align::Center ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
        painter_.drawText(QRectF(t.x, t.y, t.width, t.height), align, text);
    }
    painter_.restore();
}

void paintPage(QPainter& painter, const report::Page& page, double pageWidth, double pageHeight, const QRectF& target) {
    PagePainter(painter).paint(page, pageWidth, pageHeight, target);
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
