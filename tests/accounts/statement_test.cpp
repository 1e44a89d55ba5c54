// The statement's lines and balance against the loan account: the balance the statement
// prints, its last running balance and the balance Query reads are one number, equal to the
// loan's list balance, and to its settlement amount while no component is overpaid.

#include <gtest/gtest.h>

#include "account_fixture.h"
#include "accounts/hidden_row.h"
#include "accounts/loan_account.h"
#include "accounts/refund.h"
#include "accounts/sales_discount.h"
#include "accounts/statement.h"
#include "accounts/write_offs.h"
#include "dictionary/money.h"
#include "origination/cash_sale.h"
#include "platform/prompter.h"

namespace tova::accounts::testing {
namespace {

class StatementTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        updateLoan([](rec::LOANS& l) { l.PURCHASE = 1000; });
    }

    // A payment of L1 with its parts, as the payments posting writes it.
    void addPayment(DayNumber date, const Components& parts, const char* status = "") {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        auto& t = tra.rec;
        t.CLIENT_ID = kClient;
        t.LOAN_NO = 1;
        t.LOAN_TYPE = "Short Term";
        t.ZDATE = date;
        t.TYPE = "Payment";
        t.CREDIT = fromCents(parts.sum());
        t.STATUS = status;
        t.RECEIPT_NO = "R0001";
        t.ZUNIQUE = session.stamps->next();
        setPaymentParts(t, parts);
        ASSERT_TRUE(tra.add());
    }

    core::Result<> calc() {
        ActionContext ctx{*db, session, prompter};
        NullProgress progress;
        return Calc_Statement_Balance(ctx, progress);
    }

    Statement statement() {
        Statement s;
        NullProgress progress;
        EXPECT_EQ(prepareStatement(*db, session, prompter, progress, s).kind(), core::ResultKind::Done);
        return s;
    }

    LoanFigures retotalled() {
        rec::LOANS l;
        LoanFigures f;
        EXPECT_TRUE(
            retotalLoan(*db, session, prompter, kClient, 1, "Short Term", l, f).isDoneWith(LoanRetotal::Retotalled));
        return f;
    }

    // Runs an account routine of the workspace's Query on L1, answering its amount prompt.
    core::Result<> routine(core::Result<> (*run)(ActionContext&), const char* typed = nullptr) {
        if (typed) prompter.answerText(typed);
        ActionContext ctx{*db, session, prompter};
        return run(ctx);
    }

    // The statement, the statement balance, the list balance and (when no component is
    // overpaid) the settlement amount of L1 are all `balance`.
    void allAgree(std::int64_t balance, const std::string& step, bool overpaid = false) {
        ASSERT_EQ(calc().kind(), core::ResultKind::Done) << step;
        EXPECT_EQ(cents(session.STATEMENT_BALANCE), balance) << step;
        const Statement s = statement();
        EXPECT_EQ(s.balance, balance) << step;
        const LoanFigures f = retotalled();
        EXPECT_EQ(f.balance, balance) << step;
        if (!overpaid) EXPECT_EQ(f.settlement, balance) << step;
    }

    // "type debit credit" of the statement's lines dated `date`.
    std::vector<std::string> linesOn(const Statement& s, DayNumber date) {
        std::vector<std::string> v;
        for (const auto& l : s.lines)
            if (l.date == date) v.push_back(l.type + " " + std::to_string(l.debit) + " " + std::to_string(l.credit));
        return v;
    }

    ScriptedPrompter prompter;
};

Components parts(std::initializer_list<std::pair<Part, std::int64_t>> list) {
    Components c;
    for (auto [p, v] : list) c[p] = v;
    return c;
}

