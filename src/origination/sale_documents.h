#pragma once
// The documents of one sale of the current client (session.CLIENT_ID, session.LOAN_NO,
// "Short Term"), built as pages from its quotation, quotation schedule, client and lender
// rows: the tax invoice, the quotation and pre-loan agreement, the affordability printout
// and the quotation's repayment schedule. Each Print_ function shows its pages in the
// preview (printing allowed by session.PRINT_FLAG) and does nothing while printing is off.
// Their money figures add up to what the schedule collects.

#include <optional>
#include <string>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::origination {

// The tax invoice; the invoicing's loan agreement prints the same page with its own date
// picture (every date of the page).
report::PageSet taxInvoicePages(store::Database& db, const Session& session, const std::string& datePicture = "@d06");
void Print_Tax_Invoice(store::Database& db, const Session& session, report::ReportOutput& output);

// A sale's contract: the tax invoice's page dated on the issued loan's date, with the terms of
// the loan's own schedule (the last payment stays the quotation's, as on the invoice).
struct ContractTerms {
    std::optional<int> instalments;  // the term in the client's pay periods; nothing keeps the invoice's count
    double instalment = 0;           // the first instalment that is not zero
    DayNumber firstDate = 0;         // the first and last deduction dates
    DayNumber lastDate = 0;
    DayNumber saleDate = 0;          // the loan's date
};
report::PageSet contractPages(store::Database& db, const Session& session, const ContractTerms& terms);

report::PageSet quotationPages(store::Database& db, const Session& session);
void Print_Quotation(store::Database& db, const Session& session, report::ReportOutput& output);

report::PageSet affordabilityPages(store::Database& db, Session& session);
void Print_Affordability(store::Database& db, Session& session, report::ReportOutput& output);

report::PageSet quoteSchedulePages(store::Database& db, const Session& session);
void Print_Quote_Schedule(store::Database& db, const Session& session, report::ReportOutput& output);

}  // namespace tova::origination
