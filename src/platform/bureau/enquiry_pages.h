#pragma once
// Names and markers of the online enquiry's result pages. The pages are named from the
// client's ID or passport number, so that number must be letters and digits only: anything
// else (a separator, a dot, a blank) is refused and never becomes part of a path.

#include <optional>
#include <string>
#include <string_view>

namespace tova::bureau {

enum class EnquiryPage {
    CreditCheck,   // "Enq_<ID>_CC.HTML"
    Nlr,           // "Enq_<ID>_NLR.HTML"
    NlrText,       // "Enq_<ID>_NLR.TXT", the copy of the NLR page read line by line
};

// The markers around the enquiry reference in the NLR page.
inline constexpr std::string_view ReferenceStart = "START_ENQ_REF_NUMBER##";
inline constexpr std::string_view ReferenceEnd = "##END_ENQ_REF_NUMBER";

// True when `id` is not empty and holds only the letters A-Z, a-z and the digits 0-9.
bool safeFileId(std::string_view id);

// The page's file name (no folder), or nullopt when the ID is refused (see safeFileId).
std::optional<std::string> enquiryPageName(std::string_view id, EnquiryPage page);

// The message shown when an ID number cannot name an enquiry page.
std::string refusedIdMessage(std::string_view id);

}  // namespace tova::bureau
