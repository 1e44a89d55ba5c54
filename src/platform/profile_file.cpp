#include "platform/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "dictionary/text.h"

namespace tova {
namespace fs = std::filesystem;

namespace {

// One line of the file: its text and its line end ("\r\n", "\n" or none on the last line).
struct Line {
    std::string_view text;
    std::string_view end;
};

std::vector<Line> splitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    // A byte-order mark at the start is kept as part of the first line's bytes but not read.
    while (pos < content.size()) {
        auto nl = content.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({content.substr(pos), {}});
            break;
        }
        std::size_t textEnd = (nl > pos && content[nl - 1] == '\r') ? nl - 1 : nl;
        lines.push_back({content.substr(pos, textEnd - pos), content.substr(textEnd, nl + 1 - textEnd)});
        pos = nl + 1;
    }
    return lines;
}

// What a line says.
struct Parsed {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string_view name;    // section or key, trimmed
    std::string_view value;   // trimmed
    std::size_t valueStart = 0;  // offset in the line just after the '='
};

Parsed parse(std::string_view text, bool first) {
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Parsed p;
    auto lead = text.find_first_not_of(" \t");
    if (lead == std::string_view::npos) return p;
    std::string_view t = text.substr(lead);
    if (t.front() == '[') {
        auto close = t.find(']');
        p.kind = Parsed::Section;
        p.name = trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return p;
    }
    if (t.front() == ';') return p;
    auto eq = text.find('=');
    if (eq == std::string_view::npos) return p;
    p.kind = Parsed::Entry;
    p.name = trim(text.substr(0, eq));
    p.value = trim(text.substr(eq + 1));
    auto valueAt = text.find_first_not_of(" \t", eq + 1);
    p.valueStart = valueAt == std::string_view::npos ? text.size() : valueAt;
    return p;
}

bool readWhole(const fs::path& path, std::string& out, bool& missing) {
    missing = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        missing = !fs::exists(path, ec) && !ec;
        return missing;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return false;
    out = buf.str();
    return true;
}

// The section's lines: [header, end) where end is the next section's header.
struct SectionRange {
    std::size_t header = 0, end = 0;
    bool found = false;
};

SectionRange findSection(const std::vector<Line>& lines, std::string_view section) {
    SectionRange r;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Parsed p = parse(lines[i].text, i == 0);
        if (p.kind != Parsed::Section) continue;
        if (r.found) {
            r.end = i;
            return r;
        }
        if (sameName(p.name, section)) {
            r.found = true;
            r.header = i;
        }
    }
    r.end = lines.size();
    return r;
}

std::string systemError(int err) { return std::strerror(err); }

// The hidden copy a write makes beside `target` before renaming it over: "." + the file's
// name + "." + six letters or digits.
bool isWorkingCopyOf(const std::string& name, const std::string& target) {
    const std::string head = "." + target + ".";
    if (name.size() != head.size() + 6 || name.compare(0, head.size(), head) != 0) return false;
    for (std::size_t i = head.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// Removes the working copies a write interrupted before its rename left beside `target`
// (they can hold secrets). Called with the target's lock held, so no live write owns one.
void removeWorkingCopies(const fs::path& target) {
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const std::string name = target.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isWorkingCopyOf(it->path().filename().string(), name)) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored) && !it->is_symlink(ignored)) fs::remove(it->path(), ignored);
    }
}

