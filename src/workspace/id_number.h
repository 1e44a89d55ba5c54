#pragma once
// The South African identity number YYMMDDGSSSCAZ: its Luhn check digit, and the date of
// birth, gender and citizenship it encodes. One two-digit-year rule serves the ID check,
// the client form and the age rule: yy not above this year's last two digits is 20yy,
// else 19yy.

#include <optional>
#include <string>
#include <string_view>

#include "dictionary/day_number.h"
#include "platform/prompter.h"

namespace tova::workspace {

// The four-digit year of a two-digit year, seen from `today`.
int fullYear(int twoDigitYear, DayNumber today);

struct IdCheck {
    bool valid = true;
    std::string gender = "No Gender";
    std::string citizenship = "Other";
    int age = 0;                 // this year less the birth year (plus 100 when negative)
};
IdCheck checkIdNumber(std::string_view id, DayNumber today);

// The date of birth (digits 1-6) and the gender (digit 7) of an ID number; nothing when
// the number does not carry them.
std::optional<DayNumber> birthDateOf(std::string_view id, DayNumber today);
std::string genderOf(std::string_view id);

// The answer of Get_IDNumber's "&Accept": the verification's messages shown through the
// prompter. True when the number is accepted (a valid number confirmed with OK, an invalid
// one passed with Ignore); false keeps the window open for a new number.
bool acceptIdNumber(std::string_view id, DayNumber today, Prompter& prompter);

}  // namespace tova::workspace
