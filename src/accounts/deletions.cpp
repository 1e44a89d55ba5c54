#include "accounts/deletions.h"

#include <string>
#include <vector>

#include "accounts/adjustment_steps.h"
#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"
#include "dictionary/status_sets.h"

namespace tova::accounts {
namespace {

using namespace steps;

const char* kDeleteError = "Delete Error";

// Marks the row in the buffer of `tra` deleted on `date`; the paid copy of a payment-side row
// takes the date too (a deposit's copy is left alone).
bool markDeleted(store::Database& db, store::File<rec::TRANSACT>& tra, DayNumber date, bool copyToo, store::FileFailure& f) {
    tra.rec.STATUS = "DEL";
    tra.rec.DELETED = date;
    tra.rec.SENT = 0;
    if (!f.set(tra.label(), tra.put())) return false;
    if (!copyToo) return true;
    return changePaidCopy(db, tra.rec, f, [&](rec::PAID& p) { p.DELETED = date; });
}

// The rows of the loan (ids) whose buffer passes `pick`.
template <class Pick>
bool pickRows(store::File<rec::TRANSACT>& tra, const LoanKey& key, std::vector<std::int64_t>& ids, store::FileFailure& f,
              Pick pick) {
    return f.set(tra.label(), forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
        if (pick(t)) ids.push_back(tra.rowId());
    }));
}

// Deletes each row of `ids`; payments' copies take the date, deposits' copies are not touched.
bool deleteRows(store::Database& db, store::File<rec::TRANSACT>& tra, const std::vector<std::int64_t>& ids,
                DayNumber date, store::FileFailure& f) {
    for (auto id : ids) {
        if (!f.set(tra.label(), tra.reget(id))) return false;
        if (!markDeleted(db, tra, date, tra.rec.TYPE != "Deposit", f)) return false;
    }
    return true;
}

const char* kPaymentsFirst = "You cannot DELETE this Sale. You must DELETE all Payments first!";

// The loan's rows without a code (only they count for a sale's delete), by stamp in ledger
// order, and whether one of them is a payment.
struct LiveSaleRows {
    std::vector<std::string> live;
    bool payment = false;
};

bool readSaleRows(store::Database& db, const LoanKey& key, LiveSaleRows& rows, store::FileFailure& f) {
    store::File<rec::TRANSACT> tra(db);
    rows = {};
    return f.set(tra.label(), forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
        if (!t.STATUS.str().empty()) return;
        rows.live.push_back(t.BRANCH_ID.str() + t.ZUNIQUE.str());
        if (t.TYPE == "Payment") rows.payment = true;
    }));
}

}  // namespace

core::Result<> Delete_Transaction(ActionContext& ctx) {
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (rightRefused(ctx, kDeleteError)) return core::Result<>::refused();
    if (!ctx.transaction) return refuse(ctx, kDeleteError, "Select the transaction to delete first.");
    Adjustment adj(ctx);
    if (!adj.begun() || !adj.loanRead(kDeleteError)) return adj.outcome;
    store::File<rec::TRANSACT> tra(db);
    // The selected row as it stands in the file.
    const bool found = readByStamp(tra, ctx.transaction->BRANCH_ID.str(), ctx.transaction->ZUNIQUE.str(), adj.f);
    if (adj.f.failed()) return adj.end();
    if (!found || statusIn(tra.rec.STATUS.view(), kRowNotDeletable))
        return refuse(adj.ctx, kDeleteError, "You cannot delete this record.");
    if (tra.rec.TYPE == "Loan") return refuse(adj.ctx, kDeleteError, "You cannot delete this loan here.");

    const DayNumber date = s.END_DATE;
    if (tra.rec.TYPE == "Legal") {
        // The legal costs and the first written-off Admin row that credits them, cent for cent.
        const std::int64_t legal = cents(tra.rec.DEBIT);
        if (!markDeleted(db, tra, date, true, adj.f)) return adj.end();
        std::vector<std::int64_t> admin;
        if (!pickRows(tra, adj.key, admin, adj.f, [&](const rec::TRANSACT& t) {
                return t.TYPE == "Admin" && cents(t.CREDIT) == legal &&
                       statusIn(t.STATUS.view(), kLegalCostsWriteOffCodes);
            }))
            return adj.end();
        if (admin.size() > 1) admin.resize(1);
        if (!deleteRows(db, tra, admin, date, adj.f)) return adj.end();
    } else {
        // Whichever row was selected, every live payment and deposit of the date goes.
        std::vector<std::int64_t> ids;
        if (!pickRows(tra, adj.key, ids, adj.f, [&](const rec::TRANSACT& t) {
                return t.STATUS != "DEL" && t.ZDATE == date && (t.TYPE == "Payment" || t.TYPE == "Deposit");
            }))
            return adj.end();
        if (!deleteRows(db, tra, ids, date, adj.f)) return adj.end();
    }

    // The remaining payments laid on the schedule again, and the repaid total and date.
    std::vector<rec::TRANSACT> payments;
    std::int64_t repaid = 0;
    if (!livePayments(db, adj.key, payments, repaid, adj.f)) return adj.end();
    if (!relaySchedule(db, adj.key, payments, adj.f)) return adj.end();
    if (!readLoan(adj.key, adj.loans, adj.f)) return adj.end();
    adj.loans.rec.AMOUNT_REPAID = fromCents(repaid);
    adj.loans.rec.DATE_REPAID = payments.empty() ? 0 : payments.back().ZDATE;
    adj.loans.rec.SENT = 0;
    adj.f.set(adj.loans.label(), adj.loans.put());
    return adj.end();
}

