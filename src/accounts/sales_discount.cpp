#include "accounts/sales_discount.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "accounts/adjustment_steps.h"
#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "accounts/write_offs.h"
#include "core/config_row.h"
#include "dictionary/file_def.h"
#include "dictionary/money.h"
#include "origination/row_stamp.h"

namespace tova::accounts {
namespace {

using namespace steps;

const char* kTitle = "Sales Discount ERROR";
const char* kRemark = "Sales Discount";
const char* kReversalRemark = "Discount Rev";


// The stamp of the loan's live discount row (a discount row that its kept row still names),
// read into `tra`; false when there is none.
bool findLiveDiscount(const LoanKey& key, store::File<rec::ADJKEEP>& keep,
                      store::File<rec::TRANSACT>& tra, store::FileFailure& f) {
    return findKept(key, "DIS", keep, f) && readByStamp(tra, keep.rec.BRANCH_ID.str(), keep.rec.ZUNIQUE.str(), f);
}

// The discount typed in the "Remarks" window, VAT included, in cents; nothing when
// cancelled. An amount of 0.00 or less, or above what the loan still owes, is refused and
// asked again.
std::optional<std::int64_t> askDiscount(ActionContext& ctx, std::int64_t outstanding) {
    while (true) {
        // Signed, so that a negative discount meets the discount's own message.
        auto value = ctx.prompter.askNumber("Remarks", "Discount (INCL)", "n-_12.2", "0.00");
        if (!value) return std::nullopt;
        const std::int64_t d = cents(*value);
        if (d <= 0) {
            ctx.prompter.ask({kTitle, "The discount must be more than 0.00.", Icon::Stop, {"&OK"}, 1});
            continue;
        }
        if (d > outstanding) {
            ctx.prompter.ask({kTitle, "The discount is more than the loan's outstanding amount.", Icon::Stop, {"&OK"}, 1});
            continue;
        }
        return d;
    }
}

// Lowers (sign -1) or raises (+1) the loan's instalments by the cuts of `total` spread over
// the rows there are now. `cut` is told each row's identity and its cut.
bool cutSchedule(store::Database& db, const LoanKey& key, std::int64_t total, int sign, store::FileFailure& f,
                 const std::function<bool(std::int64_t rowId, std::int64_t cut)>& cut = {}) {
    store::File<rec::SCHEDULE> schedule(db);
    std::vector<std::int64_t> ids;
    if (!f.set(schedule.label(), loanRowIds(schedule, rec::SCHEDULE::Key::BY_CLIENT, key, ids))) return false;
    const auto cuts = discountCuts(total, ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!f.set(schedule.label(), schedule.reget(ids[i]))) return false;
        schedule.rec.AMOUNT = fromCents(cents(schedule.rec.AMOUNT) + sign * cuts[i]);
        schedule.rec.SENT = 0;
        if (!f.set(schedule.label(), schedule.put())) return false;
        if (cut && !cut(ids[i], cuts[i])) return false;
    }
    return true;
}

// Each instalment's cut is kept beside the discount's kept row, so that the reversal gives
// back to each instalment exactly what was cut from it, whatever lines were added or
// deleted in between. A cut row: status "DSC", ADMIN_UNIQUE the discount row's stamp,
// EXTRA1 the instalment's row identity, DISCOUNT the cut; its own stamp keeps it unique.
const char* kCutStatus = "DSC";

bool keepCut(store::Database& db, Session& s, const LoanKey& key, const rec::TRANSACT& discount, std::int64_t rowId,
             std::int64_t cut, store::FileFailure& f) {
    store::File<rec::ADJKEEP> keep(db);
    std::int64_t stamp = 0;
    // nextFreeStamp uses the buffer, so the row is filled after it.
    if (!f.set(keep.label(), origination::nextFreeStamp(keep, discount.BRANCH_ID.str(), *s.stamps, stamp)))
        return false;
    keep.clear();
    keep.rec.CLIENT_ID = key.clientId;
    keep.rec.LOAN_NO = static_cast<decltype(keep.rec.LOAN_NO)>(key.loanNo);
    keep.rec.LOAN_TYPE = key.loanType;
    keep.rec.STATUS = kCutStatus;
    keep.rec.BRANCH_ID = discount.BRANCH_ID.view();
    keep.rec.ZUNIQUE = origination::stampText(stamp);
    keep.rec.ADMIN_UNIQUE = discount.ZUNIQUE.view();
    keep.rec.EXTRA1 = std::to_string(rowId);
    keep.rec.DISCOUNT = fromCents(cut);
    return f.set(keep.label(), keep.add());
}

// Gives the instalments back the cuts kept for the discount `discount` and deletes the cut
// rows. `kept` is false for a discount given before the cuts were kept (it has none).
bool restoreCuts(store::Database& db, const LoanKey& key, const rec::TRANSACT& discount, bool& kept, store::FileFailure& f) {
    store::File<rec::ADJKEEP> keep(db);
    std::vector<std::int64_t> cutRows;
    if (!f.set(keep.label(), forEachLoanRow(keep, rec::ADJKEEP::Key::BY_CLIENT, key, [&](const rec::ADJKEEP& r) {
            if (r.STATUS == kCutStatus && r.BRANCH_ID == discount.BRANCH_ID.view() &&
                r.ADMIN_UNIQUE == discount.ZUNIQUE.view())
                cutRows.push_back(keep.rowId());
        })))
        return false;
    kept = !cutRows.empty();
    store::File<rec::SCHEDULE> schedule(db);
    for (auto id : cutRows) {
        if (!f.set(keep.label(), keep.reget(id))) return false;
        const std::int64_t rowId = std::strtoll(keep.rec.EXTRA1.str().c_str(), nullptr, 10);
        auto st = schedule.reget(rowId);
        // An instalment deleted since has nothing to take its cut back.
        if (st.ok() && belongsTo(schedule.rec, key)) {
            schedule.rec.AMOUNT = fromCents(cents(schedule.rec.AMOUNT) + cents(keep.rec.DISCOUNT));
            schedule.rec.SENT = 0;
            if (!f.set(schedule.label(), schedule.put())) return false;
        } else if (st.code != store::Err::NotFound && !f.set(schedule.label(), st)) {
            return false;
        }
        if (!f.set(keep.label(), keep.del())) return false;
    }
    return true;
}

}  // namespace

