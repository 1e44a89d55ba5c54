#pragma once
// Print_Management_Report: the one-page summary of one branch's debtors book for a period:
// debtors before and at the end of the period, the period's debits and credits, the arrears,
// sales, fees, charges and VAT in VAT-inclusive and VAT-exclusive columns, receipts, queries,
// and the information block that sets invoiced fees and charges beside the monthly charges.
// Every figure is worked out first into ManagementFigures; the page only prints them.

#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/report_pages.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::reports {

// One query kind (repossession, bad debt, ...): the fees and charges it reverses and their
// sum, VAT inclusive (DEB1) and VAT exclusive (DEB2).
struct QueryKind {
    Cents INIT = 0, HAND = 0, INT = 0, INS = 0, OPT = 0;
    Cents DEB1 = 0, DEB2 = 0;
};

// The report's figures, in whole cents, under the report's own names.
struct ManagementFigures {
    Cents OPEN_BAL = 0, CLOS_BAL = 0;
    Cents ARREARS = 0;
    double ARR_PERC = 0;
    Cents SELL_DEB1 = 0, SELL_DEB2 = 0, CAS_DEB1 = 0, CAS_DEB2 = 0, OTH_DEB1 = 0, OTH_DEB2 = 0;
    Cents SALES_DEB1 = 0, SALES_DEB2 = 0;
    QueryKind REP, BAD, XOFF, SMA, DIS, CPI, OTH;
    Cents SUB3 = 0, SUB4 = 0, SUB5 = 0, SUB6 = 0, SUB7 = 0, SUB9 = 0;
    Cents INIT_DEB1 = 0, INIT_DEB2 = 0, HAND_DEB1 = 0, HAND_DEB2 = 0, INT_DEB1 = 0, INT_DEB2 = 0;
    Cents INS_DEB1 = 0, INS_DEB2 = 0, OPT_DEB1 = 0, OPT_DEB2 = 0;
    Cents VAT_DEB1 = 0, VAT_DEB2 = 0, QUE_DEB2 = 0, QUE_CRED2 = 0;
    Cents DEP_CRED1 = 0, LAY_CRED1 = 0, INST_CRED1 = 0, CASH_CRED1 = 0;
    Cents SUB11 = 0, SUB12 = 0;
    Cents INIT_TOT = 0, HAND_TOT = 0, INT_TOT = 0, INS_TOT = 0, OPT_TOT = 0;
    Cents INT_MTH = 0, INS_MTH = 0, OPT_MTH = 0;
    Cents INIT_QUE = 0, HAND_QUE = 0, INT_QUE = 0, INS_QUE = 0, OPT_QUE = 0;
    std::string ADDRESS;  // "BRANCH   <id>  <short name>"
};

// The step texts shown in the progress window while the figures are gathered.
inline constexpr const char* kOpeningStep = "Opening Balance";
inline constexpr const char* kClosingStep = "Closing Balance";
inline constexpr const char* kArrearsStep = "ABC Routine";
inline constexpr const char* kListStep = "New Audit Routine";
inline constexpr const char* kChargesStep = "Interest Routine";
inline constexpr const char* kQueriesStep = "Calulating Queries";
inline constexpr const char* kSalesStep = "Audit Routine";

// The corrections the report makes before it reads anything: the contracted interest of
// cash-sale clients' loans is zeroed, and life-insurance charges of the branch's live loans
// not dated on a 16th are deleted (the loan then re-totalled from the rows that remain).
// Each in its own store transaction, nested in batches that land after a few hundred
// corrections or 50 ms of holding the writer lock; what could not be saved is named in
// `failures`. False when the user stopped the run (the corrections made until then land). A
// read that fails ends the corrections there: its status goes to `readError` (the report is
// then not made), or without one is named in `failures`.
bool correctManagementData(store::Database& db, const std::string& branch, DayNumber end, Progress& progress,
                           std::vector<std::string>& failures, store::Status* readError = nullptr);

// The figures of the branch and period (corrections already made), worked out in one walk of
// the branch's clients under one read snapshot: each client's loans, transactions, statement
// charges and schedule are read once and every step's figures come from those rows (the
// balances from the loan account). None when the user stopped the run or a read failed
// (`error` then says why). `runDate` dates the arrears (schedule rows before it are due).
std::optional<ManagementFigures> computeManagementFigures(store::Database& db, const std::string& branch,
                                                          DayNumber start, DayNumber end, DayNumber runDate,
                                                          double vatRate, Progress& progress, store::Status& error);

// "MANAGEMENT REPORT": the summary and the information band of the figures.
report::PageSet managementReportPage(const ManagementFigures& f, const Session& session, const rec::CONFIG& config,
                                     DayNumber runDate, ClockCount runTime, DayNumber start, DayNumber end);

struct ManagementRun {
    std::optional<report::PageSet> pages;  // none when the user stopped the run
    std::vector<std::string> failures;     // corrections that could not be saved
    std::string readError;                 // why the figures could not be read; empty when they were
};

// The run after the selection (the session's dates and branch, which must not be blank):
// the corrections, the figures, the page. Sets the session's VAT rate from the configuration.
ManagementRun runManagementReport(store::Database& db, Session& session, Progress& progress);

}  // namespace tova::reports
