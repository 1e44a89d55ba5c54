/*
 * Turns a quotation into a loan as one unit of work that can be repeated from the start.
 * issueQuotation runs write inside a store frame; write marks the quotation first and then builds
 * each further row from one copy of it taken after that marking. The helpers only fill or add
 * rows, and a failure travels back as an IssueStep together with an IssueFailure naming the file.
 * Only Written lets the frame commit, so an early return anywhere in write relies on the frame to
 * undo the rows added before it.
 */
#include "accounts/loan_issue.h"

#include <cmath>
#include <vector>

#include "accounts/loan_account.h"
#include "accounts/loan_rows.h"
#include "bureau/loan_registration.h"
#include "dictionary/file_def.h"
#include "dictionary/money.h"
#include "origination/instalment_dates.h"
#include "origination/issued_loan_row.h"
#include "origination/layby_rows.h"
#include "origination/posting_frame.h"
#include "origination/row_stamp.h"
#include "platform/held_messages.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::accounts {
namespace {

using IssueFailure = origination::PostingFailure;
using origination::failed;

}  // namespace

rec::LOANS loanFromQuotation(const rec::QLOANS& q) {
    rec::LOANS l{};
    // The copy by name comes first because the lines below correct shared fields; run later, it
    // would put the quotation's values back. With DEPOSIT 200.00 and CASHDEP 50.00 the loan ends
    // with 250.00.
    dict::copyByName(rec::QLOANS::def(), &q, rec::LOANS::def(), &l);
    // The balance is purchase less every deposit: the one paid before and the cash one.
    l.DEPOSIT = q.DEPOSIT + q.CASHDEP;
    l.SENT = 0;
    l.DEBTCOUN = 0;
    l.REMARKS = "";
    l.COMMENTS = "";
    // write hands in a quotation already marked GRANTED = 1, so without this reset the mark would
    // travel into the new loan.
    l.GRANTED = 0;
    l.X_ID = "";
    l.X_DATE = 0;
    l.X_TIME = 0;
    l.FUND_SOURCE = "";
    l.MFRC_REG = "";
    return l;
}

