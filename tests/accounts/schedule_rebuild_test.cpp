// The schedule utilities: the missing-schedule run over the loans of one branch from a day
// on, and the rebuild of the whole schedule file from the initial schedules.

#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/hidden_row.h"
#include "accounts/schedule_rebuild.h"
#include "dictionary/money.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

class ScheduleRebuild : public testing::AccountTest {
protected:
    // A loan like L1 under another number (or client, type), without schedule rows.
    void addLoan(const char* client, int no, DayNumber date, const char* status = "", double term = 3,
                 const char* type = "Short Term") {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = kClient;
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = static_cast<decltype(loans.rec.LOAN_NO)>(no);
        loans.rec.LOAN_TYPE = type;
        loans.rec.LOAN_DATE = date;
        loans.rec.REPAY_DATE = date + 31;
        loans.rec.STATUS = status;
        loans.rec.WRITEOFF_AMOUNT = term;
        ASSERT_TRUE(loans.add());
    }
    std::vector<int> scheduledLoans() {
        std::set<int> loans;
        for (const auto& r : allRows<rec::SCHEDULE>())
            if (r.CLIENT_ID == kClient) loans.insert(r.LOAN_NO);
        return {loans.begin(), loans.end()};
    }
    core::Result<> runMissing(DayNumber from, const char* branch, MissingScheduleCounts& counts) {
        Session s = session;
        s.EMP_DATE = from;
        s.CLIBRANCH = branch;
        std::vector<std::string> shown;
        auto outcome = recreateMissingSchedules(*db, s, prompter, progress, {}, counts);
        // The loan the workspace has is never touched.
        EXPECT_EQ(s.CLIENT_ID, session.CLIENT_ID);
        EXPECT_EQ(s.LOAN_NO, session.LOAN_NO);
        return outcome;
    }
    void addInitial(int loanNo, const char* type, DayNumber date, double amount) {
        store::File<rec::ORIGSCED> initial(*db);
        initial.clear();
        initial.rec.CLIENT_ID = kClient;
        initial.rec.LOAN_NO = static_cast<decltype(initial.rec.LOAN_NO)>(loanNo);
        initial.rec.LOAN_TYPE = type;
        initial.rec.ZDATE = date;
        initial.rec.AMOUNT = amount;
        initial.rec.ORIGDATE = date;
        initial.rec.BRANCH_ID = "0010";
        initial.rec.ZUNIQUE = session.stamps->next();
        ASSERT_TRUE(initial.add());
    }
    // (loan, type, date, amount, received, paid date) of every schedule row in stored order.
    std::vector<std::string> schedule() {
        std::vector<std::string> v;
        for (const auto& r : allRows<rec::SCHEDULE>())
            v.push_back(std::to_string(r.LOAN_NO) + " " + r.LOAN_TYPE.str() + " " + std::to_string(r.ZDATE) + " " +
                        std::to_string(cents(r.AMOUNT)) + " " + std::to_string(cents(r.RECEIVED)) + " " +
                        std::to_string(r.PAID_DATE));
        return v;
    }
    ScriptedPrompter prompter;
    NullProgress progress;
};

