// The procedure table: a row is found under where it is reached from and its name, and a
// name given twice for the same place is refused whatever list it came in, so the order in
// which the subsystems' lists are joined never decides which row runs.

#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/procedure_table.h"

namespace tova::ui {
namespace {

ProcedureRow row(Reach reach, const char* name, After after) {
    return {reach, name, core::Right::none(), [after](WindowContext&) { return after; }};
}

TEST(ProcedureTable, FindsRowsByPlaceAndName) {
    const ProcedureTable table({{row(Reach::Workspace, "?STAT", After::Reset)},
                                {row(Reach::BranchWorkspace, "?STAT", After::Nothing),
                                 menuRow("Browse_Stat", [](WindowContext&) {})}});
    ASSERT_NE(table.find(Reach::Workspace, "?STAT"), nullptr);
    ASSERT_NE(table.find(Reach::BranchWorkspace, "?STAT"), nullptr);
    EXPECT_EQ(table.find(Reach::Menu, "?STAT"), nullptr);
    EXPECT_EQ(table.find(Reach::Workspace, "Browse_Stat"), nullptr);

    auto names = [&](Reach reach) {
        std::vector<std::string> found;
        for (const auto* r : table.rows(reach)) found.push_back(r->name);
        return found;
    };
    EXPECT_EQ(names(Reach::Menu), std::vector<std::string>{"Browse_Stat"});
    EXPECT_EQ(names(Reach::BranchWorkspace), std::vector<std::string>{"?STAT"});
}

TEST(ProcedureTable, RefusesANameTwiceInEitherOrder) {
    const ProcedureRows first{row(Reach::Workspace, "?MAK_PAY", After::Reset)};
    const ProcedureRows second{row(Reach::Workspace, "?MAK_PAY", After::Nothing)};
    EXPECT_THROW(ProcedureTable({first, second}), std::logic_error);
    EXPECT_THROW(ProcedureTable({second, first}), std::logic_error);
}

}  // namespace
}  // namespace tova::ui
