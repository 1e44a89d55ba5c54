// The monthly and year-end interest runs over a small loan book, worked by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "accounts/run_register.h"
#include "interest_fixture.h"
#include "store/error_report.h"
#include "support/all_rows.h"
#include "support/fault_backend.h"
#include "support/store_snapshot.h"

namespace tova::accounts::testing {
namespace {

using Rows = std::vector<std::string>;

// What the closing report of a stopped run tells the clerk to do.
const std::string kRunAgain =
    "Run it again with the same date to finish it, answering Yes when told it has already been run this month.";

std::vector<DayNumber> registerDates(store::Database& db) {
    std::vector<DayNumber> out;
    store::File<rec::CON_DATA> reg(db);
    if (!reg.setFileOrder()) return out;
    while (reg.next()) out.push_back(reg.rec.DATE);
    return out;
}

TEST_F(InterestTest, WorkedLoanFirstRunPostsTwoBillingDays) {
    addWorkedLoan();
    auto result = run(ymd(2017, 6, 16));
    EXPECT_TRUE(result.failure.ok());
    EXPECT_EQ(runReport(result), "");
    EXPECT_EQ(chargesOf("WRK0000001"), (Rows{"16/05/2017 Insure 10.00", "16/05/2017 Mth Fee 20.00",
                                              "16/05/2017 Opt Ins 4.00", "16/05/2017 Int 6.01",
                                              "16/06/2017 Insure 10.00", "16/06/2017 Mth Fee 20.00",
                                              "16/06/2017 Opt Ins 4.00", "16/06/2017 Int 23.33"}));
    EXPECT_EQ(totalsOf("WRK0000001"), "69.34 20.00 8.00 1 16/06/2017");
    EXPECT_EQ(registerDates(*db), (std::vector<DayNumber>{ymd(2009, 2, 16), ymd(2017, 6, 16)}));
    EXPECT_TRUE(allRows<rec::PENINT>().empty());   // 29.34 interest is inside the contract's 150.00

    // Each row carries the branch, the user and the stamp of its billing day.
    auto rows = allRows<rec::CSTAT>();
    auto int1606 = std::find_if(rows.begin(), rows.end(), [](const rec::CSTAT& c) {
        return c.CLIENT_ID == "WRK0000001" && c.TYPE == "Int" && c.ZDATE == dayNumber(2017, 6, 16);
    });
    ASSERT_NE(int1606, rows.end());
    EXPECT_EQ(int1606->BRANCH_ID.str(), "0010");
    EXPECT_EQ(int1606->X_ID.str(), "branchclerk-one");
    EXPECT_EQ(int1606->ZUNIQUE.str(),
              std::to_string(std::stoll(zuniqueText(session.today(), session.clock())) + 3));
}

struct Sequence {
    const char* name;
    std::vector<DayNumber> dates;
    Rows interestRows;
    const char* totals;
};

TEST_F(InterestTest, RunSequencesChargeEachSixteenthOnce) {
    const Rows charges = {"16/05/2017 Insure 10.00", "16/05/2017 Mth Fee 20.00", "16/05/2017 Opt Ins 4.00",
                          "16/06/2017 Insure 10.00", "16/06/2017 Mth Fee 20.00", "16/06/2017 Opt Ins 4.00"};
    const Sequence cases[] = {
        {"16th twice", {ymd(2017, 6, 16), ymd(2017, 6, 16)}, {"16/05/2017 Int 6.01", "16/06/2017 Int 23.33"},
         "69.34 20.00 8.00 1 16/06/2017"},
        // A run restarts from the stored totals (1184.26 less the 500.00 paid): 11/06 to 15/06
        // at 0.68, the 16th at 0.70 on 698.26.
        {"10th then 16th", {ymd(2017, 6, 10), ymd(2017, 6, 16)},
         {"16/05/2017 Int 6.01", "10/06/2017 Int 20.25", "16/06/2017 Int 4.10"}, "70.36 20.00 8.00 1 16/06/2017"},
        // 17/06 to 20/06 at 0.72 on 721.34; no charges on the 20th.
        {"16th then 20th", {ymd(2017, 6, 16), ymd(2017, 6, 20)},
         {"16/05/2017 Int 6.01", "16/06/2017 Int 23.33", "20/06/2017 Int 2.88"}, "72.22 20.00 8.00 1 20/06/2017"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string client = "SEQ000000" + std::to_string(++n);
        addWorkedLoan(client);
        for (auto d : c.dates) {
            // Each run touches only this case's loan: the others are already past these dates or
            // their runs are done.
            auto result = run(d);
            ASSERT_TRUE(result.failure.ok());
        }
        Rows got = chargesOf(client), want = charges;
        want.insert(want.end(), c.interestRows.begin(), c.interestRows.end());
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(totalsOf(client), c.totals);
        // Put this loan out of the way of the next case.
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        loans.rec.STATUS = "DEL";
        ASSERT_TRUE(loans.put());
    }
}

// A book of loans the run charges, passes over or names, run twice; the same on either store.
class MixedBook : public InterestTest {
protected:
    void runTwiceAndCheck();
    // What each run cost in waits on the server (none on the local store).
    std::vector<store::ServerTraffic> runCost;
};

class MixedBookOnServer : public MixedBook {
protected:
    bool onServer() const override { return true; }
};

void MixedBook::runTwiceAndCheck() {
    addWorkedLoan("WRK0000001");
    addInterestClient("MID0000001");
    BookLoan mid;
    mid.client = "MID0000001";
    mid.loanDate = ymd(2017, 4, 10);
    mid.intCalcDate = ymd(2017, 5, 16);
    mid.remTerm = 2;
    mid.intCalc = 30;
    mid.insCalc = 10;
    mid.optInsCalc = 4;
    addBookLoan(mid);
    addRow("MID0000001", ymd(2017, 5, 16), "Int", 10);
    addRow("MID0000001", ymd(2017, 5, 16), "Insure", 10);
    addRow("MID0000001", ymd(2017, 5, 16), "Mth Fee", 20);
    addRow("MID0000001", ymd(2017, 5, 16), "Opt Ins", 4);
    // Interest beyond a contract of 10.00 goes to the penalty file, by increments.
    addInterestClient("PEN0000001");
    BookLoan pen;
    pen.client = "PEN0000001";
    pen.loanDate = ymd(2017, 5, 10);
    pen.interestOrg = 10;
    addBookLoan(pen);
    addPayment("PEN0000001", ymd(2017, 6, 1), 500);

    // Loans the run must not touch: settled, written off, under debt counselling, a client
    // not marked for interest, a loan dated on the run date.
    for (const char* id : {"SET0000001", "XOF0000001", "DEB0000001", "NOI0000001", "NEW0000001"})
        addInterestClient(id, std::string(id) == "NOI0000001" ? 0 : 1);
    BookLoan other;
    other.loanDate = ymd(2017, 5, 10);
    other.client = "SET0000001";
    addBookLoan(other);
    addPayment("SET0000001", ymd(2017, 6, 1), 1400);
    addPayment("SET0000001", ymd(2017, 6, 2), 0.10);   // balance 1307.00 + 0.00 charges less 1400.10
    other.client = "XOF0000001";
    other.status = "XOF";
    addBookLoan(other);
    other.client = "DEB0000001";
    other.status = "";
    other.debtCoun = 1;
    addBookLoan(other);
    other.client = "NOI0000001";
    other.debtCoun = 0;
    addBookLoan(other);
    other.client = "NEW0000001";
    other.loanDate = ymd(2017, 7, 16);
    addBookLoan(other);

    auto before = test::snapshot(*db);
    for (const DayNumber date : {ymd(2017, 6, 16), ymd(2017, 7, 16)}) {
        const store::ServerTraffic before = db->backend().traffic();
        ASSERT_TRUE(run(date).failure.ok());
        const store::ServerTraffic after = db->backend().traffic();
        runCost.push_back({after.waits - before.waits, after.statements - before.statements});
    }

    EXPECT_EQ(chargesOf("WRK0000001"),
              (Rows{"16/05/2017 Insure 10.00", "16/05/2017 Mth Fee 20.00", "16/05/2017 Opt Ins 4.00",
                    "16/05/2017 Int 6.01", "16/06/2017 Insure 10.00", "16/06/2017 Mth Fee 20.00",
                    "16/06/2017 Opt Ins 4.00", "16/06/2017 Int 23.33", "16/07/2017 Insure 10.00",
                    "16/07/2017 Mth Fee 20.00", "16/07/2017 Opt Ins 4.00", "16/07/2017 Int 21.62"}));
    EXPECT_EQ(totalsOf("WRK0000001"), "110.96 30.00 12.00 0 16/07/2017");
    EXPECT_EQ(chargesOf("MID0000001"),
              (Rows{"16/05/2017 Int 10.00", "16/05/2017 Insure 10.00", "16/05/2017 Mth Fee 20.00",
                    "16/05/2017 Opt Ins 4.00", "16/06/2017 Insure 10.00", "16/06/2017 Mth Fee 20.00",
                    "16/06/2017 Opt Ins 4.00", "16/06/2017 Int 36.28", "16/07/2017 Insure 10.00",
                    "16/07/2017 Mth Fee 20.00", "16/07/2017 Opt Ins 4.00", "16/07/2017 Int 37.21"}));
    EXPECT_EQ(totalsOf("MID0000001"), "143.49 30.00 12.00 0 16/07/2017");

    Rows penalties;
    for (const auto& p : allRows<rec::PENINT>())
        penalties.push_back(p.CLIENT_ID.str() + " " + std::to_string(p.DATE) + " " + std::to_string(cents(p.AMOUNT)));
    EXPECT_EQ(penalties, (Rows{"PEN0000001 " + std::to_string(ymd(2017, 6, 16)) + " 1934",
                               "PEN0000001 " + std::to_string(ymd(2017, 7, 16)) + " 2162"}));

    auto after = test::snapshot(*db);
    auto untouched = [](const test::StoreSnapshot& s) {
        Rows rows;
        for (const auto& file : {"LOANS", "CSTAT"})
            for (const auto& r : s.count(file) ? s.at(file) : Rows{})
                for (const char* id : {"SET0000001", "XOF0000001", "DEB0000001", "NOI0000001", "NEW0000001"})
                    if (r.rfind(id, 0) == 0) rows.push_back(r);
        return rows;
    };
    EXPECT_EQ(untouched(after), untouched(before));
    EXPECT_EQ(registerDates(*db),
              (std::vector<DayNumber>{ymd(2009, 2, 16), ymd(2017, 6, 16), ymd(2017, 7, 16)}));
}

TEST_F(MixedBook, BookRunTwiceChargesLiveLoansAndLeavesTheRestAlone) { runTwiceAndCheck(); }

TEST_F(MixedBookOnServer, BookRunTwiceChargesLiveLoansAndLeavesTheRestAlone) {
    runTwiceAndCheck();
    for (const auto& cost : runCost) {
        std::printf("monthly run on the server, 8 loans: %lld waits, %lld statements\n",
                    static_cast<long long>(cost.waits), static_cast<long long>(cost.statements));
        std::fflush(stdout);
        RecordProperty("waits", static_cast<int>(cost.waits));
    }
}

TEST_F(InterestTest, LoanAfterJuly2017PostsFuneralPolicyAndNoInsurance) {
    addInterestClient("FUN0000001");
    BookLoan b;
    b.client = "FUN0000001";
    b.loanDate = ymd(2017, 8, 10);
    b.insCalc = 5;
    addBookLoan(b);
    addRow("FUN0000001", ymd(2017, 8, 16), "Insure", 5);
    ASSERT_TRUE(run(ymd(2017, 9, 16)).failure.ok());
    EXPECT_EQ(chargesOf("FUN0000001"),
              (Rows{"16/08/2017 Insure 0.00", "16/08/2017 Mth Fee 20.00", "16/08/2017 Funeral Po 4.00",
                    "16/08/2017 Int 6.00", "16/09/2017 Mth Fee 20.00", "16/09/2017 Funeral Po 4.00",
                    "16/09/2017 Int 31.01"}));
    EXPECT_EQ(totalsOf("FUN0000001"), "77.01 0.00 8.00 1 16/09/2017");
}

// A client's other loan of the same number (another loan type) with charges of its own: the run
// neither counts nor clears them, and a charge it would post on a day and of a type such a row
// holds is refused by the charges' unique key, which spans the loan types, and named; the same
// on either store (on the server the rows read of the loan's number answer the clash).
class OtherLoanType : public InterestTest {
protected:
    void runAndCheck() {
        addInterestClient("FUN0000002");
        BookLoan funeral;
        funeral.client = "FUN0000002";
        funeral.loanDate = ymd(2017, 8, 10);
        funeral.insCalc = 5;
        addBookLoan(funeral);
        addRow("FUN0000002", ymd(2017, 8, 16), "Insure", 5);
        addRow("FUN0000002", ymd(2017, 7, 16), "Insure", 7, 1, "Lay-Bye");
        addRow("FUN0000002", ymd(2017, 7, 16), "Mth Fee", 60, 1, "Lay-Bye");
        addInterestClient("DUP0000001");
        BookLoan older;
        older.client = "DUP0000001";
        older.loanDate = ymd(2017, 5, 10);
        addBookLoan(older);
        addRow("DUP0000001", ymd(2017, 9, 16), "Int", 1, 1, "Lay-Bye");
        const auto result = run(ymd(2017, 9, 16));
        ASSERT_TRUE(result.failure.ok()) << result.failure.detail;
        EXPECT_EQ(chargesOf("FUN0000002"),
                  (Rows{"16/08/2017 Insure 0.00", "16/07/2017 Insure 7.00", "16/07/2017 Mth Fee 60.00",
                        "16/08/2017 Mth Fee 20.00", "16/08/2017 Funeral Po 4.00", "16/08/2017 Int 6.00",
                        "16/09/2017 Mth Fee 20.00", "16/09/2017 Funeral Po 4.00", "16/09/2017 Int 31.01"}));
        EXPECT_EQ(totalsOf("FUN0000002"), "77.01 0.00 8.00 1 16/09/2017");
        const Rows older16 = chargesOf("DUP0000001");
        EXPECT_EQ(std::count_if(older16.begin(), older16.end(),
                                [](const std::string& r) { return r.rfind("16/09/2017 Int", 0) == 0; }),
                  1)
            << "the other loan type's row stands alone";
        EXPECT_EQ(runReport(result), "A charge of these loans was already posted and was not posted again:|Client "
                                     "DUP0000001 # 1");
    }
};

class OtherLoanTypeOnServer : public OtherLoanType {
protected:
    bool onServer() const override { return true; }
};

TEST_F(OtherLoanType, ChargesOfAnotherLoanTypeNeitherCountNorClear) { runAndCheck(); }
TEST_F(OtherLoanTypeOnServer, ChargesOfAnotherLoanTypeNeitherCountNorClear) { runAndCheck(); }

TEST_F(InterestTest, TermOfZeroPostsInterestOnlyAndIsNamed) {
    addInterestClient("ZER0000001");
    BookLoan b;
    b.client = "ZER0000001";
    b.loanDate = ymd(2017, 5, 10);
    b.term = 0;
    b.remTerm = 0;
    addBookLoan(b);
    auto result = run(ymd(2017, 6, 16));
    EXPECT_EQ(chargesOf("ZER0000001"), (Rows{"16/05/2017 Int 6.00", "16/06/2017 Int 31.00"}));
    EXPECT_EQ(runReport(result), "No charges were posted for these loans, whose term is 0:|Client ZER0000001 # 1");
}

TEST_F(InterestTest, YearEndPostsOneInterestRowOnTheTwentyEighth) {
    addInterestClient("YRE0000001");
    BookLoan b;
    b.client = "YRE0000001";
    b.loanDate = ymd(2017, 10, 10);
    b.initFee = 0;
    b.vat = 0;
    b.intCalcDate = ymd(2018, 2, 16);
    b.remTerm = 2;
    b.purchase = 1200;
    addBookLoan(b);
    auto result = run(ymd(2018, 2, 28), yearEndRun());
    ASSERT_TRUE(result.failure.ok());
    EXPECT_EQ(chargesOf("YRE0000001"), (Rows{"28/02/2018 Int 12.00"}));   // 17/02 to 28/02 at 1.00
    EXPECT_EQ(totalsOf("YRE0000001"), "12.00 0.00 0.00 2 28/02/2018");

    // Purchase price less deposit decides the balance test: nothing left, nothing charged.
    addInterestClient("YRE0000002");
    b.client = "YRE0000002";
    b.purchase = 500;
    b.deposit = 500;
    addBookLoan(b);
    ASSERT_TRUE(run(ymd(2018, 2, 28), yearEndRun()).failure.ok());
    EXPECT_TRUE(chargesOf("YRE0000002").empty());
}

// The rows of the files where two snapshots differ.
std::vector<std::string> difference(const test::StoreSnapshot& a, const test::StoreSnapshot& b) {
    std::vector<std::string> out;
    for (const auto& [file, rows] : a) {
        auto other = b.count(file) ? b.at(file) : Rows{};
        Rows x = rows, y = other;
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        Rows onlyA, onlyB;
        std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(onlyA));
        std::set_difference(y.begin(), y.end(), x.begin(), x.end(), std::back_inserter(onlyB));
        for (auto& r : onlyA) out.push_back(file + " - " + r);
        for (auto& r : onlyB) out.push_back(file + " + " + r);
    }
    return out;
}

// A loan book of 1,000 fresh loans for the interruption tests.
class InterestBookTest : public InterestTest {
protected:
    void addBook(int loans) {
        store::Transaction frame(*db);
        for (int i = 0; i < loans; ++i) {
            char id[11];
            std::snprintf(id, sizeof id, "BK%08d", i);
            addInterestClient(id);
            BookLoan b;
            b.client = id;
            b.loanDate = ymd(2017, 5, 10) + i % 7;
            b.interestOrg = i % 3 == 0 ? 20 : 150;
            addBookLoan(b);
            if (i % 2) addPayment(id, ymd(2017, 6, 1), 100 + i % 50);
        }
        ASSERT_TRUE(frame.commit());
    }

