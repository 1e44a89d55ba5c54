/*
 * Creates repayment schedules for stored loans and compares the rows written to SCHEDULE and
 * ORIGSCED with worked figures. A loan reaches the store either by quoting, posting and issuing a
 * worked example, or directly with figures chosen by the test. Create_Loan_Schedule then finds it
 * through the client and loan number in the session, so those must be set before each call. The
 * tests read both files back to check dates, amounts, payments already received, refusals,
 * repeated runs and two stations working at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/money.h"
#include "origination/loan_store_fixture.h"
#include "origination/quotation_posting.h"
#include "origination/schedule_creation.h"
#include "platform/prompter.h"

namespace tova::origination {
namespace {

using testing::Row;
using testing::ymd;

// Shares one database and one session among its helpers. Client and loan number travel through the
// session, so a helper that sets them changes what the next call works on. The usual order is
// client, then loan, then create.
class LoanSchedule : public testing::LoanStoreTest {
protected:
    // Quotes and posts a worked example for its own client, as the form does.
    void postWorked(const testing::Worked& w, const std::string& client) {
        addClient(client, w.frequency, w.salaryDay);
        session.CLIENT_ID = client;
        // The number must stay 1, because issue() looks the quotation up under the client and
        // number 1.
        session.NEW_LOAN_NO = 1;
        Quotation q = testing::quotedSale(w);
        q.A_TOT = 30000;
        ScriptedPrompter prompter;
        ASSERT_TRUE(q.generate(15, testing::holidays(), prompter));
        ASSERT_TRUE(postQuotation(*db, session, prompter, q));
    }

    // Issues the client's quotation 1 as loan `loanNo`, copying the quotation's fields as the
    // issue does.
    void issue(const std::string& client, int loanNo) {
        // at(0) throws when the client has no quotation 1, so a missing posting ends the test here
        // rather than issuing an empty loan.
        auto quotation = rowsOf<rec::QLOANS>(rec::QLOANS::Key::BY_CLIENT, client, 1).at(0);
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        dict::copyByName(rec::QLOANS::def(), &quotation, rec::LOANS::def(), &loans.rec);
        // Number and SENT are set after the copy by name, so nothing copied from the quotation can
        // replace them. This is what lets one quotation be issued twice under different loan
        // numbers.
        loans.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        loans.rec.SENT = 0;
        ASSERT_TRUE(loans.add());
    }

    rec::LOANS loanRow(const std::string& client, int loanNo) {
        return rowsOf<rec::LOANS>(rec::LOANS::Key::BY_CLIENT, client, loanNo).at(0);
    }

    core::Result<ScheduleCreation> create(const std::string& client, int loanNo, ScriptedPrompter& prompter) {
        session.CLIENT_ID = client;
        session.LOAN_NO = loanNo;
        session.LOAN_TYPE = "Short Term";
        return Create_Loan_Schedule(*db, session, prompter);
    }
    // What a done creation did; nothing when it was refused or failed.
    static std::optional<ScheduleCreation> doneWith(const core::Result<ScheduleCreation>& made) {
        // An empty optional equals no ScheduleCreation value, so a refused or failed creation
        // fails the caller's comparison instead of having a value read from it.
        if (!made) return std::nullopt;
        return made.value();
    }

    // A loan that did not come from a quotation, with its stored figures.
    void addLoan(const std::string& client, int loanNo, DayNumber date, int term, double granted, double mthFee,
                 double vat, double insurance, const char* status = "", double rate = 25.4,
                 const char* frequency = "Monthly") {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        auto& l = loans.rec;
        l.CLIENT_ID = client;
        l.LOAN_NO = static_cast<std::int16_t>(loanNo);
        l.LOAN_TYPE = "Short Term";
        l.LOAN_DATE = date;
        // WRITEOFF_AMOUNT carries the term in months here: 6 on a monthly loan gives six
        // instalments, and 3 on a weekly loan gives twelve.
        l.WRITEOFF_AMOUNT = term;
        l.LOAN_GRANTED = granted;
        l.INTEREST_RATE = rate;
        l.INIT_FEE = 300;
        l.HAND_FEE = 100;
        l.MTH_FEE = mthFee;
        l.VAT = vat;
        // Two percent of the loan for each month of the term. 3000 over 6 months gives 360, which
        // the expected rows show as 60 per instalment.
        l.OPT_INS = granted * 0.02 * term;
        l.INSURANCE_AMOUNT = insurance;
        l.STATUS = status;
        l.PAYMENT_FREQUENCY = frequency;
        ASSERT_TRUE(loans.add());
    }
};

// Checks that the instalments together collect exactly what the loan row says is owed. It suits
// loans issued from a quotation; addLoan() does not set INTEREST_AMOUNT. Amounts are compared in
// cents, so small floating-point differences do not matter.
template <class R>
void expectCollectsTheLoan(const std::string& what, const std::vector<R>& rows, const rec::LOANS& l) {
    const auto sum = testing::sumComponents(rows, [](const R& x) { return testing::asRow(x); });
    EXPECT_EQ(sum.repay, cents(l.LOAN_GRANTED) + cents(l.INTEREST_AMOUNT) + cents(l.INIT_FEE) + cents(l.MTH_FEE) +
                             cents(l.HAND_FEE) + cents(l.VAT) + cents(l.INSURANCE_AMOUNT) + cents(l.OPT_INS))
        << what;
    // Each component is also compared alone, since an amount put in the wrong column would leave
    // the grand total unchanged.
    EXPECT_EQ(sum.capital, cents(l.LOAN_GRANTED)) << what;
    EXPECT_EQ(sum.interest, cents(l.INTEREST_AMOUNT)) << what;
    EXPECT_EQ(sum.mthFee, cents(l.MTH_FEE)) << what;
    EXPECT_EQ(sum.vat, cents(l.VAT)) << what;
    EXPECT_EQ(sum.optIns, cents(l.OPT_INS)) << what;
    EXPECT_EQ(sum.insurance, cents(l.INSURANCE_AMOUNT)) << what;
    EXPECT_EQ(sum.initFee, cents(l.INIT_FEE)) << what;
    EXPECT_EQ(sum.handFee, cents(l.HAND_FEE)) << what;
}

TEST_F(LoanSchedule, IssuedLoanGetsTheScheduleItsQuotationShowed) {
    int n = 10;
    for (const auto& w : testing::workedQuotations()) {
        // Starting n at 10 keeps the suffix at two digits and the client number at ten characters,
        // as in 0010000010.
        const std::string client = "00100000" + std::to_string(n++);
        postWorked(w, client);
        // The client's pay arrangement changed after the quotation; the loan keeps its own.
        {
            store::File<rec::CLIENT> clients(*db);
            clients.clear();
            // The key field has to be filled before get(), which reads the stored client into the
            // record; put() then writes back the two changed fields with the rest as read.
            clients.rec.CLIENT_ID = client;
            ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
            clients.rec.SALARY_FREQUENCY = "Fortnightly";
            clients.rec.SALARY_DAY = 2;
            ASSERT_TRUE(clients.put());
        }
        issue(client, 1);   // the quotation's schedule is at hand
        issue(client, 7);   // no schedule under this number: the instalment is estimated afresh
        // Both loans are held to the same worked rows, so an instalment estimated afresh must come
        // out equal to the quoted one.
        for (int loanNo : {1, 7}) {
            std::string what = std::string(w.name) + ", loan " + std::to_string(loanNo);
            ScriptedPrompter prompter;
            ASSERT_EQ(doneWith(create(client, loanNo, prompter)), ScheduleCreation::Created) << what;
            EXPECT_TRUE(prompter.shown.empty()) << what;
            auto schedule = rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, client, loanNo);
            auto initial = rowsOf<rec::ORIGSCED>(rec::ORIGSCED::Key::BY_CLIENT, client, loanNo);
            testing::expectRows(what, w.rows, schedule, [](const rec::SCHEDULE& x) { return testing::asRow(x); },
                                false);
            testing::expectRows(what + " initial", w.rows, initial,
                                [](const rec::ORIGSCED& x) { return testing::asRow(x); }, false);
            expectCollectsTheLoan(what, schedule, loanRow(client, loanNo));
            for (std::size_t i = 0; i < schedule.size() && i < initial.size(); ++i) {
                // The initial schedule records its own date in ORIGDATE, while the working
                // schedule leaves it 0. Rows are paired by position and must share ZUNIQUE, so
                // both files have to return their instalments in the same order.
                EXPECT_EQ(initial[i].ORIGDATE, initial[i].ZDATE) << what;
                EXPECT_EQ(schedule[i].ORIGDATE, 0) << what;
                EXPECT_EQ(initial[i].ZUNIQUE, schedule[i].ZUNIQUE) << what;
                EXPECT_EQ(schedule[i].BRANCH_ID, "0010") << what;
                EXPECT_EQ(schedule[i].STAMP, 0) << what;
            }
            // A second run must report the existing schedule and add nothing; the row count below
            // would grow if it wrote again.
            ASSERT_EQ(doneWith(create(client, loanNo, prompter)), ScheduleCreation::AlreadyScheduled) << what;
            EXPECT_TRUE(prompter.shown.empty());
            EXPECT_EQ(rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, client, loanNo).size(), w.rows.size());
        }
    }
}

TEST_F(LoanSchedule, LeapYearSchedulesAnchoredOnThe28thAndThe31st) {
    struct Case {
        const char* name;
        DayNumber date;
        int salaryDay;
        double mthFee, vat, insurance;
        std::vector<Row> rows;
    };
    // Row one of the first case: 3000 at 25.4 percent for 16 days over 365 is 33.40 interest, and
    // a leap year still divides by 365. The payment of 844 also covers 509.80 of initiation fee,
    // handling fee and VAT, 36 and 60, leaving 204.80 for capital. Dates move back from closed
    // days: 28 January 2024 is a Sunday, so the 26th is used; 31 March is a Sunday after Good
    // Friday the 29th, so the 28th is used. April has no 31st and takes the 30th.
    const Case cases[] = {
        {"anchored on the 28th", ymd(2024, 1, 10), 28, 332, 109.80, 0,
         {{2024, 1, 26, 3000.00, 33.40, 204.80, 36, 60, 0, 844, 16, 2795.20},
          {2024, 2, 28, 2795.20, 64.19, 659.81, 60, 60, 0, 844, 33, 2135.39},
          {2024, 3, 28, 2135.39, 43.09, 682.91, 58, 60, 0, 844, 29, 1452.48},
          {2024, 4, 26, 1452.48, 29.31, 696.69, 58, 60, 0, 844, 29, 755.79},
          {2024, 5, 28, 755.79, 16.83, 707.17, 60, 60, 0, 844, 32, 48.62},
          {2024, 6, 28, 48.62, 1.05, 48.62, 60, 60, 0, 169.67, 31, 0}}},
        {"anchored on the 31st", ymd(2024, 1, 15), 31, 322, 108.30, 120,
         {{2024, 1, 31, 3000.00, 33.40, 216.30, 32, 60, 20, 870, 16, 2783.70},
          {2024, 2, 29, 2783.70, 56.18, 675.82, 58, 60, 20, 870, 29, 2107.88},
          {2024, 3, 28, 2107.88, 41.07, 692.93, 56, 60, 20, 870, 28, 1414.95},
          {2024, 4, 30, 1414.95, 32.49, 697.51, 60, 60, 20, 870, 33, 717.44},
          {2024, 5, 31, 717.44, 15.48, 714.52, 60, 60, 20, 870, 31, 2.92},
          {2024, 6, 28, 2.92, 0.06, 2.92, 56, 60, 20, 138.98, 28, 0}}},
    };
    int n = 20;
    for (const auto& c : cases) {
        const std::string client = "00100000" + std::to_string(n++);
        addClient(client, "Monthly", c.salaryDay);
        addLoan(client, 3, c.date, 6, 3000, c.mthFee, c.vat, c.insurance);
        ScriptedPrompter prompter;
        ASSERT_EQ(doneWith(create(client, 3, prompter)), ScheduleCreation::Created) << c.name;
        auto schedule = rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, client, 3);
        testing::expectRows(c.name, c.rows, schedule, [](const rec::SCHEDULE& x) { return testing::asRow(x); }, false);
        ASSERT_FALSE(schedule.empty());
        // The once-off charges fall on the first instalment in full: 300, 100 and the loan's whole
        // VAT.
        EXPECT_EQ(cents(schedule[0].INIT_FEE), 30000);
        EXPECT_EQ(cents(schedule[0].HAND_FEE), 10000);
        EXPECT_EQ(cents(schedule[0].VAT), cents(c.vat));
        // INTEREST on a schedule row is the daily rate in percent, not an amount: 25.4 / 365 is
        // about 0.0696. Multiplying back by 365 before rounding to cents keeps the digits that
        // rounding the daily rate itself would lose.
        EXPECT_EQ(cents(schedule[0].INTEREST * 365), 2540);
    }
}

TEST_F(LoanSchedule, PaymentsAreLaidOnTheEarliestInstalments) {
    postWorked(testing::workedQuotations()[0], "0010000031");
    issue("0010000031", 1);
    struct Pay { DayNumber date; const char* type; const char* status; double credit; const char* unique; };
    const Pay pays[] = {
        {ymd(2025, 3, 28), "Payment", "", 3000, "p1"},
        {ymd(2025, 4, 2), "Payment", "DEL", 500, "p2"},
        {ymd(2025, 4, 3), "Payment", "JNL", 500, "p3"},
        {ymd(2025, 4, 10), "Deposit", "", 100, "p4"},
        {ymd(2025, 4, 25), "Payment", "", 5000, "p5"},   // more than what is left: the rest is dropped
    };
    store::File<rec::TRANSACT> t(*db);
    for (const auto& p : pays) {
        // Clearing on each pass keeps fields of the previous transaction out of the next one.
        t.clear();
        t.rec.CLIENT_ID = "0010000031";
        t.rec.LOAN_NO = 1;
        t.rec.LOAN_TYPE = "Short Term";
        t.rec.ZDATE = p.date;
        t.rec.TYPE = p.type;
        t.rec.STATUS = p.status;
        t.rec.CREDIT = p.credit;
        t.rec.ZUNIQUE = p.unique;
        ASSERT_TRUE(t.add());
    }
    ScriptedPrompter prompter;
    ASSERT_EQ(doneWith(create("0010000031", 1, prompter)), ScheduleCreation::Created);
    auto schedule = rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, "0010000031", 1);
    ASSERT_EQ(schedule.size(), 3u);
    // The 3000 of 28 March fills the first instalment with 2554 and leaves 446 for the second. The
    // 5000 of 25 April completes the second and pays the last, 1208.39. These two payments bring
    // 8000 against 6316.39 due, so 1683.61 has no instalment to go to.
    const double received[] = {2554, 2554, 1208.39};
    // PAID_DATE is the date of the payment that completed the instalment: the second is dated 25
    // April although part of it was covered in March.
    const DayNumber paid[] = {ymd(2025, 3, 28), ymd(2025, 4, 25), ymd(2025, 4, 25)};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cents(schedule[i].RECEIVED), cents(received[i])) << i;
        EXPECT_EQ(schedule[i].PAID_DATE, paid[i]) << i;
    }
    // The initial schedule stays as planned, without receipts or paid dates, even when payments
    // exist before it is created.
    for (const auto& r : rowsOf<rec::ORIGSCED>(rec::ORIGSCED::Key::BY_CLIENT, "0010000031", 1)) {
        EXPECT_EQ(cents(r.RECEIVED), 0);
        EXPECT_EQ(r.PAID_DATE, 0);
    }
}

TEST_F(LoanSchedule, RefusesWhatCannotBeScheduled) {
    // A null message marks a case that must succeed; otherwise the text is the single message
    // expected.
    struct Case { const char* status; int term; double rate; const char* loanFrequency; const char* clientFrequency;
                  const char* message; };
    // The last two cases leave the loan's own frequency blank, so the client's decides: Yearly is
    // refused, Weekly is accepted.
    const Case cases[] = {
        {"XOF", 3, 25.4, "Monthly", "Monthly", "Schedule Create: This Schedule need not be updated"},
        {"DEL", 3, 25.4, "Monthly", "Monthly", "Schedule Create: This Schedule need not be updated"},
        {"BAD", 3, 25.4, "Monthly", "Monthly", "Schedule Create: This Schedule need not be updated"},
        {"", 0, 25.4, "Monthly", "Monthly", "Schedule Create: This Schedule need not be updated"},
        {"", 3, 0, "Monthly", "Monthly", "Interest Rate Error: The Interest Rate must be greater than 0"},
        {"", 3, -1, "Monthly", "Monthly", "Interest Rate Error: The Interest Rate must be greater than 0"},
        {"", 3, 25.4, "", "Yearly",
         "Salary Frequency Error: The client's salary frequency must be Weekly, Fortnightly or Monthly"},
        {"", 3, 25.4, "", "Weekly", nullptr},
    };
    int n = 40;
    for (const auto& c : cases) {
        const std::string client = "00100000" + std::to_string(n++);
        addClient(client, c.clientFrequency, 0);
        addLoan(client, 2, ymd(2025, 3, 10), c.term, 3000, 150, 82.50, 0, c.status, c.rate, c.loanFrequency);
        ScriptedPrompter prompter;
        const auto made = create(client, 2, prompter);
        const auto what = std::string(c.status) + " " + std::to_string(c.term) + " " + std::to_string(c.rate);
        if (c.message) EXPECT_TRUE(made.isRefused()) << what;
        else EXPECT_EQ(doneWith(made), ScheduleCreation::Created) << what;
        EXPECT_EQ(prompter.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        auto schedule = rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, client, 2);
        auto initial = rowsOf<rec::ORIGSCED>(rec::ORIGSCED::Key::BY_CLIENT, client, 2);
        if (c.message) {
            // A refusal must leave both files without rows, not just report an error.
            EXPECT_TRUE(schedule.empty() && initial.empty()) << c.message;
        } else {
            EXPECT_EQ(schedule.size(), 12u) << "a weekly client's loan of three months";
            EXPECT_EQ(initial.size(), 12u);
        }
    }
    ScriptedPrompter prompter;
    // A loan that does not exist is an ordinary outcome, NoLoan, and shows no message, unlike the
    // refusals above.
    EXPECT_EQ(doneWith(create("0010000099", 1, prompter)), ScheduleCreation::NoLoan);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(LoanSchedule, AnInitialScheduleThatSurvivedIsKept) {
    addClient("0010000050", "Monthly", 28);
    addLoan("0010000050", 5, ymd(2025, 3, 10), 3, 3000, 150, 82.50, 0);
    store::File<rec::ORIGSCED> initial(*db);
    initial.clear();
    initial.rec.CLIENT_ID = "0010000050";
    initial.rec.LOAN_NO = 5;
    initial.rec.LOAN_TYPE = "Short Term";
    initial.rec.ZDATE = ymd(2025, 4, 1);
    // One row with an amount of its own makes any change visible: appending would leave more than
    // one row, and replacing would lose the 1234.
    initial.rec.AMOUNT = 1234;
    initial.rec.BRANCH_ID = "0010";
    initial.rec.ZUNIQUE = "old";
    ASSERT_TRUE(initial.add());
    ScriptedPrompter prompter;
    ASSERT_EQ(doneWith(create("0010000050", 5, prompter)), ScheduleCreation::Created);
    EXPECT_EQ(rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, "0010000050", 5).size(), 3u);
    auto kept = rowsOf<rec::ORIGSCED>(rec::ORIGSCED::Key::BY_CLIENT, "0010000050", 5);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(cents(kept[0].AMOUNT), 123400);
}

TEST_F(LoanSchedule, TwoStationsCreateOneScheduleForALoan) {
    // Both stations find the same loans without a schedule at the same moment; each loan
    // still gets exactly one schedule and one initial schedule.
    const int loans = 6;
    addClient("0010000060", "Monthly", 28);
    for (int i = 1; i <= loans; ++i) addLoan("0010000060", i, ymd(2025, 3, 10), 3, 3000, 150, 82.50, 0);

    // Both stations start on each loan together.
    std::atomic<int> arrived{0};
    // Holds each station until both have reached the round. The counter is never reset, so round 3
    // opens at 6 arrivals. The wait uses less-than because a released station may already have
    // arrived for the next round before the other looks again. Both must call it once per round,
    // counting from 1.
    auto together = [&](int round) {
        ++arrived;
        while (arrived < 2 * round) std::this_thread::yield();
    };
    auto station = [&](int clock) {
        store::Status st;
        auto own = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
        ASSERT_TRUE(own);
        // Each thread works on its own copy of the session and its own database handle, so setting
        // LOAN_NO here cannot disturb the other station.
        Session s = session;
        s.CLIENT_ID = "0010000060";
        s.fixedClock = clock;
        ScriptedPrompter prompter;
        for (int i = 1; i <= loans; ++i) {
            s.LOAN_NO = i;
            together(i);
            const auto made = Create_Loan_Schedule(*own, s, prompter);
            ASSERT_TRUE(made);
            // Timing decides which station creates the schedule, so either outcome is right for
            // one of them; a refusal, a failure or NoLoan is not.
            EXPECT_TRUE(made.value() == ScheduleCreation::Created ||
                        made.value() == ScheduleCreation::AlreadyScheduled);
        }
        EXPECT_TRUE(prompter.shown.empty());
    };
    std::thread a(station, clockCount(9, 0, 0));
    std::thread b(station, clockCount(9, 0, 0, 1));
    // Both threads must finish before the rows are counted, and before the locals they use by
    // reference go out of scope.
    a.join();
    b.join();
    for (int i = 1; i <= loans; ++i) {
        // Three monthly instalments make one schedule; if both stations had written, there would
        // be six rows.
        EXPECT_EQ(rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, "0010000060", i).size(), 3u) << i;
        EXPECT_EQ(rowsOf<rec::ORIGSCED>(rec::ORIGSCED::Key::BY_CLIENT, "0010000060", i).size(), 3u) << i;
    }
}

}  // namespace
}  // namespace tova::origination