TEST_F(StatementTest, BalanceIsTheLoanAccountsBalanceToTheCent) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::int64_t balance;
        bool overpaid;
    };
    const std::vector<Case> cases = {
        {"L1 as issued", [] {}, 124200, false},
        {"L1 after 910.00",
         [this] {
             addPayment(ymd(2017, 6, 20), parts({{Part::Capital, 69100}, {Part::Finance, 9000},
                                                   {Part::Insurance, 1000}, {Part::OptIns, 400},
                                                   {Part::InitFee, 10000}, {Part::Vat, 1500}}));
         },
         33200, false},
        {"a write-off's hidden payment is no money received",
         [this] {
             addPayment(ymd(2017, 6, 20), parts({{Part::Capital, 50000}}), "XOF");
             testing::hideLastRow(*db);
         },
         124200, false},
        {"a payment the write-off re-coded was money received",
         [this] { addPayment(ymd(2017, 6, 20), parts({{Part::Capital, 50000}}), "XOF"); },
         74200, false},
        {"fees and stored VAT, nothing posted",
         [this] {
             updateLoan([](rec::LOANS& l) {
                 l.PURCHASE = 500;
                 l.LOAN_GRANTED = 500;
                 l.INIT_FEE = 100;
                 l.HAND_FEE = 50;
                 l.VAT = 22.5;
                 l.MTH_FEE = 0;
                 l.INSURANCE_AMOUNT = l.OPT_INS = 0;
             });
             store::File<rec::CSTAT> c(*db);
             while (c.setFileOrder() && c.next()) ASSERT_TRUE(c.del());
             session.VAT_RATE = 14;
         },
         67250, false},
        {"capital overpaid keeps its minus",
         [this] { addPayment(ymd(2017, 6, 20), parts({{Part::Capital, 130000}})); },
         -5800, true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        c.setup();
        ASSERT_EQ(calc().kind(), core::ResultKind::Done) << c.name;
        EXPECT_EQ(cents(session.STATEMENT_BALANCE), c.balance) << c.name;
        const Statement s = statement();
        EXPECT_EQ(s.balance, c.balance) << c.name;
        std::int64_t running = s.opening;
        for (const auto& l : s.lines) running += l.debit - l.credit;
        EXPECT_EQ(running, c.balance) << c.name;
        const LoanFigures f = retotalled();
        EXPECT_EQ(f.balance, c.balance) << c.name;
        if (!c.overpaid) EXPECT_EQ(f.settlement, c.balance) << c.name;
    }
}

TEST_F(StatementTest, LinesInDateOrderWithTheirLabels) {
    addTransaction(ymd(2017, 5, 16), "Deposit", 0);
    addPayment(ymd(2017, 6, 16), parts({{Part::Capital, 10000}}));
    const Statement s = statement();
    EXPECT_EQ(s.opening, 110000);
    std::vector<std::string> types;
    for (const auto& l : s.lines) types.push_back(l.date == ymd(2017, 6, 16) ? "6:" + l.type : "5:" + l.type);
    EXPECT_EQ(types, (std::vector<std::string>{"5:VAT", "5:Deposit", "5:Finance Charges", "5:Life Insurance",
                                               "5:Monthly Fee", "5:Funeral Policy", "6:Payment",
                                               "6:Finance Charges", "6:Life Insurance", "6:Monthly Fee",
                                               "6:Funeral Policy"}));
    EXPECT_EQ(s.lines[6].reference, "R0001");
    EXPECT_EQ(s.totalCredit, 10000);
}

TEST_F(StatementTest, StrayInsuranceIsDeletedAndCountsNowhere) {
    addCharge(ymd(2017, 6, 15), "Insure", 10);
    ASSERT_EQ(calc().kind(), core::ResultKind::Done);
    EXPECT_EQ(cents(session.STATEMENT_BALANCE), 124200);
    EXPECT_DOUBLE_EQ(loan().INSCALC, 20);
    for (const auto& c : rowsOfL1<rec::CSTAT>(rec::CSTAT::Key::BY_CLIENT)) EXPECT_EQ(dayOf(c.ZDATE), 16u);
}

TEST_F(StatementTest, DeletedAndMissingLoansAreRefusedWithNoOldBalance) {
    addPayment(ymd(2017, 6, 20), parts({{Part::Capital, 10000}}));
    ASSERT_EQ(calc().kind(), core::ResultKind::Done);
    EXPECT_EQ(cents(session.STATEMENT_BALANCE), 114200);

    session.LOAN_NO = 7;
    EXPECT_EQ(calc().kind(), core::ResultKind::Refused);
    EXPECT_EQ(session.STATEMENT_BALANCE, 0.0);
    EXPECT_EQ(prompter.last().title, "Statement Error");
    EXPECT_EQ(session.CANCELLED, 1);

    session.LOAN_NO = 1;
    session.STATEMENT_BALANCE = 5;
    addPayment(ymd(2017, 6, 21), parts({{Part::Capital, 5000}}));
    updateLoan([](rec::LOANS& l) { l.STATUS = "DEL"; });
    EXPECT_EQ(calc().kind(), core::ResultKind::Refused);
    EXPECT_EQ(session.STATEMENT_BALANCE, 0.0);
    EXPECT_EQ(prompter.last().text, "This loan has been deleted");
    EXPECT_DOUBLE_EQ(loan().AMOUNT_REPAID, 150);  // the re-total stands
}

