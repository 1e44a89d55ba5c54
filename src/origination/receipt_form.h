#pragma once
// The form a receipt is printed on: the payment's and the lay-bye deposit's receipts share
// its page, its heading, the client's name and address and the line the first copy is torn
// off along.

#include <string>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/report_writer.h"

namespace tova::origination {

// "label value": one line of a receipt.
std::string receiptLine(const char* label, const std::string& value);

// The receipt's page: titled "RECEIPT", no page number, 10-point lines 14 high.
report::Layout receiptLayout();

// A copy's head: "RECEIPT", the branch's name and code, when it is printed and the date of
// the transaction it receipts.
void receiptHeading(report::ReportWriter& w, const rec::CONFIG& branch, const Session& session, DayNumber transacted);

// The client's name and the three lines of the home address.
void receiptAddress(report::ReportWriter& w, const std::string& name, const rec::CLIENT& client);

// The cut between the two copies.
void receiptTearLine(report::ReportWriter& w);

}  // namespace tova::origination
