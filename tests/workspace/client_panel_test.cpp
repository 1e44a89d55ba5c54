#include "accounts/account_queries.h"
#include "accounts/loan_account.h"
#include "accounts/write_offs.h"
#include "workspace/client_panel.h"
#include "workspace/list_rules.h"
#include "workspace/outstanding.h"
#include "support/read_faults.h"
#include "support/store_snapshot.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

// The sale of the balance case: VAT 22.50 on the fees at 15 %, purchase 1000.00 less a
// deposit of 100.00, fees 100.00 and 50.00, charges since the cut-over 200.00 / 30.00 /
// 20.00 and 500.00 repaid.
void workedSale(rec::LOANS& l) {
    l.VAT = 22.50;
    l.PURCHASE = 1000;
    l.DEPOSIT = 100;
    l.LOAN_GRANTED = 900;
    l.INIT_FEE = 100;
    l.HAND_FEE = 50;
    l.INTCALC = 200;
    l.INSCALC = 30;
    l.OPTINSCALC = 20;
    l.AMOUNT_REPAID = 500;
}

class ClientPanelTest : public WorkspaceTest {
protected:
    ClientPanel panel(const rec::CLIENT& c, Workspace w = Workspace::Full) {
        return Refresh_Client_Panel(*db, session, prompter, c, w);
    }
};

TEST_F(ClientPanelTest, BalanceOfTheWorkedSaleInBothWorkspaces) {
    auto client = addClient("0010000001", "Botha");
    addLoan("0010000001", 1, workedSale);
    // A written-off sale whose write-off cleared it: nothing to pay in either workspace.
    addLoan("0010000001", 2, [](rec::LOANS& l) {
        l.STATUS = "XOF";
        l.LOAN_GRANTED = 300;
        l.INTCALC = 45;
        l.AMOUNT_REPAID = 345;
    });
    // A deleted sale counts in neither.
    addLoan("0010000001", 3, [](rec::LOANS& l) {
        l.STATUS = "DEL";
        l.LOAN_GRANTED = 700;
    });
    EXPECT_DOUBLE_EQ(Compute_Client_Balance(*db, "0010000001", Workspace::Full).value(), 822.50);
    EXPECT_DOUBLE_EQ(Compute_Client_Balance(*db, "0010000001", Workspace::Branch).value(), 822.50);
    EXPECT_DOUBLE_EQ(*panel(client).balance, 822.50);
    EXPECT_DOUBLE_EQ(*panel(client, Workspace::Branch).balance, 822.50);
}

TEST_F(ClientPanelTest, WhichStatusesCountInTheBalance) {
    addLoan("0010000001", 1, workedSale);
    addLoan("0010000001", 2, [](rec::LOANS& l) {
        l.STATUS = "JNL";
        l.LOAN_GRANTED = 100;
    });
    // The full workspace counts only sales with a blank status, the branch workspace every
    // sale that is not deleted, of any loan type.
    addLoan("0010000001", 3, [](rec::LOANS& l) {
        l.LOAN_TYPE = "Med Term";
        l.LOAN_GRANTED = 10;
    });
    EXPECT_DOUBLE_EQ(Compute_Client_Balance(*db, "0010000001", Workspace::Full).value(), 832.50);
    EXPECT_DOUBLE_EQ(Compute_Client_Balance(*db, "0010000001", Workspace::Branch).value(), 932.50);
}

TEST_F(ClientPanelTest, MonthlyFeesAreChargedOnceInsideFinance) {
    rec::LOANS l;
    workedSale(l);
    l.MTH_FEE = 120;   // the contract's monthly fees: already inside INTCALC as they are charged
    EXPECT_EQ(accounts::loanFigures(l, accounts::LoanRows{}).balance, 82250);
    // The contract total counts the monthly fees as issued.
    l.INTEREST_AMOUNT = 200;
    l.INSURANCE_AMOUNT = 30;
    l.OPT_INS = 20;
    EXPECT_EQ(accounts::contractTotals(l).sum(), 900'00 + 200'00 + 30'00 + 20'00 + 120'00 + 100'00 + 50'00 + 22'50);
}