TEST_F(StatementTest, PlainLoanShowsItsLoanDebitsAndPayments) {
    updateLoan([](rec::LOANS& l) {
        l.INTEREST_RATE = 0;
        l.INTEREST_AMOUNT = 0;
        l.INSURANCE_AMOUNT = l.OPT_INS = l.INIT_FEE = l.MTH_FEE = l.VAT = 0;
        l.WRITEOFF_AMOUNT = 0;  // term 0: no premium to classify charges by
    });
    store::File<rec::CSTAT> c(*db);
    while (c.setFileOrder() && c.next()) ASSERT_TRUE(c.del());
    addTransaction(ymd(2017, 5, 16), "Loan", 0, "", 1000);
    addPayment(ymd(2017, 6, 16), parts({{Part::Capital, 40000}}));
    const Statement s = statement();
    EXPECT_EQ(s.opening, 0);
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0].type, "Loan");
    EXPECT_EQ(s.balance, 60000);
    EXPECT_EQ(retotalled().balance, 60000);
}

// A sales discount lowers the capital: the statement opens at the price before it and shows
// it once, as its own line, and its reversal as one line back.
TEST_F(StatementTest, DiscountShowsOnceAtThePriceBeforeIt) {
    // 218.00 with VAT at 15 %: 189.57 off the capital.
    ASSERT_EQ(routine(Give_Sales_Discount, "218,00").kind(), core::ResultKind::Done);
    allAgree(124200 - 18957, "discount");
    Statement s = statement();
    EXPECT_EQ(s.opening, 110000);
    EXPECT_EQ(linesOn(s, ymd(2017, 6, 20)), std::vector<std::string>{"Discount 0 18957"});

    ASSERT_EQ(routine(Reverse_Sales_Discount).kind(), core::ResultKind::Done);
    allAgree(124200, "reversed");
    s = statement();
    EXPECT_EQ(s.opening, 110000);
    EXPECT_EQ(linesOn(s, ymd(2017, 6, 20)), (std::vector<std::string>{"Discount 0 18957", "Discount Rev 18957 0"}));
}

// Money paid back to the client is owed again: every balance counts the refunds net of their
// reversals, whatever status a later write-off gives the rows.
TEST_F(StatementTest, RefundsMoveEveryBalanceNetOfTheirReversals) {
    ASSERT_EQ(routine(Refund_Sale, "57,00").kind(), core::ResultKind::Done);
    allAgree(124200 + 5700, "refund");
    EXPECT_EQ(retotalled().amountLeft, 137600 + 5700);
    EXPECT_EQ(linesOn(statement(), ymd(2017, 6, 20)), std::vector<std::string>{"CV 5700 0"});
    ASSERT_EQ(routine(Reverse_Refund, "57,00").kind(), core::ResultKind::Done);
    allAgree(124200, "reversed");
    ASSERT_EQ(routine(Refund_Sale, "57,00").kind(), core::ResultKind::Done);
    allAgree(124200 + 5700, "a second refund");
    ASSERT_EQ(routine(Reverse_Refund, "57,00").kind(), core::ResultKind::Done);

    // The write-off codes the reversed refund row with its own code; its reversal row keeps
    // "CV": the pair still nets to nothing.
    ASSERT_EQ(calc().kind(), core::ResultKind::Done);
    retotalled();
    ActionContext ctx{*db, session, prompter};
    ASSERT_EQ(writeOffLoan(ctx, WriteOffKind::WriteOff).kind(), core::ResultKind::Done);
    bool coded = false;
    for (const auto& t : rowsOfL1<rec::TRANSACT>(rec::TRANSACT::Key::BY_CLIENT))
        coded = coded || (t.REMARKS == "Refund" && t.STATUS == "XOF");
    ASSERT_TRUE(coded);
    const Statement s = statement();
    EXPECT_EQ(s.balance, retotalled().balance);
}

// A credit in capital (a discount given after the capital was paid) that a refund pays out
// leaves nothing in capital: the balance is the settlement of the other components.
TEST_F(StatementTest, RefundPayingOutACreditInCapitalLeavesNothingThere) {
    addPayment(ymd(2017, 6, 16), parts({{Part::Capital, 100000}}));
    ASSERT_EQ(routine(Give_Sales_Discount, "218,00").kind(), core::ResultKind::Done);
    allAgree(124200 - 100000 - 18957, "discount after the capital was paid", true);
    EXPECT_EQ(retotalled().settlement, 24200);
    ASSERT_EQ(routine(Refund_Sale, "189,57").kind(), core::ResultKind::Done);
    allAgree(24200, "the credit paid out");
    EXPECT_EQ(retotalled().outstanding[Part::Capital], 0);
}

