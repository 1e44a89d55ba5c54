#pragma once
// The bureau's two maintenance items: the clean-up of old result files on the server (text,
// HTML and pipe files of the working folder, zip files of the bureau's zip folder, more than
// 30 days old), and the clearing of the bureau's queue and history files for an installation
// that starts afresh with the bureau.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/drive_map.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::bureau {

// The clean-up's progress window: a new stage with its line and its count of entries, then
// one step per entry.
struct CleanupProgress {
    std::function<void(const std::string& line, int total)> stage;
    std::function<void(int done)> step;
};

// One listed file and the folder it was listed in.
struct ListedFile {
    std::filesystem::path folder;
    rec::PROCFILE row;
};

// The PROCFILE row of a directory entry: its name, the name cut to 13 characters, its local
// date and time, size, and attributes (read-only 1, hidden 2, folder 16).
rec::PROCFILE listingRow(const std::filesystem::directory_entry& entry);

// The entries of `folder` whose names end in `extension` (".txt"), capitals or not, from the
// last listed to the first.
std::vector<std::filesystem::directory_entry> matchingEntries(const std::filesystem::path& folder,
                                                              std::string_view extension);

// Whether this machine is the server: its drive C holds "PLEXA\TOVA.EXE" or
// "PUBLIC\PLEXA\TOVA.EXE".
bool isServer(const DriveMap& drives);

// Comp_Cleanup: the listing goes into PROCFILE (emptied first); every listed file dated
// before `today` - 30 is removed from the folder it was listed in. Not the server: the
// message and nothing else. Gives the listing.
std::vector<ListedFile> Comp_Cleanup(store::Database& db, const Session& session, Prompter& prompter,
                                     const DriveMap& drives, const CleanupProgress& progress);

// The fifteen files Comp_Clear_Files empties, in order.
const std::vector<const dict::FileDef*>& bureauFilesToClear();

// Comp_Clear_Files: after the confirmation, empties the fifteen files in one frame; a file
// that cannot be emptied (in use elsewhere) leaves them all as they were, with the store's
// file-error report. True when they were emptied.
bool Comp_Clear_Files(store::Database& db, Prompter& prompter);

}  // namespace tova::bureau
