/*
 * Builds the path of a client's result page and pulls the enquiry reference out of a page, reading
 * line by line until referenceInLine finds a start marker.
 */
#include "bureau/enquiry_reference.h"

#include <fstream>

namespace tova::bureau {

std::optional<std::filesystem::path> enquiryPagePath(const std::filesystem::path& resultDir, std::string_view id,
                                                     EnquiryPage page) {
    auto name = enquiryPageName(id, page);
    if (!name) return std::nullopt;
    return resultDir / *name;
}

std::optional<std::string> referenceInLine(std::string_view line) {
    auto start = line.find(ReferenceStart);
    if (start == std::string_view::npos) return std::nullopt;
    auto from = start + ReferenceStart.size();
    auto end = line.find(ReferenceEnd);  // its first place in the line, as the marker search finds it
    // Both positions count from the start of the line. With the 22-character start marker at 0 and
    // the end marker at 33, the reference is the 11 characters from 22 to 32; an end marker before
    // 22 gives an empty one.
    if (end == std::string_view::npos || end < from) return std::string();
    return std::string(line.substr(from, end - from));
}

std::optional<std::string> readEnquiryReference(const std::filesystem::path& page) {
    std::ifstream in(page, std::ios::binary);
    if (!in) return std::nullopt;
    constexpr std::size_t kLineLimit = 40000;  // the longest line the result text file holds
    for (std::string line; std::getline(in, line);) {
        // Binary mode keeps the carriage return of a CRLF line, and getline drops only the line
        // feed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kLineLimit) line.resize(kLineLimit);
        // An empty reference also counts as found and ends the search.
        if (auto reference = referenceInLine(line)) return reference;
    }
    return std::nullopt;
}

}  // namespace tova::bureau
