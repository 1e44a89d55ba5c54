/*
 * Writes, copies, lists and unpacks zip archives through libzip, turning each failure into a
 * ZipError that tells the reading side from the writing side. writeZip and copyArchive build a
 * .part file beside the destination and hand it to putInPlace once it is closed. libzip's own
 * output passes through archiveFileCalls, with an ArchiveFile as the state, so that the errno of a
 * failed write survives to be reported. Archives, copies and unpacked entries all reach the disk
 * in writeAt, where the process-wide failure set by failArchiveWrites takes effect.
 */
#include "platform/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace tova {
namespace {

namespace fs = std::filesystem;

// What failArchiveWrites asked for: the error every write fails with once the bytes left are
// spent (no error: writes go through).
std::atomic<int> injectedError{0};
// Bytes that may still be written before the error strikes; it counts down across files, and only
// while an error is set.
std::atomic<std::uint64_t> injectedAfter{0};

// Writes all `n` bytes at `offset`; false with errno set. Every file this module writes is
// written here.
bool writeAt(int fd, const char* data, std::size_t n, std::uint64_t offset) {
    if (const int error = injectedError.load()) {
        // The allowance is checked per call, before any byte is written: with 100 left, a write of
        // 60 passes and leaves 40, and the next write of 60 fails whole.
        if (injectedAfter.load() < n) {
            errno = error;
            return false;
        }
        injectedAfter -= n;
    }
    // pwrite may take fewer bytes than asked, so pointer, count and offset move on together and
    // the rest is tried again.
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, data, n, static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

ZipError systemFailure(const std::string& what, int error, bool writing) {
    return {(what.empty() ? "" : what + ": ") + std::strerror(error), writing, error};
}

int systemErrorOf(zip_error_t* error) {
    // The system code is an errno only for errors of type ZIP_ET_SYS; other types may carry a zlib
    // number, so they give 0.
    return zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
}

// A failure the archive library reports, on the reading side.
ZipError libraryFailure(const std::string& prefix, zip_error_t* error) {
    return {prefix + zip_error_strerror(error), false, systemErrorOf(error)};
}

// zip_open reports only a number, so an error object is built around it to get the words, which
// are copied before that object is released.
std::string zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Opens for reading; nullptr with `error` set.
zip_t* openForReading(const fs::path& archive, ZipError& error) {
    int code = 0;
    // Cleared first, so that a failure without a failing system call does not report the errno of
    // an earlier one.
    errno = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) error = {zipErrorText(code), false, errno};
    return za;
}

// The file an archive is written to. The archive library hands it every byte through
// archiveFileCalls, which writes them with writeAt and keeps the system's error of a write
// that failed: the library itself would only say that the archive could not be written.
struct ArchiveFile {
    fs::path path;
    int fd = -1;
    std::uint64_t offset = 0;   // where the next write goes
    // Highest offset written so far; seeks from the end are measured from it.
    std::uint64_t size = 0;
    zip_error_t error{};
    int failed = 0;             // errno of a failed write, open or close of the file

