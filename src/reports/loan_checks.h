#pragma once
// The loan checking reports and the sales report: each reads the loan file and prints the
// loans that meet its test. None of them writes to a data file.
//
//   Print_VAT_Errors            stored VAT differs from the one VAT rule
//   Print_Possible_Cash_Sales   granted, repaid in full on the loan date, no interest
//   Print_Loan_Errors           loan number 0 with nothing granted (file order)
//   Print_Insurance_Errors      contract insurance below what was charged (file order)
//   Print_QLoan_Errors          granted amount or price differs from the quotation
//   Print_Sales                 the loans of a period by branch, with and without VAT

#include <optional>
#include <string>
#include <string_view>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::reports {

enum class LoanCheck { VatErrors, PossibleCashSales, LoanErrors, InsuranceErrors, QLoanErrors };

// The loans read for one check, with what the check looks up for them.
struct CheckedLoan {
    const rec::LOANS& loan;
    const rec::CLIENT& client;  // blank when the loan's client is not found
    const rec::QLOANS* quote;   // the loan's quotation; null when it has none
    double vatRate = 0;
};

// Whether the check prints the loan.
bool loanFailsCheck(LoanCheck check, const CheckedLoan& loan);

// The check's menu procedure name and its progress text.
std::string_view loanCheckProcedure(LoanCheck check);
std::string_view loanCheckProgressText(LoanCheck check);

// Reads the loan file and gives the check's pages; nothing when the user stopped the run.
std::optional<report::PageSet> runLoanCheck(LoanCheck check, store::Database& db, Session& session,
                                            Progress& progress);

// The sales report's period preset: the first day of the run date's month to the run date.
std::pair<DayNumber, DayNumber> salesPeriod(DayNumber runDate);

// "SALES" over the session's START_DATE to END_DATE; nothing when the user stopped the run.
std::optional<report::PageSet> runSales(store::Database& db, Session& session, Progress& progress);

}  // namespace tova::reports
