// The statement's lines and balance against the loan account: the balance the statement
// prints, its last running balance and the balance Query reads are one number, equal to the
// loan's list balance, and to its settlement amount while no component is overpaid.

#include <gtest/gtest.h>

#include "account_fixture.h"
#include "accounts/hidden_row.h"
#include "accounts/loan_account.h"
#include "accounts/statement.h"
#include "dictionary/money.h"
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
        t.CREDIT = amount(parts.sum());
        t.STATUS = status;
        t.RECEIPT_NO = "R0001";
        t.ZUNIQUE = session.stamps->next();
        setPaymentParts(t, parts);
        ASSERT_TRUE(tra.add());
    }

    RoutineOutcome calc() {
        ActionContext ctx{*db, session, prompter};
        NullProgress progress;
        return Calc_Statement_Balance(ctx, progress);
    }

    Statement statement() {
        Statement s;
        NullProgress progress;
        EXPECT_EQ(prepareStatement(*db, session, prompter, progress, s), StatementOutcome::Done);
        return s;
    }

    LoanFigures retotalled() {
        rec::LOANS l;
        LoanFigures f;
        EXPECT_EQ(retotalLoan(*db, session, prompter, kClient, 1, "Short Term", l, f), RetotalOutcome::Done);
        return f;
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
        ASSERT_EQ(calc(), RoutineOutcome::Done) << c.name;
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
    ASSERT_EQ(calc(), RoutineOutcome::Done);
    EXPECT_EQ(cents(session.STATEMENT_BALANCE), 124200);
    EXPECT_DOUBLE_EQ(loan().INSCALC, 20);
    for (const auto& c : rowsOfL1<rec::CSTAT>(rec::CSTAT::Key::BY_CLIENT)) EXPECT_EQ(dayOf(c.ZDATE), 16u);
}

TEST_F(StatementTest, DeletedAndMissingLoansAreRefusedWithNoOldBalance) {
    addPayment(ymd(2017, 6, 20), parts({{Part::Capital, 10000}}));
    ASSERT_EQ(calc(), RoutineOutcome::Done);
    EXPECT_EQ(cents(session.STATEMENT_BALANCE), 114200);

    session.LOAN_NO = 7;
    EXPECT_EQ(calc(), RoutineOutcome::Refused);
    EXPECT_EQ(session.STATEMENT_BALANCE, 0.0);
    EXPECT_EQ(prompter.last().title, "Statement Error");
    EXPECT_EQ(session.CANCELLED, 1);

    session.LOAN_NO = 1;
    session.STATEMENT_BALANCE = 5;
    addPayment(ymd(2017, 6, 21), parts({{Part::Capital, 5000}}));
    updateLoan([](rec::LOANS& l) { l.STATUS = "DEL"; });
    EXPECT_EQ(calc(), RoutineOutcome::Refused);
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
