#pragma once
// Making a new working folder: the data with every file, the one configuration record, the
// branch detail, the branches, and the folder's Location.ini. A folder that already holds
// data is never touched.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "store/postgres_backend.h"

namespace tova::core {

struct InstallBranch {
    std::string id;          // BRA:BRANCH_ID, 3 characters
    std::string name;        // BRA:SHORTNAME
};

struct Installation {
    std::string branchId;            // CON:BRANCH_ID, 4 characters
    std::string name;                // CON:NAME
    double vatRate = 0;              // CON:VATRATE, percent
    bool security = false;           // CON:SECURITY
    std::int32_t businessDay = 0;    // CON:DATE (0: set to today at the first start)
    std::string businessName;        // BDE:BUS_NAME
    double repoRate = 0;             // BDE:REPORATE, percent
    std::vector<InstallBranch> branches;
    std::string connectString;       // [Tova] Location of .\Location.ini
};

struct InstallResult {
    bool ok = false;
    std::string error;               // what failed; never holds the owner password
};

// Creates the working folder `folder` (made when missing) with the owner password.
InstallResult install(const std::filesystem::path& folder, const std::string& ownerPassword,
                      const Installation& installation);

// The same installation with the data on a database server: refused when the server's
// database already holds data of this program. The working folder gets its Location.ini.
InstallResult installOnServer(const std::filesystem::path& folder, const store::ServerLogin& server,
                              const Installation& installation);

// The demo installation of `folder`: one branch, security off, and the bureau's response
// table in a local SQLite database of the folder reached over ODBC.
Installation demoInstallation(const std::filesystem::path& folder);

// A fresh random owner password for a new installation (20 letters and digits).
std::string newOwnerPassword();

// Creates the response table in the database the connection string names.
InstallResult createResponseTable(const std::string& connectString);

}  // namespace tova::core
