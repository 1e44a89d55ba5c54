// tova-install: makes a new working folder deliberately.
//
//   tova-install --demo <folder>            the data in the folder itself, with every data
//                                           file, the configuration, the branch detail with
//                                           its contact details, one branch, the
//                                           administrator, and a Location.ini pointing at a
//                                           local response database. Security is off, so the
//                                           program starts without a login; the
//                                           administrator's password is printed once.
//   tova-install --server <folder>          the same installation with the data on the
//                                           database server that the [Data] section of the
//                                           workstation settings names; refused when that
//                                           database already holds data of this program.
//   tova-install --copy-to-server <folder>  copies every file's rows of the folder's own data
//                                           to that server, one frame per file, checking the
//                                           row counts and a checksum of each; the folder's
//                                           data is left as it is. Refused when the server
//                                           already holds rows of a file to be copied.
//
// A folder or a server database that already holds data is left alone.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/demo_data.h"
#include "core/installation.h"
#include "core/session.h"
#include "platform/workstation_settings.h"
#include "store/data_copy.h"
#include "store/data_source.h"

namespace {

int usage() {
    std::cerr << "usage: tova-install --demo <folder>\n"
                 "       tova-install --server <folder>\n"
                 "       tova-install --copy-to-server <folder>\n";
    return 2;
}

// The owner password of this workstation, made and kept when there is none yet.
std::optional<tova::Secret> ownerPassword(tova::WorkstationSettings& settings) {
    auto password = settings.ownerPassword();
    if (password) return password;
    tova::Secret fresh(tova::core::newOwnerPassword());
    if (auto st = settings.setOwnerPassword(fresh); !st) {
        std::cerr << "tova-install: the owner password could not be kept: " << st.error << "\n";
        return std::nullopt;
    }
    return fresh;
}

// The server the settings name, or a message saying why there is none.
std::optional<tova::store::ServerLogin> server(const tova::WorkstationSettings& settings) {
    std::string problem;
    auto login = tova::store::serverLogin(settings, problem);
    if (!login) {
        std::cerr << "tova-install: the workstation settings (" << settings.settingsFile().string()
                  << ") name no data server: set Host, Database and User in their [Data] section\n";
        return std::nullopt;
    }
    if (!problem.empty()) {
        std::cerr << "tova-install: " << problem << "\n";
        return std::nullopt;
    }
    return login;
}

int copyToServer(const std::filesystem::path& folder, tova::WorkstationSettings& settings) {
    auto login = server(settings);
    if (!login) return 1;
    auto password = settings.ownerPassword();
    if (!password) {
        std::cerr << "tova-install: this workstation has no owner password to open the folder's data\n";
        return 1;
    }
    tova::store::Status st;
    auto from = tova::store::Database::open(folder, password->reveal(), tova::store::Database::Mode::OpenExisting, st);
    if (!from) {
        std::cerr << "tova-install: the data of " << folder.string() << " could not be opened: " << st.text << "\n";
        return 1;
    }
    auto to = tova::store::Database::openServer(folder, *login, tova::store::Database::Mode::OpenExisting, st);
    if (!to && st.code == tova::store::Err::NoFile)
        to = tova::store::Database::openServer(folder, *login, tova::store::Database::Mode::CreateNew, st);
    if (!to) {
        std::cerr << "tova-install: " << login->describe() << " could not be opened: " << st.text << " (" << st.detail
                  << ")\n";
        return 1;
    }
    auto result = tova::store::copyData(*from, *to, tova::store::storeFiles(), [](const std::string& label) {
        std::cout << "tova-install: copying " << label << "\n" << std::flush;
    });
    for (const auto& file : result.copied)
        std::cout << "tova-install: " << file.label << ": " << file.rows << " rows copied and checked\n";
    if (!result.ok) {
        if (result.failedFile.empty())
            std::cerr << "tova-install: nothing was copied: " << result.error << "\n";
        else
            std::cerr << "tova-install: the copy of " << result.failedFile << " failed and left nothing of it on the server: "
                      << result.error << "\n";
        return 1;
    }
    std::cout << "tova-install: the data of " << folder.string() << " is on " << login->describe() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    const std::string mode = argv[1];
    const std::filesystem::path folder = argv[2];
    // The owner password and the server's login live in this workstation's settings, never
    // in the working folder.
    tova::WorkstationSettings settings;

    if (mode == "--copy-to-server") return copyToServer(folder, settings);
    if (mode != "--demo" && mode != "--server") return usage();

    const auto demo = tova::core::demoInstallation(folder, tova::core::newUserPassword());
    tova::core::InstallResult result;
    if (mode == "--server") {
        auto login = server(settings);
        if (!login) return 1;
        result = tova::core::installOnServer(folder, *login, demo);
    } else {
        auto password = ownerPassword(settings);
        if (!password) return 1;
        result = tova::core::install(folder, password->reveal(), demo);
        // The sample business lives in the demo folder's own data only.
        if (result.ok) {
            const auto data = tova::app::addDemoData(folder, password->reveal(), tova::Session{}.today());
            if (!data.ok) result = {false, data.error};
        }
    }
    if (!result.ok) {
        std::cerr << "tova-install: " << result.error << "\n";
        return 1;
    }
    if (auto response = tova::core::createResponseTable(demo.connectString); !response.ok)
        std::cerr << "tova-install: warning: " << response.error << "\n";
    std::cout << "tova-install: demo working folder made in " << folder.string() << "\n";
    if (mode == "--server") std::cout << "tova-install: its data is on " << server(settings)->describe() << "\n";
    std::cout << "tova-install: administrator user name " << demo.administrator.userName << ", password "
              << demo.administrator.password << "\n"
              << "tova-install: the password is shown only this once; change it with File > Change Password\n";
    return 0;
}
