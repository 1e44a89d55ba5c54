/*
 * Turns numbers, dates, times and texts into the characters a picture such as n-12.2 or d06
 * describes, and reads typed text back by the same kind of picture. The public functions parse the
 * picture on each call and pass the result to the matching formatter or reader. A picture that
 * cannot be parsed throws invalid_argument, while text that cannot be read comes back as nullopt
 * or as a TypedNumber fault, so callers can tell the two apart. Both number readers format the
 * value they have read as a last step, to refuse one the picture cannot show.
 */
#include "dictionary/picture.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "dictionary/money.h"
#include "dictionary/text.h"

namespace tova {
namespace {

[[noreturn]] void badPicture(std::string_view picture) {
    throw std::invalid_argument("unknown display picture \"" + std::string(picture) + "\"");
}

// The result is a view into the caller's text without the optional @. It is never empty, which is
// why callers may read p[0] unchecked.
std::string_view body(std::string_view picture) {
    if (!picture.empty() && picture.front() == '@') picture.remove_prefix(1);
    if (picture.empty()) badPicture(picture);
    return picture;
}

// Reads the decimal digits at `pos`; -1 when there are none.
int readNumber(std::string_view s, std::size_t& pos) {
    if (pos >= s.size() || !isDigit(s[pos])) return -1;
    int n = 0;
    while (pos < s.size() && isDigit(s[pos])) {
        n = n * 10 + (s[pos] - '0');
        // Stops long before int could overflow. A number over 100000 gives -1 just as missing
        // digits do, and callers refuse both.
        if (n > 100000) return -1;
        ++pos;
    }
    return n;
}

// ---------------------------------------------------------------------------------------
// Number pictures

struct NumberPicture {
    std::string leadCurrency, trailCurrency;
    enum class Sign { None, Lead, Trail, Parens } sign = Sign::None;
    bool signBeforeCurrency = false;   // "-~R~": the sign stands outside the currency
    char fill = ' ';                   // ' ', '_', '0', '*'
    // Counts every character of the output: sign, currency, commas, point and decimals as well as
    // the digits.
    int width = 0;
    int places = 0;
    bool blankZero = false;

