// The period transaction list's classification and the audit trail's pages: kinds, the
// management variant's differences, the cash-sale interest correction made before reading.
#include "reports/audit_trail.h"

#include <gtest/gtest.h>

#include "debtors_fixture.h"
#include "store/server_copy.h"

namespace tova::reports::testing {
namespace {

rec::TRANSACT row(const char* type, const char* status, int hidden = 0) {
    rec::TRANSACT t{};
    t.TYPE = type;
    t.STATUS = status;
    t.HIDDEN = static_cast<std::uint8_t>(hidden);
    return t;
}

TEST(PeriodClassification, LoanTransactions) {
    struct Case {
        rec::TRANSACT t;
        bool hpLoan;
        const char* kind;
    } cases[] = {
        {row("Payment", "BAD", 1), true, "Bad Debt Write Off"},  // listed even when hidden
        {row("Payment", "REP"), true, "Repossession"},
        {row("Payment", "SBX"), false, "Small Balance Write Off"},
        {row("Payment", "XOF"), true, "Write Off"},
        {row("Sales", "CV"), true, "Refund Sales"},
        {row("Sales", "DIS", 1), true, "Sales Discount"},
        {row("Payment", "", 1), true, ""},                       // hidden payment
        {row("Payment", "JNL"), true, ""},
        {row("Payment", "DEL"), true, ""},
        {row("Payment", "REC"), true, "HP Receipts"},
        {row("Payment", ""), false, "Cash Receipts"},
        {row("Loan", ""), true, "HP Sales"},
        {row("Loan", ""), false, ""},                            // the cash sale comes from the loan
        {row("Sales", ""), true, ""},
        {row("Int", ""), true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loanTransactionKind(c.t, c.hpLoan), c.kind) << c.t.TYPE.str() << "/" << c.t.STATUS.str();
}

TEST(PeriodClassification, LayByesAndDepositsPerVariant) {
    struct Case {
        rec::TRANSACT t;
        const char* audit;
        const char* management;
    } cases[] = {
        {row("LayBye", ""), "Lay Bye", "Lay Bye"},
        {row("LayBye", "CV"), "Refund Lay Bye", "Refund Lay Bye"},
        {row("LayBye", "REC"), "", ""},
        {row("Deposit", ""), "Deposit", "Deposit"},
        {row("Deposit", "DEL"), "", ""},
        {row("LayBye", "JNL"), "", ""},
        {row("Payment", ""), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layByeKind(c.t, PeriodVariant::AuditTrail), c.audit) << c.t.TYPE.str() << "/" << c.t.STATUS.str();
        EXPECT_EQ(layByeKind(c.t, PeriodVariant::Management), c.management) << c.t.TYPE.str();
    }
}

class AuditTrailTest : public DebtorsBookTest {
protected:
    void addRow(const std::string& client, int loanNo, const char* type, const char* status, DayNumber date,
                double debit, double credit, const char* doc, double capital = 0, const char* loanType = "Short Term") {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = client;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        tra.rec.LOAN_TYPE = loanType;
        tra.rec.TYPE = type;
        tra.rec.STATUS = status;
        tra.rec.ZDATE = date;
        tra.rec.DEBIT = debit;
        tra.rec.CREDIT = credit;
        tra.rec.CAPITAL = capital;
        tra.rec.RECEIPT_NO = doc;
        tra.rec.ZUNIQUE = "T" + std::to_string(++stamps);
        ASSERT_TRUE(tra.add());
    }
};

TEST_F(AuditTrailTest, KindsTotalsAndTheCashSaleCorrection) {
    addClient("A1", "001", "ADAMS", "A");
    addClient("C9", "001", "CASH SALE", "");
    auto hp = loan("A1", 1);
    hp.LOAN_DATE = d26(12, 1);
    hp.INTEREST_AMOUNT = 300;
    hp.DEPOSIT = 100;
    hp.PURCHASE = 1100;
    addLoan(hp);
    auto cash = loan("C9", 1);
    cash.LOAN_DATE = d26(12, 2);
    cash.INTEREST_AMOUNT = 50;  // a cash-sale client's interest: set to 0 first
    cash.PURCHASE = 500;
    cash.DISCOUNT = 20;
    cash.INVNO = "INV7";
    addLoan(cash);
    auto deleted = loan("A1", 2);
    deleted.STATUS = "DEL";
    deleted.LOAN_DATE = d26(12, 3);
    addLoan(deleted);
    addRow("A1", 1, "Loan", "", d26(12, 1), 1000, 0, "L1", 1000);
    addRow("A1", 1, "Payment", "", d26(12, 5), 0, 250.25, "R1", 200);
    addRow("A1", 1, "Payment", "", d26(12, 6), 0, 0, "R0");          // neither debit nor credit
    addRow("A1", 0, "LayBye", "", d26(12, 7), 0, 40, "LB1");
    addRow("A1", 2, "Payment", "", d26(12, 8), 0, 77, "R9");          // of a deleted loan
    addRow("C9", 1, "Loan", "", d26(12, 2), 500, 0, "L2");            // the cash sale's own row
    addRow("C9", 1, "Payment", "", d26(12, 2), 0, 480, "R2");
    session.START_DATE = d26(11, 17);
    session.END_DATE = d26(12, 16);
    session.BRANCH = "001";

    const std::vector<std::string> expected = {
        "02/12/2026 C9 CASH SALE 1 R2 0.00 480.00",
        "Head Office Totals for Cash Receipts 0.00 480.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00",
        "Net Move: -480.00",
        "02/12/2026 C9 CASH SALE 1 INV7 500.00 0.00 480.00",
        "Head Office Totals for Cash Sales 500.00 0.00 480.00 0.00 0.00 0.00 0.00 0.00 0.00",
        "Net Move: 500.00",
        "05/12/2026 A1 ADAMS A 1 R1 0.00 250.25 200.00",
        "Head Office Totals for HP Receipts 0.00 250.25 200.00 0.00 0.00 0.00 0.00 0.00 0.00",
        "Net Move: -250.25",
        "01/12/2026 A1 ADAMS A 1 L1 1100.00 0.00 1000.00",  // the loan row's debit plus the deposit
        "Head Office Totals for HP Sales 1100.00 0.00 1000.00 0.00 0.00 0.00 0.00 0.00 0.00",
        "Net Move: 1100.00",
        "07/12/2026 A1 ADAMS A 0 LB1 0.00 40.00",
        "Head Office Totals for Lay Bye 0.00 40.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00",
        "Net Move: -40.00",
        "Grand Totals 1600.00 770.25 1680.00 0.00 0.00 0.00 0.00 0.00 0.00",
        "Net Move: 829.75",
    };
    // The list and the correction on the local store and on the data server (a copy of the
    // book made before either ran): the cash sale is listed without the interest the run
    // itself took off, as of the moment after the correction.
    const auto listsAfterTheCorrection = [&](store::Database& where, const char* store) {
        NullProgress progress;
        auto run = runAuditTrail(where, session, progress);
        ASSERT_TRUE(run.pages) << store;
        EXPECT_TRUE(run.failures.empty()) << store;
        std::vector<std::string> body;
        bool in = false;
        for (const auto& l : lines(*run.pages)) {
            if (l.rfind("Report Date/Time:", 0) == 0)
                in = false;
            else if (in)
                body.push_back(l);
            else if (l == "Insurance")
                in = true;  // the second line of the column captions
        }
        EXPECT_EQ(body, expected) << store;

        store::File<rec::LOANS> loans(where);
        loans.clear();
        loans.rec.CLIENT_ID = "C9";
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT)) << store;
        EXPECT_EQ(loans.rec.INTEREST_AMOUNT, 0) << store;
        EXPECT_EQ(loans.rec.PURCHASE, 500) << store;  // nothing else of the row changed
    };
    store::testing::ServerCopy copy;
    store::Database* server =
        store::testing::TestServer::get().available() ? copy.copyOf(*db, root / "server") : nullptr;
    listsAfterTheCorrection(*db, "local store");
    if (server) listsAfterTheCorrection(*server, "data server");
}

// On the data server the trail prints the same pages, and its round trips grow with the rows it
// reads, not with the clients: the loans and ledger rows of many clients come in one statement
// (a list of every branch reads the period's ledger rows by date, in whole pages), and so do the
// loans of the cash-sale clients its correction looks at first.
TEST_F(AuditTrailTest, OnTheServerRoundTripsGrowWithTheRowsReadNotWithTheClients) {
    if (!store::testing::TestServer::get().available()) GTEST_SKIP() << store::testing::TestServer::get().reason();
    // Every eighth client is a cash sale (with no interest to correct).
    constexpr int kCashSaleEvery = 8;
    // Rows the trail reads per eight clients: each client, its loan and the loan's two rows of
    // the period, and the correction's look at a cash-sale client and its loan.
    constexpr std::int64_t kRowsPerEight = kCashSaleEvery * (1 + 1 + 2) + 2;
    session.START_DATE = d26(11, 17);
    session.END_DATE = d26(12, 16);
    int added = 0;
    const auto addClients = [&](int clients) {
        store::Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int i = added; i < added + clients; ++i) {
            // Numbered against the names' order, so that each client's rows lie apart.
            const std::string id = "001" + std::to_string(9000000 - i * 7);
            addClient(id, "001", i % kCashSaleEvery == 0 ? std::string("CASH SALE") : "SURNAME" + std::to_string(100000 + i),
                      "S");
            auto l = loan(id.c_str(), 1);
            l.LOAN_DATE = d26(10, 1);
            addLoan(l);
            addRow(id, 1, "Payment", "", d26(12, 1), 0, 10 + i, ("R" + std::to_string(i)).c_str());
            addRow(id, 1, "Payment", "", d26(12, 2), 0, 20 + i, ("Q" + std::to_string(i)).c_str());
        }
        ASSERT_TRUE(frame.commit());
        added += clients;
    };
    // The branch's list and the list of every branch (the period's ledger rows read by date),
    // one after the other: both read the same rows.
    const auto trips = store::testing::roundTripsAtTwoSizes(*db, root, addClients, [&](store::Database& where) {
        std::vector<std::string> printed;
        for (const char* branch : {"001", ""}) {
            session.BRANCH = branch;
            NullProgress progress;
            auto run = runAuditTrail(where, session, progress);
            EXPECT_TRUE(run.pages) << "branch '" << branch << "'";
            if (run.pages)
                for (auto& l : lines(*run.pages)) printed.push_back(std::move(l));
        }
        return printed;
    });
    RecordProperty("waits_at_40", static_cast<int>(trips.at40));
    RecordProperty("waits_at_400", static_cast<int>(trips.at400));
    EXPECT_GT(trips.linesAt400, trips.linesAt40);
    EXPECT_LE(trips.at400 - trips.at40, 2 * (360 * kRowsPerEight / kCashSaleEvery / 200))
        << "40 clients: " << trips.at40 << " waits, 400 clients: " << trips.at400;
}

