/*
 * Checks three repairs of old loan records: Correct_Loan_Amounts, Fix_Zero_VAT and
 * Remove_Insurance. The fixture's helpers write loans, transactions and schedule rows, a test runs
 * one repair, and loan<R>() and rows<R>() read the result back. Where a repair has a cut-off,
 * loans are dated on that day and on the day after. Each repair is also run a second time to show
 * that it changes nothing more. Injected read faults, judged by comparing store snapshots, show
 * that a repair that stops leaves the data as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <iostream>

#include "support/read_faults.h"
#include "support/store_snapshot.h"
#include "utilities/old_loan_repairs.h"
#include "utilities_fixture.h"

namespace tova::utilities::testing {
namespace {

// The tests fill this by position, so the order of the fields is part of each call. In {..., 1000,
// 0, 0, 100, 0, 100, 50, 30} the loan is 1000 with no purchase or deposit, interest 100, VAT 0,
// and fees of 100, 50 and 30.
struct LoanSpec {
    std::string client;
    int loanNo;
    DayNumber date;
    double granted, purchase, deposit, interest;
    double vat = 0;
    double initFee = 0, handFee = 0, mthFee = 0;
};

class LoanCorrectionsTest : public UtilitiesTest {
protected:
    void addLoan(const LoanSpec& s) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        auto& r = loans.rec;
        r.CLIENT_ID = s.client;
        r.LOAN_NO = static_cast<std::int16_t>(s.loanNo);
        r.LOAN_TYPE = "Short Term";
        r.LOAN_DATE = s.date;
        r.LOAN_GRANTED = s.granted;
        r.PURCHASE = s.purchase;
        r.DEPOSIT = s.deposit;
        r.INTEREST_AMOUNT = s.interest;
        r.INTEREST_ORG = s.interest;
        r.VAT = s.vat;
        r.INIT_FEE = s.initFee;
        r.HAND_FEE = s.handFee;
        r.MTH_FEE = s.mthFee;
        r.WRITEOFF_AMOUNT = 3;
        ASSERT_TRUE(loans.add());
    }
    void addTransaction(const std::string& client, int loanNo, const char* type, DayNumber date, double amount) {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = client;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        tra.rec.LOAN_TYPE = "Short Term";
        tra.rec.TYPE = type;
        tra.rec.ZDATE = date;
        tra.rec.DEBIT = amount;
        tra.rec.CAPITAL = amount;
        // VAT_AMOUNT and INSURANCE start at non-zero values, so a test can tell a row that was
        // left alone (still 5 or 4) from one that a repair wrote to.
        tra.rec.VAT_AMOUNT = 5;
        tra.rec.INSURANCE = 4;
        // The counter belongs to the fixture, so each row added in a test gets a different
        // ZUNIQUE.
        tra.rec.ZUNIQUE = "Z" + std::to_string(++stamps);
        ASSERT_TRUE(tra.add());
    }
    void addSchedule(const std::string& client, int loanNo, std::initializer_list<double> amounts) {
        store::File<rec::SCHEDULE> sch(*db);
        // The instalments are dated 30 days apart in the order given, which makes the last amount
        // in the list the latest one.
        DayNumber day = dayNumber(2009, 3, 1);
        for (double a : amounts) {
            sch.clear();
            sch.rec.CLIENT_ID = client;
            sch.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
            sch.rec.LOAN_TYPE = "Short Term";
            sch.rec.ZDATE = day;
            day += 30;
            sch.rec.AMOUNT = a;
            ASSERT_TRUE(sch.add());
        }
    }
    template <class R>
    R loan(const std::string& client, int loanNo) {
        // R can be any record type with these three key fields and a BY_CLIENT key; the tests use
        // LOANS, ORIGLOAN and QLOANS.
        store::File<R> f(*db);
        f.clear();
        f.rec.CLIENT_ID = client;
        f.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        f.rec.LOAN_TYPE = "Short Term";
        // ASSERT_TRUE cannot be used in a function that returns a value. If the look-up fails, the
        // test is marked as failed but still goes on with the returned record.
        EXPECT_TRUE(f.get(R::Key::BY_CLIENT));
        return f.rec;
    }

    ScriptedPrompter prompter;
    NullProgress progress;
    int stamps = 0;
};

// Matches one whole text item on a page, so "800.00" is not found inside a longer figure such as
// "1,800.00".
bool pageHas(const report::PageSet& pages, const std::string& text) {
    for (const auto& p : pages.pages)
        for (const auto& t : p.texts)
            if (t.text == text) return true;
    return false;
}

TEST_F(LoanCorrectionsTest, LoanAmountBecomesPurchaseLessDepositAndTheLastInstalmentTakesTheDifference) {
    addClient("0010000001", "Mokoena");
    // The last day on which a loan is still corrected: loans 1 and 3 are dated on it, loan 2 one
    // day later.
    const DayNumber cutOver = dayNumber(2009, 2, 16);
    addLoan({"0010000001", 1, cutOver, 700, 1000, 200, 110});          // amount corrected
    addLoan({"0010000001", 2, cutOver + 1, 700, 1000, 200, 110});      // too late: untouched
    addLoan({"0010000001", 3, cutOver, 700, 0, 200, 110, 0, 0, 0, 10});  // no purchase: VAT only
    addTransaction("0010000001", 1, "Loan", cutOver, 700);
    addTransaction("0010000001", 1, "Payment", cutOver + 30, 300);
    addSchedule("0010000001", 1, {300.00, 300.00, 290.00});
    {
        store::File<rec::QLOANS> q(*db);
        // Both quotations have the same purchase, deposit and amount, so their VAT alone decides
        // whether LOAN_GRANTED is corrected.
        for (auto [no, vat] : {std::pair{1, 5.00}, std::pair{2, 0.50}}) {
            q.clear();
            q.rec.CLIENT_ID = "0010000001";
            q.rec.LOAN_NO = static_cast<std::int16_t>(no);
            q.rec.LOAN_TYPE = "Short Term";
            q.rec.MTH_FEE = 10;  // VAT on fees 1.50
            q.rec.VAT = vat;
            q.rec.PURCHASE = 1000;
            q.rec.DEPOSIT = 200;
            q.rec.LOAN_GRANTED = 700;
            ASSERT_TRUE(q.add());
        }
    }

    report::RecordingReportOutput output;
    Correct_Loan_Amounts(*db, session, prompter, progress, output);
    EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.texts());

    auto first = loan<rec::LOANS>("0010000001", 1);
    // 1000 purchase less 200 deposit.
    EXPECT_EQ(first.LOAN_GRANTED, 800);
    EXPECT_EQ(loan<rec::LOANS>("0010000001", 2).LOAN_GRANTED, 700);
    auto third = loan<rec::LOANS>("0010000001", 3);
    EXPECT_EQ(third.LOAN_GRANTED, 700);
    EXPECT_EQ(third.VAT, 1.50);
    std::vector<double> schedule;
    for (const auto& s : rows<rec::SCHEDULE>()) schedule.push_back(s.AMOUNT);
    // The instalments now add up to the corrected amount plus interest, 800 + 110 = 910, and the
    // first two take 600 of it, leaving 310. Adding the rise of 100 to the old 290 would have
    // given 390.
    EXPECT_EQ(schedule, (std::vector<double>{300.00, 300.00, 310.00}));
    auto tra = rows<rec::TRANSACT>();
    // The Loan row follows the corrected amount in both DEBIT and CAPITAL, while the Payment row
    // of the same loan keeps its 300.
    EXPECT_EQ(tra[0].DEBIT, 800);
    EXPECT_EQ(tra[0].CAPITAL, 800);
    EXPECT_EQ(tra[1].DEBIT, 300);
    // A quotation whose VAT would rise is left alone; one whose VAT falls gets both corrections.
    auto q1 = loan<rec::QLOANS>("0010000001", 1), q2 = loan<rec::QLOANS>("0010000001", 2);
    EXPECT_EQ(q1.VAT, 1.50);
    EXPECT_EQ(q1.LOAN_GRANTED, 800);
    EXPECT_EQ(q2.VAT, 0.50);
    EXPECT_EQ(q2.LOAN_GRANTED, 700);
    EXPECT_EQ(db->fileExists("Loans.Bag").table(), store::Table::Exists);
    EXPECT_EQ(db->fileExists("Schedule.Bag").table(), store::Table::Exists);

    ASSERT_EQ(output.previewed.size(), 1u);
    const auto& pages = output.previewed[0];
    EXPECT_TRUE(pageHas(pages, "CORRECTED LOAN AMOUNT ERRORS"));
    EXPECT_TRUE(pageHas(pages, "700.00"));
    EXPECT_TRUE(pageHas(pages, "800.00"));
    EXPECT_TRUE(pageHas(pages, "Mokoena"));

    // Run again: nothing changes and no loan is listed.
    const auto loansBefore = rows<rec::LOANS>().size();
    report::RecordingReportOutput again;
    Correct_Loan_Amounts(*db, session, prompter, progress, again);
    EXPECT_EQ(rows<rec::LOANS>().size(), loansBefore);
    // at(0) throws if nothing was previewed, so a report is expected even from a run that has no
    // loan to list.
    EXPECT_FALSE(pageHas(again.previewed.at(0), "800.00"));
    schedule.clear();
    for (const auto& s : rows<rec::SCHEDULE>()) schedule.push_back(s.AMOUNT);
    EXPECT_EQ(schedule, (std::vector<double>{300.00, 300.00, 310.00}));

    // A back-up copy whose look-up fails is not copied onto again as if it were not there:
    // the run stops, says so, and changes nothing.
    const test::StoreSnapshot kept = test::snapshot(*db);
    // Loans.Bag exists by now from the runs above, so a failed look-up must not be read as
    // "absent". The snapshot was taken before the fault was set, and so holds the state the
    // stopped run has to leave.
    test::injectFaults(*db).failAt(test::FaultBackend::Op::LookUp, 1, test::FaultBackend::Fault::IoError, 1,
                                   "Loans.Bag");
    // Starts an empty list of messages, so that the comparison below sees those of this run alone.
    prompter = ScriptedPrompter{};
    report::RecordingReportOutput stopped;
    Correct_Loan_Amounts(*db, session, prompter, progress, stopped);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Correct Loan Amounts: The back-up copies (.Bag) could not be "
                                                         "saved (File System Error).|Nothing of it was changed."});
    EXPECT_EQ(test::snapshot(*db), kept);
}

TEST_F(LoanCorrectionsTest, ZeroVatTakesTheFeeVatIntoTheLoanItsCopiesAndItsLoanRows) {
    const DayNumber day = dayNumber(2016, 5, 3);
    addLoan({"0010000001", 1, day, 1000, 0, 0, 100, 0, 100, 50, 30});    // gets 22.50
    addLoan({"0010000001", 2, day, 1000, 0, 0, 0, 0, 100, 50, 30});      // no interest: stays 0
    addLoan({"0010000001", 3, day, 1000, 0, 0, 100, -1, 100, 50, 30});   // negative: like 0
    addTransaction("0010000001", 1, "Loan", day, 1000);
    addTransaction("0010000001", 1, "Payment", day + 30, 100);
    {
        // The two copies get their keys but no fees of their own, so the VAT they end up with has
        // to come from the loan.
        store::File<rec::ORIGLOAN> o(*db);
        o.clear();
        o.rec.CLIENT_ID = "0010000001";
        o.rec.LOAN_NO = 1;
        o.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(o.add());
        store::File<rec::QLOANS> q(*db);
        q.clear();
        q.rec.CLIENT_ID = "0010000001";
        q.rec.LOAN_NO = 1;
        q.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(q.add());
    }
    // The second pass meets loans whose VAT is already filled in and must arrive at the same
    // figures.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(Fix_Zero_VAT(*db, prompter, progress));
        // 22.50 is 15 percent of 100 + 50, the same rate that makes 1.50 of a fee of 10 in the
        // test above. With the third fee of 30 included it would be 27.00.
        EXPECT_EQ(loan<rec::LOANS>("0010000001", 1).VAT, 22.50);
        EXPECT_EQ(loan<rec::LOANS>("0010000001", 2).VAT, 0);
        EXPECT_EQ(loan<rec::LOANS>("0010000001", 3).VAT, 22.50);
        EXPECT_EQ(loan<rec::ORIGLOAN>("0010000001", 1).VAT, 22.50);
        EXPECT_EQ(loan<rec::QLOANS>("0010000001", 1).VAT, 22.50);
        auto tra = rows<rec::TRANSACT>();
        EXPECT_EQ(tra[0].VAT_AMOUNT, 22.50);
        // The Payment row keeps the 5 it was created with; only the Loan row takes the loan's VAT.
        EXPECT_EQ(tra[1].VAT_AMOUNT, 5);
    }
}

// A page read that fails anywhere in the zero-VAT repair (the configuration's VAT rate, the
// loans, their copies and their rows): the repair says so and every file is as before, or it
// wrote what a clean run writes. The rate is never taken as 0 from a row that was not read.
TEST_F(LoanCorrectionsTest, ZeroVatUnderAFailedReadSaysSoOrRepairsWhole) {
    const DayNumber day = dayNumber(2016, 5, 3);
    addLoan({"0010000001", 1, day, 1000, 0, 0, 100, 0, 100, 50, 30});
    addLoan({"0010000001", 2, day, 1000, 0, 0, 100, 0, 100, 50, 30});
    addTransaction("0010000001", 1, "Loan", day, 1000);
    {
        store::File<rec::QLOANS> q(*db);
        q.clear();
        q.rec.CLIENT_ID = "0010000001";
        q.rec.LOAN_NO = 1;
        q.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(q.add());
    }
    const auto workTemplate = root / "template";
    // The database is closed before its folder is copied, so the template is not taken from files
    // still in use.
    db.reset();
    std::filesystem::copy(folder, workTemplate, std::filesystem::copy_options::recursive);
    // Puts the folder back to the template and opens it again, so each run starts from the same
    // data. It replaces the fixture's `db`, which means that a reference returned by an earlier
    // call is dead after the next one.
    auto fresh = [&]() -> store::Database& {
        db.reset();
        test::copyWorkFolder(workTemplate, folder);
        store::Status st;
        db = store::Database::open(folder, kOwnerPassword, store::Database::Mode::OpenExisting, st);
        EXPECT_TRUE(db) << st.text;
        prompter = ScriptedPrompter{};
        return *db;
    };
    const auto before = test::snapshot(fresh());
    ASSERT_TRUE(Fix_Zero_VAT(*db, prompter, progress));
    const auto clean = test::snapshot(*db);
    // If a clean run changed nothing, the check below could not tell a finished repair from a
    // refused one.
    ASSERT_NE(clean, before);

    bool repaired = false;
    int held = 0, runs = 0;
    // The first lambda is the run under test and stores its verdict in `repaired`; the second
    // judges the state it left behind.
    test::forEveryFailedRead(fresh, [&](store::Database& d) { repaired = Fix_Zero_VAT(d, prompter, progress); },
                             [&](int) {
                                 // The fault is lifted first, as the snapshot below has to read
                                 // the store itself. The cast relies on the backend being the
                                 // FaultBackend at this point.
                                 static_cast<test::FaultBackend&>(db->backend()).clear();
                                 ++runs;
                                 const auto now = test::snapshot(*db);
                                 // Two endings are accepted: success with exactly the data of a
                                 // clean run, or failure with at least one message and the data
                                 // untouched. Success with part of the changes, or a silent
                                 // failure, counts as wrong.
                                 const bool ok = repaired ? now == clean : !prompter.texts().empty() && now == before;
                                 EXPECT_TRUE(ok) << (prompter.texts().empty() ? "" : prompter.texts().back());
                                 held += ok;
                             });
    // The totals are for the reader only; the EXPECT_TRUE in the callback decides whether the test
    // passes.
    std::cout << "[ held ] " << held << " of " << runs << " runs\n";
}

TEST_F(LoanCorrectionsTest, InsuranceGoesFromLoansAndRowsAfterTheCutOff) {
    // The last day on which insurance stays: loan 1 on this date keeps its 60, and loan 2, a day
    // later, drops to 0.
    const DayNumber cutOff = dayNumber(2017, 7, 31);
    addLoan({"0010000001", 1, cutOff, 1000, 0, 0, 100});
    addLoan({"0010000001", 2, cutOff + 1, 1000, 0, 0, 100});
    {
        store::File<rec::LOANS> loans(*db);
        // LoanSpec has no insurance field, so the amount is written here in a second pass over
        // both loans.
        ASSERT_TRUE(loans.setFileOrder());
        while (loans.next()) {
            loans.rec.INSURANCE_AMOUNT = 60;
            ASSERT_TRUE(loans.put());
        }
    }
    // Both rows belong to loan 1, whose own date is not past the cut-off. The second is cleared
    // all the same, so a row is judged by its own date and not by that of its loan.
    addTransaction("0010000001", 1, "Insure", cutOff, 20);
    addTransaction("0010000001", 1, "Insure", cutOff + 1, 20);
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(Remove_Insurance(*db, prompter, progress));
        EXPECT_EQ(loan<rec::LOANS>("0010000001", 1).INSURANCE_AMOUNT, 60);
        EXPECT_EQ(loan<rec::LOANS>("0010000001", 2).INSURANCE_AMOUNT, 0);
        auto tra = rows<rec::TRANSACT>();
        EXPECT_EQ(tra[0].INSURANCE, 4);
        EXPECT_EQ(tra[1].INSURANCE, 0);
        // Only the INSURANCE part of the row is removed; the amount debited stays at 20.
        EXPECT_EQ(tra[1].DEBIT, 20);
    }
}

}  // namespace
}  // namespace tova::utilities::testing
