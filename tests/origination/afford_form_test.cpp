// The affordability and quotation form's events, driven as the window drives them, on a
// small store: a client paid monthly on the 28th, the branch's repo rate 7, VAT 15.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dictionary/money.h"
#include "origination/afford_form.h"
#include "origination/loan_store_fixture.h"
#include "platform/prompter.h"
#include "platform/report_output.h"

namespace tova::origination {
namespace {

using report::RecordingReportOutput;
using testing::ymd;

// Runs the form without a window on the store and session of LoanStoreTest. The form is declared
// after the prompter it is built with, so it is destroyed first, while that prompter still exists.
class AffordFormTest : public testing::LoanStoreTest {
protected:
    // The base SetUp must run first, because it provides the store, the session and the client row
    // changed here. The salary of 12000 and the expenses of 2000 + 1500 leave 8500 disposable, a
    // figure the tests rely on.
    void SetUp() override {
        LoanStoreTest::SetUp();
        setRepoRate(7);
        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.VATRATE = 15;
        ASSERT_TRUE(config.add());
        store::File<rec::CLIENT> client(*db);
        client.clear();
        client.rec.CLIENT_ID = session.CLIENT_ID;
        ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
        client.rec.DATE_EMPLOYED = ymd(2019, 1, 1);
        client.rec.SALARY = 12000;
        client.rec.RENT = 2000;
        client.rec.GROCERIES = 1500;
        ASSERT_TRUE(client.put());
        // Emptied so that the 15 and the "Petty Cash" found after opening can only have been put
        // there by the form.
        session.VAT_RATE = 0;
        session.FUND_SOURCE.clear();
    }

    // Changes the first branch row if there is one and adds a row otherwise. SetUp calls it before
    // any test does, so a second call replaces the rate instead of leaving two rows that disagree.
    void setRepoRate(double rate) {
        store::File<rec::BDETAL> branch(*db);
        if (branch.setFileOrder() && branch.next()) {
            branch.rec.REPORATE = rate;
            ASSERT_TRUE(branch.put());
            return;
        }
        branch.clear();
        branch.rec.REPORATE = rate;
        ASSERT_TRUE(branch.add());
    }

    // Adds a transaction for the session's client on loan 1. The caller supplies the unique value
    // and must give a different one for each row.
    void addTransaction(const char* type, const char* status, double credit, const std::string& unique) {
        store::File<rec::TRANSACT> t(*db);
        t.clear();
        t.rec.CLIENT_ID = session.CLIENT_ID;
        t.rec.LOAN_NO = 1;
        t.rec.LOAN_TYPE = "Short Term";
        t.rec.ZDATE = ymd(2025, 2, 1);
        t.rec.TYPE = type;
        t.rec.STATUS = status;
        t.rec.CREDIT = credit;
        t.rec.ZUNIQUE = unique;
        ASSERT_TRUE(t.add());
    }

    // The form opened on the monthly term-3 sale typed in: purchase 5750.00, cash deposit
    // 750.00, handling fee 115.00, term 3, a payslip of last month.
    AffordForm& typedSale() {
        // A second call replaces the form, so a reference returned by an earlier call is dead from
        // here on. The loops below therefore take a new reference for every case. The form is
        // built on the same session and store as before, so whatever an earlier form left there is
        // still present.
        form = std::make_unique<AffordForm>(*db, session, prompter);
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(form->open({}));
        form->payslipDateChanged(ymd(2025, 2, 28));
        form->purchaseChanged(5750);
        form->cashDepositChanged(750);
        form->handFeeChanged(115);
        form->termChanged(3);
        return *form;
    }

    // Counts the rows of the whole quotation file, not those of one client, so 0 proves that
    // nothing was saved at all.
    int quotationCount() { return static_cast<int>(allRows<rec::QLOANS>().size()); }

