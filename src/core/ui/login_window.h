#pragma once
// Pass_Win: the "User Login" window over the frame. A user name that does not exist ends
// the program; a wrong password sends the user back to the password entry. Enter in the
// user name moves to the password; Enter in the password (or on the Login button) logs in.

#include <QDialog>
#include <memory>

#include "core/login.h"
#include "ui/window_fit.h"

class QLineEdit;
class QPushButton;

namespace tova::core::ui {

class LoginWindow : public tova::ui::Dialog {
    Q_OBJECT
public:
    LoginWindow(store::Database& db, Session& session, Prompter& prompter, QWidget* parent = nullptr);

    // True once the login halted the program ("Incorrect User Name").
    bool halted() const { return halted_; }

    QLineEdit* userName() const { return user_; }
    QLineEdit* password() const { return password_; }
    QPushButton* loginButton() const { return login_; }
    QPushButton* exitButton() const { return exit_; }

    void reject() override;   // Exit, Escape or the close box

private:
    void handle(LoginResult result);
    void userNameLeft();
    void passwordLeft();
    void loginPressed();

    Login login_logic_;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* login_ = nullptr;
    QPushButton* exit_ = nullptr;
    bool halted_ = false;
    bool closing_ = false;
};

// Runs the login window modally; false when it halted the program.
bool Pass_Win(store::Database& db, Session& session, Prompter& prompter, QWidget* parent);

}  // namespace tova::core::ui
