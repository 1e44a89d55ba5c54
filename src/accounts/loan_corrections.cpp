/*
 * Corrects a single loan's stored rows on request: opening amounts, a re-spread repayment
 * schedule, recalculated VAT, a comment line and totals rebuilt from the loan's rows. Questions to
 * the user and the checks that can refuse come first, with no transaction open; the writes then
 * run as a callback inside one store transaction. That callback answers true or names a file and
 * status, which the shared runner turns into a commit or a reported failure. The session says
 * which client and loan are meant, and some corrections also change it, so what they leave there
 * matters to the caller.
 */
#include "accounts/loan_corrections.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "accounts/loan_account.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "origination/instalment_dates.h"
#include "origination/row_stamp.h"
#include "accounts/loan_rows.h"
#include "platform/held_messages.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

// A correction's writes: false after a failure, naming its file and status. What they tell
// goes to `told`, and is told once their frame has ended.
using FrameWork = std::function<bool(Prompter& told, std::string& file, store::Status& failure)>;

// Runs `work` in a store transaction; commits when it succeeds. A failure is reported with
// the file it names, nothing is written, and the result is failed with its status.
core::Result<> inFrame(ActionContext& ctx, const FrameWork& work) {
    std::string file;
    store::Status failure;
    bool committed = false;
    // Declared outside the transaction's block so that it outlives it: messages raised during the
    // writes wait here and no prompt holds the transaction open.
    HeldMessages told(ctx.prompter);
    {
        store::Transaction frame(ctx.db);
        if (!frame.ok()) {
            file = "LOANS";
            failure = frame.status();
        } else if (work(told, file, failure)) {
            // Success is recorded only after the commit itself succeeds; work that answered true
            // can still end as a failure here, and then LOANS is the file named.
            if (auto st = frame.commit(); st) committed = true;
            else {
                file = "LOANS";
                failure = st;
            }
        }
    }
    // Runs on every path, so messages held by work that later failed are still shown, ahead of the
    // file-error report.
    told.release();
    if (committed) return core::Result<>::done();
    // Work that answers false without naming a file fails silently here, so every failing path in
    // a callback must fill in both `file` and `failure`.
    if (!file.empty()) store::reportFileError(ctx.prompter, file, failure);
    return core::Result<>::failed(failure);
}

// inFrame for the corrections that answer only whether their rows landed.
bool landed(ActionContext& ctx, const FrameWork& work) { return inFrame(ctx, work).isDone(); }

// Reads the session's short-term loan into `loans`. A read that failed for another reason
// than a missing loan is reported.
store::Status readSessionLoan(ActionContext& ctx, store::File<rec::LOANS>& loans) {
    keyTo(loans, LoanKey::shortTerm(ctx.session));
    auto st = loans.get(rec::LOANS::Key::BY_CLIENT);
    // A missing loan is passed back unreported because the callers treat it as a normal outcome,
    // not as a file error.
    if (!st && st.code != store::Err::NotFound) store::reportFileError(ctx.prompter, loans.label(), st);
    return st;
}

}  // namespace

bool administratorOnly(ActionContext& ctx) {
    if (ctx.session.USER_CODE == 1) return true;
    ctx.prompter.ask({"Access Denied", "You do not have access to this option", Icon::Stop, {"&OK"}, 1});
    return false;
}

