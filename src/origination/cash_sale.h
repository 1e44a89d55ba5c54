#pragma once
// A cash sale: goods paid in full at the counter, booked as a settled one-month sale under
// the client's next sale number: the quotation (granted), the loan, its issue-time copy, a
// "Loan" and a "Payment" transaction of the amount paid, and the take-over of the lay-bye
// deposits paid under the sale number. No schedule, no interest or fees other than the
// handling fee, no bureau rows, nothing printed.

#include <string>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/day_number.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::origination {

struct CashSale {
    std::string SALES_DESCRIP;
    double PURCHASE = 0;   // VAT included
    std::string INVNO;
    DayNumber DATE = 0;
    double DISCOUNT = 0;
    double HAND_FEE = 0;   // VAT included
    std::string RECEIPT_NO;
    double DEPOSIT = 0;    // deposit already paid: the sale number's live lay-byes

    double subTotal() const { return PURCHASE - DISCOUNT + HAND_FEE; }
    double amountPaid() const { return subTotal() - DEPOSIT; }
};

// The handling fee without VAT, its VAT and the amount granted (amount paid less both).
struct CashSaleFees {
    double feeExcl = 0;
    double vat = 0;
    double granted = 0;
};
CashSaleFees cashSaleFees(const CashSale& sale, double vatRate);

// The sum of the sale number's live lay-bye deposits (layby_rows.h).
store::Status depositAlreadyPaid(store::Database& db, const std::string& clientId, int saleNo, double& deposit);

// The field OK leaves the cursor in.
enum class CashSaleField { None, Date, InvoiceNo, ReceiptNo, HandFee, Purchase };

// OK's checks, in order, each with its message; None when the sale may be saved.
CashSaleField checkCashSale(const CashSale& sale, Prompter& prompter);

// Saves the sale of client session.CLIENT_ID under session.NEW_LOAN_NO in one store
// transaction. A sale number taken meanwhile by another station is refused ("Sale Number
// Taken") and nothing is written; a failed write shows the file-error report and leaves
// every file as it was (failed, as a failed read is). Done when saved: then sets
// session.LOAN_NO and QUOTE_FLAG 0.
core::Result<> postCashSale(store::Database& db, Session& session, Prompter& prompter, const CashSale& sale);

}  // namespace tova::origination
