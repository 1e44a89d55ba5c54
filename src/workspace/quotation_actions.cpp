/*
 * Deletes a quotation, books a lay-bye refund and re-creates a missing loan row, with the writes
 * of each going through framed(). The rows that decide a write are read inside the transaction, so
 * a new try judges them afresh. A step that fails fills in the failure and returns false, which
 * leads to the file-error report; a step that refuses returns false with the failure empty.
 * Deleting also checks before its question, so the user is not asked about a quotation that cannot
 * be deleted.
 */
#include "workspace/quotation_actions.h"

#include <vector>

#include "accounts/loan_issue.h"
#include "accounts/loan_rows.h"
#include "bureau/loan_registration.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "origination/layby_rows.h"
#include "origination/posting_frame.h"
#include "origination/row_stamp.h"
#include "platform/held_messages.h"
#include "report_kit/report_format.h"
#include "store/error_report.h"
#include "store/walk.h"
#include "store/file.h"

namespace tova::workspace {
namespace {

using Failure = origination::PostingFailure;
using origination::failed;

// Runs `write` in one store transaction, offering another try when the store is busy.
// `write` returns false with `failure` set (failed: the file-error report is shown), or false
// with an empty failure when it refused (its message told). It tells through the prompter it
// is given, whose messages are told once the frame has ended.
template <class Write>
core::Result<> framed(store::Database& db, Prompter& prompter, Write write) {
    // Failure and held messages are made anew on each pass, so nothing from an earlier try is told
    // or reported again.
    while (true) {
        Failure failure;
        HeldMessages told(prompter);
        const bool written =
            origination::writeInFrame(db, "TRANSACT", failure, [&](Failure& f) { return write(told, f); });
        // Released only after writeInFrame has returned, so no message box waits for the user
        // while the transaction is open.
        told.release();
        if (written) return core::Result<>::done();
        if (!failure.failed()) return core::Result<>::refused();
        // A true answer from the report starts the whole write again from its first read; false
        // ends with the status of the last try.
        if (!store::reportFileError(prompter, failure.file, failure.status))
            return core::Result<>::failed(failure.status);
    }
}

}  // namespace

core::Result<QuotationDeletion> deleteQuotation(store::Database& db, Session& session, Prompter& prompter,
                                               const std::string& clientId, int loanNo) {
    using Result = core::Result<QuotationDeletion>;
    session.CANCELLED = kNotCancelled;
    session.LOAN_NO = loanNo;
    store::File<rec::QLOANS> quotation(db);
    accounts::keyTo(quotation, accounts::LoanKey::shortTerm(clientId, loanNo));
    // A missing row and a failed read both make the status false, so failed() is asked first; what
    // is left for the second branch is simply not there.
    if (auto st = quotation.get(rec::QLOANS::Key::BY_CLIENT); st.failed()) {
        store::reportFileError(prompter, quotation.label(), st);
        return Result::failed(st);
    } else if (!st) {
        return Result::done(QuotationDeletion::NotThere);
    }
    if (quotation.rec.GRANTED == 1) {
        prompter.inform("Delete Error",
                        "A loan has already been granted using this quotation. You cannot delete this record.",
                        Icon::Stop);
        session.CANCELLED = kCancelled;
        return Result::refused();
    }
    if (quotation.rec.STATUS == "DEL") return Result::done(QuotationDeletion::NotThere);
    // Buttons count from 1, so every answer but 1 (Yes) ends as cancelled with nothing written.
    if (prompter.ask({"Delete Quotation", "This operation will delete the quotation.|Are you absolutely sure?",
                      Icon::Question, {"&Yes", "&No"}, 2}) != 1)
        return Result::cancelled();
    bool first = true;   // no other station granted or deleted the quotation meanwhile
    auto written = framed(db, prompter, [&](Prompter&, Failure& failure) {
        store::File<rec::QLOANS> q(db);
        accounts::keyTo(q, accounts::LoanKey::shortTerm(clientId, loanNo));
        if (failed(q, q.get(rec::QLOANS::Key::BY_CLIENT), failure)) return false;
        // The assignment also yields the false that is returned: the frame ends with an empty
        // failure, which framed() turns into refused, and the flag tells the code below why.
        if (q.rec.GRANTED == 1 || q.rec.STATUS == "DEL") return first = false;  // another station was first

        store::File<rec::QSCHED> rows(db);
        accounts::keyTo(rows, accounts::LoanKey::shortTerm(clientId, loanNo));
        // The three leading key parts, client, loan number and loan type, keep the walk to this
        // quotation's schedule rows.
        auto removed = store::forEachInRange(rows, rec::QSCHED::Key::BY_CLIENT, 3,
                                             [&](const rec::QSCHED&) { return rows.del(); });
        if (failed(rows, removed, failure)) return false;
        std::string file;
        if (auto st = bureau::deleteQuoteEnquiries(db, clientId, loanNo, kShortTerm, file); !st) {
            failure = {file, st};
            return false;
        }
        // The row itself stays in the file; its "DEL" mark is what both checks above look for when
        // the quotation is deleted again.
        q.rec.STATUS = "DEL";
        q.rec.SENT = 0;
        return !failed(q, q.put(), failure);
    });
    if (written) return Result::done(QuotationDeletion::Deleted);
    // Must come before passOn, which would otherwise hand a lost race to the caller as a refusal.
    if (written.isRefused() && !first) return Result::done(QuotationDeletion::NotThere);
    return Result::passOn(written);
}

core::Result<> refundLayBye(store::Database& db, Session& session, Prompter& prompter, const std::string& clientId,
                            int loanNo, double refund) {
    // Compared in whole cents, so a refund of 0.004 counts as zero and is refused.
    if (cents(refund) == 0) {
        prompter.inform("Refund Error", "Refund cannot be zero", Icon::Stop);
        return core::Result<>::refused();
    }
    if (cents(refund) < 0) {
        prompter.inform("Refund Error", "Refund cannot be negative", Icon::Stop);
        return core::Result<>::refused();
    }
    return framed(db, prompter, [&](Prompter& told, Failure& failure) {
        // Only money still held under the sale number can be paid back.
        std::vector<rec::TRANSACT> deposits;
        if (auto st = origination::liveLayByes(db, clientId, loanNo, kShortTerm, deposits); !st) {
            failure = {"TRANSACT", st};
            return false;
        }
        const double held = sumCents(deposits, [](const rec::TRANSACT& t) { return t.CREDIT; });
        // Also in whole cents: with 500.00 held, 500.00 passes and 500.01 is refused.
        if (cents(refund) > cents(held)) {
            told.inform("Refund Error",
                        "The refund cannot be more than the lay-bye deposits of sale number " +
                            std::to_string(loanNo) + " (R " + report_kit::formatAmount(held) + ")",
                        Icon::Stop);
            return false;
        }
        const std::string branch = session.BRANCH_ID.substr(0, 4);
        const std::string user = session.LOGPROG.substr(0, 10);
        store::File<rec::SALENO> saleNo(db);
        saleNo.clear();
        saleNo.rec.CLIENT_ID = clientId;
        saleNo.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        // A refund of 200 is booked as a deposit of -200 here, and below as a CREDIT of -200 with
        // a CAPITAL of 200. Both rows are added in one frame, so neither stands without the other.
        saleNo.rec.DEPOSIT = -refund;
        saleNo.rec.BRANCH_ID = branch;
        saleNo.rec.X_DATE = session.today();
        saleNo.rec.X_TIME = session.clock();
        saleNo.rec.X_ID = user;
        saleNo.rec.SENT = 0;
        if (failed(saleNo, saleNo.add(), failure)) return false;

        store::File<rec::TRANSACT> t(db);
        std::int64_t stamp = 0;
        // Found before the clear() below, because the search works through the same file object
        // and the new row must start empty.
        if (failed(t, origination::nextFreeStamp(t, branch, *session.stamps, stamp), failure))
            return false;
        t.clear();
        t.rec.CLIENT_ID = clientId;
        t.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        t.rec.LOAN_TYPE = kShortTerm;
        t.rec.TYPE = "LayBye";
        t.rec.STATUS = "CV";
        // The booking date is the session's END_DATE, while X_DATE and X_TIME take the session's
        // current day and clock.
        t.rec.ZDATE = session.END_DATE;
        t.rec.CREDIT = -refund;
        t.rec.CAPITAL = refund;
        t.rec.REMARKS = "Refund";
        t.rec.EXPENSE = "Refund";
        t.rec.ZUNIQUE = origination::stampText(stamp);
        t.rec.X_DATE = session.today();
        t.rec.X_TIME = session.clock();
        t.rec.X_ID = user;
        t.rec.BRANCH_ID = branch;
        return !failed(t, t.add(), failure);
    });
}

// A refusal and a failed read or write both come back as false; the user has been told which by
// then.
bool recreateSale(store::Database& db, Session& session, Prompter& prompter, const std::string& clientId,
                  int loanNo, DayNumber loanDate) {
    (void)session;
    return framed(db, prompter, [&](Prompter& told, Failure& failure) {
        store::File<rec::LOANS> loan(db);
        accounts::keyTo(loan, accounts::LoanKey::shortTerm(clientId, loanNo));
        // Here a successful read is the refusal. Only NotFound lets the work go on, since another
        // error does not prove that the loan is missing.
        if (auto st = loan.get(rec::LOANS::Key::BY_CLIENT); st) {
            told.inform("Re-create Error", "This record already exists. Not necessary to re-create", Icon::Stop);
            return false;
        } else if (st.code != store::Err::NotFound) {
            failure = {loan.label(), st};
            return false;
        }
        store::File<rec::QLOANS> quotation(db);
        accounts::keyTo(quotation, accounts::LoanKey::shortTerm(clientId, loanNo));
        if (auto st = quotation.get(rec::QLOANS::Key::BY_CLIENT); !st) {
            if (st.code != store::Err::NotFound) {
                failure = {quotation.label(), st};
                return false;
            }
            told.inform("", quotation.label() + st.text, Icon::Stop);
            return false;
        }
        loan.rec = accounts::loanFromQuotation(quotation.rec);
        // Set after the assignment above, which replaces the whole record and would overwrite the
        // date.
        loan.rec.LOAN_DATE = loanDate;
        return !failed(loan, loan.add(), failure);
    }).isDone();
}

}  // namespace tova::workspace
