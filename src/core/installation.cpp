/*
 * Builds a new set of data in two stages: one transaction creates the files and adds the first
 * rows, then Location.ini is written outside it. The two install functions differ in how they open
 * the database and in what they do after a failure; both leave the filling to fill. The other
 * functions supply what an installation needs: demo values, random passwords and the response
 * log's path and table.
 */
#include "core/installation.h"

#include <sodium.h>

#include <stdexcept>
#include <system_error>

#include "core/password.h"
#include "core/rights.h"
#include "dictionary/records.h"
#include "platform/profile_file.h"
#include "platform/workstation_settings.h"
#include "store/database.h"
#include "store/file.h"
#include "store/remote_table.h"

namespace tova::core {

namespace {
InstallResult failed(std::string why) { return {false, std::move(why)}; }
}  // namespace

namespace {

// The installation step proper, on data just made: every file, the configuration, branch
// detail, branches and administrator in one frame (all or nothing), then the folder's
// Location.ini. `written` tells whether the data landed.
InstallResult fill(store::Database& db, const std::filesystem::path& folder, const Installation& installation,
                   bool& written) {
    written = false;
    store::Status st;
    {
        // Every early return in this block comes before the commit, so `written` is still false
        // when the caller sees the failure.
        store::Transaction frame(db);
        if (!frame.ok()) return failed("the data could not be written: " + frame.status().text);
        // The files have to exist before the first row below can be added.
        if (st = db.createAll(); !st) return failed("the data files could not be created: " + st.text);

        store::File<rec::CONFIG> config(db);
        config.clear();
        config.rec.BRANCH_ID = installation.branchId;
        config.rec.NAME = installation.name;
        config.rec.VATRATE = installation.vatRate;
        config.rec.SECURITY = installation.security ? 1 : 0;
        config.rec.DATE = installation.businessDay;
        if (st = config.add(); !st) return failed("CONFIG: " + st.text);

        store::File<rec::BDETAL> detail(db);
        detail.clear();
        detail.rec.BUS_NAME = installation.businessName;
        detail.rec.REPORATE = installation.repoRate;
        const auto& c = installation.contact;
        detail.rec.NCR_REG = c.ncrReg;
        detail.rec.VAT_REG = c.vatReg;
        detail.rec.PHYS1 = c.address1;
        detail.rec.PHYS2 = c.address2;
        detail.rec.PHYS3 = c.town;
        detail.rec.CODE = c.code;
        detail.rec.TELEPHONE = c.telephone;
        detail.rec.FAX = c.fax;
        detail.rec.EMAIL = c.email;
        if (st = detail.add(); !st) return failed("BDETAL: " + st.text);

        store::File<rec::BRANCH> branch(db);
        for (const auto& b : installation.branches) {
            branch.clear();
            branch.rec.BRANCH_ID = b.id;
            branch.rec.SHORTNAME = b.name;
            if (st = branch.add(); !st) return failed("BRANCH " + b.id + ": " + st.text);
        }
        // With a blank user name no user row is added here, and ConfigForm::open refuses access
        // while the users file is empty.
        if (const auto& admin = installation.administrator; !admin.userName.empty()) {
            store::File<rec::BUSERS> users(db);
            users.clear();
            // Runs before the fields are filled, so that the values assigned below are the ones
            // that stand.
            primeNewUser(users.rec);
            // Code 1 is the one user ConfigForm::open lets in when security is on.
            users.rec.CODE = 1;
            users.rec.USERNAME = admin.userName;
            users.rec.SURNAME = admin.surname;
            users.rec.NAME1 = admin.firstName;
            users.rec.IDNUMBER = admin.idNumber;
            users.rec.BRANCH_CODE = "All";
            const std::string hash = hashPassword(admin.password);
            // An empty hash counts as a failure, so no administrator is stored with a blank
            // password.
            if (hash.empty()) return failed("the administrator's password could not be hashed");
            users.rec.PASSWORD = hash;
            if (st = users.add(); !st) return failed("BUSERS: " + st.text);
        }
        // Tested first because calling an empty std::function throws. It runs last before the
        // commit, so it can build on the rows above, and any text it returns gives up the whole
        // installation.
        if (installation.startingRows)
            if (auto why = installation.startingRows(db); !why.empty()) return failed(why);
        if (st = frame.commit(); !st) return failed("the data could not be written: " + st.text);
        written = true;
    }

    // Written only once the data is committed. If this fails, the result is not ok although
    // `written` is true, and the rows stay.
    ProfileFile location(WorkstationSettings::locationIni(folder));
    if (auto ps = location.set("Tova", "Location", installation.connectString); !ps)
        return failed("Location.ini: " + ps.error);
    return {true, {}};
}

}  // namespace

InstallResult install(const std::filesystem::path& folder, const std::string& ownerPassword,
                      const Installation& installation) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code is tested and not the return value, because create_directories also returns
    // false for a folder that already exists.
    if (ec) return failed("the folder " + folder.string() + " could not be made: " + ec.message());
    if (store::Database::exists(folder)) return failed("the folder " + folder.string() + " already holds data");

