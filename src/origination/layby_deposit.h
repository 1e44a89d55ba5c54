#pragma once
// A lay-bye deposit: money paid towards a future sale number of the client, booked as a
// "LayBye" transaction, the sale number's deposit row (SALENO) and its transfer row
// (LAY2DEP), in one store transaction; and its receipt, two copies on one page, straight
// to the printer.

#include <string>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "store/database.h"

namespace tova::origination {

struct LayByeDeposit {
    DayNumber ZDATE = 0;
    int LOAN_NO = 0;         // the sale number
    double CREDIT = 0;       // the amount paid
    std::string RECEIPT_NO;
    std::string REMARKS;
};

// The remark the form starts with: the client id, " - " and the loan selected in the
// workspace.
std::string defaultLayByeRemark(const std::string& clientId, int selectedLoanNo);

enum class DepositField { None, Date, Amount, SaleNo };

// Accept's checks and the booking. `proposed` is the sale number the form proposed; the
// sale number is checked again inside the store transaction against the client's
// quotations as they stand then. On success `written` holds the transaction row,
// session.LAST_TRAN_DATE / LAST_TRAN_TIME its stamps and session.CANCELLED is 0; a refusal
// sets CANCELLED to 1 and names the field in `focus` (refused); a failed read or write shows
// the file-error report, writes nothing and sets CANCELLED to 1 (failed).
core::Result<> postLayByeDeposit(store::Database& db, Session& session, Prompter& prompter, const LayByeDeposit& deposit,
                       rec::TRANSACT& written, DepositField& focus);

// The receipt of the deposit row, as printed (Print_Deposit_Receipt).
report::PageSet depositReceiptPages(store::Database& db, const Session& session, const rec::TRANSACT& deposit);
// Prints it unless printing is off (session.PRINT_FLAG).
void Print_Deposit_Receipt(store::Database& db, const Session& session, report::ReportOutput& output,
                           const rec::TRANSACT& deposit);

}  // namespace tova::origination