    explicit ArchiveFile(fs::path p) : path(std::move(p)) { zip_error_init(&error); }
    ~ArchiveFile() {
        closeFile();
        zip_error_fini(&error);
    }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Must run straight after the failed call, while errno still holds its error. It is recorded
    // twice, in `error` for libzip and in `failed` for writeZip, and the -1 is what libzip expects
    // of a failed command.
    zip_int64_t fail(int zipCode) {
        failed = errno;
        zip_error_set(&error, zipCode, failed);
        return -1;
    }
    // fd becomes -1 before the close, so commit, free and the destructor can each call this: a
    // repeated call closes nothing and answers 0.
    int closeFile() { return fd < 0 ? 0 : ::close(std::exchange(fd, -1)); }
};

zip_int64_t archiveFileCalls(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& file = *static_cast<ArchiveFile*>(state);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                                              ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, -1);
    // ZIP_ER_READ with ENOENT is how libzip recognises an archive that does not exist yet, which
    // ZIP_CREATE lets it start empty.
    case ZIP_SOURCE_STAT:
        // Always a new archive: there is nothing to read before it is written.
        zip_error_set(&file.error, ZIP_ER_READ, ENOENT);
        return -1;
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
        file.closeFile();
        file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (file.fd < 0) return file.fail(ZIP_ER_OPEN);
        file.offset = file.size = 0;
        return 0;
    case ZIP_SOURCE_WRITE:
        if (!writeAt(file.fd, static_cast<const char*>(data), length, file.offset)) return file.fail(ZIP_ER_WRITE);
        file.offset += length;
        // libzip may go back to fill in a header, so the end is kept apart from the offset: at
        // size 500, seeking to 30 and writing 12 bytes leaves offset 42 and size 500.
        file.size = std::max(file.size, file.offset);
        return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE: {
        // `data` holds the requested offset and its origin; the helper resolves them against the
        // current offset and size, and sets the error when the result lies outside the file.
        const zip_int64_t to = zip_source_seek_compute_offset(file.offset, file.size, data, length, &file.error);
        if (to < 0) return -1;
        file.offset = static_cast<std::uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(file.offset);
    case ZIP_SOURCE_COMMIT_WRITE:
        // A file system may report a failed write only at close, so this result decides whether
        // the archive counts as written.
        if (file.closeFile() != 0) return file.fail(ZIP_ER_WRITE);
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
        file.closeFile();
        ::unlink(file.path.c_str());
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&file.error, data, length);
    case ZIP_SOURCE_FREE:
        file.closeFile();
        return 0;
    default:
        zip_error_set(&file.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Puts `part` in place of `target` once it is whole; a failure removes it.
bool putInPlace(const fs::path& part, const fs::path& target, ZipError& error) {
    std::error_code ec;
    // Both callers pass a part file from the target's own directory, so the rename stays on one
    // file system and replaces an existing target in one step.
    fs::rename(part, target, ec);
    if (!ec) return true;
    // Taken before the remove below, which overwrites `ec`.
    error = {ec.message(), true, ec.value()};
    fs::remove(part, ec);
    return false;
}

}  // namespace

void failArchiveWrites(int error, std::uint64_t afterBytes) {
    // Set before the error, so that a concurrent write which sees the new error also sees the new
    // count.
    injectedAfter = afterBytes;
    injectedError = error;
}

bool writeZip(const fs::path& archive, const std::vector<ZipSource>& entries, ZipError& error) {
    error = {};
    std::error_code ec;
    auto temporary = archive;
    temporary += ".part";
    fs::remove(temporary, ec);
    // libzip keeps a pointer to this object until the source is freed, so it must outlive `za`.
    ArchiveFile file(temporary);
    zip_error_t openError;
    zip_error_init(&openError);
    zip_source_t* target = zip_source_function_create(archiveFileCalls, &file, &openError);
    zip_t* za = target ? zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &openError) : nullptr;
    if (!za) {
        error = libraryFailure("", &openError);
        // The archive owns the source only once the open has succeeded; until then it is freed
        // here. The same holds for an entry's source and zip_file_add below.
        if (target) zip_source_free(target);
        zip_error_fini(&openError);
        return false;
    }
    zip_error_fini(&openError);
    for (const auto& entry : entries) {
        zip_source_t* source = zip_source_file(za, entry.file.c_str(), 0, -1);
        // With ZIP_FL_OVERWRITE a later entry of the same name replaces the earlier one instead of
        // failing as a duplicate.
        zip_int64_t index = source ? zip_file_add(za, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // The message is copied before zip_discard, which frees the archive's error with it.
            error = libraryFailure(entry.name + ": ", zip_get_error(za));
            if (source) zip_source_free(source);
            zip_discard(za);
            fs::remove(temporary, ec);
            return false;
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The bytes are read and written here; a failure leaves no archive behind. A write of the
    // archive that failed is told by the file; anything else was a read of an entry's file.
    if (zip_close(za) != 0) {
        error = libraryFailure("", zip_get_error(za));
        if (file.failed) {
            error.writing = true;
            error.systemError = file.failed;
        }
        // A failed zip_close leaves the archive allocated, so it still has to be discarded.
        zip_discard(za);
        fs::remove(temporary, ec);
        return false;
    }
    return putInPlace(temporary, archive, error);
}

bool copyArchive(const fs::path& archive, const fs::path& target, ZipError& error) {
    error = {};
    auto part = target;
    part += ".part";
    const int in = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = systemFailure(archive.filename().string(), errno, false);
        return false;
    }
    const int out = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        error = systemFailure({}, errno, true);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    std::uint64_t at = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = systemFailure(archive.filename().string(), errno, false);
            ok = false;
            break;
        }
        if (got == 0) break;
        // `at` is the sum of the bytes read so far: with full reads, a file of 150000 bytes goes
        // out as 65536 at 0, 65536 at 65536 and 18928 at 131072.
        if (!writeAt(out, buffer, static_cast<std::size_t>(got), at)) {
            error = systemFailure({}, errno, true);
            ok = false;
            break;
        }
        at += static_cast<std::uint64_t>(got);
    }
    ::close(in);
    // The first failure is the one reported, so an error at close counts only when the copy had
    // gone well.
    if (::close(out) != 0 && ok) {
        error = systemFailure({}, errno, true);
        ok = false;
    }
    if (ok) return putInPlace(part, target, error);
    ::unlink(part.c_str());
    return false;
}