TEST_F(ClientPanelTest, ClientWithoutLoans) {
    auto client = addClient("0010000001", "Botha");
    session.BALST = 99;
    auto p = panel(client);
    EXPECT_DOUBLE_EQ(*p.balance, 0);
    EXPECT_EQ(p.nextPayment, 0);
    EXPECT_FALSE(p.overdue);
    EXPECT_DOUBLE_EQ(session.BALST, 0);
    EXPECT_EQ(rows<rec::SCHEDULE>(), 0);
}

TEST_F(ClientPanelTest, ExistingCommitmentAndNextPayment) {
    auto client = addClient("0010000001", "Botha");
    addLoan("0010000001", 1, workedSale);
    // A bad debt: no commitment, and its instalments are passed over.
    addLoan("0010000001", 2, [](rec::LOANS& l) {
        l.STATUS = "BAD";
        l.LOAN_GRANTED = 400;
    });
    addInstalment("0010000001", 1, dayNumber(2025, 1, 28), 300, 300);
    addInstalment("0010000001", 1, dayNumber(2025, 2, 28), 300, 299.50);   // within a rand: paid
    addInstalment("0010000001", 1, dayNumber(2025, 3, 28), 300, 0);
    addInstalment("0010000001", 2, dayNumber(2025, 2, 15), 100, 0);
    // Money paid back to the client is owed again.
    addTransaction("0010000001", 1, "Sales", 0, 20, [](rec::TRANSACT& t) {
        t.STATUS = "CV";
        t.REMARKS = "Refund";
    });
    auto p = panel(client);
    EXPECT_DOUBLE_EQ(session.BALST, 842.50);
    EXPECT_EQ(p.nextPayment, dayNumber(2025, 3, 28));
    EXPECT_FALSE(p.overdue);
}

// A refund raises the balance of both panels and the commitment by its amount, its reversal
// takes it off again, whatever status a write-off gave the rows since; a "CV" sales row that
// is no refund moves nothing.
TEST_F(ClientPanelTest, RefundsNetOfTheirReversalsInBothPanelsAndTheCommitment) {
    auto client = addClient("0010000001", "Botha");
    addLoan("0010000001", 1, workedSale);
    auto row = [&](const char* remark, double credit, double debit, const char* status) {
        addTransaction("0010000001", 1, "Sales", credit, debit, [=](rec::TRANSACT& t) {
            t.STATUS = status;
            t.REMARKS = remark;
        });
    };
    struct Step {
        const char* name;
        std::function<void()> post;
        double balance;
    } steps[] = {
        {"a refund of 57.00", [&] { row("Refund", 0, 57, "CV"); }, 879.50},
        {"its reversal (the refund row was written off since)",
         [&] {
             store::File<rec::TRANSACT> tra(*db);
             ASSERT_TRUE(tra.setFileOrder());
             while (tra.next())
                 if (tra.rec.REMARKS == "Refund") {
                     tra.rec.STATUS = "XOF";
                     ASSERT_TRUE(tra.put());
                 }
             row("Refund Rev", 57, 0, "CV");
         },
         822.50},
        {"a second refund", [&] { row("Refund", 0, 30, "CV"); }, 852.50},
        {"a deleted refund and a credit voucher that is no refund",
         [&] {
             row("Refund", 0, 99, "DEL");
             row("Inv No 7", 40, 0, "CV");
         },
         852.50},
    };
    for (const auto& step : steps) {
        step.post();
        EXPECT_DOUBLE_EQ(Compute_Client_Balance(*db, "0010000001", Workspace::Full).value(), step.balance) << step.name;
        EXPECT_DOUBLE_EQ(*panel(client, Workspace::Branch).balance, step.balance) << step.name;
        EXPECT_DOUBLE_EQ(*panel(client).balance, step.balance) << step.name;
        EXPECT_DOUBLE_EQ(session.BALST, step.balance) << step.name;
    }
}

TEST_F(ClientPanelTest, OverduePaymentAndTheSearchPastTheLastLoan) {
    auto client = addClient("0010000001", "Botha");
    addLoan("0010000001", 1, workedSale);
    // The search starts at the last live loan and goes on to higher numbers.
    addInstalment("0010000001", 2, dayNumber(2025, 2, 28), 300, 0);
    auto p = panel(client);
    EXPECT_EQ(p.nextPayment, dayNumber(2025, 2, 28));
    EXPECT_TRUE(p.overdue);
}

