#pragma once
// Zip archives of whole files, as the back-up writes them and the restore reads them.
// Entries are stored uncompressed (the data they hold is encrypted and would not shrink).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tova {

struct ZipSource {
    std::string name;                 // the entry's name in the archive
    std::filesystem::path file;       // the file whose bytes it holds
};

// Writes the archive under a temporary name beside it and renames it into place only when
// every entry was written, so a failed write never replaces an earlier archive. False with
// `error` saying what failed.
bool writeZip(const std::filesystem::path& archive, const std::vector<ZipSource>& entries, std::string& error);

struct ZipEntryInfo {
    std::string name;
    std::uint64_t size = 0;
    bool link = false;                // a symbolic link rather than a file's bytes
};

// The entries of an archive; false with `error` when it is missing or no zip archive.
bool listZip(const std::filesystem::path& archive, std::vector<ZipEntryInfo>& entries, std::string& error);

// Writes the bytes of entry `name` to `target` (replaced), checking the entry's checksum.
// False with `error`; a partly written target is removed.
bool extractZipEntry(const std::filesystem::path& archive, const std::string& name,
                     const std::filesystem::path& target, std::string& error);

}  // namespace tova
