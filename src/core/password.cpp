/*
 * Hashes and checks passwords through libsodium; both paths clip the typed text the same way so
 * that it compares alike. New hashes take their cost from one shared setting, which the test hook
 * overwrites.
 */
#include "core/password.h"

#include <sodium.h>

#include <stdexcept>

#include "dictionary/text.h"

namespace tova::core {

namespace {
struct Cost {
    unsigned long long operations;
    std::size_t memory;
};
Cost& hashCost() {
    static Cost cost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
    return cost;
}

void ensureSodium() {
    // Run once; sodium_init returns 1 when already initialised, so only a negative value is
    // failure.
    static const int ready = sodium_init();
    if (ready < 0) throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

std::string hashPassword(std::string_view password) {
    ensureSodium();
    password = clip(password);
    char out[crypto_pwhash_STRBYTES];
    const Cost cost = hashCost();
    if (crypto_pwhash_str(out, password.data(), password.size(), cost.operations, cost.memory) != 0) return {};
    return std::string(out);
}

void useCheapPasswordHashingForTests() { hashCost() = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

bool passwordMatches(std::string_view storedHash, std::string_view password) {
    ensureSodium();
    // A copy, because the verify call needs a null-terminated string.
    const std::string hash(clip(storedHash));
    password = clip(password);
    if (hash.empty() || password.empty()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace tova::core
