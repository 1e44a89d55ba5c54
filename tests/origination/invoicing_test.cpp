// Client invoicing: a line's stock moves, the Print Invoice posting and its copy, and the
// invoice copy's figures, on a branch "001" with a bed, a table and a unit of another branch.

#include <gtest/gtest.h>

#include <string>

#include "dictionary/money.h"
#include "origination/invoice_print.h"
#include "origination/invoicing.h"
#include "origination/loan_store_fixture.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "support/fault_backend.h"

namespace tova::origination {
namespace {

// Fixture with an empty invoice INV1 and three units: two that branch "001" may sell, and one of
// branch "002" that it may not. The helpers read the store again on each call, so the checks see
// what was written and not a buffer left from an earlier step.
class Invoicing : public testing::LoanStoreTest {
protected:
    void SetUp() override {
        LoanStoreTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(addBranchConfig());
        ASSERT_NO_FATAL_FAILURE(addBranch("001", "Branch One"));
        addStockUnit("BED1", "Bed", 500, "001", "Branch One");
        addStockUnit("TBL2", "Table", 300, "001", "Branch One");
        addStockUnit("TV3", "Television", 900, "002", "Branch Two");
        addHeader("INV1");
    }

    void addHeader(const std::string& invoiceNo) {
        store::File<rec::INVH_C> h(*db);
        h.clear();
        h.rec.INVNO = invoiceNo;
        h.rec.CLIENT_ID = session.CLIENT_ID;
        h.rec.DATE = testing::ymd(2025, 3, 10);
        ASSERT_TRUE(h.add());
    }
    // Adds a line through the save the line form uses; false when its unit was refused.
    bool addLine(const std::string& invoiceNo, const std::string& code, double sell) {
        store::File<rec::INVD_C> line(*db);
        line.clear();
        line.rec.INVNO = invoiceNo;
        line.rec.STOCK_CODE = code;
        rec::STOCK found;
        bool any = false;
        // The lookup only fills in the description. A unit that is not found still goes on to the
        // save, so it is the save's own refusal that the tests see.
        if (findAvailableUnit(*db, "001", code, "", found, any) && any) line.rec.DESCRIP = found.DESCRIP.view();
        line.rec.QTY = 1;
        line.rec.SELL = sell;
        line.rec.VAT = lineVat(sell, 15);
        bool unavailable = false;
        auto st = saveInvoiceLine(*db, session, line, true, "", unavailable);
        // In these tests an unavailable unit is the only accepted reason for a failed save; a
        // store error fails the check and shows its text.
        EXPECT_EQ(bool(st), !unavailable) << st.text;
        return st.ok();
    }
    rec::STOCK unit(const std::string& code) {
        store::File<rec::STOCK> stock(*db);
        stock.clear();
        stock.rec.STOCKCODE = code;
        EXPECT_TRUE(stock.get(rec::STOCK::Key::BY_STOCKCODE));
        return stock.rec;
    }
    rec::INVH_C header(const std::string& invoiceNo) {
        store::File<rec::INVH_C> h(*db);
        h.clear();
        h.rec.INVNO = invoiceNo;
        EXPECT_TRUE(h.get(rec::INVH_C::Key::BY_INVNO));
        return h.rec;
    }
    void expectUnit(const std::string& code, const std::string& branch, const std::string& name) {
        const auto u = unit(code);
        EXPECT_EQ(u.BRANCH.str(), branch) << code;
        EXPECT_EQ(u.SHNAME.str(), name) << code;
    }
};

TEST(InvoiceLineVat, IsTheShareOfTheInclusivePrice) {
    // The price includes VAT, so the share is sell x rate / (100 + rate): 114 x 14 / 114 = 14.00,
    // and 114 x 15 / 115 = 14.87.
    struct Case {
        double sell, rate, vat;
    } cases[] = {{114.00, 14, 14.00}, {114.00, 15, 14.87}, {500.00, 15, 65.22}, {0, 15, 0}};
    for (const auto& c : cases) EXPECT_EQ(cents(lineVat(c.sell, c.rate)), cents(c.vat)) << c.sell << " at " << c.rate;
}

TEST_F(Invoicing, ALineTakesOnlyAUnitOfTheBranchesStockAndMovesItWithTheLine) {
    ASSERT_TRUE(addLine("INV1", "BED1", 500));
    // Branch "000" with the name "Sold" means on an invoice but not yet printed. Printing later
    // blanks the branch.
    expectUnit("BED1", "000", "Sold");
    auto history = allRows<rec::STKHIS>();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].BRANCH.str(), "");
    // A movement written by a line's save carries the invoice number here. Those written by
    // printing carry the client's number and have "Sold" as their branch.
    EXPECT_EQ(history[0].SHNAME.str(), "INV1");
    EXPECT_EQ(history[0].REMARKS.str(), "Sold");
    EXPECT_EQ(history[0].DATE, session.today());

