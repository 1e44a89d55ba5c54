// The supplier documents and their postings, read back row by row from a small store.

#include <gtest/gtest.h>

#include <random>

#include "dictionary/money.h"
#include "stock/supplier_documents.h"
#include "stock_fixture.h"
#include "store/backend.h"

namespace tova::stock::testing {
namespace {

// Each helper fills one document from a few numbers and posts it under the shared session, with
// supplier 7 as the default. The tests then read back the ageing, statement and transaction rows
// that the posting left.
class SupplierDocuments : public StockStoreTest {
protected:
    // The document file is opened on the same database that the posting receives, so passing
    // another station in `on` moves the whole posting there; null means the fixture's own. The
    // total includes the VAT. The result goes back unchecked, so a test can also look at a
    // refusal.
    PostingResult invoice(const std::string& number, double total, double vat, std::int32_t code = 7,
                          store::Database* on = nullptr) {
        store::File<rec::INVH_S> h(on ? *on : *db);
        h.clear();
        h.rec.INVNO = number;
        h.rec.CODE = code;
        h.rec.NAME = session.PARTY_NAME;
        h.rec.DATE = ymd(2026, 12, 10);
        h.rec.INV_TOT = total;
        h.rec.INV_VAT = vat;
        return addSupplierInvoice(on ? *on : *db, session, h);
    }
    // Takes the gross amount only; the VAT on the transaction row is worked out by the posting
    // from the session's rate.
    PostingResult payment(double amount, std::int32_t code = 7, store::Database* on = nullptr) {
        store::File<rec::PAYS> p(on ? *on : *db);
        p.clear();
        p.rec.CODE = code;
        p.rec.DATE = ymd(2026, 12, 12);
        p.rec.AMOUNT = amount;
        return addSupplierPayment(on ? *on : *db, session, p);
    }
    // The credit comes before the debit, and either may be zero. A journal number can be used once
    // per store, so a journal that is meant to land needs a fresh one.
    PostingResult journal(std::int32_t number, double credit, double debit, std::int32_t code = 7) {
        store::File<rec::JNL_S> j(*db);
        j.clear();
        j.rec.JNLNO = number;
        j.rec.CODE = code;
        j.rec.DATE = ymd(2026, 12, 13);
        j.rec.CREDIT = credit;
        j.rec.DEBIT = debit;
        return addSupplierJournal(*db, session, j);
    }
};

TEST_F(SupplierDocuments, InvoicePostsPurchaseRowAgeingAndStatement) {
    setAgeing(7, {});
    ASSERT_TRUE(invoice("HD-1001", 115.00, 15.00).ok());

    const auto tra = allRows<rec::TRANSACT>();
    ASSERT_EQ(tra.size(), 1u);
    const auto& t = tra[0];
    EXPECT_EQ(t.CLIENT_ID.str(), "7");
    EXPECT_EQ(t.LOAN_NO, 0);
    EXPECT_EQ(t.LOAN_TYPE.str(), "Short Term");
    EXPECT_EQ(t.ZDATE, ymd(2026, 12, 10));
    EXPECT_EQ(t.TYPE.str(), "Purchase");
    // A purchase stands in DEBIT at its gross total; the 15.00 of VAT is recorded beside it and
    // not taken off.
    EXPECT_TRUE(sameCents(t.DEBIT, 115.00));
    EXPECT_TRUE(sameCents(t.CREDIT, 0));
    EXPECT_TRUE(sameCents(t.VAT_AMOUNT, 15.00));
    // VAT is a flag, not an amount: 1 when the row carries VAT, 0 when VAT_AMOUNT is zero.
    EXPECT_EQ(t.VAT, 1);
    EXPECT_EQ(t.EXPENSE.str(), "Purchase Hisense Distributors");
    EXPECT_EQ(t.REMARKS.str(), "Inv No HD-1001");
    EXPECT_EQ(t.RECEIPT_NO.str(), "");
    EXPECT_EQ(t.BRANCH_ID.str(), "0010");
    EXPECT_EQ(t.X_DATE, ymd(2026, 12, 14));
    EXPECT_EQ(t.X_ID.str(), "storeclerk");
    EXPECT_FALSE(t.ZUNIQUE.blank());

    // The figures are cents with the total last. A new invoice goes into the second figure, so
    // 115.00 appears there and in the total as 11500.
    EXPECT_EQ(ageing(7), (AgeingCents{0, 11500, 0, 0, 0, 0, 11500}));
    const auto stats = statement(7);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].INVNO.str(), "HD-1001");
    EXPECT_EQ(stats[0].JNLNO, 0);
    EXPECT_EQ(stats[0].DATE, ymd(2026, 12, 10));
    // The balance brought forward plus debit less credit gives the new balance: 0 + 115.00 - 0 =
    // 115.00.
    EXPECT_TRUE(sameCents(stats[0].BALBF, 0));
    EXPECT_TRUE(sameCents(stats[0].DEBIT, 115.00));
    EXPECT_TRUE(sameCents(stats[0].CREDIT, 0));
    EXPECT_TRUE(sameCents(stats[0].BALANCE, 115.00));
}

