// Issue Loan from a printed invoice of 5750.00 (deposit 750.00, handling fee 115.00) for the
// "monthly term 3" client: the loan, its agreement, and the issued mark that every stop sets
// back to 0.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "accounts/loan_issue.h"
#include "dictionary/money.h"
#include "origination/afford_form.h"
#include "origination/invoice_issue.h"
#include "origination/invoice_print.h"
#include "origination/invoicing.h"
#include "origination/loan_store_fixture.h"
#include "origination/quotation_posting.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "support/fault_backend.h"

namespace tova::origination {
namespace {

using testing::ymd;

// Fixture for running issueLoanFromInvoice without its windows. SetUp stores invoice INV9 with one
// line and fills `steps` with callbacks that stand in for each window, so a test changes the run
// by replacing one callback after SetUp. The callbacks record what the session held when they were
// called, and `prompter` and `agreement` collect the messages and the printed agreement. INV9
// starts unprinted, so a test that wants to get past the printed check calls print() first.
class InvoiceIssue : public testing::LoanStoreTest {
protected:
    void SetUp() override {
        LoanStoreTest::SetUp();
        // The helpers assert internally, and a failed ASSERT returns only from the helper. The
        // wrapper ends SetUp as well, so no test runs on half a store.
        ASSERT_NO_FATAL_FAILURE(addBranchConfig());
        ASSERT_NO_FATAL_FAILURE(addStockUnit("LNG1", "Lounge suite", 5750, "001"));

        store::File<rec::INVH_C> h(*db);
        h.clear();
        h.rec.INVNO = "INV9";
        h.rec.CLIENT_ID = session.CLIENT_ID;
        h.rec.DATE = ymd(2025, 3, 10);
        h.rec.DEPOSIT = 750;
        h.rec.HANDFEE = 115;
        ASSERT_TRUE(h.add());
        store::File<rec::INVD_C> line(*db);
        line.clear();
        line.rec.INVNO = "INV9";
        line.rec.STOCK_CODE = "LNG1";
        line.rec.DESCRIP = "Lounge suite";
        line.rec.QTY = 1;
        line.rec.SELL = 5750;
        // The price includes VAT, so the line's share is 5750 x 15 / 115 = 750.00. It happens to
        // equal the deposit in rands, but the two are unrelated.
        line.rec.VAT = lineVat(5750, 15);
        bool unavailable = false;
        // Goes through the real save, so LNG1 is moved out of the branch's stock as it would be
        // from the line form. `true` marks a new line, and the empty string says there is no
        // earlier stock code to give back.
        ASSERT_TRUE(saveInvoiceLine(*db, session, line, true, "", unavailable));

        // The windows of the run, as a user who goes all the way would answer them.
        steps.askDate = [this] {
            ++dateAsked;
            return true;
        };
        steps.onlineEnquiry = [this] {
            ++enquiries;
            return true;
        };
        // Records the hand-over before anything is saved, then does the form's part by storing a
        // confirmed quotation. The issue step looks that quotation up later, so a replacement that
        // returns true without posting one would leave it nothing to issue.
        steps.affordability = [this] {
            seenNewLoanNo = session.NEW_LOAN_NO;
            handedOver = {session.PURCHASE_AMOUNT, session.DEPOSIT_AMOUNT, session.HANDLING_FEE, session.SALES_DESCRIP};
            // What the form saves for these hand-over values.
            Quotation q = testing::quotedSale(testing::workedQuotations()[0]);
            q.INVNO = session.INVOICE_NO;
            q.SALES_DESCRIP = session.SALES_DESCRIP;
            q.CONFIRM = 1;
            ScriptedPrompter quiet;
            // The && keeps a quotation whose instalments could not be generated from being posted;
            // the run then sees false, the same as a cancelled form.
            return q.generate(15, testing::holidays(), quiet) && postQuotation(*db, session, quiet, q);
        };
        // Cancels by default. Only a client taken as the cash sale gets here, and a test that
        // wants the sale posted replaces this callback.
        steps.cashSale = [this] {
            seenNewLoanNo = session.NEW_LOAN_NO;
            return false;
        };
        steps.issue = [this](const std::string& clientId, int loanNo) {
            accounts::IssuedLoan issued;
            accounts::IssueRefusals refusals;
            refusals.granted = "This quotation has already been used to issue a loan/";
            const auto issue = accounts::issueQuotation(*db, session, prompter, clientId, loanNo, issued, refusals);
            // The affordability step has just posted the quotation, so not finding one would mean
            // the run passed on a different client or loan number.
            EXPECT_FALSE(issue.isDoneWith(accounts::QuotationIssue::NoQuotation));
            // A refusal, cancellation or failure goes back with its kind intact, since the run's
            // own result is checked against it.
            if (!issue) return core::Result<>::passOn(issue);
            return core::Result<>::done();
        };
        steps.printAgreement = [this] { Print_Loan_Agreement(*db, session, agreement); };
        steps.refresh = [] {};
    }

