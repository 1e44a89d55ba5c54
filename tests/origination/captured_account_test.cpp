// A captured sale taken through the loan account as any issued loan is: its figures, a
// payment laid on its schedule, a monthly interest run and its statement, all agreeing to the
// cent; and once money was posted to it, the capture form no longer changes it.

#include <gtest/gtest.h>

#include <memory>

#include "accounts/interest_run.h"
#include "accounts/loan_account.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "accounts/statement.h"
#include "dictionary/money.h"
#include "origination/captured_sale.h"
#include "origination/loan_store_fixture.h"
#include "platform/profile_file.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "platform/report_output.h"

namespace tova::origination {
namespace {

using testing::ymd;

class CapturedAccount : public testing::LoanStoreTest {
protected:
    void SetUp() override {
        LoanStoreTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(addBranchConfig());
        session.TRAN_BRANCH = "0010";
        store::File<rec::CLIENT> client(*db);
        client.clear();
        client.rec.CLIENT_ID = session.CLIENT_ID;
        ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
        client.rec.CALC_INT = 1;   // the interest runs charge this client
        ASSERT_TRUE(client.put());
        moneyFile = std::make_unique<ProfileFile>(folder / "Money.ini");

        // The worked capture: granted 900.00, interest 200.00, insurance 90.00, optional
        // insurance 23.00, fees 100.00 and 50.00 with VAT 22.50, opening interest 12.34 and
        // insurance 5.00, instalments of 400.00 and 410.00 from 31/01/2025.
        handle = std::make_unique<store::File<rec::QLOANS>>(*db);
        auto& sale = *handle;
        primeCapturedSale(sale.rec, session, "0010");
        auto& q = sale.rec;
        q.INVNO = "P-1187";
        q.LOAN_DATE = ymd(2017, 1, 6);
        q.LOAN_NO = 3;
        q.PURCHASE = 1150;
        q.DEPOSIT = 100;
        q.WRITEOFF_AMOUNT = 3;
        q.REMTERM = 3;
        q.INTEREST_RATE = 25;
        q.INTEREST_AMOUNT = 200;
        q.INSURANCE_AMOUNT = 90;
        q.INT1602 = 12.34;
        q.INS1602 = 5;
        entries.INIT_FEE = 115;
        entries.HAND_FEE = 57.5;
        entries.OPT_INS = 23;
        entries.FIRST_REPAY_AMT = 400;
        entries.LAST_REPAY_AMT = 410;
        entries.FIRST_REPAY_DATE = ymd(2017, 1, 31);
        recalculateCapturedSale(q, entries, CapturedOpening{}, 15);
        ScriptedPrompter prompter;
        ASSERT_TRUE(saveCapturedSale(*db, session, prompter, sale, entries, nullptr));
        session.LOAN_NO = 3;
    }

    accounts::LoanFigures figures(rec::LOANS& loan) {
        ScriptedPrompter p;
        accounts::LoanFigures f;
        EXPECT_TRUE(accounts::retotalLoan(*db, session, p, session.CLIENT_ID, 3, "Short Term", loan, f)
                        .isDoneWith(accounts::LoanRetotal::Retotalled));
        return f;
    }

    void TearDown() override {
        handle.reset();
        LoanStoreTest::TearDown();
    }