    store::Status st;
    auto db = store::Database::open(folder, ownerPassword, store::Database::Mode::CreateNew, st);
    if (!db) return failed("the data could not be created: " + st.text);
    bool written = false;
    return fill(*db, folder, installation, written);
}

InstallResult installOnServer(const std::filesystem::path& folder, const store::ServerLogin& server,
                              const Installation& installation) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return failed("the folder " + folder.string() + " could not be made: " + ec.message());
    store::Status st;
    auto db = store::Database::openServer(folder, server, store::Database::Mode::CreateNew, st);
    if (!db) return failed("the data could not be created on " + server.describe() + ": " + st.text + " (" + st.detail + ")");
    bool written = false;
    // The result alone cannot tell whether data landed: a failed CONFIG row gives not ok with
    // `written` false, a failed Location.ini gives not ok with `written` true, and only the first
    // is abandoned.
    auto result = fill(*db, folder, installation, written);
    // A server database whose data could not be written is left as it was found: empty.
    if (!result.ok && !written) (void)db->abandonNew();
    return result;
}

// Works on the path's text and does not need the folder to exist: "/data/x/../branch" gives
// "/data/branch/c5resp.db". Being absolute, the path does not depend on the directory a later
// process runs in.
std::filesystem::path responseLogFile(const std::filesystem::path& folder) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(folder, ec);
    if (ec) absolute = folder;
    return absolute.lexically_normal() / "c5resp.db";
}

std::string responseLogConnectString(const std::filesystem::path& folder) {
    return "DRIVER=SQLite3;Database=" + responseLogFile(folder).string();
}

// Only fills in values; nothing is written until the result is passed to an install function. The
// business day stays 0 and startingRows stays empty.
Installation demoInstallation(const std::filesystem::path& folder, const std::string& adminPassword) {
    Installation demo;
    demo.branchId = "0010";  // its first three characters name the branch "001" of its stock
    demo.name = "Demo Branch";
    demo.vatRate = 15;
    demo.security = false;
    demo.businessName = "Demo Branch";
    demo.repoRate = 7;
    // Filled by position in the member order of InstallContact. All its members are strings, so
    // reordering them there would misplace these values without a compile error.
    demo.contact = {"NCRCP0000", "4000000000", "1 Demo Street", "Demo Park", "Johannesburg", "2001",
                    "011 000 0000", "011 000 0001", "demo@example.co.za"};
    // The first user added without an ID number must not meet the administrator's blank one
    // on the user file's ID number key.
    demo.administrator = {"sysadmin", adminPassword, "Administrator", "System", "7001015800080"};
    demo.branches = {{"001", "Demo Branch"}};
    demo.connectString = responseLogConnectString(folder);
    return demo;
}

namespace {
std::string randomPassword(int length) {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure and repeated calls are fine.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    // Leaves out I, O, l, 0 and 1, which are easily misread when a password is copied by hand.
    static constexpr char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string password;
    // The array holds 57 characters and a terminating zero, so sizeof less 1 makes the index run
    // from 0 to 56. randombytes_uniform picks evenly in that range, which a plain remainder would
    // not.
    for (int i = 0; i < length; ++i) password += kChars[randombytes_uniform(sizeof(kChars) - 1)];
    return password;
}
}  // namespace

std::string newOwnerPassword() { return randomPassword(20); }
std::string newUserPassword() { return randomPassword(10); }

InstallResult createResponseTable(const std::string& connectString) {
    store::Status st;
    // Opening is the whole job: the table is tested for null and let go on return.
    auto table = store::RemoteTable::open(connectString, rec::C5Resp::def(), st);
    if (!table) return failed("the response table could not be made: " + st.text);
    return {true, {}};
}

}  // namespace tova::core
