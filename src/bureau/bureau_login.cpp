/*
 * Reads the bureau log-in from the first MLCB row and hands it on with its password opened. The
 * caller passes in the key that bureauPinKey gives; readBureauLogin opens PIN with it, the
 * overload with a prompter adds the error reports, and loginForCall turns a failed read into no
 * log-in at all.
 */
#include "bureau/bureau_login.h"

#include "dictionary/text.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::bureau {

std::optional<Secret> bureauPinKey(WorkstationSettings& settings) {
    if (auto key = settings.secret("Bureau", "PinKey")) {
        // An invalid key is not replaced: a new one could not open a PIN sealed earlier.
        if (validSecretKey(key->reveal())) return key;
        return std::nullopt;
    }
    auto key = newSecretKey();
    // The key goes out only once it is stored, since a PIN sealed with a key that was then lost
    // could not be opened again.
    if (!settings.setSecret("Bureau", "PinKey", key)) return std::nullopt;
    return key;
}

bool setBureauPassword(rec::MLCB& row, std::string_view pinKey, std::string_view password) {
    Secret clear{std::string(clip(password.substr(0, 10)))};
    auto sealed = seal(pinKey, clear.reveal());
    if (!sealed) return false;
    row.PIN = *sealed;
    return true;
}

std::optional<Secret> bureauPassword(const rec::MLCB& row, std::string_view pinKey) {
    auto stored = row.PIN.view();
    if (!isSealed(stored)) return Secret(firstBytes(stored, 10));
    return open(pinKey, stored);
}

BureauLogin readBureauLogin(store::Database& db, std::string_view pinKey) {
    BureauLogin login;
    store::File<rec::MLCB> mlcb(db);
    store::ReadStatus st = mlcb.setFileOrder();
    if (st) st = mlcb.next();
    // End of file is not kept here, so login.read tells an unreadable file from an empty one.
    if (st.failed()) login.read = st;
    if (st.found() != store::Found::Row) return login;  // an empty file gives blank values

    login.user = firstBytes(mlcb.rec.ACC.view(), 10);
    login.branch = firstBytes(mlcb.rec.BNCHCODE.view(), 6);
    login.branchCode = mlcb.rec.BNCHCODE.str();
    if (auto password = bureauPassword(mlcb.rec, pinKey)) {
        // From here the clear text lives in login.password, where the sealing below reads it.
        login.password = std::move(*password);
        // An older installation's clear password is sealed at once.
        if (!isSealed(mlcb.rec.PIN.view()) && !mlcb.rec.PIN.blank() &&
            setBureauPassword(mlcb.rec, pinKey, login.password.reveal()))
            login.sealing = mlcb.put();
    } else {
        login.passwordUnreadable = true;
    }
    return login;
}

BureauLogin readBureauLogin(store::Database& db, std::string_view pinKey, Prompter& prompter) {
    BureauLogin login = readBureauLogin(db, pinKey);
    if (!login.sealing) (void)store::reportFileError(prompter, "MLCB", login.sealing);
    if (!login.read) (void)store::reportFileError(prompter, "MLCB", login.read);
    return login;
}

std::optional<BureauLogin> loginForCall(store::Database& db, std::string_view pinKey, Prompter& prompter) {
    BureauLogin login = readBureauLogin(db, pinKey, prompter);
    // A failed sealing or an unreadable password still gives a log-in.
    if (!login.read) return std::nullopt;
    return login;
}

}  // namespace tova::bureau
