/*
 * Looks for the program file on each drive letter and keeps the drive's root in INSTALL_DRIVE,
 * which installDriveFolder later joins with a path and maps to a folder on this machine.
 */
#include "core/drive_search.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace tova::core {

namespace {

bool fileExists(const DriveMap& drives, const std::string& windowsPath) {
    auto local = drives.localPath(windowsPath);
    if (!local) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(*local, ec);   // an unreadable drive counts as not found
}

// The root ends in a backslash, so a path joined to it starts without one: D gives "D:\", and
// "plexa" then makes "D:\plexa".
std::string root(char upper) { return std::string(1, upper) + ":\\"; }

}  // namespace

int Find_Program_Drive(Session& session, Prompter& prompter, const DriveMap& drives) {
    return Find_Program_Drive(session, prompter, drives,
                              {"Tova.exe Error", "More than one instance of Tova.exe Found|This could lead to problems!!",
                               Icon::Stop, {"&OK"}, 1});
}

int Find_Program_Drive(Session& session, Prompter& prompter, const DriveMap& drives, const Message& warning) {
    int hits = 0;
    for (char upper = 'C'; upper <= 'Z'; ++upper) {
        const char d = static_cast<char>(upper - 'A' + 'a');
        const std::string drive(1, d);
        // A drive with both files still counts once, since hits counts drives. With the program on
        // D and F, hits ends as 2, INSTALL_DRIVE is "F:\" and the warning is shown.
        if (fileExists(drives, drive + ":\\plexa\\tova.exe") || fileExists(drives, drive + ":\\public\\plexa\\tova.exe")) {
            session.INSTALL_DRIVE = root(upper);
            ++hits;
        }
    }
    if (hits > 1) prompter.ask(warning);
    return hits;
}

void Find_Public_Drive(Session& session, const DriveMap& drives) {
    for (char upper = 'C'; upper <= 'Z'; ++upper) {
        const char d = static_cast<char>(upper - 'A' + 'a');
        if (fileExists(drives, std::string(1, d) + ":\\public\\plexa\\Tova.EXE")) session.INSTALL_DRIVE = root(upper);
    }
}

std::filesystem::path installDriveFolder(const Session& session, const DriveMap& drives, const std::string& path) {
    std::filesystem::path folder = session.WORK_FOLDER;
    if (!session.INSTALL_DRIVE.empty())
        if (auto local = drives.localPath(session.INSTALL_DRIVE + path)) folder = *local;
    // With an error code the call reports failure without throwing, and the folder is returned as
    // it stands.
    std::error_code ec;
    auto absolute = std::filesystem::absolute(folder, ec);
    return ec ? folder : absolute;
}

}  // namespace tova::core