TEST_F(ClientPanelTest, PaidUpLoansGetTheirInstalmentsMarkedReceived) {
    auto client = addClient("0010000001", "Botha");
    auto contract = [](double repaid) {
        return [repaid](rec::LOANS& l) {
            l.LOAN_GRANTED = 900;
            l.INTEREST_AMOUNT = 100;
            l.AMOUNT_REPAID = repaid;
        };
    };
    addLoan("0010000001", 1, contract(1000));    // paid up
    addLoan("0010000001", 2, contract(999.99));  // a cent short
    addInstalment("0010000001", 1, dayNumber(2025, 1, 28), 500, 500);
    addInstalment("0010000001", 1, dayNumber(2025, 2, 28), 500, 120);
    addInstalment("0010000001", 1, dayNumber(2025, 2, 28), 500, 0, "Med Term");   // another loan type
    addInstalment("0010000001", 2, dayNumber(2025, 2, 28), 500, 0);
    panel(client);

    store::File<rec::SCHEDULE> sched(*db);
    sched.clear();
    sched.rec.CLIENT_ID = "0010000001";
    ASSERT_TRUE(sched.set(rec::SCHEDULE::Key::BY_CLIENT));
    std::vector<std::tuple<int, std::string, double>> seen;
    while (sched.next() && sched.rec.CLIENT_ID == "0010000001")
        seen.emplace_back(sched.rec.LOAN_NO, sched.rec.LOAN_TYPE.str(), sched.rec.RECEIVED);
    std::sort(seen.begin(), seen.end());
    std::vector<std::tuple<int, std::string, double>> expected{
        {1, "Med Term", 0}, {1, "Short Term", 500}, {1, "Short Term", 500}, {2, "Short Term", 0}};
    EXPECT_EQ(seen, expected);
}

TEST_F(ClientPanelTest, RepaidAmountFilledFromThePaymentsThatCount) {
    auto client = addClient("0010000001", "Botha");
    addLoan("0010000001", 1, [](rec::LOANS& l) { l.LOAN_GRANTED = 900; });
    addLoan("0010000001", 2, [](rec::LOANS& l) {
        l.LOAN_GRANTED = 900;
        l.AMOUNT_REPAID = 50;
    });
    addTransaction("0010000001", 1, "Payment", 100, 0);
    addTransaction("0010000001", 1, "Payment", 40, 0, [](rec::TRANSACT& t) { t.STATUS = "REP"; });
    for (const char* status : {"DEL", "JNL"})
        addTransaction("0010000001", 1, "Payment", 1000, 0, [status](rec::TRANSACT& t) { t.STATUS = status; });
    // The write-offs' own hidden rows are no money received.
    for (const char* status : {"SBX", "XOF", "BAD"})
        addTransaction("0010000001", 1, "Payment", 1000, 0, [status](rec::TRANSACT& t) {
            t.STATUS = status;
            t.HIDDEN = 1;
        });
    addTransaction("0010000001", 1, "Deposit", 70, 0);
    addTransaction("0010000001", 2, "Payment", 100, 0);
    panel(client);

    store::File<rec::LOANS> loans(*db);
    loans.clear();
    loans.rec.CLIENT_ID = "0010000001";
    loans.rec.LOAN_NO = 1;
    loans.rec.LOAN_TYPE = "Short Term";
    ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
    EXPECT_DOUBLE_EQ(loans.rec.AMOUNT_REPAID, 140);
    loans.rec.LOAN_NO = 2;
    ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
    EXPECT_DOUBLE_EQ(loans.rec.AMOUNT_REPAID, 50);   // a repaid amount already there stays
    EXPECT_DOUBLE_EQ(session.BALST, 1800 - 140 - 50);
}

