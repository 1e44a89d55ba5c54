/*
 * Replaces the password of the BUSERS row whose CODE is the session's USER_CODE. accept runs the
 * old, new and confirmation checks in that order and stops at the first that fails; when all pass,
 * it reads the row again and writes it with the new hash. Each check shows its own message, so its
 * caller needs only the outcome.
 */
#include "core/password_change.h"

#include "core/password.h"
#include "dictionary/records.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::core {

PasswordChange::PasswordChange(store::Database& db, Session& session, Prompter& prompter)
    : db_(db), session_(session), prompter_(prompter) {}

bool PasswordChange::checkOld(const std::string& oldPassword) {
    store::File<rec::BUSERS> users(db_);
    users.clear();
    users.rec.CODE = static_cast<std::int16_t>(session_.USER_CODE);
    const store::ReadStatus read = users.get(rec::BUSERS::Key::KEYCODE);
    if (read.failed()) {
        store::reportFileError(prompter_, rec::BUSERS::def().label, read);
        return false;
    }
    // A read that works but finds no row does not count as failed, so it needs its own test before
    // PASSWORD is compared.
    if (read.found() == store::Found::NoRow) {
        prompter_.inform("Password ERROR", "Error in BUser file");
        return false;
    }
    if (!passwordMatches(users.rec.PASSWORD.view(), oldPassword)) {
        prompter_.inform("Password ERROR", "Wrong Old Password");
        return false;
    }
    return true;
}

bool PasswordChange::checkNew(const std::string& oldPassword, const std::string& newPassword) {
    // Measured after clipping trailing blanks: "abcde " counts as 5 and is refused.
    if (clip(newPassword).size() < 6) {
        prompter_.inform("Password Error", "Password must be at least 6 characters long");
        return false;
    }
    if (clip(newPassword) == clip(oldPassword)) {
        prompter_.inform("Password Error", "You must change the password");
        return false;
    }
    return true;
}

bool PasswordChange::checkConfirm(const std::string& newPassword, const std::string& confirmation) {
    if (clip(confirmation) != clip(newPassword)) {
        prompter_.inform("Password ERROR", "Confirmation Password Error");
        return false;
    }
    return true;
}

PasswordChange::Field PasswordChange::accept(const std::string& oldPassword, const std::string& newPassword,
                                             const std::string& confirmation) {
    if (!checkOld(oldPassword)) return Field::Old;
    if (!checkNew(oldPassword, newPassword)) return Field::New;
    if (!checkConfirm(newPassword, confirmation)) return Field::Confirm;

    // The row checkOld read was local to it, so it is read again here; put then writes the record
    // back with only PASSWORD changed.
    store::File<rec::BUSERS> users(db_);
    users.clear();
    users.rec.CODE = static_cast<std::int16_t>(session_.USER_CODE);
    auto st = users.get(rec::BUSERS::Key::KEYCODE);
    if (st) {
        users.rec.PASSWORD = hashPassword(newPassword);
        // A failed hash comes back empty; turning it into an error keeps a blank from being stored
        // over the old hash.
        st = users.rec.PASSWORD.blank() ? store::Status::error(store::Err::System, "hashing failed") : users.put();
    }
    if (!st) {
        // Not left unreported: the user must know the old password still holds.
        prompter_.ask(store::formErrorMessage(rec::BUSERS::def(), store::FormAction::Change, st));
        return Field::New;
    }
    return Field::None;
}

}  // namespace tova::core
