/*
 * Checks the actions that correct a loan after issue: re-scheduling for a debt counsellor,
 * recalculating VAT, entering opening balances, and rebuilding transaction rows and loan totals
 * from other files. A test arranges stored rows and session values, builds an ActionContext with
 * ctx(), queues an answer where the action will ask, then checks the result, the messages and the
 * rows read again. The context, the test and the action share one store, one session and one
 * prompter. Smaller checks cover the pay schedule's refusals, the contract values and the saved
 * remarks.
 */
#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/loan_corrections.h"
#include "accounts/sale_actions.h"
#include "accounts/transact_file_update.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

class LoanCorrection : public testing::AccountTest {
protected:
    // The actions take the context by non-const reference, so tests keep it in a local variable.
    // It refers to the fixture's own session and prompter: a session value changed after this call
    // is still seen by the action, and messages can be read from the fixture.
    ActionContext ctx() { return {*db, session, prompter}; }

    // Replaces the loan's schedule with the given rows, stamped 1, 2, 3 and so on. The first
    // `received` rows are marked as paid in full and the rest as unpaid.
    void setSchedule(const std::vector<std::pair<DayNumber, double>>& rows, int received) {
        // Empties the whole file, not just this loan's rows. A failed ASSERT here leaves this
        // helper but not the calling test, which would carry on with a partial schedule.
        ASSERT_TRUE(db->emptyFile(rec::SCHEDULE::def()));
        int n = 0;
        for (const auto& [date, amount] : rows) {
            store::File<rec::SCHEDULE> schedule(*db);
            schedule.clear();
            schedule.rec.CLIENT_ID = kClient;
            schedule.rec.LOAN_NO = 1;
            schedule.rec.LOAN_TYPE = "Short Term";
            schedule.rec.ZDATE = date;
            schedule.rec.AMOUNT = amount;
            // Must come before the next line, which compares the raised n with `received`. With
            // received = 2, rows 1 and 2 are paid and row 3 is not.
            schedule.rec.STAMP = ++n;
            schedule.rec.RECEIVED = n <= received ? amount : 0;
            ASSERT_TRUE(schedule.add());
        }
    }

    ScriptedPrompter prompter;
};

// Two of four instalments are paid, which leaves 1000.00. At 300.00 each that makes three full
// instalments and a last one of 100.00. The paid rows stay as they were, and the new total is
// still 2000.00.
TEST_F(LoanCorrection, DebtCounsellorInstalmentsAddUpToTheUnpaidBalance) {
    setSchedule({{ymd(2025, 9, 15), 500}, {ymd(2025, 10, 15), 500}, {ymd(2025, 11, 15), 500}, {ymd(2025, 12, 15), 500}},
                2);
    auto c = ctx();
    // The new instalment comes from a callback that returns an optional amount, so the test
    // supplies 300.00 without a form.
    EXPECT_TRUE(
        debtCounsellorReschedule(c, [] { return std::optional<double>(300); }).isDoneWith(DebtReschedule::Rescheduled));
    auto rows = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
    ASSERT_EQ(rows.size(), 6u);
    const double amounts[] = {500, 500, 300, 300, 300, 100};
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_DOUBLE_EQ(rows[i].AMOUNT, amounts[i]) << i;
    // Two unpaid rows become four, so the dates run on by month past the old end of 15 December,
    // and the stamps continue from 4.
    EXPECT_EQ(rows[4].ZDATE, ymd(2026, 1, 15));
    EXPECT_EQ(rows[5].ZDATE, ymd(2026, 2, 15));
    EXPECT_DOUBLE_EQ(rows[4].STAMP, 5);
    EXPECT_DOUBLE_EQ(rows[5].STAMP, 6);
    // This mark is set by the first run; the repeat below is then refused.
    EXPECT_EQ(loan().DEBTCOUN, 1);

    // Once per loan.
    EXPECT_TRUE(debtCounsellorReschedule(c, [] { return std::optional<double>(300); }).isRefused());
    EXPECT_EQ(prompter.texts().back(), "Re-Schedule Error: This client has already been re-schedule for Debt Counsellor");
}

