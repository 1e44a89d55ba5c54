#pragma once
// Fixed-length text fields: assignment cuts to the width (at a UTF-8 character boundary),
// the value is padded with blanks, and comparisons ignore trailing blanks (so "ABC" equals
// "ABC   "); and the few text helpers every library shares (blanks, case, names).

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tova {

// Drops trailing blanks; every text comparison in the system works on this form.
inline std::string_view clip(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

// Without leading and trailing blanks and tabs: a typed value, a line of a settings file.
inline std::string_view trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The letters A-Z in lower case and a-z in upper case, every other byte as it is. The names,
// pictures and paths the program compares are ASCII, and the machine's locale never changes
// how they compare.
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline std::string upper(std::string s) {
    for (auto& c : s) c = upper(c);
    return s;
}
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether two names are one but for the case of their letters: a file's label, a field or
// key name, a section or key of a settings file, a file name on a drive that ignores case.
inline bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return lower(x) == lower(y); });
}

// How many bytes of `s` fit in `width` bytes without cutting a UTF-8 character: never the
// first bytes of a character whose remaining bytes do not fit.
inline std::size_t fittingBytes(std::string_view s, std::size_t width) {
    if (s.size() <= width) return s.size();
    std::size_t n = width;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

// The first `width` bytes of `s` (all of it when shorter), cut where the width ends even
// inside a UTF-8 character: a fixed-width cell of a bureau file or report.
inline std::string firstBytes(std::string_view s, std::size_t width) { return std::string(s.substr(0, width)); }

template <std::size_t N>
class Text {
public:
    static constexpr std::size_t width = N;

    Text() { chars_.fill(' '); }
    Text(std::string_view s) { assign(s); }  // NOLINT: implicit like the system's text fields
    Text(const char* s) { assign(s ? std::string_view{s} : std::string_view{}); }
    Text(const std::string& s) { assign(s); }

    Text& operator=(std::string_view s) { assign(s); return *this; }
    Text& operator=(const char* s) { assign(s ? std::string_view{s} : std::string_view{}); return *this; }
    Text& operator=(const std::string& s) { assign(s); return *this; }

    void assign(std::string_view s) {
        const auto n = fittingBytes(s, N);
        std::copy_n(s.data(), n, chars_.data());
        std::fill(chars_.begin() + n, chars_.end(), ' ');
    }

    // The value without its trailing blanks.
    std::string_view view() const { return clip(std::string_view(chars_.data(), N)); }
    std::string str() const { return std::string(view()); }
    // The value as stored, padded to the full width.
    std::string_view padded() const { return std::string_view(chars_.data(), N); }
    bool blank() const { return view().empty(); }

    // Equal when the stored bytes start with the value's and only blanks follow. Compared in
    // place rather than through view(): the reports and the loan account test a row's type and
    // status this way several times a row.
    // Inlined, so that against a literal the loops unroll into a few byte tests.
    [[gnu::always_inline]] friend bool operator==(const Text& a, std::string_view b) {
        std::size_t n = b.size();
        while (n > 0 && b[n - 1] == ' ') --n;
        if (n > N) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (a.chars_[i] != b[i]) return false;
        for (std::size_t i = n; i < N; ++i)
            if (a.chars_[i] != ' ') return false;
        return true;
    }
    // Of one width both are padded alike, so they are equal when their bytes are.
    template <std::size_t M>
    friend bool operator==(const Text& a, const Text<M>& b) {
        if constexpr (M == N) return a.chars_ == b.chars_;
        else return a == b.padded();
    }
    friend auto operator<=>(const Text& a, std::string_view b) { return a.view() <=> clip(b); }

private:
    std::array<char, N> chars_;
};

}  // namespace tova
