#pragma once
// Print_Loan_Summary: the "Client Loan Summary" of the current client's short-term loan
// (session CLIENT_ID and LOAN_NO): the loan's "Loan" postings with their capital and costs,
// its other transactions with what they brought in, a running balance, the markers for
// write-offs, payments after a write-off, early settlement and penalty interest, and the
// fixed notice. Reads only.
//
// Which transactions give a line: type not "Loan"; a "Payment" row only when the loan
// account counts it as money received; any other row with a status other than "DEL" and
// "JNL"; never a "Bad Debt Write Off" remark nor a write-off's own rows; never "Deposit" or
// "LayBye" rows, which the "Loan" line's capital (the amount granted) already nets out. The
// final balance is then the loan's outstanding amount: its contract totals less what it has
// repaid. A written-off loan gets one more line, "Write Off" on the write-off's date, whose
// costs take the balance to what the loan owes by the loan account (the charges made by that
// date less the contract's costs the "Loan" line carries). "**" marks the "Loan" line and the
// transaction lines coded by any of the four write-offs, and the "Write Off" line.

#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "store/database.h"
#include "store/file_failure.h"

namespace tova::reports {

struct SummaryLine {
    DayNumber date = 0;
    std::string type;
    std::string loanType;
    int loanNo = 0;
    Cents capital = 0;
    Cents received = 0;
    Cents discount = 0;  // always 0: discounts arrive as transactions of their own
    Cents costs = 0;
    std::string marker;  // "**", "#", "$", "!!" or blank
};

struct LoanSummary {
    rec::CONFIG config;
    rec::CLIENT client;            // blank when the client is not found
    std::vector<SummaryLine> lines;  // sorted by loan number, loan type and date
    store::FileFailure incomplete;   // a read failed: the pages say the summary is incomplete
};

// The summary's lines of one loan (type "Short Term"); a loan that is not found gives no
// "Loan" line. `progress` counts the rows read.
LoanSummary readLoanSummary(store::Database& db, const std::string& clientId, int loanNo, Progress& progress);

// The summary's pages: header, one line per summary line with the running balance, the
// totals with the final balance, the legend and the notice.
report::PageSet loanSummaryPages(const LoanSummary& summary, const Session& session, DayNumber runDate,
                                 ClockCount runTime);

// The final balance: capital + costs - received - discount over all lines, in cents.
Cents summaryBalance(const LoanSummary& summary);

// Reads the session's loan and shows its summary in the preview (printed on Print).
void Print_Loan_Summary(store::Database& db, Session& session, Progress& progress, report::ReportOutput& output);

}  // namespace tova::reports
