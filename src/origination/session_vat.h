#pragma once
// The VAT rate a sale or an invoice is priced at, read from the configuration row when its
// window opens.

#include "core/session.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::origination {

// Sets session.VAT_RATE from the configuration row. An empty configuration (start-up refuses
// to run with one) leaves the session's rate. A read that fails shows the file-error report and
// answers false: the caller does not go on to price anything at a rate it did not read.
bool readSessionVat(store::Database& db, Session& session, Prompter& prompter);

}  // namespace tova::origination
