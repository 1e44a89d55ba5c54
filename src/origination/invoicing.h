#pragma once
// Client invoicing: an invoice header (INVH_C) and its lines (INVD_C), each line one stock
// unit. A unit moves through three states in STOCK: in the branch's stock (the branch code
// and its short name), on an unprinted invoice ("000", "Sold") and sold (blank, "Sold").
// A line's save or delete moves its unit in the same store transaction as the line, and
// Print Invoice posts the sale of every unit of the invoice in one transaction, so a unit
// never sits on two invoices and never leaves the stock without its invoice.

#include <string>

#include "core/result.h"
#include "core/session.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::origination {

inline constexpr const char* kOnInvoiceBranch = "000";
inline constexpr const char* kSoldName = "Sold";

// The branch whose stock this installation sells: the first three characters of the
// configuration's branch id, and that branch's short name (blank when BRANCH lacks it). The
// failed read's status when the configuration or the branch cannot be read.
struct StockBranch {
    std::string code;
    std::string shortName;
};
store::Status stockBranch(store::Database& db, StockBranch& out);

// A line's VAT: the VAT share of its VAT-inclusive selling price.
double lineVat(double sell, double vatRate);

// True when `unit` may go on a line: it is in the branch's stock, or it is the unit the
// line already holds (`ownCode`, blank for a new line).
bool unitAvailable(const rec::STOCK& unit, const std::string& branch, const std::string& ownCode);

// The first unit carrying `code` that unitAvailable accepts; `found` false when none does.
store::Status findAvailableUnit(store::Database& db, const std::string& branch, const std::string& code,
                                const std::string& ownCode, rec::STOCK& unit, bool& found);

// Saves the line in the handle (added when `isNew`, else the row last read is changed),
// with its stock moves, in one transaction: when the line held another unit before
// (`oldCode`), that unit goes back to the branch's stock; a "Sold" movement row names the
// invoice; the line's unit is marked as on an invoice; then the line itself. A unit that is
// no longer available (another workstation took it) leaves `unavailable` set and nothing
// written.
store::Status saveInvoiceLine(store::Database& db, const Session& session, store::FileBase& line, bool isNew,
                              const std::string& oldCode, bool& unavailable);

// Deletes the line last read into the handle and returns its unit to the branch's stock,
// in one transaction.
store::Status deleteInvoiceLine(store::Database& db, store::FileBase& line);

// Deletes the unprinted invoice header last read into the handle together with its lines,
// every unit going back to the branch's stock, in one transaction.
store::Status deleteInvoiceHeader(store::Database& db, store::FileBase& header);

// The descriptions of the invoice's lines in key order, joined by ", " (1024 characters at
// most), into `out`: the goods of the sale. The failed read's status when the lines cannot be
// read to their end (`out` then blank).
store::Status invoiceDescription(store::Database& db, const std::string& invoiceNo, std::string& out);

// What a done posting of an invoice did. It fails when a read or write failed: the file-error
// report was shown, every file as it was.
enum class InvoicePosting {
    Posted,    // the sale was posted now
    Copy,      // printed before: nothing posted ("Printing copy of Invoice" shown)
    NotFound,  // no such header: nothing posted
};

// Print Invoice's posting of invoice `invoiceNo`, in one transaction: every line's unit
// sold and its "Sold" movement row, the header's totals and printed mark, and the "Sales"
// transaction crediting the total. Sets session.INVOICE_NO and, when posted,
// session.SALES_DESCRIP. The preview (Print_Invoice) is the caller's next step.
core::Result<InvoicePosting> postInvoicePrint(store::Database& db, Session& session, Prompter& prompter,
                                const std::string& invoiceNo);

}  // namespace tova::origination