TEST_F(LoanCorrection, DebtCounsellorKeepsAPartReceiptAndRefusesAnUnknownFrequency) {
    setSchedule({{ymd(2025, 9, 15), 500}, {ymd(2025, 10, 15), 500}}, 1);
    {
        store::File<rec::SCHEDULE> s(*db);
        s.clear();
        s.rec.CLIENT_ID = kClient;
        s.rec.LOAN_NO = 1;
        s.rec.LOAN_TYPE = "Short Term";
        // Positions before the loan's first row, so the two next() calls end on the second
        // instalment, the one to be part-paid.
        ASSERT_TRUE(s.set(rec::SCHEDULE::Key::BY_CLIENT));
        ASSERT_TRUE(s.next());
        ASSERT_TRUE(s.next());
        s.rec.RECEIVED = 200;  // 300.00 of the second still unpaid
        ASSERT_TRUE(s.put());
    }
    store::File<rec::CLIENT> clients(*db);
    clients.clear();
    clients.rec.CLIENT_ID = kClient;
    ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
    // "Daily" is a frequency the re-schedule does not accept. The refusal must come before the
    // loan is marked, otherwise the "Weekly" attempt below would be refused as a repeat.
    clients.rec.SALARY_FREQUENCY = "Daily";
    ASSERT_TRUE(clients.put());
    auto c = ctx();
    EXPECT_TRUE(debtCounsellorReschedule(c, [] { return std::optional<double>(250); }).isRefused());
    EXPECT_EQ(prompter.last().title, "Salary Frequency Error");
    EXPECT_EQ(loan().DEBTCOUN, 0);

    // The client record is still in the buffer from the read above, so only the frequency needs
    // changing before it is written again.
    clients.rec.SALARY_FREQUENCY = "Weekly";
    ASSERT_TRUE(clients.put());
    EXPECT_TRUE(
        debtCounsellorReschedule(c, [] { return std::optional<double>(250); }).isDoneWith(DebtReschedule::Rescheduled));
    auto rows = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
    ASSERT_EQ(rows.size(), 3u);
    // The part-paid row keeps its 200.00 and takes one new instalment on top. Of the 300.00
    // unpaid, 250.00 goes here and 50.00 to a new row one week later.
    EXPECT_DOUBLE_EQ(rows[1].AMOUNT, 450);  // 200.00 received and 250.00 owed
    EXPECT_DOUBLE_EQ(rows[1].RECEIVED, 200);
    EXPECT_DOUBLE_EQ(rows[2].AMOUNT, 50);
    EXPECT_EQ(rows[2].ZDATE, ymd(2025, 10, 22));
}

TEST_F(LoanCorrection, RecalcVatAsksThenWritesEveryCopy) {
    // The fees that carry VAT come to 150 + 50 + 30 = 230, and 15% of that is 34.50. Including the
    // optional insurance would give 39.00.
    updateLoan([](rec::LOANS& l) {
        l.INIT_FEE = 150;
        l.HAND_FEE = 50;
        l.MTH_FEE = 30;
        l.OPT_INS = 30;  // carries no VAT
        l.VAT = 28;
    });
    store::File<rec::QLOANS> quoted(*db);
    quoted.clear();
    quoted.rec.CLIENT_ID = kClient;
    quoted.rec.LOAN_NO = 1;
    quoted.rec.LOAN_TYPE = "Short Term";
    quoted.rec.VAT = 28;
    ASSERT_TRUE(quoted.add());
    addTransaction(ymd(2017, 5, 16), "Loan", 0, "", 1000);
    session.VAT_RATE = 15;
    auto c = ctx();

    // Answers are queued before the action runs, since it asks while running. Answer 2 declines
    // and must leave the old 28 in place; answer 1 accepts.
    prompter.answer(2);
    EXPECT_TRUE(recalcVat(c).isCancelled());
    EXPECT_EQ(prompter.texts().back(), "VAT Update: Old VAT 28 New VAT 34.5 Do you want to update?");
    EXPECT_DOUBLE_EQ(loan().VAT, 28);

    prompter.answer(1);
    EXPECT_TRUE(recalcVat(c).isDoneWith(VatUpdate::Updated));
    EXPECT_DOUBLE_EQ(loan().VAT, 34.5);
    EXPECT_DOUBLE_EQ(allRows<rec::QLOANS>().at(0).VAT, 34.5);
    EXPECT_DOUBLE_EQ(rowsOfL1<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT).at(0).VAT_AMOUNT, 34.5);
    auto sched = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
    EXPECT_DOUBLE_EQ(sched[0].VAT, 34.5);
    // The first instalment carries the full VAT, so the second must stay at 0.
    EXPECT_DOUBLE_EQ(sched[1].VAT, 0);
    // Messages 0 and 1 are the two questions. The third reports that the loan has no ORIGLOAN row;
    // this is shown to the user, but the update still ends as Updated.
    EXPECT_EQ(prompter.texts()[2], "Corruption Dedected: Please run \"Qrevon.EXE\"for file ORIGLOAN. Error is Record Not Found");

    const auto asked = prompter.shown.size();
    EXPECT_TRUE(recalcVat(c).isDoneWith(VatUpdate::Unchanged));  // already right: nothing asked
    EXPECT_EQ(prompter.shown.size(), asked);
}

