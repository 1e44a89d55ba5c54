#pragma once
// Profile (INI) files read and written the way Windows profile functions do it, for
// tova.INI, Location.ini, Money.ini, WIN.INI and the workstation's own settings file.
//
//   - Section and key names compare without regard to case, ignoring blanks around them.
//   - The value is the rest of the line after the first '=', with blanks around it removed;
//     ';', ',', '=', braces and quotes inside it are part of the value, so an ODBC connection
//     string such as DRIVER={SQLite3};Database=C:\x\y.db;Timeout=1000 survives unchanged.
//   - Lines starting with ';' are comments. The first section of a name and the first key of
//     a name in it count; lines before the first section belong to no section.
//   - A missing file or entry reads as the default.
//   - Writing an entry changes only that entry's value (or adds the entry at the end of its
//     section, or adds the section at the end of the file) and keeps every other byte of the
//     file: comments, blank lines, line ends and spelling of names.
//   - A write replaces the file in one step (a new file renamed over the old one, keeping its
//     permissions) under an advisory lock, so a reader never sees half a file and two writers
//     on one machine do not lose each other's entries. A failed write leaves the old file
//     and is reported; the report names the file, never the value.
//   - The new file has no name until it is complete where the file system allows it, and a
//     write removes the hidden copies an interrupted one left ("." + name + ".XXXXXX"): they
//     can hold secrets.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tova {

// The outcome of a write: ok, or the reason it failed. The text never holds the value.
struct ProfileStatus {
    bool ok = true;
    std::string error;

    explicit operator bool() const { return ok; }
    static ProfileStatus failure(std::string why) { return {false, std::move(why)}; }
};

class ProfileFile {
public:
    // `newFileMode`: the permissions of the file when a write has to create it; an existing
    // file keeps its own.
    explicit ProfileFile(std::filesystem::path path,
                         std::filesystem::perms newFileMode = std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write |
                                                              std::filesystem::perms::group_read |
                                                              std::filesystem::perms::others_read);

    const std::filesystem::path& path() const { return path_; }

    // The entry's value; nothing when the file, the section or the key is missing.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    // The entry's value, or `defaultValue` when it is missing.
    std::string get(std::string_view section, std::string_view key, std::string_view defaultValue = {}) const;
    // The entry read as a whole number the way the profile functions read one: the leading
    // digits (with an optional minus), 0 when the value does not start with one; the
    // default when the entry is missing.
    long getInt(std::string_view section, std::string_view key, long defaultValue) const;
    // Every key of the section with its value, in file order (the first of repeated keys).
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    // Writes the entry. Refused: an empty or malformed section or key name ('[', ']', '=',
    // ';' where the file would read them otherwise), and a value with a line break.
    ProfileStatus set(std::string_view section, std::string_view key, std::string_view value);

    // Removes the hidden copies an interrupted write left beside the file, unless a write is
    // under way. Every write does this as well.
    void removeLeftovers() const;

private:
    std::filesystem::path path_;
    std::filesystem::perms newFileMode_;
};

}  // namespace tova
