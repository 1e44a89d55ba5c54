/*
 * Keeps each record as a four-byte length followed by that many bytes. A chunk is written,
 * flushed, rewound and then read until read() gives false; failed_ stays set after a failure,
 * which tells a broken file from a finished one. Writing, flushing and rewinding clear errno
 * first, so sortFileError() does not name an older cause.
 */
#include "platform/external_sort.h"

#include <cerrno>
#include <cstring>

namespace tova {

ChunkFile::~ChunkFile() {
    if (file_) std::fclose(file_);
}

bool ChunkFile::write(const std::string& record) {
    const auto n = static_cast<std::uint32_t>(record.size());
    errno = 0;
    if (std::fwrite(&n, sizeof n, 1, file_) == 1 && (n == 0 || std::fwrite(record.data(), 1, n, file_) == n))
        return true;
    failed_ = true;
    return false;
}

bool ChunkFile::flush() {
    errno = 0;
    if (std::fflush(file_) != 0) failed_ = true;
    return !failed_;
}

bool ChunkFile::rewind() {
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0) failed_ = true;
    return !failed_;
}

bool ChunkFile::read(std::string& record) {
    std::uint32_t n = 0;
    const std::size_t got = std::fread(&n, 1, sizeof n, file_);
    // Only zero bytes at the end of the file is a clean end; one to three bytes of a length mean a
    // cut record.
    if (got == 0 && std::feof(file_)) return false;  // the clean end of the chunk
    if (got != sizeof n) {
        failed_ = true;
        return false;
    }
    record.resize(n);
    if (n != 0 && std::fread(record.data(), 1, n, file_) != n) {
        failed_ = true;
        return false;
    }
    return true;
}

std::string sortFileError(const char* what) {
    std::string text = std::string("A temporary sort file ") + what;
    if (errno != 0) text += " (" + std::string(std::strerror(errno)) + ")";
    return text + ".";
}

}  // namespace tova
