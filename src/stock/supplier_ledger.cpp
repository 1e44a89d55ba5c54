/*
 * Posts debits and credits to a supplier's account and writes the matching TRANSACT rows. Both
 * postings change the ageing row first, making it if it is missing, and then add a statement row.
 * They take the opening balance from different places: a debit from the last statement row, a
 * credit from the ageing total. Amounts are whole cents until they are stored in a record. Nothing
 * here opens or commits a transaction, so a caller must stop at the first failure and leave its
 * own frame uncommitted.
 */
#include "stock/supplier_ledger.h"

#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "stock/ageing.h"
#include "store/file.h"
#include "store/stamped_add.h"

namespace tova::stock {

namespace {

// Without an updateError the user is shown the store's message for the status.
PostingResult failed(store::Status st, std::string updateError = {}) {
    return PostingResult{std::move(st), std::move(updateError)};
}

// Reads the supplier's ageing row into `ages`; NotFound when the supplier has none.
store::Status readAgeing(store::File<rec::AGES_S>& ages, std::int32_t supplier) {
    ages.clear();
    ages.rec.CODE = supplier;
    return ages.get(rec::AGES_S::Key::BY_CODE);
}

// The balance after the supplier's last statement row, 0 when there is none. Rows of one
// code stand in the order they were added, so the last of them is the one before the
// position just past the code.
store::Status lastStatementBalance(store::Database& db, std::int32_t supplier, std::int64_t& balance) {
    store::File<rec::STATS> stats(db);
    stats.clear();
    stats.rec.CODE = supplier;
    balance = 0;
    if (auto st = stats.set(rec::STATS::Key::BY_CODE); !st) return st;
    auto st = stats.previous();
    if (st.code == store::Err::EndOfFile || st.code == store::Err::NotFound) return store::Status::success();
    if (!st) return st;
    // For a supplier with no rows the step back can land on another supplier's: asking for 7 may
    // find the last row of 5. The check keeps that balance out and leaves 0.
    if (stats.rec.CODE == supplier) balance = cents(stats.rec.BALANCE);
    return store::Status::success();
}

store::Status addStatement(store::Database& db, std::int32_t supplier, DayNumber date, const std::string& reference,
                           std::int32_t journalNo, std::int64_t before, std::int64_t debit, std::int64_t credit,
                           std::int64_t after) {
    store::File<rec::STATS> stats(db);
    stats.clear();
    stats.rec.CODE = supplier;
    stats.rec.INVNO = reference;
    stats.rec.JNLNO = journalNo;
    stats.rec.DATE = date;
    stats.rec.BALBF = fromCents(before);
    stats.rec.DEBIT = fromCents(debit);
    stats.rec.CREDIT = fromCents(credit);
    stats.rec.BALANCE = fromCents(after);
    return stats.add();
}

}  // namespace

std::string supplierAccount(std::int32_t supplier) { return std::to_string(supplier); }

PostingResult postSupplierDebit(store::Database& db, std::int32_t supplier, DayNumber date, std::int64_t amount,
                                const std::string& reference, std::int32_t journalNo) {
    store::File<rec::AGES_S> ages(db);
    auto st = readAgeing(ages, supplier);
    // A missing ageing row is no error here: the debit is aged into a fresh set of buckets and
    // added as a new row.
    if (st.code == store::Err::NotFound) {
        AgeingCents fresh;
        ageDebit(fresh, amount);
        ages.clear();
        ages.rec.CODE = supplier;
        storeAgeing(ages.rec, fresh);
        st = ages.add();
    } else if (st) {
        AgeingCents a = ageingOf(ages.rec);
        ageDebit(a, amount);
        storeAgeing(ages.rec, a);
        st = ages.put();
    }
    // One check for all paths above: a read that failed other than by NotFound, the add and the
    // put.
    if (!st) return failed(st, kAgeingNotUpdated);

    std::int64_t before = 0;
    if (st = lastStatementBalance(db, supplier, before); !st) return failed(st, kStatementNotUpdated);
    // With 100000 before, a debit of 25000 gives 125000. A credit note of -25000 gives 75000, and
    // its negative amount stands in the DEBIT column.
    if (st = addStatement(db, supplier, date, reference, journalNo, before, amount, 0, before + amount); !st)
        return failed(st, kStatementNotUpdated);
    return PostingResult::success();
}

PostingResult postSupplierCredit(store::Database& db, std::int32_t supplier, DayNumber date, std::int64_t amount,
                                 const std::string& reference) {
    store::File<rec::AGES_S> ages(db);
    auto st = readAgeing(ages, supplier);
    // Stays 0 when the ageing row has to be made, so the first statement row opens from nothing.
    std::int64_t before = 0;
    std::int64_t after = 0;
    if (st.code == store::Err::NotFound) {
        AgeingCents fresh;
        // With no row there are no older buckets to pay off, so ageCredit is not used. A credit of
        // 5000 leaves both the current bucket and the total at -5000, meaning the supplier owes
        // us.
        fresh.current = -amount;
        fresh.total = -amount;
        ages.clear();
        ages.rec.CODE = supplier;
        storeAgeing(ages.rec, fresh);
        after = fresh.total;
        st = ages.add();
        if (!st) return failed(st, kAgeingNotUpdated);
    } else if (st) {
        AgeingCents a = ageingOf(ages.rec);
        // Must be taken before ageCredit, which changes the total in place.
        before = a.total;
        ageCredit(a, amount);
        after = a.total;
        storeAgeing(ages.rec, a);
        st = ages.put();
        if (!st) return failed(st, kAgeingNotUpdated);
    } else {
        // Nothing has been written at this point, so the store's status is passed on without the
        // ageing text.
        return failed(st);
    }
    // Credits carry journal number 0, for a journal's credit side too; only the debit side passes
    // the journal's own number.
    if (st = addStatement(db, supplier, date, reference, 0, before, 0, amount, after); !st)
        return failed(st, kStatementNotUpdated);
    return PostingResult::success();
}

store::Status addSupplierTransaction(store::Database& db, const Session& session, const SupplierTransaction& t) {
    store::File<rec::TRANSACT> tra(db);
    tra.clear();
    auto& r = tra.rec;
    r.CLIENT_ID = supplierAccount(t.supplier);
    r.LOAN_NO = 0;
    r.ZDATE = t.date;
    r.RECEIPT_NO = "0";
    const double amount = fromCents(t.amount);
    // The session's rate decides the VAT of payments and journals, and a rate of zero gives no VAT
    // and a flag of 0. Invoices use neither of these two values.
    const bool vatCharged = session.VAT_RATE > 0;
    const double vatShare = vatCharged ? vatIncluded(amount, session.VAT_RATE) : 0.0;
    switch (t.kind) {
    case SupplierDocument::Invoice:
        r.LOAN_TYPE = kShortTerm;
        r.TYPE = "Purchase";
        r.DEBIT = amount;
        // The VAT as entered on the invoice, not a share worked out from the total. The flag
        // follows it, so an invoice entered without VAT is marked 0 even when the session has a
        // rate.
        r.VAT_AMOUNT = fromCents(t.invoiceVat);
        r.VAT = t.invoiceVat > 0 ? 1 : 0;
        r.EXPENSE = "Purchase " + session.PARTY_NAME;
        r.REMARKS = "Inv No " + t.invoiceNo;
        // Replaces the "0" set above for the other kinds.
        r.RECEIPT_NO = "";
        break;
    case SupplierDocument::Payment:
        r.TYPE = "Paid";
        r.DEBIT = amount;
        r.VAT_AMOUNT = vatShare;
        r.VAT = vatCharged ? 1 : 0;
        r.REMARKS = "Paid " + session.PARTY_NAME;
        break;
    case SupplierDocument::JournalCredit:
    case SupplierDocument::JournalDebit:
        r.TYPE = "JNL";
        // A journal's credit lowers what is owed as a payment does, and stands where a
        // payment stands (DEBIT); its debit stands in CREDIT.
        if (t.kind == SupplierDocument::JournalCredit) r.DEBIT = amount;
        else r.CREDIT = amount;
        r.VAT_AMOUNT = vatShare;
        r.VAT = vatCharged ? 1 : 0;
        r.REMARKS = "JNL " + session.PARTY_NAME;
        break;
    }
    // At most the first four characters; a shorter branch is taken whole.
    r.BRANCH_ID = session.BRANCH_ID.substr(0, 4);
    r.X_DATE = session.today();
    r.X_TIME = session.clock();
    r.X_ID = session.LOGPROG.substr(0, 10);
    r.SENT = 0;
    // The session must hold a stamp generator, as the pointer is dereferenced without a check.
    return store::addStamped(tra, "ZUNIQUE", *session.stamps);
}

}  // namespace tova::stock
