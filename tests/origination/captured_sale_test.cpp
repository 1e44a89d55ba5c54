// Capture of existing sales: the worked capture and every row it writes, the instalment
// dates, OK's checks, a change (rewrite, rebuild and its refusals), the outstanding-balance
// capture, and failed writes that must leave every file as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dictionary/money.h"
#include "origination/captured_sale.h"
#include "origination/loan_store_fixture.h"
#include "origination/outstanding_balance.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"
#include "support/store_snapshot.h"

namespace tova::origination {
namespace {

using testing::ymd;

// Runs the capture, change and outstanding-balance code against a test store, then reads the
// written rows back by client and sale number and compares money in whole cents. A typical test
// fills a record and its typed entries with worked(), saves them through capture(), and for a
// change loads them again with reopen(), which also returns the opening values that the next save
// is given. The record travels in one QLOANS handle shared by these helpers, so each of them
// overwrites what the previous one left there. Refusals and failed writes are judged by the
// prompts recorded and by store snapshots taken before and after.
class CapturedSaleTest : public testing::LoanStoreTest {
protected:
    // The base SetUp has to run first because the branch set-up and the handle both need the store
    // and session it provides. A fatal assertion inside addBranchConfig returns only from that
    // helper, so the wrapper is what stops SetUp here as well.
    void SetUp() override {
        LoanStoreTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(addBranchConfig());
        handle = std::make_unique<store::File<rec::QLOANS>>(*db);
    }

    // The worked sale: price 1150.00 with VAT, deposit 100.00, fees 115.00 and 57.50 with VAT,
    // optional insurance 23.00, term 3, interest 200.00, insurance 90.00, instalments 400.00
    // and 410.00 from 31/01/2025.
    void worked(rec::QLOANS& q, CapturedEntries& e) {
        primeCapturedSale(q, session, "0010");
        q.INVNO = "P-1187";
        q.LOAN_DATE = ymd(2025, 1, 6);
        q.LOAN_NO = 3;
        q.PURCHASE = 1150;
        q.DEPOSIT = 100;
        q.WRITEOFF_AMOUNT = 3;
        q.INTEREST_RATE = 25;
        q.INTEREST_AMOUNT = 200;
        q.INSURANCE_AMOUNT = 90;
        q.INT1602 = 12.34;
        q.INS1602 = 5;
        q.REMTERM = 3;
        q.SALES_DESCRIP = "Bed";
        // Emptying the entries first lets one CapturedEntries be filled repeatedly, with nothing
        // typed for an earlier sale carried over.
        e = {};
        e.INIT_FEE = 115;
        e.HAND_FEE = 57.5;
        e.OPT_INS = 23;
        e.FIRST_REPAY_AMT = 400;
        e.LAST_REPAY_AMT = 410;
        e.FIRST_REPAY_DATE = ymd(2025, 1, 31);
        // Runs last because it derives the stored figures from the values above. At 15 percent VAT
        // the price gives 1150 / 1.15 = 1000.00, less the 100.00 deposit = 900.00 granted; the
        // fees become 100.00 and 50.00, and their VAT is 15 percent of 150.00 = 22.50. The empty
        // opening means there are no stored fees to compare with, so both fees are taken as typed
        // with VAT.
        recalculateCapturedSale(q, e, CapturedOpening{}, 15);
    }

    store::Status capture(const rec::QLOANS& q, const CapturedEntries& e, ScriptedPrompter& prompter,
                          const CapturedOpening* opening = nullptr) {
        // The save works on the handle's record, so the sale is copied there first and the
        // caller's q stays as it was. A null opening saves a new sale; a change passes the opening
        // that reopen() filled.
        sale().rec = q;
        return saveCapturedSale(*db, session, prompter, sale(), e, opening);
    }

    // Opens the stored sale for a change as the form does.
    rec::QLOANS reopen(CapturedEntries& e, CapturedOpening& o) {
        // The key is client, sale number and loan type, so all three are set on a cleared record
        // before the read. The checks are EXPECT rather than ASSERT because an ASSERT can only be
        // used in a function returning void, and this one returns the record.
        sale().clear();
        sale().rec.CLIENT_ID = session.CLIENT_ID;
        sale().rec.LOAN_NO = 3;
        sale().rec.LOAN_TYPE = "Short Term";
        EXPECT_TRUE(sale().get(rec::QLOANS::Key::BY_CLIENT));
        EXPECT_TRUE(readCapturedEntries(*db, sale().rec, e, o));
        return sale().rec;
    }

    void addTransaction(const char* type, const char* status, double credit) {
        store::File<rec::TRANSACT> t(*db);
        t.clear();
        t.rec.CLIENT_ID = session.CLIENT_ID;
        t.rec.LOAN_NO = 3;
        t.rec.LOAN_TYPE = "Short Term";
        t.rec.ZDATE = ymd(2025, 2, 2);
        t.rec.TYPE = type;
        t.rec.STATUS = status;
        t.rec.CREDIT = credit;
        t.rec.BRANCH_ID = "0010";
        // The stamp is built from type and status, for example "9PaymentDEL", so a deleted and a
        // live payment get different stamps. Two calls with the same type and status would produce
        // the same one.
        t.rec.ZUNIQUE = std::string("9") + type + status;
        ASSERT_TRUE(t.add());
    }