// Writes all of `content` to `fd`.
bool writeAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Renames `from` over `target` and makes the rename durable.
ProfileStatus renameOver(const std::string& from, const fs::path& target, const fs::path& dir) {
    if (::rename(from.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(from.c_str());
        return ProfileStatus::failure("Cannot replace " + target.string() + ": " + systemError(err));
    }
    // Not every file system can sync a folder.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

// Writes `content` to a new file beside `target` and renames it over `target`. The new file
// is made without a name where the file system allows it and named only just before the
// rename, so a write cut short leaves no copy of the contents behind.
ProfileStatus replaceFile(const fs::path& target, const std::string& content, mode_t mode) {
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const std::string base = (dir / ("." + target.filename().string() + ".")).string();

    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        auto fail = [&](const char* what) {
            int err = errno;
            ::close(fd);
            return ProfileStatus::failure(std::string(what) + " " + target.string() + ": " + systemError(err));
        };
        if (!writeAll(fd, content)) return fail("Cannot write");
        if (::fchmod(fd, mode) != 0) return fail("Cannot set the permissions of");
        if (::fsync(fd) != 0) return fail("Cannot write");
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = base;
            for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                ::close(fd);
                return renameOver(name, target, dir);
            }
            if (errno != EEXIST) break;
        }
        // Naming the file failed (no /proc, say): write it the plain way below.
        ::close(fd);
    }

    std::string tmpl = base + "XXXXXX";
    fd = ::mkstemp(tmpl.data());
    if (fd < 0) return ProfileStatus::failure("Cannot write " + target.string() + ": " + systemError(errno));
    auto fail = [&](const char* what) {
        int err = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        return ProfileStatus::failure(std::string(what) + " " + target.string() + ": " + systemError(err));
    };
    if (!writeAll(fd, content)) return fail("Cannot write");
    if (::fchmod(fd, mode) != 0) return fail("Cannot set the permissions of");
    if (::fsync(fd) != 0) return fail("Cannot write");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return ProfileStatus::failure("Cannot write " + target.string() + ": " + systemError(err));
    }
    return renameOver(tmpl, target, dir);
}

bool validName(std::string_view name, bool section) {
    std::string_view t = trim(name);
    if (t.empty() || t.size() != name.size()) return false;
    if (name.find_first_of("\r\n") != std::string_view::npos) return false;
    if (section) return name.find(']') == std::string_view::npos;
    return name.find('=') == std::string_view::npos && name.front() != '[' && name.front() != ';';
}

}  // namespace

ProfileFile::ProfileFile(fs::path path, fs::perms newFileMode) : path_(std::move(path)), newFileMode_(newFileMode) {}

std::optional<std::string> ProfileFile::find(std::string_view section, std::string_view key) const {
    std::string content;
    bool missing;
    if (!readWhole(path_, content, missing) || missing) return std::nullopt;
    section = trim(section);
    key = trim(key);
    auto lines = splitLines(content);
    SectionRange r = findSection(lines, section);
    if (!r.found) return std::nullopt;
    for (std::size_t i = r.header + 1; i < r.end; ++i) {
        Parsed p = parse(lines[i].text, false);
        if (p.kind == Parsed::Entry && sameName(p.name, key)) return std::string(p.value);
    }
    return std::nullopt;
}

std::string ProfileFile::get(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    auto v = find(section, key);
    return v ? *v : std::string(defaultValue);
}

long ProfileFile::getInt(std::string_view section, std::string_view key, long defaultValue) const {
    auto v = find(section, key);
    if (!v) return defaultValue;
    std::string_view s = *v;
    bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        if (n > 100000000000L) break;  // keeps far too long digit runs from overflowing
        n = n * 10 + (c - '0');
    }
    return negative ? -n : n;
}

std::vector<std::pair<std::string, std::string>> ProfileFile::entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    std::string content;
    bool missing;
    if (!readWhole(path_, content, missing) || missing) return out;
    auto lines = splitLines(content);
    SectionRange r = findSection(lines, trim(section));
    if (!r.found) return out;
    for (std::size_t i = r.header + 1; i < r.end; ++i) {
        Parsed p = parse(lines[i].text, false);
        if (p.kind != Parsed::Entry || p.name.empty()) continue;
        bool seen = false;
        for (const auto& e : out) seen = seen || sameName(e.first, p.name);
        if (!seen) out.emplace_back(std::string(p.name), std::string(p.value));
    }
    return out;
}

void ProfileFile::removeLeftovers() const {
    fs::path target = path_;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) target = fs::canonical(target, ec);
    if (ec) return;
    int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;  // no file, no write to have left a copy of it
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removeWorkingCopies(target);  // a write holds it: leave its copy
    ::close(fd);
}