    // The fills _ and 0 switch the thousands commas off; _ itself is never printed, formatNumber
    // pads with blanks for it.
    bool groups() const { return fill == ' ' || fill == '*'; }
};

// Leaves the position and the output alone when it returns false, so an unclosed ~ is still there
// for parseNumber to trip over when it looks for the width.
bool readCurrency(std::string_view p, std::size_t& i, std::string& out) {
    if (i < p.size() && p[i] == '$') {
        out = "$";
        ++i;
        return true;
    }
    if (i < p.size() && p[i] == '~') {
        auto end = p.find('~', i + 1);
        if (end == std::string_view::npos) return false;
        out = std::string(p.substr(i + 1, end - i - 1));
        i = end + 1;
        return true;
    }
    return false;
}

// Reads the parts strictly from left to right: currency and sign, fill, width, decimals, closing
// sign, trailing currency, blank flag. For example, n-~R~12.2 gives a leading sign outside the
// currency R, width 12 and two decimals.
NumberPicture parseNumber(std::string_view picture) {
    std::string_view p = body(picture);
    if (lower(p[0]) != 'n') badPicture(picture);
    NumberPicture np;
    std::size_t i = 1;
    // Leading currency and sign, in either order.
    for (int round = 0; round < 2; ++round) {
        if (np.leadCurrency.empty() && readCurrency(p, i, np.leadCurrency)) continue;
        if (np.sign == NumberPicture::Sign::None && i < p.size() && (p[i] == '-' || p[i] == '(')) {
            np.sign = p[i] == '-' ? NumberPicture::Sign::Lead : NumberPicture::Sign::Parens;
            // No currency read so far means the sign came first. With n~R~-12.2 the currency is
            // taken in the first round and the sign in the second, so this stays false and the
            // sign prints after the R.
            np.signBeforeCurrency = np.leadCurrency.empty();
            ++i;
        }
    }
    // A 0 here is the fill and not the first digit of the width: n010.2 is width 10 filled with
    // zeros.
    if (i < p.size() && (p[i] == '_' || p[i] == '0' || p[i] == '*')) np.fill = p[i++];
    np.width = readNumber(p, i);
    if (np.width <= 0) badPicture(picture);
    if (i < p.size() && p[i] == '.') {
        ++i;
        np.places = readNumber(p, i);
        // Six is also where roundTo stops, so every decimal printed comes from a rounded value.
        if (np.places < 0 || np.places > 6) badPicture(picture);
    }
    if (i < p.size() && p[i] == '-' && np.sign == NumberPicture::Sign::None) {
        np.sign = NumberPicture::Sign::Trail;
        ++i;
    } else if (i < p.size() && p[i] == ')') {
        // Brackets must come in pairs: a closing one without an opening one is refused here, the
        // reverse case in the next branch.
        if (np.sign != NumberPicture::Sign::Parens) badPicture(picture);
        ++i;
    } else if (np.sign == NumberPicture::Sign::Parens) {
        badPicture(picture);
    }
    if (np.leadCurrency.empty()) readCurrency(p, i, np.trailCurrency);
    if (i < p.size() && lower(p[i]) == 'b') {
        np.blankZero = true;
        ++i;
    }
    // Anything left over makes the whole picture invalid, so a misspelt one fails instead of being
    // half obeyed.
    if (i != p.size()) badPicture(picture);
    return np;
}

// The digits of |value| rounded half away from zero to `places`, and whether the rounded
// value is negative (a value that rounds to zero has no sign).
struct Digits {
    std::string whole, fraction;
    bool negative = false;
    bool zero = true;
};

// Rounds with roundTo before printing, because printf alone would round the binary value: 2.675 to
// two places would print 2.67 instead of 2.68. The sign is kept apart from the digits so that
// formatNumber can place it.
Digits roundedDigits(double value, int places) {
    Digits d;
    if (!std::isfinite(value)) value = 0;
    double rounded = roundTo(value, places);
    // Large enough for the longest finite double written out: 309 digits, the point and six
    // decimals.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", places, std::fabs(rounded));
    std::string_view s(buf);
    auto dot = s.find('.');
    d.whole = std::string(s.substr(0, dot));
    if (dot != std::string_view::npos) d.fraction = std::string(s.substr(dot + 1));
    d.zero = d.whole.find_first_not_of('0') == std::string::npos &&
             d.fraction.find_first_not_of('0') == std::string::npos;
    d.negative = rounded < 0 && !d.zero;
    return d;
}

// Works from the last digit backwards and puts a comma in before every third one that has more
// digits to its left, so 1234567 becomes 1,234,567 and 123 stays as it is.
std::string grouped(const std::string& whole) {
    std::string out;
    int count = 0;
    for (auto it = whole.rbegin(); it != whole.rend(); ++it) {
        if (count > 0 && count % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), *it);
        ++count;
    }
    return out;
}

// Builds lead, number and trail, then pads to the width. For example, -1234.5 with n-12.2 makes
// "-" and "1,234.50", nine characters, so three blanks go in front.
std::string formatNumber(double value, const NumberPicture& np) {
    Digits d = roundedDigits(value, np.places);
    // Tests the rounded digits, not the value: 0.004 at two places is blank too. The result is
    // then empty, not padded to the width.
    if (d.zero && np.blankZero) return {};
    std::string number = np.groups() ? grouped(d.whole) : d.whole;
    if (np.places > 0) number += "." + d.fraction;

    using Sign = NumberPicture::Sign;
    std::string lead, trail;
    const bool neg = d.negative;
    if (np.sign == Sign::Lead || np.sign == Sign::Parens) {
        std::string mark = neg ? (np.sign == Sign::Lead ? "-" : "(") : "";
        lead = np.signBeforeCurrency ? mark + np.leadCurrency : np.leadCurrency + mark;
    } else {
        lead = np.leadCurrency;
    }
    // A trailing sign keeps its place when the value is positive, so decimals line up.
    if (np.sign == Sign::Trail) trail = neg ? "-" : " ";
    if (np.sign == Sign::Parens) trail = neg ? ")" : " ";
    trail += np.trailCurrency;

    std::size_t used = lead.size() + number.size() + trail.size();
    // A number that does not fit is replaced by # over the full width, never cut, as a shortened
    // figure could be taken for a real one. The number readers look for this # to detect overflow.
    if (used > static_cast<std::size_t>(np.width)) return std::string(static_cast<std::size_t>(np.width), '#');
    std::size_t pad = static_cast<std::size_t>(np.width) - used;
    // These fills go between the lead and the digits, blanks go before the lead: -5 with n-010.2
    // gives -000005.00, with n-10.2 it gives five blanks and -5.00.
    if (np.fill == '0' || np.fill == '*') return lead + std::string(pad, np.fill) + number + trail;
    return std::string(pad, ' ') + lead + number + trail;
}

// ---------------------------------------------------------------------------------------
// Date and time pictures

struct DateTimePicture {
    char kind;          // 'd' or 't'
    int style;
    bool zeroFill;
    bool blankZero;
};

DateTimePicture parseDateTime(std::string_view picture) {
    std::string_view p = body(picture);
    DateTimePicture dt{lower(p[0]), 0, false, false};
    if (dt.kind != 'd' && dt.kind != 't') badPicture(picture);
    std::size_t i = 1;
    // The 0 is a flag only when a digit follows: d06 is style 6 with leading zeros, d6 the same
    // style with leading blanks.
    if (i + 1 < p.size() && p[i] == '0' && isDigit(p[i + 1])) {
        dt.zeroFill = true;
        ++i;
    }
    dt.style = readNumber(p, i);
    if (i < p.size() && lower(p[i]) == 'b') {
        dt.blankZero = true;
        ++i;
    }
    if (i != p.size()) badPicture(picture);
    // Checked while parsing, so that the formatters can let their last style fall into the default
    // branch.
    bool known = dt.kind == 'd' ? (dt.style == 4 || dt.style == 5 || dt.style == 6 || dt.style == 12)
                                : (dt.style >= 1 && dt.style <= 6);
    if (!known) badPicture(picture);
    return dt;
}

std::string two(unsigned n, bool zeroFill) {
    char buf[8];
    // The remainder keeps the result at two characters.
    std::snprintf(buf, sizeof buf, zeroFill ? "%02u" : "%2u", n % 100);
    return buf;
}

std::string formatDate(double value, const DateTimePicture& dt) {
    if (!std::isfinite(value)) return {};
    auto day = static_cast<DayNumber>(std::llround(value));
    // Day numbers count from 1; zero and below stand for no date and give an empty text.
    if (day <= 0) return {};
    auto ymd = calendarDate(day);
    int y = static_cast<int>(ymd.year());
    unsigned m = static_cast<unsigned>(ymd.month());
    unsigned d = static_cast<unsigned>(ymd.day());
    char buf[64];
    switch (dt.style) {
    case 4: {
        static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
        // The day is not padded with a blank here: the 5th of March 2024 is "March 5, 2024" with
        // d4 and "March 05, 2024" with d04.
        std::snprintf(buf, sizeof buf, "%s %s, %04d", months[m - 1],
                      dt.zeroFill ? two(d, true).c_str() : std::to_string(d).c_str(), y);
        return buf;
    }
    case 5:
        // Only day and month follow the fill flag; the year keeps its zero. The 5th of March 2004
        // is " 5/ 3/04" with d5 and "05/03/04" with d05.
        return two(d, dt.zeroFill) + "/" + two(m, dt.zeroFill) + "/" + two(static_cast<unsigned>(y % 100), true);
    case 6:
        std::snprintf(buf, sizeof buf, "%04d", y);
        return two(d, dt.zeroFill) + "/" + two(m, dt.zeroFill) + "/" + buf;
    default:  // 12
        std::snprintf(buf, sizeof buf, "%04d%02u%02u", y, m, d);
        return buf;
    }
}

std::string formatTime(double value, const DateTimePicture& dt) {
    if (!std::isfinite(value)) return {};
    auto clock = static_cast<long long>(std::llround(value));
    if (clock <= 0) return {};
    // The clock counts hundredths of a second from 1 at midnight, which leaves 0 free for no time.
    // For example, 4500001 is 45000 seconds, 12:30:00.
    long long seconds = (clock - 1) / 100;
    auto h = static_cast<unsigned>(seconds / 3600);
    auto mi = static_cast<unsigned>(seconds / 60 % 60);
    auto s = static_cast<unsigned>(seconds % 60);
    const bool twelve = dt.style == 3 || dt.style == 6;
    // Must be worked out before the next line folds the hour to 1 to 12, after which morning and
    // afternoon look the same.
    const std::string suffix = !twelve ? "" : h % 24 >= 12 ? "PM" : "AM";
    // Midnight and noon both show as 12, never as 0.
    if (twelve) h = h % 12 == 0 ? 12 : h % 12;
    std::string hh = two(h, dt.zeroFill), mm = two(mi, true), ss = two(s, true);
    switch (dt.style) {
    case 1: return hh + ":" + mm;
    case 2: return hh + mm;
    case 3: return hh + ":" + mm + suffix;
    case 4: return hh + ":" + mm + ":" + ss;
    case 5: return hh + mm + ss;
    default: return hh + ":" + mm + ":" + ss + suffix;  // 6
    }
}

// ---------------------------------------------------------------------------------------
// Reading typed text back

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    // An empty prefix counts as not found, so a picture without a currency takes nothing off the
    // text.
    if (prefix.empty() || s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != lower(prefix[i])) return false;
    return true;
}