TEST_F(ClientPanelTest, InsuranceEndsAtSixtyFive) {
    struct Case {
        DayNumber born;
        int insurance;
    };
    const Case cases[] = {
        {dayNumber(1960, 3, 5), 0},   // 65 today
        {dayNumber(1960, 3, 6), 1},   // 65 tomorrow
        {dayNumber(1950, 1, 1), 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string id = "001000000" + std::to_string(++n);
        auto client = addClient(id, "Botha", [&](rec::CLIENT& r) {
            r.ZDOB = c.born;
            r.INSURANCE = 1;
            r.SENT = 1;
        });
        panel(client);
        store::File<rec::CLIENT> again(*db);
        again.clear();
        again.rec.CLIENT_ID = id;
        ASSERT_TRUE(again.get(rec::CLIENT::Key::BY_CLIENT));
        EXPECT_EQ(again.rec.INSURANCE, c.insurance) << id;
        EXPECT_EQ(again.rec.SENT, c.insurance) << id;   // the change is sent on
    }
}

TEST_F(ClientPanelTest, EmployerWarningAndQuotationButton) {
    store::File<rec::EMPLOYER> emp(*db);
    emp.clear();
    emp.rec.NAME = "Mine Works";
    emp.rec.STATUS = "High Risk";
    ASSERT_TRUE(emp.add());
    struct Case {
        const char* employer;
        int blacklisted;
        const char* extra1;
        const char* warning;
        bool issue;
    };
    const Case cases[] = {
        {"Mine Works", 0, "", "High Risk Emp", true},
        {"mine works", 1, "", "", false},
        {"Nowhere", 1, "Reactivated", "", true},
    };
    for (const auto& c : cases) {
        rec::CLIENT client;
        client.CLIENT_ID = "0010000001";
        client.EMPLOYER = c.employer;
        client.BLACKLISTED = static_cast<std::uint8_t>(c.blacklisted);
        client.EXTRA1 = c.extra1;
        auto p = panel(client);
        EXPECT_EQ(p.employerWarning, c.warning) << c.employer;
        EXPECT_EQ(p.issueQuotationEnabled, c.issue) << c.employer;
    }
}

// Whatever page read fails, the panel shows the client's balance, next payment and employer
// warning as a clean read does, or says that it could not read them and shows no balance: a
// failed read of a loan or its rows is never a balance of 0.00 or of the loans read so far.
TEST_F(ClientPanelTest, APanelWhoseReadFailsSaysSoAndShowsNoBalance) {
    rec::CLIENT client;
    test::StoreSnapshot before;
    auto fresh = [&]() -> store::Database& {
        TearDown();
        SetUp();
        store::File<rec::EMPLOYER> emp(*db);
        emp.clear();
        emp.rec.NAME = "Mine Works";
        emp.rec.STATUS = "High Risk";
        EXPECT_TRUE(emp.add());
        client = addClient("0010000001", "Botha", [](rec::CLIENT& c) { c.EMPLOYER = "Mine Works"; });
        addLoan("0010000001", 1, workedSale);
        addTransaction("0010000001", 1, "Payment", 500, 0);
        addLoan("0010000001", 2, [](rec::LOANS& l) {
            l.LOAN_GRANTED = 400;
            l.INTCALC = 60;
        });
        addInstalment("0010000001", 2, dayNumber(2025, 4, 1), 230, 0);
        before = test::snapshot(*db);
        prompter = ScriptedPrompter();
        session.BALST = 0;
        return *db;
    };
    fresh();
    const ClientPanel clean = panel(client);
    const double cleanCommitment = session.BALST;
    ASSERT_TRUE(clean.balance.has_value());
    ASSERT_DOUBLE_EQ(*clean.balance, 822.50 + 460.00);
    ASSERT_EQ(clean.nextPayment, dayNumber(2025, 4, 1));
    ASSERT_EQ(clean.employerWarning, "High Risk Emp");
    ASSERT_TRUE(prompter.shown.empty());

    ClientPanel p;
    int held = 0;
    const int reads = test::forEveryFailedRead(
        fresh, [&](store::Database& d) { p = Refresh_Client_Panel(d, session, prompter, client, Workspace::Full); },
        [&](int) {
            EXPECT_EQ(test::snapshot(*db), before) << "the panel of a client needing no repair writes nothing";
            const bool asClean = p.balance == clean.balance && p.nextPayment == clean.nextPayment &&
                                 p.employerWarning == clean.employerWarning && session.BALST == cleanCommitment &&
                                 prompter.shown.empty();
            const bool saidSo = !p.balance && prompter.shown.size() == 1;
            EXPECT_TRUE(asClean || saidSo) << "balance " << p.balance.value_or(-1) << ", messages "
                                           << prompter.shown.size();
            held += asClean || saidSo;
        });
    RecordProperty("held", std::to_string(held) + " of " + std::to_string(reads));
}

TEST_F(ClientPanelTest, OutstandingSalesAllowACent) {
    auto owing = [](double repaid) {
        return [repaid](rec::LOANS& l) {
            l.LOAN_GRANTED = 400;
            l.INTEREST_AMOUNT = 100;
            l.AMOUNT_REPAID = repaid;
        };
    };
    addLoan("0010000001", 1, owing(499.98));
    addLoan("0010000001", 2, owing(499.995));
    addLoan("0010000001", 3, owing(499.99));
    addLoan("0010000001", 4, [&](rec::LOANS& l) {
        owing(0)(l);
        l.STATUS = "BAD";
    });
    auto due = outstandingLoans(*db, prompter, "0010000001");
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].loanNo, 1);
    EXPECT_DOUBLE_EQ(due[0].totalDue, 0.02);
}