// Checks run in a fixed order and the first refusal ends them, so the user sees one refusal at a
// time and the returned field is the one to go back to. The optional insurance is not checked and
// may be zero.
OpeningField checkOpeningBalances(ActionContext& ctx, const OpeningBalances& v) {
    auto refuse = [&](const char* title, const char* text, OpeningField field) {
        ctx.prompter.ask({title, text, Icon::Stop, {"&OK"}, 1});
        return field;
    };
    if (v.loanNo == 0) return refuse("Loan No Error", "Loan No cannot be zero", OpeningField::LoanNo);
    if (cents(v.interest) == 0)
        return refuse("Balance Error", "Balance as at 16/02/2009 cannot be zero", OpeningField::Interest);
    if (cents(v.insurance) == 0)
        return refuse("Insurance Error", "Insurance as at 16/02/2009 cannot be zero", OpeningField::Insurance);
    // Only a warning: the result is still None, so the caller may go on to save.
    if (v.remainingTerm == 0)
        ctx.prompter.ask({"Possible Term Error", "Remaining Term as at 16/02/2009 is zero", Icon::Exclamation, {"&OK"}, 1});
    return OpeningField::None;
}

bool saveOpeningBalances(ActionContext& ctx, const OpeningBalances& v) {
    // A copy of the session with the entered loan number, so the three lookups share one key: the
    // session's client with that loan.
    Session key = ctx.session;
    key.LOAN_NO = v.loanNo;
    // The session moves to this loan before anything is written and stays on it even when the
    // write fails.
    ctx.session.LOAN_NO = v.loanNo;
    // The opening amounts are kept in their own fields; the charge totals beside them hold
    // only what the statement charged after the cut-over, so nothing is counted twice.
    auto store = [&](auto& f, std::string& file, store::Status& failure) {
        keyTo(f, LoanKey::shortTerm(key));
        auto st = f.get(std::remove_reference_t<decltype(f)>::Key::BY_CLIENT);
        // A file without this loan is skipped as a success, so the remaining files are still
        // updated. The result is therefore true even if none of the three holds the loan.
        if (st.code == store::Err::NotFound) return true;
        if (!st) {
            file = f.label();
            failure = st;
            return false;
        }
        f.rec.INT1602 = v.interest;
        f.rec.INS1602 = v.insurance;
        f.rec.OPTINS1602 = v.optionalInsurance;
        f.rec.INTCALCDATE = cutOverDate();
        if (auto put = f.put(); !put) {
            file = f.label();
            failure = put;
            return false;
        }
        return true;
    };
    return landed(ctx, [&](Prompter&, std::string& file, store::Status& failure) {
        store::File<rec::LOANS> loans(ctx.db);
        store::File<rec::ORIGLOAN> original(ctx.db);
        store::File<rec::QLOANS> quoted(ctx.db);
        // The chain stops at the first failure, which leaves `file` and `failure` describing that
        // file; the transaction then drops the rows already put.
        return store(loans, file, failure) && store(original, file, failure) && store(quoted, file, failure);
    });
}

