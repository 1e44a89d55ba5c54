// Issuing the posted "monthly term 3" quotation as a loan: what lands in each file, the
// bureau's rows of both kinds, a second press, and a failed write.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/loan_account.h"
#include "accounts/loan_issue.h"
#include "dictionary/money.h"
#include "origination/loan_store_fixture.h"
#include "origination/quotation_posting.h"
#include "platform/prompter.h"

namespace tova::accounts {
namespace {

using origination::testing::ymd;

// Starts each test from a quotation that went through the real generate and post steps, so the
// issue works on rows as posting leaves them and not on rows made up by the test.
class LoanIssue : public origination::testing::LoanStoreTest {
protected:
    // Posts the worked quotation (cash deposit 750) with a lay-bye deposit of `layBye`
    // already paid under the sale number and the enquiry reference `nlrRef`.
    void postQuotation(double salary = 12000, const std::string& nlrRef = "") {
        const auto& w = origination::testing::workedQuotations()[0];
        origination::Quotation q = origination::testing::quotedSale(w);
        // The salary decides whether the instalment is covered. The default of 12000 is the
        // ordinary case; one test passes 100 to get an uncovered quotation.
        q.A_TOT = salary;
        q.CONFIRM = 1;
        q.INVNO = "INV0042";
        // Separate from the tests' own prompters, so their message counts cover the issue alone.
        ScriptedPrompter quiet;
        ASSERT_TRUE(q.generate(15, origination::testing::holidays(), quiet));
        // Must be set before posting, which copies the reference from the session to the AFFACT
        // row checked below. The issue later chooses its bureau rows by it.
        session.NLR_ENQ_REF = nlrRef;  // the enquiry made before the form
        ASSERT_TRUE(origination::postQuotation(*db, session, quiet, q));
        EXPECT_EQ(allRows<rec::AFFACT>().at(0).NLR_REG, nlrRef);
        store::File<rec::QLOANS> quotation(*db);
        ASSERT_TRUE(readQuotation(quotation));
        // Changed after posting, on the stored quotation. Together with the cash deposit of 750 it
        // gives the 800.00 expected on the issued loan.
        quotation.rec.DEPOSIT = 50;  // paid earlier under the sale number
        quotation.rec.PURPOSE = "Furniture";
        ASSERT_TRUE(quotation.put());

        store::File<rec::CLIENT> client(*db);
        client.clear();
        client.rec.CLIENT_ID = session.CLIENT_ID;
        ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
        // The identity number and the address are what the bureau rows are expected to show after
        // the issue.
        client.rec.ID_NUMBER = "8001015009087";
        client.rec.H_ADDR1 = "12 Main Road";
        ASSERT_TRUE(client.put());
    }

    // The posted quotation (sale 1) into `quotation`.
    store::Status readQuotation(store::File<rec::QLOANS>& quotation) {
        // Clears the buffer before filling the key. On success the record stays current, so
        // callers can change a field and put it back.
        quotation.clear();
        quotation.rec.CLIENT_ID = session.CLIENT_ID;
        quotation.rec.LOAN_NO = 1;
        quotation.rec.LOAN_TYPE = "Short Term";
        return quotation.get(rec::QLOANS::Key::BY_CLIENT);
    }

