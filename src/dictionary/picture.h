#pragma once
// Display pictures: how numbers, dates, times and texts are shown in windows, reports and
// export files, and how typed text is read back. A picture may start with "@" and its
// letters may be upper or lower case ("N_9.02" and "@n_9.2" are the same picture).
//
// Number pictures: n [currency] [sign] [fill] width [.places] [sign] [currency] [B]
//   currency  "$" or a text between tildes ("~R~"), shown next to the digits
//   sign      "-" before the width: a minus sign when negative; "(" and ")": parentheses;
//             "-" after the places: a trailing minus. Without a sign the value shows
//             unsigned (the pictures of amounts that are never negative).
//   fill      "_" blanks and no thousands separators; "0" leading zeros; "*" asterisks;
//             none: blanks and a comma between thousands
//   width     the whole field, right-aligned; a value that does not fit shows as '#'s
//   B         blank when the value is zero
//   Examples: n-_12.2 12.5 -> "       12.50"; n~R~-_12.2 -12.5 -> "     R-12.50";
//             n9.2 1234.5 -> " 1,234.50"; n_6 42 -> "    42".
// Date pictures (the value is a day number; 0 shows blank): d[0]k[B] with k
//   4 "February 28, 2022", 5 dd/mm/yy, 6 dd/mm/yyyy, 12 yyyymmdd.
//   The "0" gives day and month a leading zero, otherwise a leading blank.
// Time pictures (the value is a clock count; 0 shows blank): t[0]k[B] with k
//   1 hh:mm, 2 hhmm, 3 hh:mmAM/PM, 4 hh:mm:ss, 5 hhmmss, 6 hh:mm:ssAM/PM.
//   The "0" gives the hour a leading zero, otherwise a leading blank.
// Text pictures: s<width>: the text cut to the width.
//
// A picture outside these forms is a programming error: std::invalid_argument.

#include <optional>
#include <string>
#include <string_view>

#include "dictionary/day_number.h"

namespace tova {

// The value shown through a number, date or time picture.
std::string format(double value, std::string_view picture);
// The text shown through a text picture ("s10").
std::string formatText(std::string_view text, std::string_view picture);

// Reads text typed into an entry with the picture back to its value: a number (rounded to
// the picture's places), a day number or a clock count. Blank text gives 0. Text that is no
// valid value for the picture (letters, 31/02/2022, 25:00, a number too wide for the
// picture) gives no value. Dates typed with a two-digit year fall in the hundred years that
// end twenty years after `today` (the calendar date when 0). Long-date and AM/PM pictures
// are display only: std::invalid_argument.
std::optional<double> deformat(std::string_view text, std::string_view picture, DayNumber today = 0);

// A date typed into a date entry or a date prompt, read through the d06 picture: dd/mm/yyyy,
// one-digit days and months, '-' or '.' between the parts, a two-digit year as deformat()
// reads it against the calendar date; blank text is no date (0); nullopt for a text that is
// no valid date. The one reader of typed dates: the windows' entries read their text through
// it as well.
std::optional<DayNumber> parseDate(std::string_view text);

// A number typed by a clerk into an entry or a value prompt, read through the field's number
// picture. Stricter than deformat(), which reads back what format() shows:
// - the comma or the point is the decimal separator, and there is at most one of them
//   ("84,50" and "84.50" are 84.5); no thousands groups, no blanks inside the number, no
//   letters other than the picture's own currency ("1,000" on a two-place picture has
//   three decimals and is refused; "1,000.50" and "1 000,50" are refused);
// - no more decimals than the picture has places;
// - a sign ("-5", and "5-" or "(5)" where the picture shows those) only when the picture
//   has one: whether a negative value makes sense is the field's own rule;
// - no value the picture cannot show (beyond its width).
// Blank text is 0. The value is exactly what was typed: nothing is rounded away.
struct TypedNumber {
    enum class Fault { None, NotANumber, Sign, Decimals, Range };
    Fault fault = Fault::None;
    double value = 0;
    bool ok() const { return fault == Fault::None; }
};
TypedNumber readTypedNumber(std::string_view text, std::string_view picture);
// True when the picture has two places (an amount of money rather than a plain number).
bool isAmountPicture(std::string_view picture);

// The value's shortest decimal text: 12, 12.5, -0.25 (no trailing zeros, no exponent for
// amounts of money).
std::string plainNumber(double value);

}  // namespace tova
