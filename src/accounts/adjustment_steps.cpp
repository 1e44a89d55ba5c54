/*
 * Carries one ledger change through one store transaction: rows are read again, added or given a
 * new status, their PAID copies follow, the schedule is laid anew, and the whole is committed or
 * dropped. One FileFailure goes from step to step. A reading step that returns false either left
 * its failure there or found no row, so the caller must ask failed() to tell the two apart.
 * Adjustment fixes the order: begun first, then the reads, then the writes, and end last, since
 * nothing stands without its commit.
 */
#include "accounts/adjustment_steps.h"

#include <algorithm>
#include <vector>

#include "accounts/loan_rows.h"
#include "accounts/write_offs.h"
#include "dictionary/file_def.h"
#include "dictionary/money.h"
#include "origination/row_stamp.h"
#include "origination/schedule_laying.h"
#include "store/error_report.h"
#include "store/stamped_add.h"

namespace tova::accounts::steps {

bool rightRefused(ActionContext& ctx, const char* title) {
    // With SECURITY off the right is not looked at; with it on, only a user whose RIGHT_XOFF is
    // set passes.
    if (!ctx.session.SECURITY || ctx.session.RIGHT_XOFF) return false;
    (void)refuse(ctx, title, "You do not have authority to do this!");
    return true;
}

// A stamp that no row of the branch holds in TRANSACT, PAID or ADJKEEP: the row and its paid
// copy take it, and so does the kept row of a write-off or discount that keeps it.
store::Status freeStamp(store::Database& db, Session& s, std::string& text) {
    // Three buffers are needed because the one stamp has to be free in all three files, and each
    // is keyed to the session's branch since stamps are compared within it.
    store::File<rec::TRANSACT> tra(db);
    store::File<rec::PAID> paid(db);
    store::File<rec::ADJKEEP> keep(db);
    tra.clear();
    paid.clear();
    keep.clear();
    tra.rec.BRANCH_ID = s.BRANCH_ID;
    paid.rec.BRANCH_ID = s.BRANCH_ID;
    keep.rec.BRANCH_ID = s.BRANCH_ID;
    ZuniqueStamp stamp = s.stamps->nextStamp();
    if (auto st = store::passTakenStamps({&tra, &paid, &keep}, "ZUNIQUE", stamp); !st) return st;
    // The text is made only after the check above, so that it shows the stamp that was found free.
    text = origination::stampText(origination::stampNumber(stamp));
    return store::Status::success();
}

// Overwrites the branch, user, time and stamp whatever the caller put there. SENT goes back to 0,
// so the row counts as unsent.
void stampRow(Session& s, rec::TRANSACT& t, const std::string& stamp) {
    t.BRANCH_ID = s.BRANCH_ID;
    t.X_DATE = s.today();
    t.X_TIME = s.clock();
    t.X_ID = s.LOGPROG;
    t.ZUNIQUE = stamp;
    t.SENT = 0;
}

// Adds the row with a fresh stamp, then its paid copy.
bool addWithCopy(store::Database& db, Session& s, rec::TRANSACT& t, store::FileFailure& f) {
    std::string stamp;
    if (!f.set("TRANSACT", freeStamp(db, s, stamp))) return false;
    // The caller's own row is stamped, not a copy: Copy_To_Paid below must see the same branch and
    // stamp, because Find_Paid_Copy later matches the two rows by them.
    stampRow(s, t, stamp);
    store::File<rec::TRANSACT> tra(db);
    tra.rec = t;
    if (!f.set(tra.label(), tra.add())) return false;
    return f.set("PAID", Copy_To_Paid(db, t));
}

// Gives the row (TRANSACT buffer of `tra`, as read) and its paid copy a status.
bool setRowStatus(store::Database& db, store::File<rec::TRANSACT>& tra, const std::string& status, store::FileFailure& f) {
    tra.rec.STATUS = status;
    tra.rec.SENT = 0;
    if (!f.set(tra.label(), tra.put())) return false;
    // The row just written still stands in the buffer, and its branch and stamp, unchanged by the
    // new status, lead to the copy.
    return changePaidCopy(db, tra.rec, f, [&](rec::PAID& p) { p.STATUS = status; });
}

bool changePaidCopy(store::Database& db, const rec::TRANSACT& row, store::FileFailure& f,
                    const std::function<void(rec::PAID&)>& change) {
    store::File<rec::PAID> paid(db);
    bool found = false;
    if (!f.set(paid.label(), Find_Paid_Copy(paid, row, found))) return false;
    // A row without a paid copy is no failure: the answer is true and `change` is not called.
    if (!found) return true;
    change(paid.rec);
    paid.rec.SENT = 0;
    return f.set(paid.label(), paid.put());
}

// Branch, stamp and user stay blank because addWithCopy fills them. ZDATE is the session's
// END_DATE, which may differ from the X_DATE that stampRow takes from today.
rec::TRANSACT loanRow(const Session& s, const LoanKey& key) {
    rec::TRANSACT t{};
    t.CLIENT_ID = key.clientId;
    t.LOAN_NO = static_cast<decltype(t.LOAN_NO)>(key.loanNo);
    t.LOAN_TYPE = key.loanType;
    t.ZDATE = s.END_DATE;
    return t;
}

bool readLoan(const LoanKey& key, store::File<rec::LOANS>& loans, store::FileFailure& f) {
    keyTo(loans, key);
    auto st = loans.get(rec::LOANS::Key::BY_CLIENT);
    // A missing row leaves `f` untouched, so false with no failure in `f` means "not there";
    // readClient and readByStamp answer the same way.
    if (st.code == store::Err::NotFound) return false;
    f.set(loans.label(), st);
    return st.ok();
}

bool readClient(store::Database& db, const std::string& clientId, store::File<rec::CLIENT>& clients, store::FileFailure& f) {
    (void)db;
    clients.clear();
    clients.rec.CLIENT_ID = clientId;
    auto st = clients.get(rec::CLIENT::Key::BY_CLIENT);
    if (st.code == store::Err::NotFound) return false;
    f.set(clients.label(), st);
    return st.ok();
}

bool readByStamp(store::File<rec::TRANSACT>& tra, const std::string& branch, const std::string& stamp, store::FileFailure& f) {
    tra.clear();
    tra.rec.BRANCH_ID = branch;
    tra.rec.ZUNIQUE = stamp;
    auto st = tra.get(rec::TRANSACT::Key::BY_UNIQUE);
    if (st.code == store::Err::NotFound) return false;
    return f.set(tra.label(), st);
}

void missingLoan(ActionContext& ctx, const char* title) {
    const auto& s = ctx.session;
    (void)refuse(ctx, title, "Loan " + std::to_string(s.LOAN_NO) + " of client " + s.CLIENT_ID + " was not found.");
}

bool findKept(const LoanKey& key, const std::string& code, store::File<rec::ADJKEEP>& keep, store::FileFailure& f) {
    std::int64_t last = 0;
    if (!f.set(keep.label(), forEachLoanRow(keep, rec::ADJKEEP::Key::BY_CLIENT, key, [&](const rec::ADJKEEP& r) {
                   // Only the row id is remembered, as the scan goes on and reuses the buffer.
                   // With matching rows 4 and 7 followed by another status in row 9, `last` ends
                   // as 7 and that row is read again below; 0 means no match.
                   if (r.STATUS == code) last = keep.rowId();
               })))
        return false;
    if (last == 0) return false;
    return f.set(keep.label(), keep.reget(last));
}

core::Result<> readBeforeFrame(ActionContext& ctx, bool found, const store::FileFailure& f, const char* title) {
    // The failure is asked first, because `found` is false after a failed read too and the clerk
    // would otherwise be told that the loan is missing.
    if (f.failed()) {
        store::reportFileError(ctx.prompter, f.file, f.status);
        return core::Result<>::failed(f.status);
    }
    if (!found) {
        missingLoan(ctx, title);
        return core::Result<>::refused();
    }
    return core::Result<>::done();
}

core::Result<> refuse(ActionContext& ctx, const std::string& title, const std::string& text) {
    ctx.prompter.ask({title, text, Icon::Stop, {"&OK"}, 1});
    return core::Result<>::refused();
}

// Ends a routine's frame: commits when every write landed, otherwise shows the file-error
// report (unless a called step showed it already) and leaves everything unwritten.
core::Result<> finish(ActionContext& ctx, store::Transaction& frame, store::FileFailure& f, bool reported) {
    // The commit can fail as well, and is then reported under TRANSACT. After an earlier failure
    // it is skipped, and the frame rolls back when it is destroyed.
    if (!f.failed()) f.set("TRANSACT", frame.commit());
    if (!f.failed()) return core::Result<>::done();
    if (!reported) store::reportFileError(ctx.prompter, f.file, f.status);
    return core::Result<>::failed(f.status);
}

// The members' order matters: `ctx` talks through `told`, so `told` is made first. It is therefore
// destroyed last, after `frame`, which lets the held messages out only once the transaction has
// ended.
Adjustment::Adjustment(ActionContext& c)
    : told(c.prompter), ctx{c.db, c.session, told, c.transaction}, key(LoanKey::shortTerm(c.session)), frame(c.db),
      loans(c.db) {}

bool Adjustment::begun() {
    // The frame tries to begin in the constructor, which cannot answer, so its status is picked up
    // here before any read.
    if (f.set("TRANSACT", frame.status())) return true;
    outcome = end();
    return false;
}

bool Adjustment::loanRead(const char* title) { return found(readLoan(key, loans, f), title); }

bool Adjustment::clientRead(store::File<rec::CLIENT>& clients, const char* title) {
    return found(readClient(ctx.db, ctx.session.CLIENT_ID, clients, f), title);
}

bool Adjustment::found(bool read, const char* title) {
    if (read) return true;
    if (f.failed()) {
        outcome = end();
    } else {
        missingLoan(ctx, title);
        // The frame is left uncommitted, so a refusal writes nothing.
        outcome = core::Result<>::refused();
    }
    return false;
}

// The loan's schedule laid anew: the received amounts and paid dates cleared and the given
// payments laid in their order. A loan without rows first gets its rows from ORIGSCED.
bool relaySchedule(store::Database& db, const LoanKey& key, const std::vector<rec::TRANSACT>& payments, store::FileFailure& f) {
    store::File<rec::SCHEDULE> schedule(db);
    std::vector<std::int64_t> ids;
    if (!f.set(schedule.label(), loanRowIds(schedule, rec::SCHEDULE::Key::BY_CLIENT, key, ids))) return false;
    // With no rows in ORIGSCED either, `ids` stays empty, the loops below do nothing and the
    // answer is true.
    if (ids.empty()) {
        store::File<rec::ORIGSCED> orig(db);
        std::vector<rec::ORIGSCED> rows;
        if (!f.set(orig.label(), forEachLoanRow(orig, rec::ORIGSCED::Key::BY_CLIENT, key,
                                                [&](const rec::ORIGSCED& r) { rows.push_back(r); })))
            return false;
        for (const auto& r : rows) {
            schedule.clear();
            dict::copyByName(rec::ORIGSCED::def(), &r, rec::SCHEDULE::def(), &schedule.rec);
            if (!f.set(schedule.label(), schedule.add())) return false;
        }
        // The ids are gathered again because the added rows received theirs only now.
        if (!f.set(schedule.label(), loanRowIds(schedule, rec::SCHEDULE::Key::BY_CLIENT, key, ids))) return false;
    }
    std::vector<rec::SCHEDULE> rows;
    std::vector<origination::LaidInstalment> laid;
    for (auto id : ids) {
        if (!f.set(schedule.label(), schedule.reget(id))) return false;
        rows.push_back(schedule.rec);
        // Each instalment starts with nothing received, so what SCHEDULE held before has no part
        // in the new laying.
        laid.push_back({schedule.rec.AMOUNT, 0.0});
    }
    std::vector<std::int32_t> paidDate(ids.size(), 0);
    for (const auto& p : payments) {
        if (cents(p.CREDIT) <= 0) continue;
        origination::layPayment(laid, p.CREDIT);
        for (std::size_t i = 0; i < laid.size(); ++i) {
            if (laid[i].touched) paidDate[i] = p.ZDATE;
            // The mark is cleared after each payment, so that the next one dates only what it
            // touches itself. If the first payment touches instalments 1 and 2 and the second only
            // 2, then 1 keeps the first date and 2 takes the second; an untouched instalment keeps
            // date 0.
            laid[i].touched = false;
        }
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // An instalment that comes out the same is not written, so its SENT mark stays as it was.
        if (sameCents(rows[i].RECEIVED, laid[i].received) && rows[i].PAID_DATE == paidDate[i]) continue;
        // The buffer still holds another row from the reading loop, so this one is read again
        // before it is changed and put.
        if (!f.set(schedule.label(), schedule.reget(ids[i]))) return false;
        schedule.rec.RECEIVED = laid[i].received;
        schedule.rec.PAID_DATE = paidDate[i];
        schedule.rec.SENT = 0;
        if (!f.set(schedule.label(), schedule.put())) return false;
    }
    return true;
}


}  // namespace tova::accounts::steps

namespace tova::accounts::steps {

// `sum` is in cents and starts from 0, but `payments` is only appended to, so the caller passes it
// empty. After a failed read both may hold just part of the loan.
bool livePayments(store::Database& db, const LoanKey& key, std::vector<rec::TRANSACT>& payments, std::int64_t& sum,
                  store::FileFailure& f) {
    store::File<rec::TRANSACT> tra(db);
    sum = 0;
    return f.set(tra.label(), forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
        if (!paymentCounts(t) || writeOffOwnRow(t)) return;
        sum += cents(t.CREDIT);
        payments.push_back(t);
    }));
}

}  // namespace tova::accounts::steps