    void addCharge() {
        store::File<rec::CSTAT> c(*db);
        c.clear();
        c.rec.CLIENT_ID = session.CLIENT_ID;
        c.rec.LOAN_NO = 3;
        c.rec.LOAN_TYPE = "Short Term";
        // Any date other than 16/02/2009, the date of the capture's own opening rows, marks this
        // charge as posted later. removePostings relies on the same difference to tell the two
        // apart.
        c.rec.ZDATE = ymd(2025, 2, 16);
        c.rec.TYPE = "Int";
        c.rec.DEBIT = 9.5;
        ASSERT_TRUE(c.add());
    }

    // Takes away what was posted to sale 3 after its capture.
    void removePostings() {
        // Row ids are collected in a first pass and the rows deleted in a second, so that no row
        // is removed from under the cursor that next() is moving. Each row is fetched again by its
        // id because del() acts on the handle's current row.
        auto sweep = [](auto& f, auto posted) {
            ASSERT_TRUE(f.setFileOrder());
            std::vector<std::int64_t> ids;
            while (f.next())
                if (posted(f.rec)) ids.push_back(f.rowId());
            for (auto id : ids) ASSERT_TRUE(f.reget(id) && f.del());
        };
        store::File<rec::TRANSACT> t(*db);
        // The capture's own ledger row has type "Loan" and must survive, as must its opening
        // charges, kept below by their date. What remains is the sale exactly as it was captured.
        sweep(t, [](const rec::TRANSACT& r) { return r.TYPE != "Loan"; });
        store::File<rec::CSTAT> c(*db);
        sweep(c, [](const rec::CSTAT& r) { return r.ZDATE != ymd(2009, 2, 16); });
    }

    void TearDown() override {
        // The handle was opened on the base fixture's store, so it is released before the base
        // TearDown runs.
        handle.reset();
        LoanStoreTest::TearDown();
    }

    // Held by pointer because it can only be built once the base SetUp has provided the store,
    // which is after the fixture's constructor has run.
    std::unique_ptr<store::File<rec::QLOANS>> handle;
    store::File<rec::QLOANS>& sale() { return *handle; }
};

// Works for the three schedule files because it only uses columns they have in common. The trace
// names the file in a failure, since the same line checks all of them.
template <class R>
void expectWorkedRows(const std::vector<R>& rows, const char* file) {
    SCOPED_TRACE(file);
    ASSERT_EQ(rows.size(), 3u);
    const DayNumber dates[] = {ymd(2025, 1, 31), ymd(2025, 2, 28), ymd(2025, 3, 31)};
    // Totals are split evenly to the cent and the last row takes what rounding leaves: 200.00 over
    // 3 gives 66.67 + 66.67 + 66.66, and 23.00 gives 7.67 + 7.67 + 7.66. Rounding the last row
    // like the others would make the interest 200.01.
    const double amount[] = {400, 400, 410}, interest[] = {66.67, 66.67, 66.66}, optIns[] = {7.67, 7.67, 7.66};
    for (int i = 0; i < 3; ++i) {
        const R& r = rows[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(r.ZDATE, dates[i]);
        // AMOUNT comes from the typed instalments, while the other columns are shares of the
        // sale's totals, so a row's parts need not add up to it. In the first row they come to
        // 300.00 + 66.67 + 7.67 + 30.00 + 172.50 = 576.84 against an AMOUNT of 400.00.
        EXPECT_EQ(cents(r.AMOUNT), cents(amount[i]));
        EXPECT_EQ(cents(r.INT_AMOUNT), cents(interest[i]));
        EXPECT_EQ(cents(r.OPT_INS), cents(optIns[i]));
        EXPECT_EQ(cents(r.INSURANCE), 3000);
        EXPECT_EQ(cents(r.CAPITAL), 30000);
        // The one-off fees and their VAT are collected with the first instalment only.
        EXPECT_EQ(cents(r.INIT_FEE), i == 0 ? 10000 : 0);
        EXPECT_EQ(cents(r.HAND_FEE), i == 0 ? 5000 : 0);
        EXPECT_EQ(cents(r.VAT), i == 0 ? 2250 : 0);
        EXPECT_EQ(cents(r.RECEIVED), 0);
        EXPECT_EQ(r.BRANCH_ID, "0010");
        // Stamps are compared as numbers and must run on without a gap from the first row of the
        // file, in instalment order.
        EXPECT_EQ(std::stoll(r.ZUNIQUE.str()), std::stoll(rows[0].ZUNIQUE.str()) + i);
    }
}

TEST_F(CapturedSaleTest, TheWorkedCaptureGivesTheSaleEveryRowOfAnIssuedSale) {
    rec::QLOANS q;
    CapturedEntries e;
    worked(q, e);
    EXPECT_EQ(cents(q.LOAN_GRANTED), 90000) << "price without VAT less deposit";
    EXPECT_EQ(cents(q.INIT_FEE), 10000);
    EXPECT_EQ(cents(q.HAND_FEE), 5000);
    EXPECT_EQ(cents(q.OPT_INS), 2300) << "optional insurance is stored as typed, outside the VAT base";
    EXPECT_EQ(cents(q.VAT), 2250);

    ScriptedPrompter prompter;
    // The checks must run before the capture: afterwards sale number 3 would be taken and they
    // would refuse it.
    EXPECT_EQ(checkCapturedSale(*db, q, e, true, prompter), CapturedField::None);
    ASSERT_TRUE(capture(q, e, prompter));
    EXPECT_TRUE(prompter.shown.empty());

    const auto client = session.CLIENT_ID;
    const auto orig = rowsOf<rec::ORIGSCED>(rec::ORIGSCED::Key::BY_CLIENT, client, 3);
    expectWorkedRows(orig, "ORIGSCED");
    expectWorkedRows(rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, client, 3), "QSCHED");
    const auto live = rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, client, 3);
    expectWorkedRows(live, "SCHEDULE");
    // expectWorkedRows has already shown that stamps rise by one within a file, so comparing the
    // first rows settles the other two as well.
    EXPECT_EQ(live[0].ZUNIQUE, orig[0].ZUNIQUE) << "row i carries one stamp in the three files";

