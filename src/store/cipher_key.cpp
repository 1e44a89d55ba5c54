/*
 * Turns a password and the first 16 bytes of a data file into the text that keys a connection. A
 * file too short for a salt, or a derivation that fails, gives an empty Secret.
 */
#include "store/cipher_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fstream>
#include <utility>

namespace tova::store {
namespace {

constexpr int kKeyIterations = 64000;

}  // namespace

bool deriveCipherKey(const std::string& password, const unsigned char* salt, CipherKey& key) {
    return PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt,
                                  static_cast<int>(kCipherSaltSize), kKeyIterations, static_cast<int>(key.size()),
                                  key.data()) == 1;
}

Secret rawKeyText(const std::filesystem::path& file, const std::string& password) {
    unsigned char salt[kCipherSaltSize];
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(salt), sizeof salt)) return {};
    CipherKey key;
    if (!deriveCipherKey(password, salt, key)) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "x'";
    // Room for x, two quotes and 64 digits, 67 characters: without it the growing string would
    // reallocate and leave parts of the key in freed memory.
    text.reserve(3 + 2 * key.size());
    for (const unsigned char byte : key) {
        // High half first: 0x3a becomes "3a".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    text += '\'';
    OPENSSL_cleanse(key.data(), key.size());
    return Secret(std::move(text));
}

}  // namespace tova::store