    // Reads the client from the store on each call, so a change written with put() in a test is
    // what the next issue() works with.
    rec::CLIENT client() {
        store::File<rec::CLIENT> c(*db);
        c.clear();
        c.rec.CLIENT_ID = session.CLIENT_ID;
        EXPECT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
        return c.rec;
    }
    // Reads the header afresh too, so the checks on ISSUED see what was stored and not a copy held
    // from before the run.
    rec::INVH_C header() {
        store::File<rec::INVH_C> h(*db);
        h.clear();
        h.rec.INVNO = "INV9";
        EXPECT_TRUE(h.get(rec::INVH_C::Key::BY_INVNO));
        return h.rec;
    }
    // Uses a prompter of its own, which keeps messages from printing out of `prompter`; the tests
    // compare that one's texts with the exact list the issue run should show.
    void print() {
        ScriptedPrompter quiet;
        ASSERT_TRUE(postInvoicePrint(*db, session, quiet, "INV9").isDoneWith(InvoicePosting::Posted));
    }
    core::Result<InvoiceSale> issue() { return issueLoanFromInvoice(*db, session, prompter, client(), "INV9", steps); }

    // The session's sale figures as they stood when the affordability step was called. The
    // handling fee is kept as text because it is compared as text, "115" and not 115.00.
    struct HandOver {
        double purchase = 0, deposit = 0;
        std::string handlingFee, description;
    };
    ScriptedPrompter prompter;
    report::RecordingReportOutput agreement;
    InvoiceIssueSteps steps;
    // Zero means the window was not reached. A new loan number is at least 1 in these tests, so
    // seenNewLoanNo also tells whether the affordability or cash sale step ran.
    int dateAsked = 0, enquiries = 0, seenNewLoanNo = 0;
    HandOver handedOver;
};

TEST_F(InvoiceIssue, APrintedInvoiceBecomesALoanWithItsAgreement) {
    print();
    EXPECT_TRUE(issue().isDoneWith(InvoiceSale::LoanIssued));
    EXPECT_EQ(dateAsked, 1);
    // No answer is scripted for the enquiry question, and the prompter's default counts as No.
    EXPECT_EQ(enquiries, 0) << "No to the enquiry question skips it";
    EXPECT_EQ(prompter.texts().front(), "Affordability Requirement: Do you want to do an On-Line NLR Enquiry?");
    // The client has no quotations on file yet, so numbering starts at 1.
    EXPECT_EQ(seenNewLoanNo, 1);
    EXPECT_EQ(cents(handedOver.purchase), 575000);
    EXPECT_EQ(cents(handedOver.deposit), 75000);
    EXPECT_EQ(handedOver.handlingFee, "115");
    EXPECT_EQ(handedOver.description, "Lounge suite");
    EXPECT_EQ(header().ISSUED, 1);

    const auto loans = rowsOf<rec::LOANS>(rec::LOANS::Key::BY_CLIENT, session.CLIENT_ID, 1);
    ASSERT_EQ(loans.size(), 1u);
    EXPECT_EQ(cents(loans[0].DEPOSIT), 75000);
    EXPECT_EQ(loans[0].INVNO.str(), "INV9");
    EXPECT_EQ(loans[0].SALES_DESCRIP.str(), "Lounge suite");
    // Three monthly payments, due from 28/03/25 to 28/05/25. The agreement's terms line shows only
    // two months at 2554.00, because the last instalment is smaller.
    EXPECT_EQ(rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, session.CLIENT_ID, 1).size(), 3u);
    EXPECT_EQ(session.LOAN_NO, 1);

