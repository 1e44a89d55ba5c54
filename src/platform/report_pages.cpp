/*
 * Measures texts with fixed advance tables and reads finished pages back as data. textWidth is the
 * one measure: isCut compares it with an item's box, cutTexts runs isCut over a page, and the
 * report writer breaks its long lines by it. pageText turns the same items into plain lines.
 * Nothing here changes a page or keeps state between calls.
 */
#include "platform/report_pages.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tova::report {
namespace {

// The advance widths of the printable ASCII characters (' ' to '~') of the pages' face, in
// its units (2048 to the em), read from the face's horizontal metrics.
constexpr int kUnitsPerEm = 2048;
constexpr int kRegularAdvance[95] = {
    651, 821, 942, 1716, 1303, 1946, 1597, 563, 799, 799, 1024, 1716, 651, 739, 651, 690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690, 690, 1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604, 604, 1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799, 690, 799, 1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721, 1300, 1298, 569, 569, 1186, 569, 1995, 1298, 1253,
    1300, 1300, 842, 1067, 803, 1298, 1212, 1675, 1212, 1212, 1075, 1303, 690, 1303, 1716,
};
constexpr int kBoldAdvance[95] = {
    713, 934, 1067, 1716, 1425, 2052, 1786, 627, 936, 936, 1071, 1716, 778, 850, 778, 748,
    1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 819, 819, 1716, 1716, 1716, 1188,
    2048, 1585, 1561, 1503, 1700, 1399, 1399, 1681, 1714, 762, 762, 1587, 1305, 2038, 1714, 1741,
    1501, 1741, 1577, 1475, 1397, 1663, 1585, 2259, 1579, 1483, 1485, 936, 748, 936, 1716, 1024,
    1024, 1382, 1466, 1214, 1466, 1389, 891, 1466, 1458, 702, 702, 1362, 702, 2134, 1458, 1407,
    1466, 1466, 1010, 1219, 979, 1458, 1335, 1892, 1321, 1335, 1192, 1458, 748, 1458, 1716,
};
constexpr int kRegularWidest = 2025, kBoldWidest = 2259;  // 'W'

}  // namespace

double textWidth(std::string_view text, double size, bool bold) {
    const int* advance = bold ? kBoldAdvance : kRegularAdvance;
    long units = 0;
    // The bytes are taken as unsigned: as negative chars, those above 127 would fail the range
    // test and the continuation test would rest on sign extension.
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // a UTF-8 continuation byte: its character is counted once
        // "Page:" in regular is 1235 + 1255 + 1300 + 1260 + 690 = 5740 units, so 22.42 points at
        // size 8. Control characters count as widest too.
        units += (c >= 32 && c < 127) ? advance[c - 32] : (bold ? kBoldWidest : kRegularWidest);
    }
    return static_cast<double>(units) * size / kUnitsPerEm;
}

bool isCut(const TextItem& item) { return textWidth(item.text, item.size, item.bold) > item.width + kCutTolerance; }

// The pointers lead into page.texts, so they hold only while the page lives and its texts are not
// added to or moved.
std::vector<const TextItem*> cutTexts(const Page& page) {
    std::vector<const TextItem*> out;
    for (const auto& t : page.texts)
        if (!t.text.empty() && isCut(t)) out.push_back(&t);
    return out;
}

std::string pageText(const Page& page) {
    // Rows keyed by the items' top edge, to a tenth of a point.
    std::map<long, std::vector<const TextItem*>> rows;
    for (const auto& t : page.texts) {
        if (t.text.empty()) continue;
        // Tops of 100.01 and 100.04 both give key 1000 and share a row; 100.06 gives 1001 and
        // starts the next.
        rows[std::lround(t.y * 10)].push_back(&t);
    }
    std::string out;
    for (auto& [y, items] : rows) {
        // Items with the same x keep the order they were added in. x is the box's left edge,
        // whatever the alignment.
        std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->x < b->x; });
        std::string line;
        for (auto* t : items) {
            if (!line.empty()) line += ' ';
            line += t->text;
        }
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace tova::report
