// The client statement's head prints the client's home address with its blank parts left out
// and the postal code as the four digits a clerk knows ("0002", not "2").

#include <gtest/gtest.h>

#include <string>

#include "accounts/statement_report.h"
#include "dictionary/day_number.h"
#include "platform/report_pages.h"

namespace tova::reports::testing {
namespace {

// The head's "Address:" line of a statement for a client with these address parts.
std::string addressLine(const char* line1, const char* line2, const char* town, std::int16_t code) {
    accounts::Statement s;
    s.client.SURNAME = "Mokoena";
    s.client.H_ADDR1 = line1;
    s.client.H_ADDR2 = line2;
    s.client.H_ADDR3 = town;
    s.client.H_CODE = code;
    const auto pages = accounts::statementPages(s, "Tova Furnishers", dayNumber(2026, 12, 8));
    if (pages.empty()) return "(no page)";
    for (const auto& item : pages.pages.front().texts)
        if (item.text.rfind("Address:", 0) == 0) return item.text;
    return "(no address line)";
}

TEST(StatementHead, TheAddressLeavesBlankPartsOutAndShowsTheCodesFourDigits) {
    struct Case {
        const char *line1, *line2, *town;
        std::int16_t code;
        const char* printed;
    };
    const Case cases[] = {
        {"12 Main Road", "", "Pretoria", 2, "Address: 12 Main Road, Pretoria, 0002"},
        {"12 Main Road", "Soweto", "Johannesburg", 181, "Address: 12 Main Road, Soweto, Johannesburg, 0181"},
        {"", "Soweto", "", 2196, "Address: Soweto, 2196"},
        {"12 Main Road", "Soweto", "Johannesburg", 0, "Address: 12 Main Road, Soweto, Johannesburg"},
    };
    for (const auto& c : cases) EXPECT_EQ(addressLine(c.line1, c.line2, c.town, c.code), c.printed);
}

}  // namespace
}  // namespace tova::reports::testing