// The lenient reader: it allows thousands commas, rounds extra decimals away and takes a minus or
// brackets in any position the picture may not itself use. Empty text is 0, not a failure.
std::optional<double> deformatNumber(std::string_view text, const NumberPicture& np) {
    std::string_view s = trim(text);
    if (s.empty()) return 0.0;
    bool negative = false;
    if (s.front() == '(' && s.back() == ')') {
        negative = true;
        s = trim(s.substr(1, s.size() - 2));
    }
    // Sign and currency may stand before the digits in either order, or after them.
    for (int round = 0; round < 2 && !s.empty(); ++round) {
        // Two rounds cover both orders. For "-R 5" the first round takes both off; for "R-5" it
        // takes the currency and the second round takes the minus. A second minus stays in the
        // text and fails as a non-digit below.
        if (s.front() == '-' && !negative) {
            negative = true;
            s = trim(s.substr(1));
        } else if (s.front() == '+') {
            s = trim(s.substr(1));
        }
        if (startsWithNoCase(s, np.leadCurrency)) s = trim(s.substr(np.leadCurrency.size()));
    }
    if (!np.trailCurrency.empty() && s.size() >= np.trailCurrency.size() &&
        startsWithNoCase(s.substr(s.size() - np.trailCurrency.size()), np.trailCurrency))
        s = trim(s.substr(0, s.size() - np.trailCurrency.size()));
    if (!s.empty() && s.back() == '-' && !negative) {
        negative = true;
        s = trim(s.substr(0, s.size() - 1));
    }
    // Digits with optional thousands commas and one decimal point.
    std::string digits;
    bool seenDot = false, seenDigit = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (isDigit(c)) {
            digits += c;
            seenDigit = true;
        } else if (c == '.' && !seenDot) {
            digits += c;
            seenDot = true;
        } else if (c == ',' && !seenDot && seenDigit && i + 1 < s.size() && isDigit(s[i + 1])) {
            // A comma only groups here and its spacing is not checked, so "12,50" reads as 1250.
            // readTypedDigits takes the same comma as the decimal separator.
            continue;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit) return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    value = roundTo(negative ? -value : value, np.places);
    // Comes after the rounding, so -0.004 at two places is already 0 and is accepted even by a
    // picture without a sign.
    if (value < 0 && np.sign == NumberPicture::Sign::None) return std::nullopt;  // the entry cannot show it
    NumberPicture shown = np;
    // With blankZero left on, a zero would format to an empty string and front() would have no
    // character to read.
    shown.blankZero = false;
    // Commas count towards the width: 1234.56 needs eight characters as 1,234.56, so n7.2 refuses
    // it.
    if (formatNumber(value, shown).front() == '#') return std::nullopt;
    return value == 0 ? 0.0 : value;  // no negative zero
}

