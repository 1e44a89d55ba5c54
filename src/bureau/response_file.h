#pragma once
// The bureau's response file for one job ("Resp_<yyyymmdd>_<job>.pipe"): one line per answered
// batch line, fourteen fields in double quotes separated by "|", after a heading line. The file
// is read in two streaming passes, never whole: the first checks every line before anything is
// written, the second hands the job's answers one by one to the posting. No line is read past
// kLongestResponseLine characters: a longer one is refused where it passes that length, so a
// file with an endless line costs no more memory or time than one line of that length.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace tova::bureau {

// The most characters one line of a response file may hold before its "\n". An answer's
// fourteen fields at their full widths come to about 1,050 characters (and the bureau's files
// were read with a line record of 40,000); a longer line is no response line but a damaged or
// foreign file.
inline constexpr std::size_t kLongestResponseLine = 64 * 1024;

// One answer line, its fields cut to the widths of the response record.
struct ResponseLine {
    std::int32_t job = 0;
    std::string type;          // "NLR", "CSENQ", ...
    std::string subType;       // "LOANREG", "LOANCLOSE", "BATB2", ...
    std::int32_t lineNumber = 0;
    std::string status;        // "SUCCESS", "ERROR", ...
    std::string errorCode;     // compared as text with the code numbers
    std::string message;
    std::string miscData;      // a loan registration's NLR number
    std::string fileName;
    std::string enquiryReference;
    std::string enquiryStart;
    std::string summaryFileName;
    std::string ccFileName;
    std::string nlrFileName;
};

// What one line of a response file is.
enum class LineKind { Heading, Answer, Malformed };
struct ParsedLine {
    LineKind kind = LineKind::Malformed;
    ResponseLine answer;  // for an Answer
};
// A heading is a line whose first field is not a number; an answer has exactly fourteen
// quoted fields with a numeric job and line number; anything else is malformed.
ParsedLine parseResponseLine(std::string_view line);

// The outcome of checking a whole file for one job: empty `fault` when it can be posted.
struct ResponseCheck {
    std::string fault;
    long answers = 0;  // lines of the asked job
    bool ok() const { return fault.empty(); }
};
// Faults, in the order met: "the file is missing", "line N is longer than any response line",
// "line N is not a response line", "the file is empty", "no line answers job J".
ResponseCheck checkResponseFile(const std::filesystem::path& file, std::int32_t job);
// The same check of a file already open.
ResponseCheck checkResponseLines(std::istream& in, std::int32_t job);

// Hands every answer line of `job` in file order; stops early when `post` returns false, and
// at a line longer than any response line (which the check refuses first), and then returns
// false.
bool forEachAnswer(const std::filesystem::path& file, std::int32_t job,
                   const std::function<bool(const ResponseLine&)>& post);

// Where the job's response file is: in `folder` under the send date, or under the next day's
// date (a batch sent just before midnight) when only that one exists.
std::optional<std::filesystem::path> findResponseFile(const std::filesystem::path& folder,
                                                      const std::string& nameOnSendDate,
                                                      const std::string& nameOnNextDate);

// Writes the comma-separated copy of a response file (its separators "|" turned into ","
// one by one, at most fifteen, each keeping at most 1000 characters after it) to `copy`.
// The copies are kept for the user to open; the posting never reads them back. The copy is
// whole or absent: false, and no copy of that name left (the last job's is removed first),
// when either file cannot be opened or written, and at a line longer than any response line.
bool writeCommaCopy(const std::filesystem::path& pipeFile, const std::filesystem::path& copy);
// One line of that copy.
std::string commaLine(std::string line);

}  // namespace tova::bureau
