/*
 * Seals short secrets into text and opens them again with a key that is itself base64 text.
 * Sealing draws a nonce, encrypts behind it and encodes both after the prefix; opening undoes
 * these steps in reverse and gives nothing when one fails. Public functions that call libsodium
 * first make sure it is initialised, and decoded keys of the right length are wiped after use.
 */
#include "platform/bureau/secret_box.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace tova::bureau {

namespace {

constexpr std::string_view kPrefix = "sb1:";
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

void ensureSodium() {
    // Runs once, on the first call; sodium_init returns 1 when the library was already
    // initialised, which counts as ready.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::string toBase64(const unsigned char* data, std::size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, kVariant);
    out.resize(out.size() - 1);  // the terminator
    return out;
}

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
    // An empty text is no bytes; libsodium's decoder must not be handed an empty (null) buffer.
    if (text.empty()) return std::vector<unsigned char>{};
    // Base64 decodes to fewer bytes than it has characters, so the text's own size is room enough.
    std::vector<unsigned char> out(text.size());
    std::size_t size = 0;
    // With no end pointer given, libsodium fails on characters left over after the base64, so
    // trailing rubbish is refused and not ignored.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, nullptr, kVariant) != 0)
        return std::nullopt;
    out.resize(size);
    return out;
}

std::optional<std::vector<unsigned char>> keyBytes(std::string_view keyText) {
    auto key = fromBase64(keyText);
    if (!key || key->size() != crypto_secretbox_KEYBYTES) {
        if (key) sodium_memzero(key->data(), key->size());
        return std::nullopt;
    }
    return key;
}

}  // namespace

Secret newSecretKey() {
    ensureSodium();
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    Secret text{toBase64(key, sizeof key)};
    sodium_memzero(key, sizeof key);
    return text;
}

bool validSecretKey(std::string_view keyText) {
    ensureSodium();
    auto key = keyBytes(keyText);
    if (!key) return false;
    sodium_memzero(key->data(), key->size());
    return true;
}

bool isSealed(std::string_view text) { return text.substr(0, kPrefix.size()) == kPrefix; }

std::size_t sealedLength(std::size_t clearLength) {
    std::size_t raw = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clearLength;
    // Base64 turns each started group of 3 bytes into 4 characters. For 10 clear bytes: 24 + 16 +
    // 10 = 50 raw bytes, (50 + 2) / 3 = 17 groups, 68 characters, plus the prefix's 4 makes 72.
    return kPrefix.size() + (raw + 2) / 3 * 4;
}

std::optional<std::string> seal(std::string_view keyText, std::string_view clear) {
    ensureSodium();
    auto key = keyBytes(keyText);
    if (!key) return std::nullopt;
    std::vector<unsigned char> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
    // The nonce fills the front of the buffer and must be fresh for each sealing with the same
    // key; open reads it back from there.
    randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.data()), clear.size(), out.data(),
                          key->data());
    sodium_memzero(key->data(), key->size());
    return std::string(kPrefix) + toBase64(out.data(), out.size());
}

std::optional<Secret> open(std::string_view keyText, std::string_view sealed) {
    ensureSodium();
    if (!isSealed(sealed)) return std::nullopt;
    auto box = fromBase64(sealed.substr(kPrefix.size()));
    // At least 40 bytes are needed for nonce and authentication tag; this also keeps the
    // subtraction for the clear length from wrapping.
    if (!box || box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    auto key = keyBytes(keyText);
    if (!key) return std::nullopt;
    std::string clear(box->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                        box->data() + crypto_secretbox_NONCEBYTES,
                                        box->size() - crypto_secretbox_NONCEBYTES, box->data(), key->data());
    sodium_memzero(key->data(), key->size());
    // A non-zero result means the tag did not match: another key or changed bytes.
    if (rc != 0) return std::nullopt;
    Secret secret{std::string(clear)};
    // The Secret got its own copy, so this working buffer is wiped separately.
    sodium_memzero(clear.data(), clear.size());
    return secret;
}

}  // namespace tova::bureau
