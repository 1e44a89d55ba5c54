#include "store/cipher_pages.h"
#include "store/cipher_key.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace tova::store {
namespace {

// The page format of the data file: SQLCipher 3's defaults, which the store keeps (it sets
// no cipher pragma). A page is its encrypted content, then the reserve: the 16-byte IV
// and the 20-byte HMAC-SHA1 of content, IV and page number (4 bytes, little-endian),
// padded to 48 bytes. The first page starts with the 16-byte salt instead of content.
constexpr std::size_t kPageSize = 1024;
constexpr std::size_t kSaltSize = kCipherSaltSize;
constexpr std::size_t kReserve = 48;
constexpr std::size_t kIvSize = 16;
constexpr std::size_t kMacSize = 20;
constexpr int kMacKeyIterations = 2;       // the message code's key, from the password's key
constexpr unsigned char kMacSaltMask = 0x3a;

using Key = CipherKey;
constexpr std::size_t kKeySize = std::tuple_size_v<Key>;

bool deriveMacKey(const std::string& password, const unsigned char* salt, Key& macKey) {
    Key key;
    if (!deriveCipherKey(password, salt, key)) return false;
    unsigned char macSalt[kSaltSize];
    for (std::size_t i = 0; i < kSaltSize; ++i) macSalt[i] = salt[i] ^ kMacSaltMask;
    const bool ok = PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(key.data()), kKeySize, macSalt, kSaltSize,
                                           kMacKeyIterations, kKeySize, macKey.data()) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    return ok;
}

// Whether page `number` (from 2 on: no salt in it) carries a valid message code.
bool authenticates(const Key& macKey, std::uint32_t number, std::vector<unsigned char>& page) {
    const std::size_t signedSize = kPageSize - kReserve + kIvSize;   // content and IV
    // The page number follows the signed bytes; the code itself is compared after.
    unsigned char stored[kMacSize];
    std::memcpy(stored, page.data() + signedSize, kMacSize);
    page.resize(signedSize + 4);
    for (int i = 0; i < 4; ++i) page[signedSize + static_cast<std::size_t>(i)] = static_cast<unsigned char>(number >> (8 * i));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), macKey.data(), kKeySize, page.data(), page.size(), mac, &length) || length < kMacSize)
        return false;
    return CRYPTO_memcmp(mac, stored, kMacSize) == 0;
}

}  // namespace

bool passwordOpensLaterPages(const std::filesystem::path& file, const std::string& password) {
    std::ifstream in(file, std::ios::binary);
    unsigned char salt[kSaltSize];
    if (!in.read(reinterpret_cast<char*>(salt), kSaltSize)) return false;
    in.seekg(static_cast<std::streamoff>(kPageSize));
    Key macKey;
    if (!deriveMacKey(password, salt, macKey)) return false;
    std::vector<unsigned char> page;
    bool opens = false;
    for (std::uint32_t number = 2; !opens; ++number) {
        page.resize(kPageSize);
        if (!in.read(reinterpret_cast<char*>(page.data()), kPageSize)) break;
        opens = authenticates(macKey, number, page);
    }
    OPENSSL_cleanse(macKey.data(), macKey.size());
    return opens;
}

}  // namespace tova::store
