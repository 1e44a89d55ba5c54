#pragma once
// Update_Config: the VAT rate and the security switch of the configuration record.

#include "core/session.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::core {

class ConfigForm {
public:
    ConfigForm(store::Database& db, Session& session, Prompter& prompter);

    // Reads the configuration record and runs the access checks (an empty users file; a
    // user other than the administrator under security). False when the window must close.
    bool open();

    // The form's values.
    double vatRate = 0;
    bool security = false;     // option "Yes"

    // Accept: refuses a VAT rate outside 0 to 100; otherwise writes the rate and the switch
    // into the configuration record and the rate into the session at once (the switch takes
    // effect at the next start). False when the form stays open.
    bool accept();

    // Who the form's messages go to (its window's refusal of a typed rate too).
    Prompter& prompter() { return prompter_; }

private:
    store::Database& db_;
    Session& session_;
    Prompter& prompter_;
    bool hasRecord_ = false;
};

}  // namespace tova::core
