/*
 * Resolves a drive-letter path part by part: localPath() takes the root from folder(), then
 * entryIgnoringCase() picks each part's spelling inside the folder resolved so far. A part with no
 * match is kept as written, so a file still to be made gets a path too. set() stores letters in
 * upper case and folder() looks them up the same way.
 */
#include "platform/drive_map.h"

#include <algorithm>

#include "dictionary/text.h"
#include "platform/workstation_settings.h"

namespace tova {
namespace fs = std::filesystem;

namespace {

bool isLetter(char c) { return upper(c) >= 'A' && upper(c) <= 'Z'; }

}  // namespace

fs::path entryIgnoringCase(const fs::path& folder, std::string_view name) {
    fs::path exact = folder / fs::path(std::string(name));
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is missing still counts as the
    // exact entry.
    if (fs::exists(fs::symlink_status(exact, ec)) || !fs::is_directory(folder, ec)) return exact;
    // Several spellings may exist on a case-sensitive disk: take the first in name order
    // so the choice does not depend on the order the folder lists them.
    std::optional<std::string> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (sameName(candidate, name) && (!best || candidate < *best)) best = candidate;
    }
    return best ? folder / *best : exact;
}

DriveMap::DriveMap(const std::map<char, fs::path>& folders) {
    // Going through set() folds the case and drops non-letters; if both 'C' and 'c' are given, 'c'
    // sorts later and wins.
    for (const auto& [letter, folder] : folders) set(letter, folder);
}

DriveMap DriveMap::fromSettings(const WorkstationSettings& settings) { return DriveMap(settings.drives()); }

void DriveMap::set(char letter, fs::path folder) {
    if (!isLetter(letter)) return;
    folders_[upper(letter)] = std::move(folder);
}

std::optional<fs::path> DriveMap::folder(char letter) const {
    auto it = folders_.find(upper(letter));
    if (it != folders_.end()) return it->second;
#ifdef _WIN32
    if (isLetter(letter)) return fs::path(std::string{upper(letter), ':', '\\'});
#endif
    return std::nullopt;
}

std::vector<char> DriveMap::letters() const {
    std::vector<char> out;
    for (const auto& [letter, folder] : folders_) out.push_back(letter);
    return out;
}

std::optional<fs::path> DriveMap::localPath(std::string_view windowsPath) const {
    if (windowsPath.size() < 2 || !isLetter(windowsPath[0]) || windowsPath[1] != ':') return std::nullopt;
    auto root = folder(windowsPath[0]);
    if (!root) return std::nullopt;
    fs::path out = *root;
    std::string_view rest = windowsPath.substr(2);
    while (!rest.empty()) {
        auto cut = rest.find_first_of("\\/");
        std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        // ".." is refused wherever it stands, even in C:\A\..\B, which would stay on the drive.
        if (part == ".." || part.find('\0') != std::string_view::npos) return std::nullopt;
        out = entryIgnoringCase(out, part);
    }
    return out;
}

}  // namespace tova
