/*
 * Keeps the dates of past runs in a table without a key, so a look-up walks the rows in stored
 * order. findRunDate also yields the last date it read, which recordRunDate needs to tell whether
 * a run is newer.
 */
#include "accounts/run_register.h"

#include "accounts/loan_account.h"
#include "dictionary/records.h"
#include "store/file.h"

namespace tova::accounts {

store::Status openRegister(store::Database& db) {
    if (auto st = db.ensureFile(rec::CON_DATA::def()); !st) return st;
    store::File<rec::CON_DATA> reg(db);
    std::int64_t rows = 0;
    if (auto st = reg.count(rows); !st) return st;
    if (rows > 0) return store::Status::success();
    reg.clear();
    reg.rec.DATE = cutOverDate();
    return reg.add();
}

store::Status findRunDate(store::Database& db, DayNumber day, bool& holds, DayNumber& lastRead) {
    holds = false;
    lastRead = 0;
    store::File<rec::CON_DATA> reg(db);
    if (auto st = reg.setFileOrder(); !st) return st;
    for (;;) {
        auto st = reg.next();
        // The normal end when no row matches: `holds` stays false and `lastRead` is the last
        // stored date, or 0 for an empty register.
        if (st.code == store::Err::EndOfFile) return store::Status::success();
        if (!st) return st;
        lastRead = reg.rec.DATE;
        if (reg.rec.DATE == day) {
            holds = true;
            return store::Status::success();
        }
    }
}

store::Status recordRunDate(store::Database& db, DayNumber runDate, DayNumber lastRead) {
    // Skipping is a success too: with `lastRead` at 16 March, runs of 16 March and 10 April add
    // nothing, while one of 16 April does.
    if (dayOf(runDate) < 16 || runDate <= lastRead) return store::Status::success();
    store::File<rec::CON_DATA> reg(db);
    reg.clear();
    reg.rec.DATE = runDate;
    return reg.add();
}

store::Status setFirstRunDate(store::Database& db, DayNumber day) {
    if (auto st = openRegister(db); !st) return st;
    store::File<rec::CON_DATA> reg(db);
    if (auto st = reg.setFileOrder(); !st) return st;
    // openRegister has made sure there is at least one row to overwrite.
    if (auto st = reg.next(); !st) return st;
    reg.rec.DATE = day;
    return reg.put();
}

store::Status registerHolds(store::Database& db, DayNumber day, bool& holds) {
    DayNumber last = 0;
    holds = false;
    // No register yet: no run registered. A look-up that fails answers nothing of the kind.
    const store::TableStatus there = db.fileExists(rec::CON_DATA::def().label);
    // A failed check must not pass for a missing register, which would answer that the day was not
    // run.
    if (there.failed()) return there;
    if (there.absent()) return store::Status::success();
    return findRunDate(db, day, holds, last);
}

}  // namespace tova::accounts
