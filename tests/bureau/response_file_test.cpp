/*
 * Checks the handling of a bureau's response file, from one pipe-separated line up to the whole
 * file. Parsing sorts a line into answer, heading or malformed, and the file check, the walk over
 * the answers and the comma copy are then run on files written to a temporary folder. A stream
 * that counts what it hands out shows that an overlong line is not read to its end. Parsed answers
 * are finally turned into the cells of the received-data report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <streambuf>

#include "bureau/received_report.h"
#include "bureau/response_file.h"
#include "bureau_test_support.h"

namespace tova::bureau {
namespace {

// Fourteen quoted fields: job 77, line number 3 in the fourth and REG123 in the eighth. It carries
// no line end, so tests that write it to a file add their own.
const char* kAnswer = "\"77\"|\"NLR\"|\"LOANREG\"|\"3\"|\"SUCCESS\"|\"0\"|\"\"|\"REG123\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"";

TEST(ResponseLineTest, KindsOfLines) {
    struct Case {
        std::string line;
        LineKind kind;
    };
    // An answer needs fourteen quoted fields with a number in the fourth, and may still carry its
    // CR LF. The heading is recognised with just three fields, so it is not held to that count.
    const Case cases[] = {
        {std::string(kAnswer) + "\r\n", LineKind::Answer},
        {"\"JOBID\"|\"TRANS_TYPE\"|\"X\"", LineKind::Heading},
        {"77,NLR,LOANREG,3", LineKind::Malformed},                                   // not quoted
        {"\"77\"|\"NLR\"|\"LOANREG", LineKind::Malformed},                           // cut off
        {"\"77\"|\"NLR\"|\"LOANREG\"|\"x\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"",
         LineKind::Malformed},                                                        // line number not a number
        {"\"77\"|\"NLR\"|\"LOANREG\"|\"3\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"", LineKind::Malformed},  // 13
        {"", LineKind::Malformed},
    };
    for (const auto& c : cases) EXPECT_EQ(parseResponseLine(c.line).kind, c.kind) << c.line;
}

TEST(ResponseLineTest, FieldsAreTakenInOrderAndCutToTheirWidths) {
    std::string longRef(30, 'R');
    // Values that fit their fields sit beside two that are too long, the error code and the
    // reference, so a cut in one field must not shift those after it.
    std::string line = "\"77\"|\"CSENQ\"|\"GLOBAL2\"|\"12\"|\"SUCCESSFUL\"|\"123\"|\"msg\"|\"\"|\"f\"|\"" + longRef +
                       "\"|\"20240215\"|\"s\"|\"c\"|\"n\"";
    auto p = parseResponseLine(line);
    ASSERT_EQ(p.kind, LineKind::Answer);
    EXPECT_EQ(p.answer.job, 77);
    EXPECT_EQ(p.answer.type, "CSENQ");
    EXPECT_EQ(p.answer.lineNumber, 12);
    EXPECT_EQ(p.answer.status, "SUCCESSFUL");
    // The error code keeps two characters, so "123" becomes "12"; the reference below goes from 30
    // characters to 11.
    EXPECT_EQ(p.answer.errorCode, "12");
    EXPECT_EQ(p.answer.enquiryReference, std::string(11, 'R'));
    EXPECT_EQ(p.answer.enquiryStart, "20240215");
    EXPECT_EQ(p.answer.nlrFileName, "n");
    // The eighth field is empty in the line above, so kAnswer supplies a value for it.
    EXPECT_EQ(parseResponseLine(kAnswer).answer.miscData, "REG123");
}

TEST(ResponseFileTest, WholeFileIsCheckedForTheAskedJob) {
    test::TempFolder tmp;
    auto write = [&](const std::string& name, const std::string& text) {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is returned. Opening it also empties an earlier file of the same name.
        std::ofstream(tmp.path / name, std::ios::binary) << text;
        return tmp.path / name;
    };
    const std::string heading = "\"JOBID\"|\"TRANS_TYPE\"\r\n";
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {heading + kAnswer + "\r\n", true},
        {"", false},                                             // empty
        {heading + kAnswer + "\r\n\"77\"|\"NLR\"", false},       // a broken last line
        {heading, false},                                        // no answer at all
    };
    for (const auto& c : cases) {
        auto file = write("r.pipe", c.text);
        EXPECT_EQ(checkResponseFile(file, 77).ok(), c.ok) << c.text;
    }
    // The last case left a file with just a heading, so a good one is written again for the checks
    // below.
    auto file = write("r.pipe", heading + kAnswer + "\r\n");
    EXPECT_FALSE(checkResponseFile(file, 78).ok());  // foreign: another job's file
    EXPECT_FALSE(checkResponseFile(tmp.path / "none.pipe", 77).ok());

    std::vector<int> lines;
    EXPECT_TRUE(forEachAnswer(file, 77, [&](const ResponseLine& l) {
        lines.push_back(l.lineNumber);
        return true;
    }));
    // The heading is not handed to the callback, and 3 is the number the answer carries, not its
    // place in the file, which is 2.
    EXPECT_EQ(lines, std::vector<int>{3});

    // The first name does not exist, so the second is returned; the content "x" is no response
    // line, which does not matter to the search.
    write("Resp_20241215_77.pipe", "x");
    EXPECT_EQ(findResponseFile(tmp.path, "Resp_20241214_77.pipe", "Resp_20241215_77.pipe"),
              tmp.path / "Resp_20241215_77.pipe");
}

// A file with one endless line: a heading, then `length` characters with no line end, handed
// out a block at a time; it counts the characters a reader took.
class EndlessLine : public std::streambuf {
public:
    // `length` counts the filler alone, and the heading must not be empty because give() reads its
    // first character.
    EndlessLine(std::string heading, std::size_t length) : heading_(std::move(heading)), left_(length) {
        block_.assign(4096, 'x');
    }
    std::size_t taken() const { return taken_; }

protected:
    // Called by the stream when its current block is used up: first the heading, then filler
    // blocks, then end of file.
    int_type underflow() override {
        if (!headingGiven_) {
            headingGiven_ = true;
            return give(heading_.data(), heading_.size());
        }
        // Must come before give(), which would otherwise return a character for an empty block.
        if (left_ == 0) return traits_type::eof();
        const std::size_t n = std::min(left_, block_.size());
        left_ -= n;
        return give(block_.data(), n);
    }

private:
    // The stream reads straight from `data` without a copy, so heading_ and block_ must stay
    // unchanged while it does. A block is counted in full when handed out, even if the reader
    // stops inside it.
    int_type give(char* data, std::size_t n) {
        setg(data, data, data + n);
        taken_ += n;
        return traits_type::to_int_type(*data);
    }
    std::string heading_;
    std::string block_;
    std::size_t left_;
    bool headingGiven_ = false;
    std::size_t taken_ = 0;
};

// A line longer than any response line is refused where it passes that length: the check,
// the posting's pass and the comma copy read no further, and the check names the line.
TEST(ResponseFileTest, ALineLongerThanAnyResponseLineIsRefusedAtOnce) {
    const std::string heading = "\"JOBID\"|\"TRANS_TYPE\"\r\n";
    EndlessLine endless(heading, 16 * 1024 * 1024);
    std::istream in(&endless);
    EXPECT_EQ(checkResponseLines(in, 77).fault, "line 2 is longer than any response line");
    // The extra 4096 allows for the block in which the limit is passed, since whole blocks are
    // counted; reading on would take all 16 MiB.
    EXPECT_LE(endless.taken(), heading.size() + kLongestResponseLine + 4096);

    test::TempFolder tmp;
    const std::string answer = std::string(kAnswer) + "\r\n";
    // A line of job 77 with two fields, `length` characters long.
    auto lineOf = [](std::size_t length) { return "\"77\"|\"" + std::string(length - 7, 'x') + "\""; };
    struct Case {
        std::string third;  // the line after a heading and an answer
        std::string fault;
    };
    // The limit is inclusive: a line of exactly kLongestResponseLine characters passes on length
    // and then fails for having two fields, while one character more is refused for its length.
    const Case cases[] = {
        {lineOf(kLongestResponseLine + 1), "line 3 is longer than any response line"},
        {lineOf(kLongestResponseLine), "line 3 is not a response line"},  // read whole, then judged
    };
    const auto file = tmp.path / "r.pipe";
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << heading << answer << c.third << "\n" << answer;
        EXPECT_EQ(checkResponseFile(file, 77).fault, c.fault);
    }

    // The posting's pass stops at the long line; the copy is not made, and the last job's copy
    // of that name is gone, so no copy of part of the file passes for the whole.
    std::ofstream(file, std::ios::binary) << heading << answer << lineOf(kLongestResponseLine + 1) << "\n" << answer;
    int posted = 0;
    EXPECT_FALSE(forEachAnswer(file, 77, [&](const ResponseLine&) { return ++posted, true; }));
    EXPECT_EQ(posted, 1);
    std::ofstream(tmp.path / "r.txt", std::ios::binary) << "the last job's copy\r\n";
    EXPECT_FALSE(writeCommaCopy(file, tmp.path / "r.txt"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "r.txt"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "r.txt.part"));
    // A whole file is copied whole.
    std::ofstream(file, std::ios::binary) << heading << answer;
    EXPECT_TRUE(writeCommaCopy(file, tmp.path / "r.txt"));
    // The heading's CR LF is taken off before conversion and put back after, as the copy ends each
    // line with CR LF.
    EXPECT_EQ(test::readFile(tmp.path / "r.txt"), commaLine(heading.substr(0, heading.size() - 2)) + "\r\n" +
                                                      commaLine(kAnswer) + "\r\n");
}

TEST(ResponseFileTest, CommaCopyTurnsSeparatorsOneByOne) {
    EXPECT_EQ(commaLine(kAnswer), "\"77\",\"NLR\",\"LOANREG\",\"3\",\"SUCCESS\",\"0\",\"\",\"REG123\",\"\",\"\",\"\",\"\",\"\",\"\"");
    std::string sixteen = "\"a\"";
    // Seventeen fields give sixteen separators, more than the thirteen of a full answer.
    for (int i = 0; i < 16; ++i) sixteen += "|\"a\"";
    auto converted = commaLine(sixteen);
    EXPECT_EQ(converted.find("\"|\""), converted.rfind("\"|\""));  // the sixteenth is left
    // The first field and its separator take 4 characters; the second, 1502 with its quotes, comes
    // out as 1000.
    EXPECT_EQ(commaLine("\"a\"|\"" + std::string(1500, 'x') + "\"").size(), 4u + 1000u);
}

TEST(ReceivedReportTest, LinesByTypeAndStatus) {
    using Cells = std::vector<std::string>;
    // Goes through the real parser, so the cells are built from fields already cut to their
    // widths.
    auto line = [](const char* text) { return parseResponseLine(text).answer; };
    struct Case {
        const char* text;
        bool printed;
        Cells cells;
    };
    // The last cell holds the registration number from the eighth field; an enquiry's reference,
    // NLR1 in the tenth, is not shown. The status cell holds eight characters, so SUCCESSFUL
    // prints as SUCCESSF. The successful CSREG line is left off the report.
    const Case cases[] = {
        {kAnswer, true, {"3", "NLR", "77", "LOANREG", "", "SUCCESS", "REG123"}},
        {"\"77\"|\"CSENQ\"|\"GLOBAL2\"|\"4\"|\"ERROR\"|\"12\"|\"Invalid ID\"|\"\"|\"\"|\"NLR1\"|\"\"|\"\"|\"\"|\"\"",
         true, {"4", "CSENQ", "77", "GLOBAL2", "Invalid ID", "ERROR", ""}},
        {"\"77\"|\"CSENQ\"|\"GLOBAL2\"|\"5\"|\"SUCCESSFUL\"|\"0\"|\"m\"|\"\"|\"\"|\"NLR1\"|\"\"|\"\"|\"\"|\"\"",
         true, {"5", "CSENQ", "77", "GLOBAL2", "m", "SUCCESSF", ""}},
        {"\"77\"|\"CSREG\"|\"PAYMENT\"|\"6\"|\"SUCCESS\"|\"0\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"",
         false, {}},
    };
    for (const auto& c : cases) {
        auto l = line(c.text);
        EXPECT_EQ(printedOnReceivedReport(l), c.printed) << c.text;
        if (c.printed) EXPECT_EQ(receivedReportCells(l), c.cells) << c.text;
    }
}

}  // namespace
}  // namespace tova::bureau