    ScriptedPrompter prompter;
    std::unique_ptr<AffordForm> form;
};

// Opening alone must fill the form: the sale from the session, the deposit from the client's
// lay-bye transactions, income and expenses from the client row and the rates from the branch and
// configuration rows. No message may appear on the way.
TEST_F(AffordFormTest, OpensWithTheHandedInSaleTheClientsLinesAndTheRates) {
    addTransaction("LayBye", "", 400, "1");
    addTransaction("LayBye", "DEL", 100, "2");
    session.PURCHASE_AMOUNT = 5750;
    session.DEPOSIT_AMOUNT = 750;
    session.HANDLING_FEE = "115.00";
    session.INVOICE_NO = "INV-2025-000042";
    AffordForm f(*db, session, prompter);
    ASSERT_TRUE(f.open({}));
    const Quotation& q = f.quotation();
    EXPECT_EQ(cents(q.DEPOSIT), cents(400)) << "only the live lay-bye counts";
    // The lay-bye and the cash deposit both come off the price: 5750 - 400 - 750 = 4600. Had the
    // deleted lay-bye of 100 counted, it would be 4500.
    EXPECT_EQ(cents(q.LOAN_AMOUNT), cents(5750 - 400 - 750));
    EXPECT_EQ(cents(q.HAND_FEE), cents(115));
    // The invoice number is cut to its first ten characters.
    EXPECT_EQ(q.INVNO, "INV-2025-0");
    EXPECT_DOUBLE_EQ(q.INT_RATE12, 25.4);
    // The monthly rate is the yearly one divided by 12 and rounded to two decimals: 25.4 / 12 =
    // 2.1166..., kept as 2.12.
    EXPECT_DOUBLE_EQ(q.INT_RATE, 2.12);
    EXPECT_EQ(q.TERM, 18);
    EXPECT_EQ(q.REPAYMENTDATE, ymd(2025, 3, 28));
    EXPECT_EQ(cents(q.D_TOT), cents(12000));
    EXPECT_EQ(cents(q.S_TOT), cents(3500));
    EXPECT_EQ(cents(q.T_TOT), cents(8500));
    EXPECT_EQ(session.FUND_SOURCE, "Petty Cash");
    EXPECT_DOUBLE_EQ(session.VAT_RATE, 15);
    EXPECT_EQ(session.LOAN_TYPE, "Short Term");
    for (int t = 0; t < 3; ++t) EXPECT_EQ(f.light(t), Light::Red);
    EXPECT_FALSE(f.okVisible());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(AffordFormTest, NoRepoRateNoFormAndAMissingEmploymentDateIsAsked) {
    setRepoRate(0);
    store::File<rec::CLIENT> client(*db);
    client.clear();
    client.rec.CLIENT_ID = session.CLIENT_ID;
    ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
    // A day number of 0 stands for no date, and it is what makes the form call the function handed
    // to open.
    client.rec.DATE_EMPLOYED = 0;
    ASSERT_TRUE(client.put());

    // No date has this value, so the comparison below also fails if the function is never called.
    DayNumber offered = -1;
    AffordForm f(*db, session, prompter);
    // The prompt is cancelled: the quotation date it started from is kept.
    EXPECT_FALSE(f.open([&](Session& s) { offered = s.EMP_DATE; }));
    // The session already carries its END_DATE as the proposed employment date when the function
    // is called. The function changes nothing, which is how a cancelled prompt looks to the form.
    EXPECT_EQ(offered, session.END_DATE);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Repo Rate Error: The Repo Rate has not been entered"});
    // The row is read again because this buffer still holds the 0 written above. The date has
    // reached the client row although open returned false for the missing repo rate.
    ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
    EXPECT_EQ(client.rec.DATE_EMPLOYED, session.END_DATE);
    EXPECT_EQ(quotationCount(), 0);
}

// Follows one sale from typing to saving: figures, Generate, confirmation, OK. The order matters,
// since OK needs a confirmed schedule and the confirmation needs a generated one.
TEST_F(AffordFormTest, TheTypedSaleGeneratesTheWorkedScheduleAndPostsItToTheCent) {
    AffordForm& f = typedSale();
    // A reference to the form's own quotation, not a copy, so the later expectations see what
    // generate and confirmChanged alter.
    const Quotation& q = f.quotation();
    EXPECT_EQ(cents(q.LOAN_AMOUNT), cents(5000));
    // The fee proposed for a loan is 10 % of it, here 500 of 5000, as long as that stays within
    // the maximum.
    EXPECT_EQ(cents(q.INIT_FEE), cents(500));
    EXPECT_EQ(cents(q.OPT_INS), cents(300));
    EXPECT_EQ(cents(session.OPT_INS_TOTAL), cents(300));
    EXPECT_EQ(f.light(0), Light::Green);
    EXPECT_EQ(f.light(1), Light::Amber);

    ASSERT_TRUE(f.generate());
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(prompter.shown.empty()) << prompter.texts().front();
    EXPECT_EQ(f.light(1), Light::Green);
    EXPECT_EQ(cents(q.PAY_MONTHLY), cents(2554));
    ASSERT_EQ(q.rows.size(), 3u);
    EXPECT_EQ(cents(q.rows[2].repay), cents(1208.39));
    // The last instalment takes what the equal ones leave over: 2 x 2554.00 + 1208.39 = 6316.39.
    EXPECT_EQ(cents(q.TOT_REPAY), cents(6316.39));
    EXPECT_EQ(cents(q.TOT_VAT), cents(112.80));
    EXPECT_EQ(q.INSTAL_COVER, "Yes");

    f.confirmChanged(true);
    EXPECT_TRUE(f.okVisible());
    EXPECT_EQ(f.light(2), Light::Green);
    EXPECT_EQ(q.LS_APPLICANT, "Approved");

    RecordingReportOutput output;
    ASSERT_TRUE(f.ok(output));
    const auto quotations = allRows<rec::QLOANS>();
    ASSERT_EQ(quotations.size(), 1u);
    EXPECT_EQ(cents(quotations[0].LOAN_GRANTED), cents(5000));
    EXPECT_EQ(cents(quotations[0].INIT_FEE), cents(500));
    EXPECT_EQ(cents(quotations[0].CASHDEP), cents(750));
    // Added up in whole cents, so that the stored instalments can be compared exactly with the
    // total shown on the form.
    Cents collected = 0;
    for (const auto& r : rowsOf<rec::QSCHED>(rec::QSCHED::Key::BY_CLIENT, session.CLIENT_ID, 1))
        collected += cents(r.AMOUNT);
    EXPECT_EQ(collected, cents(6316.39));
    EXPECT_EQ(session.LOAN_NO, 1);
    EXPECT_EQ(output.previewed.size(), 1u) << "the quotation is printed";
}

// The maxima met here grow by 10 % of the loan: 265 at 2000, 565 at 5000, 665 at 6000. A typed fee
// survives a change of price while it is under the new maximum; above it, it becomes the maximum.
TEST_F(AffordFormTest, ATypedFeeStaysUntilANewMaximumIsBelowIt) {
    AffordForm& f = typedSale();
    const Quotation& q = f.quotation();
    EXPECT_TRUE(f.initFeeChanged(400));
    f.purchaseChanged(6750);
    EXPECT_EQ(cents(q.LOAN_AMOUNT), cents(6000));
    EXPECT_EQ(cents(q.INIT_FEE), cents(400)) << "a typed fee is not reset to 10 %";

    // The third recalculation on a new loan brings the maximum to the 6000.00 loan's.
    EXPECT_FALSE(f.initFeeChanged(700));
    EXPECT_EQ(prompter.texts().back(),
              "Initiation Fee Error: You cannot increase the Initiation Fee above the Maximum Limit of 665");
    // The refused 700 is replaced by the maximum, not by the 400 that stood there before.
    EXPECT_EQ(cents(q.INIT_FEE), cents(665));
    EXPECT_EQ(f.focus(), AffordField::InitFee);

    // A smaller sale: the maximum falls to 265 and the typed fee is cut to it.
    f.purchaseChanged(2750);
    f.cashDepositChanged(750);
    // The loan is now 2750 - 750 = 2000. A fee of 265 shows that the typed 400 was cut to the
    // maximum and not reset to 10 %, which would be 200.
    EXPECT_EQ(cents(q.INIT_FEE), cents(265));
    EXPECT_EQ(prompter.texts().back(), "Initiation Fee Error: Initiation Fee cannot exceed 265");
}

// A fee above its 1050 maximum is told once per change of a sale figure, under "Initiation
// Fee Error", though the fee defaults and the recalculation each find it; the loan amount's
// recalculation alone tells it under no title.
TEST_F(AffordFormTest, TheFeeCapIsToldOncePerChange) {
    // The cases share one form and run in order, each starting from the figures the case before
    // left. In all of them 10 % of the loan is above 1050: the loans are 12000, 13000, 13000 - 500
    // = 12500 and 12000 again.
    AffordForm f(*db, session, prompter);
    ASSERT_TRUE(f.open({}));
    const std::string told = "Initiation Fee Error: Initiation Fee cannot exceed 1050";
    struct Case {
        const char* change;
        std::function<void()> run;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"price into the empty form", [&] { f.purchaseChanged(12000); }, {told}},
        {"price changed again", [&] { f.purchaseChanged(13000); }, {told}},
        {"cash deposit", [&] { f.cashDepositChanged(500); }, {told}},
        {"loan amount alone", [&] { f.loanAmountChanged(12000); }, {": Initiation Fee cannot exceed 1050"}},
    };
    for (const auto& c : cases) {
        // Emptied before each change, so comparing the whole list proves exactly one message and
        // not merely that the last one is right.
        prompter.shown.clear();
        c.run();
        EXPECT_EQ(prompter.texts(), c.shown) << c.change;
        EXPECT_EQ(cents(f.quotation().INIT_FEE), cents(1050)) << c.change;
    }
}

// An opened sale (Issue Loan hands in the invoice's figures) gets the fees a typed sale gets,
// and the fee stays the clerk's to change.
TEST_F(AffordFormTest, AnOpenedSaleGetsTheFeesOfATypedSale) {
    session.PURCHASE_AMOUNT = 5750;
    session.DEPOSIT_AMOUNT = 750;
    session.HANDLING_FEE = "115";
    // A variable of its own and not the fixture's form, so the typedSale call further down does
    // not destroy it and both quotations can be compared side by side.
    AffordForm opened(*db, session, prompter);
    ASSERT_TRUE(opened.open({}));
    opened.payslipDateChanged(ymd(2025, 2, 28));
    opened.termChanged(3);
    const Quotation& fromInvoice = opened.quotation();
    const Quotation& typed = typedSale().quotation();
    for (const Quotation* q : {&fromInvoice, &typed}) {
        EXPECT_EQ(cents(q->LOAN_AMOUNT), cents(5000));
        EXPECT_EQ(cents(q->INIT_FEE), cents(500));
        // The maximum of 565 is above the proposed 500, so neither way of entering the sale leads
        // to a message about the fee.
        EXPECT_EQ(cents(q->MAX_INIT_FEE), cents(565));
        EXPECT_EQ(cents(q->OPT_INS), cents(300));
    }
    ASSERT_TRUE(opened.generate());
    EXPECT_EQ(cents(opened.quotation().TOT_VAT), cents(112.80));
    EXPECT_EQ(cents(opened.quotation().PAY_MONTHLY), cents(2554));
    // Accepted because 450 is under 565. The confirmation is not involved here, only that a fee
    // proposed at opening can still be changed.
    EXPECT_TRUE(opened.initFeeChanged(450));
    EXPECT_EQ(cents(opened.quotation().INIT_FEE), cents(450));
    EXPECT_TRUE(prompter.shown.empty()) << prompter.texts().front();
}

TEST_F(AffordFormTest, ChangingWhatTheScheduleIsWorkedFromTakesBackTheConfirmation) {
    struct Case {
        const char* name;
        std::function<void(AffordForm&)> change;
    };
    // The lambdas take the form as an argument because it is built anew for every case. The new
    // rate of 20 and the fee of 450 lie under their limits of 25.40 and 565; a refused value would
    // test something else.
    const Case cases[] = {
        {"term", [](AffordForm& f) { f.termChanged(6); }},
        {"purchase", [](AffordForm& f) { f.purchaseChanged(5800); }},
        {"handling fee", [](AffordForm& f) { f.handFeeChanged(230); }},
        {"repayment date", [](AffordForm& f) { f.repaymentDateChanged(ymd(2025, 4, 28)); }},
        {"interest rate", [](AffordForm& f) { EXPECT_TRUE(f.intRateChanged(20)); }},
        {"initiation fee", [](AffordForm& f) { EXPECT_TRUE(f.initFeeChanged(450)); }},
    };
    for (const auto& c : cases) {
        AffordForm& f = typedSale();
        ASSERT_TRUE(f.generate()) << c.name;
        f.confirmChanged(true);
        ASSERT_TRUE(f.okVisible()) << c.name;
        c.change(f);
        EXPECT_FALSE(f.okVisible()) << c.name;
        EXPECT_FALSE(f.generated()) << c.name;
        EXPECT_EQ(f.quotation().CONFIRM, 0) << c.name;
        RecordingReportOutput output;
        // OK must refuse by itself and not merely be hidden, because the event can also be called
        // directly, as here.
        EXPECT_FALSE(f.ok(output)) << c.name;
        EXPECT_EQ(quotationCount(), 0) << c.name;
    }
}

TEST_F(AffordFormTest, TickingBeforeGenerateAndAnOldPayslip) {
    AffordForm& f = typedSale();
    // A tick before Generate is answered with a message. The third light goes to amber instead of
    // green, and the focus moves to the button that has to be pressed first.
    f.confirmChanged(true);
    EXPECT_EQ(prompter.texts().back(), "Generate Error: You did not hit the GENERATE Button");
    EXPECT_EQ(f.light(2), Light::Amber);
    EXPECT_FALSE(f.okVisible());
    EXPECT_EQ(f.focus(), AffordField::Generate);

    // Day numbers count days, so subtracting gives the age directly. Seen from 10/03/2025 a
    // payslip of 08/12/2024 is 92 days old and passes, one of 07/12/2024 is 93 days old and does
    // not.
    struct Case { DayNumber payslip; bool passes; const char* message; };
    const Case cases[] = {
        {0, false, "Payslip Error: Payslip date has not been entered, LOAN WILL BE REJECTED"},
        {ymd(2025, 3, 10) - 93, false, "Payslip Error: Payslip too old, LOAN WILL BE REJECTED"},
        {ymd(2025, 3, 10) - 92, true, nullptr},
    };
    for (const auto& c : cases) {
        prompter.shown.clear();
        f.payslipDateChanged(c.payslip);
        EXPECT_EQ(f.payslipCheck(), c.passes) << c.payslip;
        // The passing case carries no message and leaves the prompter unchecked.
        if (c.message) {
            EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
            EXPECT_EQ(f.focus(), AffordField::PayslipDate);
        }
    }

    // Generated and ticked with a payslip 93 days old: both verdicts say "Rejected".
    f.payslipDateChanged(ymd(2025, 3, 10) - 93);
    // An old payslip does not stop Generate; it is judged when the schedule is confirmed. Clearing
    // the messages after this call shows that the one expected below comes from the tick.
    ASSERT_TRUE(f.generate());
    prompter.shown.clear();
    f.confirmChanged(true);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Payslip Error: Payslip too old, LOAN WILL BE REJECTED"});
    EXPECT_EQ(f.quotation().LS_APPLICANT, "Rejected");
    EXPECT_EQ(f.quotation().LS_TOT_HOUSE, "Rejected");
}

TEST_F(AffordFormTest, LimitsOfTheLoanAndTheRate) {
    AffordForm& f = typedSale();
    // One cent over the limit. The form puts the limit itself in the field, not the 5000 that was
    // there before, and returns false so that the caller knows the entry was refused.
    EXPECT_FALSE(f.loanAmountChanged(15000.01));
    EXPECT_EQ(prompter.texts().back(), "Loan Amount Error: The Loan Amount cannot be greater than R15000.00");
    EXPECT_EQ(cents(f.quotation().LOAN_AMOUNT), cents(15000));
    EXPECT_EQ(f.light(1), Light::Red);
    EXPECT_EQ(f.focus(), AffordField::LoanAmount);

    EXPECT_FALSE(f.intRateChanged(25.41));
    EXPECT_EQ(prompter.texts().back(),
              "Interest Rate Error: Annual Interest rate maximum is 25.40. Please re-enter your Interest Rate");
    // The refused rate likewise falls to its maximum. The accepted 18 then shows that the monthly
    // rate follows the yearly one: 18 / 12 = 1.5.
    EXPECT_DOUBLE_EQ(f.quotation().INT_RATE12, 25.4);
    EXPECT_TRUE(f.intRateChanged(18));
    EXPECT_DOUBLE_EQ(f.quotation().INT_RATE, 1.5);
}

TEST_F(AffordFormTest, GenerateRefusalsAndTheInsufficientFundsQuestion) {
    struct Case {
        const char* name;
        std::function<void(AffordForm&)> setUp;
        std::vector<int> answers;
        std::string message;
        AffordField focus;
    };
    // The first four cases change figures through the form's events; the last empties the security
    // option in the quotation directly. A price of 750 gives a loan of 750 - 750 = 0, which passes
    // the price check and is stopped by the one for the loan.
    const Case cases[] = {
        {"handling fee zero", [](AffordForm& f) { f.handFeeChanged(0); }, {1},
         "Handling Fee ZERO: Handling Fee is ZERO. Do you want to edit the amount??", AffordField::HandFee},
        {"no purchase", [](AffordForm& f) { f.purchaseChanged(0); }, {},
         "Purchase Price Error: Purchase price is ZERO. Please enter a purchase price!", AffordField::Purchase},
        {"no loan", [](AffordForm& f) { f.purchaseChanged(750); }, {}, "Loan Error: Please enter a Loan Amount",
         AffordField::LoanAmount},
        {"no term", [](AffordForm& f) { f.termChanged(0); }, {}, "Term Error: Term not selected.", AffordField::Term},
        {"no security", [](AffordForm& f) { f.quotation().SECURED.clear(); }, {},
         "Secured by Error: Please select a Secured by option", AffordField::Secured},
    };
    for (const auto& c : cases) {
        AffordForm& f = typedSale();
        c.setUp(f);
        // Removes what the set-up itself may have told. The answers must be queued before
        // generate, which asks its question while it runs.
        prompter.shown.clear();
        for (int a : c.answers) prompter.answer(a);
        EXPECT_FALSE(f.generate()) << c.name;
        EXPECT_EQ(prompter.texts().back(), c.message) << c.name;
        EXPECT_EQ(f.focus(), c.focus) << c.name;
        EXPECT_FALSE(f.generated()) << c.name;
        // A refused Generate leaves no rows behind that could be taken for a schedule.
        EXPECT_TRUE(f.quotation().rows.empty()) << c.name;
    }

    // A client who cannot afford the instalment is asked on the instalment just worked out.
    AffordForm& f = typedSale();
    // With 3000 on this line and 3500 of expenses nothing is left for the instalment. Answer 1
    // accepts reducing the loan, yet generate still returns true: the schedule stands and only the
    // focus goes back to the price.
    f.lineChanged('A', 3000);
    prompter.shown.clear();
    prompter.answer(1);
    EXPECT_TRUE(f.generate());
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Insufficient Funds: Client will not have sufficient funds for this loan. Do "
                                       "you wish to reduce the Loan Amount?"});
    EXPECT_EQ(f.focus(), AffordField::Purchase);
    f.confirmChanged(true);
    EXPECT_EQ(f.quotation().LS_APPLICANT, "Rejected");
}