    ASSERT_EQ(agreement.previewed.size(), 1u);
    std::string all;
    // Joins the pages so that the texts are found whichever page they fall on.
    for (const auto& p : agreement.previewed[0].pages) all += report::pageText(p) + "\n";
    for (const char* text : {"INVOICE No INV9", "DATE 10/03/25", "Total R 6316.39", "TERMS R 2554.00 x 2 MONTHS",
                             "1st: 28/03/25", "Last: 28/05/25", "DESCRIPTION Lounge suite"})
        EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;

    // A second press, here or at another workstation, issues nothing.
    prompter.shown.clear();
    // This refusal differs from the other stops: the mark belongs to the loan already issued, so
    // it has to stay at 1 below instead of going back to 0.
    EXPECT_TRUE(issue().isRefused());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Issue Error: Loan already issued on this Invoice"});
    EXPECT_EQ(rowsOf<rec::LOANS>(rec::LOANS::Key::BY_CLIENT, session.CLIENT_ID, 1).size(), 1u);
    EXPECT_EQ(header().ISSUED, 1);
}

// The affordability form opened with the invoice's figures sets the fees a typed sale gets:
// the worked monthly term-3 sale of the invoice is issued with the initiation fee 500.00 and
// the instalments and bureau figures of the same sale typed into Issue Quotation.
TEST_F(InvoiceIssue, TheOpenedSaleGetsTheFeesOfATypedSale) {
    {
        // The scope closes both files before print() and the run open their own.
        store::File<rec::BDETAL> branch(*db);
        branch.clear();
        branch.rec.REPORATE = 7;
        ASSERT_TRUE(branch.add());
        store::File<rec::CLIENT> c(*db);
        c.clear();
        c.rec.CLIENT_ID = session.CLIENT_ID;
        ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
        c.rec.DATE_EMPLOYED = ymd(2019, 1, 1);
        c.rec.SALARY = 12000;
        ASSERT_TRUE(c.put());
    }
    // Starts at an impossible fee, so the check for 500.00 also fails if the form was never
    // opened.
    double openedFee = -1;
    steps.affordability = [&] {
        ScriptedPrompter quiet;
        AffordForm form(*db, session, quiet);
        if (!form.open({})) return false;
        // Read straight after open() and before the payslip date or term is changed, so the fee
        // can only come from opening the form with the invoice's figures.
        openedFee = form.quotation().INIT_FEE;
        form.payslipDateChanged(ymd(2025, 2, 28));
        form.termChanged(3);
        if (!form.generate()) return false;
        form.confirmChanged(true);
        report::RecordingReportOutput printed;
        // ok() is reached only when the OK button would be visible. Its printout goes to a local
        // output, which leaves `agreement` with the loan agreement alone.
        return form.okVisible() && form.ok(printed);
    };
    print();
    ASSERT_TRUE(issue().isDoneWith(InvoiceSale::LoanIssued));
    EXPECT_EQ(cents(openedFee), cents(500));

    const auto loans = rowsOf<rec::LOANS>(rec::LOANS::Key::BY_CLIENT, session.CLIENT_ID, 1);
    ASSERT_EQ(loans.size(), 1u);
    // Price less deposit: 5750.00 - 750.00 = 5000.00. The initiation fee is held apart in
    // INIT_FEE.
    EXPECT_EQ(cents(loans[0].LOAN_GRANTED), cents(5000));
    EXPECT_EQ(cents(loans[0].INIT_FEE), cents(500));
    EXPECT_EQ(cents(loans[0].VAT), cents(112.80));
    std::vector<Cents> instalments;
    // Schedule rows with a zero amount are skipped, so the list compares instalments only.
    for (const auto& r : rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, session.CLIENT_ID, 1))
        if (cents(r.AMOUNT) != 0) instalments.push_back(cents(r.AMOUNT));
    // 2554.00 + 2554.00 + 1208.39 = 6316.39, the total repayable.
    EXPECT_EQ(instalments, (std::vector<Cents>{cents(2554), cents(2554), cents(1208.39)}));
    const auto bureau = allRows<rec::C5REG_LO>();
    ASSERT_EQ(bureau.size(), 1u);
    // The bureau row holds whole rands, so 6316.39 is reported as 6316.
    EXPECT_EQ(bureau[0].LOAN_TOT_AMT_REPAYABLE, 6316);
    EXPECT_EQ(bureau[0].LOAN_INST_AMT, 2554);
}

