#pragma once
// The workstation's own settings, kept outside the shared working folder in a folder of the
// user's: $TOVA_SETTINGS_DIR, else $XDG_CONFIG_HOME/tova, else ~/.config/tova. The folder is
// created readable by its owner only (0700) and its profile file "workstation.ini" likewise
// (0600), because it holds the owner password of the data and other secrets.
//
//   [Data]    OwnerPassword=   the owner password of the encrypted data files; the
//                              environment's TOVA_OWNER_PASSWORD, when set, wins
//   [Bureau]  VendorName=      the vendor name handed to the credit bureau
//   [Drives]  C=/srv/branch    the folder that stands for a drive letter
//
// Other modules keep their own named values (and secrets) in sections of their own.
// Money.ini and WIN.INI belong to the machine and live in the same folder; tova.INI and
// Location.ini belong to the working folder.
//
// A secret is written between double quotes when it starts or ends with a blank (a profile
// value loses them otherwise) and read back without them.
//
// Secrets come back as Secret, which has no text conversion and no stream output, so a
// secret cannot slip into a log line or a message by accident. Error texts never hold values.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile_file.h"

namespace tova {

// A password or key. Its characters are reached only through reveal(), and are wiped when
// the object goes away.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string value) : value_(std::move(value)) {}
    Secret(const Secret& other) = default;
    Secret(Secret&& other) noexcept : value_(std::move(other.value_)) { other.wipe(); }
    Secret& operator=(const Secret& other) {
        if (this != &other) {
            wipe();
            value_ = other.value_;
        }
        return *this;
    }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            wipe();
            value_ = std::move(other.value_);
            other.wipe();
        }
        return *this;
    }
    ~Secret() { wipe(); }

    const std::string& reveal() const { return value_; }
    bool empty() const { return value_.empty(); }
    std::size_t size() const { return value_.size(); }
    friend bool operator==(const Secret& a, const Secret& b) { return a.value_ == b.value_; }

private:
    void wipe() noexcept;
    std::string value_;
};

class WorkstationSettings {
public:
    static constexpr const char* kDefaultVendorName = "Quorvin Software";
    static constexpr std::size_t kOwnerPasswordMax = 20;

    // The settings in `folder`. Nothing is created until something is written or
    // prepare() is called.
    explicit WorkstationSettings(std::filesystem::path folder);
    // The settings in the folder the environment names (see above).
    WorkstationSettings();

    // $TOVA_SETTINGS_DIR, else $XDG_CONFIG_HOME/tova, else $HOME/.config/tova (the home
    // folder from the user database when HOME is unset); empty when none can be found.
    static std::filesystem::path defaultFolder();

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path settingsFile() const;
    // Money.ini and WIN.INI of this machine.
    std::filesystem::path moneyIni() const;
    std::filesystem::path winIni() const;
    // tova.INI and Location.ini of a working folder (the program's ".\"); a name spelt in
    // other capitals in that folder is found as well.
    static std::filesystem::path tovaIni(const std::filesystem::path& workFolder);
    static std::filesystem::path locationIni(const std::filesystem::path& workFolder);

    // Creates the folder (0700) when missing and takes group and other access away from the
    // folder and the settings file if someone gave it. Every write does this first; every
    // read does it too, and reads on when it fails.
    ProfileStatus prepare() const;

    // The owner password: TOVA_OWNER_PASSWORD when set and not empty, else the setting;
    // nothing when neither holds one.
    std::optional<Secret> ownerPassword() const;
    // Refused when empty or longer than 20 characters.
    ProfileStatus setOwnerPassword(const Secret& password);

    std::string vendorName() const;
    ProfileStatus setVendorName(std::string_view name);

    // Drive letter (upper case) -> folder. Entries that are not a single letter are left out.
    std::map<char, std::filesystem::path> drives() const;
    ProfileStatus setDrive(char letter, const std::filesystem::path& folder);

    // Named values of other modules.
    std::optional<std::string> value(std::string_view section, std::string_view name) const;
    ProfileStatus setValue(std::string_view section, std::string_view name, std::string_view value);
    std::optional<Secret> secret(std::string_view section, std::string_view name) const;
    ProfileStatus setSecret(std::string_view section, std::string_view name, const Secret& secret);

private:
    ProfileFile file() const;
    // Makes the existing folder 0700 and file 0600 at most (the folders above keep theirs) and
    // removes the hidden copies an interrupted write left.
    ProfileStatus restrictAccess() const;

    std::filesystem::path folder_;
};

}  // namespace tova
