#pragma once
// Reading a golden list from tests/fixtures/golden and saying where a rendering departs from
// it: the first line that differs, with its number, so a failure names the field or item.

#include <fstream>
#include <sstream>
#include <string>

namespace tova::testing_support {

inline std::string readGolden(const std::string& name) {
    std::ifstream in(std::string(TOVA_FIXTURES) + "/golden/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string le, la;
    for (int line = 1;; ++line) {
        bool moreE = static_cast<bool>(std::getline(e, le));
        bool moreA = static_cast<bool>(std::getline(a, la));
        if (!moreE && !moreA) return "the texts differ only in their line ends";
        if (!moreE) le = "<end of golden list>";
        if (!moreA) la = "<end of rendering>";
        if (le != la || !moreE || !moreA)
            return "line " + std::to_string(line) + ":\n  golden: " + le + "\n  actual: " + la;
    }
}

}  // namespace tova::testing_support
