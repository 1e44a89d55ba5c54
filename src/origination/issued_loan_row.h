#pragma once
// The "Loan" row an issued loan has in the ledger (TRANSACT), built by every writer that
// gives a loan that row: the issue of a quotation, the capture of an existing sale or of an
// outstanding balance, and the utility that adds a missing "Loan" row. The row debits the
// amount granted and carries the loan's contract totals as its components, so each of those
// writers states only what is its own: where the money came from, the remarks, the status
// and the stamps. A cash sale's "Loan" row is not this row: it debits the amount paid, with
// the handling fee and VAT inside (cash_sale.h).

#include <cstdint>

#include "dictionary/records.h"

namespace tova::origination {

// A ledger row's VAT flag (TRA:VAT): 1 when the row's VAT comes to at least a cent. A VAT
// that rounds to 0.00 is no VAT on the row, whatever fraction of a cent the double holds.
std::uint8_t vatFlag(double vatAmount);

// The loan's "Loan" row from a cleared record: the loan's identity, its issue date, type
// "Loan", debit and capital the amount granted, finance, insurance, optional insurance,
// diverse costs, the three fees and VAT (with its flag) from the loan's contract totals.
// Every other field is blank or 0. From the loan row or from the sale's QLOANS row (the
// fields are the same).
rec::TRANSACT issuedLoanRow(const rec::LOANS& loan);
rec::TRANSACT issuedLoanRow(const rec::QLOANS& sale);

}  // namespace tova::origination
