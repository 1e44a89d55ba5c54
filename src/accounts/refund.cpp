/*
 * Posts a refund on a sale and takes it back. Each of the two has a question routine, which checks
 * and asks before the frame and leaves its answer in session.routineAnswers, and a posting
 * routine, which uses up that answer, opens an Adjustment and checks again on the rows as they are
 * then. A posting routine called without an answer runs its questions itself. A refund is refused
 * while another is live, and a reversal ends the live one, after which a new refund can be given.
 */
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

// All three texts must match. Blanking STATUS is therefore enough to end a refund, and the
// reversal row, also "Sales" and "CV", does not count because its remark is "Refund Rev".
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
        // The checks run on the converted cents, so the amount judged is exactly the amount handed
        // back.
        const std::int64_t a = cents(*value);
        if (a == 0) {
            ctx.prompter.ask({"Refund Error", "Refund cannot be zero", Icon::Stop, {"&OK"}, 1});
            continue;
        }
        if (a < 0) {
            ctx.prompter.ask({"Refund Error", "Refund cannot be less than zero", Icon::Stop, {"&OK"}, 1});
            continue;
        }
        // An earlier cancel may have left the flag set, so an accepted amount clears it.
        ctx.session.CANCELLED = false;
        return a;
    }
}

// The row id of the loan's last live refund row, 0 when there is none.
bool lastLiveRefund(const LoanKey& key, store::File<rec::TRANSACT>& tra, std::int64_t& id,
                    store::FileFailure& f) {
    // 0 stands for no live refund. The return value tells only whether the rows could be read, so
    // a caller has to look at both.
    id = 0;
    return f.set(tra.label(), forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, key, [&](const rec::TRANSACT& t) {
        // Each match overwrites the one before it, which leaves the last one read.
        if (isLiveRefund(t)) id = tra.rowId();
    }));
}

// The stamp of the refund row read into `tra`, as a question's answer names it.
std::string refundStamp(store::File<rec::TRANSACT>& tra) { return tra.rec.BRANCH_ID.str() + tra.rec.ZUNIQUE.str(); }

}  // namespace

core::Result<> Refund_Sale_Questions(ActionContext& ctx) {
    auto& s = ctx.session;
    // Old answers go first, so that a refusal or a cancel below leaves nothing that a posting
    // could take as given.
    s.routineAnswers = {};
    if (rightRefused(ctx, kRefundTitle)) return core::Result<>::refused();
    // The refusals the frame would meet come before the amount is asked.
    const LoanKey key = LoanKey::shortTerm(s);
    store::File<rec::LOANS> loans(ctx.db);
    store::File<rec::TRANSACT> tra(ctx.db);
    store::FileFailure f;
    std::int64_t live = 0;
    const bool found = readLoan(key, loans, f);
    // The result is not tested here: a failure stays in `f`, which readBeforeFrame judges next,
    // together with a loan not found.
    if (found) lastLiveRefund(key, tra, live, f);
    if (auto read = readBeforeFrame(ctx, found, f, kRefundTitle); !read) return read;
    if (live != 0) return refuse(ctx, kRefundTitle, "Refund already taken place!");
    const auto a = askRefund(ctx);
    if (!a) return core::Result<>::cancelled();
    s.routineAnswers.given = true;
    s.routineAnswers.amount = *a;
    return core::Result<>::done();
}

core::Result<> Refund_Sale(ActionContext& ctx) {
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (rightRefused(ctx, kRefundTitle)) return core::Result<>::refused();
    if (!s.routineAnswers.given) {
        if (const auto asked = Refund_Sale_Questions(ctx); !asked) return asked;
    }
    const std::int64_t amount = s.routineAnswers.amount;
    // An answer serves one posting. It is wiped before anything below can stop the routine, so a
    // second try asks again.
    s.routineAnswers = {};
    Adjustment adj(ctx);
    if (!adj.begun() || !adj.loanRead(kRefundTitle)) return adj.outcome;
    store::File<rec::TRANSACT> tra(db);
    std::int64_t live = 0;
    if (!lastLiveRefund(adj.key, tra, live, adj.f)) return adj.end();
    if (live != 0) return refuse(adj.ctx, kRefundTitle, "Refund already taken place!");

    rec::TRANSACT t = loanRow(s, adj.key);
    t.TYPE = "Sales";
    // The whole refund is capital: 250.00 typed is 25000 cents and puts 250.00 in both DEBIT and
    // CAPITAL.
    t.DEBIT = fromCents(amount);
    t.CAPITAL = fromCents(amount);
    t.EXPENSE = "Refund";
    // TYPE, STATUS and REMARKS are the texts isLiveRefund looks for; change them here and there
    // together, or the refund can be given twice and not reversed.
    t.STATUS = "CV";
    t.REMARKS = "Refund";
    // A failure is left in adj.f for adj.end(), which follows either way.
    addWithCopy(db, s, t, adj.f);
    return adj.end();
}

core::Result<> Reverse_Refund_Questions(ActionContext& ctx) {
    auto& s = ctx.session;
    s.routineAnswers = {};
    if (rightRefused(ctx, kRefundTitle)) return core::Result<>::refused();
    store::File<rec::TRANSACT> tra(ctx.db);
    store::FileFailure f;
    std::int64_t live = 0;
    // No loan row is read here, so `true` is passed for it and only the failure in `f` counts.
    if (!lastLiveRefund(LoanKey::shortTerm(s), tra, live, f)) return readBeforeFrame(ctx, true, f, kRefundTitle);
    if (live == 0) return refuse(ctx, kRefundTitle, "There is no refund of this loan to reverse.");
    // The scan may have ended on another row, so the refund is read again by its row id; its stamp
    // is taken from this buffer below.
    if (!f.set(tra.label(), tra.reget(live))) return readBeforeFrame(ctx, true, f, kRefundTitle);
    if (!askRefund(ctx)) return core::Result<>::cancelled();  // asked as a confirmation only
    s.routineAnswers.given = true;
    s.routineAnswers.about = {refundStamp(tra)};
    return core::Result<>::done();
}

core::Result<> Reverse_Refund(ActionContext& ctx) {
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (rightRefused(ctx, kRefundTitle)) return core::Result<>::refused();
    if (!s.routineAnswers.given) {
        if (const auto asked = Reverse_Refund_Questions(ctx); !asked) return asked;
    }
    // Taken out before the wipe on the next line, which would lose it.
    const std::vector<std::string> agreed = std::move(s.routineAnswers.about);
    s.routineAnswers = {};
    Adjustment adj(ctx);
    if (!adj.begun()) return adj.outcome;
    store::File<rec::TRANSACT> tra(db);
    std::int64_t live = 0;
    if (!lastLiveRefund(adj.key, tra, live, adj.f)) return adj.end();
    if (live == 0) return refuse(adj.ctx, kRefundTitle, "There is no refund of this loan to reverse.");
    // The refund reversed is the one the clerk confirmed.
    if (!adj.f.set(tra.label(), tra.reget(live))) return adj.end();
    // If the confirmed refund was reversed and a new one given meanwhile, a live refund is still
    // found, but its stamp differs.
    if (agreed != std::vector<std::string>{refundStamp(tra)})
        return refuse(adj.ctx, kRefundTitle, "The refunds of this loan changed while you were asked. Nothing was reversed.");

    // Only the row reversed loses its code; its paid copy keeps it.
    const rec::TRANSACT saved = tra.rec;
    // `saved` was copied before this change, so the reversal is built from the refund as it was
    // posted.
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
