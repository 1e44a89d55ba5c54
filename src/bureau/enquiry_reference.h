#pragma once
// The online enquiry's result pages as the program reads them: where a page of a client
// lies in the result folder, and the enquiry reference the NLR page carries between its
// markers "START_ENQ_REF_NUMBER##" and "##END_ENQ_REF_NUMBER".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bureau/enquiry_pages.h"

namespace tova::bureau {

// The page of the ID number in the result folder; nullopt when the ID number holds anything
// but letters and digits (the caller shows refusedIdMessage()).
std::optional<std::filesystem::path> enquiryPagePath(const std::filesystem::path& resultDir, std::string_view id,
                                                     EnquiryPage page);

// The reference in one line: the text after the start marker up to the end marker; empty
// when the end marker is missing or comes first. nullopt when the line has no start marker.
std::optional<std::string> referenceInLine(std::string_view line);

// The reference of the first line of the page that has the start marker; nullopt when no
// line has it or the page cannot be read.
std::optional<std::string> readEnquiryReference(const std::filesystem::path& page);

// A reference of 10 characters or fewer means the enquiry failed.
inline bool referenceAccepted(std::string_view reference) { return reference.size() > 10; }

}  // namespace tova::bureau
