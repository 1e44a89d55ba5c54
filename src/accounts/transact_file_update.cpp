/*
 * Fills gaps in TRANSACT from three source files, one pass each, stopping at the first pass that
 * fails. A pass first collects its file's row ids, then reads each row again by id, looks in
 * TRANSACT for the counterpart and builds what is missing. addRows writes those rows in a frame of
 * their own, so sales finished before a failure stay written. The passes share one UpdateFailure,
 * which updateTransactFile reports once at the end.
 */
#include "accounts/transact_file_update.h"

#include <vector>

#include "accounts/loan_rows.h"
#include "dictionary/file_def.h"
#include "dictionary/money.h"
#include "origination/issued_loan_row.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/stamped_add.h"

namespace tova::accounts {
namespace {

// An empty `file` means nothing has failed; the passes test that after allRowIds, so a failure
// must always name its file.
struct UpdateFailure {
    std::string file;
    store::Status status;
};

// What the sale's TRANSACT rows hold.
struct SaleRows {
    bool loanRow = false;
    bool paymentRow = false;
};

// The flags are only ever raised, so the caller hands in a fresh SaleRows for each sale. Rows of
// other types leave both flags as they were.
store::Status saleRows(store::Database& db, const rec::LOANS& l, SaleRows& found) {
    store::File<rec::TRANSACT> tra(db);
    return forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, LoanKey::of(l), [&](const rec::TRANSACT& t) {
        if (t.TYPE == "Loan") found.loanRow = true;
        if (t.TYPE == "Payment") found.paymentRow = true;
    });
}

// The missing "Loan" row, with the loan's status, remarks and entry stamps.
void fillLoanRow(rec::TRANSACT& t, const rec::LOANS& l) {
    // This assignment replaces the whole record, so it has to come before the fields set below.
    // The cuts to 3 and 30 characters take a shorter or empty text as it is.
    t = origination::issuedLoanRow(l);
    t.STATUS = l.STATUS.view().substr(0, 3);
    t.REMARKS = l.REMARKS.view().substr(0, 30);
    t.BRANCH_ID = l.BRANCH_ID.view();
    t.X_DATE = l.X_DATE;
    t.X_TIME = l.X_TIME;
    t.X_ID = l.X_ID.view();
}

// Amounts are compared in whole cents, so that fractions in the stored values cannot spoil the
// equality. For example, 1000.00 granted plus a 50.00 fee matches 1050.00 repaid, provided
// interest rate and amount are both zero.
bool paidAtIssue(const rec::LOANS& l) {
    return l.LOAN_DATE == l.REPAY_DATE && cents(l.INTEREST_RATE) == 0 && cents(l.INTEREST_AMOUNT) == 0 &&
           cents(l.LOAN_GRANTED) + cents(l.HAND_FEE) == cents(l.AMOUNT_REPAID);
}

// Adds the rows in one frame; false with `failure` set when a write failed.
bool addRows(store::Database& db, Session& s, std::vector<rec::TRANSACT>& rows, bool newStamps,
             UpdateFailure& failure) {
    if (rows.empty()) return true;
    // Every early return below leaves the frame uncommitted, so a sale's "Loan" row does not land
    // without the "Payment" row built with it.
    store::Transaction frame(db);
    store::File<rec::TRANSACT> tra(db);
    if (!frame.ok()) {
        failure = {tra.label(), frame.status()};
        return false;
    }
    for (auto& r : rows) {
        tra.rec = r;
        // New rows get a fresh ZUNIQUE. Restored rows are added plainly and keep the one from
        // their PAID copy, which is how paidPass finds them on the next run.
        auto st = newStamps ? store::addStamped(tra, "ZUNIQUE", *s.stamps) : tra.add();
        if (!st) {
            failure = {tra.label(), st};
            return false;
        }
    }
    if (auto st = frame.commit(); !st) {
        failure = {tra.label(), st};
        return false;
    }
    return true;
}

// After a read failure the list holds only the ids read so far, so callers must check `failure`
// and not the list. An empty file gives an empty list and no failure. Having the ids up front also
// gives the progress counter its total.
template <class R>
std::vector<std::int64_t> allRowIds(store::File<R>& f, typename R::Key key, UpdateFailure& failure) {
    std::vector<std::int64_t> ids;
    if (auto st = f.setFirst(key); !st) {
        failure = {f.label(), st};
        return ids;
    }
    while (true) {
        auto st = f.next();
        if (st.code == store::Err::EndOfFile) break;
        if (!st) {
            failure = {f.label(), st};
            break;
        }
        ids.push_back(f.rowId());
    }
    return ids;
}

bool loanPass(ActionContext& ctx, Progress& progress, TransactUpdateCounts& counts, UpdateFailure& failure) {
    store::File<rec::LOANS> loans(ctx.db);
    auto ids = allRowIds(loans, rec::LOANS::Key::BY_CLIENT, failure);
    if (!failure.file.empty()) return false;
    ProgressCounter counter(progress, static_cast<std::int64_t>(ids.size()));
    for (auto id : ids) {
        if (auto st = loans.reget(id); !st) {
            failure = {loans.label(), st};
            return false;
        }
        const rec::LOANS l = loans.rec;
        counter.step();
        // Skipped sales have already been counted as a step, so the progress still reaches its
        // total.
        if (l.STATUS == "DEL" || cents(l.LOAN_GRANTED) == 0) continue;
        SaleRows found;
        if (auto st = saleRows(ctx.db, l, found); !st) {
            failure = {"TRANSACT", st};
            return false;
        }
        std::vector<rec::TRANSACT> rows;
        rec::TRANSACT t;
        fillLoanRow(t, l);
        // The list takes a copy, so `t` can be turned into the "Payment" row below without
        // changing the "Loan" row. With 1000.00 granted and a 50.00 fee, that second row has
        // CREDIT 1050.00 and DEBIT 0.
        if (!found.loanRow) rows.push_back(t);
        if (paidAtIssue(l) && !found.paymentRow) {
            t.TYPE = "Payment";
            t.CREDIT = fromCents(cents(l.LOAN_GRANTED) + cents(l.HAND_FEE));
            t.DEBIT = 0;
            rows.push_back(t);
        }
        for (const auto& r : rows) (r.TYPE == "Loan" ? counts.loanRows : counts.paymentRows)++;
        if (!addRows(ctx.db, ctx.session, rows, true, failure)) return false;
    }
    return true;
}

bool paidPass(ActionContext& ctx, Progress& progress, TransactUpdateCounts& counts, UpdateFailure& failure) {
    store::File<rec::PAID> paid(ctx.db);
    auto ids = allRowIds(paid, rec::PAID::Key::BY_UNIQUE, failure);
    if (!failure.file.empty()) return false;
    ProgressCounter counter(progress, static_cast<std::int64_t>(ids.size()));
    store::File<rec::TRANSACT> tra(ctx.db);
    for (auto id : ids) {
        if (auto st = paid.reget(id); !st) {
            failure = {paid.label(), st};
            return false;
        }
        counter.step();
        tra.clear();
        tra.rec.BRANCH_ID = paid.rec.BRANCH_ID.view();
        tra.rec.ZUNIQUE = paid.rec.ZUNIQUE.view();
        auto st = tra.get(rec::TRANSACT::Key::BY_UNIQUE);
        // A row found needs nothing. Only NotFound leads to a restore; any other status is a
        // failed read and ends the pass, since adding then could duplicate a row.
        if (st) continue;
        if (st.code != store::Err::NotFound) {
            failure = {tra.label(), st};
            return false;
        }
        rec::TRANSACT t{};
        // The fields set after the copy must stay after it, or the values of the PAID row would
        // replace them.
        dict::copyByName(rec::PAID::def(), &paid.rec, rec::TRANSACT::def(), &t);
        t.TYPE = "Payment";
        t.DEBIT = 0;
        t.RECEIPT_NO = "";
        std::vector<rec::TRANSACT> rows{t};
        ++counts.restoredRows;
        if (!addRows(ctx.db, ctx.session, rows, false, failure)) return false;
    }
    return true;
}

// Walks the rows sharing the deposit's client, loan number, loan type and date, and stops at the
// first with the same credit in cents. With rows of 100.00 and 250.00 that day, a deposit of
// 250.00 is found on the second. Running out of rows is a success with `found` false.
store::Status hasDeposit(store::Database& db, const rec::LAY2DEP& lay, bool& found) {
    found = false;
    store::File<rec::TRANSACT> tra(db);
    tra.clear();
    tra.rec.CLIENT_ID = lay.CLIENT_ID.view();
    tra.rec.LOAN_NO = lay.LOAN_NO;
    tra.rec.LOAN_TYPE = lay.LOAN_TYPE.view();
    tra.rec.ZDATE = lay.ZDATE;
    if (auto st = tra.setRange(rec::TRANSACT::Key::BY_CLIENT, 4); !st) return st;
    while (true) {
        auto st = tra.next();
        if (st.code == store::Err::EndOfFile) return store::Status::success();
        if (!st) return st;
        const auto& t = tra.rec;
        // The key fields are compared again, so the walk ends at the first row outside the
        // deposit's group.
        if (!(t.CLIENT_ID == lay.CLIENT_ID) || t.LOAN_NO != lay.LOAN_NO || !(t.LOAN_TYPE == lay.LOAN_TYPE) ||
            t.ZDATE != lay.ZDATE)
            return store::Status::success();
        if (sameCents(t.CREDIT, lay.CREDIT)) {
            found = true;
            return store::Status::success();
        }
    }
}

bool layByePass(ActionContext& ctx, Progress& progress, TransactUpdateCounts& counts, UpdateFailure& failure) {
    store::File<rec::LAY2DEP> lays(ctx.db);
    auto ids = allRowIds(lays, rec::LAY2DEP::Key::BY_CLIENT, failure);
    if (!failure.file.empty()) return false;
    ProgressCounter counter(progress, static_cast<std::int64_t>(ids.size()));
    for (auto id : ids) {
        if (auto st = lays.reget(id); !st) {
            failure = {lays.label(), st};
            return false;
        }
        counter.step();
        const auto& lay = lays.rec;
        bool found = false;
        if (auto st = hasDeposit(ctx.db, lay, found); !st) {
            failure = {"TRANSACT", st};
            return false;
        }
        if (found) continue;
        rec::TRANSACT t{};
        t.CLIENT_ID = lay.CLIENT_ID.view();
        t.LOAN_NO = lay.LOAN_NO;
        t.LOAN_TYPE = lay.LOAN_TYPE.view();
        t.ZDATE = lay.ZDATE;
        t.TYPE = "LayBye";
        t.CREDIT = lay.CREDIT;
        // The whole deposit counts as capital, with no VAT share.
        t.CAPITAL = lay.CREDIT;
        t.EXPENSE = "0";
        t.VAT = 0;
        t.REMARKS = "Lay Bye";
        t.HIDDEN = 0;
        t.BRANCH_ID = lay.BRANCH_ID.view();
        t.X_DATE = lay.X_DATE;
        t.X_TIME = lay.X_TIME;
        t.X_ID = lay.X_ID.view();
        t.DELETED = 0;
        t.SENT = 0;
        std::vector<rec::TRANSACT> rows{t};
        ++counts.layByeRows;
        if (!addRows(ctx.db, ctx.session, rows, true, failure)) return false;
    }
    return true;
}

}  // namespace

bool updateTransactFile(ActionContext& ctx, Progress& progress, TransactUpdateCounts& counts) {
    UpdateFailure failure;
    // The && chain keeps the order and skips the later passes after a failure. Counts are added
    // to, not reset, so the caller starts them at zero.
    const bool ok = loanPass(ctx, progress, counts, failure) && paidPass(ctx, progress, counts, failure) &&
                    layByePass(ctx, progress, counts, failure);
    if (!ok) store::reportFileError(ctx.prompter, failure.file, failure.status);
    return ok;
}

}  // namespace tova::accounts
