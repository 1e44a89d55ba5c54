#pragma once
// The small codings the bureau's client records share: a blank field sent as a stand-in,
// a postal code of four digits, the salary frequency and the loan's purpose as one letter.

#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/text.h"

namespace tova::bureau {

// The value, or `fallback` when it is blank (the bureau refuses blank names and addresses).
inline std::string orDefault(std::string_view value, std::string_view fallback) {
    return std::string(value.empty() ? fallback : value);
}

// The first name a client without one goes to the bureau with, in every record that carries a
// first name.
inline constexpr std::string_view kFirstNameStandIn = "Abc";

// A postal code as the bureau takes it: "0000" for none.
inline std::string postCode(std::int16_t code) { return code == 0 ? "0000" : std::to_string(code); }

// "M", "W" or "T" for a monthly, weekly or fortnightly salary; blank for any other.
inline std::string salaryFrequencyCode(std::string_view frequency) {
    if (frequency == "Monthly") return "M";
    if (frequency == "Weekly") return "W";
    if (frequency == "Fortnightly") return "T";
    return "";
}

// LOA:PURPOSE of a sale of the retailer's own goods.
inline constexpr std::string_view kGoodsPurpose = "Furniture";

// The loan's purpose as the bureau's one-letter code (a registration's LOAN_PURPOSE, an
// account record's END_USE_CODE): "F" for "Business" and the goods purpose, "H" for
// "Housing", "S" for "Education", "O" for "Consumption" and "Other"; blank for any other
// purpose. The whole text is compared, case and all, trailing blanks ignored.
inline std::string purposeCode(std::string_view purpose) {
    purpose = clip(purpose);
    if (purpose == "Business" || purpose == kGoodsPurpose) return "F";
    if (purpose == "Housing") return "H";
    if (purpose == "Education") return "S";
    if (purpose == "Consumption" || purpose == "Other") return "O";
    return "";
}

// The code of the NLR registration queued when a loan is issued: as purposeCode, and "S"
// also for "Public Interest Credit Agree" and "Emergency", which only that registration
// codes.
inline std::string issuedLoanPurposeCode(std::string_view purpose) {
    purpose = clip(purpose);
    if (purpose == "Public Interest Credit Agree" || purpose == "Emergency") return "S";
    return purposeCode(purpose);
}

}  // namespace tova::bureau
