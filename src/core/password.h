#pragma once
// Users' passwords are kept only as salted one-way hashes (Argon2id through libsodium, in
// its self-describing string form: algorithm, cost, salt and hash in one text). Every place
// that takes a password hashes what is typed with the stored salt and compares. As in the
// fixed-length entries the passwords are typed into, trailing blanks are not part of it.

#include <string>
#include <string_view>

namespace tova::core {

// A fresh salted hash of `password`; empty when the hashing failed (out of memory). New
// hashes cost libsodium's interactive limits; checking a password takes the cost written in
// its stored hash.
std::string hashPassword(std::string_view password);

// For test programs only: new hashes take libsodium's lowest limits, so that the many users
// a test suite makes cost no time. The program never calls it.
void useCheapPasswordHashingForTests();

// True when `password` matches `storedHash`. A blank password or a blank or malformed
// stored hash never matches.
bool passwordMatches(std::string_view storedHash, std::string_view password);

}  // namespace tova::core