    // Another branch's unit and a unit already on an invoice are refused; nothing is written.
    addHeader("INV2");
    // Three refusals: a unit of another branch, a unit that INV1 already holds, and a code not in
    // stock. The counts below show that none of them left a line or a movement.
    EXPECT_FALSE(addLine("INV2", "TV3", 900));
    EXPECT_FALSE(addLine("INV2", "BED1", 500));
    EXPECT_FALSE(addLine("INV2", "NOSUCH", 10));
    EXPECT_EQ(allRows<rec::INVD_C>().size(), 1u);
    EXPECT_EQ(allRows<rec::STKHIS>().size(), 1u);
    expectUnit("TV3", "002", "Branch Two");

    // The saved line keeps its own unit; a second save adds a second movement; changing the
    // code returns the old unit to the branch.
    store::File<rec::INVD_C> line(*db);
    line.clear();
    line.rec.INVNO = "INV1";
    ASSERT_TRUE(line.get(rec::INVD_C::Key::BY_INVNO));
    // Starts as true, so the check below proves that the save sets it back to false.
    bool unavailable = true;
    // BED1 is no longer in the branch's stock, yet the save accepts it because the line's earlier
    // code, the fifth argument, is the same.
    ASSERT_TRUE(saveInvoiceLine(*db, session, line, false, "BED1", unavailable));
    EXPECT_FALSE(unavailable);
    EXPECT_EQ(allRows<rec::STKHIS>().size(), 2u);
    expectUnit("BED1", "000", "Sold");
    line.rec.STOCK_CODE = "TBL2";
    // The earlier code now differs from the line's, so one save gives BED1 back to the branch and
    // takes TBL2.
    ASSERT_TRUE(saveInvoiceLine(*db, session, line, false, "BED1", unavailable));
    expectUnit("BED1", "001", "Branch One");
    expectUnit("TBL2", "000", "Sold");

    // Deleting the line returns its unit with the branch's short name.
    ASSERT_TRUE(line.get(rec::INVD_C::Key::BY_INVNO));
    ASSERT_TRUE(deleteInvoiceLine(*db, line));
    expectUnit("TBL2", "001", "Branch One");
    EXPECT_TRUE(allRows<rec::INVD_C>().empty());
}

TEST_F(Invoicing, AFailedLineSaveLeavesTheUnitInStock) {
    auto& faults = test::injectFaults(*db);
    // The movement row goes in, the line does not.
    faults.failAt(test::FaultBackend::Op::Insert, 2, test::FaultBackend::Fault::DiskFull);
    store::File<rec::INVD_C> line(*db);
    line.clear();
    line.rec.INVNO = "INV1";
    line.rec.STOCK_CODE = "BED1";
    bool unavailable = false;
    EXPECT_FALSE(saveInvoiceLine(*db, session, line, true, "", unavailable));
    EXPECT_TRUE(faults.fired());
    faults.clear();
    expectUnit("BED1", "001", "Branch One");
    // The first insert had succeeded, so an empty history shows the movement was undone together
    // with the line.
    EXPECT_TRUE(allRows<rec::STKHIS>().empty());
    EXPECT_TRUE(allRows<rec::INVD_C>().empty());
}

