#pragma once
// A small report writer: a report describes its page header (company line, title, heading
// lines, column captions) and footer once, then hands over its lines one by one (detail
// lines, group headings, totals, free text); the writer fills pages top to bottom, starts a
// new page when one is full or when a group asks for it, and repeats header and footer on
// every page. finish() gives the finished pages.
//
// Column positions and widths are in points from the left margin. Cell texts arrive
// formatted (dates dd/mm/yyyy, amounts with two decimals); the writer only places them, each
// in its column's box, except that a left-aligned text runs on over the empty cells to its
// right. A text wider than its box is cut by the painter at the box's edge: the widths are
// chosen for the caption and the widest value of the column's field in the pages' face
// (report::textWidth), and report::cutTexts finds every text a page would show cut.

#include <functional>
#include <string>
#include <vector>

#include "platform/report_pages.h"

namespace tova::report {

struct Column {
    std::string caption;  // '|' starts a second caption line
    double x = 0;         // from the left margin
    double width = 0;
    Align align = Align::Left;
};

struct Footer {
    // Shown as "Report Date/Time:" date time, branch id, version, "Page:" n; an item left
    // blank is left out (a report that shows only the page number leaves the others blank).
    std::string date;
    std::string time;
    std::string branchId;
    std::string version;
    bool pageNumber = true;
};

struct Layout {
    bool landscape = false;
    std::string company;  // the configuration's name and address, one line
    std::string title;
    std::vector<std::string> headings;  // lines under the title ("Selection: ... to ...")
    std::vector<Column> columns;
    Footer footer;
    double fontSize = 8;
    double lineHeight = 11;
    double margin = 28.35;  // 10 mm all round
};

class ReportWriter {
public:
    explicit ReportWriter(Layout layout);

    // One line of cells, in column order (cells beyond the columns are left out).
    void detail(const std::vector<std::string>& cells);
    // A total line: bold, with a rule over each cell that holds a value.
    void total(const std::vector<std::string>& cells);
    // A line of free text across the page; a line wider than the page goes on over the next
    // lines, broken between words, so that no text is cut.
    void text(const std::string& line, bool bold = false);
    void blank();
    // A group break: optionally on a new page (unless the page has no lines yet), then the
    // group's heading in bold, kept on the same page as the line after it.
    void group(const std::string& heading, bool newPage);
    // Ends the current page; the next line starts a new one.
    void newPage();
    // The heading lines of the pages started from now on (a report whose sections head their
    // pages differently).
    void setHeadings(std::vector<std::string> headings) { layout_.headings = std::move(headings); }

    // Ends the last page and gives all pages. A report without lines still has one page
    // (header and footer only). With a page sink, the pages have gone to the sink and the
    // set only gives their size.
    PageSet finish();

    // Hands every finished page to `sink` as soon as it is finished, instead of keeping it:
    // a long report then never holds more than the page it is filling.
    void setPageSink(std::function<void(Page&&)> sink) { sink_ = std::move(sink); }

    int pages() const { return handed_ + static_cast<int>(set_.pages.size()); }

private:
    double bodyTop() const;
    double bodyBottom() const;
    void ensureRoom(double height);
    void startPage();
    void endPage();
    void place(Page& page, double y, const std::vector<std::string>& cells, bool bold);

    Layout layout_;
    PageSet set_;
    bool pageOpen_ = false;
    bool pageHasLines_ = false;
    double y_ = 0;
    std::function<void(Page&&)> sink_;
    int handed_ = 0;  // pages given to the sink
};

}  // namespace tova::report
