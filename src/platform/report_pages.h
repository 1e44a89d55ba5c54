#pragma once
// The pages of a printed report, rendered once: each page is a list of drawing items (texts
// and rules) in points (1/72 inch) from the page's top left corner. The preview draws the
// same pages on the screen, Print sends them to the printer and a PDF file is written from
// them; nothing is laid out twice. This part knows nothing of Qt: reports build their pages
// in domain code and tests read the pages' text directly.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tova::report {

enum class Align { Left, Right, Center };

struct TextItem {
    double x = 0, y = 0;           // top left of the text's box
    double width = 0, height = 0;  // the box; text wider than it is cut at its edge
    std::string text;              // UTF-8
    Align align = Align::Left;
    double size = 8;  // font size in points
    bool bold = false;
};

struct RuleItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double thickness = 0.5;
};

struct Page {
    std::vector<TextItem> texts;
    std::vector<RuleItem> rules;
};

// A4 portrait unless the report asks for landscape.
constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;

// The page queue of one report: every page has the size of the set.
struct PageSet {
    double width = kA4Width;
    double height = kA4Height;
    std::vector<Page> pages;

    std::size_t size() const { return pages.size(); }
    bool empty() const { return pages.empty(); }
};

// The face every text of the pages is drawn in (the painter asks for it by this name).
inline constexpr const char* kPageFont = "DejaVu Sans";

// The width in points of `text` drawn in the pages' face at `size` points, bold or not: the
// sum of its characters' advances, as the painter draws it (at that very size, unkerned). A
// character outside the printable ASCII range counts as wide as the face's widest letter, so
// a text found to fit does fit.
double textWidth(std::string_view text, double size, bool bold);

// A text is drawn whole when it is at most this much wider than its box (rounding).
inline constexpr double kCutTolerance = 0.01;

// Whether the painter cuts `item` at its box's edge: its text is wider than the box.
bool isCut(const TextItem& item);
// The items of `page` that the painter cuts, in the page's order.
std::vector<const TextItem*> cutTexts(const Page& page);

// The text of a page in reading order: one line per row of items (top to bottom), the items
// of a row from left to right joined by one blank. Used by tests and by nothing else.
std::string pageText(const Page& page);

}  // namespace tova::report
