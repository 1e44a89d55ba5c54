// Schedule maintenance on the worked loan L1 (instalments 459.00, 459.00, 458.00 due 16/06,
// 17/07 and 16/08/2017): the checks before the line form, the 45-day rule, the audit rows of
// a change, a new line, the totals.

#include <gtest/gtest.h>

#include "accounts/account_fixture.h"
#include "accounts/schedule_maintenance.h"
#include "dictionary/money.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"

namespace tova::accounts {
namespace {

using testing::kClient;
using testing::ymd;

class ScheduleMaintenance : public testing::AccountTest {
protected:
    // The line of L1 due on `date`, read into `lines`.
    void readLine(store::File<rec::SCHEDULE>& lines, DayNumber date) {
        lines.clear();
        lines.rec.CLIENT_ID = kClient;
        lines.rec.LOAN_NO = 1;
        lines.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(lines.set(rec::SCHEDULE::Key::BY_CLIENT));
        while (lines.next()) {
            if (lines.rec.ZDATE == date) return;
        }
        FAIL() << "no line on " << date;
    }
    // Changes the line due on `date` as the form would: the date and amount typed.
    store::Status change(DayNumber date, DayNumber newDate, double newAmount, rec::SCHEDULE* saved = nullptr) {
        store::File<rec::SCHEDULE> lines(*db);
        readLine(lines, date);
        const rec::SCHEDULE before = lines.rec;
        lines.rec.ZDATE = newDate;
        lines.rec.AMOUNT = newAmount;
        if (!lineDateAllowed(before, lines.rec)) return store::Status::error(store::Err::System, "Date Error");
        auto st = saveScheduleChange(*db, session, lines, before);
        if (saved) *saved = lines.rec;
        return st;
    }
    std::vector<std::string> audit() {
        std::vector<std::string> v;
        for (const auto& a : allRows<rec::AUDIT>())
            v.push_back(a.DESCRIP.str() + ": " + a.C_BEFORE.str() + " -> " + a.C_AFTER.str() + " " + a.USERNAME.str() +
                        " " + a.CLIENT_ID.str());
        return v;
    }
    void setOrigDate(DayNumber date, DayNumber orig) {
        store::File<rec::SCHEDULE> lines(*db);
        readLine(lines, date);
        lines.rec.ORIGDATE = orig;
        ASSERT_TRUE(lines.put());
    }
    ScriptedPrompter prompter;
};

TEST_F(ScheduleMaintenance, FortyFiveDaysFromTheFirstDateAndOnlyWhenTheDateChanged) {
    const DayNumber first = ymd(2017, 6, 16);
    struct Case {
        DayNumber origDate;  // as stored on the line
        DayNumber moveTo;
        bool allowed;
    };
    const Case cases[] = {
        {first, first + 45, true},
        {first, first + 46, false},
        {first - 10, first + 36, false},  // anchored on the first date, not on the line's date
        {first - 10, first + 35, true},
        {0, first + 45, true},            // no first date yet: anchored on the date before the change
        {0, first + 46, false},
        {first - 100, first, true},       // the date unchanged: no check at all
    };
    for (const auto& c : cases) {
        rec::SCHEDULE before{};
        before.ZDATE = first;
        before.ORIGDATE = c.origDate;
        rec::SCHEDULE after = before;
        after.ZDATE = c.moveTo;
        after.AMOUNT = 12;
        EXPECT_EQ(lineDateAllowed(before, after), c.allowed) << c.origDate << " -> " << c.moveTo;
    }
    refuseLineDate(prompter);
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Date Error: Cannot schedule repayment date more than 45 days from original date"});
}

TEST_F(ScheduleMaintenance, ChangesWriteOneAuditRowPerChangedValueBeforeTheLine) {
    const DayNumber d = ymd(2017, 7, 17);
    // OK without changes: the line is written again (to be sent), no audit row.
    rec::SCHEDULE saved{};
    ASSERT_TRUE(change(d, d, 459, &saved));
    EXPECT_TRUE(audit().empty());
    EXPECT_EQ(saved.SENT, 0);
    // A line written by the schedule creation has no first date: it takes an amount change
    // and keeps the date it had as its first date.
    EXPECT_EQ(saved.ORIGDATE, d);

    ASSERT_TRUE(change(d, d, 460.5));
    EXPECT_EQ(audit(), std::vector<std::string>{"Sched Amount Changed: 459.00 -> 460.50 branchclerk-one ABC0000123"});

    ASSERT_TRUE(change(d, ymd(2017, 7, 31), 470));
    EXPECT_EQ(audit(), (std::vector<std::string>{
                           "Sched Amount Changed: 459.00 -> 460.50 branchclerk-one ABC0000123",
                           "Sched Date Changed: 17/07/2017 -> 31/07/2017 branchclerk-one ABC0000123",
                           "Sched Amount Changed: 460.50 -> 470.00 branchclerk-one ABC0000123",
                       }));
    const auto a = allRows<rec::AUDIT>().back();
    EXPECT_EQ(a.DATE, session.today());
    EXPECT_EQ(a.TIME, session.fixedClock);
    EXPECT_EQ(a.SENT, 0);
    EXPECT_EQ(cents(a.AMOUNT), 0);
    // The first date stays where it was: 46 days past it is refused now.
    EXPECT_FALSE(change(ymd(2017, 7, 31), d + 46, 470));
}

TEST_F(ScheduleMaintenance, AFailedLineWriteTakesTheAuditRowsBack) {
    auto& faults = test::injectFaults(*db);
    faults.failAt(test::FaultBackend::Op::Update, 1, test::FaultBackend::Fault::DiskFull);
    EXPECT_FALSE(change(ymd(2017, 7, 17), ymd(2017, 7, 20), 400));
    EXPECT_TRUE(faults.fired());
    EXPECT_TRUE(audit().empty());
    EXPECT_EQ(cents(rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT)[1].AMOUNT), 45900);
}

TEST_F(ScheduleMaintenance, ChecksBeforeTheFormOpens) {
    store::File<rec::SCHEDULE> lines(*db);
    readLine(lines, ymd(2017, 6, 16));
    const rec::SCHEDULE open = lines.rec;
    rec::SCHEDULE received = open;
    received.RECEIVED = received.AMOUNT;
    struct Case {
        const char* name;
        std::function<void(rec::LOANS&, Session&)> setUp;
        LineRequest request;
        const rec::SCHEDULE* line;
        const char* message;  // nullptr: the form opens
    };
    auto none = [](rec::LOANS&, Session&) {};
    auto bad = [](rec::LOANS& l, Session&) { l.STATUS = "BAD"; };
    const Case cases[] = {
        {"insert", none, LineRequest::Insert, nullptr, nullptr},
        {"change", none, LineRequest::Change, &open, nullptr},
        {"delete", none, LineRequest::Delete, &open, nullptr},
        {"insert bad", bad, LineRequest::Insert, nullptr, "Insert error: Loan is marked BAD"},
        {"change bad", bad, LineRequest::Change, &open, "Change error: Loan is marked BAD"},
        {"delete bad", bad, LineRequest::Delete, &open, "Delete error: Loan is marked BAD"},
        {"change received", none, LineRequest::Change, &received, "Change error: Payment Amount already received"},
        {"delete received", none, LineRequest::Delete, &received, "Delete error: Payment Amount already received"},
        {"settled", [](rec::LOANS& l, Session&) { l.AMOUNT_REPAID = 1376; }, LineRequest::Insert, nullptr,
         "Insert error: Loan is already settled"},
        {"overpaid", [](rec::LOANS& l, Session&) { l.AMOUNT_REPAID = 1400; }, LineRequest::Insert, nullptr,
         "Insert error: Loan is already settled"},
        {"a cent owed", [](rec::LOANS& l, Session&) { l.AMOUNT_REPAID = 1375.99; }, LineRequest::Insert, nullptr,
         nullptr},
        {"no right", [](rec::LOANS&, Session& s) { s.SECURITY = true; }, LineRequest::Change, &open,
         "Access Error: You do not have access rights to this option."},
        {"right", [](rec::LOANS&, Session& s) { s.SECURITY = true; s.RIGHT_SCHED = 1; }, LineRequest::Change, &open,
         nullptr},
        {"other type's right", [](rec::LOANS&, Session& s) { s.SECURITY = true; s.RIGHT_T_SCHED = 1; },
         LineRequest::Insert, nullptr, "Access Error: You do not have access rights to this option."},
        {"term loan", [](rec::LOANS&, Session& s) { s.SECURITY = true; s.RIGHT_T_SCHED = 1; s.LOAN_TYPE = "Med Term"; },
         LineRequest::Insert, nullptr, nullptr},
    };
    const auto original = loan();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session;
        rec::LOANS l = original;
        c.setUp(l, s);
        updateLoan([&](rec::LOANS& stored) { stored = l; });
        ScriptedPrompter p;
        // The list hands over the row it selected earlier: the check reads the loan again.
        EXPECT_EQ(scheduleLineAllowed(*db, s, p, original, c.request, c.line), c.message == nullptr);
        EXPECT_EQ(p.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST_F(ScheduleMaintenance, InsertOnlyOnTheClientsLatestLoan) {
    // A later loan 2 of the client with schedule lines: loan 1 may no longer get new lines.
    store::File<rec::SCHEDULE> lines(*db);
    lines.clear();
    lines.rec.CLIENT_ID = kClient;
    lines.rec.LOAN_NO = 2;
    lines.rec.LOAN_TYPE = "Short Term";
    lines.rec.ZDATE = ymd(2017, 9, 1);
    lines.rec.AMOUNT = 100;
    ASSERT_TRUE(lines.add());
    EXPECT_FALSE(scheduleLineAllowed(*db, session, prompter, loan(), LineRequest::Insert, nullptr));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Insert error: You can only edit the latest loan"});
    // A line added to loan 1 afterwards is the last one written: loan 1 is the latest again.
    addInstalment(ymd(2017, 9, 18), 10);
    prompter = ScriptedPrompter{};
    EXPECT_TRUE(scheduleLineAllowed(*db, session, prompter, loan(), LineRequest::Insert, nullptr));
}

TEST_F(ScheduleMaintenance, ANewLineOfTheSessionsLoanAndTheTotals) {
    store::File<rec::SCHEDULE> lines(*db);
    lines.clear();
    primeScheduleLine(session, lines.rec);
    EXPECT_EQ(lines.rec.CLIENT_ID.str(), kClient);
    EXPECT_EQ(lines.rec.LOAN_NO, 1);
    EXPECT_EQ(lines.rec.LOAN_TYPE.str(), "Short Term");
    EXPECT_EQ(lines.rec.BRANCH_ID.str(), "0010");
    EXPECT_EQ(lines.rec.ZDATE, session.today());
    EXPECT_FALSE(lines.rec.ZUNIQUE.blank());
    lines.rec.ZDATE = ymd(2017, 9, 16);  // a Saturday
    lines.rec.AMOUNT = 25;
    lines.rec.INT_AMOUNT = 25;
    ASSERT_TRUE(addScheduleLine(lines));
    const auto rows = rowsOfL1<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].ORIGDATE, ymd(2017, 9, 16));
    EXPECT_TRUE(dueOnSaturday(rows[3]));
    EXPECT_FALSE(dueOnSaturday(rows[0]));

    store::File<rec::SCHEDULE> first(*db);
    readLine(first, ymd(2017, 6, 16));
    first.rec.RECEIVED = 459;
    first.rec.INT_AMOUNT = 10.5;
    ASSERT_TRUE(first.put());
    ScheduleTotals t;
    ASSERT_TRUE(scheduleTotals(*db, {kClient, 1, "Short Term"}, t));
    EXPECT_EQ(t.amount, 45900 + 45900 + 45800 + 2500);
    EXPECT_EQ(t.received, 45900);
    EXPECT_EQ(t.interest, 1050 + 2500);
}

}  // namespace
}  // namespace tova::accounts
