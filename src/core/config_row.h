#pragma once
// The one configuration row (CONFIG): branch id and name, VAT rate, security switch, business
// day, archive name. Every reader of it, the VAT rate's above all, reads it here, so a read that
// fails is a failure everywhere and never a VAT rate of 0 or a blank branch.

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::core {

// Reads the configuration row into `out`. found() is Found::Row with the row; Found::NoRow when
// the file holds none (`out` cleared: the start-up halts on it, so a running program always
// has one); failed() when the read failed (`out` cleared), which the caller reports as the
// failure it is.
store::ReadStatus readConfig(store::Database& db, rec::CONFIG& out);

// The row for what only fills a page or a window (a letterhead, a footer's branch id, an
// archive name): a row that cannot be read is told once with the file-error report, and the
// blank row stands.
rec::CONFIG configForPage(store::Database& db, Prompter& prompter);

// Sets session.VAT_RATE from the configuration row, for a window that prices or charges at it.
// An empty configuration (start-up refuses to run with one) leaves the session's rate. A read
// that fails shows the file-error report and answers false: the caller does not go on to price
// anything at a rate it did not read.
bool readSessionVat(store::Database& db, Session& session, Prompter& prompter);

}  // namespace tova::core