// A read or write of the re-schedule or the VAT recalculation that fails is a failure with the
// store's status, after the file-error report; nothing is written.
TEST_F(LoanCorrection, DebtCounsellorAndVatFaultsFailAndWriteNothing) {
    using test::FaultBackend;
    setSchedule({{ymd(2025, 9, 15), 500}, {ymd(2025, 10, 15), 500}}, 1);
    session.VAT_RATE = 15;
    updateLoan([](rec::LOANS& l) {
        l.INIT_FEE = 150;
        l.HAND_FEE = 50;
        l.MTH_FEE = 30;
        l.VAT = 28;  // 34.50 at 15%
    });
    // Taken before the first fault, so every case is held against the same schedule.
    const auto scheduleBefore = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
    struct Case {
        const char* what;
        FaultBackend::Op op;
        // Returns the common base, so that the re-schedule and the VAT recalculation, whose
        // results differ in type, fit in one table.
        std::function<core::ResultBase(ActionContext&)> run;
    } cases[] = {
        {"re-schedule: the loan unread", FaultBackend::Op::Fetch,
         [](ActionContext& c) { return debtCounsellorReschedule(c, [] { return std::optional<double>(300); }); }},
        {"re-schedule: the commit", FaultBackend::Op::Commit,
         [](ActionContext& c) { return debtCounsellorReschedule(c, [] { return std::optional<double>(300); }); }},
        {"VAT: the loan unread", FaultBackend::Op::Fetch, [](ActionContext& c) { return recalcVat(c); }},
        {"VAT: the commit", FaultBackend::Op::Commit,
         [this](ActionContext& c) {
             // Queued inside the case because the loop replaces the prompter first, which would
             // discard an answer given earlier.
             prompter.answer(1);  // Yes to the update
             return recalcVat(c);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Drops the messages of the case before, so last() below can only report this one.
        prompter = ScriptedPrompter{};
        auto& faults = test::injectFaults(*db);
        // Fails the first operation of the given kind. Checking fired() afterwards shows that the
        // action really reached it, rather than failing for another reason.
        faults.failAt(k.op, 1, FaultBackend::Fault::IoError);
        auto c = ctx();
        const core::ResultBase result = k.run(c);
        EXPECT_TRUE(faults.fired());
        // Disarmed before the rows are read again, so the checks themselves cannot meet the fault.
        faults.clear();
        EXPECT_TRUE(result.isFailed());
        EXPECT_EQ(result.status().code, store::Err::System);
        EXPECT_EQ(prompter.last().title, "Corruption Dedected");
        const rec::LOANS l = loan();
        // The cases share one loan, so each also relies on the one before having written nothing.
        EXPECT_EQ(l.DEBTCOUN, 0);
        EXPECT_DOUBLE_EQ(l.VAT, 28);
        const auto schedule = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
        ASSERT_EQ(schedule.size(), scheduleBefore.size());
        for (std::size_t i = 0; i < schedule.size(); ++i)
            EXPECT_DOUBLE_EQ(schedule[i].AMOUNT, scheduleBefore[i].AMOUNT);
    }
}

// The values stand in the order loan number, interest, insurance, optional insurance, remaining
// term. A zero in the first three names the field to correct. A zero term brings a message but
// returns None, so it does not block, and a zero optional insurance passes without a message.
TEST_F(LoanCorrection, OpeningBalanceChecksAndSave) {
    struct Case {
        OpeningBalances v;
        OpeningField field;
        const char* message;
    } cases[] = {
        {{0, 40, 6, 0, 3}, OpeningField::LoanNo, "Loan No Error: Loan No cannot be zero"},
        {{1, 0, 6, 0, 3}, OpeningField::Interest, "Balance Error: Balance as at 16/02/2009 cannot be zero"},
        {{1, 40, 0, 0, 3}, OpeningField::Insurance, "Insurance Error: Insurance as at 16/02/2009 cannot be zero"},
        {{1, 40, 6, 0, 0}, OpeningField::None, "Possible Term Error: Remaining Term as at 16/02/2009 is zero"},
    };
    auto c = ctx();
    for (const auto& k : cases) {
        EXPECT_EQ(checkOpeningBalances(c, k.v), k.field);
        EXPECT_EQ(prompter.texts().back(), k.message);
    }
    // The context already exists at this point; the check reads the user code from the shared
    // session when it is called.
    session.USER_CODE = 2;
    EXPECT_FALSE(administratorOnly(c));
    EXPECT_EQ(prompter.texts().back(), "Access Denied: You do not have access to this option");

    // Saves 40, 6 and 2 on the loan and dates the calculation at the cut-over day. Together they
    // raise the settlement by 48.00, the 4800 cents expected below.
    ASSERT_TRUE(saveOpeningBalances(c, {1, 40, 6, 2, 3}));
    rec::LOANS l = loan();
    EXPECT_DOUBLE_EQ(l.INT1602, 40);
    EXPECT_DOUBLE_EQ(l.INS1602, 6);
    EXPECT_DOUBLE_EQ(l.OPTINS1602, 2);
    EXPECT_EQ(l.INTCALCDATE, cutOverDate());
    LoanFigures f;
    ASSERT_TRUE(currentFigures(*db, l, f));
    EXPECT_EQ(f.settlement, 124200 + 4800);  // counted once, beside the statement charges
}

TEST_F(LoanCorrection, UpdateTransactFileTwiceAddsNothingTheSecondTime) {
    // A cash-like sale paid in full at issue, without rows; a paid copy whose row was lost;
    // a lay-bye deposit without its row.
    store::File<rec::LOANS> loans(*db);
    loans.clear();
    auto& l = loans.rec;
    l.CLIENT_ID = kClient;
    l.LOAN_NO = 2;
    l.LOAN_TYPE = "Short Term";
    // Repayment falls on the loan date, and 500 + 20 is already repaid. This is the pattern for
    // which the update adds both a "Loan" row and a "Payment" row of 520.
    l.LOAN_DATE = l.REPAY_DATE = ymd(2017, 3, 1);
    l.LOAN_GRANTED = 500;
    l.HAND_FEE = 20;
    l.AMOUNT_REPAID = 520;
    l.BRANCH_ID = "0010";
    ASSERT_TRUE(loans.add());
    store::File<rec::PAID> paid(*db);
    paid.clear();
    paid.rec.CLIENT_ID = kClient;
    paid.rec.LOAN_NO = 1;
    paid.rec.LOAN_TYPE = "Short Term";
    paid.rec.ZDATE = ymd(2017, 6, 1);
    paid.rec.CREDIT = 100;
    paid.rec.STATUS = "REC";
    paid.rec.BRANCH_ID = "0010";
    // The restored row carries this same number, which is how the loop below finds it among the
    // others.
    paid.rec.ZUNIQUE = "80000123";
    ASSERT_TRUE(paid.add());
    store::File<rec::LAY2DEP> lays(*db);
    lays.clear();
    lays.rec.CLIENT_ID = kClient;
    // No loan numbered 3 is set up here; the lay-bye copy alone is enough to bring its row back.
    lays.rec.LOAN_NO = 3;
    lays.rec.LOAN_TYPE = "Short Term";
    lays.rec.ZDATE = ymd(2017, 4, 1);
    lays.rec.CREDIT = 75;
    lays.rec.BRANCH_ID = "0010";
    lays.rec.ZUNIQUE = "1";
    ASSERT_TRUE(lays.add());

    auto c = ctx();
    NullProgress progress;
    TransactUpdateCounts first;
    ASSERT_TRUE(updateTransactFile(c, progress, first));
    EXPECT_EQ(first.loanRows, 2);     // L1 and the new sale
    EXPECT_EQ(first.paymentRows, 1);  // paid at issue
    EXPECT_EQ(first.restoredRows, 1);
    EXPECT_EQ(first.layByeRows, 1);
    auto rows = allRows<rec::TRANSACT>();
    // 2 loan rows, 1 payment, 1 restored copy and 1 lay-bye.
    ASSERT_EQ(rows.size(), 5u);
    bool restored = false;
    for (const auto& t : rows) {
        if (t.ZUNIQUE == "80000123") {
            restored = true;
            EXPECT_EQ(t.TYPE.str(), "Payment");
            EXPECT_EQ(t.STATUS.str(), "REC");
        }
        if (t.TYPE == "Payment" && t.LOAN_NO == 2) EXPECT_DOUBLE_EQ(t.CREDIT, 520);
        if (t.TYPE == "LayBye") EXPECT_EQ(t.REMARKS.str(), "Lay Bye");
    }
    EXPECT_TRUE(restored);

    TransactUpdateCounts second;
    // The first run's rows must be recognised as already present. Otherwise every run would repeat
    // them and count the money again.
    ASSERT_TRUE(updateTransactFile(c, progress, second));
    EXPECT_EQ(second.loanRows + second.paymentRows + second.restoredRows + second.layByeRows, 0);
    EXPECT_EQ(allRows<rec::TRANSACT>().size(), 5u);
}

TEST_F(LoanCorrection, UpdateLoansFileStoresTheWalksTotals) {
    addTransaction(ymd(2017, 6, 1), "Payment", 100, "JNL");  // a journal is not money received
    addTransaction(ymd(2017, 6, 2), "Payment", 40);
    addTransaction(ymd(2017, 5, 16), "Deposit", 60);
    updateLoan([](rec::LOANS& l) {
        l.INT1602 = 12;
        // A stale total that the walk must replace, not add to: the result is the single payment
        // of 40.
        l.AMOUNT_REPAID = 999;
    });
    auto c = ctx();
    ASSERT_TRUE(updateLoansFile(c));
    rec::LOANS l = loan();
    EXPECT_DOUBLE_EQ(l.AMOUNT_REPAID, 40);
    EXPECT_DOUBLE_EQ(l.DEPOSIT, 60);
    EXPECT_DOUBLE_EQ(l.INTCALC, 90);  // without the opening amount
}

TEST_F(LoanCorrection, PayScheduleRefusals) {
    struct Case {
        const char* status;
        double repaid;
        bool earlySettlement;
        const char* message;
    } cases[] = {
        {"DEL", 0, false, "Schedule Error: This loan has been deleted."},
        {"", 1376, false, "Payment Error: This loan is already settled."},
        {"", 0, true, "Insert error: You cannot edit an Early Settlement loan"},
        {"", 0, false, nullptr},
    };
    for (const auto& k : cases) {
        prompter = ScriptedPrompter{};
        // The cases reuse one stored loan, so status and repaid amount are both set every time.
        // 1376 equals the whole contract, which makes the second case a settled loan.
        updateLoan([&](rec::LOANS& l) {
            l.STATUS = k.status;
            l.AMOUNT_REPAID = k.repaid;
        });
        if (k.earlySettlement) {
            store::File<rec::TRANSACT> tra(*db);
            tra.clear();
            tra.rec.CLIENT_ID = kClient;
            tra.rec.LOAN_NO = 1;
            tra.rec.LOAN_TYPE = "Short Term";
            tra.rec.TYPE = "Payment";
            // The early settlement is recognised from a transaction row, not from the loan, whose
            // repaid amount is 0 in this case.
            tra.rec.REMARKS = "Early Settlement Full";
            tra.rec.ZUNIQUE = "9";
            ASSERT_TRUE(tra.add());
        } else {
            // Also removes the early-settlement row left by the case before, without which the
            // last case would be refused.
            ASSERT_TRUE(db->emptyFile(rec::TRANSACT::def()));
        }
        auto c = ctx();
        EXPECT_EQ(payScheduleAllowed(c, loan()), k.message == nullptr);
        if (k.message) EXPECT_EQ(prompter.texts().back(), k.message);
    }
}

TEST_F(LoanCorrection, ContractValuesFollowThePayFrequency) {
    updateLoan([](rec::LOANS& l) { l.WRITEOFF_AMOUNT = 6; });
    ContractValues weekly;
    ASSERT_TRUE(contractValues(*db, loan(), "Weekly", weekly));
    // A term of 6 gives 6 x 4 = 24 weekly instalments. The dates below lie two months apart, so
    // they do not follow from that count.
    EXPECT_EQ(weekly.instalments, 24);
    EXPECT_DOUBLE_EQ(weekly.instalment, 459);
    EXPECT_EQ(weekly.firstDate, ymd(2017, 6, 16));
    EXPECT_EQ(weekly.lastDate, ymd(2017, 8, 16));
    ContractValues daily;
    ASSERT_TRUE(contractValues(*db, loan(), "Daily", daily));
    // The call succeeds for "Daily" but gives no instalment count, so a caller has to check the
    // count and not just the status.
    EXPECT_FALSE(daily.instalments);
}

TEST_F(LoanCorrection, RemarksKeepTheLastNonBlankText) {
    auto c = ctx();
    ASSERT_TRUE(saveLoanComment(c, "Called client, promised Friday"));
    // Saving blanks succeeds, yet leaves the earlier text standing.
    ASSERT_TRUE(saveLoanComment(c, "   "));
    EXPECT_EQ(loan().COMMENTS.str(), "Called client, promised Friday");
}

}  // namespace
}  // namespace tova::accounts