    // at(0) throws when no row was found, so a missing row fails the test instead of reading past
    // an empty vector.
    const auto saved = rowsOf<rec::QLOANS>(rec::QLOANS::Key::BY_CLIENT, client, 3).at(0);
    EXPECT_TRUE(isCapturedSale(saved));
    EXPECT_EQ(saved.REPAY_DATE, ymd(2025, 1, 31));
    EXPECT_EQ(saved.X_ID, "branchcler");
    EXPECT_EQ(saved.X_DATE, ymd(2025, 3, 10));
    EXPECT_EQ(saved.INTCALCDATE, ymd(2025, 1, 6)) << "interest is reckoned from the sale, not from 2009";
    EXPECT_EQ(cents(saved.INTCALC), 0);

    const auto loan = rowsOf<rec::LOANS>(rec::LOANS::Key::BY_CLIENT, client, 3).at(0);
    EXPECT_EQ(cents(loan.LOAN_GRANTED), 90000);
    EXPECT_EQ(loan.WRITEOFF_AMOUNT, 3);
    EXPECT_EQ(loan.GRANTED, 1);
    EXPECT_EQ(cents(loan.INT1602), 1234);
    EXPECT_EQ(cents(loan.INTCALC) + cents(loan.INSCALC) + cents(loan.OPTINSCALC), 0)
        << "the opening balances are not counted a second time as charges since the cut-over";
    EXPECT_EQ(loan.REMTERM, 3);
    EXPECT_EQ(loan.REPAY_DATE, ymd(2025, 1, 31));
    EXPECT_EQ(rowsOf<rec::ORIGLOAN>(rec::ORIGLOAN::Key::BY_CLIENT, client, 3).size(), 1u);

    const auto charges = rowsOf<rec::CSTAT>(rec::CSTAT::Key::BY_CLIENT, client, 3);
    ASSERT_EQ(charges.size(), 2u) << "no \"Opt Ins\" row without an opening balance";
    // The opening interest row has type "Interest", unlike the "Int" that addCharge posts for an
    // interest run, so the two can be told apart by type as well as by date.
    EXPECT_EQ(charges[0].TYPE, "Interest");
    EXPECT_EQ(cents(charges[0].DEBIT), 1234);
    EXPECT_EQ(charges[1].TYPE, "Insure");
    EXPECT_EQ(cents(charges[1].DEBIT), 500);
    for (const auto& c : charges) EXPECT_EQ(c.ZDATE, ymd(2009, 2, 16));
    EXPECT_EQ(std::stoll(charges[1].ZUNIQUE.str()), std::stoll(charges[0].ZUNIQUE.str()) + 1);

    const auto ledger = rowsOf<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT, client, 3);
    ASSERT_EQ(ledger.size(), 1u);
    const auto& t = ledger[0];
    EXPECT_EQ(t.TYPE, "Loan");
    EXPECT_EQ(t.REMARKS, "Existing");
    EXPECT_EQ(t.ZDATE, ymd(2025, 1, 6));
    EXPECT_EQ(t.ACCOUNT, "Petty Cash");
    EXPECT_EQ(t.SOURCE, "Cash");
    // DEBIT holds only the 900.00 granted; interest, insurance, optional insurance and VAT each
    // stand in their own column. VAT_AMOUNT is the money, while VAT further down is a flag.
    EXPECT_EQ(cents(t.DEBIT), 90000);
    EXPECT_EQ(cents(t.FINANCE), 20000);
    EXPECT_EQ(cents(t.INSURANCE), 9000);
    EXPECT_EQ(cents(t.OPT_INS), 2300);
    EXPECT_EQ(cents(t.VAT_AMOUNT), 2250);
    EXPECT_EQ(t.VAT, 1);
}

TEST_F(CapturedSaleTest, AnOpeningOptionalInsuranceBalanceGetsItsRow) {
    rec::QLOANS q;
    CapturedEntries e;
    worked(q, e);
    // Set after worked() has recalculated, as an opening balance takes no part in the derived
    // figures. A non-zero value is what adds the third charge row, after interest and insurance.
    q.OPTINS1602 = 3.5;
    ScriptedPrompter prompter;
    ASSERT_TRUE(capture(q, e, prompter));
    const auto charges = rowsOf<rec::CSTAT>(rec::CSTAT::Key::BY_CLIENT, session.CLIENT_ID, 3);
    ASSERT_EQ(charges.size(), 3u);
    EXPECT_EQ(charges[2].TYPE, "Opt Ins");
    EXPECT_EQ(cents(charges[2].DEBIT), 350);
}

