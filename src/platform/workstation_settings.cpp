/*
 * Finds the user's settings folder, keeps it private and reads and writes named values in its
 * profile file. The typed settings and the secrets go through value and setValue, while drives
 * lists its section directly. Reads try restrictAccess and go on if it fails; writes go through
 * prepare, which creates the folder first, and stop if it fails. The object holds only the
 * folder's path, and an empty path means no folder was found: reads then give nothing and writes
 * fail.
 */
#include "platform/workstation_settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/drive_map.h"

namespace tova {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFileName = "workstation.ini";
constexpr const char* kDataSection = "Data";
constexpr const char* kOwnerPasswordKey = "OwnerPassword";
constexpr const char* kBureauSection = "Bureau";
constexpr const char* kVendorNameKey = "VendorName";
constexpr const char* kDrivesSection = "Drives";

std::optional<std::string> environment(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to an empty text counts as unset, so the callers go on to their next source.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

}  // namespace

void Secret::wipe() noexcept {
    // Growing to the present capacity never reallocates, so the old characters stay in this buffer
    // to be overwritten and nothing can throw.
    value_.resize(value_.capacity());  // reach the whole buffer, short-string storage included
    // Writes through a volatile pointer may not be dropped as useless, though the string is
    // cleared right after.
    volatile char* p = value_.data();
    for (std::size_t i = 0; i < value_.size(); ++i) p[i] = 0;
    value_.clear();
}

WorkstationSettings::WorkstationSettings(fs::path folder) : folder_(std::move(folder)) {}
WorkstationSettings::WorkstationSettings() : folder_(defaultFolder()) {}

fs::path WorkstationSettings::defaultFolder() {
    if (auto dir = environment("TOVA_SETTINGS_DIR")) return fs::path(*dir);
    if (auto xdg = environment("XDG_CONFIG_HOME")) return fs::path(*xdg) / "tova";
    std::optional<std::string> home = environment("HOME");
    if (!home) {
        std::vector<char> buf(16384);
        struct passwd pw {};
        struct passwd* found = nullptr;
        // getpwuid_r returns 0 also when the user has no entry, and then leaves `found` null. The
        // home path lies in `buf`, so it is copied out before the buffer goes.
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
            *found->pw_dir)
            home = std::string(found->pw_dir);
    }
    if (!home) return {};
    return fs::path(*home) / ".config" / "tova";
}

fs::path WorkstationSettings::settingsFile() const { return folder_ / kSettingsFileName; }
fs::path WorkstationSettings::moneyIni() const { return folder_ / "Money.ini"; }
fs::path WorkstationSettings::winIni() const { return folder_ / "WIN.INI"; }
fs::path WorkstationSettings::tovaIni(const fs::path& workFolder) { return entryIgnoringCase(workFolder, "tova.INI"); }
fs::path WorkstationSettings::locationIni(const fs::path& workFolder) {
    return entryIgnoringCase(workFolder, "Location.ini");
}

// Made anew for each call; 0600 is the mode handed over for the settings file.
ProfileFile WorkstationSettings::file() const {
    return ProfileFile(settingsFile(), fs::perms::owner_read | fs::perms::owner_write);
}

// Takes group and other access away from `path` when someone gave it; the reason when that
// fails, nothing when it is private (or missing).
static std::optional<std::string> makePrivate(const fs::path& path, mode_t allowed) {
    struct stat st {};
    // lstat looks at the path itself, and a symbolic link is left alone because chmod would act on
    // its target.
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0) return std::nullopt;
    // The mask only takes rights away: with 0700, a mode of 0755 becomes 0700 and 0644 becomes
    // 0600, so the settings file gains no execute right.
    if (::chmod(path.c_str(), st.st_mode & allowed) == 0) return std::nullopt;
    return "Cannot restrict the permissions of " + path.string() + ": " + std::strerror(errno);
}

ProfileStatus WorkstationSettings::restrictAccess() const {
    if (folder_.empty()) return {};
    // The folder comes first; if it cannot be restricted, the file and the leftovers are not
    // touched.
    if (auto why = makePrivate(folder_, 0700)) return ProfileStatus::failure(*why);
    if (auto why = makePrivate(settingsFile(), 0700)) return ProfileStatus::failure(*why);
    file().removeLeftovers();
    return {};
}

