/*
 * Turns dates, times, amounts, postal codes and address parts into the texts that reports print.
 * Missing values become empty texts, which joinAddress then leaves out of an address. Both header
 * lines come from companyLine, which limits their length, and standardFooter builds on the date
 * and time texts.
 */
#include "report_kit/report_format.h"

#include <cstdio>
#include <cstdlib>

#include "dictionary/money.h"
#include "dictionary/picture.h"

namespace tova::report_kit {

std::string formatDate(DayNumber day) { return format(day, "@d06"); }

std::string formatTime(ClockCount clock) { return format(clock, "@t01"); }

std::string formatAmount(double amount) {
    // Sign and digits come from the rounded cents. The sign is printed apart because the whole
    // part may be 0: -0.05 is -5 cents, giving "-", 0 and 05.
    auto c = cents(amount);
    auto whole = std::llabs(c) / 100, frac = std::llabs(c) % 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "", static_cast<long long>(whole),
                  static_cast<long long>(frac));
    return buf;
}

std::string amountOrBlank(double amount) { return cents(amount) == 0 ? std::string() : formatAmount(amount); }

namespace {

// The name and the address lines, each without trailing blanks, joined by ", " (blank ones
// too, unless `leaveOutBlanks`), at most 65 characters (UTF-8 aware).
std::string companyLine(const rec::CONFIG& config, bool leaveOutBlanks) {
    std::string s;
    if (leaveOutBlanks) {
        s = joinAddress({config.NAME.view(), config.ADDR1.view(), config.ADDR2.view(), config.ADDR3.view()});
    } else {
        s = std::string(config.NAME.view()) + ", " + std::string(config.ADDR1.view()) + ", " +
            std::string(config.ADDR2.view()) + ", " + std::string(config.ADDR3.view());
    }
    // Each round takes one lead byte and its continuation bytes (10xxxxxx), so "é" counts once
    // though it has two bytes, and the cut never splits a character.
    std::size_t i = 0;
    for (int n = 0; i < s.size() && n < 65; ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    s.resize(i);
    return s;
}

}  // namespace

std::string joinAddress(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view part : parts) {
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (part.empty()) continue;
        // Tested on the result, not the position, so a blank first part leaves no leading comma:
        // "", "Pretoria  ", "0002" gives "Pretoria, 0002".
        if (!s.empty()) s += ", ";
        s += part;
    }
    return s;
}

std::string postalCodeText(int code) { return code == 0 ? std::string() : format(code, "n04"); }

std::string headerAddress(const rec::CONFIG& config) { return companyLine(config, false); }

std::string headerAddressWithoutBlanks(const rec::CONFIG& config) { return companyLine(config, true); }

report::Footer standardFooter(const Session& session, DayNumber runDate, ClockCount runTime) {
    report::Footer f;
    f.date = formatDate(runDate);
    f.time = formatTime(runTime);
    f.branchId = session.BRANCH_ID;
    f.version = session.VERSION;
    return f;
}

}  // namespace tova::report_kit
