#pragma once
// The bureau's response file for one job ("Resp_<yyyymmdd>_<job>.pipe"): one line per answered
// batch line, fourteen fields in double quotes separated by "|", after a heading line. The file
// is read in two streaming passes, never whole: the first checks every line before anything is
// written, the second hands the job's answers one by one to the posting.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tova::bureau {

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
ResponseCheck checkResponseFile(const std::filesystem::path& file, std::int32_t job);

// Hands every answer line of `job` in file order; stops early when `post` returns false
// (and then returns false).
bool forEachAnswer(const std::filesystem::path& file, std::int32_t job,
                   const std::function<bool(const ResponseLine&)>& post);

// Where the job's response file is: in `folder` under the send date, or under the next day's
// date (a batch sent just before midnight) when only that one exists.
std::optional<std::filesystem::path> findResponseFile(const std::filesystem::path& folder,
                                                      const std::string& nameOnSendDate,
                                                      const std::string& nameOnNextDate);

// Writes the comma-separated copy of a response file (its separators "|" turned into ","
// one by one, at most fifteen, each keeping at most 1000 characters after it) to `copy`.
// The copies are kept for the user to open; the posting never reads them back.
bool writeCommaCopy(const std::filesystem::path& pipeFile, const std::filesystem::path& copy);
// One line of that copy.
std::string commaLine(std::string line);

}  // namespace tova::bureau
