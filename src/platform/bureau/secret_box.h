#pragma once
// Secrets kept at rest only in sealed form (libsodium's secret box: XSalsa20-Poly1305 with a
// random nonce). A sealed text is "sb1:" followed by base64 of nonce and box, so it can sit
// in a text field; opening it needs the same 32-byte key. The clear value lives only in a
// Secret, which wipes its memory when it goes and has no way to be printed.

#include <optional>
#include <string>
#include <string_view>

#include "platform/workstation_settings.h"

namespace tova::bureau {

// A new random key, as base64 text (44 characters), for a setting.
Secret newSecretKey();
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