// A plain loan's lines add up to the loan account's balance: a cash sale's "Loan" row holds
// its handling fee and VAT, an issued loan's row the capital only (its fees and VAT are lines).
TEST_F(StatementTest, PlainLoanLinesAddUpToTheLoanAccount) {
    session.NEW_LOAN_NO = 2;
    session.LOAN_TYPE = "Short Term";
    origination::CashSale sale;
    sale.SALES_DESCRIP = "Bed";
    sale.PURCHASE = 1000;
    sale.HAND_FEE = 115;
    sale.INVNO = "INV0002";
    sale.RECEIPT_NO = "R0002";
    sale.DATE = ymd(2017, 6, 20);
    ASSERT_TRUE(origination::postCashSale(*db, session, prompter, sale));
    ASSERT_EQ(session.LOAN_NO, 2);
    Statement s = statement();
    EXPECT_EQ(s.balance, 0) << "a paid-up cash sale";
    LoanFigures f;
    ASSERT_TRUE(currentFigures(*db, s.loan, f));
    EXPECT_EQ(f.balance, 0);
    EXPECT_EQ(linesOn(s, ymd(2017, 6, 20)), (std::vector<std::string>{"Loan 111500 0", "Payment 0 111500"}));
    // Written off with nothing owing, its "Loan" row coded and its fees replaced by what was
    // outstanding of them (nothing): the statement reads as it did before the write-off and
    // owes nothing, as every figure of the loan.
    rec::LOANS sold;
    ASSERT_TRUE(
        retotalLoan(*db, session, prompter, kClient, 2, "Short Term", sold, f).isDoneWith(LoanRetotal::Retotalled));
    session.STATEMENT_BALANCE = 0;
    ActionContext ctx{*db, session, prompter};
    ASSERT_EQ(writeOffLoan(ctx, WriteOffKind::WriteOff).kind(), core::ResultKind::Done);
    s = statement();
    EXPECT_EQ(linesOn(s, ymd(2017, 6, 20)), (std::vector<std::string>{"Loan 111500 0", "Payment 0 111500"}));
    EXPECT_EQ(s.balance, 0);
    ASSERT_TRUE(currentFigures(*db, s.loan, f));
    EXPECT_EQ(f.balance, 0);
    EXPECT_EQ(f.settlement, 0);
    EXPECT_EQ(f.amountLeft, 0);

    session.LOAN_NO = 1;
    updateLoan([](rec::LOANS& l) {
        l.INTEREST_RATE = 0;
        l.INTEREST_AMOUNT = 0;
        l.INSURANCE_AMOUNT = l.OPT_INS = l.MTH_FEE = 0;
        l.HAND_FEE = 50;
        l.VAT = 22.5;
    });
    store::File<rec::CSTAT> c(*db);
    while (c.setFileOrder() && c.next()) ASSERT_TRUE(c.del());
    addTransaction(ymd(2017, 5, 16), "Loan", 0, "", 1000);
    addPayment(ymd(2017, 6, 16), parts({{Part::Capital, 40000}}));
    s = statement();
    EXPECT_EQ(linesOn(s, ymd(2017, 5, 16)),
              (std::vector<std::string>{"Initiation Fee 10000 0", "Handling Fee 5000 0", "VAT 2250 0", "Loan 100000 0"}));
    EXPECT_EQ(s.balance, 100000 + 10000 + 5000 + 2250 - 40000) << "an issued plain loan";
    EXPECT_EQ(retotalled().balance, s.balance);
}

TEST_F(StatementTest, InstalmentPosition) {
    addPayment(ymd(2017, 6, 16), parts({{Part::Capital, 40000}}));
    const Statement s = statement();  // today 20/06/2017
    EXPECT_EQ(s.installment, 45900);
    EXPECT_EQ(s.firstInstallmentDate, ymd(2017, 6, 16));
    EXPECT_EQ(s.finalInstallment, 45800);
    EXPECT_EQ(s.lastInstallmentDate, ymd(2017, 8, 16));
    EXPECT_EQ(s.nowDue, 45900);
    EXPECT_EQ(s.arrears, 5900);
    EXPECT_EQ(s.penaltyInterest, 0);
}

}  // namespace
}  // namespace tova::accounts::testing
