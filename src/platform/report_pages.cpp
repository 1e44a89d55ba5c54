#include "platform/report_pages.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tova::report {

std::string pageText(const Page& page) {
    // Rows keyed by the items' top edge, to a tenth of a point.
    std::map<long, std::vector<const TextItem*>> rows;
    for (const auto& t : page.texts) {
        if (t.text.empty()) continue;
        rows[std::lround(t.y * 10)].push_back(&t);
    }
    std::string out;
    for (auto& [y, items] : rows) {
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