TEST_F(Invoicing, PrintInvoicePostsTheSaleOnceAndLocksTheInvoice) {
    ASSERT_TRUE(addLine("INV1", "BED1", 500));
    ASSERT_TRUE(addLine("INV1", "TBL2", 300));
    ScriptedPrompter prompter;
    EXPECT_TRUE(postInvoicePrint(*db, session, prompter, "INV1").isDoneWith(InvoicePosting::Posted));
    EXPECT_TRUE(prompter.shown.empty());
    // The descriptions are joined in line order; the session keeps them for the sale that follows.
    EXPECT_EQ(session.SALES_DESCRIP, "Bed, Table");
    EXPECT_EQ(session.INVOICE_NO, "INV1");

    const auto h = header("INV1");
    EXPECT_EQ(h.PRINTED, 1);
    EXPECT_EQ(cents(h.INV_TOT), 80000);
    // 65.22 for the bed + 39.13 for the table = 104.35.
    EXPECT_EQ(cents(h.INV_VAT), 10435);
    expectUnit("BED1", "", "Sold");
    expectUnit("TBL2", "", "Sold");
    int soldRows = 0;
    // Picks the movements written by printing. Those from the two line saves have a blank branch
    // and are passed over.
    for (const auto& r : allRows<rec::STKHIS>())
        if (r.BRANCH == "Sold") {
            ++soldRows;
            EXPECT_EQ(r.SHNAME.str(), session.CLIENT_ID);
            EXPECT_EQ(r.DATE, testing::ymd(2025, 3, 10));
        }
    EXPECT_EQ(soldRows, 2);
    const auto rows = allRows<rec::TRANSACT>();
    ASSERT_EQ(rows.size(), 1u);
    const auto& t = rows[0];
    EXPECT_EQ(t.TYPE.str(), "Sales");
    EXPECT_EQ(t.LOAN_NO, 0);
    EXPECT_EQ(t.LOAN_TYPE.str(), "Short Term");
    EXPECT_EQ(cents(t.CREDIT), 80000);
    EXPECT_EQ(cents(t.DEBIT), 0);
    EXPECT_EQ(cents(t.VAT_AMOUNT), 10435);
    // A flag that the row carries VAT; the amount is in VAT_AMOUNT. An invoice without any leaves
    // it at 0.
    EXPECT_EQ(t.VAT, 1);
    EXPECT_EQ(t.EXPENSE.str(), "Sales " + session.CLIENT_ID);
    EXPECT_EQ(t.REMARKS.str(), "Inv No INV1");
    EXPECT_EQ(t.ZDATE, testing::ymd(2025, 3, 10));
    EXPECT_EQ(t.BRANCH_ID.str(), "0010");
    EXPECT_EQ(t.X_ID.str(), "branchcler");
    EXPECT_FALSE(t.ZUNIQUE.blank());

    // A second press prints a copy and posts nothing.
    session.SALES_DESCRIP.clear();
    // The printed mark from the first press decides this: the outcome is Copy, and neither a sale
    // nor a movement is added.
    EXPECT_TRUE(postInvoicePrint(*db, session, prompter, "INV1").isDoneWith(InvoicePosting::Copy));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Invoice Copy");
    EXPECT_EQ(prompter.last().text, "Printing copy of Invoice");
    EXPECT_EQ(allRows<rec::TRANSACT>().size(), 1u);
    // Two movements from saving the lines and two from the first print.
    EXPECT_EQ(allRows<rec::STKHIS>().size(), 4u);
}

TEST_F(Invoicing, PrintInvoiceOfAnEmptyInvoicePostsACreditOfNothing) {
    ScriptedPrompter prompter;
    // An invoice without lines is still posted and locked, with a sale of 0.00.
    EXPECT_TRUE(postInvoicePrint(*db, session, prompter, "INV1").isDoneWith(InvoicePosting::Posted));
    EXPECT_EQ(header("INV1").PRINTED, 1);
    const auto rows = allRows<rec::TRANSACT>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(cents(rows[0].CREDIT), 0);
    EXPECT_EQ(rows[0].VAT, 0);
    // An unknown number is an outcome of its own and not a failure.
    EXPECT_TRUE(postInvoicePrint(*db, session, prompter, "NOSUCH").isDoneWith(InvoicePosting::NotFound));
}

