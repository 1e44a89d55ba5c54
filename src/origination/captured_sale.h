#pragma once
// Capture of an existing sale: a credit sale made on paper before the branch ran this
// program, brought in with its price, deposit, term, interest, insurance, fees, typed
// instalments and the balances it carried at the cut-over date (16/02/2009). On OK the sale
// gets every row an issued sale has (the schedule in ORIGSCED, QSCHED and SCHEDULE, the loan,
// its issue-time copy, the opening statement rows and the "Loan" transaction) and last its
// QLOANS row, all in one store transaction; from then on payments, interest runs and
// statements treat it like any other loan.
//
// A captured row is GRANTED 1 with TOPUP_NO 0 and EXPIRE_DATE 0; only such rows may be
// changed, and only while the sale has no live payments or charges: a change rebuilds the
// loan from the form, which would otherwise drop what was posted since.
//
// The stored totals follow the loan account's meaning: the opening balances stay in the
// 1602 fields, and INTCALC, INSCALC and OPTINSCALC (charged since the cut-over) start at 0.

#include <functional>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "origination/instalment_dates.h"
#include "origination/posting_frame.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::origination {

// The cut-over date: statement rows of this day are a captured sale's opening rows.
DayNumber captureCutOver();

// The form's own values (not stored as such).
struct CapturedEntries {
    double OPT_INS = 0;            // optional insurance, stored as typed (no VAT in it)
    double HAND_FEE = 0;           // VAT included; on a change the stored amount until retyped
    double INIT_FEE = 0;           // VAT included; likewise
    double FIRST_REPAY_AMT = 0;    // every instalment but the last
    double LAST_REPAY_AMT = 0;     // the last instalment
    DayNumber FIRST_REPAY_DATE = 0;
};

// What the form showed when it opened: the two fees a recalculation leaves alone while they
// are unchanged, and the term and first date whose change rebuilds the schedule.
struct CapturedOpening {
    double INIT_FEE = 0;
    double HAND_FEE = 0;
    int term = 0;
    DayNumber firstDate = 0;
};

// GRANTED 1, TOPUP_NO 0, EXPIRE_DATE 0: a row this form (or the outstanding-balance capture)
// wrote, as opposed to a quotation or a cash sale.
bool isCapturedSale(const rec::QLOANS& q);

// The branch id of the CONFIG row into `branch` (the session's branch when there is none);
// failed() when the row could not be read (`branch` then is the session's, for a form's
// proposal only: a posting stops on the failure).
store::ReadStatus capturingBranch(store::Database& db, const Session& session, std::string& branch);

// A new capture: client session.CLIENT_ID, "Short Term", dated today, sale number 0,
// GRANTED 1, the branch; everything else 0 or blank.
void primeCapturedSale(rec::QLOANS& q, const Session& session, const std::string& branch);

// A change: the entries from the stored row and its SCHEDULE rows (the first instalment with
// an amount gives the first amount and date, the last row the last amount), and what the
// form remembers of them.
store::Status readCapturedEntries(store::Database& db, const rec::QLOANS& q, CapturedEntries& entries,
                                  CapturedOpening& opening);

// The recalculation after the price, deposit, handling fee or initiation fee was touched:
// the fees without VAT (a fee still showing its opening value is taken as it stands), the
// amount granted (price without VAT less deposit), the monthly fee 0 and the VAT of the fees.
void recalculateCapturedSale(rec::QLOANS& q, const CapturedEntries& entries, const CapturedOpening& opening,
                             double vatRate);

// "Repay Date Error" when the first instalment date is before the purchase date; true when
// the date was refused.
bool repayDateRefused(DayNumber firstDate, DayNumber loanDate, Prompter& prompter);

// The control OK's checks leave the cursor in.
enum class CapturedField {
    None, ClientId, InvoiceNo, LoanNo, Purchase, Term, InterestRate, InterestAmount, InsuranceAmount,
    FirstRepayAmt, LastRepayAmt, FirstRepayDate, LoanDate,
};

