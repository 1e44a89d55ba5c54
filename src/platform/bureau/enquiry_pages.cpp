/*
 * Builds the result pages' file names from an ID once each character has passed the check, and
 * words the message for an ID that fails it.
 */
#include "platform/bureau/enquiry_pages.h"

namespace tova::bureau {

bool safeFileId(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id) {
        // Plain ASCII ranges keep the result independent of the locale; the bytes of an accented
        // UTF-8 letter are refused.
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) return false;
    }
    return true;
}

std::optional<std::string> enquiryPageName(std::string_view id, EnquiryPage page) {
    if (!safeFileId(id)) return std::nullopt;
    std::string name = "Enq_" + std::string(id);
    switch (page) {
    case EnquiryPage::CreditCheck: return name + "_CC.HTML";
    case EnquiryPage::Nlr: return name + "_NLR.HTML";
    case EnquiryPage::NlrText: return name + "_NLR.TXT";
    }
    return std::nullopt;
}

std::string refusedIdMessage(std::string_view id) {
    // Show the number without control characters, so the message stays readable.
    std::string shown;
    // Without the cast, bytes from 128 up could count as negative and turn into '?'.
    for (char c : id) shown += (static_cast<unsigned char>(c) < 32) ? '?' : c;
    return "The ID number \"" + shown +
           "\" may hold only letters and digits.|No enquiry file can be named from it.";
}

}  // namespace tova::bureau