    std::unique_ptr<store::File<rec::QLOANS>> handle;
    CapturedEntries entries;
    std::unique_ptr<ProfileFile> moneyFile;
};

TEST_F(CapturedAccount, PaymentsInterestRunsAndStatementsTreatItLikeAnyLoan) {
    rec::LOANS loan;
    auto f = figures(loan);
    // Charged to date: capital, the opening interest and insurance once, the one-off fees.
    EXPECT_EQ(f.settlement, 90000 + 1234 + 500 + 10000 + 5000 + 2250);
    EXPECT_EQ(f.amountLeft, 90000 + 20000 + 9000 + 2300 + 10000 + 5000 + 2250);
    EXPECT_EQ(cents(loan.INTCALC), 0) << "the re-total agrees with the capture's stored totals";

    // The first instalment, paid on its day.
    session.END_DATE = ymd(2017, 1, 31);
    ScriptedPrompter prompter;
    accounts::PaymentDraft d = accounts::openPayment(*db, session, f, *moneyFile);
    EXPECT_EQ(d.row.CREDIT, 400) << "the captured schedule's first instalment is proposed";
    report::RecordingReportOutput output;
    accounts::PaymentServices sv{*db, session, prompter, output, *moneyFile, ""};
    ASSERT_EQ(accounts::acceptPayment(sv, d).kind(), core::ResultKind::Done) << prompter.texts().back();
    const auto schedule = rowsOf<rec::SCHEDULE>(rec::SCHEDULE::Key::BY_CLIENT, session.CLIENT_ID, 3);
    EXPECT_EQ(cents(schedule.at(0).RECEIVED), 40000);
    f = figures(loan);
    EXPECT_EQ(cents(loan.AMOUNT_REPAID), 40000);
    EXPECT_EQ(f.amountLeft, 138550 - 40000);

    // A monthly run to 16/02 charges from the sale date, not from the cut-over.
    NullProgress progress;
    const auto run = accounts::runInterest(*db, session, accounts::monthlyRun(), ymd(2017, 2, 16), progress);
    EXPECT_EQ(run.charged, 1);
    std::int64_t interest = 0, insurance = 0, optIns = 0;
    for (const auto& c : rowsOf<rec::CSTAT>(rec::CSTAT::Key::BY_CLIENT, session.CLIENT_ID, 3)) {
        if (c.ZDATE == ymd(2009, 2, 16)) continue;
        if (c.TYPE == "Int") interest += cents(c.DEBIT);
        if (c.TYPE == "Insure") insurance += cents(c.DEBIT);
        if (c.TYPE == "Opt Ins") optIns += cents(c.DEBIT);
    }
    EXPECT_GT(interest, 0);
    EXPECT_LT(interest, 5000) << "41 days of interest on at most 900.00, not sixteen years";
    EXPECT_EQ(insurance, 6000) << "a month's insurance on 16/01 and on 16/02";
    EXPECT_EQ(optIns, 767 + 767);

    // The statement, the list's balance and the settlement agree.
    f = figures(loan);
    EXPECT_EQ(cents(loan.INTCALC), interest);
    EXPECT_EQ(cents(loan.INSCALC), insurance);
    EXPECT_EQ(f.balance, 90000 + 1234 + interest + 500 + insurance + optIns + 10000 + 5000 + 2250 - 40000);
    EXPECT_EQ(f.settlement, f.balance) << "no component is overpaid";
    // The statement lists the opening balances once, the payment and the run's charges.
    accounts::Statement statement;
    ASSERT_TRUE(accounts::collectStatementLines(*db, loan, statement));
    std::int64_t openingLines = 0, charged = 0, paid = 0;
    for (const auto& line : statement.lines) {
        if (line.date == ymd(2009, 2, 16)) openingLines += line.debit;
        else if (line.date == ymd(2017, 1, 16) || line.date == ymd(2017, 2, 16)) charged += line.debit;
        paid += line.credit;
    }
    EXPECT_EQ(openingLines, 1234 + 500);
    EXPECT_EQ(charged, interest + insurance + optIns);
    EXPECT_EQ(paid, 40000);
    // It opens at the capital granted with the fees (no deposit row: the deposit and the goods'
    // VAT are not part of the capital) and closes at the loan account's balance.
    EXPECT_EQ(statement.opening, 90000 + 10000 + 5000);
    EXPECT_EQ(statement.balance, f.balance);
    EXPECT_EQ(statement.balance, accounts::listBalanceCents(loan, accounts::LoanLedger{}));
    std::int64_t running = statement.opening;
    for (const auto& line : statement.lines) running += line.debit - line.credit;
    EXPECT_EQ(running, f.balance);

    // Money was posted: the capture can no longer be changed.
    ScriptedPrompter refusal;
    EXPECT_FALSE(mayChangeCapturedSale(*db, handle->rec, refusal));
    EXPECT_EQ(refusal.last().title, "Edit Error");
}

}  // namespace
}  // namespace tova::origination