// Each date is worked out from the day first typed and then moved back to a working day, never
// from the previous adjusted date. For 22/03/2025, a Saturday after a Friday holiday, the first
// instalment falls on 20/03, yet the second is 22/04 and not 20/04.
TEST_F(CapturedSaleTest, InstalmentDatesFollowTheCalendarAndWorkingDays) {
    struct Case {
        const char* name;
        DayNumber first;
        int term;
        std::vector<DayNumber> dates;
    } cases[] = {
        {"the 28th stays the 28th in a leap year", ymd(2028, 1, 28), 4,
         {ymd(2028, 1, 28), ymd(2028, 2, 28), ymd(2028, 3, 28), ymd(2028, 4, 28)}},
        {"the 31st: month ends", ymd(2024, 1, 31), 4,
         {ymd(2024, 1, 31), ymd(2024, 2, 29), ymd(2024, 3, 28), ymd(2024, 4, 30)}},  // 31/03 a Sunday, 29/03 a holiday
        {"the 30th: end of February, then the 30th", ymd(2025, 1, 30), 3,
         {ymd(2025, 1, 30), ymd(2025, 2, 28), ymd(2025, 3, 28)}},  // 30/03 a Sunday
        {"a Saturday after a Friday holiday", ymd(2025, 3, 22), 2, {ymd(2025, 3, 20), ymd(2025, 4, 22)}},
        {"a term of one", ymd(2025, 6, 14), 1, {ymd(2025, 6, 13)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec::QLOANS q;
        CapturedEntries e;
        worked(q, e);
        // The term decides the number of rows, so it is set together with the first date. The
        // schedule is computed straight from these values and the holiday list, without saving a
        // sale.
        q.WRITEOFF_AMOUNT = c.term;
        e.FIRST_REPAY_DATE = c.first;
        const auto rows = capturedSchedule(q, e, testing::holidays());
        std::vector<DayNumber> dates;
        for (const auto& r : rows) dates.push_back(r.date);
        EXPECT_EQ(dates, c.dates);
        // With one instalment there is no earlier row to share with, so the row takes the last
        // amount, 410.00 rather than 400.00, and the whole of each total.
        if (c.term == 1) {
            EXPECT_EQ(cents(rows[0].amount), 41000) << "the single instalment is the last";
            EXPECT_EQ(cents(rows[0].interest), 20000);
            EXPECT_EQ(cents(rows[0].capital), 90000);
            EXPECT_EQ(cents(rows[0].optIns), 2300);
            EXPECT_EQ(cents(rows[0].insurance), 9000);
        }
    }
}

TEST_F(CapturedSaleTest, OkRefusesEachMissingValueInTurnAndWritesNothing) {
    // A sale number the client already has, in each of the three loan files.
    {
        store::File<rec::LOANS> l(*db);
        l.clear();
        l.rec.CLIENT_ID = session.CLIENT_ID;
        l.rec.LOAN_NO = 7;
        l.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(l.add());
        store::File<rec::ORIGLOAN> o(*db);
        o.clear();
        o.rec.CLIENT_ID = session.CLIENT_ID;
        o.rec.LOAN_NO = 8;
        o.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(o.add());
        store::File<rec::QLOANS> ql(*db);
        ql.clear();
        ql.rec.CLIENT_ID = session.CLIENT_ID;
        ql.rec.LOAN_NO = 9;
        ql.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(ql.add());
    }
    using F = CapturedField;
    struct Case {
        const char* name;
        // Spoils one value, or two in the last case, of a sale that would otherwise pass, so the
        // refusal can only come from that value.
        std::function<void(rec::QLOANS&, CapturedEntries&)> spoil;
        F field;
        const char* message;
    } cases[] = {
        {"blank client", [](auto& q, auto&) { q.CLIENT_ID = ""; }, F::ClientId, "Client Error: Please select a client"},
        {"unknown client", [](auto& q, auto&) { q.CLIENT_ID = "0099999999"; }, F::ClientId,
         "Client Error: Please select a client"},
        {"invoice", [](auto& q, auto&) { q.INVNO = ""; }, F::InvoiceNo, "Invoice No Error: Please enter an Invoice No"},
        {"sale number 0", [](auto& q, auto&) { q.LOAN_NO = 0; }, F::LoanNo, "Loan No Error: Please enter a Loan No"},
        {"sale number below 0", [](auto& q, auto&) { q.LOAN_NO = -4; }, F::LoanNo,
         "Loan No Error: Please enter a Loan No"},
        {"sale number in LOANS", [](auto& q, auto&) { q.LOAN_NO = 7; }, F::LoanNo,
         "Loan No Error: This client already has a sale with this number.|Please enter another Loan No"},
        {"sale number in ORIGLOAN", [](auto& q, auto&) { q.LOAN_NO = 8; }, F::LoanNo,
         "Loan No Error: This client already has a sale with this number.|Please enter another Loan No"},
        {"sale number in QLOANS", [](auto& q, auto&) { q.LOAN_NO = 9; }, F::LoanNo,
         "Loan No Error: This client already has a sale with this number.|Please enter another Loan No"},
        {"price", [](auto& q, auto&) { q.PURCHASE = 0; }, F::Purchase,
         "Purchase Price Error: Please enter a Purchase Price"},
        {"term", [](auto& q, auto&) { q.WRITEOFF_AMOUNT = 0; }, F::Term, "Term Error: Please enter a Term"},
        {"rate", [](auto& q, auto&) { q.INTEREST_RATE = 0; }, F::InterestRate,
         "Interest Rate Error: Please enter an Interest Rate"},
        {"interest", [](auto& q, auto&) { q.INTEREST_AMOUNT = 0; }, F::InterestAmount,
         "Interest Amount Error: Please enter an Interest Amount"},
        {"insurance", [](auto& q, auto&) { q.INSURANCE_AMOUNT = 0; }, F::InsuranceAmount,
         "Insurance Amount Error: Please enter an Insurance Amount"},
        {"first amount", [](auto&, auto& e) { e.FIRST_REPAY_AMT = 0; }, F::FirstRepayAmt,
         "First Repay Amount Error: Please enter First Repay Amount"},
        {"last amount", [](auto&, auto& e) { e.LAST_REPAY_AMT = 0; }, F::LastRepayAmt,
         "Last Repay Amount Error: Please enter the Last Repay Amount"},
        {"first date", [](auto&, auto& e) { e.FIRST_REPAY_DATE = 0; }, F::FirstRepayDate,
         "First Repay Date Error: Please enter the First Repay Date"},
        {"purchase date", [](auto& q, auto&) { q.LOAN_DATE = 0; }, F::LoanDate,
         "Loan Date Error: Please enter the Loan Date"},
        // Two faults at once: the earlier check speaks.
        {"invoice before price", [](auto& q, auto&) { q.INVNO = "", q.PURCHASE = 0; }, F::InvoiceNo,
         "Invoice No Error: Please enter an Invoice No"},
    };
    // Taken after the three rows above were added, so they count as the starting state and only a
    // write made by the checks would show as a difference.
    const auto before = test::snapshot(*db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec::QLOANS q;
        CapturedEntries e;
        worked(q, e);
        // Runs after worked() has recalculated, so derived figures such as the 900.00 granted keep
        // their good values and the refusal has to rest on the typed field itself.
        c.spoil(q, e);
        ScriptedPrompter prompter;
        EXPECT_EQ(checkCapturedSale(*db, q, e, true, prompter), c.field);
        // Exactly one message shows that the checks stop at the first fault. It is an ASSERT
        // because the next line reads the first message.
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.texts()[0], c.message);
        EXPECT_EQ(prompter.last().icon, Icon::Stop);
    }
    EXPECT_EQ(test::differences(before, test::snapshot(*db)), "");

    ScriptedPrompter prompter;
    // Only a date before the purchase is refused; the same day is allowed. A date of 0 means
    // nothing was entered and passes here without a message, as the missing first date is refused
    // by the checks above. The three calls share a prompter, so the list below also proves that
    // the last two stayed silent.
    EXPECT_TRUE(repayDateRefused(ymd(2025, 1, 5), ymd(2025, 1, 6), prompter));
    EXPECT_FALSE(repayDateRefused(ymd(2025, 1, 6), ymd(2025, 1, 6), prompter));
    EXPECT_FALSE(repayDateRefused(0, ymd(2025, 1, 6), prompter));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Repay Date Error: Repay Date cannot be earlier than Purchase Date"});
}

TEST_F(CapturedSaleTest, RecalculationKeepsAnUnchangedStoredFeeAndResetsTheMonthlyFee) {
    rec::QLOANS q;
    CapturedEntries e;
    worked(q, e);
    // On a change the entries show the stored fees without VAT.
    const CapturedOpening opened{100, 50, 3, ymd(2025, 1, 31)};
    e.INIT_FEE = 100;    // unchanged: stays 100.00
    e.HAND_FEE = 69;     // retyped with VAT: 60.00
    q.MTH_FEE = 30;
    recalculateCapturedSale(q, e, opened, 15);
    EXPECT_EQ(cents(q.INIT_FEE), 10000);
    EXPECT_EQ(cents(q.HAND_FEE), 6000);
    EXPECT_EQ(cents(q.MTH_FEE), 0);
    // 15 percent of the two fees without VAT, 100.00 + 60.00, gives 24.00. Had the unchanged
    // 100.00 been converted again, the fee would have dropped to 86.96.
    EXPECT_EQ(cents(q.VAT), 2400);
    EXPECT_EQ(cents(q.LOAN_GRANTED), 90000) << "the same formula on a change";
}

TEST_F(CapturedSaleTest, AChangeRewritesOrRebuildsTheSaleAndKeepsTheLoansOwnFields) {
    rec::QLOANS q;
    CapturedEntries e;
    worked(q, e);
    ScriptedPrompter prompter;
    ASSERT_TRUE(capture(q, e, prompter));
    // Kept from the first capture so that the change can be shown to reuse the same rows: rows
    // deleted and written anew would be expected to carry new stamps.
    const auto stamps = rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, session.CLIENT_ID, 3);
    {   // What other postings keep on the loan row.
        store::File<rec::LOANS> l(*db);
        l.clear();
        l.rec.CLIENT_ID = session.CLIENT_ID;
        l.rec.LOAN_NO = 3;
        l.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(l.get(rec::LOANS::Key::BY_CLIENT));
        // Nothing in the captured entries supplies these two fields. They would be lost if a
        // change replaced the loan row as a whole instead of updating it.
        l.rec.NLR_REG = "NLR-42";
        l.rec.DEPRECEIPTNO = "R9";
        ASSERT_TRUE(l.put());
    }
    addTransaction("Payment", "DEL", 50);   // a deleted payment does not stop a change

    // Same term and first date: the rows are rewritten in place.
    CapturedEntries e2;
    CapturedOpening o;
    rec::QLOANS q2 = reopen(e2, o);
    // The typed entries are worked back from what was stored: the first and last instalment
    // amounts, the first date, and the fee without VAT.
    EXPECT_EQ(cents(e2.FIRST_REPAY_AMT), 40000);
    EXPECT_EQ(cents(e2.LAST_REPAY_AMT), 41000);
    EXPECT_EQ(e2.FIRST_REPAY_DATE, ymd(2025, 1, 31));
    EXPECT_EQ(cents(e2.INIT_FEE), 10000);
    ASSERT_TRUE(mayChangeCapturedSale(*db, q2, prompter));
    q2.INTEREST_AMOUNT = 300;
    q2.INT1602 = 20;
    e2.FIRST_REPAY_AMT = 450;
    // The opening from reopen() has to be passed here: it tells the recalculation that the 100.00
    // shown is the stored fee without VAT and not a newly typed fee with VAT.
    recalculateCapturedSale(q2, e2, o, 15);
    sale().rec = q2;
    ASSERT_TRUE(saveCapturedSale(*db, session, prompter, sale(), e2, &o));
    auto rows = rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, session.CLIENT_ID, 3);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].ZUNIQUE, stamps[i].ZUNIQUE);
        EXPECT_EQ(cents(rows[i].INT_AMOUNT), 10000);
    }
    EXPECT_EQ(cents(rows[0].AMOUNT), 45000);
    EXPECT_EQ(cents(rows[0].INIT_FEE), 10000) << "the stored fee shown unchanged is not converted again";
    auto loan = rowsOf<rec::LOANS>(rec::LOANS::Key::BY_CLIENT, session.CLIENT_ID, 3).at(0);
    EXPECT_EQ(cents(loan.INTEREST_AMOUNT), 30000);
    EXPECT_EQ(loan.NLR_REG, "NLR-42");
    EXPECT_EQ(loan.DEPRECEIPTNO, "R9");
    auto charges = rowsOf<rec::CSTAT>(rec::CSTAT::Key::BY_CLIENT, session.CLIENT_ID, 3);
    ASSERT_EQ(charges.size(), 2u);
    // The new opening interest of 20.00 replaces the 12.34 in the existing row; with the count
    // still at two, no second opening row was added beside it.
    EXPECT_EQ(cents(charges[0].DEBIT), 2000);
    auto ledger = rowsOf<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT, session.CLIENT_ID, 3);
    ASSERT_EQ(ledger.size(), 2u) << "one \"Loan\" row, and the deleted payment stays";
    // The sum avoids relying on the order in which the "Loan" row and the deleted payment are
    // read. The payment was added without any finance amount, so the total is the "Loan" row's
    // 300.00.
    EXPECT_EQ(cents(ledger[0].FINANCE) + cents(ledger[1].FINANCE), 30000);
    EXPECT_EQ(rowsOf<rec::ORIGLOAN>(rec::ORIGLOAN::Key::BY_CLIENT, session.CLIENT_ID, 3).size(), 1u);

    // A new term rebuilds the schedule: a rewrite could not add the fourth row.
    q2 = reopen(e2, o);
    // The opening still holds term 3 and 31/01/2025, so both the term and the first date now
    // differ from it. The entries are saved without a recalculation, since neither value changes
    // the amount granted, the fees or the VAT.
    q2.WRITEOFF_AMOUNT = 4;
    e2.FIRST_REPAY_DATE = ymd(2025, 2, 28);
    sale().rec = q2;
    ASSERT_TRUE(saveCapturedSale(*db, session, prompter, sale(), e2, &o));
    for (auto n : {rowsOf<rec::ORIGSCED>(rec::ORIGSCED::Key::BY_CLIENT, session.CLIENT_ID, 3).size(),
                   rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, session.CLIENT_ID, 3).size()})
        EXPECT_EQ(n, 4u);
    rows = rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, session.CLIENT_ID, 3);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].ZDATE, ymd(2025, 2, 28));
    // Although 28/02/2025 is a month end, the day of the month typed is what counts, so the fourth
    // instalment is on 28/05 and not 31/05.
    EXPECT_EQ(rows[3].ZDATE, ymd(2025, 5, 28));
    EXPECT_EQ(cents(rows[3].AMOUNT), 41000);
    EXPECT_EQ(rowsOf<rec::QLOANS>(rec::QLOANS::Key::BY_CLIENT, session.CLIENT_ID, 3).at(0).REPAY_DATE,
              ymd(2025, 2, 28));
    // One prompter served the capture and both changes, so this covers them all. The text after <<
    // is only evaluated when the check fails, which is when there is a first message to read.
    EXPECT_TRUE(prompter.shown.empty()) << prompter.texts().front();
}