TEST_F(AffordFormTest, OkRefusesMissingAttachmentsAndAnExpiringContract) {
    struct Case {
        const char* name;
        std::function<void(AffordForm&)> setUp;
        std::string message;
        AffordField focus;
    };
    // Each case spoils one condition that only OK examines, so Generate and the confirmation still
    // succeed. For the contract, 09/04/2025 is one day short of a month after 10/03/2025.
    const Case cases[] = {
        {"payslip", [](AffordForm& f) { f.copyPayslipChanged("No"); }, "Attachment Error: Copy of Payslip not attached",
         AffordField::CopyPayslip},
        {"bank statement", [](AffordForm& f) { f.bankStatementChanged("No"); },
         "Attachment Error: 2 Months Bank Statements not attached", AffordField::BankStat},
        {"spouse", [](AffordForm& f) {
             f.lineChanged('C', 2500);
             f.copySpouseChanged("No");
         },
         "Attachment Error: Copy of Spouse Payslip not attached", AffordField::CopySpouse},
        {"contract", [](AffordForm& f) { f.empExpDateChanged(ymd(2025, 4, 9)); },
         "Contractor Warning: Contract Employer Expiry Date less than 1 Month!!|You cannot grant this loan!!",
         AffordField::EmpExpDate},
    };
    for (const auto& c : cases) {
        AffordForm& f = typedSale();
        c.setUp(f);
        ASSERT_TRUE(f.generate()) << c.name;
        f.confirmChanged(true);
        ASSERT_TRUE(f.okVisible()) << c.name;
        prompter.shown.clear();
        RecordingReportOutput output;
        EXPECT_FALSE(f.ok(output)) << c.name;
        EXPECT_EQ(prompter.texts().back(), c.message) << c.name;
        EXPECT_EQ(f.focus(), c.focus) << c.name;
        // A refusal must come before anything is stored or printed. The count covers the cases
        // before as well, since none of them may save.
        EXPECT_EQ(quotationCount(), 0) << c.name;
        EXPECT_TRUE(output.previewed.empty()) << c.name;
    }

    // Less than two months: warned when entered and at OK, then saved.
    AffordForm& f = typedSale();
    // Past 10/04/2025 but before 10/05/2025, so the contract has more than one month and less than
    // two to run. That gives a warning where the shorter contract was refused.
    f.empExpDateChanged(ymd(2025, 5, 1));
    EXPECT_EQ(prompter.texts().back(),
              "Contractor Warning: Contract Employer Expiry Date less than 2 Months!!|This should be the last loan "
              "granted!!");
    ASSERT_TRUE(f.generate());
    f.confirmChanged(true);
    RecordingReportOutput output;
    EXPECT_TRUE(f.ok(output));
    EXPECT_EQ(quotationCount(), 1);
    // OK stores the affordability assessment along with the quotation, and the expiry date is kept
    // there.
    const auto assessments = allRows<rec::AFFACT>();
    ASSERT_EQ(assessments.size(), 1u);
    EXPECT_EQ(assessments[0].EMP_EXP_DATE, ymd(2025, 5, 1));
}

}  // namespace
}  // namespace tova::origination