// The body of a typed number: digits with at most one decimal comma or point.
TypedNumber readTypedDigits(std::string_view s, int places) {
    using Fault = TypedNumber::Fault;
    std::string digits;
    int decimals = -1;   // -1: no separator yet
    bool seenDigit = false;
    for (char c : s) {
        if (isDigit(c)) {
            digits += c;
            seenDigit = true;
            // Counts the digits typed after the separator, trailing zeros included: "1.500" has
            // three decimals and is refused where two are allowed.
            if (decimals >= 0) ++decimals;
        } else if ((c == '.' || c == ',') && decimals < 0) {
            // A comma is stored as a point because from_chars knows no other separator. A second
            // separator of either kind fails, so "1,234.50" is not a number here.
            digits += '.';
            decimals = 0;
        } else {
            return {Fault::NotANumber, 0};
        }
    }
    if (!seenDigit) return {Fault::NotANumber, 0};
    if (decimals > places) return {Fault::Decimals, 0};
    double value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Digits beyond what a double can hold get the same fault as a number too wide for the
    // picture, not the one for unreadable text.
    if (ec == std::errc::result_out_of_range) return {Fault::Range, 0};
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return {Fault::NotANumber, 0};
    return {Fault::None, value};
}

// Takes `currency` off the front (or the back) of `s`, ignoring case.
bool takeCurrency(std::string_view& s, const std::string& currency, bool atFront) {
    if (currency.empty() || s.size() < currency.size()) return false;
    std::string_view part = atFront ? s.substr(0, currency.size()) : s.substr(s.size() - currency.size());
    if (!startsWithNoCase(part, currency)) return false;
    s = atFront ? trim(s.substr(currency.size())) : trim(s.substr(0, s.size() - currency.size()));
    return true;
}

