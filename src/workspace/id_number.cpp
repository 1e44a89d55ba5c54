/*
 * Checks an identity number and extracts birth date, gender and citizenship from its digits.
 * checkIdNumber goes through the digits once, adding up the check sum and picking out the facts on
 * the way, and acceptIdNumber turns its result into a question for the user. birthDateOf and
 * genderOf work on their own and do not test the check digit, so they also serve a partly typed
 * number.
 */
#include "workspace/id_number.h"

#include <chrono>

#include "dictionary/text.h"

namespace tova::workspace {

int fullYear(int yy, DayNumber today) {
    int now = yearOf(today) % 100;
    int century = yearOf(today) / 100 * 100;
    // Seen from 2025, 25 gives 2025 and 26 gives 1926.
    return yy <= now ? century + yy : century - 100 + yy;
}

IdCheck checkIdNumber(std::string_view id, DayNumber today) {
    IdCheck r;
    id = clip(id);
    const std::size_t n = id.size();
    int odd = 0, even = 0;
    // Positions count from 1 and stop before the last character, the check digit. The first
    // condition also ends the loop for an empty number, where n - 1 would wrap around.
    for (std::size_t i = 1; i + 1 <= n && i <= n - 1; ++i) {
        char c = id[i - 1];
        int d = isDigit(c) ? c - '0' : 0;
        if (!isDigit(c)) r.valid = false;
        if (i % 2 == 1) {
            odd += d;
            if (i == 7) r.gender = d > 4 ? "Male" : "Female";
            if (i == 11) {
                if (d == 0) r.citizenship = "South African";
                else if (d == 1) r.citizenship = "Foreign";
            }
        } else {
            int p = 2 * d;
            // A doubled digit above 9 counts as the sum of its digits: 7 gives 14, and 14 - 9 = 5.
            even += p < 10 ? p : p - 9;
        }
        // Rejects numbers starting with four zeros; thirteen zeros would otherwise pass the check
        // digit.
        if (i >= 4 && odd + even == 0) r.valid = false;
    }
    // The outer remainder turns 10 into 0: a sum of 43 needs 7, a sum of 50 needs 0.
    int check = (10 - (odd + even) % 10) % 10;
    if (n < 13 || id[12] != static_cast<char>('0' + check)) r.valid = false;
    if (r.valid) {
        int yy = (id[0] - '0') * 10 + (id[1] - '0');
        int age = yearOf(today) - fullYear(yy, today);
        if (age < 0) age += 100;
        r.age = age;
    }
    return r;
}

std::optional<DayNumber> birthDateOf(std::string_view id, DayNumber today) {
    id = clip(id);
    if (id.size() < 6) return std::nullopt;
    for (std::size_t i = 0; i < 6; ++i)
        if (!isDigit(id[i])) return std::nullopt;
    int yy = (id[0] - '0') * 10 + (id[1] - '0');
    unsigned mm = static_cast<unsigned>((id[2] - '0') * 10 + (id[3] - '0'));
    unsigned dd = static_cast<unsigned>((id[4] - '0') * 10 + (id[5] - '0'));
    std::chrono::year_month_day date{std::chrono::year{fullYear(yy, today)}, std::chrono::month{mm},
                                     std::chrono::day{dd}};
    // Digits alone do not make a date: month 13 or 31 February ends here.
    if (!date.ok()) return std::nullopt;
    return dayNumber(date);
}

std::string genderOf(std::string_view id) {
    id = clip(id);
    if (id.size() < 7 || !isDigit(id[6])) return {};
    return id[6] - '0' > 4 ? "Male" : "Female";
}

bool acceptIdNumber(std::string_view id, DayNumber today, Prompter& prompter) {
    IdCheck r = checkIdNumber(id, today);
    // Answers are button positions from 1, so accepting is 2 (Ignore) here but 1 (OK) below.
    if (!r.valid)
        return prompter.ask({"ID Validation", "Invalid ID No - Please Enter Again", Icon::Question, {"&OK", "&Ignore"}, 1}) == 2;
    std::string text = "Age : " + std::to_string(r.age) + "|Gender : " + r.gender + "|Citizenship : " + r.citizenship;
    return prompter.ask({"ID Validation", text, Icon::Question, {"&OK", "&Cancel"}, 1}) == 1;
}

}  // namespace tova::workspace