// Works in two stages. The loan, its mark, the amount and the pay frequency are settled first, and
// any of them can end the call with no row written. Then one transaction totals what is unpaid,
// spreads it over the open instalments, adds new ones for the remainder and marks the loan.
core::Result<DebtReschedule> debtCounsellorReschedule(ActionContext& ctx,
                                                      const std::function<std::optional<double>()>& askAmount) {
    using Result = core::Result<DebtReschedule>;
    auto& s = ctx.session;
    s.LOAN_TYPE = kShortTerm;
    store::File<rec::LOANS> loans(ctx.db);
    if (auto st = readSessionLoan(ctx, loans); !st)
        return st.code == store::Err::NotFound ? Result::done(DebtReschedule::NoLoan) : Result::failed(st);
    // The mark is set in the same transaction as the new schedule, so a loan carrying it has
    // already been spread once and is not spread again.
    if (loans.rec.DEBTCOUN == 1) {
        ctx.prompter.ask({"Re-Schedule Error", "This client has already been re-schedule for Debt Counsellor",
                          Icon::Stop, {"&OK"}, 1});
        return Result::refused();
    }
    // Cleared before asking, so a cancelled window leaves 0 in the session and not an earlier
    // amount.
    s.DEBTCOUNAMT = 0;
    auto entered = askAmount();
    if (!entered) {
        s.CANCELLED = true;
        return Result::cancelled();
    }
    s.DEBTCOUNAMT = *entered;
    // From here on the sums are whole cents, so repeated subtraction reaches exactly zero and the
    // loop that adds instalments ends.
    const std::int64_t instalment = cents(*entered);
    // No instalment entered: the user stops there, as with the window closed.
    if (instalment <= 0) return Result::cancelled();

    store::File<rec::CLIENT> clients(ctx.db);
    clients.clear();
    clients.rec.CLIENT_ID = s.CLIENT_ID;
    // Stays empty both when the client is not found and when the frequency text is not recognised;
    // the two cases share the refusal below.
    std::optional<origination::SalaryFrequency> frequency;
    const auto read = clients.get(rec::CLIENT::Key::BY_CLIENT);
    if (read) {
        frequency = origination::salaryFrequency(clients.rec.SALARY_FREQUENCY.view());
    } else if (read.code != store::Err::NotFound) {
        store::reportFileError(ctx.prompter, clients.label(), read);
        return Result::failed(read);
    }
    if (!frequency) {
        ctx.prompter.ask({"Salary Frequency Error", "The client's salary frequency must be Weekly, Fortnightly or Monthly",
                          Icon::Stop, {"&OK"}, 1});
        return Result::refused();
    }

    const auto written = inFrame(ctx, [&](Prompter&, std::string& file, store::Status& failure) {
        auto fail = [&](const std::string& f, const store::Status& st) {
            file = f;
            failure = st;
            return false;
        };
        store::File<rec::SCHEDULE> schedule(ctx.db);
        // The row ids are collected once and walked twice: the whole unpaid balance must be known
        // before the first row is changed, because each row's new amount depends on what is left
        // of it.
        std::vector<std::int64_t> ids;
        if (auto st = loanRowIds(schedule, rec::SCHEDULE::Key::BY_CLIENT, LoanKey::shortTerm(s), ids); !st)
            return fail(schedule.label(), st);
        std::int64_t balance = 0;
        DayNumber last = 0;
        for (auto id : ids) {
            if (auto st = schedule.reget(id); !st) return fail(schedule.label(), st);
            balance += cents(schedule.rec.AMOUNT) - cents(schedule.rec.RECEIVED);
            // Overwritten by each row, paid ones included, so it ends as the date of the last row
            // in key order; new instalments continue from there.
            last = schedule.rec.ZDATE;
        }
        // The open instalments owe the new amount (a part-received one keeps its receipt),
        // never more than the balance still unpaid.
        int number = 0;
        for (auto id : ids) {
            if (auto st = schedule.reget(id); !st) return fail(schedule.label(), st);
            auto& r = schedule.rec;
            if (cents(r.AMOUNT) == cents(r.RECEIVED)) continue;
            // Example: rows of 500.00 with 500.00, 100.00 and 0.00 received leave 900.00 unpaid.
            // At a new instalment of 300.00 the paid row is skipped, the second becomes 400.00
            // (100.00 received plus 300.00), the third 300.00, and the remaining 300.00 goes to
            // one added row. Once the balance is used up a row owes 0 and its amount equals its
            // receipt. The clamp needs an instalment above zero, which was checked before the
            // transaction.
            const std::int64_t owes = std::clamp<std::int64_t>(balance, 0, instalment);
            r.AMOUNT = fromCents(cents(r.RECEIVED) + owes);
            balance -= owes;
            number = static_cast<int>(std::trunc(r.STAMP));
            if (auto st = schedule.put(); !st) return fail(schedule.label(), st);
        }
        // Taken once, before the loop moves `last`, so all added dates are worked out from the
        // same day and not from the previous result. Without any dated row it is 1.
        const unsigned anchor = last > 0 ? dayOf(last) : 1;
        while (balance > 0) {
            last = origination::nextInstalmentDate(last, *frequency, anchor);
            ++number;
            // The last added row takes just the remainder: 700.00 at 300.00 gives 300.00, 300.00
            // and 100.00.
            const std::int64_t owes = std::min(balance, instalment);
            balance -= owes;
            // The same record buffer serves every row, so it is emptied first to keep values of
            // the previous row out of the new one.
            schedule.clear();
            auto& r = schedule.rec;
            r.CLIENT_ID = s.CLIENT_ID;
            r.LOAN_TYPE = kShortTerm;
            r.LOAN_NO = static_cast<std::int16_t>(s.LOAN_NO);
            r.ZDATE = last;
            r.AMOUNT = fromCents(owes);
            r.STAMP = number;
            r.BRANCH_ID = s.BRANCH_ID.substr(0, 4);
            r.STATUS = "";
            r.SENT = 0;
            r.ZUNIQUE = origination::stampText(origination::stampNumber(s.stamps->nextStamp()));
            if (auto st = schedule.add(); !st) return fail(schedule.label(), st);
        }
        // Read again inside the transaction, so the mark goes onto the row as it stands now. A
        // loan that has gone missing since the first read counts as a failure here and undoes the
        // schedule changes too.
        keyTo(loans, LoanKey::shortTerm(s));
        if (auto st = loans.get(rec::LOANS::Key::BY_CLIENT); !st) return fail(loans.label(), st);
        loans.rec.DEBTCOUN = 1;
        if (auto st = loans.put(); !st) return fail(loans.label(), st);
        return true;
    });
    // The failure was already reported when the transaction ended, so only its status is handed
    // on.
    if (!written) return Result::passOn(written);
    return Result::done(DebtReschedule::Rescheduled);
}

