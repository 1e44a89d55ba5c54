#pragma once
// BrowseBUsers and UpdateBUsers: the rules of the users list and of the users form. Users
// are never removed: deleting marks them "DEL". Every saved change of an audited right
// leaves an AUDIT row, written in the same transaction as the user's record.

#include <optional>
#include <string>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::core {

// The list's Insert button works only for the system administrator.
bool mayInsertUser(const Session& session);

// The list's Change button: the administrator may change anyone; anyone else only users
// with a higher code than their own. Shows "Edit Error" otherwise.
bool mayChangeUser(const Session& session, int code, Prompter& prompter);

// The list's Delete button: refuses the administrator, asks "Are you Absolutely Sure?" and
// marks the user "DEL". True when the user was marked.
bool deleteUser(store::Database& db, int code, Prompter& prompter);

class UserForm {
public:
    enum class Request { Insert, Change, View };
    enum class Field { None, UserName, Password, Other };

    // `users` is the handle on BUSERS the form reads and writes through (the list's buffer).
    UserForm(store::Database& db, Session& session, Prompter& prompter, store::FileBase& users);

    // Prepares the form: a primed new user, or the user with `code` (false when not found).
    // With code 0 a change works on the row the handle last read.
    bool open(Request request, int code = 0);
    Request request() const { return request_; }
    std::string caption() const;   // "Adding a Users Record", "Changing a Users Record", "View Record"
    bool readOnly() const { return request_ == Request::View; }

    // The form's values. `user.PASSWORD` holds the stored hash and is never shown; the typed
    // password goes into `password` (blank on a change keeps the stored one).
    rec::BUSERS user;
    std::string password;

    // Field checks, run when a field is accepted and again on OK.
    bool checkUserName();
    bool checkPassword();

    // Takes the user as the handle's buffer holds it now (a window's entries were stored there).
    void takeFromHandle() { user = handleRecord(); }

    // The checks of OK: the field to go back to, Field::None when all pass.
    Field validate();

    // Saves `user` (with the hash of a typed password) and the audit rows of the rights that
    // changed since the form opened, in one transaction: all of it lands or none. Shows no
    // message; on failure the handle holds the row as stored.
    store::Status write();

    // After a save: the logged-in user's own record gives the session its rights.
    void saved();

    // OK as one step: validate, write (its failure shown with the store's message), saved.
    // Returns the field to go back to, Field::None when saved (or, in view mode, when there
    // was nothing to save), Field::Other when the write failed.
    Field save();

private:
    rec::BUSERS handleRecord() const;
    void setHandleRecord(const rec::BUSERS& record);

    store::Database& db_;
    Session& session_;
    Prompter& prompter_;
    store::FileBase& file_;
    Request request_ = Request::Insert;
    rec::BUSERS opening_;   // the rights as the form opened
};

}  // namespace tova::core
