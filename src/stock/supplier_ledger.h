#pragma once
// A supplier's account: one ageing row (AGES_S), a running statement (STATS) and, for every
// posting, one TRANSACT row beside the client transactions. The three operations below are
// what the invoice, payment and journal saves are made of. They write inside the caller's
// store::Transaction and read the ageing row and the last statement row there too, so two
// stations posting for one supplier never lose an update; the caller rolls the whole
// document back when any of them fails.

#include <cstdint>
#include <string>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "store/database.h"
#include "store/status.h"

namespace tova::stock {

// The end of a write of a supplier document. `updateError` names the two writes whose
// failure the users know by their own text ("Ageing not updated!!", "Statement not
// updated!!", both titled "Update Error"), for a debit as for a credit; otherwise the
// store's status speaks.
struct PostingResult {
    store::Status status;
    std::string updateError;

    bool ok() const { return status.ok(); }
    static PostingResult success() { return {}; }
};

inline constexpr const char* kUpdateErrorTitle = "Update Error";
inline constexpr const char* kAgeingNotUpdated = "Ageing not updated!!";
inline constexpr const char* kStatementNotUpdated = "Statement not updated!!";

// Raises the supplier's balance by `amount` cents (an invoice total or a journal's debit;
// below zero for a credit note): the current bucket and the total of the ageing row (made
// when the supplier has none), and a statement row continuing the statement's own running
// balance, with `reference` and `journalNo`.
PostingResult postSupplierDebit(store::Database& db, std::int32_t supplier, DayNumber date, std::int64_t amount,
                                const std::string& reference, std::int32_t journalNo);

// Lowers the supplier's balance by `amount` cents (a payment or a journal's credit, above
// zero) through the ageing rule, and adds a statement row whose balance before is the
// ageing row's total before (0 when the row had to be made) and whose balance is its new
// total.
PostingResult postSupplierCredit(store::Database& db, std::int32_t supplier, DayNumber date, std::int64_t amount,
                                 const std::string& reference);

enum class SupplierDocument { Invoice, Payment, JournalCredit, JournalDebit };

// What one TRANSACT row of a supplier document says.
struct SupplierTransaction {
    SupplierDocument kind = SupplierDocument::Invoice;
    std::int32_t supplier = 0;
    DayNumber date = 0;
    std::int64_t amount = 0;        // cents
    std::int64_t invoiceVat = 0;    // cents; the invoice's VAT as entered (invoices only)
    std::string invoiceNo;          // invoices only
};

// Adds the TRANSACT row of one side of a supplier document, stamped by the session (branch,
// today, the clock, the user and the program's ZUNIQUE generator); its remarks and expense
// name the session's current party.
store::Status addSupplierTransaction(store::Database& db, const Session& session, const SupplierTransaction& t);

// The supplier code as TRANSACT carries it in CLIENT_ID: its digits, left-aligned.
std::string supplierAccount(std::int32_t supplier);

}  // namespace tova::stock
