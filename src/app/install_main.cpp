// tova-install: makes a new working folder deliberately.
//
//   tova-install --demo <folder>            the data in the folder itself, with every data
//                                           file, the configuration, the branch detail with
//                                           its contact details, one branch, the
//                                           administrator, the reference files and the
//                                           sample business, and a Location.ini pointing at
//                                           the response log in the folder. Security is off,
//                                           so the program starts without a login; the
//                                           administrator's password is printed once.
//   tova-install --server [--sample-business] <folder>
//                                           the same installation with the data on the
//                                           database server that the [Data] section of the
//                                           workstation settings names, with the reference
//                                           files and, only when asked, the sample business;
//                                           refused when that database already holds data of
//                                           this program.
//   tova-install --copy-to-server <folder>  copies every file's rows of the folder's own data
//                                           to that server, one frame per file, checking the
//                                           row counts and a checksum of each; the folder's
//                                           data is left as it is. Refused when the server
//                                           already holds rows of a file to be copied.
//   tova-install --workstation <folder>     a further workstation's working folder for the
//                                           data on that server: its Location.ini and its own
//                                           response log, once the server is reached and
//                                           found to hold this program's data.
//
// A folder or a server database that already holds data is left alone.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/demo_data.h"
#include "app/demo_reference.h"
#include "core/installation.h"
#include "core/session.h"
#include "core/workstation_folder.h"
#include "platform/prompter.h"
#include "platform/workstation_settings.h"
#include "store/data_copy.h"
#include "store/data_source.h"

namespace {

int usage() {
    std::cerr << "usage: tova-install --demo <folder>\n"
                 "       tova-install --server [--sample-business] <folder>\n"
                 "       tova-install --copy-to-server <folder>\n"
                 "       tova-install --workstation <folder>\n";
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

// The reasons of a refusal, one per line ("|" separates them in the program's messages).
std::string lines(std::string text) {
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at))
        text.replace(at, 1, "\n  ");
    return text;
}

int workstation(const std::filesystem::path& folder, const tova::WorkstationSettings& settings) {
    auto login = server(settings);
    if (!login) return 1;
    const auto made = tova::core::makeWorkstationFolder(folder, *login);
    if (!made.result.ok) {
        std::cerr << "tova-install: no workstation folder was made: " << lines(made.result.error) << "\n";
        return 1;
    }
    std::cout << "tova-install: workstation folder made in " << folder.string() << " for branch " << made.branch
              << " (data: " << login->describe() << ")\n"
              << "tova-install: its response log is " << tova::core::responseLogFile(folder).string() << "\n";
    return 0;
}

// What the first folder of a branch is told once it is made.
int installed(const std::filesystem::path& folder, const tova::core::Installation& installation, const std::string& data) {
    if (auto response = tova::core::createResponseTable(installation.connectString); !response.ok)
        std::cerr << "tova-install: warning: " << response.error << "\n";
    std::cout << "tova-install: working folder made in " << folder.string() << "\n"
              << "tova-install: its data is " << data << "\n"
              << "tova-install: administrator user name " << installation.administrator.userName << ", password "
              << installation.administrator.password << "\n"
              << "tova-install: the password is shown only this once; change it with File > Change Password\n";
    return 0;
}

int failed(const std::string& error) {
    std::cerr << "tova-install: " << error << "\n";
    return 1;
}

int demoFolder(const std::filesystem::path& folder, tova::WorkstationSettings& settings) {
    const auto demo = tova::core::demoInstallation(folder, tova::core::newUserPassword());
    auto password = ownerPassword(settings);
    if (!password) return 1;
    if (auto result = tova::core::install(folder, password->reveal(), demo); !result.ok) return failed(result.error);
    // The reference files and the sample business, in the folder's own data.
    const auto data = tova::app::addDemoData(folder, password->reveal(), tova::Session{}.today());
    if (!data.ok) return failed(data.error);
    return installed(folder, demo, "in the folder itself");
}

int serverBranch(const std::filesystem::path& folder, const tova::WorkstationSettings& settings, bool sampleBusiness) {
    auto login = server(settings);
    if (!login) return 1;
    const auto today = tova::Session{}.today();
    auto branch = tova::core::demoInstallation(folder, tova::core::newUserPassword());
    // The reference files land with the installation: a branch is made whole or not at all.
    branch.startingRows = [today](tova::store::Database& db) {
        tova::ScriptedPrompter prompter;
        const auto added = tova::app::addBranchReferenceData(db, prompter, today);
        return added.ok ? std::string() : added.error;
    };
    if (auto result = tova::core::installOnServer(folder, *login, branch); !result.ok) return failed(result.error);
    if (sampleBusiness) {
        tova::store::Status st;
        auto db = tova::store::Database::openServer(folder, *login, tova::store::Database::Mode::OpenExisting, st);
        if (!db) return failed("the branch was made, but its data could not be opened for the sample business: " + st.text);
        if (auto added = tova::app::addDemoBusiness(*db, folder, today); !added.ok)
            return failed("the branch was made without all of its sample business: " + added.error);
    }
    return installed(folder, branch, "on " + login->describe());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool sampleBusiness = false;
    if (args.size() == 3 && args[0] == "--server" && args[1] == "--sample-business") {
        sampleBusiness = true;
        args.erase(args.begin() + 1);
    }
    if (args.size() != 2) return usage();
    const std::string& mode = args[0];
    const std::filesystem::path folder = args[1];
    // The owner password and the server's login live in this workstation's settings, never
    // in the working folder.
    tova::WorkstationSettings settings;

    if (mode == "--demo") return demoFolder(folder, settings);
    if (mode == "--server") return serverBranch(folder, settings, sampleBusiness);
    if (mode == "--copy-to-server") return copyToServer(folder, settings);
    if (mode == "--workstation") return workstation(folder, settings);
    return usage();
}