core::Result<> Delete_Sale_Questions(ActionContext& ctx) {
    auto& s = ctx.session;
    s.routineAnswers = {};
    if (s.USER_CODE != 1) return refuse(ctx, kDeleteError, "You do not have authority to do this!");
    store::File<rec::LOANS> loans(ctx.db);
    store::FileFailure f;
    const LoanKey key = LoanKey::shortTerm(s);
    LiveSaleRows rows;
    const bool found = readLoan(key, loans, f);
    if (found) readSaleRows(ctx.db, key, rows, f);
    if (auto read = readBeforeFrame(ctx, found, f, kDeleteError); !read) return read;
    if (rows.payment) return refuse(ctx, kDeleteError, kPaymentsFirst);
    if (rows.live.size() > 1) {
        ctx.prompter.ask(
            {"Loan Delete Error", "This loan has more than one transaction present.", Icon::Stop, {"&OK"}, 1});
        if (!ctx.prompter.confirm("Delete Sale", "Do you want to DELETE anyway?")) return core::Result<>::cancelled();
    }
    s.routineAnswers.given = true;
    s.routineAnswers.about = rows.live;
    return core::Result<>::done();
}

core::Result<> Delete_Sale(ActionContext& ctx) {
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (s.USER_CODE != 1) return refuse(ctx, kDeleteError, "You do not have authority to do this!");
    // Asked here when the caller did not ask first, before the frame begins.
    if (!s.routineAnswers.given) {
        if (const auto asked = Delete_Sale_Questions(ctx); !asked) return asked;
    }
    const std::vector<std::string> agreed = std::move(s.routineAnswers.about);
    s.routineAnswers = {};
    Adjustment adj(ctx);
    if (!adj.begun() || !adj.loanRead(kDeleteError)) return adj.outcome;
    s.CANCELLED = false;

    // The rows as they stand now: a payment taken, or rows other than those the clerk agreed
    // to delete the sale over, since the question, refuse it.
    LiveSaleRows rows;
    if (!readSaleRows(db, adj.key, rows, adj.f)) return adj.end();
    if (rows.payment) return refuse(adj.ctx, kDeleteError, kPaymentsFirst);
    if (rows.live.size() > 1 && rows.live != agreed)
        return refuse(adj.ctx, "Loan Delete Error",
                      "The transactions of this loan changed while you were asked. Nothing was deleted.");

    store::File<rec::TRANSACT> tra(db);
    const DayNumber date = s.END_DATE;
    std::vector<std::int64_t> sales;
    if (!pickRows(tra, adj.key, sales, adj.f,
                  [&](const rec::TRANSACT& t) { return t.TYPE == "Loan" && t.ZDATE == date; }))
        return adj.end();
    if (sales.empty()) return refuse(adj.ctx, kDeleteError, "No sale of this loan is dated on the date chosen.");
    for (auto id : sales) {
        if (!adj.f.set(tra.label(), tra.reget(id))) return adj.end();
        tra.rec.DELETED = date;
        // The row keeps its sent flag; its paid copy is sent again.
        const auto sent = tra.rec.SENT;
        if (!setRowStatus(db, tra, "DEL", adj.f)) return adj.end();
        if (tra.rec.SENT != sent) {
            tra.rec.SENT = sent;
            if (!adj.f.set(tra.label(), tra.put())) return adj.end();
        }
    }
    adj.loans.rec.STATUS = "DEL";
    adj.loans.rec.SENT = 0;
    if (!adj.f.set(adj.loans.label(), adj.loans.put())) return adj.end();
    store::File<rec::SCHEDULE> schedule(db);
    std::vector<std::int64_t> ids;
    if (!adj.f.set(schedule.label(), loanRowIds(schedule, rec::SCHEDULE::Key::BY_CLIENT, adj.key, ids)))
        return adj.end();
    for (auto id : ids) {
        if (!adj.f.set(schedule.label(), schedule.reget(id))) return adj.end();
        if (!adj.f.set(schedule.label(), schedule.del())) return adj.end();
    }
    return adj.end();
}

}  // namespace tova::accounts