TEST_F(InvoiceIssue, AnInvoiceNotYetPrintedIsRefused) {
    // print() is left out on purpose. The refusal comes before the date window, which is why
    // dateAsked stays 0.
    EXPECT_TRUE(issue().isRefused());
    EXPECT_EQ(prompter.last().title, "Issue Error");
    EXPECT_EQ(prompter.last().text, "This Invoice has not been printed yet.|Press Print Invoice first.");
    EXPECT_EQ(dateAsked, 0);
    EXPECT_EQ(header().ISSUED, 0);
}

TEST_F(InvoiceIssue, EveryStopLeavesTheMarkAtZeroAndNoLoan) {
    // The framework has already called SetUp once, so that folder is closed here before the loop
    // opens the first of its own.
    TearDown();  // each case on a working folder of its own
    // The status the failing case returns. It has to come out of the run unchanged, which the loop
    // checks by its code.
    const store::Status lost = store::Status::error(store::Err::DiskFull);
    // One way to stop the run. `arrange` is called after SetUp and print(), so it overrides the
    // default steps on an invoice that is ready to issue; `messages` is the complete list of texts
    // expected, in order.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> messages;
        core::ResultKind kind;
    } cases[] = {
        {"date cancelled", [this] { steps.askDate = [] { return false; }; }, {}, core::ResultKind::Cancelled},
        {"enquiry cancelled",
         [this] {
             // Answers Yes to the enquiry question. Without it the enquiry window would be skipped
             // and its cancel never seen.
             prompter.answer(1);
             steps.onlineEnquiry = [] { return false; };
         },
         {"Affordability Requirement: Do you want to do an On-Line NLR Enquiry?"},
         core::ResultKind::Cancelled},
        {"affordability form cancelled",
         [this] { steps.affordability = [] { return false; }; },
         {"Affordability Requirement: Do you want to do an On-Line NLR Enquiry?"},
         core::ResultKind::Cancelled},
        {"issue refused",
         [this] { steps.issue = [](const std::string&, int) { return core::Result<>::refused(); }; },
         {"Affordability Requirement: Do you want to do an On-Line NLR Enquiry?"},
         core::ResultKind::Refused},
        {"issue not written",
         [this, lost] { steps.issue = [lost](const std::string&, int) { return core::Result<>::failed(lost); }; },
         {"Affordability Requirement: Do you want to do an On-Line NLR Enquiry?"},
         core::ResultKind::Failed},
        {"no issue right",
         [this] {
             // Both settings are needed: a zero right counts only while security is switched on.
             session.SECURITY = true;
             session.RIGHT_ISSUE = 0;
         },
         {"Access Error: You do not have access rights to this option."},
         core::ResultKind::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // SetUp does not renew the prompter or the agreement, so both are replaced here. Otherwise
        // texts and scripted answers from the case before would carry over.
        prompter = ScriptedPrompter{};
        agreement = report::RecordingReportOutput{};
        int firstTabShown = 0;
        // SetUp does not assign this step either. It is set again in each round because it counts
        // into that round's own variable.
        steps.noIssueRight = [&] { ++firstTabShown; };
        print();
        c.arrange();
        const auto result = issue();
        EXPECT_EQ(result.kind(), c.kind);
        if (result.isFailed()) EXPECT_EQ(result.status().code, lost.code);
        EXPECT_EQ(firstTabShown, session.SECURITY && session.RIGHT_ISSUE == 0 ? 1 : 0) << "only without the right";
        EXPECT_EQ(prompter.texts(), c.messages);
        EXPECT_EQ(header().ISSUED, 0) << "Issue Loan can be pressed again";
        EXPECT_TRUE(allRows<rec::LOANS>().empty());
        EXPECT_TRUE(agreement.previewed.empty());
        TearDown();
    }
    // Opens a store again, so that the framework's closing TearDown has one to take down.
    SetUp();
}

