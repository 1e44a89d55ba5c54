#pragma once
// Secrets kept at rest only in sealed form (libsodium's secret box: XSalsa20-Poly1305 with a
// random nonce). A sealed text is "sb1:" followed by base64 of nonce and box, so it can sit
// in a text field; opening it needs the same 32-byte key. The clear value lives only in a
// Secret, which wipes its memory when it goes and has no way to be printed.

#include <optional>
#include <string>
#include <string_view>

namespace tova::bureau {

// A clear secret held in memory for the length of one call.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view value) : value_(value) {}
    Secret(const Secret& other) : value_(other.value_) {}
    // Moves copy and wipe, so no stray copy of the characters stays behind in the source.
    Secret(Secret&& other) noexcept : value_(other.value_) { other.wipe(); }
    Secret& operator=(const Secret& other) {
        if (this != &other) {
            wipe();
            value_ = other.value_;
        }
        return *this;
    }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            wipe();
            value_ = other.value_;
            other.wipe();
        }
        return *this;
    }
    ~Secret() { wipe(); }

    const std::string& reveal() const { return value_; }
    bool empty() const { return value_.empty(); }

private:
    void wipe() noexcept;
    std::string value_;
};

// A new random key, as base64 text (44 characters), for a setting.
std::string newSecretKey();
// True when `keyText` is base64 of exactly 32 bytes.
bool validSecretKey(std::string_view keyText);
// True when `text` has the sealed form (it may still fail to open with a given key).
bool isSealed(std::string_view text);
// Length of the sealed form of a clear text of `clearLength` bytes.
std::size_t sealedLength(std::size_t clearLength);

// Seals `clear` with the key; nullopt when the key is not valid.
std::optional<std::string> seal(std::string_view keyText, std::string_view clear);
// Opens a sealed text; nullopt when it is not sealed, damaged, or sealed with another key.
std::optional<Secret> open(std::string_view keyText, std::string_view sealed);

}  // namespace tova::bureau