// The cash-sale clients' loans lose their interest in the branches the run covers only; a
// client of another surname, a deleted loan and a client of a branch not run keep theirs.
TEST_F(AuditTrailTest, CashSaleCorrectionCoversTheRunsBranches) {
    addClient("C1", "001", "CASH SALE", "");
    addClient("C2", "002", "CASH SALE", "");
    addClient("C3", "001", "CASH SALES", "");
    addClient("C4", "001", "CASH SALE", "B");
    struct Case {
        const char* client;
        int loanNo;
        const char* status;
    };
    const std::vector<Case> loans = {{"C1", 1, ""}, {"C1", 2, "DEL"}, {"C2", 1, ""}, {"C3", 1, ""}, {"C4", 3, ""}};
    for (const auto& c : loans) {
        auto l = loan(c.client, c.loanNo);
        l.STATUS = c.status;
        l.INTEREST_AMOUNT = 50;
        l.PURCHASE = 500;
        addLoan(l);
    }
    auto interests = [&] {
        std::vector<double> out;
        store::File<rec::LOANS> f(*db);
        for (const auto& c : loans) {
            f.clear();
            f.rec.CLIENT_ID = c.client;
            f.rec.LOAN_NO = static_cast<std::int16_t>(c.loanNo);
            f.rec.LOAN_TYPE = "Short Term";
            EXPECT_TRUE(f.get(rec::LOANS::Key::BY_CLIENT));
            EXPECT_EQ(f.rec.PURCHASE, 500);
            out.push_back(f.rec.INTEREST_AMOUNT);
        }
        return out;
    };
    NullProgress progress;
    PeriodRun run;
    zeroCashSaleInterest(*db, "001", progress, run);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(interests(), (std::vector<double>{0, 50, 50, 50, 0}));
    zeroCashSaleInterest(*db, "", progress, run);
    EXPECT_EQ(interests(), (std::vector<double>{0, 50, 0, 50, 0}));
}

