/*
 * Runs postQuotation against a real store in a scratch folder and reads back the rows it leaves.
 * Every posting test starts from generated(), which fills in a worked sale and builds its
 * schedule, since posting refuses a quotation whose rows do not fit its figures. A successful
 * posting writes the quotation, schedule, assessment and client figures, adds a deposit where
 * there is a cash deposit, and moves session.LOAN_NO on from 0. The refusal, failure and cancel
 * tests check the opposite: session.LOAN_NO still 0 and no row of their own left behind. The last
 * test needs no store and checks the expiry day count alone.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dictionary/money.h"
#include "origination/loan_store_fixture.h"
#include "origination/quotation_posting.h"
#include "platform/profile_file.h"
#include "platform/prompter.h"

namespace tova::origination {
namespace {

using testing::ymd;

// The fixture's date and time stand at 10 March 2025, 10:30, and the expected dates and ZUNIQUE
// stamps below are worked out from that moment.
class QuotationPosting : public testing::LoanStoreTest {
protected:
    // The monthly term-3 worked example, generated as the form does, with the client's
    // figures and a ticked confirmation.
    Quotation generated(double salary = 12000) {
        const auto& w = testing::workedQuotations()[0];
        Quotation q = testing::quotedSale(w);
        // Income is A_TOT plus B_TOT, 12000 + 500 = 12500; outgoings are E_TOT, J_TOT and X_TOT,
        // 1000 + 2000 + 150 = 3150. The assessment and cover checks below rest on these sums, so a
        // change here moves them too.
        q.A_TOT = salary;
        q.B_TOT = 500;
        q.E_TOT = 1000;
        q.J_TOT = 2000;
        q.X_TOT = 150;
        q.CONFIRM = 1;
        q.SALES_DESCRIP = "Fridge 300 l";
        q.INVNO = "INV0042";
        q.DEPRECEIPTNO = "R1001";
        q.PAYSLIP_DATE = ymd(2025, 2, 28);
        ScriptedPrompter quiet;
        // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion can only be used in a
        // function that returns void.
        EXPECT_TRUE(q.generate(15, testing::holidays(), quiet));
        return q;
    }

    // Adds a transaction of the client under sale number 1, as if entered before the quotation is
    // posted. The caller supplies a distinct value for unique on each row.
    void addTransaction(const char* type, double credit, DayNumber date, const std::string& unique) {
        store::File<rec::TRANSACT> t(*db);
        t.clear();
        t.rec.CLIENT_ID = session.CLIENT_ID;
        t.rec.LOAN_NO = 1;
        t.rec.LOAN_TYPE = "Short Term";
        t.rec.ZDATE = date;
        t.rec.TYPE = type;
        t.rec.CREDIT = credit;
        // Not the session's branch 0010, so a copy that keeps the branch of its source row can be
        // told from one that takes the session's.
        t.rec.BRANCH_ID = "0011";
        t.rec.ZUNIQUE = unique;
        ASSERT_TRUE(t.add());
    }
};

TEST_F(QuotationPosting, WritesTheQuotationItsScheduleAndTheClientsDeposits) {
    addTransaction("LayBye", 400, ymd(2025, 2, 1), "1");
    // A row of another type beside the LayBye one: exactly one LAY2DEP row is expected at the end,
    // so this 99 must not be copied.
    addTransaction("Deposit", 99, ymd(2025, 2, 2), "2");
    Quotation q = generated();
    ASSERT_EQ(q.INSTAL_COVER, "Yes");
    ScriptedPrompter prompter;
    const auto moneyIni = folder / "Money.ini";
    ASSERT_TRUE(postQuotation(*db, session, prompter, q, moneyIni));
    EXPECT_EQ(ProfileFile(moneyIni).get("ST_Loan", "Source"), "Petty Cash");
    // A covered quotation is saved without a word to the user; the uncovered one in the next test
    // brings up a notice.
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(session.LOAN_NO, 1);
    EXPECT_EQ(session.QUOTE_FLAG, 0);

    auto quotations = rowsOf<rec::QLOANS>(rec::QLOANS::Key::BY_CLIENT, "0010000001", 1);
    ASSERT_EQ(quotations.size(), 1u);
    const auto& l = quotations[0];
    EXPECT_EQ(l.LOAN_DATE, ymd(2025, 3, 10));
    EXPECT_EQ(l.REPAY_DATE, ymd(2025, 3, 28));
    // Five days after the Monday sale, with no Sunday between; the expiry test at the end covers
    // the longer cases.
    EXPECT_EQ(l.EXPIRE_DATE, ymd(2025, 3, 15));
    EXPECT_EQ(l.INTCALCDATE, ymd(2025, 3, 10));
    // WRITEOFF_AMOUNT and REMTERM both carry the term of 3.
    EXPECT_DOUBLE_EQ(l.WRITEOFF_AMOUNT, 3);
    EXPECT_EQ(l.REMTERM, 3);
    EXPECT_DOUBLE_EQ(l.INTEREST_RATE, 25.4);
    EXPECT_EQ(cents(l.LOAN_GRANTED), 500000);
    EXPECT_EQ(cents(l.INTEREST_AMOUNT), 15159);
    EXPECT_EQ(cents(l.INTEREST_ORG), 15159);
    EXPECT_EQ(cents(l.INIT_FEE), 50000);
    EXPECT_EQ(cents(l.MTH_FEE), 15200);
    EXPECT_EQ(cents(l.HAND_FEE), 10000);
    // 15% of the three fees: (500 + 152 + 100) x 0.15 = 112.80.
    EXPECT_EQ(cents(l.VAT), 11280);
    EXPECT_EQ(cents(l.OPT_INS), 30000);
    EXPECT_EQ(cents(l.INSURANCE_AMOUNT), 0);
    EXPECT_EQ(cents(l.CASHDEP), 75000);
    // The purchase less the cash deposit is the loan: 5750 - 750 = 5000.
    EXPECT_EQ(cents(l.PURCHASE), 575000);
    EXPECT_EQ(l.PAYMENT_FREQUENCY, "Monthly");
    EXPECT_EQ(l.GENDER, "Female");
    EXPECT_EQ(l.HDP, 1);
    EXPECT_EQ(l.BRANCH_ID, "0010");
    EXPECT_EQ(l.X_ID, "branchcler");
    EXPECT_EQ(l.FUND_SOURCE, "Petty Cash");
    EXPECT_EQ(l.LOANTYPE, "Unsecured Credit + 10%");
    EXPECT_EQ(l.SECURED, "None");
    EXPECT_EQ(l.METH_REPAY, "Cash collection - office");
    EXPECT_EQ(l.INVNO, "INV0042");
    // 1 for this covered sale, 0 for the uncovered one in the next test.
    EXPECT_EQ(l.NODAYS, 1);
    EXPECT_EQ(l.GRANTED, 0);
    EXPECT_EQ(cents(l.DEF_AMT), 0);

    auto schedule = rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, "0010000001", 1);
    testing::expectRows("posted schedule", testing::workedQuotations()[0].rows, schedule,
                        [](const rec::QSCHED& x) { return testing::asRow(x); }, false);
    ASSERT_EQ(schedule.size(), 3u);
    // The first row carries the whole VAT, initiation fee and handling fee; they are not spread
    // over the term.
    EXPECT_EQ(cents(schedule[0].VAT), 11280);
    EXPECT_EQ(cents(schedule[0].INIT_FEE), 50000);
    EXPECT_EQ(cents(schedule[0].HAND_FEE), 10000);
    // The stamp is the digits of the day number followed by those of the clock count, joined as
    // text and then counted up as one number. One posting uses a run of them: the deposit takes
    // the stamp itself, the three schedule rows +1 to +3 and the lay-bye copy +4. A change in the
    // order of the writes shifts these values.
    const std::string stamp = std::to_string(ymd(2025, 3, 10)) + std::to_string(clockCount(10, 30, 0));
    for (std::size_t i = 0; i < schedule.size(); ++i) {
        EXPECT_EQ(schedule[i].ZUNIQUE, std::to_string(std::stoll(stamp) + 1 + static_cast<long long>(i)));
        EXPECT_EQ(schedule[i].BRANCH_ID, "0010");
        EXPECT_EQ(cents(schedule[i].RECEIVED), 0);
    }

    auto deposits = allRows<rec::TRANSACT>();
    // The two rows added at the start plus the cash deposit of this sale, which is read back last.
    ASSERT_EQ(deposits.size(), 3u);
    const auto& d = deposits[2];
    EXPECT_EQ(d.TYPE, "Deposit");
    EXPECT_EQ(d.ACCOUNT, "Petty Cash");
    EXPECT_EQ(d.SOURCE, "Cash");
    EXPECT_EQ(cents(d.CREDIT), 75000);
    EXPECT_EQ(cents(d.CAPITAL), 75000);
    EXPECT_EQ(d.REMARKS, "Cash Deposit");
    EXPECT_EQ(d.RECEIPT_NO, "R1001");
    EXPECT_EQ(d.ZUNIQUE, stamp);
    EXPECT_EQ(d.ZDATE, ymd(2025, 3, 10));

    auto assessment = rowsOf<rec::AFFACT>(rec::AFFACT::Key::BY_CLIENT, "0010000001", 1);
    ASSERT_EQ(assessment.size(), 1u);
    const auto& a = assessment[0];
    // 12000 + 500 = 12500 of income, less 3150 of outgoings, leaves 9350.
    EXPECT_EQ(cents(a.D_TOT), 1250000);
    EXPECT_EQ(cents(a.S_TOT), 315000);
    EXPECT_EQ(cents(a.T_TOT), 935000);
    EXPECT_EQ(cents(a.RENT), 200000);
    EXPECT_EQ(cents(a.CRED_CARD), 15000);
    EXPECT_EQ(cents(a.OTHER_NET), 50000);
    // The monthly rate, rounded to two decimals: 25.4 / 12 = 2.1167, stored as 2.12.
    EXPECT_DOUBLE_EQ(a.INT_RATE, 2.12);
    EXPECT_EQ(a.TERM, 3);
    EXPECT_EQ(a.R750, "Yes");
    EXPECT_EQ(a.LS_APPLICANT, "Approved");
    EXPECT_EQ(a.PAYSLIP_DATE, ymd(2025, 2, 28));
    EXPECT_EQ(a.GENDER, "Female");

    auto layBye = allRows<rec::LAY2DEP>();
    ASSERT_EQ(layBye.size(), 1u);
    EXPECT_EQ(cents(layBye[0].CREDIT), 40000);
    // The copy keeps the amount and branch of its source row but takes the posting's date and a
    // fresh stamp.
    EXPECT_EQ(layBye[0].BRANCH_ID, "0011");
    EXPECT_EQ(layBye[0].ZDATE, ymd(2025, 3, 10));
    EXPECT_EQ(layBye[0].ZUNIQUE, std::to_string(std::stoll(stamp) + 4));

    auto clients = allRows<rec::CLIENT>();
    ASSERT_EQ(clients.size(), 1u);
    // Posting also updates the client's own record from the quotation: the gross is 12000 + 500,
    // the rent is J_TOT and ACCOUNT_1 is X_TOT.
    EXPECT_EQ(cents(clients[0].SALARY), 1200000);
    EXPECT_EQ(cents(clients[0].GROSS), 1250000);
    EXPECT_EQ(cents(clients[0].RENT), 200000);
    EXPECT_EQ(cents(clients[0].ACCOUNT_1), 15000);
}

TEST_F(QuotationPosting, UncoveredInstalmentIsSavedWithANoticeAndNoLayByeCopy) {
    addTransaction("LayBye", 400, ymd(2025, 2, 1), "1");
    // With a salary of 3000 the income is 3500, and 3150 of outgoings leaves 350, far below the
    // instalment of 2554.
    Quotation q = generated(3000);
    // Cleared after generating, so the loan amount and the rows still agree and the posting is not
    // refused.
    q.CASHDEP = 0;
    ASSERT_EQ(q.INSTAL_COVER, "No");
    ScriptedPrompter prompter;
    ASSERT_TRUE(postQuotation(*db, session, prompter, q));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"loan Notification: Insufficient funds to grant loan"});
    EXPECT_EQ(rowsOf<rec::QLOANS>(rec::QLOANS::Key::BY_CLIENT, "0010000001", 1).at(0).NODAYS, 0);
    EXPECT_EQ(rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, "0010000001", 1).size(), 3u);
    EXPECT_TRUE(allRows<rec::LAY2DEP>().empty());
    // The one row is the LayBye transaction added above.
    EXPECT_EQ(allRows<rec::TRANSACT>().size(), 1u) << "no cash deposit, no deposit row";
}

TEST_F(QuotationPosting, AFailedWriteLeavesEveryFileAsItWas) {
    // An assessment already stands under the sale number: the posting fails at that row,
    // after the client, the quotation and the deposit were written, and takes them back.
    store::File<rec::AFFACT> assessment(*db);
    assessment.clear();
    assessment.rec.CLIENT_ID = session.CLIENT_ID;
    assessment.rec.LOAN_NO = 1;
    assessment.rec.LOAN_TYPE = "Short Term";
    ASSERT_TRUE(assessment.add());

    Quotation q = generated();
    ScriptedPrompter prompter;
    EXPECT_FALSE(postQuotation(*db, session, prompter, q));
    // No quotation holds number 1 here, so the user gets the file error and is not offered the
    // next sale number as in the two-station test.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Corruption Dedected");
    EXPECT_EQ(prompter.last().text, "Please run \"Qrevon.EXE\"for file AFFACT. Error is Creates Duplicate Key");
    EXPECT_TRUE(allRows<rec::QLOANS>().empty());
    EXPECT_TRUE(allRows<rec::TRANSACT>().empty());
    EXPECT_TRUE(allRows<rec::QSCHED>().empty());
    EXPECT_EQ(allRows<rec::AFFACT>().size(), 1u);
    // The quotation carried a salary of 12000, so 0 shows that the client's update was undone
    // along with the added rows.
    EXPECT_EQ(cents(allRows<rec::CLIENT>().at(0).SALARY), 0);
    EXPECT_EQ(session.LOAN_NO, 0);
}

TEST_F(QuotationPosting, StampsTakenByAnotherStepArePassedOver) {
    // A schedule row of another quotation written in the same hundredth of a second holds
    // the first stamp: the posting takes the next free ones.
    const std::string stamp = std::to_string(ymd(2025, 3, 10)) + std::to_string(clockCount(10, 30, 0));
    store::File<rec::QSCHED> other(*db);
    other.clear();
    // Another client and another sale number: the stamp counts as taken all the same.
    other.rec.CLIENT_ID = "0010000099";
    other.rec.LOAN_NO = 4;
    other.rec.BRANCH_ID = "0010";
    other.rec.ZUNIQUE = std::to_string(std::stoll(stamp) + 1);
    ASSERT_TRUE(other.add());
    ScriptedPrompter prompter;
    ASSERT_TRUE(postQuotation(*db, session, prompter, generated()));
    auto schedule = rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, "0010000001", 1);
    ASSERT_EQ(schedule.size(), 3u);
    // The deposit still takes the bare stamp. +1 is held by the other row, so the three schedule
    // rows move to +2, +3 and +4.
    EXPECT_EQ(schedule[0].ZUNIQUE, std::to_string(std::stoll(stamp) + 2));
    EXPECT_EQ(schedule[2].ZUNIQUE, std::to_string(std::stoll(stamp) + 4));
}

TEST_F(QuotationPosting, RowsThatNoLongerFitTheQuotationAreRefused) {
    const std::string mismatch =
        "Quotation Not Saved: The repayment schedule does not match the term, loan amount and interest rate.|"
        "Press Generate to calculate it again.";
    struct Case {
        const char* what;
        void (*change)(Quotation&);
        std::string message;
    };
    // Each change is made after generating, so the stored rows belong to the old figures. The
    // comparison is exact to the cent: 5000.01 against rows for 5000.00 is refused.
    const Case cases[] = {
        {"never generated", [](Quotation& q) { q.rows.clear(); },
         "Quotation Not Saved: The quotation has no repayment schedule.|Press Generate to calculate it."},
        {"term changed", [](Quotation& q) { q.TERM = 6; }, mismatch},
        {"term of one month", [](Quotation& q) { q.TERM = 1; }, mismatch},
        {"loan amount changed", [](Quotation& q) { q.LOAN_AMOUNT = 4000; }, mismatch},
        {"loan amount changed by a cent", [](Quotation& q) { q.LOAN_AMOUNT = 5000.01; }, mismatch},
        {"rate changed", [](Quotation& q) { q.acceptAnnualRate(20); }, mismatch},
        {"paid weekly instead", [](Quotation& q) { q.FREQUENCY = "Weekly"; }, mismatch},
    };
    const auto moneyIni = folder / "Money.ini";
    for (const auto& c : cases) {
        // A fresh quotation for each case, so one change does not carry over into the next; the
        // store can be shared because a refusal writes nothing.
        Quotation q = generated();
        c.change(q);
        ScriptedPrompter prompter;
        EXPECT_FALSE(postQuotation(*db, session, prompter, q, moneyIni)) << c.what;
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_TRUE(allRows<rec::QLOANS>().empty()) << c.what;
        EXPECT_TRUE(allRows<rec::QSCHED>().empty()) << c.what;
        // The refusal has to come before the fund source is saved, or the ini file would exist by
        // now.
        EXPECT_FALSE(std::filesystem::exists(moneyIni)) << c.what;
        EXPECT_EQ(session.LOAN_NO, 0) << c.what;
    }
    // Generated again after the change, it is saved.
    Quotation q = generated();
    q.TERM = 6;
    q.RECALC_PAY = 1;
    ScriptedPrompter quiet;
    ASSERT_TRUE(q.generate(15, testing::holidays(), quiet));
    ScriptedPrompter prompter;
    EXPECT_TRUE(postQuotation(*db, session, prompter, q));
    // Six monthly rows for the term of 6. The refused attempts above used up no sale number, so
    // this one is still saved as number 1.
    EXPECT_EQ(rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, "0010000001", 1).size(), 6u);
}

TEST_F(QuotationPosting, TwoStationsPostingOneSaleNumber) {
    // Both stations opened the form for sale number 1; the other one saves first.
    store::Status st;
    auto other = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
    ASSERT_TRUE(other) << st.text;
    Session otherSession = session;
    otherSession.LOGPROG = "branchclerk-two";
    // Copying the session copies the pointer to its stamp generator; a second workstation has a
    // generator of its own.
    otherSession.stamps = std::make_shared<ZuniqueGenerator>(otherSession);
    ScriptedPrompter otherPrompter;
    ASSERT_TRUE(postQuotation(*other, otherSession, otherPrompter, generated()));

    const std::string taken =
        "Sale Number Taken: Another workstation has just saved sale number 1 for this client.|"
        "Save this quotation as sale number 2?";
    {
        ScriptedPrompter prompter;
        // Buttons count from 1, so 2 picks the second of Retry and Cancel.
        prompter.answer(2);  // Cancel
        Quotation q = generated();
        EXPECT_FALSE(postQuotation(*db, session, prompter, q));
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{taken});
        EXPECT_EQ(prompter.last().buttons, (std::vector<std::string>{"&Retry", "&Cancel"}));
        // These single rows belong to the other station; cancelling adds nothing and leaves the
        // session ready for a second attempt at the same number.
        EXPECT_EQ(allRows<rec::QLOANS>().size(), 1u);
        EXPECT_EQ(allRows<rec::AFFACT>().size(), 1u);
        EXPECT_EQ(allRows<rec::QSCHED>().size(), 3u);
        EXPECT_EQ(session.LOAN_NO, 0);
    }
    ScriptedPrompter prompter;  // Retry, the default
    Quotation q = generated();
    ASSERT_TRUE(postQuotation(*db, session, prompter, q));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{taken});
    EXPECT_EQ(session.NEW_LOAN_NO, 2);
    // Retrying moves the whole posting to number 2: the quotation, its schedule and its assessment
    // are all found under the new number.
    EXPECT_EQ(session.LOAN_NO, 2);
    auto mine = rowsOf<rec::QLOANS>(rec::QLOANS::Key::BY_CLIENT, "0010000001", 2);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].LOAN_NO, 2);
    EXPECT_EQ(rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, "0010000001", 2).size(), 3u);
    EXPECT_EQ(rowsOf<rec::AFFACT>(rec::AFFACT::Key::BY_CLIENT, "0010000001", 2).size(), 1u);
    EXPECT_EQ(rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, "0010000001", 1).size(), 3u) << "the other's rows stay";
}

// The quotation lapses on the fifth day that is neither a Sunday nor a holiday. From Thursday 17
// April the 18th, 20th and 21st drop out, so the days that count are the 19th and the 22nd to the
// 25th, which gives 8.
TEST(QuotationExpiry, FiveDaysAndOneMoreForEachSundayAndHoliday) {
    struct Case { DayNumber date; std::set<DayNumber> holidays; int days; };
    const Case cases[] = {
        {ymd(2025, 3, 11), {}, 6},                                    // a Tuesday: one Sunday
        {ymd(2025, 3, 10), {}, 5},                                    // a Monday: no Sunday
        {ymd(2025, 3, 12), {ymd(2025, 3, 13)}, 7},                    // Wednesday before a Thursday holiday
        {ymd(2025, 3, 10), {ymd(2025, 3, 15)}, 7},                    // a fifth-day holiday draws in the Sunday
        {ymd(2025, 4, 17), {ymd(2025, 4, 18), ymd(2025, 4, 21)}, 8},  // Easter
    };
    for (const auto& c : cases) {
        // The holidays come in through a callback, so each case brings its own set and no store is
        // needed.
        auto lookup = [&](DayNumber d) { return c.holidays.count(d) > 0; };
        EXPECT_EQ(quotationExpiryDays(c.date, lookup), c.days) << weekdayName(c.date);
    }
}

}  // namespace
}  // namespace tova::origination
