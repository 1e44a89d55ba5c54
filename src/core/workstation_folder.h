#pragma once
// A further workstation of a branch whose data is on the data server: its working folder
// holds no data, only its Location.ini and its own response log, and everything else comes
// from the server its workstation settings name. Made only once the server has been reached
// with those settings and is found to hold this program's data, so a folder is never made for
// settings the program would halt on.

#include <filesystem>
#include <string>

#include "core/installation.h"
#include "store/postgres_backend.h"

namespace tova::core {

struct WorkstationFolder {
    InstallResult result;
    std::string branch;   // "<CON:BRANCH_ID> <CON:NAME>" of the server's data, once reached
};

// Checks that `server` can be reached and holds this program's data with its configuration
// row, then makes `folder` (when missing) with a Location.ini that names the response log in
// the folder itself (responseLogConnectString) and that log. Refused, with nothing made, when
// the server cannot be reached, refuses the login or holds no data of this program (the
// reasons are serverFailureText's), and when the folder already is a working folder (it holds
// data or a Location.ini). A response log the folder holds already is kept.
WorkstationFolder makeWorkstationFolder(const std::filesystem::path& folder, const store::ServerLogin& server);

}  // namespace tova::core