TEST_F(Invoicing, AFailedPrintPostingLeavesEveryFileAsItWas) {
    ASSERT_TRUE(addLine("INV1", "BED1", 500));
    auto& faults = test::injectFaults(*db);
    // With a single line, the first insert is the bed's movement and the second is the sale.
    // Another line on the invoice would shift the count.
    faults.failAt(test::FaultBackend::Op::Insert, 2, test::FaultBackend::Fault::DiskFull);  // the "Sales" row
    ScriptedPrompter prompter;
    EXPECT_TRUE(postInvoicePrint(*db, session, prompter, "INV1").isFailed());
    EXPECT_EQ(faults.firedOn(), "TRANSACT");
    faults.clear();
    EXPECT_FALSE(prompter.shown.empty()) << "the failure is reported";
    EXPECT_EQ(header("INV1").PRINTED, 0);
    // Back to the state the line's save left, not to the branch: the bed is still on the invoice.
    expectUnit("BED1", "000", "Sold");
    EXPECT_TRUE(allRows<rec::TRANSACT>().empty());
    // The one row left is from adding the line; the movement written before the fault was undone.
    EXPECT_EQ(allRows<rec::STKHIS>().size(), 1u);
    // Pressed again, it posts.
    EXPECT_TRUE(postInvoicePrint(*db, session, prompter, "INV1").isDoneWith(InvoicePosting::Posted));
}

TEST_F(Invoicing, TheInvoiceCopyShowsPricesWithoutVatAndWhatIsDue) {
    store::File<rec::INVH_C> h(*db);
    h.clear();
    h.rec.INVNO = "INV1";
    ASSERT_TRUE(h.get(rec::INVH_C::Key::BY_INVNO));
    h.rec.LAYBYE = 50;
    h.rec.DEPOSIT = 100;
    h.rec.HANDFEE = 30;
    ASSERT_TRUE(h.put());
    ASSERT_TRUE(addLine("INV1", "BED1", 386));
    ASSERT_TRUE(addLine("INV1", "TBL2", 114));
    {
        // A line's own VAT is printed as stored.
        store::File<rec::INVD_C> l(*db);
        l.clear();
        l.rec.INVNO = "INV1";
        // set() starts at the first INV1 line and next() walks on in invoice order, so the loop
        // ends at the first line of another invoice.
        ASSERT_TRUE(l.set(rec::INVD_C::Key::BY_INVNO));
        while (l.next() && l.rec.INVNO == "INV1")
            if (l.rec.STOCK_CODE == "TBL2") {
                // The save had stored 114 x 15 / 115 = 14.87. With 14.00 in its place the copy
                // must show 114.00 - 14.00 = 100.00 before VAT; working the VAT out again would
                // give 99.13.
                l.rec.VAT = 14;
                ASSERT_TRUE(l.put());
            }
    }
    // Print_Invoice takes no number and prints the invoice named in the session.
    session.INVOICE_NO = "INV1";
    report::RecordingReportOutput output;
    Print_Invoice(*db, session, output);
    ASSERT_EQ(output.previewed.size(), 1u);
    std::string all;
    for (const auto& p : output.previewed[0].pages) all += report::pageText(p) + "\n";
    // The amount due is 386 + 114 = 500.00, less lay-by and deposit 50 + 100 = 150.00, plus the
    // handling fee of 30.00, which makes 380.00.
    for (const char* text : {"TBL2", "Table", "R 100.00", "R 14.00", "R 114.00", "Totals", "R 500.00",
                             "Minus LayBye + Deposit", "R 150.00", "Plus Handling Fee", "R 30.00", "Total Due",
                             "R 380.00", "INVOICE No INV1", "Stock Code", "Excl Price", "Incl Price"})
        EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
}

}  // namespace
}  // namespace tova::origination