// The strict reader: where deformatNumber rounds or refuses without a reason, this one names what
// is wrong. Sign faults that are found come before the digits are read.
TypedNumber readTyped(std::string_view text, const NumberPicture& np) {
    using Fault = TypedNumber::Fault;
    using Sign = NumberPicture::Sign;
    std::string_view s = trim(text);
    if (s.empty()) return {};
    bool negative = false, signTyped = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = signTyped = true;
        if (np.sign != Sign::Parens) return {Fault::Sign, 0};
        s = trim(s.substr(1, s.size() - 2));
    }
    // The picture's currency and a sign may stand before the digits in either order.
    for (int round = 0; round < 2 && !s.empty(); ++round) {
        // A plus counts as a typed sign too, so "+5" is a sign fault in a picture without one,
        // although deformatNumber accepts it.
        if ((s.front() == '-' || s.front() == '+') && !signTyped) {
            negative = s.front() == '-';
            signTyped = true;
            s = trim(s.substr(1));
        }
        takeCurrency(s, np.leadCurrency, true);
    }
    takeCurrency(s, np.trailCurrency, false);
    if (!s.empty() && s.back() == '-' && !signTyped) {
        negative = signTyped = true;
        // A minus behind the digits needs a picture that shows it there; one in front is accepted
        // by every picture that has a sign at all.
        if (np.sign != Sign::Trail) return {Fault::Sign, 0};
        s = trim(s.substr(0, s.size() - 1));
    }
    if (signTyped && np.sign == Sign::None) return {Fault::Sign, 0};
    TypedNumber typed = readTypedDigits(s, np.places);
    if (!typed.ok()) return typed;
    // Skips zero so that "-0" does not become a negative zero.
    if (negative && typed.value != 0) typed.value = -typed.value;
    NumberPicture shown = np;
    shown.blankZero = false;
    if (formatNumber(typed.value, shown).front() == '#') return {Fault::Range, 0};
    return typed;
}

