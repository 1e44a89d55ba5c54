#pragma once
// Find_Program_Drive and Find_Public_Drive: the drive the program is installed on, searched
// over the workstation's drive letters (each letter stands for a mapped folder) from C to Z.
// The last drive found wins; a search that finds nothing leaves INSTALL_DRIVE as it was.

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

}  // namespace tova::core
