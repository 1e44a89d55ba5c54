/*
 * Saves new invoices, payments, journals and suppliers, each together with the rows that belong to
 * it. A document's save adds the row in the caller's buffer, hands its amounts in cents to the
 * ledger's posting functions and commits last, so an early return leaves the frame uncommitted. A
 * new supplier takes its code from the highest one in two files, read inside the same transaction
 * that adds the rows.
 */
#include "stock/supplier_documents.h"

#include "dictionary/money.h"
#include "stock/record_buffer.h"

namespace tova::stock {

namespace {

// Leaves updateError empty, so showRefusal falls back to the store's own message.
PostingResult fromStatus(store::Status st) { return PostingResult{std::move(st), {}}; }

// Commits the frame when everything before it went well; a failed posting leaves the frame
// to roll back when it goes out of scope.
PostingResult land(store::Transaction& frame, PostingResult result) {
    if (!result.ok()) return result;
    return fromStatus(frame.commit());
}

// The highest value of a long key field, 0 for an empty file.
template <class R>
store::Status highestCode(store::Database& db, typename R::Key key, std::int32_t& code) {
    store::File<R> f(db);
    code = 0;
    // Positions at the end of the key, so that the step back reads the row with the highest code.
    // Finding no row there is a success with code 0.
    if (auto st = f.setLast(key); !st) return st;
    auto st = f.previous();
    if (st.code == store::Err::EndOfFile || st.code == store::Err::NotFound) return store::Status::success();
    if (!st) return st;
    code = f.rec.CODE;
    return store::Status::success();
}

}  // namespace

PostingResult addSupplierInvoice(store::Database& db, const Session& session, store::FileBase& header) {
    store::Transaction frame(db);
    if (!frame.ok()) return fromStatus(frame.status());
    if (auto st = header.add(); !st) return fromStatus(st);
    const auto h = recordOf<rec::INVH_S>(header);
    SupplierTransaction t;
    t.kind = SupplierDocument::Invoice;
    t.supplier = h.CODE;
    t.date = h.DATE;
    t.amount = cents(h.INV_TOT);
    t.invoiceVat = cents(h.INV_VAT);
    t.invoiceNo = h.INVNO.str();
    if (auto st = addSupplierTransaction(db, session, t); !st) return fromStatus(st);
    // The debit is posted while land's arguments are evaluated, so land already has its outcome
    // when it decides whether to commit. A credit note's negative total goes through unchanged and
    // lowers the balance.
    return land(frame, postSupplierDebit(db, h.CODE, h.DATE, t.amount, h.INVNO.str(), 0));
}

PostingResult addSupplierPayment(store::Database& db, const Session& session, store::FileBase& payment) {
    const auto p = recordOf<rec::PAYS>(payment);
    // Compared as whole cents: 0.01 gives 1 and passes, while zero and negative amounts are
    // refused before a transaction is opened.
    const std::int64_t amount = cents(p.AMOUNT);
    if (amount < 1) return fromStatus(store::Status::error(store::Err::System, "payment amount below 0.01"));
    store::Transaction frame(db);
    if (!frame.ok()) return fromStatus(frame.status());
    if (auto st = payment.add(); !st) return fromStatus(st);
    // Returned as it came, because rebuilding it from the status alone would lose the ageing or
    // statement text.
    if (auto r = postSupplierCredit(db, p.CODE, p.DATE, amount, "Payment"); !r.ok()) return r;
    SupplierTransaction t;
    t.kind = SupplierDocument::Payment;
    t.supplier = p.CODE;
    t.date = p.DATE;
    t.amount = amount;
    return land(frame, fromStatus(addSupplierTransaction(db, session, t)));
}

PostingResult addSupplierJournal(store::Database& db, const Session& session, store::FileBase& journal) {
    store::Transaction frame(db);
    if (!frame.ok()) return fromStatus(frame.status());
    if (auto st = journal.add(); !st) return fromStatus(st);
    const auto j = recordOf<rec::JNL_S>(journal);
    SupplierTransaction t;
    t.supplier = j.CODE;
    t.date = j.DATE;
    if (const std::int64_t credit = cents(j.CREDIT); credit > 0) {
        if (auto r = postSupplierCredit(db, j.CODE, j.DATE, credit, "0"); !r.ok()) return r;
        t.kind = SupplierDocument::JournalCredit;
        t.amount = credit;
        if (auto st = addSupplierTransaction(db, session, t); !st) return fromStatus(st);
    }
    // Comes after the credit because the debit continues from the last statement row: if the
    // credit left a balance of 400.00, a debit of 30.00 writes 430.00. With neither side above
    // zero, only the journal row is stored.
    if (const std::int64_t debit = cents(j.DEBIT); debit > 0) {
        if (auto r = postSupplierDebit(db, j.CODE, j.DATE, debit, "0", j.JNLNO); !r.ok()) return r;
        t.kind = SupplierDocument::JournalDebit;
        t.amount = debit;
        if (auto st = addSupplierTransaction(db, session, t); !st) return fromStatus(st);
    }
    return land(frame, PostingResult::success());
}

store::Status nextSupplierCode(store::Database& db, std::int32_t& code) {
    std::int32_t suppliers = 0, ageing = 0;
    if (auto st = highestCode<rec::SUPPLIER>(db, rec::SUPPLIER::Key::BY_CODE, suppliers); !st) return st;
    if (auto st = highestCode<rec::AGES_S>(db, rec::AGES_S::Key::BY_CODE, ageing); !st) return st;
    // With suppliers up to 12 and ageing rows up to 15 the new code is 16; with both files empty
    // it is 1.
    code = std::max(suppliers, ageing) + 1;
    return store::Status::success();
}

store::Status addSupplier(store::Database& db, store::FileBase& supplier) {
    store::Transaction frame(db);
    if (!frame.ok()) return frame.status();
    std::int32_t code = 0;
    if (auto st = nextSupplierCode(db, code); !st) return st;
    // A copy of the buffer, so it has to be put back with setRecord before the add. Any code
    // already in the buffer is replaced.
    auto s = recordOf<rec::SUPPLIER>(supplier);
    s.CODE = code;
    setRecord(supplier, s);
    if (auto st = supplier.add(); !st) return st;
    store::File<rec::AGES_S> ages(db);
    ages.clear();
    ages.rec.CODE = code;
    auto st = ages.get(rec::AGES_S::Key::BY_CODE);
    if (st.code == store::Err::NotFound) {
        // Cleared again so that the new row holds nothing but its code, whatever the failed read
        // left in the buffer.
        ages.clear();
        ages.rec.CODE = code;
        st = ages.add();
    }
    if (!st) return st;
    return frame.commit();
}

}  // namespace tova::stock
