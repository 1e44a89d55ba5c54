#pragma once
// Print_ABC_List: the debtors book as at a date (session END_DATE), for one branch
// (session BRANCH) or every branch: one line per live credit loan with a balance, a totals
// line per branch and the grand totals with the arrears as a percentage of the balance.
//
// The run brings stored data into line before it reads what it prints, each correction in
// a store transaction of its own on rows read inside it; these nest in batches that land
// after a few hundred corrections or 50 ms of holding the writer lock (a stop or a kill
// leaves each correction whole or undone, and a second run makes the rest):
//   - every client's branch code from its account number, over the whole client file, before
//     the first branch;
//   - an empty loan-0 record (amount granted and handling fee both 0) loses its LOANS,
//     QLOANS and ORIGLOAN rows and its loan-0 transactions without money; a loan-0
//     transaction with a credit or debit (a lay-bye) stays;
//   - per listed loan, in one frame: its "Insure" charges dated up to the as-at date (not on
//     the cut-over date) that are not dated on a 16th are deleted, and the loan is re-totalled
//     by the loan account's one re-total, so a deleted charge counts in no total.
// Corrections stay whether or not the pages are printed, and when the run is stopped.
//
// Figures: the balance is the loan account's list balance (refunds included) less the loan's
// lay-bye payments up to the as-at date; the arrears are the instalments dated before the
// as-at date less the payments up to it net of the refunds up to it (money paid back is owed
// again), never below 0 nor above the balance; a loan dated before the cut-over with a
// statement charge up to the as-at date shows its whole balance as arrears. Money is summed
// in whole cents.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/money.h"
#include "platform/progress.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::reports {

struct AbcLine {
    std::string clientId;
    int loanNo = 0;
    std::string firstName;
    std::string surname;
    double purchase = 0;
    double deposit = 0;
    Cents installment = 0;
    DayNumber installmentDate = 0;
    int term = 0;
    Cents arrears = 0;
    Cents balance = 0;
    DayNumber lastPaid = 0;
};

struct AbcTotals {
    Cents credit = 0, installment = 0, arrears = 0, balance = 0;
    void add(const AbcTotals& o);
};

// The arrears as a percentage of the balance, to two decimals; 0.00 for a zero balance.
double arrearsPercent(const AbcTotals& totals);

struct AbcRun {
    std::optional<report::PageSet> pages;  // none when the user stopped the run
    std::vector<std::string> failures;     // corrections that could not be saved, named
    AbcTotals grand;
};

// With `pageSink`, every finished page goes there as soon as it is made (the run keeps none).
AbcRun runAbcList(store::Database& db, const Session& session, Progress& progress,
                  std::function<void(report::Page&&)> pageSink = {});

// The preset of the dialog: as at today, every branch.
void presetAbcSelection(Session& session);

}  // namespace tova::reports
