#pragma once
// Print_Invoice: the copy of a client invoice (the invoice in session.INVOICE_NO) through
// the report preview: the client's particulars, every line with its price without VAT, its
// VAT and its price, the totals and what is due after the lay-bye and deposit and with the
// handling fee. Reads only; a header, client or branch that is missing leaves its part blank,
// and a read that fails leaves its part blank and says on the page that the invoice could not
// be read to its end.

#include "core/session.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"
#include "store/database.h"

namespace tova::origination {

report::PageSet invoicePages(store::Database& db, const Session& session);
void Print_Invoice(store::Database& db, const Session& session, report::ReportOutput& output);

// The loan agreement of a sale issued from an invoice (session.CLIENT_ID, session.LOAN_NO):
// the sale's tax invoice page with its dates as dd/mm/yy; nothing while printing is off.
void Print_Loan_Agreement(store::Database& db, const Session& session, report::ReportOutput& output);

}  // namespace tova::origination
