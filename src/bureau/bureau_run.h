#pragma once
// What every run that calls the bureau shares: the run's context (the data, the session, the
// prompter, the gateway and the drive mapping), the installation folder its files go to, the
// question whether the machine is online, its progress window and the branch id its reports
// print.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/session.h"
#include "platform/bureau/gateway.h"
#include "platform/drive_map.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::bureau {

// What a send, a re-send and the status request work with.
struct BureauRun {
    store::Database& db;
    Session& session;
    Prompter& prompter;
    Gateway& gateway;
    const DriveMap& drives;
    std::string pinKey;   // opens MLC:PIN
};

// The installation drive search of the bureau procedures: the program's drive search with the
// bureau's own warning when the program stands on more than one drive.
int Find_Install_Drive(Session& session, Prompter& prompter, const DriveMap& drives);

// The installation folder on this machine: INSTALL_DRIVE + "PUBLIC\PLEXA\" through the drive
// map, the working folder when no drive was found or the drive is not mapped. Always absolute.
std::filesystem::path installFolder(const Session& session, const DriveMap& drives);

// "Are you connected to the internet?"; on No tells the user to connect first.
bool connectedToInternet(Prompter& prompter);

// Opens the progress window "Processing Files"; the run closes it by dropping it.
using OpenProgress = std::function<std::unique_ptr<Progress>()>;

// The branch id of the configuration record, printed in the bureau reports' footers. A
// configuration that cannot be read is told (the file-error report) and leaves the id blank.
std::string configBranch(store::Database& db, Prompter& prompter);

}  // namespace tova::bureau
