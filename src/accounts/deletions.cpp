#include "accounts/deletions.h"

#include <string>
#include <vector>

#include "accounts/adjustment_steps.h"
#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"

namespace tova::accounts {
namespace {

using namespace steps;

const char* kDeleteError = "Delete Error";

void stop(ActionContext& ctx, const std::string& title, const std::string& text) {
    ctx.prompter.ask({title, text, Icon::Stop, {"&OK"}, 1});
}

bool oneOf(const rec::TRANSACT& t, std::initializer_list<const char*> codes) {
    for (const char* c : codes)
        if (t.STATUS == c) return true;
    return false;
}

// Marks the row in the buffer of `tra` deleted on `date`; the paid copy of a payment-side row
// takes the date too (a deposit's copy is left alone).
bool markDeleted(store::Database& db, store::File<rec::TRANSACT>& tra, DayNumber date, bool copyToo, Failure& f) {
    tra.rec.STATUS = "DEL";
    tra.rec.DELETED = date;
    tra.rec.SENT = 0;
    if (!f.set(tra.label(), tra.put())) return false;
    if (!copyToo) return true;
    store::File<rec::PAID> paid(db);
    bool found = false;
    if (!f.set(paid.label(), Find_Paid_Copy(paid, tra.rec, found))) return false;
    if (!found) return true;
    paid.rec.DELETED = date;
    paid.rec.SENT = 0;
    return f.set(paid.label(), paid.put());
}

// The rows of the loan (ids) whose buffer passes `pick`.
template <class Pick>
bool pickRows(store::File<rec::TRANSACT>& tra, const LoanKey& key, std::vector<std::int64_t>& ids, Failure& f,
              Pick pick) {
    return f.set(tra.label(), forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
        if (pick(t)) ids.push_back(tra.rowId());
    }));
}

// Deletes each row of `ids`; payments' copies take the date, deposits' copies are not touched.
bool deleteRows(store::Database& db, store::File<rec::TRANSACT>& tra, const std::vector<std::int64_t>& ids,
                DayNumber date, Failure& f) {
    for (auto id : ids) {
        if (!f.set(tra.label(), tra.reget(id))) return false;
        if (!markDeleted(db, tra, date, tra.rec.TYPE != "Deposit", f)) return false;
    }
    return true;
}

// The selected row as it stands in the file (found by its branch and stamp).
bool rereadSelected(store::File<rec::TRANSACT>& tra, const rec::TRANSACT& selected, bool& found, Failure& f) {
    tra.clear();
    tra.rec.BRANCH_ID = selected.BRANCH_ID;
    tra.rec.ZUNIQUE = selected.ZUNIQUE;
    auto st = tra.get(rec::TRANSACT::Key::BY_UNIQUE);
    found = st.ok();
    if (st.code == store::Err::NotFound) return true;
    return f.set(tra.label(), st);
}

}  // namespace

RoutineOutcome Delete_Transaction(ActionContext& ctx) {
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (rightRefused(ctx, kDeleteError)) return RoutineOutcome::Refused;
    if (!ctx.transaction) {
        stop(ctx, kDeleteError, "Select the transaction to delete first.");
        return RoutineOutcome::Refused;
    }
    const LoanKey key = LoanKey::shortTerm(s);
    Failure f;
    store::Transaction frame(db);
    if (!f.set("TRANSACT", frame.status())) return finish(ctx, frame, f);
    store::File<rec::LOANS> loans(db);
    if (!readLoan(key, loans, f)) {
        if (f.failed()) return finish(ctx, frame, f);
        missingLoan(ctx, kDeleteError);
        return RoutineOutcome::Refused;
    }
    store::File<rec::TRANSACT> tra(db);
    bool found = false;
    if (!rereadSelected(tra, *ctx.transaction, found, f)) return finish(ctx, frame, f);
    if (!found || oneOf(tra.rec, {"DEL", "JNL", "SBX", "CV", "XOF", "BAD"})) {
        stop(ctx, kDeleteError, "You cannot delete this record.");
        return RoutineOutcome::Refused;
    }
    if (tra.rec.TYPE == "Loan") {
        stop(ctx, kDeleteError, "You cannot delete this loan here.");
        return RoutineOutcome::Refused;
    }

    const DayNumber date = s.END_DATE;
    if (tra.rec.TYPE == "Legal") {
        // The legal costs and the first written-off Admin row that credits them, cent for cent.
        const std::int64_t legal = cents(tra.rec.DEBIT);
        if (!markDeleted(db, tra, date, true, f)) return finish(ctx, frame, f);
        std::vector<std::int64_t> admin;
        if (!pickRows(tra, key, admin, f, [&](const rec::TRANSACT& t) {
                return t.TYPE == "Admin" && cents(t.CREDIT) == legal && oneOf(t, {"BAD", "SBX", "XOF"});
            }))
            return finish(ctx, frame, f);
        if (admin.size() > 1) admin.resize(1);
        if (!deleteRows(db, tra, admin, date, f)) return finish(ctx, frame, f);
    } else {
        // Whichever row was selected, every live payment and deposit of the date goes.
        std::vector<std::int64_t> ids;
        if (!pickRows(tra, key, ids, f, [&](const rec::TRANSACT& t) {
                return t.STATUS != "DEL" && t.ZDATE == date && (t.TYPE == "Payment" || t.TYPE == "Deposit");
            }))
            return finish(ctx, frame, f);
        if (!deleteRows(db, tra, ids, date, f)) return finish(ctx, frame, f);
    }

    // The remaining payments laid on the schedule again, and the repaid total and date.
    std::vector<rec::TRANSACT> payments;
    std::int64_t repaid = 0;
    if (!livePayments(db, key, payments, repaid, f)) return finish(ctx, frame, f);
    if (!relaySchedule(db, key, payments, f)) return finish(ctx, frame, f);
    if (!readLoan(key, loans, f)) return finish(ctx, frame, f);
    loans.rec.AMOUNT_REPAID = amount(repaid);
    loans.rec.DATE_REPAID = payments.empty() ? 0 : payments.back().ZDATE;
    loans.rec.SENT = 0;
    f.set(loans.label(), loans.put());
    return finish(ctx, frame, f);
}