// OK's checks in order, each with its message; then, for a new capture, that the account
// exists in CLIENT and that the sale number is free in QLOANS, LOANS and ORIGLOAN.
CapturedField checkCapturedSale(store::Database& db, const rec::QLOANS& q, const CapturedEntries& entries,
                                bool insert, Prompter& prompter);

// Whether the sale in `q` may be opened for a change: a captured row without live payments
// or charges. Shows "Edit Error" with the reason when not.
bool mayChangeCapturedSale(store::Database& db, const rec::QLOANS& q, Prompter& prompter);

// One instalment of a captured sale's schedule.
struct CapturedInstalment {
    DayNumber date = 0;
    double amount = 0, insurance = 0, optIns = 0, interest = 0, capital = 0;
    double initFee = 0, mthFee = 0, vat = 0, handFee = 0;
};

// Instalment `i` (1-based) of `term` with the sale's totals: every instalment but the last
// takes each total / term to the cent and the first amount, the last takes what the earlier
// ones left and the last amount; the initiation fee, handling fee and VAT are in the first
// instalment only. Rows numbered past the term are treated as middle rows.
CapturedInstalment capturedInstalment(const rec::QLOANS& q, const CapturedEntries& entries, int i);

// The new schedule: instalment dates from the first date by the calendar rule, each moved
// back to a working day.
std::vector<CapturedInstalment> capturedSchedule(const rec::QLOANS& q, const CapturedEntries& entries,
                                                 const HolidayLookup& isHoliday);

// OK's writes, in one store transaction, the QLOANS row last: for a new capture (`opening`
// null) added through `sale`, for a change put over the row `sale` last read. A sale number
// another station took meanwhile is refused with its message; a failed write shows the
// file-error report and leaves every file as it was. The returned status is marked
// `reported` when the user has been told. On success the handle holds the row as saved.
store::Status saveCapturedSale(store::Database& db, const Session& session, Prompter& prompter,
                               store::FileBase& sale, const CapturedEntries& entries,
                               const CapturedOpening* opening);

// The sale's "Loan" transaction (issued_loan_row.h) drawn on petty cash, remark "Existing",
// stamped for `branch` with `stamp`.
void captureLoanTransaction(rec::TRANSACT& t, const rec::QLOANS& q, const Session& session,
                            const std::string& branch, std::int64_t stamp);

// What stopped a capture's writes.
using CaptureFailure = PostingFailure;
// Runs a capture's writes (`write`, false with the failure filled in) in one store
// transaction and commits them; on a failure takes every row back, restores the buffer of
// `sale` and tells the user (file-error report, a second try when the store was busy). The
// returned status is marked `reported` when a message was shown.
store::Status commitCapture(store::Database& db, Prompter& prompter, store::FileBase& sale,
                            const std::function<bool(CaptureFailure&)>& write);
// Whether the client has sale `saleNo` ("Short Term") in QLOANS, LOANS or ORIGLOAN: found() is
// Found::Row when taken, Found::NoRow when free; failed() when a read failed.
store::ReadStatus saleNumberTaken(store::Database& db, const std::string& clientId, int saleNo);
// The same check inside a posting's frame, for sale `q`: false with `failure` filled in (the
// failed read, or `numberTaken` when another station has used the number meanwhile).
bool saleNumberStillFree(store::Database& db, const rec::QLOANS& q, PostingFailure& failure);
// The record buffer of `sale` (a QLOANS handle) set to `q`.
void putSale(store::FileBase& sale, const rec::QLOANS& q);

// The sale-number check shared with the outstanding-balance capture: "Loan No Error" when the
// number is not above 0 or the client already has a sale under it in QLOANS, LOANS or
// ORIGLOAN (type "Short Term"); true when refused.
bool saleNumberRefused(store::Database& db, const std::string& clientId, int saleNo, Prompter& prompter);
// "Client Error" / "Please select a client" when the account is blank or not in CLIENT.
bool clientRefused(store::Database& db, const std::string& clientId, Prompter& prompter);

}  // namespace tova::origination
