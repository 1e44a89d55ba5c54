#include <gtest/gtest.h>

#include <string>

#include "dictionary/file_def.h"
#include "dictionary/records.h"
#include "dictionary/text.h"

namespace tova {
namespace {

TEST(Text, CutToTheWidthAtACharacterBoundary) {
    struct Case { const char* what; std::string in; std::string kept; };
    const Case cases[] = {
        {"fits", "Abc", "Abc"},
        {"plain text cut", "Abcdefgh", "Abcde"},
        {"two-byte letter fits exactly", "Abc\xC3\xA9", "Abc\xC3\xA9"},                // Abcé
        {"two-byte letter split", "Abcd\xC3\xA9", "Abcd"},                           // Abcdé: é dropped whole
        {"three-byte sign split after one byte", "Abcd\xE2\x82\xAC", "Abcd"},          // Abcd€
        {"three-byte sign split after two bytes", "Abc\xE2\x82\xAC", "Abc"},
        {"four-byte character split", "Ab\xF0\x9F\x98\x80x", "Ab"},
        {"letter then cut plain", "\xC3\xA9" "abcdef", "\xC3\xA9" "abc"},
    };
    for (const auto& c : cases) {
        Text<5> t(c.in);
        EXPECT_EQ(t.str(), c.kept) << c.what;
        EXPECT_EQ(t.padded().size(), 5u) << c.what;
    }
    Text<5> t;
    t = std::string("\xC3\xA9\xC3\xA9\xC3\xA9");  // three two-byte letters: two fit
    EXPECT_EQ(t.str(), "\xC3\xA9\xC3\xA9");
    EXPECT_TRUE(t == "\xC3\xA9\xC3\xA9  ");
    for (const auto& c : cases) EXPECT_EQ(fittingBytes(c.in, 5), c.kept.size()) << c.what;
}

// Comparisons ignore trailing blanks on both sides and nothing else: the stored bytes are
// compared in place, which must agree with comparing the values without their blanks.
TEST(Text, EqualIgnoresTrailingBlanksOnly) {
    struct Case { const char* stored; std::string other; bool equal; };
    const Case cases[] = {
        {"Payment", "Payment", true},
        {"Payment", "Payment   ", true},     // the other's blanks
        {"Payment", "Paymen", false},        // a prefix
        {"Paymen", "Payment", false},
        {"Payment", "Payment X", false},
        {"Pay ment", "Pay ment", true},      // inner blanks count
        {"Pay ment", "Pay", false},
        {"", "", true},
        {"", "   ", true},
        {"", "P", false},
        {"Payment", "", false},
        {"Payment12", "Payment123", false},  // longer than the width
        {"Payment12", "Payment12", true},    // the whole width
        {"DEL", std::string("DEL\0", 4), false},
    };
    for (const auto& c : cases) {
        const Text<9> t(c.stored);
        EXPECT_EQ(t == c.other, c.equal) << c.stored << " / " << c.other;
        EXPECT_EQ(t == c.other, t.view() == clip(c.other)) << c.stored << " / " << c.other;
        if (c.other.size() <= 9) {
            EXPECT_EQ(t == Text<9>(c.other), c.equal) << c.stored << " / " << c.other;  // one width
            EXPECT_EQ(t == Text<12>(c.other), c.equal) << c.stored << " / " << c.other; // another
            EXPECT_EQ(Text<12>(c.other) == t, c.equal) << c.stored << " / " << c.other;
        }
    }
}

// A fixed-width cell of a bureau file or report keeps the first bytes, even part of a letter
// (unlike a text field, which drops the letter whole).
TEST(Text, FirstBytesCutAtTheWidth) {
    struct Case { const char* what; std::string in; std::size_t width; std::string kept; };
    const Case cases[] = {
        {"shorter", "Abc", 5, "Abc"},
        {"exactly the width", "Abcde", 5, "Abcde"},
        {"cut", "Abcdefgh", 5, "Abcde"},
        {"trailing blanks kept", "Ab   x", 5, "Ab   "},
        {"two-byte letter split", "Abcd\xC3\xA9", 5, "Abcd\xC3"},
        {"no width", "Abc", 0, ""},
        {"empty", "", 5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(firstBytes(c.in, c.width), c.kept) << c.what;
}

TEST(Text, FieldsSetByNameAreCutTheSameWay) {
    const auto& def = rec::CLIENT::def();
    const int field = def.fieldIndex("SURNAME");
    const auto width = static_cast<std::size_t>(def.fields.at(static_cast<std::size_t>(field)).width);
    rec::CLIENT client;
    const std::string kept(width - 1, 'a');
    dict::setFieldText(def, &client, field, kept + "\xC3\xA9");  // the last letter's second byte does not fit
    EXPECT_EQ(dict::fieldText(def, &client, field), kept);
    EXPECT_EQ(client.SURNAME.str(), kept);
}

}  // namespace
}  // namespace tova
