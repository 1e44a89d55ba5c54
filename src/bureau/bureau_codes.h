#pragma once
// The small codings the bureau's client records share: a blank field sent as a stand-in,
// a postal code of four digits, and the salary frequency as one letter.

#include <cstdint>
#include <string>
#include <string_view>

namespace tova::bureau {

// The value, or `fallback` when it is blank (the bureau refuses blank names and addresses).
inline std::string orDefault(std::string_view value, const char* fallback) {
    return value.empty() ? fallback : std::string(value);
}

// A postal code as the bureau takes it: "0000" for none.
inline std::string postCode(std::int16_t code) { return code == 0 ? "0000" : std::to_string(code); }

// "M", "W" or "T" for a monthly, weekly or fortnightly salary; blank for any other.
inline std::string salaryFrequencyCode(std::string_view frequency) {
    if (frequency == "Monthly") return "M";
    if (frequency == "Weekly") return "W";
    if (frequency == "Fortnightly") return "T";
    return "";
}

}  // namespace tova::bureau