TEST_F(CapturedSaleTest, AChangeIsRefusedForQuotationsAndForSalesWithPostings) {
    rec::QLOANS q;
    CapturedEntries e;
    worked(q, e);
    ScriptedPrompter quiet;
    ASSERT_TRUE(capture(q, e, quiet));

    struct Case {
        const char* name;
        // The first three cases alter only the record in memory, the last two post a row to the
        // store. Since reopen() reads the stored sale afresh, an altered record does not reach the
        // next case.
        std::function<void(rec::QLOANS&)> make;
        const char* refusal;
    } cases[] = {
        {"a quotation", [](rec::QLOANS& r) { r.GRANTED = 0; },
         "Edit Error: Only a captured existing sale can be changed here.|This sale is a quotation or a cash sale."},
        {"an issued quotation", [](rec::QLOANS& r) { r.TOPUP_NO = 1; },
         "Edit Error: Only a captured existing sale can be changed here.|This sale is a quotation or a cash sale."},
        {"a cash sale", [](rec::QLOANS& r) { r.EXPIRE_DATE = 80000; },
         "Edit Error: Only a captured existing sale can be changed here.|This sale is a quotation or a cash sale."},
        {"a charge of an interest run", [this](rec::QLOANS&) { addCharge(); },
         "Edit Error: This sale has payments or charges posted to it and can no longer be changed here."},
        {"a live payment", [this](rec::QLOANS&) { addTransaction("Payment", "", 100); },
         "Edit Error: This sale has payments or charges posted to it and can no longer be changed here."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedEntries e2;
        CapturedOpening o;
        rec::QLOANS r = reopen(e2, o);
        c.make(r);
        ScriptedPrompter prompter;
        EXPECT_FALSE(mayChangeCapturedSale(*db, r, prompter));
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.refusal});
        // Without this the charge from one case would still be there in the next, and the live
        // payment would be refused because of the charge, proving nothing about payments.
        removePostings();
    }
}