namespace {

void fillIssueCopy(rec::ORIGLOAN& o, const rec::QLOANS& q, const rec::LOANS& l) {
    o = rec::ORIGLOAN{};
    dict::copyByName(rec::QLOANS::def(), &q, rec::ORIGLOAN::def(), &o);
    // Taken from the finished loan, not the quotation: the loan's figure already includes the cash
    // deposit. The loan must therefore be filled before this copy.
    o.DEPOSIT = l.DEPOSIT;
    o.SENT = 0;
    o.OPT_INS = l.OPT_INS;
    o.STAMP_DUTY = 0;
    o.REMARKS = "";
    o.COMMENTS = "";
    o.LOAN_APPLIED = 0;
}

// The loan's "Loan" row, drawn on the quotation's fund source and numbered by its invoice.
void fillLoanTransaction(rec::TRANSACT& t, const rec::QLOANS& q, const Session& s, std::int64_t stamp) {
    t = origination::issuedLoanRow(q);
    // ACCOUNT keeps at most the first 10 characters while SOURCE is given the whole text. A
    // shorter or empty fund source passes through substr(0, 10) unchanged.
    t.ACCOUNT = q.FUND_SOURCE.view().substr(0, 10);
    t.SOURCE = q.FUND_SOURCE.view();
    t.REMARKS = q.REMARKS.view().substr(0, 30);
    t.RECEIPT_NO = q.INVNO.view();
    t.BRANCH_ID = q.BRANCH_ID.view();
    t.X_DATE = s.today();
    t.X_TIME = s.clock();
    t.X_ID = s.LOGPROG.substr(0, 10);
    t.ZUNIQUE = origination::stampText(stamp);
}

// The quotation's schedule rows in key order (by date).
store::Status quotedRows(store::Database& db, const rec::QLOANS& q, std::vector<rec::QSCHED>& rows) {
    store::File<rec::QSCHED> f(db);
    // All rows are collected before any schedule row is written. A read that fails midway can
    // leave some rows in the vector, so the status must be checked before they are used.
    return forEachLoanRow(f, rec::QSCHED::Key::BY_CLIENT, LoanKey{q.CLIENT_ID.str(), q.LOAN_NO, q.LOAN_TYPE.str()},
                          [&](const rec::QSCHED& r) { rows.push_back(r); });
}

// The schedule and its snapshot: the quotation's rows unchanged (each month's optional
// insurance is in them once already), numbered within the loan.
bool writeSchedule(store::Database& db, const std::vector<rec::QSCHED>& rows, IssueFailure& failure) {
    store::File<rec::SCHEDULE> schedule(db);
    store::File<rec::ORIGSCED> snapshot(db);
    int n = 0;
    for (const auto& q : rows) {
        ++n;
        // Clearing for each row keeps a field that QSCHED does not supply from carrying over from
        // the previous instalment.
        schedule.clear();
        dict::copyByName(rec::QSCHED::def(), &q, rec::SCHEDULE::def(), &schedule.rec);
        schedule.rec.STAMP = n;
        schedule.rec.SENT = 0;
        schedule.rec.ORIGDATE = q.ZDATE;
        if (failed(schedule, schedule.add(), failure)) return false;
        snapshot.clear();
        // The snapshot is copied from the schedule row just added, not from the quotation, so it
        // also takes over ORIGDATE where the files share it. Both rows carry the same number: the
        // second instalment has STAMP 2 in each file.
        dict::copyByName(rec::SCHEDULE::def(), &schedule.rec, rec::ORIGSCED::def(), &snapshot.rec);
        snapshot.rec.STAMP = n;
        snapshot.rec.SENT = 0;
        if (failed(snapshot, snapshot.add(), failure)) return false;
    }
    return true;
}

// Refused means a message was raised, NotFound stays silent, and Failed means the failure names a
// file. Each of the three makes the frame callback return false.
enum class IssueStep { Written, Refused, NotFound, Failed };

IssueStep write(store::Database& db, Session& s, Prompter& prompter, const std::string& clientId, int loanNo,
                const IssueRefusals& refusals, IssuedLoan& out, IssueFailure& failure) {
    store::File<rec::QLOANS> quotation(db);
    keyTo(quotation, LoanKey::shortTerm(clientId, loanNo));
    // A missing quotation is an ordinary outcome and is split off here, before the remaining
    // errors become a file failure that the user is asked about.
    if (auto st = quotation.get(rec::QLOANS::Key::BY_CLIENT); !st) {
        if (st.code == store::Err::NotFound) return IssueStep::NotFound;
        failure = {quotation.label(), st};
        return IssueStep::Failed;
    }
    // Tested before the deleted status, so a quotation that is both granted and deleted gives the
    // granted message.
    if (quotation.rec.GRANTED == 1) {
        prompter.inform(refusals.title, refusals.granted, Icon::Stop);
        return IssueStep::Refused;
    }
    if (quotation.rec.STATUS == "DEL") {
        prompter.inform(refusals.title, refusals.deleted, Icon::Stop);
        return IssueStep::Refused;
    }
    quotation.rec.GRANTED = 1;
    quotation.rec.TOPUP_NO = 1;
    if (failed(quotation, quotation.put(), failure)) return IssueStep::Failed;
    // Copied after the put, so q carries GRANTED 1 and TOPUP_NO 1 into the copies by name that
    // follow.
    const rec::QLOANS q = quotation.rec;

    store::File<rec::CLIENT> client(db);
    client.clear();
    client.rec.CLIENT_ID = q.CLIENT_ID.view();
    if (failed(client, client.get(rec::CLIENT::Key::BY_CLIENT), failure)) return IssueStep::Failed;

    store::File<rec::LOANS> loan(db);
    loan.rec = loanFromQuotation(q);
    if (failed(loan, loan.add(), failure)) return IssueStep::Failed;

    store::File<rec::TRANSACT> transact(db);
    std::int64_t stamp = 0;
    const std::string branch(q.BRANCH_ID.view());
    // The stamp has to be found before the row is filled, since it becomes ZUNIQUE. Filling then
    // replaces the whole record buffer.
    if (failed(transact, origination::nextFreeStamp(transact, branch, *s.stamps, stamp), failure))
        return IssueStep::Failed;
    fillLoanTransaction(transact.rec, q, s, stamp);
    if (failed(transact, transact.add(), failure)) return IssueStep::Failed;

    store::File<rec::ORIGLOAN> copy(db);
    fillIssueCopy(copy.rec, q, loan.rec);
    if (failed(copy, copy.add(), failure)) return IssueStep::Failed;

    std::vector<rec::QSCHED> rows;
    if (auto st = quotedRows(db, q, rows); !st) {
        // The file is named by hand because quotedRows keeps its File object to itself.
        failure = {"QSCHED", st};
        return IssueStep::Failed;
    }
    if (!writeSchedule(db, rows, failure)) return IssueStep::Failed;

    // An uncovered quotation kept its lay-bye deposits back; the loan takes them over.
    if (q.NODAYS == 0) {
        std::string file;
        if (auto st = origination::takeOverLayByes(db, s, q.CLIENT_ID.view(), q.LOAN_NO, q.LOAN_TYPE.view(),
                                                   q.LOAN_DATE, file);
            !st) {
            failure = {file, st};
            return IssueStep::Failed;
        }
    }

    // The first non-zero amount stands for the instalment: rows of 0.00, 350.00 and 350.00 give
    // 35000 cents. It stays 0 when no row has an amount.
    std::int64_t instalment = 0;
    for (const auto& r : rows)
        if (cents(r.AMOUNT) != 0) {
            instalment = cents(r.AMOUNT);
            break;
        }
    const auto frequency = origination::salaryFrequency(q.PAYMENT_FREQUENCY.view());
    // An unrecognised payment frequency counts as one instalment a month. The last row supplies
    // the final date because the rows are in date order; with no rows the date is 0.
    const bureau::LoanRegistration reg{loan.rec,
                                       client.rec,
                                       q.LOAN_GRANTED,
                                       contractTotalCents(loan.rec),
                                       instalment,
                                       frequency ? origination::instalmentsPerMonth(*frequency) : 1,
                                       rows.empty() ? DayNumber{0} : rows.back().ZDATE};
    std::string file;
    if (auto st = bureau::queueLoanRegistration(db, s, reg, file); !st) {
        failure = {file, st};
        return IssueStep::Failed;
    }
    // Filled only after every write has succeeded, but still before the commit, so a caller may
    // rely on it only when the result is Issued.
    out = {q, loan.rec, client.rec};
    return IssueStep::Written;
}

}  // namespace