TEST_F(SupplierDocuments, PaymentSettlesSixtyDaysAndWritesPaidRow) {
    // The whole debt stands in the fourth figure, so the payment has to reach past the empty newer
    // ones to clear it. Booked against the second figure instead, it would leave -10000 and 10000
    // side by side under a total of zero.
    setAgeing(7, {0, 0, 0, 10000, 0, 0, 10000});
    ASSERT_TRUE(payment(100.00).ok());

    EXPECT_EQ(ageing(7), (AgeingCents{}));
    const auto stats = statement(7);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].INVNO.str(), "Payment");
    // No statement row came before this one, so the 100.00 brought forward agrees with the ageing
    // total and not with an earlier balance.
    EXPECT_TRUE(sameCents(stats[0].BALBF, 100.00));
    EXPECT_TRUE(sameCents(stats[0].CREDIT, 100.00));
    EXPECT_TRUE(sameCents(stats[0].BALANCE, 0));
    const auto tra = allRows<rec::TRANSACT>();
    ASSERT_EQ(tra.size(), 1u);
    EXPECT_EQ(tra[0].TYPE.str(), "Paid");
    EXPECT_EQ(tra[0].LOAN_TYPE.str(), "");
    // A payment stands in DEBIT just as a purchase does; TYPE is what tells the two apart.
    EXPECT_TRUE(sameCents(tra[0].DEBIT, 100.00));
    // The VAT contained in a gross amount at 15 percent: 100.00 * 15 / 115 = 13.04.
    EXPECT_TRUE(sameCents(tra[0].VAT_AMOUNT, 13.04));
    EXPECT_EQ(tra[0].VAT, 1);
    EXPECT_EQ(tra[0].REMARKS.str(), "Paid Hisense Distributors");
    // A payment writes the text "0" here, where an invoice leaves the receipt number blank.
    EXPECT_EQ(tra[0].RECEIPT_NO.str(), "0");
    EXPECT_EQ(tra[0].EXPENSE.str(), "");
}

