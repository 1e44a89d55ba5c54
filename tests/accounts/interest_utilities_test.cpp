// The bookkeeping utilities of the interest runs and the per-loan recalculation.

#include <gtest/gtest.h>

#include "accounts/interest_recalc.h"
#include "accounts/interest_utilities.h"
#include "accounts/run_register.h"
#include "interest_fixture.h"
#include "support/read_faults.h"
#include "support/store_snapshot.h"

namespace tova::accounts::testing {
namespace {

using Rows = std::vector<std::string>;

// Lists the register's dates in file order, so the tests can check which row changed and not only
// which dates are present. The result is empty both for a register with no rows and for one whose
// file order cannot be set.
std::vector<DayNumber> registerDays(store::Database& db) {
    std::vector<DayNumber> out;
    store::File<rec::CON_DATA> reg(db);
    if (!reg.setFileOrder()) return out;
    while (reg.next()) out.push_back(reg.rec.DATE);
    return out;
}

// The three steps depend on each other: the removal takes back the rows and totals of 16/06/2017,
// the date is set back, and only then is the same day run again. The charges of 16/05/2017 must
// come through untouched and the 16/06/2017 rows must appear once.
TEST_F(InterestTest, RemoveRunSetDateBackAndRunAgainChargesTheDayOnce) {
    addWorkedLoan();
    ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
    NullProgress progress;
    ASSERT_TRUE(removeInterestRun(*db, ymd(2017, 6, 16), progress));
    // INTCALC holds the monthly fee as well as the interest: 20.00 + 6.01 = 26.01 from the
    // 16/05/2017 rows. The last field shows that the removal leaves INTCALCDATE at 16/06/2017.
    EXPECT_EQ(totalsOf("WRK0000001"), "26.01 10.00 4.00 2 16/06/2017");   // REMTERM given back
    // The register keeps a row with date 0 at its front after the removal; it is not left without
    // rows.
    EXPECT_EQ(registerDays(*db).front(), 0);
    // Needed because the removal did not move INTCALCDATE. With the loan back at 16/05/2017, the
    // run has the period up to 16/06/2017 to charge again.
    ASSERT_TRUE(setIntCalcDate(*db, ymd(2017, 5, 16), progress));
    ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
    // The second run starts from the stored totals: 1164.01, less 500.00 from 01/06.
    EXPECT_EQ(chargesOf("WRK0000001"), (Rows{"16/05/2017 Insure 10.00", "16/05/2017 Mth Fee 20.00",
                                              "16/05/2017 Opt Ins 4.00", "16/05/2017 Int 6.01",
                                              "16/06/2017 Insure 10.00", "16/06/2017 Mth Fee 20.00",
                                              "16/06/2017 Opt Ins 4.00", "16/06/2017 Int 27.98"}));
    // 26.01 kept from May, plus the 20.00 fee and 27.98 interest of June, gives 73.99.
    EXPECT_EQ(totalsOf("WRK0000001"), "73.99 20.00 8.00 1 16/06/2017");
}

// A total that never counted one of the day's rows loses nothing for it: the totals are
// the rows that remain.
TEST_F(InterestTest, RemoveRunLeavesTheTotalsOfTheRowsThatRemain) {
    store::File<rec::LOANS> loans(*db);
    chargedWorkedLoan(loans);
    loans.rec.INSCALC = 10;   // the 16/06 "Insure" row was never counted
    ASSERT_TRUE(loans.put());
    NullProgress progress;
    ASSERT_TRUE(removeInterestRun(*db, ymd(2017, 6, 16), progress));
    // Taking the removed 10.00 off the stored 10.00 would give 0.00, but the "Insure" row of
    // 16/05/2017 still stands, so INSCALC must be 10.00.
    EXPECT_EQ(totalsOf("WRK0000001"), "26.01 10.00 4.00 2 16/06/2017");
}

TEST_F(InterestTest, RemoveRunBacksOutFuneralPolicyAndPenaltyRows) {
    addInterestClient("FUN0000001");
    BookLoan b;
    b.client = "FUN0000001";
    b.loanDate = ymd(2017, 8, 10);
    // A small INTERESTORG makes the run write penalty rows, which the removal must then back out
    // along with the charges.
    b.interestOrg = 5;
    addBookLoan(b);
    ASSERT_TRUE(run(ymd(2017, 9, 16)).failure.ok());
    // One penalty row for each 16th charged. Without two rows here, the check below that one
    // remains would prove nothing about the removal.
    ASSERT_EQ(allRows<rec::PENINT>().size(), 2u);
    NullProgress progress;
    ASSERT_TRUE(removeInterestRun(*db, ymd(2017, 9, 16), progress));
    EXPECT_EQ(chargesOf("FUN0000001"),
              (Rows{"16/08/2017 Mth Fee 20.00", "16/08/2017 Funeral Po 4.00", "16/08/2017 Int 6.00"}));
    // The 20.00 fee and 6.00 interest make 26.00. The "Funeral Po" row counts in the third total,
    // OPTINSCALC, and not in INSCALC, so removing the September row must reduce that third total.
    EXPECT_EQ(totalsOf("FUN0000001"), "26.00 0.00 4.00 2 16/09/2017");
    auto penalties = allRows<rec::PENINT>();
    ASSERT_EQ(penalties.size(), 1u);
    EXPECT_EQ(penalties[0].DATE, ymd(2017, 8, 16));
}

// A look-up of a file that fails is a failure, never a file that is not there: the register
// is not taken to hold no run (the month would be charged twice), and a removal stops with
// nothing removed, whichever look-up fails, rather than answer done having removed nothing or
// left the register's date.
TEST_F(InterestTest, AFailedLookUpNeitherHidesARunNorRemovesPartOfOne) {
    addWorkedLoan();
    ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
    {
        auto& faults = test::injectFaults(*db);
        // The fault strikes one look-up of CON_DATA and is then spent, which is why the same
        // question asked again below succeeds and finds the run.
        faults.failAt(test::FaultBackend::Op::LookUp, 1, test::FaultBackend::Fault::IoError, 1, "CON_DATA");
        bool holds = false;
        const store::Status st = registerHolds(*db, ymd(2017, 6, 16), holds);
        EXPECT_TRUE(faults.fired());
        EXPECT_EQ(st.code, store::Err::System) << "answered " << (holds ? "held" : "not held");
        ASSERT_TRUE(registerHolds(*db, ymd(2017, 6, 16), holds));
        EXPECT_TRUE(holds);
    }

    // The charged store is copied to a folder beside the work folder, so that each failing removal
    // can start from the same state. The database is closed before the copy, and a template left
    // by an earlier test run is cleared first.
    const auto kept = folder.parent_path() / (folder.filename().string() + "-template");
    db.reset();
    std::filesystem::remove_all(kept);
    std::filesystem::copy(folder, kept, std::filesystem::copy_options::recursive);
    // Closes the store before its files are replaced, then reopens it in the fixture's own db. The
    // check after each removal reads through db, so it sees the store that this very removal
    // worked on.
    auto fresh = [&]() -> store::Database& {
        db.reset();
        test::copyWorkFolder(kept, folder);
        store::Status st;
        db = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
        EXPECT_TRUE(db) << st.text;
        return *db;
    };
    const test::StoreSnapshot before = test::snapshot(fresh());
    store::Status removed;
    NullProgress progress;
    // The removal is repeated on a fresh store with a different look-up failing each time. Each
    // attempt must report the system error and leave a snapshot equal to the one taken before.
    const int lookUps = test::forEveryFailedRead(
        fresh, [&](store::Database& d) { removed = removeInterestRun(d, ymd(2017, 6, 16), progress); },
        [&](int) {
            EXPECT_EQ(removed.code, store::Err::System);
            EXPECT_EQ(test::snapshot(*db), before);
        },
        test::FaultBackend::Fault::IoError, test::FaultBackend::Op::LookUp);
    // Guards against a pass in which hardly any look-up was made to fail.
    EXPECT_GT(lookUps, 2);
    std::filesystem::remove_all(kept);
}

// A live loan gets the later of the given day and its own loan date, whatever INTCALCDATE held
// before. With 16/05/2017 given, a loan of 10/01/2017 gets 16/05/2017 and a loan of 20/05/2017
// keeps to 20/05/2017.
TEST_F(InterestTest, SetIntCalcDateNeverBeforeTheLoanDate) {
    struct Case {
        const char* client;
        DayNumber loanDate, intCalcDate;
        const char* status;
        DayNumber expected;
    } cases[] = {
        {"SET0000001", ymd(2017, 6, 1), 0, "", ymd(2017, 6, 1)},                        // never run, made after D
        {"SET0000002", ymd(2017, 1, 10), ymd(2017, 6, 16), "", ymd(2017, 5, 16)},       // run: back to D
        {"SET0000003", ymd(2017, 5, 20), ymd(2017, 6, 16), "", ymd(2017, 5, 20)},       // run, made after D
        {"SET0000004", ymd(2017, 1, 10), ymd(2017, 6, 16), "BAD", ymd(2017, 6, 16)},    // not live: untouched
    };
    for (const auto& c : cases) {
        BookLoan b;
        b.client = c.client;
        b.loanDate = c.loanDate;
        b.intCalcDate = c.intCalcDate;
        b.status = c.status;
        addBookLoan(b);
    }
    NullProgress progress;
    ASSERT_TRUE(setIntCalcDate(*db, ymd(2017, 5, 16), progress));
    for (const auto& c : cases) EXPECT_EQ(loanOf(c.client).INTCALCDATE, c.expected) << c.client;
    // Setting the date also writes the register, which ends up with the given day as its single
    // row.
    EXPECT_EQ(registerDays(*db), (std::vector<DayNumber>{ymd(2017, 5, 16)}));
}

TEST_F(InterestTest, RemoveAllInterestEmptiesTheChargesAndZeroesEveryLoan) {
    addWorkedLoan();
    ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
    NullProgress progress;
    ASSERT_TRUE(removeAllInterest(*db, progress));
    // The charges file is emptied but must still exist.
    EXPECT_EQ(db->fileExists("CSTAT").table(), store::Table::Exists);
    EXPECT_TRUE(allRows<rec::CSTAT>().empty());
    EXPECT_TRUE(registerDays(*db).empty());
    for (const auto& l : allRows<rec::LOANS>()) {
        EXPECT_EQ(l.INTCALC + l.INSCALC + l.OPTINSCALC, 0);
        EXPECT_EQ(l.INTCALCDATE, 0);
    }
    // The next run starts again from the loan date with a new register.
    ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
    // A run that finds the register empty puts a row of 16/02/2009 ahead of the row for its own
    // date.
    EXPECT_EQ(registerDays(*db), (std::vector<DayNumber>{ymd(2009, 2, 16), ymd(2017, 6, 16)}));
}

TEST_F(InterestTest, CorrectInsuranceAmountsRefusesOutside2010AndRecountsWithin) {
    // Replaces the whole register. The dates are added in the order given, and that order matters
    // because the last one decides the cases below.
    auto setRegister = [&](std::vector<DayNumber> dates) {
        ASSERT_TRUE(db->emptyFile(rec::CON_DATA::def()));
        store::File<rec::CON_DATA> reg(*db);
        for (auto d : dates) {
            reg.clear();
            reg.rec.DATE = d;
            ASSERT_TRUE(reg.add());
        }
    };
    addInterestClient("COR0000001");
    BookLoan b;
    b.client = "COR0000001";
    b.loanDate = ymd(2010, 1, 10);
    // Deliberately not the sum of the rows added below (5 + 10 + 10 = 25), so an unchanged 99
    // shows that a refusal recounted nothing.
    b.insCalc = 99;
    addBookLoan(b);
    addRow("COR0000001", ymd(2009, 2, 16), "Insure", 5);
    addRow("COR0000001", ymd(2010, 5, 16), "Insure", 10);
    addRow("COR0000001", ymd(2010, 6, 16), "Insure", 10);
    NullProgress progress;
    // The year alone does not decide: a register ending in 16/07/2010 is refused too, while the
    // one ending in 16/06/2010 further down is accepted.
    for (auto dates : {std::vector<DayNumber>{ymd(2009, 2, 16), ymd(2017, 6, 16)},
                       std::vector<DayNumber>{ymd(2009, 2, 16), ymd(2010, 6, 16), ymd(2010, 7, 16)}}) {
        setRegister(dates);
        ScriptedPrompter prompter;
        EXPECT_EQ(correctInsuranceAmounts(*db, prompter, progress).kind(), core::ResultKind::Refused);
        EXPECT_EQ(prompter.texts(), (Rows{"Utility Error: You can no longer run this utikity"}));
        EXPECT_EQ(loanOf("COR0000001").INSCALC, 99);
    }
    setRegister({ymd(2009, 2, 16), ymd(2010, 5, 16), ymd(2010, 6, 16)});
    ScriptedPrompter prompter;
    EXPECT_EQ(correctInsuranceAmounts(*db, prompter, progress).kind(), core::ResultKind::Done);
    EXPECT_EQ(prompter.texts(),
              (Rows{"Important Reminder: Remember to run the Interest Calculation for 16/06/2010",
                    "Important Reminder: Remember to run the Interest Calculation for 16/06/2010"}));
    // The rows of 16/02/2009 and 16/06/2010 are both gone, and INSCALC is recounted from the one
    // that remains: 10.00 in place of 99.
    EXPECT_EQ(chargesOf("COR0000001"), (Rows{"16/05/2010 Insure 10.00"}));
    EXPECT_EQ(totalsOf("COR0000001"), "0.00 10.00 0.00 3 16/05/2010");
    // The last register row is changed from 16/06/2010 to 16/05/2010 and not deleted, so
    // 16/05/2010 now stands twice.
    EXPECT_EQ(registerDays(*db), (std::vector<DayNumber>{ymd(2009, 2, 16), ymd(2010, 5, 16), ymd(2010, 5, 16)}));
}

TEST_F(InterestTest, RecalculationRepostsThePeriodAfterTheStartDate) {
    addWorkedLoan();
    ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
    session.VAT_RATE = 15;
    const LoanKey key{"WRK0000001", 1, "Short Term"};
    // An empty date counts as before the loan date and is refused with the same message as
    // 09/05/2017.
    for (DayNumber bad : {DayNumber(0), ymd(2017, 5, 9)}) {
        ScriptedPrompter prompter;
        EXPECT_EQ(recalculateInterest(*db, session, prompter, key, bad, ymd(2017, 6, 16)).kind(),
                  core::ResultKind::Refused);
        EXPECT_EQ(prompter.texts(), (Rows{"Dates: The START DATE must not be before the loan date"}));
    }
    // Another user at another time and branch recalculates: the reposted rows are theirs.
    session.LOGPROG = "supervisor-two";
    // The session's branch has a name after its number; the reposted rows must carry only "0020".
    session.BRANCH_ID = "0020 Durban";
    session.fixedToday = ymd(2017, 6, 21);
    session.fixedClock = clockCount(11, 15, 0);
    ScriptedPrompter prompter;
    ASSERT_EQ(recalculateInterest(*db, session, prompter, key, ymd(2017, 5, 16), ymd(2017, 6, 20)).kind(),
              core::ResultKind::Done);
    // 1164.01 from 17/05 (the 16/06 monthly fee is not yet charged then), less 500.00 from
    // 01/06, insurance and optional insurance on the 16th; the interest of 17/06 to 20/06 is
    // not posted.
    EXPECT_EQ(chargesOf("WRK0000001"),
              (Rows{"16/05/2017 Insure 10.00", "16/05/2017 Mth Fee 20.00", "16/05/2017 Opt Ins 4.00",
                    "16/05/2017 Int 6.01", "16/06/2017 Mth Fee 20.00", "16/06/2017 Insure 10.00",
                    "16/06/2017 Opt Ins 4.00", "16/06/2017 Int 27.98"}));
    // The same totals as removing the run and charging it again. REMTERM stays at 1: a
    // recalculation does not count the term down a second time.
    EXPECT_EQ(totalsOf("WRK0000001"), "73.99 20.00 8.00 1 16/06/2017");
    EXPECT_EQ(loanOf("WRK0000001").VAT, 24);
    int reposted = 0;
    for (const auto& c : allRows<rec::CSTAT>()) {
        // Rows up to the start date and the monthly fees are not reposted, so they still carry the
        // first run's user, branch and time and are left out of these checks.
        if (!(c.CLIENT_ID == "WRK0000001") || c.ZDATE <= ymd(2017, 5, 16) || c.TYPE == "Mth Fee") continue;
        SCOPED_TRACE(c.TYPE.str());
        ++reposted;
        EXPECT_EQ(c.BRANCH_ID.str(), "0020");
        EXPECT_EQ(c.X_ID.str(), "supervisor-two");
        EXPECT_EQ(c.X_DATE, ymd(2017, 6, 21));
        EXPECT_EQ(c.X_TIME, clockCount(11, 15, 0));
        EXPECT_EQ(c.CREDIT, 0);
        EXPECT_EQ(c.SENT, 0);
    }
    // Fails if the filter above skipped every row, since the checks in the loop would then never
    // have run.
    EXPECT_GT(reposted, 0);
}

// Recalculating the period of a run that charged one 16th gives the run's own figures: the
// principal at the start holds each charge once, and a charge dated after the start (the
// 16/07 monthly fee) earns no interest from it.
TEST_F(InterestTest, RecalculatingARunsPeriodRepostsTheRunsInterest) {
    addWorkedLoan();
    ASSERT_TRUE(run(ymd(2017, 6, 16)).failure.ok());
    ASSERT_TRUE(run(ymd(2017, 7, 16)).failure.ok());
    Rows charged = chargesOf("WRK0000001");
    // Makes sure the second run really charged July before its rows are used as the expected
    // result.
    ASSERT_NE(std::find(charged.begin(), charged.end(), "16/07/2017 Int 21.62"), charged.end());
    const std::string totals = totalsOf("WRK0000001");

    session.VAT_RATE = 15;
    ScriptedPrompter prompter;
    ASSERT_EQ(
        recalculateInterest(*db, session, prompter, {"WRK0000001", 1, "Short Term"}, ymd(2017, 6, 16), ymd(2017, 7, 16))
            .kind(),
        core::ResultKind::Done);
    Rows recharged = chargesOf("WRK0000001");
    // Reposted rows come after the kept ones, so the order differs from the run's. Sorting both
    // lists compares the rows themselves, and a missing or doubled row still shows.
    std::sort(charged.begin(), charged.end());
    std::sort(recharged.begin(), recharged.end());
    EXPECT_EQ(recharged, charged);
    EXPECT_EQ(totalsOf("WRK0000001"), totals);
}

}  // namespace
}  // namespace tova::accounts::testing