// The entries come in the order the list is built in: per client the lay-bye pass over all of
// the client's rows from loan 0 on, then each loan in key order with its cash sale first and
// its own rows by date; a lay-bye row kept on a loan is listed by the lay-bye pass only. A
// branch's list reads each client's rows by the client key, a list of every branch reads the
// period's rows by date: both give each client's rows in the client key's order, the rows of
// one key value in the order they were added, and neither takes a row before loan 0's range.
TEST_F(AuditTrailTest, EntriesComeClientByClientLayByesFirstThenEachLoansOwnRows) {
    addClient("B2", "001", "BOTHA", "B");
    addClient("A1", "001", "ADAMS", "A");
    addClient("C3", "002", "CLOETE", "C");
    auto first = loan("A1", 1);
    first.LOAN_DATE = d26(12, 1);
    first.INTEREST_AMOUNT = 100;
    addLoan(first);
    auto second = loan("A1", 2);  // no interest: a cash sale of its own
    second.LOAN_DATE = d26(12, 2);
    second.PURCHASE = 300;
    second.INVNO = "INV2";
    addLoan(second);
    auto other = loan("B2", 1);
    other.LOAN_DATE = d26(12, 3);
    other.INTEREST_AMOUNT = 50;
    addLoan(other);
    auto elsewhere = loan("C3", 1);
    elsewhere.INTEREST_AMOUNT = 70;
    addLoan(elsewhere);
    addRow("A1", 2, "Payment", "", d26(12, 9), 0, 30, "R21");
    addRow("A1", 1, "Payment", "", d26(12, 8), 0, 20, "R12");
    addRow("A1", 1, "Loan", "", d26(12, 1), 900, 0, "L11");
    addRow("A1", 0, "LayBye", "", d26(12, 7), 0, 40, "LB0");
    addRow("A1", 1, "LayBye", "", d26(12, 6), 0, 15, "LB1");
    addRow("A1", 2, "Sales", "DIS", d26(12, 4), 0, 5, "D21");
    addRow("B2", 1, "Payment", "", d26(12, 5), 0, 10, "R31");
    addRow("C3", 1, "Payment", "", d26(12, 3), 0, 11, "R41");
    addRow("B2", 0, "Deposit", "", d26(12, 5), 0, 60, "DP0");
    addRow("A1", 1, "Payment", "", d26(12, 8), 0, 21, "R12B");               // the same key as R12, added after it
    addRow("A1", 1, "Payment", "", d26(10, 1), 0, 99, "OLD");                // before the period
    addRow("A1", 1, "Payment", "", d26(11, 16), 0, 98, "EVE");               // the day before it
    addRow("A1", 1, "Payment", "", d26(11, 17), 0, 1, "FIRST");              // its first day
    addRow("A1", 1, "Payment", "", d26(12, 16), 0, 2, "LAST");               // its last day
    addRow("A1", 1, "Payment", "", d26(12, 17), 0, 97, "AFTER");             // the day after it
    addRow("A1", 0, "LayBye", "", d26(12, 2), 0, 8, "LT0", 0, "Long Term");  // before loan 0's range
    addRow("A1", -1, "LayBye", "", d26(12, 2), 0, 9, "NEG");                 // a loan number below 0
    addRow("C3", 0, "LayBye", "", d26(12, 3), 0, 12, "LB4");

    const std::vector<std::string> branch001 = {
        "A1 Lay Bye LB0",       "A1 Lay Bye LB1",  // key order: loan 0's row, then loan 1's
        "A1 HP Receipts FIRST", "A1 HP Sales L11",    "A1 HP Receipts R12",    "A1 HP Receipts R12B",
        "A1 HP Receipts LAST",  "A1 Cash Sales INV2", "A1 Sales Discount D21", "A1 Cash Receipts R21",
        "B2 Deposit DP0",       "B2 HP Receipts R31",
    };
    std::vector<std::string> everyBranch = branch001;
    everyBranch.insert(everyBranch.end(), {"C3 Lay Bye LB4", "C3 HP Receipts R41"});
    for (const auto& [branch, expected] :
         {std::pair{std::string("001"), branch001}, std::pair{std::string(), everyBranch}}) {
        NullProgress progress;
        PeriodRun run;
        std::vector<std::string> order;
        readPeriodTransactions(*db, PeriodVariant::AuditTrail, branch, d26(11, 17), d26(12, 16), progress, run,
                               [&](PeriodEntry&& e) { order.push_back(e.clientId + " " + e.type + " " + e.docNo); });
        EXPECT_EQ(order, expected) << "branch '" << branch << "'";
        EXPECT_FALSE(run.cancelled);
        EXPECT_FALSE(run.readFailure.failed());
    }
}

}  // namespace
}  // namespace tova::reports::testing
