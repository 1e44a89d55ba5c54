#include "core/ui/login_window.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tova::core::ui {

LoginWindow::LoginWindow(store::Database& db, Session& session, Prompter& prompter, QWidget* parent)
    : tova::ui::Dialog(parent), login_logic_(db, session, prompter) {
    setWindowTitle("User Login");
    setObjectName("Pass_Win");

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));

    user_ = new QLineEdit(this);
    user_->setObjectName("LOGPROG");
    user_->setMaxLength(20);
    user_->setToolTip("Login to Program");
    password_ = new QLineEdit(this);
    password_->setObjectName("LOGPASS");
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(128);   // the hash has no width: long pass phrases are welcome
    password_->setToolTip("Login Password");

    login_ = new QPushButton("&Login", this);
    exit_ = new QPushButton("&Exit", this);
    login_->setDefault(true);
    // Both entries are ten characters wide; the password takes longer phrases.
    tova::ui::sizeEntry(user_, 10);
    tova::ui::sizeEntry(password_, 10);

    auto* fields = new QFormLayout;
    fields->addRow("User Name", user_);
    fields->addRow("Password", password_);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login_);
    buttons->addWidget(exit_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    setTabOrder(user_, password_);
    setTabOrder(password_, login_);
    setTabOrder(login_, exit_);
    user_->setFocus(Qt::OtherFocusReason);

    connect(user_, &QLineEdit::editingFinished, this, &LoginWindow::userNameLeft);
    connect(password_, &QLineEdit::editingFinished, this, &LoginWindow::passwordLeft);
    connect(login_, &QPushButton::clicked, this, &LoginWindow::loginPressed);
    connect(exit_, &QPushButton::clicked, this, &LoginWindow::reject);

    login_logic_.open();
    QApplication::restoreOverrideCursor();
}

void LoginWindow::handle(LoginResult result) {
    switch (result) {
        case LoginResult::Stay: break;
        case LoginResult::FocusPassword:
            password_->setFocus();
            password_->selectAll();
            break;
        case LoginResult::LoggedIn:
            closing_ = true;
            accept();
            break;
        case LoginResult::Halt:
            halted_ = true;
            closing_ = true;
            done(QDialog::Rejected);
            break;
    }
}

// A field counts as accepted when it was changed and is confirmed or left, as the user
// would expect of a form: tabbing past an untouched entry checks nothing.
void LoginWindow::userNameLeft() {
    if (closing_ || !user_->isModified()) return;
    user_->setModified(false);
    handle(login_logic_.userNameAccepted(user_->text().toStdString()));
}

void LoginWindow::passwordLeft() {
    if (closing_ || !password_->isModified()) return;
    // Left for the Login button: the button checks the password itself, once.
    if (QApplication::focusWidget() == login_) return;
    password_->setModified(false);
    handle(login_logic_.passwordAccepted(user_->text().toStdString(), password_->text().toStdString()));
}

void LoginWindow::loginPressed() {
    if (closing_) return;
    // The button checks the password as it stands, which so counts as accepted: the focus
    // that a refusal's message takes from the entry does not check it a second time.
    password_->setModified(false);
    handle(login_logic_.loginPressed(user_->text().toStdString(), password_->text().toStdString()));
}

void LoginWindow::reject() {
    if (!halted_) login_logic_.exitPressed();
    closing_ = true;
    QDialog::reject();
}

bool Pass_Win(store::Database& db, Session& session, Prompter& prompter, QWidget* parent) {
    LoginWindow window(db, session, prompter, parent);
    window.exec();
    window.password()->clear();
    return !window.halted();
}

}  // namespace tova::core::ui
