/*
 * Totals, checks, adds and changes the instalment lines of a loan in SCHEDULE, showing refusals
 * through the Prompter. A caller asks scheduleLineAllowed() before it opens the form. A new line
 * then passes through primeScheduleLine(), the user's edits and addScheduleLine(). A changed line
 * passes through lineDateAllowed(), with refuseLineDate() for a no, and then saveScheduleChange(),
 * which does not test the date limit again. No state is kept here between calls: the loan comes
 * from the session, the key or the row passed in.
 */
#include "accounts/schedule_maintenance.h"

#include "accounts/loan_account.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "origination/row_stamp.h"
#include "report_kit/report_format.h"
#include "store/error_report.h"

namespace tova::accounts {
namespace {

// The message in refuseLineDate() spells out the same 45, so the two must change together.
constexpr DayNumber kDaysPastFirstDate = 45;

Message stop(const char* title, const char* text) { return {title, text, Icon::Stop, {"&OK"}, 1}; }

const char* refusalTitle(LineRequest request) {
    switch (request) {
        case LineRequest::Insert: return "Insert error";
        case LineRequest::Change: return "Change error";
        case LineRequest::Delete: return "Delete error";
    }
    return "";
}

// The loan number of the last of the client's "Short Term" lines in the order they were
// written; 0 when the client has none.
store::Status latestScheduledLoan(store::Database& db, const std::string& clientId, int& loanNo) {
    store::File<rec::SCHEDULE> lines(db);
    lines.clear();
    lines.rec.CLIENT_ID = clientId;
    lines.rec.LOAN_NO = 0;
    lines.rec.LOAN_TYPE = "";
    loanNo = 0;
    if (auto st = lines.setRange(rec::SCHEDULE::Key::BY_CLIENT, 1); !st) return st;
    std::int64_t lastRow = 0;
    while (true) {
        auto st = lines.next();
        if (st.code == store::Err::EndOfFile) return store::Status::success();
        if (!st) return st;
        if (!(lines.rec.CLIENT_ID == clientId)) return store::Status::success();
        // The row id decides which line is the last, not the key order in which the rows are read:
        // with row 12 on loan 3 and row 40 on loan 2, the answer is loan 2.
        if (lines.rec.LOAN_TYPE == kShortTerm && lines.rowId() > lastRow) {
            lastRow = lines.rowId();
            loanNo = lines.rec.LOAN_NO;
        }
    }
}

// Only fills the buffer: the caller clears it before and adds the row after. Old and new values
// are stored as text, so AMOUNT stays 0 even when the change is one of amount.
void addAudit(rec::AUDIT& a, const Session& s, const rec::SCHEDULE& line, const std::string& before,
              const std::string& after, const char* what) {
    a.DATE = s.today();
    a.CLIENT_ID = line.CLIENT_ID.view();
    a.C_BEFORE = before;
    a.C_AFTER = after;
    a.DESCRIP = what;
    a.USERNAME = s.LOGPROG;
    a.TIME = s.clock();
    a.AMOUNT = 0;
    a.SENT = 0;
}

}  // namespace

// Each row is turned into cents before it is summed. A loan without lines gives zeros; after a
// failed read the totals may hold only part of the rows, so check the status first.
store::Status scheduleTotals(store::Database& db, const LoanKey& key, ScheduleTotals& totals) {
    totals = {};
    store::File<rec::SCHEDULE> lines(db);
    return forEachLoanRow(lines, rec::SCHEDULE::Key::BY_CLIENT, key, [&](const rec::SCHEDULE& r) {
        totals.amount += cents(r.AMOUNT);
        totals.received += cents(r.RECEIVED);
        totals.interest += cents(r.INT_AMOUNT);
    });
}

// The test on ZDATE keeps a line without a date from being given a weekday.
bool dueOnSaturday(const rec::SCHEDULE& line) { return line.ZDATE > 0 && weekday(line.ZDATE) == 6; }

// With security off everyone passes. The loan type is clipped first, so padding cannot send a
// "Short Term" loan to the right meant for the other types.
bool scheduleRightGranted(const Session& s, Prompter& prompter) {
    if (!s.SECURITY) return true;
    const bool granted = clip(s.LOAN_TYPE) == kShortTerm ? s.RIGHT_SCHED != 0 : s.RIGHT_T_SCHED != 0;
    if (!granted) prompter.ask(stop("Access Error", "You do not have access rights to this option."));
    return granted;
}

bool scheduleLineAllowed(store::Database& db, const Session& s, Prompter& prompter, const rec::LOANS& selected,
                         LineRequest request, const rec::SCHEDULE* line) {
    if (!scheduleRightGranted(s, prompter)) return false;
    const char* title = refusalTitle(request);
    // The loan as it stands now (the list may have been open a while).
    store::File<rec::LOANS> loans(db);
    loans.clear();
    loans.rec.CLIENT_ID = selected.CLIENT_ID.view();
    loans.rec.LOAN_NO = selected.LOAN_NO;
    loans.rec.LOAN_TYPE = selected.LOAN_TYPE.view();
    const auto got = loans.get(rec::LOANS::Key::BY_CLIENT);
    if (got.failed()) {
        store::reportFileError(prompter, loans.label(), got);
        return false;
    }
    // A row that is no longer found does not stop the checks; they go on with the caller's copy.
    // Only a failed read refuses.
    const rec::LOANS loan = got.found() == store::Found::Row ? loans.rec : selected;
    if (loan.STATUS == "BAD") {
        prompter.ask(stop(title, "Loan is marked BAD"));
        return false;
    }
    if (request == LineRequest::Insert) {
        LoanLedger ledger;
        if (auto st = readLoanLedger(db, loan, ledger); !st) {
            prompter.ask(stop(title, st.text.c_str()));
            return false;
        }
        if (outstandingCents(loan, ledger) <= 0) {
            prompter.ask(stop(title, "Loan is already settled"));
            return false;
        }
        int latest = 0;
        if (auto st = latestScheduledLoan(db, loan.CLIENT_ID.str(), latest); !st) {
            prompter.ask(stop(title, st.text.c_str()));
            return false;
        }
        // With the latest line on loan 5, loan 4 is refused while 5 and 6 pass. A client without
        // "Short Term" lines gives 0, which holds back no positive loan number.
        if (loan.LOAN_NO < latest) {
            prompter.ask(stop(title, "You can only edit the latest loan"));
            return false;
        }
        return true;
    }
    // Change and delete need a highlighted line; without one the answer is no, and no message is
    // shown.
    if (!line) return false;
    if (cents(line->RECEIVED) == cents(line->AMOUNT)) {
        prompter.ask(stop(title, "Payment Amount already received"));
        return false;
    }
    return true;
}

// ORIGDATE is not set here because the user may still move the date away from today;
// addScheduleLine() takes it from the final date. Every call draws a new stamp for ZUNIQUE, so
// s.stamps must be set.
void primeScheduleLine(const Session& s, rec::SCHEDULE& line) {
    line.CLIENT_ID = s.CLIENT_ID;
    line.LOAN_TYPE = s.LOAN_TYPE;
    line.LOAN_NO = static_cast<decltype(line.LOAN_NO)>(s.LOAN_NO);
    line.BRANCH_ID = s.BRANCH_ID;
    line.ZUNIQUE = origination::stampText(origination::stampNumber(s.stamps->nextStamp()));
    line.SENT = 0;
    line.RECEIVED = 0;
    line.ZDATE = s.today();
    line.AMOUNT = 0;
    line.PAID_DATE = 0;
    line.INT_AMOUNT = 0;
}

store::Status addScheduleLine(store::File<rec::SCHEDULE>& line) {
    line.rec.ORIGDATE = line.rec.ZDATE;
    return line.add();
}

// With a first date of day 1000, day 1045 is allowed and 1046 refused. An unchanged date passes
// even when it already lies beyond the limit, so the amount of such a line can still be edited.
// Earlier dates have no limit.
bool lineDateAllowed(const rec::SCHEDULE& before, const rec::SCHEDULE& after) {
    if (after.ZDATE == before.ZDATE) return true;
    const DayNumber first = before.ORIGDATE != 0 ? before.ORIGDATE : before.ZDATE;
    return after.ZDATE <= first + kDaysPastFirstDate;
}

void refuseLineDate(Prompter& prompter) {
    prompter.ask(stop("Date Error", "Cannot schedule repayment date more than 45 days from original date"));
}

store::Status saveScheduleChange(store::Database& db, const Session& s, store::File<rec::SCHEDULE>& line,
                                 const rec::SCHEDULE& before) {
    // Every early return below leaves the frame without a commit, so audit rows already added do
    // not outlive a line that could not be written.
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    auto& after = line.rec;
    store::File<rec::AUDIT> audit(db);
    if (after.ZDATE != before.ZDATE) {
        audit.clear();
        addAudit(audit.rec, s, after, report_kit::formatDate(before.ZDATE), report_kit::formatDate(after.ZDATE),
                 "Sched Date Changed");
        if (auto st = audit.add(); !st) return st;
    }
    // Compared in whole cents, so a difference below a cent leaves no audit row.
    if (cents(after.AMOUNT) != cents(before.AMOUNT)) {
        audit.clear();
        addAudit(audit.rec, s, after, report_kit::formatAmount(roundCents(before.AMOUNT)),
                 report_kit::formatAmount(roundCents(after.AMOUNT)), "Sched Amount Changed");
        if (auto st = audit.add(); !st) return st;
    }
    // Taken from the date before the change: anchoring on the new date would let each later move
    // start another 45 days.
    if (after.ORIGDATE == 0) after.ORIGDATE = before.ZDATE;
    after.SENT = 0;
    if (auto st = line.put(); !st) return st;
    return frame.commit();
}

}  // namespace tova::accounts