// Compares the stored VAT with a fresh calculation, asks, then writes the new figure to each file
// that repeats it. The question comes before the transaction opens, and an equal figure ends the
// call without asking.
core::Result<VatUpdate> recalcVat(ActionContext& ctx) {
    using Result = core::Result<VatUpdate>;
    auto& s = ctx.session;
    store::File<rec::LOANS> loans(ctx.db);
    if (auto st = readSessionLoan(ctx, loans); !st)
        return st.code == store::Err::NotFound ? Result::done(VatUpdate::Unchanged) : Result::failed(st);
    const auto& l = loans.rec;
    // Worked out once and kept by value: the figure the user confirms is the one written
    // everywhere, even though the loan is read again later.
    const double fresh = fromCents(feeVatCents(l, s.VAT_RATE));
    if (sameCents(fresh, l.VAT)) return Result::done(VatUpdate::Unchanged);
    if (!ctx.prompter.confirm("VAT Update", "Old VAT " + plainNumber(roundCents(l.VAT)) + " New VAT " +
                                                plainNumber(fresh) + " Do you want to update?"))
        return Result::cancelled();

    const auto written = inFrame(ctx, [&](Prompter& told, std::string& file, store::Status& failure) {
        auto fail = [&](const std::string& f, const store::Status& st) {
            file = f;
            failure = st;
            return false;
        };
        keyTo(loans, LoanKey::shortTerm(s));
        if (auto st = loans.get(rec::LOANS::Key::BY_CLIENT); !st) return fail(loans.label(), st);
        loans.rec.VAT = fresh;
        loans.rec.SENT = 0;
        if (auto st = loans.put(); !st) return fail(loans.label(), st);
        // The quotation and the issue-time copy: a missing one is reported and the rest
        // still lands.
        auto copy = [&](auto& f) {
            keyTo(f, LoanKey::shortTerm(s));
            auto st = f.get(std::remove_reference_t<decltype(f)>::Key::BY_CLIENT);
            if (st.code == store::Err::NotFound) {
                // Goes to the held messages, not straight to the prompter, because the transaction
                // is still open at this point.
                store::reportFileError(told, f.label(), st);
                return true;
            }
            if (!st) return fail(f.label(), st);
            f.rec.VAT = fresh;
            if (auto put = f.put(); !put) return fail(f.label(), put);
            return true;
        };
        store::File<rec::QLOANS> quoted(ctx.db);
        store::File<rec::ORIGLOAN> original(ctx.db);
        if (!copy(quoted) || !copy(original)) return false;

        store::File<rec::TRANSACT> tra(ctx.db);
        std::vector<std::int64_t> ids;
        if (auto st = loanRowIds(tra, rec::TRANSACT::Key::BY_CLIENT, LoanKey::shortTerm(s), ids); !st) return fail(tra.label(), st);
        for (auto id : ids) {
            if (auto st = tra.reget(id); !st) return fail(tra.label(), st);
            // Other transaction types keep their VAT; every row of type "Loan" receives the full
            // new figure.
            if (!(tra.rec.TYPE == "Loan")) continue;
            tra.rec.VAT_AMOUNT = fresh;
            if (auto st = tra.put(); !st) return fail(tra.label(), st);
        }
        store::File<rec::SCHEDULE> schedule(ctx.db);
        // Emptied before reuse so that no transaction id is taken for a schedule id.
        ids.clear();
        if (auto st = loanRowIds(schedule, rec::SCHEDULE::Key::BY_CLIENT, LoanKey::shortTerm(s), ids); !st)
            return fail(schedule.label(), st);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (auto st = schedule.reget(ids[i]); !st) return fail(schedule.label(), st);
            // The whole VAT sits on the first row in key order and the others are set to zero, so
            // the schedule adds up to it once: 14.00 over three rows becomes 14.00, 0.00 and 0.00.
            schedule.rec.VAT = i == 0 ? fresh : 0.0;
            if (auto st = schedule.put(); !st) return fail(schedule.label(), st);
        }
        return true;
    });
    if (!written) return Result::passOn(written);
    return Result::done(VatUpdate::Updated);
}

