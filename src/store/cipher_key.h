#pragma once
// The key of the data file's pages, derived from the owner password once per store.
//
// SQLCipher derives the key of a connection keyed with the password from the password and
// the 16-byte salt at the head of the file (PBKDF2-HMAC-SHA1, 64,000 iterations: SQLCipher
// 3's defaults, which the store keeps): some 50 ms of processor time for every connection
// opened. The store derives it the same way once, as it opens the file, and keys that
// connection and every later one of the store to the same file (the read snapshot's, the
// page check's) with the key itself, in SQLCipher's raw key form x'<64 hex digits>'; from a
// raw key SQLCipher derives only the pages' message-code key (two iterations). The key
// proves itself as the password does: one that is not the file's does not open its first
// page.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/workstation_settings.h"

namespace tova::store {

constexpr std::size_t kCipherSaltSize = 16;
using CipherKey = std::array<unsigned char, 32>;

// The pages' key from the password and the salt, as SQLCipher derives it. False when the
// derivation could not run.
bool deriveCipherKey(const std::string& password, const unsigned char* salt, CipherKey& key);

// The text that keys a connection to `file` with the key derived from `password` and the
// file's salt (what sqlite3_key takes): empty when the file holds no salt yet (SQLCipher
// makes it as the first page is written) or cannot be read.
Secret rawKeyText(const std::filesystem::path& file, const std::string& password);

}  // namespace tova::store
