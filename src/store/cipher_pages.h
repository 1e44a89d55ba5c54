#pragma once
// Whether the owner password opens the pages of a data file other than its first.
//
// SQLCipher refuses a data file whose first page does not authenticate under the key with
// the same answer it gives a wrong password ("file is encrypted or is not a database").
// The other pages tell the two apart: each page carries its own message code, made with a
// key derived from the password and the salt at the head of the file. When the password
// authenticates any other page, it is the right password and the first page is damaged.
// A damaged salt changes every derived key, so such a file (like a wholly foreign one)
// still reads as a wrong password.

#include <filesystem>
#include <string>

namespace tova::store {

// True when at least one page after the first authenticates under `password`. Reads the
// file page by page and stops at the first page that does; false when none does or the
// file cannot be read.
bool passwordOpensLaterPages(const std::filesystem::path& file, const std::string& password);

}  // namespace tova::store
