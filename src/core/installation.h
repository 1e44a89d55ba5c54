#pragma once
// Making a new working folder: the data with every file, the one configuration record, the
// branch detail, the branches, and the folder's Location.ini. A folder that already holds
// data is never touched.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/postgres_backend.h"

namespace tova::core {

struct InstallBranch {
    std::string id;          // BRA:BRANCH_ID, 3 characters
    std::string name;        // BRA:SHORTNAME
};

// The first user of a new folder: the system administrator (code 1).
struct InstallUser {
    std::string userName;            // BUSE:USERNAME, 6 to 10 characters
    std::string password;            // stored only as its hash
    std::string surname, firstName;
    std::string idNumber;            // BUSE:IDNUMBER; users are keyed by it, so never left blank
};

// The branch's contact details (BDETAL).
struct InstallContact {
    std::string ncrReg, vatReg;
    std::string address1, address2, town, code;
    std::string telephone, fax, email;
};

struct Installation {
    std::string branchId;            // CON:BRANCH_ID, 4 characters
    std::string name;                // CON:NAME
    double vatRate = 0;              // CON:VATRATE, percent
    bool security = false;           // CON:SECURITY
    std::int32_t businessDay = 0;    // CON:DATE (0: set to today at the first start)
    std::string businessName;        // BDE:BUS_NAME
    double repoRate = 0;             // BDE:REPORATE, percent
    InstallContact contact;          // the rest of the branch detail
    InstallUser administrator;       // none when its user name is blank
    std::vector<InstallBranch> branches;
    std::string connectString;       // [Tova] Location of .\Location.ini
    // Further rows the branch starts with (its reference files), written inside the
    // installation's frame so that the branch lands whole or not at all; none when empty.
    // Answers what failed, or an empty text.
    std::function<std::string(store::Database&)> startingRows;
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

// The demo installation of `folder`: one branch with its contact details, the administrator
// "sysadmin" with `adminPassword` and an ID number of its own, security off, and the bureau's response table in a local
// SQLite database of the folder reached over ODBC.
Installation demoInstallation(const std::filesystem::path& folder, const std::string& adminPassword);

// A working folder's own response log: "c5resp.db" in the folder, by its absolute path. Each
// workstation's folder has its own.
std::filesystem::path responseLogFile(const std::filesystem::path& folder);
// Its connection, through the SQLite ODBC driver.
std::string responseLogConnectString(const std::filesystem::path& folder);

// A fresh random password for a first user (10 letters and digits).
std::string newUserPassword();

// A fresh random owner password for a new installation (20 letters and digits).
std::string newOwnerPassword();

// Creates the response table in the database the connection string names.
InstallResult createResponseTable(const std::string& connectString);

}  // namespace tova::core
