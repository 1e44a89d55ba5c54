/*
 * Lays a report's lines on pages from top to bottom, with y_ as the height where the next line
 * goes. detail, total, text and blank first ask ensureRoom for space, which opens a page or turns
 * to a new one, and then move y_ down. A page stays open until endPage adds its footer and, when a
 * sink is set, hands the page over and drops it. pageHasLines_ keeps a page that has only its
 * header from being ended by ensureRoom or newPage. finish comes last: it closes the open page and
 * moves the set out.
 */
#include "platform/report_writer.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace tova::report {
namespace {

constexpr double kCompanySize = 10, kCompanyHeight = 14;
constexpr double kTitleSize = 12, kTitleHeight = 17;
constexpr double kCellGap = 2;  // between a text run on over empty cells and the next column's

// "Loan|No" gives two lines. An empty caption gives one empty line, so every column counts for at
// least one row; a '|' at the very end adds no line.
std::vector<std::string> splitCaption(const std::string& caption) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(caption);
    while (std::getline(in, line, '|')) lines.push_back(line);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// `line` broken at blanks into pieces that each fit `width` points at `size`; a word wider
// than the width stands alone.
std::vector<std::string> wrapped(const std::string& line, double width, double size, bool bold) {
    std::vector<std::string> out;
    std::string current;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        std::string longer = current.empty() ? word : current + " " + word;
        // The piece is closed only when it already holds a word; otherwise a too wide first word
        // would push an empty piece ahead of itself.
        if (!current.empty() && textWidth(longer, size, bold) > width) {
            out.push_back(current);
            current = word;
        } else {
            current = std::move(longer);
        }
    }
    // A line of nothing but blanks gives one empty piece, so it still takes up a line on the page.
    if (!current.empty() || out.empty()) out.push_back(current);
    return out;
}

}  // namespace

ReportWriter::ReportWriter(Layout layout) : layout_(std::move(layout)) {
    // A PageSet starts out as portrait; the swap makes it 841.89 wide and 595.28 high.
    if (layout_.landscape) std::swap(set_.width, set_.height);
}

double ReportWriter::bodyTop() const {
    double y = layout_.margin;
    if (!layout_.company.empty()) y += kCompanyHeight;
    if (!layout_.title.empty()) y += kTitleHeight;
    y += layout_.lineHeight * static_cast<double>(layout_.headings.size());
    std::size_t captionLines = 0;
    for (const auto& c : layout_.columns) captionLines = std::max(captionLines, splitCaption(c.caption).size());
    if (!layout_.columns.empty()) y += 4 + layout_.lineHeight * static_cast<double>(captionLines) + 4;
    return y;
}

// The lowest point a line may reach, 3 points above the footer's rule, which endPage draws 3
// points above the footer text. With the default layout on portrait this is 841.89 - 28.35 - 11 -
// 6 = 796.54.
double ReportWriter::bodyBottom() const { return set_.height - layout_.margin - layout_.lineHeight - 6; }

void ReportWriter::startPage() {
    set_.pages.emplace_back();
    Page& page = set_.pages.back();
    const double left = layout_.margin, width = set_.width - 2 * layout_.margin;
    double y = layout_.margin;
    if (!layout_.company.empty()) {
        page.texts.push_back({left, y, width, kCompanyHeight, layout_.company, Align::Center, kCompanySize, true});
        y += kCompanyHeight;
    }
    if (!layout_.title.empty()) {
        page.texts.push_back({left, y, width, kTitleHeight, layout_.title, Align::Center, kTitleSize, true});
        y += kTitleHeight;
    }
    for (const auto& h : layout_.headings) {
        page.texts.push_back({left, y, width, layout_.lineHeight, h, Align::Center, layout_.fontSize, false});
        y += layout_.lineHeight;
    }
    if (!layout_.columns.empty()) {
        y += 4;
        std::size_t rows = 0;
        for (const auto& c : layout_.columns) {
            auto lines = splitCaption(c.caption);
            // The column with the most caption lines sets the height of the caption block; shorter
            // captions stand at its top.
            rows = std::max(rows, lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i)
                page.texts.push_back({left + c.x, y + layout_.lineHeight * static_cast<double>(i), c.width,
                                      layout_.lineHeight, lines[i], c.align, layout_.fontSize, true});
        }
        // With the default layout, a company, a title, one heading and one-line captions, the rule
        // lies at 28.35 + 14 + 17 + 11 + 4 + 11 + 2 = 87.35 and the first line starts at 89.35.
        y += layout_.lineHeight * static_cast<double>(rows) + 2;
        page.rules.push_back({left, y, left + width, y, 0.5});
        y += 2;
    }
    y_ = y;
    pageOpen_ = true;
    pageHasLines_ = false;
}

