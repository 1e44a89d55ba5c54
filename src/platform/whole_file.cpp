/*
 * Writes content to a part file and renames it over the target only after the write, the flush and
 * the close have all succeeded; any failure on the way removes the part file.
 */
#include "platform/whole_file.h"

#include <cerrno>
#include <cstdio>

namespace tova {

std::filesystem::path partFileOf(const std::filesystem::path& file) {
    auto part = file;
    // Appended to the whole name: "a.pdf" becomes "a.pdf.part" in the same folder, so the rename
    // stays within one directory.
    part += ".part";
    return part;
}

bool putPartInPlace(const std::filesystem::path& file, std::error_code& ec) {
    const auto part = partFileOf(file);
    std::filesystem::rename(part, file, ec);
    if (!ec) return true;
    // A separate code, so that the removal does not overwrite the rename's reason in `ec`.
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    return false;
}

bool writeWholeFile(const std::filesystem::path& file, std::string_view content, std::error_code& ec) {
    const auto part = partFileOf(file);
    errno = 0;
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) {
        ec.assign(errno ? errno : EIO, std::generic_category());
        return false;
    }
    errno = 0;
    bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size() && std::fflush(out) == 0;
    // Kept before fclose, which may change errno.
    int err = errno;
    if (std::fclose(out) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) {
        ec.assign(err ? err : EIO, std::generic_category());
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return false;
    }
    return putPartInPlace(file, ec);
}

}  // namespace tova