ProfileStatus ProfileFile::set(std::string_view section, std::string_view key, std::string_view value) {
    if (!validName(section, true)) return ProfileStatus::failure("Invalid section name for " + path_.string());
    if (!validName(key, false)) return ProfileStatus::failure("Invalid entry name for " + path_.string());
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return ProfileStatus::failure("A value with a line break cannot be written to " + path_.string());

    // Write through a symbolic link to the file it names, as the profile functions do.
    fs::path target = path_;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (ec) return ProfileStatus::failure("Cannot resolve " + path_.string() + ": " + ec.message());
        target = resolved;
    }

    // Lock the existing file while it is read, changed and replaced; the rename gives the
    // path a new file, so a writer that waited checks it still holds the current one.
    int lockFd = -1;
    struct stat st {};
    bool exists = false, absent = false;
    for (int attempt = 0; attempt < 1000 && !exists && !absent; ++attempt) {
        lockFd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (lockFd < 0) {
            if (errno != ENOENT)
                return ProfileStatus::failure("Cannot open " + target.string() + ": " + systemError(errno));
            absent = true;
            break;
        }
        if (::flock(lockFd, LOCK_EX) != 0) {
            int err = errno;
            ::close(lockFd);
            return ProfileStatus::failure("Cannot lock " + target.string() + ": " + systemError(err));
        }
        struct stat now {};
        exists = ::fstat(lockFd, &st) == 0 && ::stat(target.c_str(), &now) == 0 && st.st_ino == now.st_ino &&
                 st.st_dev == now.st_dev;
        if (!exists) {
            ::close(lockFd);
            lockFd = -1;
        }
    }
    struct Unlock {
        int& fd;
        ~Unlock() {
            if (fd >= 0) ::close(fd);
        }
    } unlock{lockFd};
    if (!exists && !absent) return ProfileStatus::failure("Cannot lock " + target.string());

    std::string content;
    if (exists) {
        removeWorkingCopies(target);
        if (::access(target.c_str(), W_OK) != 0)
            return ProfileStatus::failure("Cannot write " + target.string() + ": " + systemError(errno));
        bool missing;
        if (!readWhole(target, content, missing) || missing)
            return ProfileStatus::failure("Cannot read " + target.string());
    }

    auto lines = splitLines(content);
    // New lines take the file's own line end; a new file gets the Windows one.
    std::size_t crlf = 0, lf = 0;
    for (const auto& l : lines) {
        if (l.end == "\r\n") ++crlf;
        else if (l.end == "\n") ++lf;
    }
    std::string eol = (lines.empty() || crlf >= lf) ? "\r\n" : "\n";
    std::string entryLine = std::string(key) + "=" + std::string(value);

    std::string out;
    out.reserve(content.size() + entryLine.size() + section.size() + 8);
    auto append = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            out += lines[i].text;
            out += lines[i].end;
        }
    };
    // Adds a line after line `i` (giving `i` a line end if it was the unterminated last one).
    auto appendWithEnd = [&](std::size_t i) {
        out += lines[i].text;
        out += lines[i].end.empty() ? std::string_view(eol) : lines[i].end;
    };

    SectionRange r = findSection(lines, section);
    if (r.found) {
        std::size_t lastEntry = r.header;
        for (std::size_t i = r.header + 1; i < r.end; ++i) {
            Parsed p = parse(lines[i].text, false);
            if (p.kind != Parsed::Entry) continue;
            lastEntry = i;
            if (!sameName(p.name, key)) continue;
            if (p.value == trim(value)) return {};  // already holds it: leave the file alone
            append(0, i);
            // Keep everything up to and including the '=' as it stands.
            out += lines[i].text.substr(0, p.valueStart);
            out += value;
            out += lines[i].end;
            append(i + 1, lines.size());
            return replaceFile(target, out, exists ? st.st_mode & 07777 : static_cast<mode_t>(newFileMode_));
        }
        append(0, lastEntry);
        appendWithEnd(lastEntry);
        out += entryLine + eol;
        append(lastEntry + 1, lines.size());
    } else {
        append(0, lines.size());
        if (!lines.empty() && lines.back().end.empty() && !lines.back().text.empty()) out += eol;
        out += "[" + std::string(section) + "]" + eol + entryLine + eol;
    }
    return replaceFile(target, out, exists ? st.st_mode & 07777 : static_cast<mode_t>(newFileMode_));
}

}  // namespace tova