TEST_F(CapturedSaleTest, AFailedWriteLeavesEveryFileAsItWas) {
    rec::QLOANS q;
    CapturedEntries e;
    worked(q, e);
    auto& faults = test::injectFaults(*db);
    const auto before = test::snapshot(*db);
    // Each round makes the next insert fail, until n is larger than the number of inserts and the
    // capture goes through. Every round saves the same sale number, which only works because the
    // failed round before it left no row that would make the number taken.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        faults.failAt(test::FaultBackend::Op::Insert, n, test::FaultBackend::Fault::IoError);
        ScriptedPrompter prompter;
        const auto st = capture(q, e, prompter);
        // Read before clear() disarms the fault. If the fault did not fire, every insert was
        // reached without failure, so the capture has to succeed and the loop ends.
        const bool fired = faults.fired();
        faults.clear();
        if (!fired) {
            ASSERT_TRUE(st);
            break;
        }
        EXPECT_FALSE(st);
        // The status says that the user has already been told, and the prompter must hold that one
        // message, so a caller needs no second one.
        EXPECT_TRUE(st.reported);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.last().title, "Corruption Dedected");
        ASSERT_EQ(test::differences(before, test::snapshot(*db)), "") << "a failed capture left rows behind";
        EXPECT_EQ(sale().rec.LOAN_NO, 3) << "the form keeps what was typed";
        // Stops the loop should the fault fire forever. The worked capture writes 15 rows (nine
        // schedule, three loan, two charge and one ledger), so 40 leaves ample room.
        ASSERT_LT(n, 40);
    }
}

