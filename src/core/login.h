#pragma once
// Pass_Win: the login. The window gathers the user name and the password and calls these
// steps; they check the users file, show the system's messages and, on success, copy the
// user's code, branch scope and rights into the session.

#include <string>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::core {

enum class LoginResult {
    Stay,            // nothing to do; the window stays open
    FocusPassword,   // the password was refused: back to the password entry
    LoggedIn,        // the login values are set; the window closes
    Halt,            // "Incorrect User Name" was shown: the program ends
};

class Login {
public:
    Login(store::Database& db, Session& session, Prompter& prompter);

    // When the window opens: the installation's branch id from the configuration record.
    void open();
    // The user name was confirmed or left.
    LoginResult userNameAccepted(const std::string& userName);
    // The password was confirmed.
    LoginResult passwordAccepted(const std::string& userName, const std::string& password);
    // The "&Login" button.
    LoginResult loginPressed(const std::string& userName, const std::string& password);
    // The "&Exit" button or the window's close box: the caller halts.
    void exitPressed();

private:
    bool findUser(const std::string& userName, rec::BUSERS& user, bool& found);
    bool validUser(const std::string& userName, const rec::BUSERS& user, bool found) const;
    void refuseUserName();
    void refusePassword();
    // Reads the user and checks the password, showing the refusal when it does not match.
    bool passwordMatchesUser(const std::string& userName, const std::string& password, rec::BUSERS& user, bool& found);

    store::Database& db_;
    Session& session_;
    Prompter& prompter_;
};

}  // namespace tova::core