TEST_F(ScheduleRebuild, MissingRunTreatsLiveLoansOfTheBranchFromTheDayOn) {
    const DayNumber day = ymd(2017, 7, 1);
    addLoan(kClient, 2, day);                 // on the day: scheduled
    addLoan(kClient, 3, day - 1);             // the day before: skipped
    addLoan(kClient, 4, day, "REP");          // repossessed: skipped
    addLoan(kClient, 5, day, "", 0);          // no term: skipped
    addLoan(kClient, 6, day + 20);            // later: scheduled
    addLoan("XYZ0000001", 1, day);            // another branch: skipped
    {
        // A blank branch matches no loan: every loan is read, nothing is created.
        MissingScheduleCounts counts;
        EXPECT_EQ(runMissing(day, "", counts).kind(), core::ResultKind::Done);
        EXPECT_EQ(counts.read, 7);
        EXPECT_EQ(counts.records, 7);
        EXPECT_EQ(counts.created, 0);
        EXPECT_EQ(scheduledLoans(), std::vector<int>{1});
    }
    MissingScheduleCounts counts;
    EXPECT_EQ(runMissing(day, "ABC ", counts).kind(), core::ResultKind::Done);
    EXPECT_EQ(counts.created, 2);
    EXPECT_EQ(scheduledLoans(), (std::vector<int>{1, 2, 6}));
    EXPECT_TRUE(prompter.shown.empty());
    // Each new schedule is the schedule creation's: three monthly instalments, kept in ORIGSCED.
    int loan2 = 0, kept2 = 0;
    for (const auto& r : allRows<rec::SCHEDULE>()) loan2 += r.LOAN_NO == 2;
    for (const auto& r : allRows<rec::ORIGSCED>()) kept2 += r.LOAN_NO == 2;
    EXPECT_EQ(loan2, 3);
    EXPECT_EQ(kept2, 3);
    // Run again: nothing more to create.
    EXPECT_EQ(runMissing(day, "ABC", counts).kind(), core::ResultKind::Done);
    EXPECT_EQ(counts.created, 0);
}