void ReportWriter::endPage() {
    if (!pageOpen_) return;
    Page& page = set_.pages.back();
    const double left = layout_.margin, right = set_.width - layout_.margin;
    const double y = set_.height - layout_.margin - layout_.lineHeight;
    const double size = layout_.fontSize, h = layout_.lineHeight;
    const Footer& f = layout_.footer;
    page.rules.push_back({left, y - 3, right, y - 3, 0.5});
    // The items follow each other with room for their widest text at the footer's size
    // (widths in ems: the label is 9.3 ems wide, a date 5.8, a time 2.9), so that a larger
    // font moves them along instead of cutting them.
    double x = left;
    // Draws one footer item in a box of `ems` and moves x past the box and its gap. At size 8 the
    // label's box is 80 points wide and the date starts 82.4 points after the left margin.
    auto item = [&](const std::string& text, double ems, double gap) {
        page.texts.push_back({x, y, ems * size, h, text, Align::Left, size, false});
        x += (ems + gap) * size;
    };
    // One of date and time is enough to place all three items; the one left blank keeps its room
    // as an empty text.
    if (!f.date.empty() || !f.time.empty()) {
        item("Report Date/Time:", 10, 0.3);
        item(f.date, 6.4, 0.3);
        item(f.time, 4, 1.5);
    }
    if (!f.branchId.empty()) item(f.branchId, 7.5, 1.2);
    if (!f.version.empty()) item(f.version, 10, 0);
    if (f.pageNumber) {
        page.texts.push_back({right - 9 * size, y, 4.5 * size, h, "Page:", Align::Left, size, false});
        // The open page is still in the set here, so pages() is its own number, also when earlier
        // pages have gone to the sink.
        page.texts.push_back({right - 4.5 * size, y, 4.5 * size, h, std::to_string(pages()), Align::Right, size, false});
    }
    pageOpen_ = false;
    if (sink_) {
        // The page leaves the set before the sink runs, and handed_ takes over its count, so
        // pages() gives the same number before and after.
        Page done = std::move(set_.pages.back());
        set_.pages.pop_back();
        ++handed_;
        sink_(std::move(done));
    }
}

void ReportWriter::ensureRoom(double height) {
    if (!pageOpen_) startPage();
    // With a bottom of 796.54, a line of 11 points fits at y_ 785 but turns the page at 790. On a
    // page without lines it is placed even if too high, since a new page would offer no more room.
    if (y_ + height > bodyBottom() && pageHasLines_) {
        endPage();
        startPage();
    }
}

void ReportWriter::place(Page& page, double y, const std::vector<std::string>& cells, bool bold) {
    const auto n = std::min(cells.size(), layout_.columns.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (cells[i].empty()) continue;
        const Column& c = layout_.columns[i];
        double width = c.width;
        if (c.align == Align::Left) {
            // A left-aligned text runs on over the empty cells to its right, up to the next
            // column that holds a text (a totals line's label over the columns left blank).
            std::size_t next = i + 1;
            while (next < n && cells[next].empty()) ++next;
            if (next > i + 1) {
                const Column& last = layout_.columns[next - 1];
                // With columns at 0, 60 and 120, each 50 wide, a label in the first and a value in
                // the third give a box of 120 - 2 = 118 points. When no text follows, the box ends
                // with the last column that was given a cell.
                const double end = next < n ? layout_.columns[next].x - kCellGap : last.x + last.width;
                width = std::max(width, end - c.x);
            }
        }
        page.texts.push_back(
            {layout_.margin + c.x, y, width, layout_.lineHeight, cells[i], c.align, layout_.fontSize, bold});
    }
}

void ReportWriter::detail(const std::vector<std::string>& cells) {
    ensureRoom(layout_.lineHeight);
    place(set_.pages.back(), y_, cells, false);
    y_ += layout_.lineHeight;
    pageHasLines_ = true;
}

void ReportWriter::total(const std::vector<std::string>& cells) {
    ensureRoom(layout_.lineHeight + 3);
    // Taken only after ensureRoom, which may add a page and so invalidate earlier references into
    // the set.
    Page& page = set_.pages.back();
    const auto n = std::min(cells.size(), layout_.columns.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (cells[i].empty()) continue;
        const Column& c = layout_.columns[i];
        page.rules.push_back({layout_.margin + c.x, y_ + 1, layout_.margin + c.x + c.width, y_ + 1, 0.5});
    }
    // The rules lie 1 point below the old y_ and the text starts 3 points below it, the extra 3
    // asked of ensureRoom above.
    y_ += 3;
    place(page, y_, cells, true);
    y_ += layout_.lineHeight;
    pageHasLines_ = true;
}

void ReportWriter::text(const std::string& line, bool bold) {
    const double width = set_.width - 2 * layout_.margin;
    // A line wider than the page goes on over the next lines, whole words at a time.
    const bool fits = textWidth(line, layout_.fontSize, bold) <= width;
    // A line that fits is kept as it is, inner blanks included; wrapping joins words by single
    // blanks. Room is asked for piece by piece, so a long text can run on over a page break.
    for (const auto& piece : fits ? std::vector<std::string>{line} : wrapped(line, width, layout_.fontSize, bold)) {
        ensureRoom(layout_.lineHeight);
        set_.pages.back().texts.push_back(
            {layout_.margin, y_, width, layout_.lineHeight, piece, Align::Left, layout_.fontSize, bold});
        y_ += layout_.lineHeight;
        pageHasLines_ = true;
    }
}

void ReportWriter::blank() {
    ensureRoom(layout_.lineHeight);
    y_ += layout_.lineHeight;
    pageHasLines_ = true;
}

void ReportWriter::group(const std::string& heading, bool newPageFirst) {
    if (newPageFirst) newPage();
    // The heading and the first line of its group stay together.
    ensureRoom(2 * layout_.lineHeight);
    if (!heading.empty()) text(heading, true);
}

// Only ends the page; the next line opens the new one, so headings set in between appear on it and
// a call at the report's end leaves no empty page.
void ReportWriter::newPage() {
    if (pageOpen_ && pageHasLines_) endPage();
}

PageSet ReportWriter::finish() {
    // Opens a page only when none was ever started; endPage does nothing if the last page is
    // already closed.
    if (!pageOpen_ && pages() == 0) startPage();
    endPage();
    PageSet out = std::move(set_);
    set_ = PageSet{};
    // The fresh set is portrait again, so it is turned as in the constructor.
    if (layout_.landscape) std::swap(set_.width, set_.height);
    return out;
}

}  // namespace tova::report
