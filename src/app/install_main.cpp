// tova-install --demo <folder>: makes a new working folder deliberately, with every data
// file, the configuration, the branch detail with its contact details, one branch, the
// administrator, and a Location.ini pointing at a local response database. Security is off,
// so the program starts without a login; the administrator's password is printed once.
// A folder that already holds data is left alone.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "core/installation.h"
#include "platform/workstation_settings.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--demo") != 0) {
        std::cerr << "usage: tova-install --demo <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[2];

    // The owner password lives in this workstation's settings, never in the working folder.
    tova::WorkstationSettings settings;
    auto password = settings.ownerPassword();
    if (!password) {
        tova::Secret fresh(tova::core::newOwnerPassword());
        if (auto st = settings.setOwnerPassword(fresh); !st) {
            std::cerr << "tova-install: the owner password could not be kept: " << st.error << "\n";
            return 1;
        }
        password = fresh;
    }

    const auto demo = tova::core::demoInstallation(folder, tova::core::newUserPassword());
    if (auto result = tova::core::install(folder, password->reveal(), demo); !result.ok) {
        std::cerr << "tova-install: " << result.error << "\n";
        return 1;
    }
    if (auto result = tova::core::createResponseTable(demo.connectString); !result.ok)
        std::cerr << "tova-install: warning: " << result.error << "\n";
    std::cout << "tova-install: demo working folder made in " << folder.string() << "\n"
              << "tova-install: administrator user name " << demo.administrator.userName << ", password "
              << demo.administrator.password << "\n"
              << "tova-install: the password is shown only this once; change it with File > Change Password\n";
    return 0;
}