    // Adds a lay-bye payment to sale 1, dated before the issue. The caller varies the status, to
    // make live, deleted and journal rows, and gives each its own unique number.
    void addLayBye(double credit, const char* status, const std::string& unique) {
        store::File<rec::TRANSACT> t(*db);
        t.clear();
        t.rec.CLIENT_ID = session.CLIENT_ID;
        t.rec.LOAN_NO = 1;
        t.rec.LOAN_TYPE = "Short Term";
        t.rec.ZDATE = ymd(2025, 2, 1);
        t.rec.TYPE = "LayBye";
        t.rec.STATUS = status;
        t.rec.CREDIT = credit;
        t.rec.BRANCH_ID = "0010";
        t.rec.ZUNIQUE = unique;
        ASSERT_TRUE(t.add());
    }
};

TEST_F(LoanIssue, WritesTheLoanItsTransactionCopyAndSchedule) {
    postQuotation();
    ScriptedPrompter prompter;
    IssuedLoan issued;
    ASSERT_TRUE(
        issueQuotation(*db, session, prompter, session.CLIENT_ID, 1, issued).isDoneWith(QuotationIssue::Issued));
    EXPECT_TRUE(prompter.shown.empty());

    const auto quotation = allRows<rec::QLOANS>().at(0);
    // The quotation is marked as used, while the new loan's own GRANTED starts at 0. The mark is
    // what a second press runs into.
    EXPECT_EQ(quotation.GRANTED, 1);
    EXPECT_EQ(quotation.TOPUP_NO, 1);

    const auto loans = allRows<rec::LOANS>();
    ASSERT_EQ(loans.size(), 1u);
    const auto& l = loans[0];
    EXPECT_EQ(cents(l.DEPOSIT), 80000) << "deposit paid before (50) and cash deposit (750)";
    EXPECT_EQ(cents(l.CASHDEP), 75000);
    EXPECT_EQ(cents(l.LOAN_GRANTED), 500000);
    EXPECT_EQ(l.LOAN_DATE, ymd(2025, 3, 10));
    EXPECT_EQ(l.GRANTED, 0);
    EXPECT_TRUE(l.FUND_SOURCE.blank());
    EXPECT_EQ(contractTotalCents(l), 631639);

    const auto copies = allRows<rec::ORIGLOAN>();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(cents(copies[0].DEPOSIT), 80000);
    EXPECT_EQ(copies[0].TOPUP_NO, 1);
    EXPECT_EQ(cents(copies[0].OPT_INS), 30000);

    std::vector<rec::TRANSACT> loanRows;
    // Picks out the "Loan" rows, since the file may hold other types as well.
    for (const auto& t : allRows<rec::TRANSACT>())
        if (t.TYPE == "Loan") loanRows.push_back(t);
    ASSERT_EQ(loanRows.size(), 1u);
    const auto& t = loanRows[0];
    EXPECT_EQ(cents(t.DEBIT), 500000);
    EXPECT_EQ(cents(t.CAPITAL), 500000);
    EXPECT_EQ(cents(t.FINANCE), 15159);
    EXPECT_EQ(cents(t.OPT_INS), 30000);
    EXPECT_EQ(cents(t.VAT_AMOUNT), 11280);
    EXPECT_EQ(t.VAT, 1);
    EXPECT_EQ(t.ACCOUNT, "Petty Cash");
    EXPECT_EQ(t.RECEIPT_NO, "INV0042");
    EXPECT_EQ(t.ZDATE, ymd(2025, 3, 10));
    EXPECT_EQ(t.X_ID, "branchcler");

    const auto schedule = rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, session.CLIENT_ID, 1);
    const auto snapshot = rowsOf<rec::ORIGSCED>(rec::ORIGSCED::Key::BY_CLIENT, session.CLIENT_ID, 1);
    ASSERT_EQ(schedule.size(), 3u);
    ASSERT_EQ(snapshot.size(), 3u);
    // Two equal instalments, then the remainder: 6316.39 - 2 x 2554.00 = 1208.39. The issue-time
    // snapshot must hold the same amounts as the live schedule.
    const double amounts[] = {2554.00, 2554.00, 1208.39};
    std::int64_t collected = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(schedule[i].STAMP, static_cast<double>(i + 1));
        EXPECT_EQ(snapshot[i].STAMP, static_cast<double>(i + 1));
        EXPECT_EQ(schedule[i].SENT, 0);
        EXPECT_EQ(schedule[i].ORIGDATE, schedule[i].ZDATE);
        EXPECT_EQ(cents(schedule[i].OPT_INS), 10000) << "each month's optional insurance once";
        EXPECT_EQ(cents(schedule[i].AMOUNT), cents(amounts[i]));
        EXPECT_EQ(cents(snapshot[i].AMOUNT), cents(amounts[i]));
        // Summed in whole cents, so the comparison with the contract is exact and free of rounding
        // in doubles.
        collected += cents(schedule[i].AMOUNT);
    }
    EXPECT_EQ(collected, contractTotalCents(l)) << "the schedule collects the contract";
    EXPECT_EQ(session.LOAN_NO, 1);
}