// Splits "12/3/2022", "12-3-22" or "12.03.2022" into its numbers; "12032022" (compact) too.
bool splitDate(std::string_view s, int parts[3], int widths[3]) {
    std::size_t i = 0;
    for (int k = 0; k < 3; ++k) {
        while (i < s.size() && s[i] == ' ') ++i;  // " 1/ 2/2020" as the blank-filled picture shows it
        std::size_t start = i;
        parts[k] = readNumber(s, i);
        // Keeps the number of digits, without the leading blanks, because the value alone cannot
        // tell a two-digit year from one typed in four.
        widths[k] = static_cast<int>(i - start);
        if (parts[k] < 0) return false;
        if (k < 2) {
            // Each separator is checked on its own, so the two may differ, as in "12/3-2022".
            if (i >= s.size() || !(s[i] == '/' || s[i] == '-' || s[i] == '.' || s[i] == ' ')) return false;
            ++i;
        }
    }
    return i == s.size();
}

std::optional<double> deformatDate(std::string_view text, const DateTimePicture& dt, DayNumber today) {
    std::string_view s = trim(text);
    // Zero is what formatDate shows as blank, so an emptied field reads back as no date.
    if (s.empty()) return 0.0;
    int y = 0, m = 0, d = 0;
    if (dt.style == 12) {
        // Year, month and day are cut out by position, which only works with exactly eight digits;
        // the check below also keeps stoi from throwing.
        if (s.size() != 8) return std::nullopt;
        for (char c : s)
            if (!isDigit(c)) return std::nullopt;
        y = std::stoi(std::string(s.substr(0, 4)));
        m = std::stoi(std::string(s.substr(4, 2)));
        d = std::stoi(std::string(s.substr(6, 2)));
    } else if (dt.style == 5 || dt.style == 6) {
        int parts[3], widths[3];
        if (!splitDate(s, parts, widths)) return std::nullopt;
        d = parts[0];
        m = parts[1];
        y = parts[2];
        if (widths[0] > 2 || widths[1] > 2) return std::nullopt;
        if (widths[2] <= 2) {
            // Two-digit year: the century that puts it within 80 years before and 20
            // years after today.
            int now = yearOf(today ? today : ::tova::today());
            // With today in 2024 the latest year is 2044: 44 gives 2044, 22 gives 2044 - 22 =
            // 2022, and 45 gives 2044 - 99 = 1945. The added 100 in the next line turns the
            // negative remainder of 44 - 45 into 99.
            int latest = now + 20;
            y = latest - ((latest % 100 - y) % 100 + 100) % 100;
        } else if (widths[2] != 4) {
            return std::nullopt;
        }
    } else {
        // Style 4, with the month's name, can be shown but not typed. Using it for entry is the
        // caller's mistake, so it throws instead of returning nullopt.
        throw std::invalid_argument("display picture is not for entry");
    }
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                    std::chrono::day{static_cast<unsigned>(d)}};
    // Catches days the month does not have, such as the 30th of February, which pass the plain
    // range test.
    if (!ymd.ok()) return std::nullopt;
    DayNumber day = dayNumber(ymd);
    // Such a date would be taken for no date when shown again.
    if (day <= 0) return std::nullopt;
    return static_cast<double>(day);
}