RoutineOutcome Delete_Sale(ActionContext& ctx) {
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (s.USER_CODE != 1) {
        stop(ctx, kDeleteError, "You do not have authority to do this!");
        return RoutineOutcome::Refused;
    }
    const LoanKey key = LoanKey::shortTerm(s);
    Failure f;
    store::Transaction frame(db);
    if (!f.set("TRANSACT", frame.status())) return finish(ctx, frame, f);
    store::File<rec::LOANS> loans(db);
    if (!readLoan(key, loans, f)) {
        if (f.failed()) return finish(ctx, frame, f);
        missingLoan(ctx, kDeleteError);
        return RoutineOutcome::Refused;
    }
    s.CANCELLED = false;

    // Only rows without a code count; an uncoded payment blocks the delete.
    store::File<rec::TRANSACT> tra(db);
    int live = 0;
    bool payment = false;
    if (!f.set(tra.label(), forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
            if (!t.STATUS.str().empty()) return;
            ++live;
            if (t.TYPE == "Payment") payment = true;
        })))
        return finish(ctx, frame, f);
    if (payment) {
        stop(ctx, kDeleteError, "You cannot DELETE this Sale. You must DELETE all Payments first!");
        return RoutineOutcome::Refused;
    }
    if (live > 1) {
        stop(ctx, "Loan Delete Error", "This loan has more than one transaction present.");
        if (!ctx.prompter.confirm("Delete Sale", "Do you want to DELETE anyway?")) return RoutineOutcome::Cancelled;
    }

    const DayNumber date = s.END_DATE;
    std::vector<std::int64_t> sales;
    if (!pickRows(tra, key, sales, f, [&](const rec::TRANSACT& t) { return t.TYPE == "Loan" && t.ZDATE == date; }))
        return finish(ctx, frame, f);
    if (sales.empty()) {
        stop(ctx, kDeleteError, "No sale of this loan is dated on the date chosen.");
        return RoutineOutcome::Refused;
    }
    for (auto id : sales) {
        if (!f.set(tra.label(), tra.reget(id))) return finish(ctx, frame, f);
        tra.rec.DELETED = date;
        // The row keeps its sent flag; its paid copy is sent again.
        const auto sent = tra.rec.SENT;
        if (!setRowStatus(db, tra, "DEL", f)) return finish(ctx, frame, f);
        if (tra.rec.SENT != sent) {
            tra.rec.SENT = sent;
            if (!f.set(tra.label(), tra.put())) return finish(ctx, frame, f);
        }
    }
    loans.rec.STATUS = "DEL";
    loans.rec.SENT = 0;
    if (!f.set(loans.label(), loans.put())) return finish(ctx, frame, f);
    store::File<rec::SCHEDULE> schedule(db);
    std::vector<std::int64_t> ids;
    if (!f.set(schedule.label(), loanRowIds(schedule, rec::SCHEDULE::Key::BY_CLIENT, key, ids)))
        return finish(ctx, frame, f);
    for (auto id : ids) {
        if (!f.set(schedule.label(), schedule.reget(id))) return finish(ctx, frame, f);
        if (!f.set(schedule.label(), schedule.del())) return finish(ctx, frame, f);
    }
    return finish(ctx, frame, f);
}

}  // namespace tova::accounts
