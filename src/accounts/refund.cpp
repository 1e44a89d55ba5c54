#include "accounts/refund.h"

#include <cmath>
#include <optional>
#include <string>

#include "accounts/adjustment_steps.h"
#include "accounts/loan_rows.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"

namespace tova::accounts {
namespace {

using namespace steps;

const char* kRefundTitle = "Refund ERROR";
// Nine digits and two decimals; signed, so that a negative refund meets its own message.
const char* kRefundPicture = "n-_13.2";

bool isLiveRefund(const rec::TRANSACT& t) { return t.STATUS == "CV" && t.TYPE == "Sales" && t.REMARKS == "Refund"; }

// The amount typed in the "Refund" window, in cents; nothing when cancelled (GLO:CANCELLED
// set). 0.00 or less is refused and asked again.
std::optional<std::int64_t> askRefund(ActionContext& ctx) {
    while (true) {
        auto value = ctx.prompter.askNumber("Refund", "Refund Value", kRefundPicture, "0.00");
        if (!value) {
            ctx.session.CANCELLED = true;
            return std::nullopt;
        }
        const std::int64_t a = cents(*value);
        if (a == 0) {
            ctx.prompter.ask({"Refund Error", "Refund cannot be zero", Icon::Stop, {"&OK"}, 1});
            continue;
        }
        if (a < 0) {
            ctx.prompter.ask({"Refund Error", "Refund cannot be less than zero", Icon::Stop, {"&OK"}, 1});
            continue;
        }
        ctx.session.CANCELLED = false;
        return a;
    }
}

// The row id of the loan's last live refund row, 0 when there is none.
bool lastLiveRefund(const LoanKey& key, store::File<rec::TRANSACT>& tra, std::int64_t& id,
                    store::FileFailure& f) {
    id = 0;
    return f.set(tra.label(), forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
        if (isLiveRefund(t)) id = tra.rowId();
    }));
}

}  // namespace

core::Result<> Refund_Sale(ActionContext& ctx) {
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (rightRefused(ctx, kRefundTitle)) return core::Result<>::refused();
    Adjustment adj(ctx);
    if (!adj.begun() || !adj.loanRead(kRefundTitle)) return adj.outcome;
    store::File<rec::TRANSACT> tra(db);
    std::int64_t live = 0;
    if (!lastLiveRefund(adj.key, tra, live, adj.f)) return adj.end();
    if (live != 0) return refuse(ctx, kRefundTitle, "Refund already taken place!");
    const auto a = askRefund(ctx);
    if (!a) return core::Result<>::cancelled();

    rec::TRANSACT t = loanRow(s, adj.key);
    t.TYPE = "Sales";
    t.DEBIT = fromCents(*a);
    t.CAPITAL = fromCents(*a);
    t.EXPENSE = "Refund";
    t.STATUS = "CV";
    t.REMARKS = "Refund";
    addWithCopy(db, s, t, adj.f);
    return adj.end();
}

core::Result<> Reverse_Refund(ActionContext& ctx) {
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (rightRefused(ctx, kRefundTitle)) return core::Result<>::refused();
    Adjustment adj(ctx);
    if (!adj.begun()) return adj.outcome;
    store::File<rec::TRANSACT> tra(db);
    std::int64_t live = 0;
    if (!lastLiveRefund(adj.key, tra, live, adj.f)) return adj.end();
    if (live == 0) return refuse(ctx, kRefundTitle, "There is no refund of this loan to reverse.");
    if (!askRefund(ctx)) return core::Result<>::cancelled();  // asked as a confirmation only

    // Only the row reversed loses its code; its paid copy keeps it.
    if (!adj.f.set(tra.label(), tra.reget(live))) return adj.end();
    const rec::TRANSACT saved = tra.rec;
    tra.rec.STATUS = "";
    tra.rec.SENT = 0;
    if (!adj.f.set(tra.label(), tra.put())) return adj.end();
    rec::TRANSACT posted;
    adj.f.set(
        "TRANSACT",
        Post_Reversal_Row(db, s, saved,
                          {.type = "Sales", .expense = "Refund Rev", .status = "CV", .remarks = "Refund Rev"}, posted));
    return adj.end();
}

}  // namespace tova::accounts