core::Result<QuotationIssue> issueQuotation(store::Database& db, Session& session, Prompter& prompter,
                                            const std::string& clientId, int loanNo, IssuedLoan& issued,
                                            const IssueRefusals& refusals) {
    using Result = core::Result<QuotationIssue>;
    while (true) {
        IssueFailure failure;
        // Starts as Failed so that a frame which never reaches the callback is handled as a
        // failure.
        IssueStep step = IssueStep::Failed;
        // A refusal found in the frame is told once the frame has been rolled back.
        HeldMessages told(prompter);
        const bool written = origination::writeInFrame(db, "LOANS", failure, [&](IssueFailure& f) {
            step = write(db, session, told, clientId, loanNo, refusals, issued, f);
            return step == IssueStep::Written;
        });
        told.release();
        if (step == IssueStep::Written && !written) step = IssueStep::Failed;  // the commit failed
        switch (step) {
        case IssueStep::Written:
            // The session moves to the new loan only after the commit; a refusal or failure leaves
            // its loan number alone.
            session.LOAN_NO = loanNo;
            return Result::done(QuotationIssue::Issued);
        case IssueStep::Refused:
            return Result::refused();
        case IssueStep::NotFound:
            return Result::done(QuotationIssue::NoQuotation);
        case IssueStep::Failed:
            // Nothing is left written, so the issue can be tried again from the start.
            if (store::reportFileError(prompter, failure.file, failure.status)) continue;
            return Result::failed(failure.status);
        }
    }
}

}  // namespace tova::accounts
