// The bureau's reading of a batch file: every rule of the line format refuses a file that
// breaks it, and names the first line at fault.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bureau/batch_check.h"

using namespace tova::bureau;

namespace {

// Joins the fields into one batch line, with a quote at each end and quote, bar, quote between
// neighbours: {"NLR", "2"} becomes "NLR"|"2". Nothing inside a field is escaped, and the "comma
// instead of bar" case relies on that: it puts quotes and a comma inside one field, so the line
// has 7 fields where a closure has 8.
std::string line(const std::vector<std::string>& fields) {
    std::string s = "\"";
    for (std::size_t i = 0; i < fields.size(); ++i) s += (i ? "\"|\"" : "") + fields[i];
    return s + "\"";
}

// Fills with blanks on the right up to `width`. A string already longer would be cut to `width`,
// so pass a width no smaller than the text.
std::string pad(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

// The third field is the line's own number in the file, so this line fits only as the first one.
const std::string kTelephone =
    line({"CSREG", "TELEPHONE", "1", "20240415", "093015", "ZA", "8001015009087", "0215551234", "H"});
// Numbered 2, so it has to follow kTelephone. It has 8 fields against the telephone line's 9: the
// expected count depends on the type and sub-type.
const std::string kClosure =
    line({"NLR", "LOANCLOSE", "2", "20240415", "093015", "ZA", "RG000000000001", "C"});
// A loan line for second place in the file, varying only in the one number the Number cases test.
// The last field is 13 characters of text filled out to 20 with blanks.
std::string loanLine(const std::string& repayable) {
    return line({"CSREG", "LOAN", "2", "20240415", "093015", "ZA", "8001015009087", "20240415", "20250415",
                 repayable, "-450", pad("0010000001ST1", 20)});
}

// `line` counts from 1 and names the first line at fault. It is 0 when the file is accepted, and 1
// for an empty file although that has no lines.
struct Case {
    const char* name;
    std::string content;
    BatchRule rule;
    int line;
};

}  // namespace

TEST(BatchCheck, EveryRuleOfTheLineFormat) {
    const std::string crlf = "\r\n";
    // Where a line might break two rules, the expected value also fixes which is reported: a
    // six-digit created date is a FieldWidth fault, while eight characters with a letter among
    // them are a HeadDate fault. The length limit leaves out the CR LF: 950 characters before it
    // pass, 951 do not.
    const std::vector<Case> cases = {
        {"well formed", kTelephone + crlf + kClosure + crlf, BatchRule::None, 0},
        {"blanks after the closing quote, 950 in all", pad(kTelephone, 950) + crlf, BatchRule::None, 0},
        {"negative and zero numbers", kTelephone + crlf + loanLine("0") + crlf, BatchRule::None, 0},

        {"empty file", "", BatchRule::Empty, 1},
        {"bare LF", kTelephone + "\n" + kClosure + crlf, BatchRule::LineEnd, 1},
        {"CR inside a line", kTelephone.substr(0, 10) + "\r" + kTelephone.substr(10) + crlf, BatchRule::LineEnd, 1},
        {"last line not ended", kTelephone + crlf + kClosure, BatchRule::LineEnd, 2},
        {"line of 951 characters", pad(kTelephone, 951) + crlf, BatchRule::LineLength, 1},
        {"no opening quote", kTelephone.substr(1) + crlf, BatchRule::Quotes, 1},
        {"no closing quote", kTelephone.substr(0, kTelephone.size() - 1) + crlf, BatchRule::Quotes, 1},
        {"text after the closing quote", kTelephone + crlf + kClosure + "x" + crlf, BatchRule::Quotes, 2},
        {"empty line", kTelephone + crlf + crlf + kClosure + crlf, BatchRule::Quotes, 2},
        {"comma instead of bar", kTelephone + crlf +
             line({"NLR", "LOANCLOSE", "2", "20240415", "093015", "ZA\",\"RG000000000001", "C"}) + crlf,
         BatchRule::FieldCount, 2},
        {"bar without its quotes", "\"CSREG|TELEPHONE|1|20240415|093015|ZA|8001015009087|0215551234|H\"" + crlf,
         BatchRule::FieldCount, 1},
        {"unknown sub-type", line({"CSREG", "FAX", "1", "20240415", "093015", "ZA", "8001015009087", "1", "H"}) +
             crlf, BatchRule::UnknownType, 1},
        {"blank type", line({"", "", "1", "20240415", "093015", "ZA", "8001015009087", "1"}) + crlf,
         BatchRule::UnknownType, 1},
        {"numbering starts at 0",
         line({"CSREG", "TELEPHONE", "0", "20240415", "093015", "ZA", "8001015009087", "0215551234", "H"}) + crlf,
         BatchRule::LineNumber, 1},
        {"numbering skips a line", kTelephone + crlf +
             line({"NLR", "LOANCLOSE", "3", "20240415", "093015", "ZA", "RG000000000001", "C"}) + crlf,
         BatchRule::LineNumber, 2},
        {"a field missing", line({"CSREG", "TELEPHONE", "1", "20240415", "093015", "ZA", "8001015009087", "H"}) +
             crlf, BatchRule::FieldCount, 1},
        {"a field too many", kTelephone.substr(0, kTelephone.size() - 1) + "\"|\"X\"" + crlf,
         BatchRule::FieldCount, 1},
        {"fixed field short", kTelephone + crlf +
             line({"NLR", "LOANCLOSE", "2", "20240415", "093015", "ZA", "RG00000000001", "C"}) + crlf,
         BatchRule::FieldWidth, 2},
        {"clipped field too long",
         line({"CSREG", "TELEPHONE", "1", "20240415", "093015", "ZA", "8001015009087", "02155512345678901", "H"}) +
             crlf, BatchRule::FieldWidth, 1},
        {"country of three letters",
         line({"CSREG", "TELEPHONE", "1", "20240415", "093015", "ZAF", "8001015009087", "0215551234", "H"}) + crlf,
         BatchRule::FieldWidth, 1},
        {"number with a leading zero", kTelephone + crlf + loanLine("0500") + crlf, BatchRule::Number, 2},
        {"number with decimals", kTelephone + crlf + loanLine("500.00") + crlf, BatchRule::Number, 2},
        {"blank number", kTelephone + crlf + loanLine("") + crlf, BatchRule::Number, 2},
        {"created date with a letter",
         line({"CSREG", "TELEPHONE", "1", "2024041A", "093015", "ZA", "8001015009087", "0215551234", "H"}) + crlf,
         BatchRule::HeadDate, 1},
        {"created date of six digits",
         line({"CSREG", "TELEPHONE", "1", "240415", "093015", "ZA", "8001015009087", "0215551234", "H"}) + crlf,
         BatchRule::FieldWidth, 1},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the case name in
    // the message tells which one failed.
    for (const auto& c : cases) {
        auto check = checkBatchFile(c.content);
        EXPECT_EQ(check.rule, c.rule) << c.name << ": " << check.reason;
        EXPECT_EQ(check.line, c.line) << c.name << ": " << check.reason;
        // A refusal must come with a reason; for an accepted file the reason is left unchecked.
        if (c.rule != BatchRule::None) EXPECT_FALSE(check.reason.empty()) << c.name;
    }
}
