#pragma once
// Included by the test fixtures that make users: every test program that includes it hashes
// new passwords at libsodium's lowest cost (the program itself keeps the interactive cost).

#include "core/password.h"

namespace tova::test {

inline const bool kCheapPasswordHashing = (core::useCheapPasswordHashingForTests(), true);

}  // namespace tova::test
