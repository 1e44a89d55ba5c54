// The whole menu tree against the golden list in tests/fixtures/golden/menu.txt: one line per
// item with its path of captions (hot-key '&' kept), its hint, the rule that shows or hides it,
// and what it runs (procedures in order, the standard action). The rights the procedures need
// are on their rows of the program's table (tests/app/procedure_rights_test.cpp).
// Separators are listed so that their places are pinned too.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/menu.h"
#include "support/golden_text.h"

namespace tova::core::testing {
namespace {

const char* ruleName(Visibility v) {
    switch (v) {
    case Visibility::Shown: return "shown";
    case Visibility::AdminOnly: return "admin-only";
    case Visibility::AllScope: return "all-branches-only";
    case Visibility::BranchScope: return "one-branch-only";
    case Visibility::HiddenForBranch: return "hidden-for-one-branch";
    }
    return "?";
}

void render(std::ostream& out, const std::vector<MenuItem>& items, const std::string& path) {
    for (const MenuItem& item : items) {
        if (item.separator()) {
            out << path << " | ----\n";
            continue;
        }
        const std::string here = path.empty() ? item.caption : path + " > " + item.caption;
        out << here << " | hint \"" << item.hint << "\" | " << ruleName(item.visibility) << " | ";
        if (item.submenu()) out << "menu";
        if (item.standard == Standard::Exit) out << "exit";
        for (std::size_t i = 0; i < item.procedures.size(); ++i) out << (i ? ", " : "") << item.procedures[i];
        out << '\n';
        render(out, item.items, here);
    }
}

TEST(MenuGolden, TreeMatchesTheGoldenList) {
    std::ostringstream actual;
    render(actual, menuBar(), "");
    const std::string expected = testing_support::readGolden("menu.txt");
    if (actual.str() != expected) {
        std::ofstream("menu.actual.txt") << actual.str();
        ADD_FAILURE() << testing_support::firstDifference(expected, actual.str());
    }
}

}  // namespace
}  // namespace tova::core::testing
