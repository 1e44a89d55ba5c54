/*
 * Carries out the workspace's actions on the selected sale: it points the session at the loan,
 * checks whether the action may go on, and hands over to the payment, schedule or re-allocation
 * code. The session carries the selection to that code, so its loan fields must be set before a
 * key is built from them. The windows that ask for a date, a loan number or a payment come in as
 * callbacks, which leaves the order of asking and checking to be decided here.
 */
#include "accounts/sale_actions.h"

#include <cmath>

#include "accounts/loan_rows.h"
#include "accounts/payment_reallocation.h"
#include "dictionary/money.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

const char* const kWrittenOffKeepsItsSplit =
    "This loan is written off: its payments keep their split until the write-off is reversed.";

// The actions address the selected loan as the session's short-term loan.
void selectLoan(Session& s, const rec::LOANS& selected) {
    // CLIENT_ID is not touched, so an action that needs another client than the session's has to
    // set it itself.
    s.LOAN_NO = selected.LOAN_NO;
    s.LOAN_TYPE = kShortTerm;
}

}  // namespace

core::Result<> Make_Payment_Action(ActionContext& ctx, const rec::LOANS& selected,
                                   const std::function<bool(Session&)>& askDate,
                                   const std::function<core::Result<>(const LoanFigures&)>& runForm) {
    using Result = core::Result<>;
    auto& s = ctx.session;
    selectLoan(s, selected);
    // Set before askDate gets the session, so that a date left by an earlier action is not there
    // when the window opens.
    s.END_DATE = s.today();
    if (!askDate(s)) return Result::cancelled();
    // A deleted or journal sale takes no payment.
    if (selected.STATUS == "DEL" || selected.STATUS == "JNL") return Result::refused();
    rec::LOANS loan;
    LoanFigures figures;
    // Re-totalled before the form opens, so the form works with the figures of this moment and not
    // those of the selected row.
    const auto retotal = retotalLoan(ctx.db, s, ctx.prompter, s.CLIENT_ID, s.LOAN_NO, kShortTerm, loan, figures);
    if (!retotal) return Result::passOn(retotal);
    if (retotal.value() == LoanRetotal::NoLoan) return Result::refused();
    return runForm(figures);
}

bool receiptRequest(Session& session, const std::string& clientId, const rec::LOANS& sale,
                    const rec::TRANSACT& row) {
    // Tested before the session is changed, so a row without a receipt leaves the session's loan
    // and last transaction as they were.
    if (!(row.TYPE == "Payment") || row.STATUS == "DEL" || row.STATUS == "JNL") return false;
    session.CLIENT_ID = clientId;
    selectLoan(session, sale);
    // findReceiptPayment compares these two with X_DATE and X_TIME, which is how the reprint gets
    // back to this row.
    session.LAST_TRAN_DATE = row.X_DATE;
    session.LAST_TRAN_TIME = row.X_TIME;
    return true;
}

bool payScheduleAllowed(ActionContext& ctx, const rec::LOANS& selected) {
    auto& s = ctx.session;
    s.LOAN_NO = selected.LOAN_NO;
    if (selected.STATUS == "DEL") {
        ctx.prompter.ask({"Schedule Error", "This loan has been deleted.", Icon::Stop, {"&OK"}, 1});
        return false;
    }
    store::File<rec::TRANSACT> tra(ctx.db);
    bool early = false;
    LoanLedgerTally ledger;
    // One pass over the loan's rows gathers both the early-settlement mark, which stays set once
    // seen, and the ledger for the balance.
    if (auto st = forEachLoanRow(tra, rec::TRANSACT::Key::BY_CLIENT, LoanKey::shortTerm(s), [&](const rec::TRANSACT& t) {
            early = early || t.REMARKS == "Early Settlement Full";
            ledger.see(t, tra.rowId());
        });
        !st) {
        store::reportFileError(ctx.prompter, tra.label(), st);
        return false;
    }
    // Comes before the early-settlement check, so an early settlement that leaves nothing owing is
    // told it is already settled.
    if (outstandingCents(selected, ledger.ledger()) <= 0) {
        ctx.prompter.ask({"Payment Error", "This loan is already settled.", Icon::Stop, {"&OK"}, 1});
        return false;
    }
    // Written both ways, so a loan that passes also clears a flag left from before. The refusals
    // above leave it alone.
    s.CANCELLED = early;
    if (early) {
        ctx.prompter.ask({"Insert error", "You cannot edit an Early Settlement loan", Icon::Stop, {"&OK"}, 1});
        return false;
    }
    return true;
}

