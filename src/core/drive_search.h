#pragma once
// Find_Program_Drive and Find_Public_Drive: the drive the program is installed on, searched
// over the workstation's drive letters (each letter stands for a mapped folder) from C to Z.
// The last drive found wins; a search that finds nothing leaves INSTALL_DRIVE as it was.

#include <filesystem>
#include <string>

#include "core/session.h"
#include "platform/drive_map.h"
#include "platform/prompter.h"

namespace tova::core {

// The full search: "<d>:\plexa\tova.exe", else "<d>:\public\plexa\tova.exe"; warns when
// the program is found on more than one drive. Returns the number of drives found.
int Find_Program_Drive(Session& session, Prompter& prompter, const DriveMap& drives);
// The same search with a caller's own warning.
int Find_Program_Drive(Session& session, Prompter& prompter, const DriveMap& drives, const Message& warning);

// The short search: "<d>:\public\plexa\Tova.EXE" only; never warns.
void Find_Public_Drive(Session& session, const DriveMap& drives);

// The folder `path` of the installation drive (INSTALL_DRIVE + path) on this machine, through
// the drive map; the working folder when no drive was found or the drive is not mapped.
// Always absolute when the file system can make it so.
std::filesystem::path installDriveFolder(const Session& session, const DriveMap& drives, const std::string& path);

}  // namespace tova::core
