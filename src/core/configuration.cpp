#include "core/configuration.h"

#include "core/config_row.h"
#include "dictionary/records.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::core {

ConfigForm::ConfigForm(store::Database& db, Session& session, Prompter& prompter)
    : db_(db), session_(session), prompter_(prompter) {}

bool ConfigForm::open() {
    // A row that cannot be read is told and the form closes: it would show a VAT rate of 0 and
    // security off, and its Accept would change nothing.
    rec::CONFIG config;
    const store::ReadStatus read = readConfig(db_, config);
    if (read.failed()) {
        store::reportFileError(prompter_, rec::CONFIG::def().label, read, store::Work::Open);
        return false;
    }
    hasRecord_ = read.found() == store::Found::Row;
    if (hasRecord_) {
        vatRate = config.VATRATE;
        security = config.SECURITY == 1;
    }

    bool allowed = true;
    store::File<rec::BUSERS> users(db_);
    store::ReadStatus user = users.setFileOrder();
    if (user) user = users.next();
    if (user.failed()) {
        store::reportFileError(prompter_, rec::BUSERS::def().label, user);
        return false;
    }
    if (user.found() == store::Found::NoRow) {
        prompter_.inform("Access Error",
                         "Please enter System Administrator data in USERS menu option before accessing this option.");
        allowed = false;
    }
    if (session_.SECURITY && session_.USER_CODE != 1) {
        prompter_.inform("Access Error", "You do not have access to this option.");
        allowed = false;
    }
    return allowed;
}

bool ConfigForm::accept() {
    if (!(vatRate >= 0 && vatRate <= 100)) {
        prompter_.inform("Invalid VAT Rate", "The VAT rate must be from 0 to 100 percent.", Icon::Stop);
        return false;
    }
    if (!hasRecord_) return true;   // nothing to change

    // The record is read again at the moment of writing and only the two settings change,
    // so a business day started meanwhile by another station is never written back.
    store::File<rec::CONFIG> config(db_);
    store::Status st;
    {
        store::Transaction frame(db_);
        st = frame.status();
        if (st) st = config.setFileOrder();
        if (st) st = config.next();
        if (st) {
            config.rec.VATRATE = vatRate;
            config.rec.SECURITY = security ? 1 : 0;
            st = config.put();
        }
        if (st) st = frame.commit();
    }
    if (!st) {
        prompter_.ask(store::formErrorMessage(rec::CONFIG::def(), store::FormAction::Change, st));
        return false;
    }
    session_.VAT_RATE = vatRate;
    return true;
}

}  // namespace tova::core
