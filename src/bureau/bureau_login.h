#pragma once
// The bureau log-in MLCB as the libraries get it: user name, password and branch code of the
// first row, without trailing blanks (the branch code cut to 6 characters); blank values when
// the file is empty. The queue rows that carry a branch code take it whole, as stored.
//
// The password never rests in clear: MLC:PIN holds it sealed with a key from the workstation
// settings (not in the shared working folder). It is opened into a Secret only for the call
// that needs it, and is never shown, logged or copied into another file. A row written by an
// older installation with the password in clear is read as it is and sealed on the spot.

#include <optional>
#include <string>
#include <string_view>

#include "dictionary/records.h"
#include "platform/bureau/secret_box.h"
#include "platform/prompter.h"
#include "platform/workstation_settings.h"
#include "store/database.h"

namespace tova::bureau {

struct BureauLogin {
    std::string user;       // MLC:ACC, at most 10 characters
    Secret password;        // MLC:PIN opened, at most 10 characters
    std::string branch;     // MLC:BNCHCODE, at most 6 characters: for the bureau's libraries only
    std::string branchCode; // MLC:BNCHCODE as stored (8 characters): for the queue rows
    // The password is sealed with a key this workstation does not hold: it goes out blank and
    // the bureau refuses the log-in.
    bool passwordUnreadable = false;
    // Sealing an older installation's clear password failed to write: the password is still
    // in clear in MLCB. Reported by the caller with the file-error report (readBureauLogin
    // with a prompter does so itself).
    store::Status sealing;
    // The row could not be read (not an empty file): the values are blank. Reported as the
    // sealing is.
    store::Status read;
};

// The key that seals MLC:PIN: the workstation setting [Bureau] PinKey, made on first use.
// Workstations that share one working folder must hold the same key, as they hold the same
// owner password. nullopt when the setting holds no valid key (it is then left as it is) or
// a new one cannot be written.
std::optional<Secret> bureauPinKey(WorkstationSettings& settings);

// Reads the first MLCB row.
BureauLogin readBureauLogin(store::Database& db, std::string_view pinKey);
// The same, reporting a failed write of the sealed password with the file-error report.
BureauLogin readBureauLogin(store::Database& db, std::string_view pinKey, Prompter& prompter);

// The log-in for a call of the bureau's libraries. nullopt when MLCB could not be read (the
// file-error report was shown): the call is not made, since blank values in its place would
// reach the bureau as this installation's log-in. An empty file gives blank values, and the
// call is made: the bureau's answer tells the user.
std::optional<BureauLogin> loginForCall(store::Database& db, std::string_view pinKey, Prompter& prompter);

// Puts a password (its first 10 characters) into the row in sealed form; false when the key
// is not usable, leaving the row unchanged.
bool setBureauPassword(rec::MLCB& row, std::string_view pinKey, std::string_view password);

// The row's password in clear: nullopt when it is sealed with another key or damaged. A
// value that is not sealed (an older installation's) is taken as it is.
std::optional<Secret> bureauPassword(const rec::MLCB& row, std::string_view pinKey);

}  // namespace tova::bureau
