/*
 * Sets up a local working folder for a workstation whose data lives on a server. The checks run
 * first: the folder must not be in use, the server must open and its configuration row must be
 * readable. Only then are the folder, the response log and finally Location.ini made, each step
 * returning at its first failure.
 */
#include "core/workstation_folder.h"

#include <system_error>

#include "core/config_row.h"
#include "core/server_failure.h"
#include "dictionary/text.h"
#include "platform/profile_file.h"
#include "platform/workstation_settings.h"
#include "store/database.h"

namespace tova::core {

namespace {
// Builds a failed result with its reason and an empty branch name.
WorkstationFolder refused(std::string why) { return {{false, std::move(why)}, {}}; }
}  // namespace

WorkstationFolder makeWorkstationFolder(const std::filesystem::path& folder, const store::ServerLogin& server) {
    std::error_code ec;
    const bool hasLocation = std::filesystem::exists(WorkstationSettings::locationIni(folder), ec);
    if (hasLocation || store::Database::exists(folder))
        return refused("the folder " + folder.string() + " is a working folder already (it holds " +
                       (hasLocation ? "a Location.ini" : "data") + "); name a new folder");

    // The server first: nothing is made for settings that do not reach the branch's data.
    store::Status st;
    // OpenExisting asks for data that is already there; setting up a workstation is not meant to
    // create any on the server.
    auto db = store::Database::openServer(folder, server, store::Database::Mode::OpenExisting, st);
    if (!db) return refused(serverFailureText(server, st));
    rec::CONFIG config;
    const store::ReadStatus read = readConfig(*db, config);
    if (read.failed())
        return refused("the configuration of " + server.describe() + " could not be read: " + read.text + " (" +
                       read.detail + ")");
    if (read.found() == store::Found::NoRow)
        return refused("the data on " + server.describe() + " holds no configuration: its installation is not complete");
    // The server connection is no longer needed: the configuration row is already in the local
    // record, which supplies the branch name at the end.
    db.reset();

    // A folder that exists already is no error here, so an empty one prepared beforehand is
    // accepted.
    std::filesystem::create_directories(folder, ec);
    if (ec) return refused("the folder " + folder.string() + " could not be made: " + ec.message());
    const std::string log = responseLogConnectString(folder);
    if (auto made = createResponseTable(log); !made.ok) return {made, {}};
    // Written last, because the presence of this file is what marks a folder as taken in the first
    // check. If the log could not be made, the same folder can be tried again.
    ProfileFile location(WorkstationSettings::locationIni(folder));
    if (auto ps = location.set("Tova", "Location", log); !ps) return refused("Location.ini: " + ps.error);
    return {{true, {}}, std::string(clip(config.BRANCH_ID.str())) + " " + std::string(clip(config.NAME.str()))};
}

}  // namespace tova::core