std::optional<double> deformatTime(std::string_view text, const DateTimePicture& dt) {
    std::string_view s = trim(text);
    if (s.empty()) return 0.0;
    // The twelve-hour styles are for display only; no AM or PM is read.
    if (dt.style == 3 || dt.style == 6) throw std::invalid_argument("display picture is not for entry");
    int h = 0, m = 0, sec = 0;
    if (s.find(':') != std::string_view::npos) {
        std::size_t i = 0;
        h = readNumber(s, i);
        // One or two digits for the hour, then a colon. Minutes and seconds need exactly two, so
        // "9:05" is read and "9:5" is not. Seconds may be typed whatever the style.
        if (h < 0 || i - 0 > 2 || i >= s.size() || s[i] != ':') return std::nullopt;
        std::size_t start = ++i;
        m = readNumber(s, i);
        if (m < 0 || i - start != 2) return std::nullopt;
        if (i < s.size()) {
            if (s[i] != ':') return std::nullopt;
            start = ++i;
            sec = readNumber(s, i);
            if (sec < 0 || i - start != 2 || i != s.size()) return std::nullopt;
        }
    } else {
        // Digits only: hhmm or hhmmss, the hour with or without its leading zero.
        for (char c : s)
            if (!isDigit(c)) return std::nullopt;
        std::string digits(s);
        bool withSeconds = dt.style == 4 || dt.style == 5;
        // The digits are split from the right, as only the hour may be short: "930" is 9:30, and
        // in a style with seconds "93015" is 9:30:15. Such a style refuses "0930", which leaves no
        // digits for the hour.
        std::size_t tail = withSeconds ? 4 : 2;
        if (digits.size() <= tail || digits.size() > tail + 2) return std::nullopt;
        h = std::stoi(digits.substr(0, digits.size() - tail));
        m = std::stoi(digits.substr(digits.size() - tail, 2));
        if (withSeconds) sec = std::stoi(digits.substr(digits.size() - 2));
    }
    if (h > 23 || m > 59 || sec > 59) return std::nullopt;
    return static_cast<double>(clockCount(h, m, sec));
}

}  // namespace

std::string format(double value, std::string_view picture) {
    std::string_view p = body(picture);
    switch (lower(p[0])) {
    case 'n': return formatNumber(value, parseNumber(picture));
    case 'd': {
        auto dt = parseDateTime(picture);
        return formatDate(value, dt);
    }
    case 't': {
        auto dt = parseDateTime(picture);
        return formatTime(value, dt);
    }
    default: badPicture(picture);
    }
}

// Cuts the text to the width of an s picture and never pads it: with s3, "abcd" gives "abc" and
// "a" stays "a".
std::string formatText(std::string_view text, std::string_view picture) {
    std::string_view p = body(picture);
    std::size_t i = 1;
    int width = lower(p[0]) == 's' ? readNumber(p, i) : -1;
    if (width < 0 || i != p.size()) badPicture(picture);
    return std::string(text.substr(0, static_cast<std::size_t>(width)));
}

// Empty text gives day 0 and unreadable text gives nullopt, so a caller that needs a date must
// check for both.
std::optional<DayNumber> parseDate(std::string_view text) {
    auto day = deformat(text, "d06");
    if (!day) return std::nullopt;
    return static_cast<DayNumber>(*day);
}

std::optional<double> deformat(std::string_view text, std::string_view picture, DayNumber today) {
    std::string_view p = body(picture);
    switch (lower(p[0])) {
    case 'n': return deformatNumber(text, parseNumber(picture));
    case 'd': return deformatDate(text, parseDateTime(picture), today);
    case 't': return deformatTime(text, parseDateTime(picture));
    default: badPicture(picture);
    }
}

TypedNumber readTypedNumber(std::string_view text, std::string_view picture) {
    return readTyped(text, parseNumber(picture));
}

// Throws for date, time and text pictures, because parseNumber accepts only number pictures.
bool isAmountPicture(std::string_view picture) { return parseNumber(picture).places == 2; }

std::string plainNumber(double value) {
    if (!std::isfinite(value) || value == 0) return "0";
    // Fifteen significant digits drop the binary noise of sums such as 0.1 + 0.2.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    if (std::string_view(buf).find('e') == std::string_view::npos) return buf;
    // An exponent on a value below 1 means it is under 0.0001: 0.00001 prints as 1e-05 and is
    // given as 0.
    if (std::fabs(value) < 1) return "0";
    // From 1e15 upwards the first format switches to an exponent, so the number is printed again
    // in full, without decimals.
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return buf;
}

}  // namespace tova