TEST_F(LoanIssue, BureauRowsOfBothKinds) {
    struct Case {
        const char* name;
        std::string nlrRef;
    };
    for (const Case& c : {Case{"without enquiry", ""}, Case{"with enquiry", "NLR12345678901"}}) {
        SCOPED_TRACE(c.name);
        // Both kinds run in one test, but the fixture is set up once per test. Tearing down first
        // and setting up again gives the second case an empty store and keeps the framework's own
        // calls paired.
        TearDown();
        SetUp();
        postQuotation(12000, c.nlrRef);
        ScriptedPrompter prompter;
        IssuedLoan issued;
        ASSERT_TRUE(
            issueQuotation(*db, session, prompter, session.CLIENT_ID, 1, issued).isDoneWith(QuotationIssue::Issued));

        const auto regs = allRows<rec::C5REG_LO>();
        ASSERT_EQ(regs.size(), 1u);
        // The bureau rows hold whole rands: the contract of 6316.39 is written as 6316. Dates are
        // text in year, month, day order.
        EXPECT_EQ(regs[0].LOAN_TOT_AMT_REPAYABLE, 6316);
        EXPECT_EQ(regs[0].LOAN_INST_AMT, 2554);
        EXPECT_EQ(regs[0].LOAN_DUE_DATE, "20250528");
        EXPECT_EQ(regs[0].LOAN_ISSUED_DATE, "20250310");
        EXPECT_EQ(regs[0].LOAN_REF_NO, "0010000001ST1");
        EXPECT_EQ(regs[0].IDENTITY_NUMBER, "8001015009087");

        const auto nlr = allRows<rec::C5NLR_LR>();
        const auto enquiries = allRows<rec::C5ENQ_GL>();
        const auto history = allRows<rec::C5EHIST>();
        // The enquiry reference decides the rows. Without one, an enquiry and its history entry
        // are written and no NLR_LR row; with one, the reverse. The C5REG_LO row is written in
        // both cases.
        if (c.nlrRef.empty()) {
            EXPECT_TRUE(nlr.empty());
            ASSERT_EQ(enquiries.size(), 1u);
            EXPECT_EQ(enquiries[0].NLR_LOAN_AMT, 5000);
            EXPECT_EQ(enquiries[0].FORENAME1, "Abc");
            EXPECT_EQ(enquiries[0].CON_CURR_ADD_2, "12 Main Road");
            EXPECT_EQ(enquiries[0].NLR_ENQUIRY, "Y");
            ASSERT_EQ(history.size(), 1u);
            EXPECT_EQ(history[0].ONLINE, 0);
            EXPECT_EQ(history[0].LOAN_NO, 1);
        } else {
            EXPECT_TRUE(enquiries.empty());
            EXPECT_TRUE(history.empty());
            ASSERT_EQ(nlr.size(), 1u);
            const auto& n = nlr[0];
            EXPECT_EQ(n.TOTAL_AMOUNT_REPAYABLE, 6316);
            EXPECT_EQ(n.SETTLEMENT_AMOUNT, 6316);
            EXPECT_EQ(n.MONTHLY_INSTALMENT, 2554);
            EXPECT_EQ(n.ANNUAL_RATE_FOR_TOT_CHARGE_OF_CREDIT, 25) << "25.4 a year, cut";
            // The repayable total less the loan: 6316 - 5000 = 1316.
            EXPECT_EQ(n.RAND_VALUE_TOT_CHARGE_OF_CREDIT, 1316);
            EXPECT_EQ(n.LOAN_AMOUNT, 5000);
            EXPECT_EQ(n.LOAN_TYPE, "2");
            // The first letter of the purpose "Furniture" set on the quotation.
            EXPECT_EQ(n.LOAN_PURPOSE, "F");
            EXPECT_EQ(n.NLR_ENQ_REF_NO, c.nlrRef);
            EXPECT_EQ(n.REPAYMENT_PERIOD, 3);
        }
    }
}

// The "Loan" row is flagged for VAT only when its VAT comes to a cent: a quotation whose VAT
// is a fraction of a cent (0.004 rand, above 0 as a double) carries no VAT on the row.
TEST_F(LoanIssue, TheLoanRowIsFlaggedForVatOnlyWhenItsVatComesToACent) {
    struct Case {
        double vat;
        std::uint8_t flag;
    };
    for (const Case& c : {Case{0.004, 0}, Case{0.0, 0}, Case{0.01, 1}}) {
        SCOPED_TRACE(c.vat);
        TearDown();
        SetUp();
        postQuotation();
        store::File<rec::QLOANS> quotation(*db);
        ASSERT_TRUE(readQuotation(quotation));
        // Overwrites the VAT after posting, so the issue meets exactly this value. 0.004 rand
        // rounds to 0 cents and gives flag 0; 0.01 is one cent and gives flag 1.
        quotation.rec.VAT = c.vat;
        ASSERT_TRUE(quotation.put());
        ScriptedPrompter prompter;
        IssuedLoan issued;
        ASSERT_TRUE(issueQuotation(*db, session, prompter, session.CLIENT_ID, 1, issued).isDoneWith(QuotationIssue::Issued));
        int loanRows = 0;
        for (const auto& t : allRows<rec::TRANSACT>()) {
            if (!(t.TYPE == "Loan")) continue;
            ++loanRows;
            EXPECT_EQ(t.VAT, c.flag);
            EXPECT_EQ(t.VAT_AMOUNT, c.vat) << "the amount itself is the quotation's";
        }
        // Without this count the checks inside the loop would pass even if no "Loan" row had been
        // written.
        EXPECT_EQ(loanRows, 1);
    }
}

