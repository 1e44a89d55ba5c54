/*
 * Turns day numbers, clock counts and amounts into the text that reports print, and reads a typed
 * date back into a day number. Day number 0 stands for "no date" in both directions: it prints as
 * an empty string, and blank input parses to it. The page footer is put together from the same
 * date and time formatters, so its stamps follow the same rules.
 */
#include "reports/report_format.h"

#include <cstdio>
#include <cstdlib>

#include "dictionary/money.h"

namespace tova::reports {

std::string formatDate(DayNumber day) {
    if (day == 0) return {};
    auto ymd = calendarDate(day);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
    return buf;
}

// Nullopt means the text is not a date, while 0 means it was blank, so a caller has to tell the
// two apart. "7/3/2024" is accepted; "7/3/24" is not, because the year needs four digits.
std::optional<DayNumber> parseDate(std::string_view text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (char c : text) {
        if (c == '/') {
            if (++part > 2) return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            // Stopping at four digits also keeps the multiplication below from overflowing on long
            // input.
            if (++digits[part] > 4) return std::nullopt;
            parts[part] = parts[part] * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (part != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 || digits[2] != 4)
        return std::nullopt;
    using namespace std::chrono;
    year_month_day ymd{year{parts[2]}, month{static_cast<unsigned>(parts[1])}, day{static_cast<unsigned>(parts[0])}};
    if (!ymd.ok()) return std::nullopt;
    DayNumber d = dayNumber(ymd);
    if (d <= 0) return std::nullopt;
    return d;
}

std::string formatTime(ClockCount clock) {
    if (clock <= 0) return {};
    // The count is in hundredths of a second and starts at 1 for midnight: 4500001 gives 45000
    // seconds, printed as "12:30".
    int seconds = (clock - 1) / 100;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60);
    return buf;
}

std::string formatAmount(double amount) {
    auto c = cents(amount);
    // The sign is printed separately because the whole part can be 0: -0.05 is -5 cents, which
    // would otherwise lose its minus.
    auto whole = std::llabs(c) / 100, frac = std::llabs(c) % 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "", static_cast<long long>(whole),
                  static_cast<long long>(frac));
    return buf;
}

std::string headerAddress(const rec::CONFIG& config) {
    std::string s = std::string(config.NAME.view()) + ", " + std::string(config.ADDR1.view()) + ", " +
                    std::string(config.ADDR2.view()) + ", " + std::string(config.ADDR3.view());
    // At most 65 characters (UTF-8 aware).
    std::size_t i = 0;
    for (int n = 0; i < s.size() && n < 65; ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    s.resize(i);
    return s;
}

report::Footer standardFooter(const Session& session, DayNumber runDate, ClockCount runTime) {
    report::Footer f;
    f.date = formatDate(runDate);
    f.time = formatTime(runTime);
    f.branchId = session.BRANCH_ID;
    f.version = session.VERSION;
    return f;
}

}  // namespace tova::reports