    // Back to the fresh book: every charge and total the runs made goes (the register keeps
    // its rows).
    void undoRuns(const test::StoreSnapshot& fresh) {
        store::Transaction frame(*db);
        store::File<rec::CSTAT> charges(*db);
        ASSERT_TRUE(charges.setFileOrder());
        while (charges.next())
            if (charges.rec.CLIENT_ID.view().substr(0, 2) == "BK") ASSERT_TRUE(charges.del());
        ASSERT_TRUE(db->emptyFile(rec::PENINT::def()));
        store::File<rec::LOANS> loans(*db);
        ASSERT_TRUE(loans.setFileOrder());
        while (loans.next()) {
            if (loans.rec.CLIENT_ID.view().substr(0, 2) != "BK") continue;
            loans.rec.INTCALC = loans.rec.INSCALC = loans.rec.OPTINSCALC = 0;
            loans.rec.INTCALCDATE = 0;
            loans.rec.REMTERM = 3;
            ASSERT_TRUE(loans.put());
        }
        ASSERT_TRUE(frame.commit());
        auto now = test::snapshot(*db);
        now.erase("CSTAT");
        now.erase("PENINT");
        now.erase("CON_DATA");
        auto want = fresh;
        want.erase("CSTAT");
        want.erase("PENINT");
        want.erase("CON_DATA");
        ASSERT_EQ(difference(want, now), Rows{});
    }
};

// Cancels once the run has read `at` loans.
class CancelAt : public Progress {
public:
    explicit CancelAt(std::int64_t at) : at_(at) {}
    void step(int, std::int64_t records) override { seen_ = records; }
    bool cancelled() override { return seen_ >= at_; }

private:
    std::int64_t at_;
    std::int64_t seen_ = 0;
};

TEST_F(InterestBookTest, InterruptedRunThenRunAgainEqualsAnUninterruptedRun) {
    addBook(1000);
    const auto fresh = test::snapshot(*db);
    ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
    const auto whole = test::snapshot(*db);

    auto restore = [&] { undoRuns(fresh); };
    auto& faults = test::injectFaults(*db);
    for (int percent : {10, 50, 90}) {
        SCOPED_TRACE(percent);
        restore();
        // A store failure part-way: each loan adds eight charge rows.
        faults.failAt(test::FaultBackend::Op::Insert, percent * 8 * 10, test::FaultBackend::Fault::DiskFull);
        auto broken = run(ymd(2017, 6, 16));
        EXPECT_TRUE(faults.fired());
        EXPECT_EQ(broken.failure.code, store::Err::DiskFull);
        EXPECT_LT(broken.charged, 1000);
        faults.clear();
        ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
        EXPECT_EQ(difference(whole, test::snapshot(*db)), Rows{});

        restore();
        NullProgress none;
        CancelAt cancel(percent * 10);
        auto cancelled = runInterest(*db, session, monthlyRun(), ymd(2017, 6, 16), cancel);
        EXPECT_TRUE(cancelled.cancelled);
        EXPECT_EQ(cancelled.charged, percent * 10 - 1);   // the first loan's client is not marked for interest
        EXPECT_EQ(runReport(cancelled), "The run stopped after charging " + std::to_string(percent * 10 - 1) +
                                            " loans.|" + kRunAgain);
        ASSERT_TRUE(runInterest(*db, session, monthlyRun(), ymd(2017, 6, 16), none).failure.ok());
        EXPECT_EQ(difference(whole, test::snapshot(*db)), Rows{});
    }
}

// The loans charged to `runDate` in the store.
std::int64_t loansChargedTo(store::Database& db, DayNumber runDate) {
    std::int64_t n = 0;
    for (const auto& l : test::allRows<rec::LOANS>(db)) n += l.INTCALCDATE == runDate;
    return n;
}

const std::string kRunBusy = "Data Files Busy: Another workstation is still writing to the data files, so LOANS "
                             "could not be written.|Try Again?";

// A run that meets a busy store asks whether to try again. Yes runs it again with the same date
// in the same action: it charges what the stopped try left and the book ends as an
// uninterrupted run leaves it, with no "already run" question. No ends it with the closing
// report of the loans it charged, the tries before included.
TEST_F(InterestBookTest, ABusyRunGoesAgainOnYesAndEndsWithItsReportOnNo) {
    addBook(60);
    const DayNumber runDate = ymd(2017, 6, 16);
    const auto fresh = test::snapshot(*db);
    ASSERT_TRUE(run(runDate).failure.ok());
    const auto whole = test::snapshot(*db);
    auto& faults = test::injectFaults(*db);
    struct Case {
        const char* name;
        std::vector<int> answers;   // to each busy question, in turn
        int busyInserts;            // one after the other: the try after the first fails at once
        bool finishes;
    };
    const Case cases[] = {
        {"Yes", {1}, 1, true},
        {"busy twice, Yes twice", {1, 1}, 2, true},
        {"No", {2}, 1, false},
        {"Yes, then No", {1, 2}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        undoRuns(fresh);
        ScriptedPrompter prompter;
        for (int a : c.answers) prompter.answer(a);
        // Part-way through the third batch of ten loans: two batches landed.
        faults.failAt(test::FaultBackend::Op::Insert, 8 * 25, test::FaultBackend::Fault::Busy, c.busyInserts);
        NullProgress progress;
        const RunResult result = runInterestTryingAgain(*db, prompter, session, monthlyRun(), runDate, progress, {},
                                                        10, std::chrono::hours(1));
        ASSERT_TRUE(faults.fired());
        faults.clear();
        tellRunEnd(prompter, monthlyRun(), result);
        const Rows asked(c.answers.size(), kRunBusy);
        if (c.finishes) {
            EXPECT_TRUE(result.failure.ok()) << result.failure.text;
            EXPECT_EQ(result.charged, 60);
            EXPECT_EQ(prompter.texts(), asked);
            EXPECT_EQ(difference(whole, test::snapshot(*db)), Rows{});
            continue;
        }
        EXPECT_EQ(result.failure.code, store::Err::Busy);
        EXPECT_TRUE(result.failure.reported);
        // The two batches that landed: the first also held the fixture's loan, whose client is
        // not marked for interest.
        const std::int64_t charged = loansChargedTo(*db, runDate);
        EXPECT_EQ(charged, 19);
        EXPECT_EQ(result.charged, charged);
        Rows told = asked;
        told.push_back("Monthly Interest: The run stopped after charging " + std::to_string(charged) + " loans.|" +
                       kRunAgain);
        EXPECT_EQ(prompter.texts(), told);
    }
}

// On the data server, gone while the busy question waits for the clerk: the run tried again
// meets the outage and says so with the run's "Data Server" message, and no closing report
// after it could pass for the whole run.
class InterestOnOwnServer : public InterestTest {
protected:
    bool onServer() const override { return true; }
    const store::testing::TestServer& dataServer() const override { return own.server(); }

    store::testing::OwnServer own;
};

// Answers the busy question Yes once the server is halted.
class HaltThenYes : public ScriptedPrompter {
public:
    explicit HaltThenYes(store::testing::OwnServer& own) : own_(own) {}
    int ask(const Message& message) override {
        if (message.title == "Data Files Busy") {
            halted = own_.halt();
            answer(1);
        }
        return ScriptedPrompter::ask(message);
    }
    bool halted = false;

private:
    store::testing::OwnServer& own_;
};

TEST_F(InterestOnOwnServer, ABusyRunTriedAgainOnAHaltedServerSaysTheServerIsGone) {
    ASSERT_TRUE(own.started());
    addWorkedLoan();
    const DayNumber runDate = ymd(2017, 6, 16);
    ScriptedPrompter yes;
    yes.answer(1);
    ASSERT_TRUE(startRun(*db, yes, runDate).isDone());
    auto& faults = test::injectFaults(*db);
    faults.failAt(test::FaultBackend::Op::Insert, 1, test::FaultBackend::Fault::Busy);
    HaltThenYes prompter(own);
    NullProgress progress;
    const RunResult result = runInterestTryingAgain(*db, prompter, session, monthlyRun(), runDate, progress);
    tellRunEnd(prompter, monthlyRun(), result);
    EXPECT_TRUE(prompter.halted);
    EXPECT_TRUE(store::isServerOutage(result.failure)) << result.failure.text;
    EXPECT_EQ(prompter.texts(),
              (Rows{kRunBusy, "Data Server: The data server cannot be reached, so the run stopped at LOANS.|What it "
                              "saved before it stopped stays saved. When the server is back, run it again to finish "
                              "it."}));
    ASSERT_TRUE(own.resume());
}

// The book on the data server: the run's waits grow with the rows it reads and writes and with
// its batches, not with its loans (a batch's rows of each file come in a few statements, and its
// charges, read ahead by their unique key, tell each add that it cannot clash).
class InterestBookOnServer : public InterestBookTest {
protected:
    bool onServer() const override { return true; }

    static constexpr int kLoansPerBatch = 100;
    struct Cost {
        std::int64_t waits = 0;
        std::int64_t rowsRead = 0;      // each loan, its client and its payment rows
        std::int64_t rowsWritten = 0;   // the loans charged, their charges and penalty rows
        std::int64_t batches = 0;
    };
    // A run over a fresh book of `loans` loans (in a store of its own), in batches of
    // kLoansPerBatch that land by their loans alone.
    Cost runOverFreshBook(int loans) {
        TearDown();
        SetUp();
        Cost cost;
        if (HasFatalFailure()) return cost;
        addBook(loans);
        ScriptedPrompter yes;
        yes.answer(1);
        EXPECT_TRUE(startRun(*db, yes, ymd(2017, 6, 16)).isDone());
        NullProgress progress;
        const auto before = db->backend().traffic().waits;
        const RunResult result = runInterest(*db, session, monthlyRun(), ymd(2017, 6, 16), progress, {},
                                             kLoansPerBatch, std::chrono::hours(1));
        cost.waits = db->backend().traffic().waits - before;
        EXPECT_TRUE(result.failure.ok()) << result.failure.text;
        EXPECT_EQ(result.charged, loans);
        const int withFixtureLoan = loans + 1;
        cost.rowsRead = 2 * withFixtureLoan + loans / 2;
        cost.rowsWritten = result.charged + static_cast<std::int64_t>(allRows<rec::CSTAT>().size()) +
                           static_cast<std::int64_t>(allRows<rec::PENINT>().size());
        cost.batches = (withFixtureLoan + kLoansPerBatch - 1) / kLoansPerBatch;
        return cost;
    }
};

TEST_F(InterestBookOnServer, WaitsGrowWithTheRowsAndTheBatchesNotWithTheLoans) {
    // Reads come about 200 rows a wait; writes go 64 to a wait (the store's deferred writes); a
    // batch opens and lands its frame, takes row identities and reads each file's first ranges
    // by a first guess of their size, then the rest: a few waits per file.
    constexpr std::int64_t kWaitsPerBatch = 16;
    const Cost small = runOverFreshBook(100);
    const Cost large = runOverFreshBook(500);
    EXPECT_LE(large.waits - small.waits, (large.rowsRead - small.rowsRead) / 200 +
                                             (large.rowsWritten - small.rowsWritten) / 64 +
                                             kWaitsPerBatch * (large.batches - small.batches))
        << "101 loans: " << small.waits << " waits, 501 loans: " << large.waits;
}

// A batch's loans come in one page of the walk, however wide a loan's record (a page of the loan
// file is otherwise 64 records), and each file's rows for them in one statement: a batch of 100
// loans that charges each costs its landing (with the next batch's begin), a read of its loans
// and one of each file's rows (clients, charges, payments, penalty rows), its identities and
// the exchanges of its writes beyond those: not a read of each file for every 64 loans.
TEST_F(InterestBookOnServer, ABatchWiderThanAPageOfLoansReadsItsLoansOnce) {
    constexpr std::int64_t kWaitsPerBatch = 8;
    const Cost small = runOverFreshBook(100);
    const Cost large = runOverFreshBook(500);
    RecordProperty("waits_at_101", static_cast<int>(small.waits));
    RecordProperty("waits_at_501", static_cast<int>(large.waits));
    EXPECT_LE(large.waits - small.waits, kWaitsPerBatch * (large.batches - small.batches))
        << "101 loans: " << small.waits << " waits, 501 loans: " << large.waits;
}

}  // namespace
}  // namespace tova::accounts::testing