core::Result<origination::ScheduleCreation> statementSchedule(ActionContext& ctx, const std::string& clientId,
                                                              const rec::LOANS& selected) {
    auto& s = ctx.session;
    // A client already in the session is kept; `clientId` only fills an empty one.
    if (clip(s.CLIENT_ID).empty()) s.CLIENT_ID = clientId;
    selectLoan(s, selected);
    store::File<rec::SCHEDULE> schedule(ctx.db);
    keyTo(schedule, LoanKey::shortTerm(s));
    // One row under the loan's key is enough to count as scheduled. When there is neither a row
    // nor a failure, the schedule is created at the end.
    const auto st = schedule.get(rec::SCHEDULE::Key::BY_CLIENT);
    if (st.found() == store::Found::Row)
        return core::Result<origination::ScheduleCreation>::done(origination::ScheduleCreation::AlreadyScheduled);
    if (st.failed()) {
        store::reportFileError(ctx.prompter, schedule.label(), st);
        return core::Result<origination::ScheduleCreation>::failed(st);
    }
    return origination::Create_Loan_Schedule(ctx.db, s, ctx.prompter);
}

core::Result<Reallocation> Reallocate_Action(ActionContext& ctx, const rec::LOANS& selected,
                                             const std::function<bool(Session&)>& askLoanNo) {
    auto& s = ctx.session;
    // LOAN_NO is not taken from `selected`: the loan re-allocated is the one left in the session
    // after this question, under the selected sale's client.
    if (!askLoanNo(s)) return core::Result<Reallocation>::cancelled();
    s.CLIENT_ID = selected.CLIENT_ID.str();
    s.LOAN_TYPE = kShortTerm;
    // A written-off loan's charge totals hold what was left of its charges when it was written
    // off, not what it was charged: its payments keep their split until the reversal puts the
    // totals back and re-splits them. Told before the re-allocation opens its frame.
    store::File<rec::LOANS> loans(ctx.db);
    keyTo(loans, LoanKey::shortTerm(s));
    const auto read = loans.get(rec::LOANS::Key::BY_CLIENT);
    if (read.failed()) {
        store::reportFileError(ctx.prompter, loans.label(), read);
        return core::Result<Reallocation>::failed(read);
    }
    // The status comes from the row just read, as the loan asked for may not be the selected one.
    // A loan not found goes on to Reallocate_Payments, whose answer is returned.
    if (read.found() == store::Found::Row && isWriteOffCode(loans.rec.STATUS.view())) {
        ctx.prompter.inform("Re-allocate Distribution", kWrittenOffKeepsItsSplit, Icon::Exclamation);
        return core::Result<Reallocation>::refused();
    }
    return Reallocate_Payments(ctx.db, s, ctx.prompter);
}

store::Status contractValues(store::Database& db, const rec::LOANS& loan, const std::string& salaryFrequency,
                             ContractValues& v) {
    v = ContractValues{};
    // WRITEOFF_AMOUNT is used here as the term, its fraction dropped: 6.00 gives 6 monthly, 12
    // fortnightly or 24 weekly instalments.
    const int term = static_cast<int>(std::trunc(loan.WRITEOFF_AMOUNT));
    if (salaryFrequency == "Monthly") v.instalments = term;
    else if (salaryFrequency == "Fortnightly") v.instalments = term * 2;
    else if (salaryFrequency == "Weekly") v.instalments = term * 4;
    store::File<rec::SCHEDULE> schedule(db);
    bool first = true;
    return forEachLoanRow(schedule, rec::SCHEDULE::Key::BY_CLIENT, LoanKey::of(loan), [&](const rec::SCHEDULE& r) {
        // The dates go by position and are not compared: the first row read gives firstDate, and
        // each row overwrites lastDate, so both depend on the key's order. Without rows they stay
        // 0.
        if (first) v.firstDate = r.ZDATE;
        first = false;
        v.lastDate = r.ZDATE;
        // Leading rows of zero are passed over and later amounts ignored: 0.00, 350.00, 400.00
        // gives 350.00.
        if (cents(v.instalment) == 0 && cents(r.AMOUNT) != 0) v.instalment = r.AMOUNT;
    });
}

}  // namespace tova::accounts
