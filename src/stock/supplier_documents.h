#pragma once
// Saving the supplier documents. Each new document lands whole or not at all, in one store
// transaction: the document's own row first (so that a duplicate invoice or journal number
// stops it before anything is posted), then its postings to the supplier's account. A
// document already stored is never posted again: a change stores the row alone. Each save
// is given the caller's handle on the document's file, with the document in its buffer.

#include <cstdint>

#include "core/session.h"
#include "dictionary/records.h"
#include "stock/supplier_ledger.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::stock {

// A new invoice header: the header, its "Purchase" transaction row and the debit of its
// total (VAT-inclusive; below zero for a credit note) to supplier `header.CODE`.
PostingResult addSupplierInvoice(store::Database& db, const Session& session, store::FileBase& header);

// A new payment to supplier `payment.CODE`: the payment row, the credit of its amount and
// its "Paid" transaction row. The amount must be at least 0.01.
PostingResult addSupplierPayment(store::Database& db, const Session& session, store::FileBase& payment);

// A new journal on supplier `journal.CODE`: the journal row; when its credit is above zero
// the credit side (statement reference "0", journal number 0) and its "JNL" row; then when
// its debit is above zero the debit side (reference "0", the journal's number) and its row.
PostingResult addSupplierJournal(store::Database& db, const Session& session, store::FileBase& journal);

// The code a new supplier gets: one above the highest code held by any supplier or ageing
// row, so that the rows a deleted supplier left never pass to a new one.
store::Status nextSupplierCode(store::Database& db, std::int32_t& code);

// A new supplier with the next code, and its ageing row with every amount zero (unless an
// ageing row with that code exists already).
store::Status addSupplier(store::Database& db, store::FileBase& supplier);

}  // namespace tova::stock