TEST_F(LoanIssue, ASecondPressAndADeletedQuotationAreRefused) {
    postQuotation();
    ScriptedPrompter prompter;
    IssuedLoan issued;
    ASSERT_TRUE(
        issueQuotation(*db, session, prompter, session.CLIENT_ID, 1, issued).isDoneWith(QuotationIssue::Issued));
    EXPECT_EQ(issueQuotation(*db, session, prompter, session.CLIENT_ID, 1, issued).kind(), core::ResultKind::Refused);
    // One message after two presses: the successful issue showed none, and the refused one added
    // no loan and no schedule rows.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Issue Loan Error");
    EXPECT_EQ(prompter.last().text, "This quotation has already been used to issue a loan");
    EXPECT_EQ(allRows<rec::LOANS>().size(), 1u);
    EXPECT_EQ(allRows<rec::SCHEDULE>().size(), 3u);

    store::File<rec::QLOANS> quotation(*db);
    // The store holds a single quotation, so the first row in file order is the one to change.
    ASSERT_TRUE(quotation.setFileOrder());
    ASSERT_TRUE(quotation.next());
    // The used mark has to be taken off first, so that the refusal below can come only from the
    // deleted status.
    quotation.rec.GRANTED = 0;
    quotation.rec.STATUS = "DEL";
    ASSERT_TRUE(quotation.put());
    EXPECT_EQ(issueQuotation(*db, session, prompter, session.CLIENT_ID, 1, issued).kind(), core::ResultKind::Refused);
    EXPECT_EQ(prompter.last().text, "This quotation has been deleted");
    // An unknown sale number is neither a refusal nor a failure: the result is good and its value
    // says NoQuotation, so callers must look at the value before using the loan.
    const auto missing = issueQuotation(*db, session, prompter, session.CLIENT_ID, 7, issued);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing.value(), QuotationIssue::NoQuotation);
}

TEST_F(LoanIssue, AFailingAddLeavesNothingWritten) {
    postQuotation();
    // An issue-time copy already stands under the loan's identity: the issue fails there,
    // after the quotation, the loan and its transaction were written, and takes them back.
    store::File<rec::ORIGLOAN> copy(*db);
    copy.clear();
    copy.rec.CLIENT_ID = session.CLIENT_ID;
    copy.rec.LOAN_NO = 1;
    copy.rec.LOAN_TYPE = "Short Term";
    ASSERT_TRUE(copy.add());
    // Compared as a count because the file need not be empty before the issue.
    const auto transactionsBefore = allRows<rec::TRANSACT>().size();

    ScriptedPrompter prompter;
    IssuedLoan issued;
    const auto result = issueQuotation(*db, session, prompter, session.CLIENT_ID, 1, issued);
    EXPECT_TRUE(result.isFailed());
    // The store's own error reaches the caller, and the user sees one file-error message.
    EXPECT_EQ(result.status().code, store::Err::DupKey);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Corruption Dedected");
    // The used mark is taken back with the rest, so the quotation can still be issued once the
    // cause is gone.
    EXPECT_EQ(allRows<rec::QLOANS>().at(0).GRANTED, 0);
    EXPECT_TRUE(allRows<rec::LOANS>().empty());
    EXPECT_EQ(allRows<rec::TRANSACT>().size(), transactionsBefore);
    EXPECT_TRUE(allRows<rec::SCHEDULE>().empty());
    EXPECT_TRUE(allRows<rec::C5REG_LO>().empty());
}

TEST_F(LoanIssue, AnUncoveredQuotationHandsItsLiveLayByesToTheLoan) {
    // Added before posting, so posting had the chance to copy them. The empty LAY2DEP file below
    // shows that it did not, and the row found later must therefore come from the issue.
    addLayBye(400, "", "1");
    addLayBye(90, "DEL", "2");
    addLayBye(30, "JNL", "3");
    postQuotation(100);  // a salary of 100 does not cover the instalment: no copy at posting
    ASSERT_TRUE(allRows<rec::LAY2DEP>().empty());
    ScriptedPrompter prompter;
    IssuedLoan issued;
    ASSERT_TRUE(
        issueQuotation(*db, session, prompter, session.CLIENT_ID, 1, issued).isDoneWith(QuotationIssue::Issued));
    const auto taken = allRows<rec::LAY2DEP>();
    // Of 400, 90 and 30 only the live 400 is taken over; the deleted and journal rows stay behind.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(cents(taken[0].CREDIT), 40000);
    // The copy carries the issue date, not the 1 February on which the lay-bye was paid.
    EXPECT_EQ(taken[0].ZDATE, ymd(2025, 3, 10));
}

}  // namespace
}  // namespace tova::accounts
