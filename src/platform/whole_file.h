#pragma once
// A file written whole or not at all. Its content goes to a part file beside it
// ("<name>.part"), which takes the file's name only once the content is complete: no file of
// that name is ever left that could pass for the whole, whatever stops the run part-way.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tova {

// The part file `file` is written under until it is whole.
std::filesystem::path partFileOf(const std::filesystem::path& file);

// Puts the part file of `file` in its place, replacing what is there. On failure the part
// file is removed and `ec` says why.
bool putPartInPlace(const std::filesystem::path& file, std::error_code& ec);

// Writes `content` as the whole of `file`, through its part file.
bool writeWholeFile(const std::filesystem::path& file, std::string_view content, std::error_code& ec);

}  // namespace tova
