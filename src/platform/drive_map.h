#pragma once
// Drive letters and Windows paths. The system names its files by Windows paths such as
// "C:\PUBLIC\PLEXA\Tova.EXE"; here each drive letter stands for a folder named in the
// workstation settings ([Drives] C=/srv/branch), and a Windows path becomes that folder
// followed by the rest of the path. Windows names are not case-sensitive, so each part of
// the path is matched against what already exists without regard to case ("Plexa" and
// "PLEXA" reach the same folder). A path that climbs out of its drive ("..") or names an
// unmapped drive has no local path.

#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tova {

class WorkstationSettings;

class DriveMap {
public:
    DriveMap() = default;
    explicit DriveMap(const std::map<char, std::filesystem::path>& folders);
    static DriveMap fromSettings(const WorkstationSettings& settings);

    // Maps the letter (either case) to the folder; a letter outside A-Z is ignored.
    void set(char letter, std::filesystem::path folder);
    // The folder of the letter (either case); nothing when it is not mapped.
    std::optional<std::filesystem::path> folder(char letter) const;
    // The mapped letters in alphabetical order, upper case.
    std::vector<char> letters() const;

    // "C:\PUBLIC\PLEXA\x.txt" (or with '/') -> the local path; nothing for an unmapped
    // letter, a path without a drive letter, or one with ".." in it.
    std::optional<std::filesystem::path> localPath(std::string_view windowsPath) const;

private:
    std::map<char, std::filesystem::path> folders_;
};

// `folder`/`name`, where `name` is replaced by the spelling of an existing entry of the
// folder that differs only in capitals (the exact spelling is preferred).
std::filesystem::path entryIgnoringCase(const std::filesystem::path& folder, std::string_view name);

}  // namespace tova
