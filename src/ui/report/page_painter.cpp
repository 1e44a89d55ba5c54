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
#include <QTransform>
#include <algorithm>
#include <cmath>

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

// The face's font is this many times its size. Its texts are drawn under the scale that makes
// the font exactly the face's size on paper; what the font engine still rounds (an advance to
// a 64th of a pixel) is then a rounding of the large font, far below a hundredth of a point.
constexpr double kMagnification = 100;

QFont faceFont(double size, bool bold) {
    QFont font(QString::fromLatin1(report::kPageFont));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * kMagnification))));
    font.setBold(bold);
    // Advances as the face gives them, not fitted to the pixels of a screen, no kerning (the
    // face's pairs widen some texts, "SA", as they narrow others) and no shaping, so no
    // ligatures: "ff", "fi" and "fl" are drawn as their letters, which a PDF reader then copies
    // and finds as typed ("Write Off", not "Oﬀ"), and are as wide as their letters. A text is
    // as wide as the sum of its characters' advances, the report kit's measure. The pages'
    // face is Latin, which needs no shaping to be read.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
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

PageFace::PageFace(double size, bool bold)
    : size_(size), bold_(bold), font_(faceFont(size, bold)), scale_(size / font_.pixelSize()), metrics_(font_) {}

double PageFace::width(const QString& text) const { return metrics_.horizontalAdvance(text) * scale_; }

QString PageFace::fitted(const QString& text, double width) const {
    const double room = width + report::kCutTolerance;
    if (this->width(text) <= room) return text;
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        qsizetype mid = (lo + hi + 1) / 2;
        if (this->width(text.left(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(lo);
}

QString paintedText(const report::TextItem& item) {
    return PageFace(item.size, item.bold)
        .fitted(QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())), item.width);
}

PagePainter::PagePainter(QPainter& painter) : painter_(painter) {}

PagePainter::Face& PagePainter::face(double size, bool bold) {
    for (auto& f : faces_)
        if (f.face.size() == size && f.face.bold() == bold) return f;
    faces_.push_back(Face{PageFace(size, bold), {}});
    return faces_.back();
}

const QString& PagePainter::fitted(Face& face, const QString& text, double width) {
    const std::pair<double, QString> key(width, text);
    auto found = face.cut.constFind(key);
    if (found != face.cut.cend()) return *found;
    if (face.cut.size() >= kRememberedCuts) face.cut.clear();
    return *face.cut.insert(key, face.face.fitted(text, width));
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

    // Each face draws under its own scale, on top of the page's.
    const QTransform pageTransform = painter_.worldTransform();
    Face* current = nullptr;
    painter_.setPen(Qt::black);
    for (const auto& t : page.texts) {
        if (t.text.empty() || t.size <= 0) continue;
        if (!current || t.size != current->face.size() || t.bold != current->face.bold()) {
            current = &face(t.size, t.bold);
            painter_.setFont(current->face.font());
            const double s = current->face.scale();
            painter_.setWorldTransform(QTransform::fromScale(s, s) * pageTransform);
        }
        const QString& text =
            fitted(*current, QString::fromUtf8(t.text.data(), static_cast<qsizetype>(t.text.size())), t.width);
        int align = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
        align |= t.align == report::Align::Right    ? Qt::AlignRight
                 : t.align == report::Align::Center ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
        const double unit = 1 / current->face.scale();  // the face's units in a point
        painter_.drawText(QRectF(t.x * unit, t.y * unit, t.width * unit, t.height * unit), align, text);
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