bool listZip(const fs::path& archive, std::vector<ZipEntryInfo>& entries, ZipError& error) {
    error = {};
    entries.clear();
    zip_t* za = openForReading(archive, error);
    if (!za) return false;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_RAW gives the name as the bytes stored in the archive, without conversion.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) {
            error = libraryFailure("", zip_get_error(za));
            zip_discard(za);
            return false;
        }
        ZipEntryInfo info;
        info.name = st.name ? st.name : "";
        info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // An entry made on Unix has its file mode in the high 16 bits: 0xA1FF0000 gives octal
        // 120777, a symbolic link. Other systems use these bits differently, so `link` stays false
        // for them.
        if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX)
            info.link = S_ISLNK(attributes >> 16);
        entries.push_back(std::move(info));
    }
    zip_discard(za);
    return true;
}

bool extractZipEntry(const fs::path& archive, const std::string& name, const fs::path& target, ZipError& error) {
    error = {};
    zip_t* za = openForReading(archive, error);
    if (!za) return false;
    bool ok = false;
    zip_file_t* in = zip_fopen(za, name.c_str(), 0);
    if (!in) {
        error = libraryFailure(name + ": ", zip_get_error(za));
    } else {
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out < 0) {
            error = systemFailure(target.filename().string(), errno, true);
        } else {
            ok = true;
            char buffer[1 << 16];
            std::uint64_t at = 0;
            zip_int64_t got = 0;
            // Reading goes on until 0 because libzip compares the checksum at the entry's end and
            // reports a mismatch as a negative count.
            while ((got = zip_fread(in, buffer, sizeof buffer)) > 0) {
                if (!writeAt(out, buffer, static_cast<std::size_t>(got), at)) {
                    error = systemFailure(target.filename().string(), errno, true);
                    ok = false;
                    break;
                }
                at += static_cast<std::uint64_t>(got);
            }
            // A read that failed, or bytes whose checksum does not match: the archive is at fault.
            if (ok && got < 0) {
                error = libraryFailure(name + ": ", zip_file_get_error(in));
                ok = false;
            }
            if (::close(out) != 0 && ok) {
                error = systemFailure(target.filename().string(), errno, true);
                ok = false;
            }
        }
        zip_fclose(in);
    }
    zip_discard(za);
    if (!ok) {
        std::error_code ec;
        fs::remove(target, ec);
    }
    return ok;
}

}  // namespace tova