std::vector<std::int64_t> discountCuts(std::int64_t total, std::size_t rows) {
    std::vector<std::int64_t> cuts(rows, 0);
    if (rows == 0) return cuts;
    // Each row's share rounded to the cent (half away from zero), not cut down to it.
    const auto n = static_cast<std::int64_t>(rows);
    const std::int64_t each = (2 * total + (total < 0 ? -n : n)) / (2 * n);
    for (auto& c : cuts) c = each;
    cuts.back() = total - each * static_cast<std::int64_t>(rows - 1);
    return cuts;
}

core::Result<> Give_Sales_Discount_Questions(ActionContext& ctx) {
    auto& s = ctx.session;
    s.routineAnswers = {};
    if (rightRefused(ctx, kTitle)) return core::Result<>::refused();
    // The refusals the frame would meet come before the amount is asked.
    const LoanKey key = LoanKey::shortTerm(s);
    store::File<rec::LOANS> loans(ctx.db);
    store::File<rec::ADJKEEP> keep(ctx.db);
    store::File<rec::TRANSACT> tra(ctx.db);
    store::FileFailure f;
    LoanLedger ledger;
    const bool found = readLoan(key, loans, f);
    const bool discounted = found && findLiveDiscount(key, keep, tra, f);
    if (found && !discounted && !f.failed()) f.set(tra.label(), readLoanLedger(ctx.db, loans.rec, ledger));
    if (auto read = readBeforeFrame(ctx, found, f, kTitle); !read) return read;
    if (discounted) return refuse(ctx, kTitle, "Sales Discount already taken place!");
    const auto d = askDiscount(ctx, outstandingCents(loans.rec, ledger));
    if (!d) return core::Result<>::cancelled();
    s.routineAnswers.given = true;
    s.routineAnswers.amount = *d;
    return core::Result<>::done();
}