ProfileStatus WorkstationSettings::prepare() const {
    if (folder_.empty())
        return ProfileStatus::failure("No folder for the workstation settings: set TOVA_SETTINGS_DIR or HOME");
    // Create the missing folders one by one so that only those made here get 0700.
    std::vector<fs::path> missing;
    std::error_code ec;
    // Walks up from the folder to the first parent that exists. A relative path ends in an empty
    // parent, an absolute one at the root, which is its own parent.
    for (fs::path p = folder_; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    // Collected from the innermost outwards, so created in reverse: for a missing ~/.config/tova,
    // .config comes before tova. A folder that has appeared in the meantime is accepted.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
            return ProfileStatus::failure("Cannot create the settings folder " + it->string() + ": " +
                                          std::strerror(errno));
    }
    // Also catches a path that exists as something other than a folder, which the loops above let
    // pass.
    if (!fs::is_directory(folder_, ec))
        return ProfileStatus::failure("The settings folder " + folder_.string() + " is not a folder");
    return restrictAccess();
}

std::optional<Secret> WorkstationSettings::ownerPassword() const {
    if (auto env = environment("TOVA_OWNER_PASSWORD")) return Secret(std::move(*env));
    return secret(kDataSection, kOwnerPasswordKey);
}

ProfileStatus WorkstationSettings::setOwnerPassword(const Secret& password) {
    if (password.empty()) return ProfileStatus::failure("The owner password may not be empty");
    if (password.size() > kOwnerPasswordMax)
        return ProfileStatus::failure("The owner password may not be longer than 20 characters");
    return setSecret(kDataSection, kOwnerPasswordKey, password);
}

std::string WorkstationSettings::vendorName() const {
    auto v = value(kBureauSection, kVendorNameKey);
    // An empty entry counts like a missing one, so storing an empty name brings the default back.
    return v && !v->empty() ? *v : std::string(kDefaultVendorName);
}

ProfileStatus WorkstationSettings::setVendorName(std::string_view name) {
    return setValue(kBureauSection, kVendorNameKey, name);
}

std::map<char, fs::path> WorkstationSettings::drives() const {
    std::map<char, fs::path> out;
    if (folder_.empty()) return out;
    (void)restrictAccess();  // read anyway: a folder of another owner stays as it is
    for (const auto& [key, folder] : file().entries(kDrivesSection)) {
        if (key.size() != 1 || folder.empty()) continue;
        char letter = key[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') continue;
        // emplace keeps the first entry for a letter: if both "c" and "C" are listed, the later
        // one is ignored.
        out.emplace(letter, fs::path(folder));
    }
    return out;
}

ProfileStatus WorkstationSettings::setDrive(char letter, const fs::path& folder) {
    // Stored in upper case, the form in which drives() reports it.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return ProfileStatus::failure("A drive is named by one letter");
    return setValue(kDrivesSection, std::string(1, letter), folder.string());
}

std::optional<std::string> WorkstationSettings::value(std::string_view section, std::string_view name) const {
    // Without this test the file's path would be the bare "workstation.ini", looked up in the
    // current directory.
    if (folder_.empty()) return std::nullopt;
    (void)restrictAccess();  // read anyway: a folder of another owner stays as it is
    return file().find(section, name);
}

ProfileStatus WorkstationSettings::setValue(std::string_view section, std::string_view name, std::string_view value) {
    // Nothing is written unless the folder exists and its access could be restricted.
    if (auto st = prepare(); !st) return st;
    return file().set(section, name, value);
}

// A profile value loses the blanks around it, so a secret that starts or ends with one is
// kept between double quotes, and so is one that starts and ends with a quote itself.
static bool needsQuotes(std::string_view v) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // A secret reading "ab" with its quotes is stored with a second pair, so that secret() strips
    // only the outer one. A lone quote needs none, as secret() strips only from two characters up.
    return !v.empty() && (blank(v.front()) || blank(v.back()) || (v.size() >= 2 && v.front() == '"' && v.back() == '"'));
}

std::optional<Secret> WorkstationSettings::secret(std::string_view section, std::string_view name) const {
    auto v = value(section, name);
    if (!v) return std::nullopt;
    // Takes off one pair of quotes, whether setSecret added it or it was typed into the file by
    // hand.
    if (v->size() >= 2 && v->front() == '"' && v->back() == '"') {
        std::string inner = v->substr(1, v->size() - 2);
        std::fill(v->begin(), v->end(), '\0');
        v = std::move(inner);
    }
    // An empty entry, or one holding just a pair of quotes, counts as no secret.
    if (v->empty()) return std::nullopt;
    return Secret(std::move(*v));
}

ProfileStatus WorkstationSettings::setSecret(std::string_view section, std::string_view name, const Secret& secret) {
    if (!needsQuotes(secret.reveal())) return setValue(section, name, secret.reveal());
    // The quoted form is held in a Secret too, so its characters are wiped when the function
    // returns.
    Secret quoted("\"" + secret.reveal() + "\"");
    return setValue(section, name, quoted.reveal());
}

}  // namespace tova
