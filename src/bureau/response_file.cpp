/*
 * Turns the text of a response file into typed answer lines and offers the file lookup and the
 * comma copy around it. Reading goes through one bounded reader, whose lines the check and the
 * posting pass both hand to the same parser, so they cannot disagree about what an answer is. The
 * check must come first: the posting pass skips malformed lines instead of reporting them. The
 * comma copy rewrites the text without parsing it.
 */
#include "bureau/response_file.h"

#include <charconv>
#include <fstream>
#include <vector>

#include "dictionary/text.h"
#include "platform/whole_file.h"

namespace tova::bureau {
namespace {

// Trailing spaces are dropped, then the whole rest must convert: "12  " gives 12, while "12a", "
// 12" and a number too large for 32 bits are refused.
bool isNumber(std::string_view text, std::int32_t& value) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits `"a"|"b"|...|"n"` into its fields; false when the line is not in that form.
bool splitQuoted(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') return false;
    line = line.substr(1, line.size() - 2);
    for (;;) {
        auto sep = line.find("\"|\"");
        // The fields are views into the caller's line and last only as long as its text. Without a
        // further separator, npos takes the whole remainder as the last field.
        fields.push_back(line.substr(0, sep));
        if (sep == std::string_view::npos) break;
        line.remove_prefix(sep + 3);
    }
    // A quote left inside a field means a broken separator, such as `"a","b"`, which would
    // otherwise pass as one field.
    for (auto f : fields)
        if (f.find('"') != std::string_view::npos) return false;
    return true;
}

// Accepts unquoted text too, so that a line can be told from a heading before its full form is
// tested. An unclosed quote yields the rest of the line.
std::string_view firstField(std::string_view line) {
    if (!line.empty() && line.front() == '"') {
        auto close = line.find('"', 1);
        return line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    }
    return line.substr(0, line.find_first_of(",|"));
}

std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

// Reads a response file line by line, as std::getline would, but takes no line past
// kLongestResponseLine characters: it stops on the first character beyond, so that an
// endless line is refused as soon as it is too long rather than read into memory whole.
class BoundedLines {
public:
    // Keeps a reference to the stream's buffer, so the stream must outlive this object; its eof
    // and fail flags are not updated by these reads.
    explicit BoundedLines(std::istream& in) : in_(*in.rdbuf()) {}

    // The next line, without its "\n"; false at the end of the file and at a line that is
    // too long (tooLong() then tells which).
    bool next(std::string& line) {
        line.clear();
        for (;;) {
            const auto c = in_.sbumpc();
            if (c == std::char_traits<char>::eof()) {
                // A last line without "\n" still counts as a line, while a final "\n" adds no
                // empty one after it.
                if (line.empty()) return false;
                break;
            }
            if (c == '\n') break;
            // Tested after the "\n", so a line of exactly the limit is still accepted.
            if (line.size() == kLongestResponseLine) {
                tooLong_ = true;
                // The refused line is counted too, so that the fault can name it.
                ++number_;
                return false;
            }
            line.push_back(static_cast<char>(c));
        }
        ++number_;
        return true;
    }

    bool tooLong() const { return tooLong_; }
    // The number of the line last read (or refused), from 1.
    long number() const { return number_; }

private:
    std::streambuf& in_;
    bool tooLong_ = false;
    long number_ = 0;
};

}  // namespace

ParsedLine parseResponseLine(std::string_view raw) {
    auto line = withoutLineEnd(raw);
    ParsedLine parsed;
    std::int32_t job = 0;
    if (!isNumber(firstField(line), job)) {
        // An empty line is malformed, not a heading, so a blank line anywhere fails the check.
        parsed.kind = line.empty() ? LineKind::Malformed : LineKind::Heading;
        return parsed;
    }
    std::vector<std::string_view> f;
    std::int32_t number = 0;
    // The line began with a number, so it can no longer be a heading: any failure here leaves the
    // default kind, Malformed.
    if (!splitQuoted(line, f) || f.size() != 14 || !isNumber(f[3], number)) return parsed;
    auto& a = parsed.answer;
    a.job = job;
    a.type = firstBytes(f[1], 20);
    a.subType = firstBytes(f[2], 20);
    a.lineNumber = number;
    a.status = firstBytes(f[4], 20);
    a.errorCode = firstBytes(f[5], 2);
    a.message = firstBytes(f[6], 100);
    a.miscData = firstBytes(f[7], 400);
    a.fileName = firstBytes(f[8], 100);
    a.enquiryReference = firstBytes(f[9], 11);
    a.enquiryStart = firstBytes(f[10], 8);
    a.summaryFileName = firstBytes(f[11], 100);
    a.ccFileName = firstBytes(f[12], 100);
    a.nlrFileName = firstBytes(f[13], 100);
    parsed.kind = LineKind::Answer;
    return parsed;
}

ResponseCheck checkResponseFile(const std::filesystem::path& file, std::int32_t job) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ResponseCheck check;
        check.fault = "the file is missing";
        return check;
    }
    return checkResponseLines(in, job);
}

