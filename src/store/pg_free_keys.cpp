#include "store/pg_free_keys.h"

#include <algorithm>

namespace tova::store {
namespace {

// The server measures a text's length in characters and the look compares lengths: only texts
// of single-byte characters are sure to be as long there as here.
bool plainBytes(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Spans kept at once: a frame looks at a few stamps' spans; more are not worth searching.
constexpr std::size_t kMostSpans = 64;

}  // namespace

void FreeKeySpans::learn(const dict::FileDef& file, int key, int field, std::vector<std::string> prefix,
                         const std::string& low, const std::string& high, const std::string& highest) {
    const auto& parts = file.keys[static_cast<std::size_t>(key)].parts;
    std::size_t part = 0;
    while (part < parts.size() && parts[part].field != field) ++part;
    if (part == parts.size() || prefix.size() != part || !plainBytes(low) || !plainBytes(high) ||
        high.size() != low.size())
        return;
    if (spans_.size() >= kMostSpans) spans_.erase(spans_.begin());
    const bool none = highest.empty();
    spans_.push_back({&file, key, part, std::move(prefix), none ? low : highest, none, high});
}

bool FreeKeySpans::free(const dict::FileDef& file, int key, const std::vector<std::string>& values) const {
    for (const auto& s : spans_) {
        if (s.file != &file || s.key != key || values.size() <= s.part) continue;
        if (!std::equal(s.prefix.begin(), s.prefix.end(), values.begin())) continue;
        const std::string& v = values[s.part];
        if (v.size() != s.from.size() || !plainBytes(v)) continue;
        // Texts of one length and single-byte characters order as the server orders them ("C").
        if ((s.inclusive ? v >= s.from : v > s.from) && v <= s.to) return true;
    }
    return false;
}

void FreeKeySpans::drop(const dict::FileDef& file) {
    spans_.erase(std::remove_if(spans_.begin(), spans_.end(), [&](const Span& s) { return s.file == &file; }),
                 spans_.end());
}

}  // namespace tova::store