// The invoice that cannot be read, or its mark that cannot be written, stops the run as a
// failure carrying the store's status, after the file-error report; nothing is written.
TEST_F(InvoiceIssue, AnInvoiceThatCannotBeReadOrMarkedFails) {
    using test::FaultBackend;
    print();
    // Read before a fault is armed. issue() would read the client first and could use up the
    // failing fetch itself, so the run below is called directly with this copy.
    const rec::CLIENT selected = client();
    for (auto op : {FaultBackend::Op::Fetch, FaultBackend::Op::Update}) {
        SCOPED_TRACE(op == FaultBackend::Op::Fetch ? "read" : "mark");
        prompter = ScriptedPrompter{};
        auto& faults = test::injectFaults(*db);
        // The first fetch of the run is the invoice being read, and the first update is its issued
        // mark being written. Both come before the date window, so dateAsked stays 0 in each
        // round.
        faults.failAt(op, 1, FaultBackend::Fault::IoError);
        const auto result = issueLoanFromInvoice(*db, session, prompter, selected, "INV9", steps);
        EXPECT_TRUE(faults.fired());
        // Cleared before header() reads the store for the last check.
        faults.clear();
        EXPECT_TRUE(result.isFailed());
        EXPECT_EQ(result.status().code, store::Err::System);
        EXPECT_EQ(prompter.last().title, "Corruption Dedected");
        EXPECT_EQ(dateAsked, 0);
        EXPECT_EQ(header().ISSUED, 0);
    }
}

TEST_F(InvoiceIssue, AnInactiveClientIsRefusedAfterTheDate) {
    print();
    store::File<rec::CLIENT> c(*db);
    c.clear();
    c.rec.CLIENT_ID = session.CLIENT_ID;
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    c.rec.INACTIVE = 1;
    ASSERT_TRUE(c.put());
    EXPECT_TRUE(issue().isRefused());
    // The one message shown is the refusal, so the run stops before the enquiry question.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Inactive Client: Client is Inactive - Cannot issue a quotation"});
    EXPECT_EQ(header().ISSUED, 0);
}

TEST_F(InvoiceIssue, TheNewQuotationNumberIsOneAboveTheClientsHighest) {
    print();
    store::File<rec::QLOANS> q(*db);
    // Leaves a gap at 3 and 4 and marks 5 as deleted. The next number is still 6: gaps are not
    // filled, and a deleted quotation keeps its number.
    for (int n : {1, 2, 5}) {
        q.clear();
        q.rec.CLIENT_ID = session.CLIENT_ID;
        q.rec.LOAN_NO = static_cast<std::int16_t>(n);
        q.rec.LOAN_TYPE = "Short Term";
        if (n == 5) q.rec.STATUS = "DEL";
        ASSERT_TRUE(q.add());
    }
    // Notes the number and cancels, so the test needs no loan to be issued.
    steps.affordability = [this] {
        seenNewLoanNo = session.NEW_LOAN_NO;
        return false;
    };
    EXPECT_TRUE(issue().isCancelled());
    EXPECT_EQ(seenNewLoanNo, 6);
}

TEST_F(InvoiceIssue, TheCashSaleClientGoesStraightToTheCashSale) {
    print();
    store::File<rec::CLIENT> c(*db);
    c.clear();
    c.rec.CLIENT_ID = session.CLIENT_ID;
    ASSERT_TRUE(c.get(rec::CLIENT::Key::BY_CLIENT));
    // The surname alone marks the cash sale client; nothing else in the record is changed.
    c.rec.SURNAME = "CASH SALE";
    ASSERT_TRUE(c.put());
    steps.affordability = [] {
        ADD_FAILURE() << "no affordability form for a cash sale";
        return false;
    };
    // Cancelled: the mark goes back.
    EXPECT_TRUE(issue().isCancelled());
    EXPECT_TRUE(prompter.shown.empty()) << "no enquiry question";
    EXPECT_EQ(seenNewLoanNo, 1);
    EXPECT_EQ(header().ISSUED, 0);
    EXPECT_EQ(session.START_DATE, session.today());
    // Posted: the run ends there, with the mark kept.
    steps.cashSale = [] { return true; };
    // The same invoice can be run again because the cancelled run put its mark back to 0. No
    // agreement is printed, since no loan is made.
    EXPECT_TRUE(issue().isDoneWith(InvoiceSale::CashSale));
    EXPECT_EQ(header().ISSUED, 1);
    EXPECT_TRUE(agreement.previewed.empty());
}

}  // namespace
}  // namespace tova::origination