TEST_F(SupplierDocuments, JournalPostsCreditThenDebitWithDistinctStamps) {
    // The 50.00 owed sits in the third figure. The credit clears it first, then the debit opens a
    // new 20.00 in the second figure, which gives the 2000 expected below.
    setAgeing(7, {0, 0, 5000, 0, 0, 0, 5000});
    ASSERT_TRUE(journal(31, 50.00, 20.00).ok());

    const auto stats = statement(7);
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0].INVNO.str(), "0");
    // Only the debit row carries the journal's number; the credit row keeps 0.
    EXPECT_EQ(stats[0].JNLNO, 0);
    EXPECT_TRUE(sameCents(stats[0].CREDIT, 50.00));
    // The two rows chain in posting order: 50.00 - 50.00 = 0, and the debit row starts from that 0
    // and ends at 20.00. Posting the debit first would change both balances brought forward.
    EXPECT_TRUE(sameCents(stats[0].BALBF, 50.00));
    EXPECT_TRUE(sameCents(stats[0].BALANCE, 0));
    EXPECT_EQ(stats[1].INVNO.str(), "0");
    EXPECT_EQ(stats[1].JNLNO, 31);
    EXPECT_TRUE(sameCents(stats[1].DEBIT, 20.00));
    EXPECT_TRUE(sameCents(stats[1].BALBF, 0));
    EXPECT_TRUE(sameCents(stats[1].BALANCE, 20.00));
    EXPECT_EQ(ageing(7), (AgeingCents{0, 2000, 0, 0, 0, 0, 2000}));

    const auto tra = allRows<rec::TRANSACT>();
    ASSERT_EQ(tra.size(), 2u);
    EXPECT_EQ(tra[0].TYPE.str(), "JNL");
    EXPECT_TRUE(sameCents(tra[0].DEBIT, 50.00));   // the credit side stands in DEBIT
    EXPECT_TRUE(sameCents(tra[0].CREDIT, 0));
    // VAT is taken out of each side on its own: 50.00 * 15 / 115 = 6.52 here and 20.00 * 15 / 115
    // = 2.61 on the other row.
    EXPECT_TRUE(sameCents(tra[0].VAT_AMOUNT, 6.52));
    EXPECT_TRUE(sameCents(tra[1].CREDIT, 20.00));  // the debit side in CREDIT
    EXPECT_TRUE(sameCents(tra[1].DEBIT, 0));
    EXPECT_TRUE(sameCents(tra[1].VAT_AMOUNT, 2.61));
    EXPECT_EQ(tra[1].REMARKS.str(), "JNL Hisense Distributors");
    // Both rows come from one journal, yet each needs a stamp of its own.
    EXPECT_NE(tra[0].ZUNIQUE.str(), tra[1].ZUNIQUE.str());
}

TEST_F(SupplierDocuments, JournalWithoutAmountsPostsNothing) {
    setAgeing(7, {0, 1000, 0, 0, 0, 0, 1000});
    ASSERT_TRUE(journal(32, 0, 0).ok());
    // The journal itself is kept even though neither side leads to a posting.
    EXPECT_EQ(countOf<rec::JNL_S>(), 1);
    EXPECT_EQ(countOf<rec::STATS>(), 0);
    EXPECT_EQ(countOf<rec::TRANSACT>(), 0);
    EXPECT_EQ(ageing(7), (AgeingCents{0, 1000, 0, 0, 0, 0, 1000}));
}

TEST_F(SupplierDocuments, VatRateZeroCarriesNoVat) {
    // GoogleTest builds a new fixture for every test, so this rate does not carry over to the
    // others.
    session.VAT_RATE = 0;
    ASSERT_TRUE(payment(115.00).ok());
    ASSERT_TRUE(journal(33, 10.00, 10.00).ok());
    for (const auto& t : allRows<rec::TRANSACT>()) {
        EXPECT_TRUE(sameCents(t.VAT_AMOUNT, 0)) << t.TYPE.str();
        EXPECT_EQ(t.VAT, 0) << t.TYPE.str();
    }
}

TEST_F(SupplierDocuments, FirstPostingsMakeTheAgeingRow) {
    // A payment and an invoice for suppliers that have no ageing row yet.
    ASSERT_TRUE(payment(40.00, 8).ok());
    // With no debt to settle, the payment makes the row and stands as a negative amount in the
    // second figure: the supplier owes 40.00.
    EXPECT_EQ(ageing(8), (AgeingCents{0, -4000, 0, 0, 0, 0, -4000}));
    ASSERT_TRUE(invoice("X-1", 60.00, 0, 9).ok());
    EXPECT_EQ(ageing(9), (AgeingCents{0, 6000, 0, 0, 0, 0, 6000}));
    EXPECT_EQ(allRows<rec::TRANSACT>()[1].VAT, 0);
}