core::Result<> Give_Sales_Discount(ActionContext& ctx) {
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (rightRefused(ctx, kTitle)) return core::Result<>::refused();
    if (!s.routineAnswers.given) {
        if (const auto asked = Give_Sales_Discount_Questions(ctx); !asked) return asked;
    }
    const std::int64_t discount = s.routineAnswers.amount;
    s.routineAnswers = {};
    Adjustment adj(ctx);
    if (!adj.begun()) return adj.outcome;
    // The discount is split with the configuration's VAT rate; a read that fails stops it.
    rec::CONFIG config;
    if (auto st = core::readConfig(db, config); st.failed()) {
        adj.f.set(rec::CONFIG::def().label, st);
        return adj.end();
    }
    s.VAT_RATE = config.VATRATE;
    const double v = s.VAT_RATE;
    if (!adj.loanRead(kTitle)) return adj.outcome;
    store::File<rec::ADJKEEP> keep(db);
    store::File<rec::TRANSACT> tra(db);
    if (findLiveDiscount(adj.key, keep, tra, adj.f)) return refuse(adj.ctx, kTitle, "Sales Discount already taken place!");
    if (adj.f.failed()) return adj.end();

    // The amount was asked against what the loan owed then; it still has to fit.
    LoanLedger ledger;
    if (!adj.f.set(tra.label(), readLoanLedger(db, adj.loans.rec, ledger))) return adj.end();
    if (discount > outstandingCents(adj.loans.rec, ledger))
        return refuse(adj.ctx, kTitle, "The discount is more than the loan's outstanding amount.");
    const std::int64_t e = std::llround(static_cast<double>(discount) / (v + 100.0) * 100.0);
    const std::int64_t vat = std::llround(static_cast<double>(discount) / (v + 100.0) * v);

    keep.clear();
    dict::copyByName(rec::LOANS::def(), &adj.loans.rec, rec::ADJKEEP::def(), &keep.rec);
    keep.rec.STATUS = "DIS";
    adj.loans.rec.DISCOUNT = fromCents(e);
    adj.loans.rec.LOAN_GRANTED = fromCents(cents(adj.loans.rec.LOAN_GRANTED) - e);
    if (!adj.f.set(adj.loans.label(), adj.loans.put())) return adj.end();
    std::vector<std::pair<std::int64_t, std::int64_t>> cuts;
    if (!cutSchedule(db, adj.key, e, -1, adj.f, [&](std::int64_t rowId, std::int64_t cut) {
            cuts.emplace_back(rowId, cut);
            return true;
        }))
        return adj.end();

    rec::TRANSACT t = loanRow(s, adj.key);
    t.TYPE = "Sales";
    t.ACCOUNT = "Petty Cash";
    t.CREDIT = fromCents(e);
    t.CAPITAL = fromCents(e);
    t.VAT_AMOUNT = fromCents(vat);
    t.STATUS = "DIS";
    t.REMARKS = kRemark;
    t.HIDDEN = 1;
    if (!addWithCopy(db, s, t, adj.f)) return adj.end();
    keep.rec.BRANCH_ID = t.BRANCH_ID.view();
    keep.rec.ZUNIQUE = t.ZUNIQUE.view();
    if (!adj.f.set(keep.label(), keep.add())) return adj.end();
    for (const auto& [rowId, cut] : cuts)
        if (!keepCut(db, s, adj.key, t, rowId, cut, adj.f)) return adj.end();
    return adj.end();
}

core::Result<> Reverse_Sales_Discount(ActionContext& ctx) {
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (rightRefused(ctx, kTitle)) return core::Result<>::refused();
    Adjustment adj(ctx);
    if (!adj.begun() || !adj.loanRead(kTitle)) return adj.outcome;
    store::File<rec::ADJKEEP> keep(db);
    store::File<rec::TRANSACT> tra(db);
    if (!findLiveDiscount(adj.key, keep, tra, adj.f)) {
        if (adj.f.failed()) return adj.end();
        return refuse(adj.ctx, kTitle, "There is no sales discount of this loan to reverse.");
    }
    const rec::TRANSACT saved = tra.rec;
    const std::int64_t e = cents(saved.CREDIT);

    adj.loans.rec.LOAN_GRANTED = fromCents(cents(adj.loans.rec.LOAN_GRANTED) + e);
    adj.loans.rec.DISCOUNT = keep.rec.DISCOUNT;
    if (!adj.f.set(adj.loans.label(), adj.loans.put())) return adj.end();
    bool kept = false;
    if (!restoreCuts(db, adj.key, saved, kept, adj.f)) return adj.end();
    if (!kept && !cutSchedule(db, adj.key, e, +1, adj.f)) return adj.end();
    std::vector<rec::TRANSACT> payments;
    std::int64_t repaid = 0;
    if (!livePayments(db, adj.key, payments, repaid, adj.f) || !relaySchedule(db, adj.key, payments, adj.f))
        return adj.end();

    // The discount row keeps its code; its paid copy and the reversal's lose it.
    const auto uncoded = [](rec::PAID& p) { p.STATUS = ""; };
    if (!changePaidCopy(db, saved, adj.f, uncoded)) return adj.end();
    rec::TRANSACT posted;
    if (!adj.f.set(
            "TRANSACT",
            Post_Reversal_Row(
                db, s, saved,
                {.type = std::nullopt, .expense = std::nullopt, .status = std::nullopt, .remarks = kReversalRemark},
                posted)))
        return adj.end();
    if (!changePaidCopy(db, posted, adj.f, uncoded)) return adj.end();
    adj.f.set(keep.label(), keep.del());
    return adj.end();
}

}  // namespace tova::accounts
