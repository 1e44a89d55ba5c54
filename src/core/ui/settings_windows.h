/*
 * Declares two modal-style input windows and two procedures that the menu calls. Each window
 * derives from the shared Dialog, exposes its input controls through read-only accessors and
 * closes through its own override of done. The password window keeps its change logic as a member,
 * while the configuration window works on a form that belongs to the caller.
 */
#pragma once
// The small windows of the File and Contact menus: Change_Password, Update_Config and
// ContactNo.

#include <QDialog>

#include "core/configuration.h"
#include "core/password_change.h"
#include "platform/workstation_settings.h"
#include "ui/window_fit.h"

class QLineEdit;
class QRadioButton;
class QPushButton;

namespace tova::core::ui {

class PasswordWindow : public tova::ui::Dialog {
    Q_OBJECT
public:
    PasswordWindow(store::Database& db, Session& session, Prompter& prompter, QWidget* parent = nullptr);
    ~PasswordWindow() override;

    QLineEdit* oldPassword() const { return old_; }
    QLineEdit* newPassword() const { return new_; }
    QLineEdit* confirmation() const { return confirm_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void done(int result) override;

private:
    void focus(PasswordChange::Field field);
    void ok();

    // Held by value, so the state of one password change lives exactly as long as its window.
    PasswordChange change_;
    QLineEdit* old_ = nullptr;
    QLineEdit* new_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool closing_ = false;
};

class ConfigWindow : public tova::ui::Dialog {
    Q_OBJECT
public:
    ConfigWindow(ConfigForm& form, QWidget* parent = nullptr);
    ~ConfigWindow() override;

    QLineEdit* vatRate() const { return vat_; }
    QRadioButton* securityYes() const { return yes_; }
    QRadioButton* securityNo() const { return no_; }
    QPushButton* acceptButton() const { return accept_; }

protected:
    // Overrides the one function through which QDialog's accept and reject both end, so a single
    // place sees either way of closing.
    void done(int result) override;

private:
    void acceptPressed();

    // A reference, not a copy: the caller's form must outlive the window.
    ConfigForm& form_;
    QLineEdit* vat_ = nullptr;
    QRadioButton* yes_ = nullptr;
    QRadioButton* no_ = nullptr;
    QPushButton* accept_ = nullptr;
    bool closing_ = false;
};

// The procedures as the menu calls them.
void Change_Password(store::Database& db, Session& session, Prompter& prompter, QWidget* parent);
void Update_Config(store::Database& db, Session& session, Prompter& prompter, QWidget* parent);
// The supplier's contact details; the texts are the workstation settings' [Contact] entries.
void ContactNo(const Session& session, const WorkstationSettings& settings, QWidget* parent);

}  // namespace tova::core::ui
