/*
 * Checks a typed name and password against the BUSERS rows and, when both hold, fills the shared
 * session. Each step reads the row afresh through findUser, so nothing is remembered between
 * accepting the name, accepting the password and pressing the button. validUser rules on the row
 * and passwordMatchesUser on the password; loginPressed writes the user's values into the session
 * only after both have passed.
 */
#include "core/login.h"

#include "core/config_row.h"
#include "core/password.h"
#include "core/rights.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::core {

Login::Login(store::Database& db, Session& session, Prompter& prompter)
    : db_(db), session_(session), prompter_(prompter) {}

void Login::open() {
    // The session keeps the branch the start-up read when the row cannot be read now; the
    // failure is told.
    rec::CONFIG config;
    const store::ReadStatus st = readConfig(db_, config);
    if (st.failed()) store::reportFileError(prompter_, rec::CONFIG::def().label, st);
    if (st.found() == store::Found::Row) session_.BRANCH_ID = config.BRANCH_ID.str();
}

bool Login::findUser(const std::string& userName, rec::BUSERS& user, bool& found) {
    store::File<rec::BUSERS> users(db_);
    users.clear();
    // Only the first ten characters go into the key, so "ABCDEFGHIJK" looks up "ABCDEFGHIJ" and
    // may find that row; the length test in validUser then turns the longer name down.
    users.rec.USERNAME = userName.substr(0, 10);
    // A user file that cannot be read is told; the name is then not accepted.
    const store::ReadStatus read = users.get(rec::BUSERS::Key::KEYUSERNAME);
    if (read.failed()) store::reportFileError(prompter_, rec::BUSERS::def().label, read);
    found = read.found() == store::Found::Row;
    // Copied whether or not a row was found, so a caller must test found before relying on user.
    user = users.rec;
    return found;
}

bool Login::validUser(const std::string& userName, const rec::BUSERS& user, bool found) const {
    return found && user.USERNAME == userName && userName.size() <= 10 && !(user.STATUS == "DEL");
}

void Login::refuseUserName() { prompter_.inform("User Name Error", "Incorrect User Name", Icon::Stop); }
void Login::refusePassword() { prompter_.inform("Password ERROR", "Incorrect Password", Icon::Stop); }

LoginResult Login::userNameAccepted(const std::string& userName) {
    rec::BUSERS user;
    bool found = false;
    findUser(userName, user, found);
    if (!validUser(userName, user, found)) {
        refuseUserName();
        return LoginResult::Halt;
    }
    return LoginResult::Stay;
}

bool Login::passwordMatchesUser(const std::string& userName, const std::string& password, rec::BUSERS& user,
                                bool& found) {
    findUser(userName, user, found);
    if (found && passwordMatches(user.PASSWORD.view(), password)) return true;
    refusePassword();
    return false;
}

LoginResult Login::passwordAccepted(const std::string& userName, const std::string& password) {
    rec::BUSERS user;
    bool found = false;
    return passwordMatchesUser(userName, password, user, found) ? LoginResult::Stay : LoginResult::FocusPassword;
}

LoginResult Login::loginPressed(const std::string& userName, const std::string& password) {
    rec::BUSERS user;
    bool found = false;
    // The password is judged first: an unknown name ends here with the password message, whereas a
    // row with STATUS "DEL" and the right password passes this test and halts at the next.
    if (!passwordMatchesUser(userName, password, user, found)) return LoginResult::FocusPassword;
    if (!validUser(userName, user, found)) {
        refuseUserName();
        return LoginResult::Halt;
    }
    session_.CANCELLED = false;
    session_.LOGPROG = userName;
    copyLoginValues(user, session_);
    return LoginResult::LoggedIn;
}

void Login::exitPressed() { session_.CANCELLED = true; }

}  // namespace tova::core
