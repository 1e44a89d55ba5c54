#pragma once
// "NLR Enquiry and Registration No's": a client's NLR numbers typed by hand. Non-modal; it
// reads and writes through handles of its own, for the client whose id it was given when it
// opened. "&OK" stores the numbers (see nlr_numbers.h); "&Cancel" and the close box write
// nothing.

#include <string>

#include "bureau/nlr_numbers.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "ui/window_fit.h"

class QLineEdit;
class QPushButton;
class QToolButton;

namespace tova::bureau::ui {

class NlrNumbersWindow : public tova::ui::Dialog {
    Q_OBJECT
public:
    NlrNumbersWindow(store::Database& db, Prompter& prompter, std::string clientId, DayNumber today,
                     QWidget* parent = nullptr);

    QLineEdit* enquiryEntry() const { return enquiry_; }
    QLineEdit* registrationEntry() const { return registration_; }
    QLineEdit* expiryEntry() const { return expiry_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    NlrNumbers typed() const;
    void pickDate();
    void okPressed();

    store::Database& db_;
    Prompter& prompter_;
    std::string clientId_;
    DayNumber today_;
    QLineEdit* enquiry_;
    QLineEdit* registration_;
    QLineEdit* expiry_;
    QToolButton* calendar_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Opens the window for the client, non-modal, deleted when it closes.
void Insert_NLR(store::Database& db, Prompter& prompter, const std::string& clientId, DayNumber today,
                QWidget* parent);

}  // namespace tova::bureau::ui