TEST_F(SupplierDocuments, RefusedDocumentLeavesEveryFileUnchanged) {
    setAgeing(7, {});
    ASSERT_TRUE(invoice("HD-1001", 115.00, 15.00).ok());
    ASSERT_TRUE(journal(40, 5.00, 0).ok());
    // Taken after two accepted documents, so the comparison at the end covers files that already
    // hold rows.
    const auto counts = fileCounts();
    const auto owed = ageing(7);

    auto dupInvoice = invoice("HD-1001", 50.00, 0);
    EXPECT_EQ(dupInvoice.status.code, store::Err::DupKey);
    EXPECT_EQ(dupInvoice.status.key, "InvH_S:By_InvNo");
    // The amounts differ from the first journal 40; the number alone causes the refusal.
    auto dupJournal = journal(40, 0, 9.00);
    EXPECT_EQ(dupJournal.status.code, store::Err::DupKey);
    // 0.004 comes to zero in whole cents and is refused like a negative payment. A negative
    // invoice, by contrast, is accepted, as the random run below shows.
    EXPECT_EQ(payment(0.004).status.code, store::Err::System);
    EXPECT_EQ(payment(-10.00).status.code, store::Err::System);

    EXPECT_EQ(fileCounts(), counts);
    EXPECT_EQ(ageing(7), owed);
}

TEST_F(SupplierDocuments, FailedStatementWriteRollsTheDocumentBack) {
    setAgeing(7, {0, 0, 0, 10000, 0, 0, 10000});
    // The statement file, made again with a unique supplier key that the supplier's
    // existing row already fills: the next statement row for it cannot be written.
    auto def = rec::STATS::def();
    // With BY_CODE unique, the statement file can hold one row for each supplier.
    def.keys[static_cast<std::size_t>(rec::STATS::Key::BY_CODE)].unique = true;
    ASSERT_TRUE(db->removeFileIfPresent("STATS"));
    ASSERT_TRUE(db->backend().createTable(def, "STATS"));
    {
        store::File<rec::STATS> s(*db);
        s.clear();
        // This row takes the only place for supplier 7, and its 100.00 agrees with the ageing set
        // above.
        s.rec.CODE = 7;
        s.rec.BALANCE = 100.00;
        ASSERT_TRUE(s.add());
    }
    const auto counts = fileCounts();

    auto paid = payment(60.00);
    EXPECT_FALSE(paid.ok());
    // The result names the step that failed, and the counts and ageing below show that the
    // document and its other postings went with it.
    EXPECT_EQ(paid.updateError, kStatementNotUpdated);
    auto bought = invoice("HD-2001", 30.00, 0);
    EXPECT_FALSE(bought.ok());
    EXPECT_EQ(bought.updateError, kStatementNotUpdated);

    EXPECT_EQ(fileCounts(), counts);
    EXPECT_EQ(ageing(7), (AgeingCents{0, 0, 0, 10000, 0, 0, 10000}));
}

TEST_F(SupplierDocuments, TwoStationsPostingForOneSupplierLoseNothing) {
    setAgeing(7, {});
    auto other = otherStation();
    ASSERT_TRUE(invoice("A-1", 100.00, 0).ok());
    ASSERT_TRUE(invoice("B-1", 50.00, 0, 7, other.get()).ok());
    ASSERT_TRUE(payment(30.00).ok());
    ASSERT_TRUE(payment(20.00, 7, other.get()).ok());

    // 100.00 + 50.00 - 30.00 - 20.00 leaves 100.00. A station that worked from an old copy of the
    // ageing row would overwrite the other's amount.
    EXPECT_EQ(ageing(7), (AgeingCents{0, 10000, 0, 0, 0, 0, 10000}));
    const auto stats = statement(7);
    ASSERT_EQ(stats.size(), 4u);
    // The balances run 100.00, 150.00, 120.00, 100.00, so a row written from a stale balance
    // breaks the chain.
    std::int64_t before = 0;
    for (const auto& s : stats) {
        EXPECT_EQ(cents(s.BALBF), before);
        before = cents(s.BALANCE);
    }
    EXPECT_EQ(before, 10000);
}

