#pragma once
// The interest and charges run over the loan book. One engine, two settings: the monthly
// run (billing on the 16th and the run date, with the month's insurance, monthly fee and
// optional insurance on each 16th) and the year-end run (billing on the 28th and the run
// date, interest only).
//
// Each loan is read, charged and written inside one store transaction together with its
// statement charges and penalty-interest rows, so a loan is either fully charged to the run
// date or untouched. Many loans share one transaction for speed: it lands after
// `loansPerCommit` loans or 50 ms of holding the writer lock, whichever comes first, so a
// posting at another counter is never held up for long. A loan already run to the
// run date posts nothing, so running the same date again finishes an interrupted run and
// charges nobody twice.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::accounts {

struct RunSettings {
    std::string caption;            // the progress window's caption
    unsigned billingDay = 16;       // day of month that bills (besides the run date)
    bool charges = true;            // insurance, monthly fee and optional insurance on it
    bool purchaseBalance = false;   // balance test on purchase price less deposit
    bool firstMonthInitFee = false; // first month's principal includes the initiation fee
};
RunSettings monthlyRun();
RunSettings yearEndRun();

struct RunResult {
    std::int64_t loans = 0;     // loans read
    std::int64_t charged = 0;   // loans written (charged to the run date) and committed
    bool cancelled = false;
    store::Status failure;      // the store failure that stopped the run, if any
    std::vector<std::string> zeroTerm;    // "client # loan" of loans with charges and a term of 0
    std::vector<std::string> duplicates;  // loans with a charge refused as already posted
    std::chrono::steady_clock::duration longestHold{};  // longest time a batch held the writer lock
};

// The run register before a run: started when missing or empty; when it already holds the
// run date, asks "Calc Interest Error" whether to proceed (No: cancelled); records a run date
// on or after the 16th that is later than the row read last. Done: the run may go. Failed: a
// read or write of the register failed and was reported (a busy store asks "Data Files Busy",
// and Yes tries the register's reads, or its write, again).
core::Result<> startRun(store::Database& db, Prompter& prompter, DayNumber runDate);


// "Client " + id + " # " + loan number: the status line of the loan in hand.
std::string loanStatusLine(const std::string& clientId, int loanNo);

// Runs over every loan, in the loans file's stored order, up to `runDate`. `session`
// gives the branch, the user, the VAT rate and today's date and clock; `onLoan` (optional)
// gets each loan's status line. A batch of loans lands after `loansPerCommit` loans or
// `holdPerCommit` of holding the writer lock.
RunResult runInterest(store::Database& db, const Session& session, const RunSettings& settings, DayNumber runDate,
                      Progress& progress, const std::function<void(const std::string&)>& onLoan = {},
                      int loansPerCommit = 200, std::chrono::milliseconds holdPerCommit = std::chrono::milliseconds(50));

// runInterest as the clerk starts it once startRun let it go: a failure that stops it is
// reported (the file-error report for "LOANS", as a run), and on Yes to "Data Files Busy" the
// run goes again with the same date in the same action. What the tries before landed stays
// charged and posts nothing again, and the register already holds the date this run recorded,
// so no "already run" question comes. The result adds up the tries; its failure, if any, was
// reported.
RunResult runInterestTryingAgain(store::Database& db, Prompter& prompter, const Session& session,
                                 const RunSettings& settings, DayNumber runDate, Progress& progress,
                                 const std::function<void(const std::string&)>& onLoan = {},
                                 int loansPerCommit = 200,
                                 std::chrono::milliseconds holdPerCommit = std::chrono::milliseconds(50));

// Tells the clerk how a run ended once its failure was reported: runReport's text under the
// run's caption, unless the data server's outage stopped it (its message said all there is).
void tellRunEnd(Prompter& prompter, const RunSettings& settings, const RunResult& result);

// The closing report's text, empty when there is nothing to tell (a run that finished and
// met no refused charge and no loan without a term ends without a message).
std::string runReport(const RunResult& result);

}  // namespace tova::accounts
