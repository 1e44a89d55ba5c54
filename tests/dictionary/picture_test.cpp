/*
 * Checks, through tables of cases, how a picture string turns numbers, dates, times and text into
 * fixed display text and how typed text is read back under the same picture. Formatting is pinned
 * first, then reading, then a round trip feeds what one produces into the other. Two readers are
 * covered: a lenient one that answers with an optional value, and a stricter one that names the
 * fault it found. Text that does not suit a picture comes back as a result, while a picture that
 * is unknown or cannot be read back throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "dictionary/picture.h"

namespace tova {
namespace {

// The number before the point is the whole width, with sign, currency mark, separators and
// decimals counted in it. 12.5 on n-_12.2 takes five characters and gets seven blanks in front;
// 1e12 with its decimals needs sixteen, so the entry fills with twelve # rather than showing cut
// digits. Rounding comes before the sign and the blank-when-zero test: -0.004 shows no minus, and
// 0.005 on n_10.2B is shown as 0.01 while 0.004 is blank.
TEST(Picture, FormatsNumbers) {
    struct Case { const char* picture; double value; const char* shown; };
    const Case cases[] = {
        // Export and report amounts: no separators, minus when negative, right-aligned.
        {"n-_12.2", 12.5, "       12.50"},
        {"n-_12.2", -1234567.891, " -1234567.89"},
        {"n-_12.2", 0, "        0.00"},
        {"n-_12.2", -0.004, "        0.00"},
        {"n-_12.2", 2.675, "        2.68"},
        {"n-_12.2", -1.005, "       -1.01"},
        {"n-_12.2", 1e12, "############"},
        // The insurer's money picture: R before the digits.
        {"n~R~-_12.2", 12.5, "      R12.50"},
        {"n~R~-_12.2", -12.5, "     R-12.50"},
        {"n~R~-_12.2", 0, "       R0.00"},
        {"n-~R~_12.2", -12.5, "     -R12.50"},
        // Pictures without a sign show the value unsigned.
        {"n_9.2", 1234.5, "  1234.50"},
        {"n_9.2", -5, "     5.00"},
        {"N_9.02", 1050, "  1050.00"},
        {"@n_10.2", 999999.999, "1000000.00"},
        // Whole numbers.
        {"n_6", 42, "    42"},
        {"n_4", 7.5, "   8"},
        {"n3", 5, "  5"},
        {"n_8", 12345678, "12345678"},
        {"n_5", 123456, "#####"},
        // Thousands separators without the underscore; zero fill; asterisks.
        {"n9.2", 1234.5, " 1,234.50"},
        {"n12.2", 1234567.5, "1,234,567.50"},
        {"n-9.2", -1234.5, "-1,234.50"},
        {"n09", 4550000, "004550000"},
        {"n*9", 45000, "***45,000"},
        {"n$9.2", -2347.25, "$2,347.25"},
        // Trailing sign and parentheses keep their place for positive values.
        {"n9.2-", -2347.25, "2,347.25-"},
        {"n9.2-", 2347.25, "2,347.25 "},
        {"n(10.2)", -2347.25, "(2,347.25)"},
        {"n(10.2)", 2347.25, " 2,347.25 "},
        // Blank when zero, also when the value only rounds to zero.
        {"n_10.2B", 0, ""},
        {"n_10.2B", 0.004, ""},
        {"n_10.2B", 0.005, "      0.01"},
    };
    for (const auto& c : cases) EXPECT_EQ(format(c.value, c.picture), c.shown) << c.picture << " " << c.value;
}

// Zero means no date or no time and shows as empty text. Midnight is a real time and shows 00:00,
// so its count must differ from zero. Parts a picture leaves out are dropped, not rounded:
// 9:05:07.99 is 09:05 on t01, and 23:59:59.99 stays 23:59:59 on t04.
TEST(Picture, FormatsDatesAndTimes) {
    const double feb28 = dayNumber(2022, 2, 28);
    const double feb1 = dayNumber(2020, 2, 1);
    // The conversion to double is written out because a braced row refuses an implicit narrowing
    // from an integer count.
    auto clock = [](int h, int m, int s, int hs = 0) { return double(clockCount(h, m, s, hs)); };
    struct Case { const char* picture; double value; const char* shown; };
    const Case cases[] = {
        {"d06", 80781, "28/02/2022"},
        {"d06", feb1, "01/02/2020"},
        {"d06", 4, "01/01/1801"},
        {"d06", 0, ""},
        {"d6", feb1, " 1/ 2/2020"},
        {"d05", feb1, "01/02/20"},
        {"d12", feb28, "20220228"},
        {"d12", feb1, "20200201"},
        {"D4", feb28, "February 28, 2022"},
        {"d4", feb1, "February 1, 2020"},
        {"t01", clock(9, 5, 7, 99), "09:05"},
        {"t1", clock(9, 5, 7), " 9:05"},
        {"t05", clock(9, 5, 7), "090507"},
        {"t5", clock(9, 5, 7), " 90507"},
        {"t04", clock(23, 59, 59, 99), "23:59:59"},
        {"t01", clock(0, 0, 0), "00:00"},
        {"T3", clock(13, 30, 0), " 1:30PM"},
        {"t03", clock(0, 15, 0), "12:15AM"},
        {"t3", clock(12, 0, 0), "12:00PM"},
        {"t01", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(format(c.value, c.picture), c.shown) << c.picture << " " << c.value;

    // Text is cut to the picture's width but not padded up to it: Loan on s10 stays four
    // characters.
    EXPECT_EQ(formatText("Short Term", "s3"), "Sho");
    EXPECT_EQ(formatText("Loan", "s10"), "Loan");
}

// Empty or blank input is a valid zero, which is different from nullopt for text that cannot be
// read. Extra decimals are rounded here, so 12.345 becomes 12.35, and a comma counts as a
// thousands separator.
TEST(Picture, ReadsTypedTextBack) {
    // A fixed day keeps the two-digit years independent of when the test runs. Seen from 2022,
    // year 42 is read as 2042 but 50 as 1950, so the century depends on the day passed in.
    const DayNumber today = dayNumber(2022, 6, 15);
    struct Case { const char* text; const char* picture; std::optional<double> value; };
    const Case cases[] = {
        {"  1,234.50", "n9.2", 1234.5},
        {"1234.5", "n_9.2", 1234.5},
        {"12.345", "n_9.2", 12.35},
        {"12.", "n_9.2", 12},
        {"   ", "n_9.2", 0},
        {"R-12.50", "n~R~-_12.2", -12.5},
        {"-R12.50", "n~R~-_12.2", -12.5},
        {"r 12.50", "n~R~-_12.2", 12.5},
        {"(2,347.25)", "n(10.2)", -2347.25},
        {"2347.25-", "n9.2-", -2347.25},
        {"-5", "n_9.2", std::nullopt},          // the picture cannot show a minus
        {"1234567890", "n_9.2", std::nullopt},  // wider than the entry
        {"12a", "n_9.2", std::nullopt},
        {"1.2.3", "n_9.2", std::nullopt},
        {"-", "n-_9.2", std::nullopt},
        {"42", "n_6", 42},
        {"28/02/2022", "d06", 80781},
        {"28/2/2022", "d06", 80781},
        {" 1/ 2/2020", "d6", dayNumber(2020, 2, 1)},
        {"28-02-2022", "d06", 80781},
        {"28/02/22", "d06", 80781},
        {"1/1/50", "d06", dayNumber(1950, 1, 1)},
        {"1/1/42", "d06", dayNumber(2042, 1, 1)},
        {"31/02/2022", "d06", std::nullopt},
        {"28/13/2022", "d06", std::nullopt},
        {"28/02/202", "d06", std::nullopt},
        {"", "d06", 0},
        {"20220228", "d12", 80781},
        {"2022-02-28", "d12", std::nullopt},
        {"20221328", "d12", std::nullopt},
        {"09:05", "t01", clockCount(9, 5, 0)},
        {"9:05", "t01", clockCount(9, 5, 0)},
        {"0905", "t01", clockCount(9, 5, 0)},
        {"090507", "t05", clockCount(9, 5, 7)},
        {"23:59:59", "t04", clockCount(23, 59, 59)},
        {"24:00", "t01", std::nullopt},
        {"9:5", "t01", std::nullopt},
        {"", "t01", 0},
    };
    for (const auto& c : cases) {
        auto got = deformat(c.text, c.picture, today);
        // The assertion stops the test when one side has a value and the other has none, so the
        // dereferences below it are reached with both present or skipped with both empty.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << "\" " << c.picture;
        if (got) EXPECT_DOUBLE_EQ(*got, *c.value) << '"' << c.text << "\" " << c.picture;
    }
}

TEST(Picture, WhatIsShownReadsBackToTheSameValue) {
    // The range crosses 1900 and 2100, which are not leap years although divisible by four. A step
    // of 37 days is longer than a month, so the day of the month keeps shifting. The pictures here
    // show a four-digit year; with two digits the century could not be recovered.
    for (DayNumber d = dayNumber(1899, 12, 25); d < dayNumber(2101, 1, 10); d += 37) {
        for (const char* picture : {"d06", "d6", "d12"}) {
            auto back = deformat(format(d, picture), picture);
            ASSERT_TRUE(back) << d << " " << picture;
            EXPECT_EQ(*back, d) << picture;
        }
    }
    // Each picture has a place for a minus, or negative values would lose it on the way out. The
    // widest case just fits: -99999.995 rounds to (100,000.00), exactly the twelve characters of
    // n(12.2).
    for (double v : {0.0, 0.01, 2.675, -1.005, 123456.891, -99999.995, 0.5}) {
        for (const char* picture : {"n-_12.2", "n~R~-_12.2", "n-12.2", "n(12.2)", "n12.2-"}) {
            auto back = deformat(format(v, picture), picture);
            ASSERT_TRUE(back) << v << " " << picture;
            // Compared in cents because the display has already rounded: 2.675 is shown as 2.68
            // and reads back as 2.68, and both are 268 cents.
            EXPECT_EQ(cents(*back), cents(v)) << v << " " << picture;
        }
    }
    // Starts at 1 because a count of 0 shows as blank. The integer division gives a step of 51429,
    // which lands on varied minutes and seconds.
    for (ClockCount c = 1; c < clockCount(24, 0, 0); c += 360007 / 7) {
        auto back = deformat(format(c, "t04"), "t04");
        ASSERT_TRUE(back);
        // The two counts may differ, since t04 does not show hundredths, so the displayed times
        // are compared instead.
        EXPECT_EQ(format(*back, "t04"), format(c, "t04"));
    }
}

TEST(Picture, UnknownPicturesAndDisplayOnlyPicturesAreRefused) {
    // Beyond unknown letters and numbers, this covers a missing width, leftover characters, an
    // unclosed parenthesis, and n_9.9, where nine decimals leave no room for the point and a
    // leading digit.
    for (const char* picture : {"", "@", "x9", "n", "n-_12.2x", "n(12.2", "d7", "d0", "t9", "n_9.9"})
        EXPECT_THROW(format(1, picture), std::invalid_argument) << picture;
    // The date text is exactly what d4 displays, so the refusal comes from the picture and not
    // from the text.
    EXPECT_THROW(deformat("February 28, 2022", "d4"), std::invalid_argument);
    EXPECT_THROW(deformat("1:30PM", "t3"), std::invalid_argument);
    EXPECT_THROW(formatText("abc", "n_9.2"), std::invalid_argument);
}

// Here a comma is a decimal mark, never a thousands separator. So 1,000 is one with three decimals
// and fails as Decimals, while 1,000.50 has two marks and is not a number. Decimals beyond the
// picture are refused instead of rounded. The range counts the picture's decimals even when none
// are typed: 999999999,99 fills the twelve places, and 1000000000 would need thirteen.
TEST(Picture, TypedNumbersTakeACommaOrAPointAndNothingThePictureCannotHold) {
    using Fault = TypedNumber::Fault;
    // Four hundred nines exceed what a double can hold, and must still be reported as Range. The
    // string is a named local because the table keeps a pointer into it.
    const std::string huge(400, '9');
    struct Case { const char* text; const char* picture; Fault fault; double value; };
    const Case cases[] = {
        {"84,50", "n-_12.2", Fault::None, 84.5},
        {"84.50", "n-_12.2", Fault::None, 84.5},
        {" 84,5 ", "n_9.2", Fault::None, 84.5},
        {"8000,50", "n~R~-_12.2", Fault::None, 8000.5},
        {"R84,50", "n~R~-_12.2", Fault::None, 84.5},
        {",5", "n_9.2", Fault::None, 0.5},
        {"", "n_9.2", Fault::None, 0},
        {"-5", "n-_12.2", Fault::None, -5},
        {"5-", "n_9.2-", Fault::None, -5},
        {"(5,25)", "n(12.2)", Fault::None, -5.25},
        {"999999999,99", "n-_12.2", Fault::None, 999999999.99},
        {"1 000,50", "n-_12.2", Fault::NotANumber, 0},
        {"1,000.50", "n-_12.2", Fault::NotANumber, 0},
        {"8,4,5", "n-_12.2", Fault::NotANumber, 0},
        {"84..5", "n-_12.2", Fault::NotANumber, 0},
        {"abc", "n-_12.2", Fault::NotANumber, 0},
        {"84a", "n-_12.2", Fault::NotANumber, 0},
        {"84e2", "n-_12.2", Fault::NotANumber, 0},
        {"-", "n-_12.2", Fault::NotANumber, 0},
        {"1,000", "n-_12.2", Fault::Decimals, 0},
        {"84,505", "n_9.2", Fault::Decimals, 0},
        {"84,5", "n_4", Fault::Decimals, 0},
        {"-5", "n_9.2", Fault::Sign, 0},
        {"+5", "n_9.2", Fault::Sign, 0},
        {"(5)", "n-_12.2", Fault::Sign, 0},
        {"1000000000", "n-_12.2", Fault::Range, 0},
        {"99999999999999999999", "n_9.2", Fault::Range, 0},
        {"10000", "n_4", Fault::Range, 0},
        {huge.c_str(), "n-_12.2", Fault::Range, 0},
    };
    for (const auto& c : cases) {
        auto typed = readTypedNumber(c.text, c.picture);
        EXPECT_EQ(typed.fault, c.fault) << '"' << c.text << "\" on " << c.picture;
        // The value is compared only for rows without a fault; the zeros in the other rows are
        // filler.
        if (c.fault == Fault::None) EXPECT_EQ(typed.value, c.value) << c.text;
    }
}

// Without a picture there is no width or fixed number of decimals: 12.0 shows as 12, negative zero
// loses its sign, and 0.1 + 0.2 shows as 0.3 despite the noise in its last binary digits.
TEST(Picture, PlainNumbers) {
    struct Case { double value; const char* shown; };
    const Case cases[] = {
        {1050, "1050"}, {112.5, "112.5"}, {12.0, "12"}, {-0.25, "-0.25"},
        {0.1 + 0.2, "0.3"}, {0, "0"}, {-0.0, "0"}, {1234567.89, "1234567.89"},
    };
    for (const auto& c : cases) EXPECT_EQ(plainNumber(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace tova
