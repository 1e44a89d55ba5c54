/*
 * Writes a loan off and takes a write-off back, with one pair of routines serving each kind
 * through the table of codes and texts. The write-off copies the loan and client values into a
 * keep row before changing them, then codes the rows, changes the client and the loan and posts
 * two balancing rows whose stamps go into the keep row. The reversal starts from that keep row,
 * finds the two posted rows by stamp, restores the values, posts opposite rows and has the
 * payments split again. Failures collect in the Adjustment's failure record, and its end() closes
 * the work.
 */
#include "accounts/write_offs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "accounts/adjustment_steps.h"
#include "accounts/loan_rows.h"
#include "accounts/payment_reallocation.h"
#include "bureau/write_off_rows.h"
#include "dictionary/file_def.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "origination/row_stamp.h"
#include "origination/schedule_laying.h"
#include "store/error_report.h"

namespace tova::accounts {
namespace {

using namespace steps;

// The code tells the kinds apart: the first and last entries share the remark "Bad Debt Write
// Off", so it can't. Routine and reversal names must stay unique, because registerWriteOffs uses
// them as table keys and a repeated name would replace the earlier entry.
const std::array<WriteOffText, 4> kKinds{{
    {WriteOffKind::BadDebt, "BAD", "Bad Debt Write Off", "BAD DEBT", "Write_Off_Bad_Debt", "Reverse_Bad_Debt",
     "Bad Debt ERROR", "This Bad Debt has already been captured!"},
    {WriteOffKind::Repossession, "REP", "Repossession", "Repossession", "Repossess_Loan", "Reverse_Repossession",
     "Repossession ERROR", "Repossession already taken place!"},
    {WriteOffKind::SmallBalance, "SBX", "Small Balance Write Off", "Small Bal X-Off", "Small_Bal_Write_Off",
     "Reverse_Small_Bal_Write_Off", "Small Balance Write-Off ERROR",
     "This balance has already been written off!"},
    {WriteOffKind::WriteOff, "XOF", "Bad Debt Write Off", "WRITE OFF", "Write_Off_Loan", "Reverse_Write_Off",
     "Write Off Loan ERROR", "This Loan has already been written off!"},
}};

// The outstanding values of the session, each below 0 first set to 0 there (capital is
// taken as it is).
Components clampedOutstanding(Session& s) {
    for (auto field : kOutstandingFields)
        if (field != &Session::OUT_CAPITAL && cents(s.*field) < 0) s.*field = 0;
    return partsOf(s, kOutstandingFields);
}

// Gathers the row ids first, then rereads and codes the rows one by one. A row that already has a
// status keeps it, which lets the reversal later revive rows by comparing their status with this
// code. Stops at the first failure, leaving it in `f`.
bool codeLiveRows(store::Database& db, const LoanKey& key, const std::string& code, store::FileFailure& f) {
    store::File<rec::TRANSACT> tra(db);
    std::vector<std::int64_t> ids;
    if (!f.set(tra.label(), loanRowIds(tra, rec::TRANSACT::Key::BY_CLIENT, key, ids))) return false;
    for (auto id : ids) {
        if (!f.set(tra.label(), tra.reget(id))) return false;
        if (!tra.rec.STATUS.blank()) continue;
        if (!setRowStatus(db, tra, code, f)) return false;
    }
    return true;
}

// Re-splits the loan's payments (Reallocate_Payments reads the loan type from the session)
// and ends the routine's frame; a failed re-allocation has told its report and undoes it all.
// The re-allocation talks through the routine's held messages: its two notices are told once
// the frame has ended.
core::Result<> resplitAndEnd(Adjustment& adj) {
    // The session's own loan type is put back before the result is looked at, so the caller gets
    // it back whether the re-allocation succeeded or failed.
    auto& s = adj.ctx.session;
    const std::string loanType = s.LOAN_TYPE;
    s.LOAN_TYPE = adj.key.loanType;
    const auto realloc = Reallocate_Payments(adj.ctx.db, s, adj.ctx.prompter);
    s.LOAN_TYPE = loanType;
    if (realloc.isFailed()) {
        adj.f.set("TRANSACT", realloc.status());
        return adj.end(true);
    }
    return adj.end();
}

// The common base of the two posted rows. The caller still has to set the type, the amount and
// whatever else differs between the payment and the Admin row.
rec::TRANSACT writeOffRow(const Session& s, const LoanKey& key, const WriteOffText& k) {
    rec::TRANSACT t = loanRow(s, key);
    t.ACCOUNT = "Petty Cash";
    t.STATUS = k.code;
    t.REMARKS = k.remark;
    return t;
}

}  // namespace

const std::array<WriteOffText, 4>& writeOffKinds() { return kKinds; }

// A kind that matches no entry gets the first one, bad debt, so a new enumerator needs its own
// line in kKinds.
const WriteOffText& writeOffText(WriteOffKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k;
    return kKinds.front();
}

Components splitWriteOff(std::int64_t balance, const Components& outstanding, bool withVat, double vatRate) {
    struct Step {
        Part part;
        bool vat;
    };
    const Step steps[] = {{Part::Finance, false}, {Part::Diverse, false}, {Part::Insurance, false},
                          {Part::OptIns, false},  {Part::InitFee, true},  {Part::MthFee, true},
                          {Part::HandFee, true},  {Part::Capital, false}};
    Components c;
    std::int64_t rest = balance;
    for (const auto& step : steps) {
        // A balance of zero or less ends the loop at once and leaves the split empty.
        if (rest <= 0) break;
        // Capital can arrive negative, as clampedOutstanding leaves it alone. Counted as it
        // stands, it would become a negative share and raise the rest.
        const std::int64_t o = std::max<std::int64_t>(0, outstanding[step.part]);
        if (!(withVat && step.vat)) {
            c[step.part] = std::min(o, rest);
            rest -= c[step.part];
            continue;
        }
        // The fee fits whole only together with its VAT. At 15 percent, a balance of 10000 cents
        // against finance 2000, initiation fee 5000 and capital 10000 gives finance 2000, fee 5000
        // with VAT 750, and capital the last 2250. As `rest` is whole cents, rounding the VAT
        // can't push it below zero.
        if (static_cast<double>(o) * (1.0 + vatRate / 100.0) <= static_cast<double>(rest)) {
            const auto vat = static_cast<std::int64_t>(std::llround(static_cast<double>(o) * vatRate / 100.0));
            c[step.part] = o;
            c[Part::Vat] += vat;
            rest -= o + vat;
        } else {
            // Too little is left for the fee and its VAT, so the rest is taken as a VAT-inclusive
            // amount and divided: 1150 cents at 15 percent become 1000 of fee and 150 of VAT.
            // Nothing remains for the later steps.
            const double r = static_cast<double>(rest);
            c[step.part] = static_cast<std::int64_t>(std::llround(r / (vatRate + 100.0) * 100.0));
            c[Part::Vat] += static_cast<std::int64_t>(std::llround(r / (vatRate + 100.0) * vatRate));
            rest = 0;
        }
    }
    return c;
}

store::Status Copy_To_Paid(store::Database& db, const rec::TRANSACT& row) {
    store::File<rec::PAID> paid(db);
    paid.clear();
    dict::copyByName(rec::TRANSACT::def(), &row, rec::PAID::def(), &paid.rec);
    return paid.add();
}

// A missing copy returns success with `found` false, so a caller must look at both. Other read
// failures come back as the status, also with `found` false.
store::Status Find_Paid_Copy(store::File<rec::PAID>& paid, const rec::TRANSACT& row, bool& found) {
    paid.clear();
    paid.rec.BRANCH_ID = row.BRANCH_ID.view();
    paid.rec.ZUNIQUE = row.ZUNIQUE.view();
    auto st = paid.get(rec::PAID::Key::BY_UNIQUE);
    found = st.ok();
    if (st.code == store::Err::NotFound) return store::Status::success();
    return st;
}

// Works on a copy of the saved row, but takes client and loan number from the session, which must
// therefore still be on the same loan. A credit of 500 split 200 finance and 300 capital becomes a
// debit of 500 with parts -200 and -300.
store::Status Post_Reversal_Row(store::Database& db, Session& s, const rec::TRANSACT& saved, const ReversalTexts& texts,
                                rec::TRANSACT& posted) {
    rec::TRANSACT t = saved;
    t.CLIENT_ID = s.CLIENT_ID;
    t.LOAN_NO = static_cast<decltype(t.LOAN_NO)>(s.LOAN_NO);
    t.LOAN_TYPE = kShortTerm;
    t.ZDATE = s.END_DATE;
    t.CREDIT = saved.DEBIT;
    t.DEBIT = saved.CREDIT;
    Components parts = paymentParts(saved);
    for (auto& c : parts.cents) c = -c;
    setPaymentParts(t, parts);
    // A text that isn't given stays as saved, and that includes the status: the reversal of a
    // coded row carries the same code unless the caller passes another.
    if (texts.type) t.TYPE = *texts.type;
    if (texts.expense) t.EXPENSE = *texts.expense;
    if (texts.status) t.STATUS = *texts.status;
    if (texts.remarks) t.REMARKS = *texts.remarks;
    store::FileFailure f;
    // `posted` is left untouched when adding the row or its copy fails.
    if (addWithCopy(db, s, t, f)) posted = t;
    return f.failed() ? f.status : store::Status::success();
}

core::Result<> writeOffLoan(ActionContext& ctx, WriteOffKind kind) {
    const auto& k = writeOffText(kind);
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (rightRefused(ctx, k.errorTitle)) return core::Result<>::refused();
    Adjustment adj(ctx);
    if (!adj.begun() || !adj.loanRead(k.errorTitle)) return adj.outcome;
    // Any write-off code on the loan refuses, not just this kind's, so a loan can't be written off
    // twice under different kinds. The message is that of the kind asked for.
    if (isWriteOffCode(adj.loans.rec.STATUS.view())) return refuse(adj.ctx, k.errorTitle, k.refusal);
    store::File<rec::CLIENT> clients(db);
    if (!adj.clientRead(clients, k.errorTitle)) return adj.outcome;

    // What the write-off replaces, for its reversal.
    store::File<rec::ADJKEEP> keep(db);
    // Must come before the first change below, as the same loan and client records are overwritten
    // there. The status copied from the loan is replaced by the kind's code, which the reversal
    // hands to findKept.
    keep.clear();
    dict::copyByName(rec::LOANS::def(), &adj.loans.rec, rec::ADJKEEP::def(), &keep.rec);
    keep.rec.STATUS = k.code;
    keep.rec.BLACKLISTED = clients.rec.BLACKLISTED;
    keep.rec.INACTIVE = clients.rec.INACTIVE;
    keep.rec.EXTRA1 = clients.rec.EXTRA1.view();

    if (!codeLiveRows(db, adj.key, k.code, adj.f)) return adj.end();

    clients.rec.BLACKLISTED = 2;
    clients.rec.INACTIVE = 1;
    clients.rec.EXTRA1 = "";
    clients.rec.SENT = 0;
    if (!adj.f.set(clients.label(), clients.put())) return adj.end();

    const Components out = clampedOutstanding(s);
    auto& loan = adj.loans.rec;
    loan.WRITEOFF_DATE = s.END_DATE;
    loan.STATUS = k.code;
    loan.SENT = 0;
    setParts(loan, kChargeFields, out);
    if (!adj.f.set(adj.loans.label(), adj.loans.put())) return adj.end();

    const std::int64_t balance = cents(s.STATEMENT_BALANCE);
    // The credit here and the Admin debit below are the same balance, so the pair nets to zero.
    // Only the payment is split into components.
    rec::TRANSACT payment = writeOffRow(s, adj.key, k);
    payment.TYPE = "Payment";
    payment.CREDIT = fromCents(balance);
    payment.HIDDEN = 1;
    setPaymentParts(payment, splitWriteOff(balance, out, cents(loan.VAT) != 0, s.VAT_RATE));
    if (!addWithCopy(db, s, payment, adj.f)) return adj.end();

    rec::TRANSACT admin = writeOffRow(s, adj.key, k);
    admin.TYPE = "Admin";
    admin.DEBIT = fromCents(balance);
    admin.EXPENSE = k.adminText;
    if (!addWithCopy(db, s, admin, adj.f)) return adj.end();

    // Added last because it needs the stamps of both rows. One branch is kept for the two, and the
    // reversal reads both rows with it.
    keep.rec.BRANCH_ID = payment.BRANCH_ID.view();
    keep.rec.ZUNIQUE = payment.ZUNIQUE.view();
    keep.rec.ADMIN_UNIQUE = admin.ZUNIQUE.view();
    if (!adj.f.set(keep.label(), keep.add())) return adj.end();

    // The payments taken before the write-off keep the split they were posted with: the
    // charge totals just replaced are what was left of the charges, not what was charged, so
    // splitting those payments again against them would move their interest, fees and VAT to
    // capital. The reversal, with the totals put back, re-splits them.
    return adj.end();
}

core::Result<> reverseWriteOff(ActionContext& ctx, WriteOffKind kind) {
    const auto& k = writeOffText(kind);
    auto& s = ctx.session;
    auto& db = ctx.db;
    if (rightRefused(ctx, k.errorTitle)) return core::Result<>::refused();
    Adjustment adj(ctx);
    if (!adj.begun() || !adj.loanRead(k.errorTitle)) return adj.outcome;
    store::File<rec::ADJKEEP> keep(db);
    store::File<rec::TRANSACT> tra(db);
    rec::TRANSACT payment{}, admin{};
    bool live = findKept(adj.key, k.code, keep, adj.f);
    if (live) live = readByStamp(tra, keep.rec.BRANCH_ID.str(), keep.rec.ZUNIQUE.str(), adj.f);
    // Copied out because the next read reuses the same record buffer.
    if (live) payment = tra.rec;
    if (live) live = readByStamp(tra, keep.rec.BRANCH_ID.str(), keep.rec.ADMIN_UNIQUE.str(), adj.f);
    if (live) admin = tra.rec;
    // Checked ahead of `live`, which is false after a read failure too; otherwise a file error
    // would be told as a loan without a write-off.
    if (adj.f.failed()) return adj.end();
    if (!live) return refuse(adj.ctx, k.errorTitle, "There is no write-off of this loan to reverse.");

    store::File<rec::CLIENT> clients(db);
    // If readClient returns false without recording a failure, the reversal goes on and leaves the
    // client as it is.
    if (readClient(db, s.CLIENT_ID, clients, adj.f)) {
        clients.rec.BLACKLISTED = keep.rec.BLACKLISTED;
        clients.rec.INACTIVE = keep.rec.INACTIVE;
        clients.rec.EXTRA1 = keep.rec.EXTRA1.view();
        clients.rec.SENT = 0;
        adj.f.set(clients.label(), clients.put());
    }
    if (adj.f.failed()) return adj.end();

    // The rows the write-off coded are live again, and so are payments taken while it
    // stood; the write-off's own rows keep their code.
    std::vector<std::int64_t> ids;
    if (!adj.f.set(tra.label(), loanRowIds(tra, rec::TRANSACT::Key::BY_CLIENT, adj.key, ids))) return adj.end();
    std::vector<rec::TRANSACT> payments;
    std::int64_t repaid = 0;
    for (auto id : ids) {
        if (!adj.f.set(tra.label(), tra.reget(id))) return adj.end();
        // The write-off's own rows are neither revived nor counted, or the written-off balance
        // would pass for money repaid.
        if (writeOffOwnRow(tra.rec)) continue;
        const bool coded = tra.rec.STATUS == k.code;
        const bool takenSince = tra.rec.STATUS == "REC" && tra.rec.TYPE == "Payment";
        if ((coded || takenSince) && !setRowStatus(db, tra, "", adj.f)) return adj.end();
        // Tested after the status has been cleared, so that a revived payment is judged as a live
        // row.
        if (paymentCounts(tra.rec)) {
            repaid += cents(tra.rec.CREDIT);
            payments.push_back(tra.rec);
        }
    }

    auto& loan = adj.loans.rec;
    // Summed afresh, not restored from the keep row, since payments may have come in since:
    // revived payments of 500 and 300 and a later one of 200 give 1000.
    loan.AMOUNT_REPAID = fromCents(repaid);
    loan.WRITEOFF_DATE = 0;
    loan.STATUS = "";
    copyParts(loan, kChargeFields, keep.rec, kKeptChargeFields);
    // The loan is saved before the schedule is laid again and the payments are re-split, as both
    // are given the loan's key and not this record.
    if (!adj.f.set(adj.loans.label(), adj.loans.put())) return adj.end();

    if (!relaySchedule(db, adj.key, payments, adj.f)) return adj.end();

    // Posted after the loop above, so these rows are not among the ids it revives and counts. With
    // the empty texts both keep the write-off's code and remark.
    rec::TRANSACT posted;
    if (!adj.f.set("TRANSACT", Post_Reversal_Row(db, s, payment, {}, posted))) return adj.end();
    if (!adj.f.set("TRANSACT", Post_Reversal_Row(db, s, admin, {}, posted))) return adj.end();
    // With the keep row gone, a second reversal has nothing to start from and is refused.
    if (!adj.f.set(keep.label(), keep.del())) return adj.end();

    // The bureau is not to hear of a closure that no longer stands: the rows the write-off
    // queued go with it, unless a batch has taken them to the bureau already.
    const bureau::TakenBack taken = bureau::takeBackWriteOffRows(
        db, {adj.key.clientId, adj.key.loanType, adj.key.loanNo, payment.X_DATE, payment.X_TIME});
    if (!adj.f.set(taken.failure.file, taken.failure.status)) return adj.end();

    // The payments taken while the write-off stood were posted unsplit: with the loan's
    // totals back, every payment is split again, so their parts add up to the repaid total.
    // The re-allocation's messages and this notice are told after the frame, in this order.
    const core::Result<> reversed = resplitAndEnd(adj);
    // The notice is left out when the re-split failed, as the write-off then still stands.
    if (reversed && taken.withBureau)
        adj.ctx.prompter.inform("CompuScan",
                            "CompuScan already has the rows of this write-off:|they were sent before the reversal "
                            "and stay as sent.",
                            Icon::Exclamation);
    return reversed;
}

void registerWriteOffs(RoutineTable& table) {
    for (const auto& k : kKinds) {
        // Each lambda holds its own copy of the kind, because it runs long after this loop has
        // ended.
        const WriteOffKind kind = k.kind;
        table[k.routine] = [kind](ActionContext& ctx) { return writeOffLoan(ctx, kind); };
        table[k.reversal] = [kind](ActionContext& ctx) { return reverseWriteOff(ctx, kind); };
    }
}

}  // namespace tova::accounts
