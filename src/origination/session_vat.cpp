/*
 * Copies the VAT rate from the configuration row into the session and reports a failed read.
 */
#include "origination/session_vat.h"

#include "core/config_row.h"
#include "dictionary/records.h"
#include "store/error_report.h"

namespace tova::origination {

bool readSessionVat(store::Database& db, Session& session, Prompter& prompter) {
    rec::CONFIG config;
    const store::ReadStatus st = core::readConfig(db, config);
    if (st.failed()) {
        store::reportFileError(prompter, "CONFIG", st);
        return false;
    }
    // Finding no row is not a failure: the answer is still true.
    if (st.found() == store::Found::Row) session.VAT_RATE = config.VATRATE;
    return true;
}

}  // namespace tova::origination