// A loan that paid its fees and most of its capital and was then written off (of each kind but
// the bad debt, which the panel leaves out): its write-off put what was left of the fees, none,
// in its fee totals, so its contract now asks less than it repaid; it still owes the 72.50
// written off, in the branch workspace's balance, the commitment, the sales list's colour and
// the list of sales still owing.
TEST_F(ClientPanelTest, AWrittenOffLoanOwesWhatWasWrittenOff) {
    for (auto kind : {accounts::WriteOffKind::WriteOff, accounts::WriteOffKind::SmallBalance,
                      accounts::WriteOffKind::Repossession}) {
        SCOPED_TRACE(accounts::writeOffText(kind).routine);
        TearDown();
        SetUp();
        auto client = addClient("0010000001", "Botha");
        addLoan("0010000001", 1, [](rec::LOANS& l) {
            l.LOAN_GRANTED = 900;
            l.INIT_FEE = 100;
            l.HAND_FEE = 50;
            l.VAT = 22.50;
            l.AMOUNT_REPAID = 1000;
        });
        addTransaction("0010000001", 1, "Payment", 1000, 0, [](rec::TRANSACT& t) {
            t.INIT_FEE = 100;
            t.HAND_FEE = 50;
            t.VAT_AMOUNT = 22.50;
            t.CAPITAL = 827.50;
        });
        session.CLIENT_ID = "0010000001";
        session.LOAN_NO = 1;
        session.END_DATE = session.today();
        rec::LOANS loan;
        accounts::LoanFigures f;
        ASSERT_TRUE(accounts::retotalLoan(*db, session, prompter, "0010000001", 1, "Short Term", loan, f));
        ASSERT_EQ(f.balance, 7250);
        session.STATEMENT_BALANCE = 72.50;
        accounts::ActionContext ctx{*db, session, prompter};
        ASSERT_TRUE(accounts::writeOffLoan(ctx, kind));

        EXPECT_DOUBLE_EQ(Compute_Client_Balance(*db, "0010000001", Workspace::Full).value(), 0) << "not a live loan";
        EXPECT_DOUBLE_EQ(Compute_Client_Balance(*db, "0010000001", Workspace::Branch).value(), 72.50);
        const auto p = panel(client, Workspace::Branch);
        EXPECT_DOUBLE_EQ(*p.balance, 72.50);
        EXPECT_DOUBLE_EQ(session.BALST, 72.50);
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = "0010000001";
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        EXPECT_EQ(saleColours(loans.rec, p.ledgerOf(loans.rec), 9, 9, false).background, rgb::red);
        const auto due = outstandingLoans(*db, prompter, "0010000001");
        ASSERT_EQ(due.size(), 1u);
        EXPECT_DOUBLE_EQ(due[0].totalDue, 72.50);
    }
}

TEST_F(ClientPanelTest, CountClientLoans) {
    addLoan("0010000001", 1, [](rec::LOANS& l) { l.INTEREST_RATE = 20; });
    addLoan("0010000001", 2, [](rec::LOANS& l) {
        l.STATUS = "DEL";
        l.INTEREST_RATE = 25;
        l.LOAN_DATE = dayNumber(2025, 2, 2);
    });
    session.CLIENT_ID = "0010000001";
    ASSERT_TRUE(Count_Client_Loans(*db, session));
    EXPECT_EQ(session.LOAN_COUNT, 2);
    EXPECT_EQ(session.LAST_LOAN_NO, 2);
    EXPECT_DOUBLE_EQ(session.LAST_INT_RATE, 25);
    EXPECT_EQ(session.LAST_LOAN_DATE, dayNumber(2025, 2, 2));
}

}  // namespace
}  // namespace tova::workspace::testing