// After any run of documents, the ageing total equals the sum of its parts and the last
// statement balance, and every statement row starts where the one before ended.
TEST_F(SupplierDocuments, BalanceIsTheLedgerOverRandomDocuments) {
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may give other numbers with another one.
    std::mt19937 rng(20261214);
    // Amounts run from 0.01 to 500.00 after the division by 100, so no payment is refused for
    // being zero.
    std::uniform_int_distribution<int> kind(0, 3), amount(1, 50000), supplier(1, 3);
    int invoiceNo = 0, journalNo = 0;
    for (int i = 0; i < 120; ++i) {
        const std::int32_t code = supplier(rng);
        const double value = amount(rng) / 100.0;
        PostingResult r;
        switch (kind(rng)) {
        case 0: r = invoice("R-" + std::to_string(++invoiceNo), value, 0, code); break;
        case 1: r = invoice("R-" + std::to_string(++invoiceNo), -value / 4, 0, code); break;
        case 2: r = payment(value, code); break;
        // The credit is dropped when i divides by 3 and the debit when it divides by 2: i = 1 has
        // both, 2 only a credit, 3 only a debit, and 6 neither, which posts nothing.
        default: r = journal(++journalNo, i % 3 ? value : 0, i % 2 ? value / 3 : 0, code); break;
        }
        ASSERT_TRUE(r.ok()) << i;
    }
    for (std::int32_t code = 1; code <= 3; ++code) {
        const AgeingCents a = ageing(code);
        EXPECT_EQ(a.total, a.sum()) << code;
        const auto stats = statement(code);
        // Without a row the loop below would check nothing for this supplier.
        ASSERT_FALSE(stats.empty());
        std::int64_t before = 0;
        for (const auto& s : stats) {
            EXPECT_EQ(cents(s.BALBF), before) << code;
            // Compared in whole cents, because value / 3 and value / 4 often have no exact cent
            // amount.
            EXPECT_EQ(cents(s.BALANCE), cents(s.BALBF) + cents(s.DEBIT) - cents(s.CREDIT)) << code;
            before = cents(s.BALANCE);
        }
        EXPECT_EQ(before, a.total) << code;
    }
}

TEST_F(SupplierDocuments, NewSupplierCodeNeverReusesOldRows) {
    store::File<rec::SUPPLIER> s(*db);
    s.clear();
    s.rec.NAME = "Defy Appliances";
    ASSERT_TRUE(addSupplier(*db, s));
    EXPECT_EQ(s.rec.CODE, 1);
    EXPECT_EQ(ageing(1), AgeingCents{});

    // Supplier 1 deleted, its ageing row left; an older ageing row with code 5 too.
    ASSERT_TRUE(s.del());
    setAgeing(5, {0, 100, 0, 0, 0, 0, 100});
    s.clear();
    s.rec.NAME = "Russell Hobbs";
    ASSERT_TRUE(addSupplier(*db, s));
    // No supplier is left, but the highest code in the ageing file is 5, so the next is 6.
    // Counting from the supplier file alone would give 1 again and hand the new supplier an old
    // ageing row.
    EXPECT_EQ(s.rec.CODE, 6);
    // The rows of codes 1, 5 and 6: adding a supplier also makes its ageing row.
    EXPECT_EQ(countOf<rec::AGES_S>(), 3);
}

}  // namespace
}  // namespace tova::stock::testing
