/*
 * Reads the first CONFIG row in file order and separates a failed read from an empty file. The two
 * functions built on readConfig both report a failure, but one goes on with a blank row and the
 * other answers false.
 */
#include "core/config_row.h"

#include "store/error_report.h"
#include "store/file.h"

namespace tova::core {

store::ReadStatus readConfig(store::Database& db, rec::CONFIG& out) {
    // Cleared first, so a caller's reused variable keeps no old values when no row is read.
    out = {};
    store::File<rec::CONFIG> config(db);
    if (auto st = config.setFileOrder(); !st) return st;
    store::ReadStatus st = config.next();
    if (st.found() == store::Found::Row) out = config.rec;
    return st;
}

rec::CONFIG configForPage(store::Database& db, Prompter& prompter) {
    rec::CONFIG config;
    if (auto st = readConfig(db, config); st.failed())
        store::reportFileError(prompter, rec::CONFIG::def().label, st);
    return config;
}

bool readSessionVat(store::Database& db, Session& session, Prompter& prompter) {
    rec::CONFIG config;
    const store::ReadStatus st = readConfig(db, config);
    if (st.failed()) {
        store::reportFileError(prompter, rec::CONFIG::def().label, st, store::Work::Read);
        return false;
    }
    if (st.found() == store::Found::Row) session.VAT_RATE = config.VATRATE;
    return true;
}

}  // namespace tova::core