ResponseCheck checkResponseLines(std::istream& in, std::int32_t job) {
    ResponseCheck check;
    BoundedLines lines(in);
    std::string line;
    while (lines.next(line)) {
        auto parsed = parseResponseLine(line);
        if (parsed.kind == LineKind::Malformed) {
            check.fault = "line " + std::to_string(lines.number()) + " is not a response line";
            return check;
        }
        // Well-formed answers to other jobs are neither counted nor a fault.
        if (parsed.kind == LineKind::Answer && parsed.answer.job == job) ++check.answers;
    }
    // Stands before the empty-file test because next() returns false in both cases; number() stays
    // 0 only when no line was read or refused.
    if (lines.tooLong())
        check.fault = "line " + std::to_string(lines.number()) + " is longer than any response line";
    else if (lines.number() == 0)
        check.fault = "the file is empty";
    else if (check.answers == 0)
        check.fault = "no line answers job " + std::to_string(job);
    return check;
}

bool forEachAnswer(const std::filesystem::path& file, std::int32_t job,
                   const std::function<bool(const ResponseLine&)>& post) {
    std::ifstream in(file, std::ios::binary);
    BoundedLines lines(in);
    std::string line;
    while (lines.next(line)) {
        auto parsed = parseResponseLine(line);
        if (parsed.kind != LineKind::Answer || parsed.answer.job != job) continue;
        if (!post(parsed.answer)) return false;
    }
    return !lines.tooLong();
}

std::optional<std::filesystem::path> findResponseFile(const std::filesystem::path& folder,
                                                      const std::string& nameOnSendDate,
                                                      const std::string& nameOnNextDate) {
    // With the error code, a folder that cannot be read counts as "not found" instead of throwing.
    std::error_code ec;
    for (const auto& name : {nameOnSendDate, nameOnNextDate})
        if (std::filesystem::is_regular_file(folder / name, ec)) return folder / name;
    return std::nullopt;
}

std::string commaLine(std::string line) {
    for (int i = 0; i < 15; ++i) {
        auto p = line.find("\"|\"");
        if (p == std::string::npos) break;
        // Each pass turns the first remaining `"|"` into `","`: in `"a"|"b"` p is 2, so `"a"` and
        // `"b"` are joined by a comma. Only the first pass can shorten the line, as later tails
        // lie within its 1000 characters.
        line = line.substr(0, p + 1) + "," + line.substr(p + 2, 1000);
    }
    return line;
}

bool writeCommaCopy(const std::filesystem::path& pipeFile, const std::filesystem::path& copy) {
    // The last job's copy goes first: a copy that cannot be made now leaves none that could
    // pass for this job's.
    std::error_code ec;
    // A copy that does not exist is no error here; only a failed removal sets ec.
    std::filesystem::remove(copy, ec);
    if (ec) return false;
    std::ifstream in(pipeFile, std::ios::binary);
    if (!in) return false;
    BoundedLines lines(in);
    std::string line, text;
    while (lines.next(line)) {
        // The "\r" is set aside so that the cut in commaLine cannot drop it.
        bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        text += commaLine(line);
        text += cr ? "\r\n" : "\n";
    }
    // Nothing has been written yet, as the text is gathered in memory first, so a refusal leaves
    // no partial copy.
    if (lines.tooLong()) return false;
    return writeWholeFile(copy, text, ec);
}

}  // namespace tova::bureau
