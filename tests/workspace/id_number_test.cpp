#include <gtest/gtest.h>

#include "workspace/id_number.h"

namespace tova::workspace {
namespace {

const DayNumber kToday = dayNumber(2025, 3, 5);

TEST(IdNumber, VerificationTable) {
    struct Case {
        const char* id;
        bool valid;
        int age;
        const char* gender;
        const char* citizenship;
    };
    const Case cases[] = {
        {"8001015009087", true, 45, "Male", "South African"},
        {"7506120121180", true, 50, "Female", "Foreign"},
        {"8001015009285", true, 45, "Male", "Other"},
        {"8013015009082", true, 45, "Male", "South African"},   // month 13: the date is not tested
        {"8001015009088", false, 0, "", ""},                    // one digit changed
        {"800101500908", false, 0, "", ""},                     // twelve digits
        {"0000123456782", false, 0, "", ""},                    // four leading zeros
        {"80010150090A7", false, 0, "", ""},                    // a letter among the first twelve
        {"8001 15009087", false, 0, "", ""},                    // a blank among them
        {"", false, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        IdCheck r = checkIdNumber(c.id, kToday);
        EXPECT_EQ(r.valid, c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(r.age, c.age);
        EXPECT_EQ(r.gender, c.gender);
        EXPECT_EQ(r.citizenship, c.citizenship);
    }
}

TEST(IdNumber, TwoDigitYearsOneRule) {
    // Not above this year's last two digits: this century.
    EXPECT_EQ(fullYear(25, kToday), 2025);
    EXPECT_EQ(fullYear(0, kToday), 2000);
    EXPECT_EQ(fullYear(26, kToday), 1926);
    EXPECT_EQ(fullYear(80, kToday), 1980);
    // A child born in 2010: ten, not a hundred and ten.
    EXPECT_EQ(checkIdNumber("1005105009086", kToday).valid, true);
    EXPECT_EQ(checkIdNumber("1005105009086", kToday).age, 15);
    EXPECT_EQ(birthDateOf("1005105009086", kToday), dayNumber(2010, 5, 10));
    // The age is a difference of calendar years.
    EXPECT_EQ(checkIdNumber("8012315009081", kToday).age, 45);
}

TEST(IdNumber, BirthDateAndGenderFromTheNumber) {
    EXPECT_EQ(birthDateOf("8001015009087", kToday), dayNumber(1980, 1, 1));
    EXPECT_EQ(genderOf("8001015009087"), "Male");
    EXPECT_EQ(genderOf("7506120121180"), "Female");
    EXPECT_FALSE(birthDateOf("8013015009082", kToday));   // no such date
    EXPECT_FALSE(birthDateOf("", kToday));
    EXPECT_EQ(genderOf(""), "");
}

TEST(IdNumber, AcceptAsksAndAnswers) {
    struct Case {
        const char* id;
        int button;        // the answer to the message
        bool accepted;
        const char* text;
    };
    const Case cases[] = {
        {"8001015009087", 1, true, "Age : 45|Gender : Male|Citizenship : South African"},
        {"8001015009087", 2, false, "Age : 45|Gender : Male|Citizenship : South African"},
        {"8001015009088", 1, false, "Invalid ID No - Please Enter Again"},
        {"8001015009088", 2, true, "Invalid ID No - Please Enter Again"},   // Ignore
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.button));
        ScriptedPrompter prompter;
        prompter.answer(c.button);
        EXPECT_EQ(acceptIdNumber(c.id, kToday, prompter), c.accepted);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.last().title, "ID Validation");
        EXPECT_EQ(prompter.last().text, c.text);
        EXPECT_EQ(prompter.last().icon, Icon::Question);
    }
}

}  // namespace
}  // namespace tova::workspace