// The save looks for the sale number itself and does not rely on the checks made earlier, because
// another user may store the same number in between. The test plays that part by adding the row
// directly and going straight to the save.
TEST_F(CapturedSaleTest, ASaleNumberTakenAfterTheChecksIsRefusedWithNothingWritten) {
    rec::QLOANS q;
    CapturedEntries e;
    worked(q, e);
    store::File<rec::ORIGLOAN> other(*db);
    other.clear();
    other.rec.CLIENT_ID = session.CLIENT_ID;
    other.rec.LOAN_NO = 3;
    other.rec.LOAN_TYPE = "Short Term";
    ASSERT_TRUE(other.add());
    // Taken after the competing row was stored, so that row must still be there, unchanged, once
    // the save is refused.
    const auto before = test::snapshot(*db);
    ScriptedPrompter prompter;
    const auto st = capture(q, e, prompter);
    EXPECT_FALSE(st);
    EXPECT_TRUE(st.reported);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{
                                    "Loan No Error: This client already has a sale with this number.|Please enter another Loan No"});
    EXPECT_EQ(test::differences(before, test::snapshot(*db)), "");
}

class OutstandingBalanceTest : public CapturedSaleTest {
protected:
    // LOAN_GRANTED is the balance itself: no price, fee, term or instalment is set, and nothing is
    // recalculated. The sale number is 5 unless a test changes it.
    rec::QLOANS balance(double amount) {
        rec::QLOANS q;
        primeOutstandingBalance(q, session, "0010");
        q.CLIENT_ID = session.CLIENT_ID;
        q.LOAN_NO = 5;
        q.INVNO = "OLD-5";
        q.LOAN_DATE = ymd(2024, 11, 2);
        q.LOAN_GRANTED = amount;
        return q;
    }
};