TEST_F(ScheduleRebuild, MissingRunStopsAtAFailedWriteAndKeepsTheLoansBefore) {
    const DayNumber day = ymd(2017, 7, 1);
    addLoan(kClient, 2, day);
    addLoan(kClient, 3, day);
    addLoan(kClient, 4, day);
    // Loan 2's schedule lands; loan 3's first row fails; loan 4 is never treated.
    auto& faults = test::injectFaults(*db);
    faults.failAt(test::FaultBackend::Op::Insert, 7, test::FaultBackend::Fault::DiskFull);
    MissingScheduleCounts counts;
    const auto run = runMissing(day, "ABC", counts);
    EXPECT_TRUE(run.isFailed());
    EXPECT_EQ(run.status().code, store::Err::DiskFull);
    EXPECT_TRUE(faults.fired());
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(scheduledLoans(), (std::vector<int>{1, 2}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Corruption Dedected");
}

class ScheduleFileRebuild : public ScheduleRebuild {
protected:
    void SetUp() override {
        ScheduleRebuild::SetUp();
        // L1's initial schedule with a duplicate (same date and amount) and a second row of
        // the same date with another amount; loan 2 of another type with its own rows.
        addInitial(1, "Short Term", ymd(2017, 6, 16), 459);
        addInitial(1, "Short Term", ymd(2017, 7, 17), 459);
        addInitial(1, "Short Term", ymd(2017, 6, 16), 459);
        addInitial(1, "Short Term", ymd(2017, 6, 16), 100);
        addInitial(1, "Short Term", ymd(2017, 8, 16), 458);
        addInitial(2, "Med Term", ymd(2017, 6, 30), 300);
        addInitial(2, "Med Term", ymd(2017, 7, 31), 300);
        addTransaction(ymd(2017, 6, 20), "Payment", 500);
        addTransaction(ymd(2017, 6, 21), "Payment", 100, "DEL");
        addTransaction(ymd(2017, 6, 22), "Payment", 100, "JNL");
        addTransaction(ymd(2017, 6, 25), "Payment", 10, "REC");
        addTransaction(ymd(2017, 6, 26), "Deposit", 70);
        // A reversed repossession's hidden row and its reversal are no money received.
        addTransaction(ymd(2017, 6, 27), "Payment", 800, "REP");
        testing::hideLastRow(*db);
        addTransaction(ymd(2017, 6, 28), "Payment", 0, "REP", 800);
        testing::hideLastRow(*db);
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = kClient;
        tra.rec.LOAN_NO = 2;
        tra.rec.LOAN_TYPE = "Med Term";
        tra.rec.ZDATE = ymd(2017, 7, 1);
        tra.rec.TYPE = "Payment";
        tra.rec.CREDIT = 350;
        tra.rec.BRANCH_ID = "0010";
        tra.rec.ZUNIQUE = session.stamps->next();
        ASSERT_TRUE(tra.add());
    }
    core::Result<> rebuild(ScheduleRebuildCounts& counts) {
        phases.clear();
        return Recreate_Schedule_File(*db, prompter, progress,
                                      [&](RebuildPhase p, std::int64_t rows) {
                                          phases.push_back(std::string(rebuildPhaseText(p)) + " " + std::to_string(rows));
                                      },
                                      counts);
    }
    std::vector<std::string> phases;
};

TEST_F(ScheduleFileRebuild, RebuildsFromTheInitialSchedulesAndLaysTheLivePayments) {
    ScheduleRebuildCounts counts;
    prompter.answer(1);
    ASSERT_EQ(rebuild(counts).kind(), core::ResultKind::Done);
    EXPECT_EQ(prompter.last().title, "Re-create Schedule File");
    EXPECT_EQ(prompter.last().defaultButton, 2);
    const std::string d1 = std::to_string(ymd(2017, 6, 16)), d2 = std::to_string(ymd(2017, 7, 17)),
                      d3 = std::to_string(ymd(2017, 8, 16)), p1 = std::to_string(ymd(2017, 6, 20)),
                      p2 = std::to_string(ymd(2017, 6, 25));
    // Each loan's rows by date; the duplicate left out, the other amount of the same date kept.
    // 500 + 10 ("REC" counts) are laid on L1; 350 on loan 2's own "Med Term" rows.
    EXPECT_EQ(schedule(), (std::vector<std::string>{
                              "1 Short Term " + d1 + " 45900 45900 " + p1,
                              "1 Short Term " + d1 + " 10000 5100 " + p2,
                              "1 Short Term " + d2 + " 45900 0 0",
                              "1 Short Term " + d3 + " 45800 0 0",
                              "2 Med Term " + std::to_string(ymd(2017, 6, 30)) + " 30000 30000 " +
                                  std::to_string(ymd(2017, 7, 1)),
                              "2 Med Term " + std::to_string(ymd(2017, 7, 31)) + " 30000 5000 " +
                                  std::to_string(ymd(2017, 7, 1)),
                          }));
    EXPECT_EQ(counts.duplicates, 1);
    EXPECT_EQ(counts.scheduleRows, 6);
    EXPECT_EQ(counts.payments, 3);
    EXPECT_EQ(allRows<rec::TEMSCH>().size(), 6u);
    EXPECT_EQ(phases, (std::vector<std::string>{"Removing duplicates 7", "Re-creating records 6",
                                                "Updating Payments 8"}));
}

TEST_F(ScheduleFileRebuild, NoOrAFailedWriteLeavesTheScheduleAsItWas) {
    const auto before = schedule();
    ScheduleRebuildCounts counts;
    EXPECT_EQ(rebuild(counts).kind(), core::ResultKind::Cancelled);  // No, the default
    EXPECT_EQ(schedule(), before);
    EXPECT_TRUE(phases.empty());

    auto& faults = test::injectFaults(*db);
    using Op = test::FaultBackend::Op;
    for (auto [op, nth] : {std::pair{Op::Insert, 3}, {Op::Update, 1}, {Op::Commit, 1}}) {
        SCOPED_TRACE(static_cast<int>(op));
        faults.failAt(op, nth, test::FaultBackend::Fault::DiskFull);
        prompter = ScriptedPrompter{};
        prompter.answer(1);
        const auto rebuilt = rebuild(counts);
        EXPECT_TRUE(rebuilt.isFailed());
        EXPECT_EQ(rebuilt.status().code, store::Err::DiskFull);
        EXPECT_TRUE(faults.fired());
        EXPECT_EQ(schedule(), before);
        EXPECT_TRUE(allRows<rec::TEMSCH>().empty());
        EXPECT_EQ(prompter.last().title, "Corruption Dedected");
    }
}

}  // namespace
}  // namespace tova::accounts
