#pragma once
// Zip archives of whole files, as the back-up writes them and the restore reads them.
// Entries are stored uncompressed (the data they hold is encrypted and would not shrink).
//
// A failure says which side failed: reading (an archive or an entry's file) or writing (the
// archive being written, a copy of it, an entry unpacked), with the system's error number, so
// that a full disk is never taken for a damaged archive.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tova {

struct ZipSource {
    std::string name;                 // the entry's name in the archive
    std::filesystem::path file;       // the file whose bytes it holds
};

struct ZipError {
    std::string text;       // what failed, in the archive library's or the system's words
    bool writing = false;   // a file being written failed, not a read
    int systemError = 0;    // the system's error number (errno) of the failed call; 0 when none
};

// Writes the archive under a temporary name beside it and renames it into place only when
// every entry was written, so a failed write never replaces an earlier archive.
bool writeZip(const std::filesystem::path& archive, const std::vector<ZipSource>& entries, ZipError& error);

// Copies a whole archive to `target` the same way: under a temporary name, renamed into place
// only when every byte was written.
bool copyArchive(const std::filesystem::path& archive, const std::filesystem::path& target, ZipError& error);

struct ZipEntryInfo {
    std::string name;
    std::uint64_t size = 0;
    bool link = false;                // a symbolic link rather than a file's bytes
};

// The entries of an archive; false when it is missing or no zip archive.
bool listZip(const std::filesystem::path& archive, std::vector<ZipEntryInfo>& entries, ZipError& error);

// Writes the bytes of entry `name` to `target` (replaced), checking the entry's checksum.
// A partly written target is removed.
bool extractZipEntry(const std::filesystem::path& archive, const std::string& name,
                     const std::filesystem::path& target, ZipError& error);

// For tests: every write of a file by the calls above fails with the system error `error`
// (ENOSPC, EIO) once `afterBytes` more bytes were written, as a drive that fills up or fails
// part-way; 0 ends it.
void failArchiveWrites(int error, std::uint64_t afterBytes = 0);

}  // namespace tova