TEST_F(OutstandingBalanceTest, WritesItsFourRowsAndNoSchedule) {
    // A negative balance, where the client is in credit, is accepted just as a positive one; only
    // zero is refused. The second round uses sale number 6 because the first has already taken 5.
    for (double amount : {1234.56, -80.0}) {
        SCOPED_TRACE(amount);
        rec::QLOANS q = balance(amount);
        if (amount < 0) q.LOAN_NO = 6;
        store::File<rec::CLIENT> client(*db);
        client.clear();
        // The client row is read first because its attributes are copied from it to the sale,
        // which must happen before the post.
        client.rec.CLIENT_ID = session.CLIENT_ID;
        ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
        takeClientAttributes(q, client.rec);
        ScriptedPrompter prompter;
        EXPECT_EQ(checkOutstandingBalance(*db, q, prompter), BalanceField::None);
        store::File<rec::QLOANS> handle(*db);
        handle.rec = q;
        ASSERT_TRUE(postOutstandingBalance(*db, session, prompter, handle));
        EXPECT_TRUE(prompter.shown.empty());
        const int no = q.LOAN_NO;
        const auto saved = rowsOf<rec::QLOANS>(rec::QLOANS::Key::BY_CLIENT, session.CLIENT_ID, no).at(0);
        EXPECT_TRUE(isCapturedSale(saved));
        EXPECT_EQ(saved.GENDER, "Female");
        EXPECT_EQ(saved.PAYMENT_FREQUENCY, "Monthly");
        EXPECT_EQ(saved.X_ID, "branchcler");
        const auto loan = rowsOf<rec::LOANS>(rec::LOANS::Key::BY_CLIENT, session.CLIENT_ID, no).at(0);
        EXPECT_EQ(cents(loan.LOAN_GRANTED), cents(amount));
        // Without a schedule there is no term, first repayment date or interest date, so these
        // stay 0 even though the loan is marked as granted.
        EXPECT_EQ(loan.WRITEOFF_AMOUNT, 0);
        EXPECT_EQ(loan.REPAY_DATE, 0);
        EXPECT_EQ(loan.INTCALCDATE, 0);
        EXPECT_EQ(loan.GRANTED, 1);
        EXPECT_EQ(loan.PROVDIST, "Gauteng");
        EXPECT_EQ(rowsOf<rec::ORIGLOAN>(rec::ORIGLOAN::Key::BY_CLIENT, session.CLIENT_ID, no).size(), 1u);
        const auto ledger = rowsOf<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT, session.CLIENT_ID, no);
        ASSERT_EQ(ledger.size(), 1u);
        EXPECT_EQ(ledger[0].TYPE, "Loan");
        EXPECT_EQ(ledger[0].REMARKS, "Existing");
        EXPECT_EQ(cents(ledger[0].DEBIT), cents(amount));
        // The whole balance counts as capital, so DEBIT and CAPITAL are equal and both keep the
        // sign, for example -80.00.
        EXPECT_EQ(cents(ledger[0].CAPITAL), cents(amount));
        EXPECT_EQ(ledger[0].ZDATE, ymd(2024, 11, 2));
        EXPECT_TRUE(rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, session.CLIENT_ID, no).empty());
        EXPECT_TRUE(rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, session.CLIENT_ID, no).empty());
        EXPECT_TRUE(rowsOf<rec::CSTAT>(rec::CSTAT::Key::BY_CLIENT, session.CLIENT_ID, no).empty());
    }
}

// A captured sale's "Loan" row is always marked as carrying VAT, whatever its VAT amount
// (unlike an issued loan's, which is marked only when its VAT comes to a cent).
TEST_F(OutstandingBalanceTest, ItsLoanRowIsAlwaysMarkedAsCarryingVat) {
    struct Case {
        int saleNo;
        double vat;
        std::uint8_t flag;
    };
    // The amounts stand on both sides of a cent: 0.004 rounds to 0 cents and 0.01 is exactly one.
    // The sale numbers differ because the three sales are posted to the same store.
    for (const Case& c : {Case{5, 0.0, 1}, Case{6, 0.004, 1}, Case{7, 0.01, 1}}) {
        SCOPED_TRACE(c.vat);
        rec::QLOANS q = balance(500);
        q.LOAN_NO = c.saleNo;
        q.VAT = c.vat;
        ScriptedPrompter prompter;
        store::File<rec::QLOANS> handle(*db);
        handle.rec = q;
        ASSERT_TRUE(postOutstandingBalance(*db, session, prompter, handle));
        const auto ledger = rowsOf<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT, session.CLIENT_ID, c.saleNo);
        ASSERT_EQ(ledger.size(), 1u);
        EXPECT_EQ(ledger[0].TYPE, "Loan");
        EXPECT_EQ(ledger[0].VAT, c.flag);
    }
}

TEST_F(OutstandingBalanceTest, ItsChecksRefuseInTurn) {
    ScriptedPrompter quiet;
    store::File<rec::QLOANS> handle(*db);
    // Every case below starts from the same number 5, so the client cases also have a taken sale
    // number, and their message proves that the client is checked first. The last case has to move
    // to number 6 to get past that check and reach the balance.
    handle.rec = balance(100);
    ASSERT_TRUE(postOutstandingBalance(*db, session, quiet, handle));   // sale 5 is now taken

    struct Case {
        const char* name;
        std::function<void(rec::QLOANS&)> spoil;
        BalanceField field;
        const char* message;
    } cases[] = {
        {"blank client", [](auto& q) { q.CLIENT_ID = ""; }, BalanceField::ClientId,
         "Client Error: Please select a client"},
        {"unknown client", [](auto& q) { q.CLIENT_ID = "0077777777"; }, BalanceField::ClientId,
         "Client Error: Please select a client"},
        {"sale number 0", [](auto& q) { q.LOAN_NO = 0; }, BalanceField::LoanNo, "Loan No Error: Please enter a Loan No"},
        {"sale number taken", [](auto& q) { q.LOAN_NO = 5; }, BalanceField::LoanNo,
         "Loan No Error: This client already has a sale with this number.|Please enter another Loan No"},
        {"no balance", [](auto& q) { q.LOAN_GRANTED = 0; q.LOAN_NO = 6; }, BalanceField::Balance,
         "Outstanding Balance Error: Please enter the Outstanding Balance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec::QLOANS q = balance(100);
        c.spoil(q);
        ScriptedPrompter prompter;
        EXPECT_EQ(checkOutstandingBalance(*db, q, prompter), c.field);
        // Comparing the whole list, not just its first entry, also proves that no second message
        // followed the refusal.
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
    }
}

}  // namespace
}  // namespace tova::origination
