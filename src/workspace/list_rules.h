#pragma once
// What the workspace lists show beside the stored fields: the per-row totals, the totals of
// a sale's transactions, and the row colours. Colours are RGB values (0xRRGGBB).

#include <cstdint>
#include <optional>

#include "accounts/loan_account.h"
#include "dictionary/records.h"

namespace tova::workspace {

namespace rgb {
constexpr unsigned black = 0x000000, red = 0xFF0000, yellow = 0xFFFF00, cyan = 0x00FFFF, green = 0x00FF00,
                   lightYellow = 0xFFFF80, silver = 0xC0C0C0, grey = 0x808080, darkGreen = 0x008000,
                   purple = 0x800080, orange = 0xFF8000, magenta = 0xFF00FF, blue = 0x0000FF,
                   maroon = 0x800000, olive = 0x808000;
}

struct Colours {
    std::optional<unsigned> text;
    std::optional<unsigned> background;
};

// The quotation list's "Total" (no monthly fee) and the sales list's "Total" (the charges to
// date), neither rounded.
double quotationTotal(const rec::QLOANS& q);
double saleTotal(const rec::LOANS& loan);

// Totals under a sale's transactions. The full workspace counts only "Loan" rows in the
// debit and only visible payments in the credit; the branch workspace counts every
// non-deleted debit and every non-deleted payment.
struct TransactionTotals {
    double credit = 0;
    double debit = 0;
    void add(const rec::TRANSACT& row, bool branchWorkspace);
};

// The transactions list's rows: the sale's ledger rows a user reads (loans other than the
// "LOD Fee", payments, sales, discounts, deposits, lay-byes, legal and admin rows; the
// branch workspace leaves out hidden and admin rows).
bool showsTransaction(const rec::TRANSACT& row, bool branchWorkspace);

// Row colours.
Colours clientColours(const rec::CLIENT& c, int column);                   // columns 0-4 coloured
Colours quotationColours(const rec::QLOANS& q, bool selected);
// Sales list; columns: 0 "L #", 2 "Granted", `statusColumn` the status. `ledger`: the loan's
// ledger (the client panel's).
Colours saleColours(const rec::LOANS& loan, const accounts::LoanLedger& ledger, int column, int statusColumn,
                    bool selected);
Colours transactionColours(const rec::TRANSACT& row);
// The colours of a month (1 to 12) for the sale's number and granted amount.
Colours monthColours(unsigned month);

}  // namespace tova::workspace
