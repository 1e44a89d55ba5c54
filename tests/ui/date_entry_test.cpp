// A date typed into a window's entry and a date typed into a prompt are read by one reader:
// the same texts give the same day, whichever side they are typed on.

#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "dictionary/picture.h"
#include "ui/field_binding.h"

namespace tova::ui {
namespace {

TEST(DateEntry, AnEntryReadsEveryFormOfDateAsThePromptsDo) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"28/02/2022", 80781},    {"1/3/2022", 80782},       {" 05/03/2022 ", 80786}, {"28-02-2022", 80781},
        {"28.02.2022", 80781},    {"28/02/22", 80781},       {"", 0},                 {"   ", 0},
        {"29/02/2022", std::nullopt}, {"28/02", std::nullopt}, {"123/02/2022", std::nullopt},
        {"28/02/202", std::nullopt},  {"1/1/1800", std::nullopt}, {"28.02.2O22", std::nullopt},
    };
    for (const auto& [text, day] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(::tova::parseDate(text), day);
        EXPECT_EQ(parseDate(QString::fromUtf8(text)), day);
    }
}

}  // namespace
}  // namespace tova::ui