bool saveLoanComment(ActionContext& ctx, const std::string& text) {
    // Blank text counts as success and leaves the stored comment as it was, so this cannot be used
    // to erase one.
    if (clip(text).empty()) return true;
    return landed(ctx, [&](Prompter&, std::string& file, store::Status& failure) {
        store::File<rec::LOANS> loans(ctx.db);
        loans.clear();
        loans.rec.CLIENT_ID = ctx.session.CLIENT_ID;
        loans.rec.LOAN_NO = static_cast<std::int16_t>(ctx.session.LOAN_NO);
        // Uses the loan type held in the session, where the other corrections look up the
        // short-term loan.
        loans.rec.LOAN_TYPE = ctx.session.LOAN_TYPE;
        auto st = loans.get(rec::LOANS::Key::BY_CLIENT);
        if (st) {
            // Keeps the first 50 characters; shorter text is stored whole, and a 60-character one
            // loses its last 10.
            loans.rec.COMMENTS = text.substr(0, 50);
            st = loans.put();
        }
        // Catches a failed read and a failed write alike, so a missing loan is reported as a file
        // error here.
        if (!st) {
            file = loans.label();
            failure = st;
            return false;
        }
        return true;
    });
}

bool updateLoansFile(ActionContext& ctx) {
    return landed(ctx, [&](Prompter&, std::string& file, store::Status& failure) {
        store::File<rec::LOANS> loans(ctx.db);
        keyTo(loans, LoanKey::shortTerm(ctx.session));
        auto st = loans.get(rec::LOANS::Key::BY_CLIENT);
        LoanRows rows;
        // Each step runs only while the status is still good, so a failed read of the loan or its
        // rows never reaches the write.
        if (st) st = readLoanRows(ctx.db, loans.rec, rows);
        // When applyLoanRows answers false the loan is not written, and the call still ends as a
        // success.
        if (st && applyLoanRows(loans.rec, rows)) st = loans.put();
        if (!st) {
            file = loans.label();
            failure = st;
            return false;
        }
        return true;
    });
}

}  // namespace tova::accounts
