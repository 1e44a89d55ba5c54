// The management report: a hand-built branch whose figures were worked out by hand from its
// rows, the corrections made before anything is read, the page, the cancel, and the
// reconciliation with the interest + insurance report and the audit trail on a generated book.
#include "reports/management_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "accounts/loan_account.h"
#include "debtors_fixture.h"
#include "dictionary/money.h"
#include "reports/abc_list.h"
#include "reports/interest_insurance.h"
#include "reports/period_transactions.h"

namespace tova::reports::testing {
namespace {

// Builds small books in the database row by row, runs the management report over them and compares
// its figures, in whole cents, with hand-worked, reconciled or pinned values. A test fills
// clients, loans, transactions, charges and instalments first, because the report reads only what
// is stored. It then either calls correctManagementData followed by computeManagementFigures, or
// calls runManagementReport, which does both and prints the page. The period and branch come from
// the fixture's session or are passed straight in. The running number in stamps ties the
// transaction rows together, since it numbers them in the order they were added.
struct Tx {
    const char* type;
    const char* status;
    DayNumber date;
    // The rows are written as brace lists, so these fields are filled by position and must keep
    // this order. For example {"Payment", "BAD", date, 0, 300, 40, 10, 50, 5, 2, 0, 1} is a credit
    // of 300 with fees of 40 and 10, finance 50, insurance 5, optional insurance 2, no VAT and
    // hidden set. Fields left off the end stay zero.
    double debit = 0, credit = 0;
    double initFee = 0, handFee = 0, finance = 0, insurance = 0, optIns = 0, vat = 0;
    int hidden = 0;
};

class ManagementTest : public DebtorsBookTest {
protected:
    // Stores one transaction of a "Short Term" loan; loan number 0 is used for client rows that
    // belong to no loan, such as lay-byes. A failed add ends this helper alone, so the calling
    // test carries on with the failure recorded.
    void addRow(const std::string& client, int loanNo, const Tx& t) {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = client;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        tra.rec.LOAN_TYPE = "Short Term";
        tra.rec.TYPE = t.type;
        tra.rec.STATUS = t.status;
        tra.rec.ZDATE = t.date;
        tra.rec.DEBIT = t.debit;
        tra.rec.CREDIT = t.credit;
        tra.rec.INIT_FEE = t.initFee;
        tra.rec.HAND_FEE = t.handFee;
        tra.rec.FINANCE = t.finance;
        tra.rec.INSURANCE = t.insurance;
        tra.rec.OPT_INS = t.optIns;
        tra.rec.VAT_AMOUNT = t.vat;
        tra.rec.HIDDEN = static_cast<std::uint8_t>(t.hidden);
        // One number serves both fields: it goes up for the receipt and is reused for the unique
        // stamp. The latest row can therefore be found again as "T" plus the current stamps, which
        // the pinned book relies on to change a row just added.
        tra.rec.RECEIPT_NO = "D" + std::to_string(++stamps);
        tra.rec.ZUNIQUE = "T" + std::to_string(stamps);
        ASSERT_TRUE(tra.add());
    }
    // Stores one schedule line, the amount due and what was received against it. The loan type is
    // fixed, so an instalment added for a "Long Term" loan does not carry that loan's type, and
    // the pinned figures rest on this.
    void addInstalment(const std::string& client, int loanNo, DayNumber date, double amount, double received) {
        store::File<rec::SCHEDULE> schedule(*db);
        schedule.clear();
        schedule.rec.CLIENT_ID = client;
        schedule.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        schedule.rec.LOAN_TYPE = "Short Term";
        schedule.rec.ZDATE = date;
        schedule.rec.AMOUNT = amount;
        schedule.rec.RECEIVED = received;
        ASSERT_TRUE(schedule.add());
    }
    // Adds a client through the fixture and then rewrites the first name, so that a client can be
    // a cash sale by first name while the surname says something else.
    void addClientNamed(const std::string& id, const std::string& branch, const std::string& surname,
                        const std::string& firstName) {
        addClient(id, branch, surname, "A");
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        // The stored row is read back before it is changed, so that the put keeps the fields
        // addClient wrote instead of replacing them with cleared ones.
        ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
        clients.rec.FIRSTNAME = firstName;
        ASSERT_TRUE(clients.put());
    }
    // Reads a loan back from the file, so a test sees what the corrections stored and not its own
    // copy. It finds "Short Term" loans alone. EXPECT is used because an ASSERT cannot return from
    // a function that gives back a value.
    rec::LOANS storedLoan(const std::string& client, int loanNo) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = client;
        loans.rec.LOAN_NO = static_cast<std::int16_t>(loanNo);
        loans.rec.LOAN_TYPE = "Short Term";
        EXPECT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        return loans.rec;
    }
    // Counts a client's stored charges of one type over all loans by walking the whole file, so a
    // deleted charge shows as a lower count.
    int chargesOf(const std::string& client, const char* type) {
        store::File<rec::CSTAT> cstat(*db);
        int n = 0;
        EXPECT_TRUE(cstat.setFileOrder());
        while (cstat.next())
            if (cstat.rec.CLIENT_ID == client && cstat.rec.TYPE == type) ++n;
        return n;
    }

    // The hand-built branch "001" (and a client of "002" that must count nowhere); the
    // period is 17/11/2026 to 14/12/2026, the run on 14/12/2026 at VAT 15.
    void buildBranch() {
        // A live hire-purchase sale in the period with every fee, receipt and charge kind.
        addClient("A1", "001", "ADAMS", "A");
        // This loan comes to 5000 + 500 + 100 + 90 = 5690 before charges and receipts. The deposit
        // of 750 is already out of the 5000 granted, so it must not be taken off the balance a
        // second time.
        auto a = loan("A1", 1);
        a.LOAN_DATE = d26(12, 2);
        a.INTEREST_AMOUNT = 300;
        a.PURCHASE = 5750;
        a.DEPOSIT = 750;
        a.LOAN_GRANTED = 5000;
        a.INIT_FEE = 500;
        a.HAND_FEE = 100;
        a.VAT = 90;
        a.AMOUNT_REPAID = 1000;
        a.INTCALC = 60;
        a.INSCALC = 20;  // the stray charge below
        a.OPTINSCALC = 15;
        addLoan(a);
        addRow("A1", 1, {"Deposit", "", d26(12, 2), 0, 750});
        addRow("A1", 1, {"Loan", "", d26(12, 2), 5000, 0, 500, 100, 300, 40});
        addRow("A1", 1, {"Payment", "", d26(12, 10), 0, 1000, 0, 0, 100, 10});
        // The discount counts through its finance column: DIS_DEB1 is 10.00, not the credit of
        // 57.50. The 10 also enters INT_TOT and the queries total SUB5, which is 50 + 10 = 60.
        addRow("A1", 1, {"Sales", "DIS", d26(12, 12), 0, 57.50, 0, 0, 10});
        addRow("A1", 1, {"Sales", "CV", d26(12, 13), 0, 115, 0, 0, 0, 0, 0, 15});
        addCharge("A1", 1, "Int", d26(12, 5), 60);
        addCharge("A1", 1, "Insure", d26(12, 5), 20);  // not on a 16th: deleted first
        addCharge("A1", 1, "Opt Ins", d26(12, 10), 15);
        addInstalment("A1", 1, d26(12, 5), 800, 0);
        addInstalment("A1", 1, dayNumber(2027, 1, 5), 800, 0);  // not yet due
        // A deleted sale of the period: nothing of it counts.
        auto gone = loan("A1", 2);
        gone.STATUS = "DEL";
        gone.LOAN_DATE = d26(12, 5);
        gone.PURCHASE = 999;
        addLoan(gone);
        // The receipt of 99 falls inside the period, so it would raise INST_CRED1 from 1050 to
        // 1149 if rows of deleted loans were counted.
        addRow("A1", 2, {"Payment", "", d26(12, 6), 0, 99});

        // Cash-sale clients whose loans carry interest: zeroed before anything reads them.
        addClient("C9", "001", "CASH SALE", "");
        auto c = loan("C9", 1);
        c.LOAN_DATE = d26(12, 3);
        c.INTEREST_AMOUNT = 50;
        c.PURCHASE = 500;
        // The discount makes the cash sale 500 - 20 = 480, the same as the receipt below, so the
        // sale and CASH_CRED1 agree for this client.
        c.DISCOUNT = 20;
        c.AMOUNT_REPAID = 480;
        addLoan(c);
        addRow("C9", 1, {"Payment", "", d26(12, 3), 0, 480});
        addClientNamed("F1", "001", "FRED", "CASH SALE");
        auto fl = loan("F1", 1);
        fl.LOAN_DATE = d26(12, 4);
        fl.INTEREST_AMOUNT = 30;
        fl.PURCHASE = 200;
        fl.AMOUNT_REPAID = 200;
        addLoan(fl);
        addRow("F1", 1, {"Payment", "", d26(12, 4), 0, 200});

        // A bad debt written off with its "Admin" row.
        addClient("W1", "001", "WHITE", "W");
        auto wl = loan("W1", 1);
        wl.LOAN_DATE = d26(10, 1);
        wl.STATUS = "BAD";
        wl.INTEREST_AMOUNT = 100;
        wl.PURCHASE = 1000;
        addLoan(wl);
        // The two fees take VAT and the other parts do not: 40 and 10 become 46.00 and 11.50, and
        // with 50, 5 and 2 the bad debt is 114.50. The credit of 300 plays no part in that sum.
        addRow("W1", 1, {"Payment", "BAD", d26(12, 8), 0, 300, 40, 10, 50, 5, 2, 0, 1});
        addRow("W1", 1, {"Admin", "", d26(12, 8)});

        // A write-off without its "Admin" row (counts nowhere), then an instalment.
        addClient("X1", "001", "XAVIER", "X");
        auto xl = loan("X1", 1);
        xl.LOAN_DATE = d26(9, 1);
        xl.INTEREST_AMOUNT = 100;
        xl.PURCHASE = 1000;
        xl.LOAN_GRANTED = 1000;
        xl.AMOUNT_REPAID = 50;
        xl.INSCALC = 12;
        addLoan(xl);
        // The next row of this loan is a payment and not an "Admin" row, so XOFF stays 0. Its
        // finance of 20 still enters INT_TOT, which adds up the rows whether or not a write-off is
        // recognised.
        addRow("X1", 1, {"Payment", "XOF", d26(12, 9), 0, 100, 0, 0, 20, 0, 0, 0, 1});
        addRow("X1", 1, {"Payment", "", d26(12, 12), 0, 50});
        addCharge("X1", 1, "Insure", d26(11, 16), 12);  // on a 16th: stays
        addInstalment("X1", 1, d26(10, 1), 300, 0);
        addInstalment("X1", 1, d26(11, 1), 300, 0);
        // The part payment leaves 300 - 50 = 250 of this instalment, so with the two unpaid ones
        // the loan is 850 in arrears.
        addInstalment("X1", 1, d26(12, 1), 300, 50);

        // Lay-byes: one before the period, one in it, one refunded.
        addClient("L1", "001", "LAYBYE", "L");
        addRow("L1", 0, {"LayBye", "", d26(11, 10), 0, 80});
        addRow("L1", 0, {"LayBye", "", d26(12, 6), 0, 120});
        // The refund status keeps these 30 out of LAY_CRED1, which is 120, but the row still
        // lowers the closing balance: 80 + 120 + 30 = 230.
        addRow("L1", 0, {"LayBye", "CV", d26(12, 7), 0, 30});

        // A loan from before the cut-over with a charge since: its whole balance is in arrears.
        addClient("P1", "001", "PETERS", "P");
        auto pl = loan("P1", 1);
        pl.LOAN_DATE = dayNumber(2008, 1, 1);
        pl.INTEREST_AMOUNT = 100;
        pl.PURCHASE = 400;
        pl.LOAN_GRANTED = 400;
        pl.AMOUNT_REPAID = 100;
        // The opening interest is held on the loan itself, and the 30 charge added below repeats
        // it. The balance is 400 + 30 - 100 + 5 = 335; taking the opening row as well would make
        // it 365.
        pl.INT1602 = 30;
        pl.INTCALC = 5;
        addLoan(pl);
        addRow("P1", 1, {"Payment", "", dayNumber(2008, 2, 1), 0, 100});
        addCharge("P1", 1, "Int", dayNumber(2009, 2, 16), 30);  // the opening row: never counted
        addCharge("P1", 1, "Int", dayNumber(2009, 3, 16), 5);

        // Another branch's client.
        addClient("S1", "002", "SMITH", "S");
        auto sl = loan("S1", 1);
        sl.LOAN_DATE = d26(12, 1);
        sl.INTEREST_AMOUNT = 10;
        sl.PURCHASE = 777;
        addLoan(sl);
        // The rows of this branch fall inside the period on purpose, so a missing branch test
        // anywhere would show in the sales, fee, receipt or charge totals.
        addRow("S1", 1, {"Loan", "", d26(12, 1), 777, 0, 100, 10, 10});
        addRow("S1", 1, {"Payment", "", d26(12, 2), 0, 77});
        addCharge("S1", 1, "Int", d26(12, 5), 7);

        // The period opens the day after the 16th of November, so X1's charge of that day belongs
        // to the opening balance and not to the month's insurance.
        session.START_DATE = d26(11, 17);
        session.END_DATE = d26(12, 14);
        session.BRANCH = "001";
    }
};

// Checks the figures against the rows of buildBranch, then reads the loans and charges back to see
// what the corrections changed and what they left alone.
TEST_F(ManagementTest, HandWorkedBranchToTheCent) {
    buildBranch();
    NullProgress progress;
    std::vector<std::string> failures;
    // The corrections must come first: the cash figures expect C9 and F1 without interest, and
    // INS_MTH expects A1's stray charge to be gone.
    ASSERT_TRUE(correctManagementData(*db, "001", session.END_DATE, progress, failures));
    EXPECT_TRUE(failures.empty());
    store::Status error;
    auto f = computeManagementFigures(*db, "001", session.START_DATE, session.END_DATE, d26(12, 14), 15, progress,
                                      error);
    ASSERT_TRUE(f) << error.text;

    // Amounts are in cents. In the sales and charge lines the first figure includes VAT and the
    // second is without it, for example 5750.00 / 1.15 = 5000.00. SALES_DEB2 is worked from the
    // total, 6420.50 / 1.15 = 5583.04, and not by adding up the rounded net lines above it, which
    // would give another amount.
    struct Figure {
        const char* name;
        Cents value;
        // VAT_DEB2 is what remains of SUB11 after the rounded net figures: 5583.04 + 460.00 +
        // 90.00 + 0.00 - 4.35 + 11.30 = 6139.99, and 7061.00 - 6139.99 = 921.01. Working it from
        // the total in one step would give 921.00, so the order of rounding matters to the cent.
        Cents expected;
    } figures[] = {
        {"OPEN_BAL", f->OPEN_BAL, 126700},    // X1 1000 + 12, P1 400 + 30 - 100 + 5, lay-bye -80
        {"CLOS_BAL", f->CLOS_BAL, 583200},    // A1 5690 - 1000 + 60 + 15, X1 962, P1 335, lay-byes -230
        {"ARREARS", f->ARREARS, 198500},      // A1 800, X1 850, P1 its whole balance 335
        {"SELL_DEB1", f->SELL_DEB1, 575000},
        {"SELL_DEB2", f->SELL_DEB2, 500000},
        {"CAS_DEB1", f->CAS_DEB1, 68000},     // 500 - 20 + 200
        {"CAS_DEB2", f->CAS_DEB2, 60869},     // 434.78 + 173.91
        {"OTH_DEB1", f->OTH_DEB1, 11500},
        {"OTH_DEB2", f->OTH_DEB2, 10000},
        {"BAD_INIT", f->BAD.INIT, 4600},      // 40 + 6.00 VAT
        {"BAD_HAND", f->BAD.HAND, 1150},
        {"BAD_INT", f->BAD.INT, 5000},
        {"BAD_INS", f->BAD.INS, 500},
        {"BAD_OPT", f->BAD.OPT, 200},
        {"BAD_DEB1", f->BAD.DEB1, 11450},
        {"BAD_DEB2", f->BAD.DEB2, 9957},
        {"XOFF_DEB1", f->XOFF.DEB1, 0},       // no "Admin" row after it
        {"DIS_DEB1", f->DIS.DEB1, 1000},
        {"DIS_DEB2", f->DIS.DEB2, 870},
        {"SUB3", f->SUB3, 4600},
        {"SUB4", f->SUB4, 1150},
        {"SUB5", f->SUB5, 6000},
        {"SUB6", f->SUB6, 500},
        {"SUB7", f->SUB7, 200},
        {"SUB9", f->SUB9, 12450},
        {"INIT_TOT", f->INIT_TOT, 57500},
        {"HAND_TOT", f->HAND_TOT, 11500},
        {"INIT_DEB1", f->INIT_DEB1, 52900},
        {"INIT_DEB2", f->INIT_DEB2, 46000},
        {"HAND_DEB1", f->HAND_DEB1, 10350},
        {"HAND_DEB2", f->HAND_DEB2, 9000},
        {"INT_DEB1", f->INT_DEB1, 0},         // 60 posted less 60 of queries
        {"INS_DEB1", f->INS_DEB1, -500},    // nothing posted in the period less 5 of queries
        {"INS_DEB2", f->INS_DEB2, -435},
        {"OPT_DEB1", f->OPT_DEB1, 1300},
        {"OPT_DEB2", f->OPT_DEB2, 1130},
        {"SALES_DEB1", f->SALES_DEB1, 642050},
        {"SALES_DEB2", f->SALES_DEB2, 558304},
        {"SUB11", f->SUB11, 706100},
        {"VAT_DEB2", f->VAT_DEB2, 92101},
        {"DEP_CRED1", f->DEP_CRED1, 75000},
        {"LAY_CRED1", f->LAY_CRED1, 12000},
        {"INST_CRED1", f->INST_CRED1, 105000},
        {"CASH_CRED1", f->CASH_CRED1, 68000},  // both cash-sale clients' loans lost their interest
        {"SUB12", f->SUB12, 272450},
        {"INT_TOT", f->INT_TOT, 48000},       // 300 + 100 + 10 + 50 + 20
        {"INS_TOT", f->INS_TOT, 5500},
        {"OPT_TOT", f->OPT_TOT, 200},
        {"INT_MTH", f->INT_MTH, 6000},
        {"INS_MTH", f->INS_MTH, 0},           // the stray charge is gone; the 16th's is before the period
        {"OPT_MTH", f->OPT_MTH, 1500},
    };
    // EXPECT lets the loop run on after a mismatch, so one run names all the figures that moved,
    // which helps because one changed row usually shifts several totals.
    for (const auto& fig : figures) EXPECT_EQ(fig.value, fig.expected) << fig.name;
    // Arrears over closing debtors, 1985.00 / 5832.00, is about 34.04 percent. It is a floating
    // value, so it is compared within a tolerance and kept out of the cents table.
    EXPECT_NEAR(f->ARR_PERC, 1985.0 / 5832.0 * 100, 1e-9);
    EXPECT_EQ(f->ADDRESS, "BRANCH   001  Head Office");

    // The corrections: interest of both cash-sale clients' loans, the stray charge and the
    // insurance it had added; the 16th's charge and every other field stay.
    EXPECT_EQ(storedLoan("C9", 1).INTEREST_AMOUNT, 0);
    EXPECT_EQ(storedLoan("C9", 1).PURCHASE, 500);
    EXPECT_EQ(storedLoan("F1", 1).INTEREST_AMOUNT, 0);
    EXPECT_EQ(storedLoan("A1", 1).INTEREST_AMOUNT, 300);
    // The loan was stored with 20 here, matching the stray charge. Removing the charge has to
    // bring the total down with it, or the loan would still owe insurance that no row explains.
    EXPECT_EQ(storedLoan("A1", 1).INSCALC, 0);
    EXPECT_EQ(storedLoan("A1", 1).OPTINSCALC, 15);
    EXPECT_EQ(chargesOf("A1", "Insure"), 0);
    EXPECT_EQ(chargesOf("X1", "Insure"), 1);
    EXPECT_EQ(storedLoan("X1", 1).INSCALC, 12);
}

// A book of three loans, each with a monthly fee of 332.00 (VAT 49.80): the debtors at both
// dates are the loan account's balances as at the date, so the report agrees with the balance
// every other reader shows (13,924.90 at the end).
TEST_F(ManagementTest, DebtorsAreTheLoanAccountsBalancesAsAtTheDate) {
    // The varying parts of the three loans; the rate, interest, monthly fee and write-off amount
    // are the same for all of them and are set in the loop.
    struct Book {
        const char* client;
        DayNumber date;
        double purchase, deposit, initFee, handFee;
    };
    const Book book[] = {{"0010000001", d26(9, 2), 5750, 750, 500, 100},
                         {"0010000002", d26(10, 1), 4000, 0, 400, 100},
                         {"0010000003", d26(11, 1), 3000, 0, 300, 0}};
    for (const auto& b : book) {
        addClient(b.client, "001", "BOOK", "B");
        auto l = loan(b.client, 1);
        l.LOAN_DATE = b.date;
        l.INTEREST_RATE = 36.5;
        l.INTEREST_AMOUNT = 300;
        l.PURCHASE = b.purchase;
        l.DEPOSIT = b.deposit;
        // The deposit is taken out here, so the "Deposit" row added later for the first loan must
        // not lower its balance again.
        l.LOAN_GRANTED = b.purchase - b.deposit;
        l.INIT_FEE = b.initFee;
        l.HAND_FEE = b.handFee;
        l.MTH_FEE = 332;
        // The VAT covers the full monthly fee from the start, while the fee itself reaches the
        // balance through its charges. For the first loan it is (500 + 100 + 332) * 0.15 = 139.80,
        // which gives 5739.80 before any charge. The write-off amount of 3 does not enter the
        // balance.
        l.VAT = roundCents((b.initFee + b.handFee + 332) * 15 / 100);
        l.WRITEOFF_AMOUNT = 3;
        addLoan(l);
    }
    addRow("0010000001", 1, {"Deposit", "", d26(9, 2), 0, 750});
    addCharge("0010000001", 1, "Int", d26(10, 16), 60);
    addCharge("0010000001", 1, "Mth Fee", d26(10, 16), 110.67);
    addCharge("0010000001", 1, "Insure", d26(10, 16), 20);
    addRow("0010000001", 1, {"Payment", "", d26(10, 20), 0, 200});
    addCharge("0010000002", 1, "Int", d26(11, 16), 45.50);
    addCharge("0010000002", 1, "Mth Fee", d26(11, 16), 110.67);
    addRow("0010000002", 1, {"Payment", "", d26(11, 20), 0, 122.01});
    addCharge("0010000003", 1, "Int", d26(11, 16), 30);
    addCharge("0010000003", 1, "Mth Fee", d26(11, 16), 110.67);
    // This runs after the last row is in, because the loans were stored before their charges and
    // payments existed.
    for (const auto& b : book) storedLoanRetotalled(b.client);

    NullProgress progress;
    store::Status error;
    // No corrections are run here; the one "Insure" charge is dated on a 16th and no client is a
    // cash sale.
    auto f = computeManagementFigures(*db, "001", d26(11, 17), d26(12, 14), d26(12, 14), 15, progress, error);
    ASSERT_TRUE(f) << error.text;
    // The three loans stand at 5730.47, 4780.97 and 3535.47 on 17/11, together 14046.91. The
    // payment of 122.01 comes three days later, so it lowers the closing figure alone, to
    // 13924.90.
    EXPECT_EQ(f->OPEN_BAL, 1404691);  // every row but the 20/11 payment of 122.01
    EXPECT_EQ(f->CLOS_BAL, 1392490);

    // The same total is reached by a second route, adding the balance the loan account gives for
    // each stored loan, so a change in either calculation breaks the agreement.
    Cents balances = 0;
    for (const auto& b : book) {
        accounts::LoanFigures figures;
        ASSERT_TRUE(accounts::currentFigures(*db, storedLoan(b.client, 1), figures));
        balances += figures.balance;
    }
    EXPECT_EQ(balances, f->CLOS_BAL);
    // The figures above took their dates and branch as arguments, but the ABC list reads them from
    // the session, so both must be set before it runs.
    session.END_DATE = d26(12, 14);
    session.BRANCH = "001";
    EXPECT_EQ(runAbcList(*db, session, progress, {}).grand.balance, f->CLOS_BAL);
}

// Runs the whole report on the hand-worked branch and looks for the printed lines. The loans are
// not corrected beforehand, so these amounts also depend on the report making the corrections
// itself.
TEST_F(ManagementTest, PagePrintsTheFiguresInTheirCells) {
    buildBranch();
    NullProgress progress;
    auto run = runManagementReport(*db, session, progress);
    ASSERT_TRUE(run.pages);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_TRUE(run.readError.empty());
    EXPECT_EQ(session.VAT_RATE, 15);
    ASSERT_EQ(run.pages->size(), 1u);
    const auto all = lines(*run.pages);
    const char* expected[] = {
        "MANAGEMENT REPORT",
        "Period 17/11/2026 to 14/12/2026",
        "BRANCH   001  Head Office",
        "TOTAL DEBTORS @ 17/11/2026 R1267.00 ARREARS",
        "DEBITS R7061.00",
        "CREDITS R2724.50",
        "TOTAL DEBTORS @ 14/12/2026 R5832.00 R0.00 R1985.00 34.04%",
        "SALES R6420.50 R5583.04",
        "INITIATION FEE R529.00 R460.00",
        "FINANCE CHARGES R0.00 R0.00",
        "INSURANCE - LIFE R-5.00 R-4.35",
        "VAT R0.00 R921.01",
        "QUERIES R124.50 R0.00 R0.00",
        "RECEIPTS DEPOSITS R750.00",
        "LAY BYES R120.00",
        "TOTAL R7061.00 R2724.50",
        "SALES SELLING PRICE R5750.00 R5000.00",
        "CASH SALES R680.00 R608.69",
        "BAD DEBT R114.50 R99.57",
        "CPI CLAIM R0.00 R0.00",
        "CREDIT VOUCHER R115.00 R100.00",
        "TOTAL R6420.50 R5583.04",
        "QUERIES INIT FEE HAND FEE F CHARGES INS - LIFE INS - OPT",
        "BAD DEBT R46.00 R11.50 R50.00 R5.00 R2.00",
        "SALES DISCOUNT R0.00 R0.00 R10.00 R0.00 R0.00",
        "OTHER R0.00 R0.00 R0.00 R0.00 R0.00",
        "TOTAL R46.00 R11.50 R60.00 R5.00 R2.00",
        "INFORMATION",
        "INITIATION FEE INVOICE TOTAL R575.00",
        "QUERIES R46.00",
        "FINANCE CHARGES INVOICE TOTAL R480.00",
        "MONTHLY TOTAL R60.00",
        "INSURANCE - LIFE INVOICE TOTAL R55.00",
        "MONTHLY TOTAL R0.00",
        "QUERIES R5.00",
    };
    // The search for a line starts where the last one was found, which checks the order as well as
    // the text. Lines that are not listed may stand between them. The listed lines all differ, so
    // starting at the match itself cannot count one printed line twice.
    auto at = all.begin();
    for (const char* line : expected) {
        auto found = std::find(at, all.end(), line);
        EXPECT_NE(found, all.end()) << "missing or out of order: " << line;
        // The position moves only on a match. After a missing line the search goes on from the
        // last good place, so one fault does not make the remaining lines fail too.
        if (found != all.end()) at = found;
    }
}

// A stray life-insurance charge that the loan's insurance total never counted: deleting it
// leaves the totals as the rows that remain give them, not 10.00 below.
TEST_F(ManagementTest, RemovingAStrayChargeLeavesTheTotalsOfTheRowsThatRemain) {
    addClient("N1", "001", "NKOSI", "N");
    auto n = loan("N1", 1);
    n.LOAN_DATE = d26(10, 1);
    n.INTEREST_AMOUNT = 100;
    n.PURCHASE = 1000;
    n.LOAN_GRANTED = 1000;
    // The interest total matches its charge, while the insurance total is left unset although an
    // "Insure" charge follows. Taking the deleted 10.00 off that total would leave -10.00.
    n.INTCALC = 30;
    addLoan(n);
    addCharge("N1", 1, "Int", d26(11, 16), 30);
    // Dated on the 15th, one day off the 16th, which is enough to make the charge a stray one.
    addCharge("N1", 1, "Insure", d26(11, 15), 10);
    NullProgress progress;
    std::vector<std::string> failures;
    ASSERT_TRUE(correctManagementData(*db, "001", d26(12, 14), progress, failures));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(chargesOf("N1", "Insure"), 0);
    const auto stored = storedLoan("N1", 1);
    EXPECT_EQ(cents(stored.INSCALC), 0);
    // The interest charge is on a 16th and of another type, so neither the row nor its total of
    // 30.00 may change.
    EXPECT_EQ(cents(stored.INTCALC), 3000);
}

// Covers two ways of having nothing to report: a branch without any activity, and a branch code
// that clients carry but the branch file does not know.
TEST_F(ManagementTest, EmptyBranchAndUnknownCode) {
    // An empty period prints the whole page with zeros and no percentage of nothing.
    session.START_DATE = d26(12, 1);
    session.END_DATE = d26(12, 14);
    session.BRANCH = "002";
    NullProgress progress;
    auto run = runManagementReport(*db, session, progress);
    ASSERT_TRUE(run.pages);
    auto all = lines(*run.pages);
    // With closing debtors of zero the percentage has no divisor, so the page must show 0.00%
    // instead of the result of a division by zero.
    EXPECT_NE(std::find(all.begin(), all.end(), "TOTAL DEBTORS @ 14/12/2026 R0.00 R0.00 R0.00 0.00%"), all.end());

    // A code no branch row has: no debtors, but the sales of its clients still count.
    addClient("Q1", "009", "QUINN", "Q");
    auto q = loan("Q1", 1);
    q.LOAN_DATE = d26(12, 3);
    q.INTEREST_AMOUNT = 10;
    q.PURCHASE = 115;
    addLoan(q);
    store::Status error;
    auto f = computeManagementFigures(*db, "009", d26(12, 1), d26(12, 14), d26(12, 14), 15, progress, error);
    ASSERT_TRUE(f);
    // The code is printed with nothing after the two blanks, because there is no branch row to
    // take a name from.
    EXPECT_EQ(f->ADDRESS, "BRANCH   009  ");
    EXPECT_EQ(f->CLOS_BAL, 0);
    // The loan was made in the period and carries interest, so it counts as a selling-price sale
    // of 115.00, or 100.00 without VAT, even though the closing debtors are zero.
    EXPECT_EQ(f->SELL_DEB1, 11500);
    EXPECT_EQ(f->SELL_DEB2, 10000);
}

// A progress object that cancels after a set number of steps and keeps the step names it was
// shown. Cancelling depends on calls to step and not on time, so a test stops at the same place on
// each run.
class StopAfterCalls : public Progress {
public:
    // Within the initialiser the parameter hides the member of the same name, so left_ takes the
    // number and the list of names starts empty. With 12, twelve steps pass and the thirteenth
    // brings left_ to -1, which cancels.
    explicit StopAfterCalls(int steps) : left_(steps) {}
    void step(int, std::int64_t) override { --left_; }
    bool cancelled() override { return left_ < 0; }
    // The text is copied into a string, because a view need not stay valid after the call returns.
    void status(std::string_view, std::string_view stepText) override { steps.emplace_back(stepText); }
    std::vector<std::string> steps;

private:
    int left_;
};

// Checks the step names and their order on a full run, then cancels a second run on the same book.
TEST_F(ManagementTest, StepsAreNamedAndACancelGivesNoPageButKeepsTheCorrections) {
    buildBranch();
    // The limit is far above the steps this small book needs, so the first run goes to its end.
    StopAfterCalls whole(1000000);
    ASSERT_TRUE(runManagementReport(*db, session, whole).pages);
    // These texts are compared letter by letter and in order, with "Calulating Queries" shown
    // twice, so renaming, adding or moving a step means changing this list.
    const std::vector<std::string> named = {"Calulating Queries", "Opening Balance", "Closing Balance",
                                            "ABC Routine",        "New Audit Routine", "Interest Routine",
                                            "Calulating Queries", "Audit Routine"};
    EXPECT_EQ(whole.steps, named);

    // Stopped in the middle of the reading: no page; the corrections made first stay.
    auto c = loan("C9", 2);
    c.LOAN_DATE = d26(12, 3);
    // The first run has already zeroed the interest of the other cash-sale loans. A fresh loan
    // with interest is needed to show that the second, cancelled run made its own corrections.
    c.INTEREST_AMOUNT = 9;
    addLoan(c);
    // Twelve steps must carry the run past the corrections but not to its end. The number is tied
    // to the size of the book and to how often the report calls step, so a change in either may
    // need another value here.
    StopAfterCalls early(12);
    auto run = runManagementReport(*db, session, early);
    EXPECT_FALSE(run.pages);
    EXPECT_EQ(storedLoan("C9", 2).INTEREST_AMOUNT, 0);
}

// A generated branch: the report's monthly totals are the interest + insurance report's kind
// totals, its list totals the audit trail's columns, and every total the sum of its lines.
TEST_F(ManagementTest, ReconcilesWithTheOtherReportsOnAGeneratedBranch) {
    // A fixed seed makes the same book on each run. The remainder is used in place of a library
    // distribution because the standard fixes the numbers mt19937 gives but not how distributions
    // turn them into ranges.
    std::mt19937 rng(20261214);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto amount = [&] { return static_cast<double>(pick(100000)) / 100; };
    const char* chargeTypes[] = {"Int", "Insure", "Opt Ins", "Mth Fee", "Funeral Policy"};
    const char* payStatuses[] = {"", "", "", "REC", "BAD", "REP", "SBX", "XOF", "DEL"};
    for (int c = 0; c < 30; ++c) {
        const std::string id = "G" + std::to_string(c);
        addClient(id, "001", c % 7 == 0 ? "CASH SALE" : "CLIENT" + std::to_string(c), "G");
        // Dates run from 17 to 29 November, so these client rows all fall inside the period that
        // starts on the 17th.
        addRow(id, 0, {pick(2) ? "LayBye" : "Deposit", pick(3) ? "" : "CV", d26(11, 17 + pick(13)), 0, amount()});
        const int loanCount = 1 + pick(3);
        for (int l = 1; l <= loanCount; ++l) {
            auto ln = loan(id, l);
            ln.LOAN_DATE = d26(static_cast<unsigned>(10 + pick(3)), static_cast<unsigned>(1 + pick(28)));
            ln.INTEREST_AMOUNT = pick(3) ? amount() : 0;
            ln.PURCHASE = amount();
            ln.STATUS = pick(8) ? "" : "DEL";
            addLoan(ln);
            addRow(id, l, {"Loan", "", ln.LOAN_DATE, ln.PURCHASE, 0, amount(), amount(), amount(), amount()});
            for (int t = 0; t < 4; ++t) {
                const char* status = payStatuses[pick(9)];
                addRow(id, l, {"Payment", status, d26(12, static_cast<unsigned>(1 + pick(14))), 0, amount(), amount(),
                               amount(), amount(), amount(), amount(), 0, pick(6) == 0});
                // About half the payments get an "Admin" row after them, so the write-off statuses
                // occur both with the row that makes them count and without it.
                if (pick(2)) addRow(id, l, {"Admin", "", d26(12, 14)});
            }
            addRow(id, l, {"Sales", pick(2) ? "CV" : "DIS", d26(12, 3), amount(), amount(), amount(), 0, amount()});
            // The three charges take neighbouring places in the list of five, wrapping at the end,
            // so a loan never gets the same type twice. Starting at 4 gives "Funeral Policy",
            // "Int" and "Insure". All are dated on a 16th, so none is removed as a stray one.
            const int first = pick(5);
            for (int k = 0; k < 3; ++k)
                addCharge(id, l, chargeTypes[(first + k) % 5], d26(static_cast<unsigned>(11 + pick(2)), 16), amount());
        }
    }
    session.START_DATE = d26(11, 17);
    // The end date takes in the charges of 16 December, while those of 16 November lie a day
    // before the start. The monthly totals therefore have to tell the two groups apart.
    session.END_DATE = d26(12, 16);
    session.BRANCH = "001";
    NullProgress progress;
    // This run stores the corrections; the later calls read the same corrected book, so the
    // reports are compared on equal data.
    auto run = runManagementReport(*db, session, progress);
    ASSERT_TRUE(run.pages);
    store::Status error;
    auto f = computeManagementFigures(*db, "001", session.START_DATE, session.END_DATE, d26(12, 14), 15, progress,
                                      error);
    ASSERT_TRUE(f);

    // The monthly totals are compared with another report's reading of the same charges, which
    // needs no expected numbers and holds for whatever the generator drew.
    auto charges = chargeKindTotals(collectCharges(*db, "001", session.START_DATE, session.END_DATE, progress).entries);
    EXPECT_EQ(f->INT_MTH, cents(charges.finance));
    EXPECT_EQ(f->INS_MTH, cents(charges.life));
    EXPECT_EQ(f->OPT_MTH, cents(charges.optional));

    PeriodRun audit;
    Cents finance = 0, insurance = 0, optional = 0;
    readPeriodTransactions(*db, PeriodVariant::AuditTrail, "001", session.START_DATE, session.END_DATE, progress,
                           audit, [&](PeriodEntry&& e) {
                               // A row whose debit and credit both come to zero cents is left out
                               // of the three sums, whatever its finance and insurance columns
                               // hold.
                               if (cents(e.credit) == 0 && cents(e.debit) == 0) return;
                               finance += cents(e.finance);
                               insurance += cents(e.insurance);
                               optional += cents(e.optIns);
                           });
    EXPECT_EQ(f->INT_TOT, finance);
    EXPECT_EQ(f->INS_TOT, insurance);
    EXPECT_EQ(f->OPT_TOT, optional);
    // Guards against a book in which the sums agree just because there was nothing to add.
    EXPECT_NE(f->INT_TOT, 0);

    // The same seven kinds are summed by column for SUB3 to SUB7 and by row for the queries total.
    // A kind added to the report must be added here as well, or the totals will no longer agree.
    const QueryKind* kinds[] = {&f->REP, &f->BAD, &f->XOFF, &f->SMA, &f->DIS, &f->CPI, &f->OTH};
    Cents sub3 = 0, sub4 = 0, sub5 = 0, sub6 = 0, sub7 = 0, queries = 0;
    for (const auto* k : kinds) {
        EXPECT_EQ(k->DEB1, k->INIT + k->HAND + k->INT + k->INS + k->OPT);
        sub3 += k->INIT;
        sub4 += k->HAND;
        sub5 += k->INT;
        sub6 += k->INS;
        sub7 += k->OPT;
        queries += k->DEB1;
    }
    EXPECT_EQ(f->SUB3, sub3);
    EXPECT_EQ(f->SUB4, sub4);
    EXPECT_EQ(f->SUB5, sub5);
    EXPECT_EQ(f->SUB6, sub6);
    EXPECT_EQ(f->SUB7, sub7);
    EXPECT_EQ(f->SUB9, sub3 + sub4 + sub5 + sub6 + sub7);
    EXPECT_NE(f->SUB9, 0);
    // The queries come off the sales total here. In the hand-worked branch this is 5750.00 +
    // 680.00 + 115.00 - 124.50 = 6420.50.
    EXPECT_EQ(f->SALES_DEB1, f->SELL_DEB1 + f->CAS_DEB1 + f->OTH_DEB1 - queries);
    EXPECT_EQ(f->SUB11, f->SALES_DEB1 + f->INIT_DEB1 + f->HAND_DEB1 + f->INT_DEB1 + f->INS_DEB1 + f->OPT_DEB1);
    // The queries are added again on the credit side, as in 750.00 + 120.00 + 1050.00 + 680.00 +
    // 124.50 = 2724.50.
    EXPECT_EQ(f->SUB12, f->DEP_CRED1 + f->LAY_CRED1 + f->INST_CRED1 + f->CASH_CRED1 + f->SUB9);
    EXPECT_EQ(f->INIT_TOT - f->INIT_QUE, f->INIT_DEB1);

    // The charge lines hold the period's charges on the statements of the branch's loans, by
    // the loan account's kind of each charge (not only the "Int", "Insure" and "Opt Ins" rows
    // of the monthly totals), net of queries.
    std::map<std::string, std::string> branchOf;
    for (const auto& c : all<rec::CLIENT>()) branchOf[c.CLIENT_ID.str()] = c.BRANCH_CODE.str();
    std::map<std::tuple<std::string, int, std::string>, rec::LOANS> loans;
    for (const auto& l : all<rec::LOANS>()) loans[{l.CLIENT_ID.str(), l.LOAN_NO, l.LOAN_TYPE.str()}] = l;
    Cents stated[3] = {0, 0, 0};  // finance, life, optional
    for (const auto& c : all<rec::CSTAT>()) {
        const auto loan = loans.find({c.CLIENT_ID.str(), c.LOAN_NO, c.LOAN_TYPE.str()});
        // A charge needs both a client of this branch and a stored loan with the same client,
        // number and type. An unknown client gives an empty branch code from the map and is
        // skipped too. Deleted loans are not left out here, so their charges count.
        if (branchOf[c.CLIENT_ID.str()] != "001" || loan == loans.end()) continue;
        // Both end dates belong to the period. Charges on the cut-over date are opening rows,
        // whose amounts the loans already carry.
        if (c.ZDATE < session.START_DATE || c.ZDATE > session.END_DATE || c.ZDATE == accounts::cutOverDate()) continue;
        const auto kind = accounts::chargeKind(c, loan->second);
        // Whatever is neither insurance nor optional insurance goes to the finance total, so
        // monthly fees are counted there although INT_MTH leaves them out.
        stated[kind == accounts::Part::Insurance ? 1 : kind == accounts::Part::OptIns ? 2 : 0] += cents(c.DEBIT);
    }
    // If the two were equal, the check below could not tell the charge line's wider rule from that
    // of the monthly total.
    EXPECT_NE(stated[0], f->INT_MTH) << "the book has finance charges other than \"Int\"";
    EXPECT_EQ(stated[0] - f->INT_QUE, f->INT_DEB1);
    EXPECT_EQ(stated[1] - f->INS_QUE, f->INS_DEB1);
    EXPECT_EQ(stated[2] - f->OPT_QUE, f->OPT_DEB1);
}

// Every figure of the page under its own name, for a table that pins them all.
std::vector<std::pair<std::string, Cents>> allFigures(const ManagementFigures& f) {
    // The pinned table is compared place by place, so this order and the names are part of the
    // test. The percentage and the address are not amounts in cents and are checked elsewhere.
    std::vector<std::pair<std::string, Cents>> all = {
        {"OPEN_BAL", f.OPEN_BAL},     {"CLOS_BAL", f.CLOS_BAL},     {"ARREARS", f.ARREARS},
        {"SELL_DEB1", f.SELL_DEB1},   {"SELL_DEB2", f.SELL_DEB2},   {"CAS_DEB1", f.CAS_DEB1},
        {"CAS_DEB2", f.CAS_DEB2},     {"OTH_DEB1", f.OTH_DEB1},     {"OTH_DEB2", f.OTH_DEB2},
        {"SALES_DEB1", f.SALES_DEB1}, {"SALES_DEB2", f.SALES_DEB2}, {"SUB3", f.SUB3},
        {"SUB4", f.SUB4},             {"SUB5", f.SUB5},             {"SUB6", f.SUB6},
        {"SUB7", f.SUB7},             {"SUB9", f.SUB9},             {"INIT_DEB1", f.INIT_DEB1},
        {"INIT_DEB2", f.INIT_DEB2},   {"HAND_DEB1", f.HAND_DEB1},   {"HAND_DEB2", f.HAND_DEB2},
        {"INT_DEB1", f.INT_DEB1},     {"INT_DEB2", f.INT_DEB2},     {"INS_DEB1", f.INS_DEB1},
        {"INS_DEB2", f.INS_DEB2},     {"OPT_DEB1", f.OPT_DEB1},     {"OPT_DEB2", f.OPT_DEB2},
        {"VAT_DEB1", f.VAT_DEB1},     {"VAT_DEB2", f.VAT_DEB2},     {"QUE_DEB2", f.QUE_DEB2},
        {"QUE_CRED2", f.QUE_CRED2},   {"DEP_CRED1", f.DEP_CRED1},   {"LAY_CRED1", f.LAY_CRED1},
        {"INST_CRED1", f.INST_CRED1}, {"CASH_CRED1", f.CASH_CRED1}, {"SUB11", f.SUB11},
        {"SUB12", f.SUB12},           {"INIT_TOT", f.INIT_TOT},     {"HAND_TOT", f.HAND_TOT},
        {"INT_TOT", f.INT_TOT},       {"INS_TOT", f.INS_TOT},       {"OPT_TOT", f.OPT_TOT},
        {"INT_MTH", f.INT_MTH},       {"INS_MTH", f.INS_MTH},       {"OPT_MTH", f.OPT_MTH},
        {"INIT_QUE", f.INIT_QUE},     {"HAND_QUE", f.HAND_QUE},     {"INT_QUE", f.INT_QUE},
        {"INS_QUE", f.INS_QUE},       {"OPT_QUE", f.OPT_QUE},
    };
    // The query kinds follow the single figures with seven values for each kind, so 50 + 7 * 7 =
    // 99 entries are returned.
    const std::pair<const char*, const QueryKind*> kinds[] = {{"REP", &f.REP}, {"BAD", &f.BAD}, {"XOFF", &f.XOFF},
                                                              {"SMA", &f.SMA}, {"DIS", &f.DIS}, {"CPI", &f.CPI},
                                                              {"OTH", &f.OTH}};
    for (const auto& [name, k] : kinds) {
        // The name has to become a string before a suffix can be joined to it with +.
        const std::string n = name;
        all.insert(all.end(), {{n + "_INIT", k->INIT}, {n + "_HAND", k->HAND}, {n + "_INT", k->INT},
                               {n + "_INS", k->INS}, {n + "_OPT", k->OPT}, {n + "_DEB1", k->DEB1},
                               {n + "_DEB2", k->DEB2}});
    }
    return all;
}

// A generated branch of every kind of loan and row the report tells apart: loans before, in
// and after the period, of other loan types and deleted, written off with and without their
// "Admin" row and with negative credits, lay-byes and deposits of every status (negative ones
// too), cash-sale clients by surname and by first name, loans from before the cut-over with
// opening and later charges, stray life-insurance charges, schedules due before and after the
// run, rows of no loan. Every figure of the page, and what the corrections leave, is pinned.
TEST_F(ManagementTest, EveryFigureOfAVariedBookIsPinned) {
    // The pinned amounts depend on the exact sequence of draws. Adding, removing or moving a
    // single pick changes the values that follow it, and the table below would have to be worked
    // out again.
    std::mt19937 rng(7107);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Gives -200.00 to 1799.99, so about one amount in ten is negative and the sums are tried with
    // both signs.
    auto amount = [&] { return static_cast<double>(pick(200000) - 20000) / 100; };
    // Every value drawn in a statement of its own: the book must not depend on the order in
    // which a compiler evaluates a call's arguments.
    auto dayIn = [&](int fromMonth, int months) {
        const auto month = static_cast<unsigned>(fromMonth + pick(months));
        // The day stops at 28, so that it exists in whichever month was drawn.
        return d26(month, static_cast<unsigned>(1 + pick(28)));
    };
    const char* chargeTypes[] = {"Int", "Insure", "Opt Ins", "Mth Fee", "Funeral Policy", "Interest", "Other"};
    const char* payStatuses[] = {"", "", "REC", "BAD", "REP", "SBX", "XOF", "DEL", "JNL", "CV"};
    const char* loanStatuses[] = {"", "", "", "DEL", "BAD", "XOF", "SBX", "REP"};
    const char* clientTypes[] = {"LayBye", "Deposit", "Payment", "LayBye"};
    const char* clientStatuses[] = {"", "", "CV", "DEL", "JNL", "SBX"};
    const char* salesStatuses[] = {"CV", "DIS", ""};
    std::set<std::tuple<std::string, int, DayNumber, std::string>> charged;
    for (int c = 0; c < 30; ++c) {
        const std::string id = "V" + std::to_string(100 + c);
        // Clients 0, 9, 18 and 27 are cash sales in capitals, and 11 and 22 in mixed case, so the
        // pinned figures also fix how the spelling of the name is treated.
        const char* surname = c % 9 == 0 ? "CASH SALE" : (c % 11 == 0 ? "Cash Sale" : "CLIENT");
        // Clients 9, 19 and 29 belong to the other branch, and 3, 10, 17 and 24 are cash sales by
        // first name. Client 9 is both a cash sale and outside the branch.
        addClientNamed(id, c % 10 == 9 ? "002" : "001", surname, c % 7 == 3 ? "CASH SALE" : "F");
        const int clientRows = pick(4);
        for (int r = 0; r < clientRows; ++r)
            addRow(id, 0, {clientTypes[pick(4)], clientStatuses[pick(6)], dayIn(10, 3), 0, amount()});
        const int loanCount = 1 + pick(3);
        for (int l = 1; l <= loanCount; ++l) {
            auto ln = loan(id, l);
            if (pick(6) == 0) ln.LOAN_TYPE = "Long Term";
            const bool old = pick(6) == 0;
            if (old) {
                const auto month = static_cast<unsigned>(1 + pick(12));
                ln.LOAN_DATE = dayNumber(2008, month, static_cast<unsigned>(1 + pick(28)));
            } else {
                ln.LOAN_DATE = dayIn(9, 4);
            }
            ln.STATUS = loanStatuses[pick(8)];
            ln.INTEREST_AMOUNT = pick(3) ? amount() : 0;
            ln.PURCHASE = amount();
            ln.DEPOSIT = pick(2) ? amount() / 10 : 0;
            ln.DISCOUNT = pick(3) ? 0 : amount() / 20;
            ln.LOAN_GRANTED = ln.PURCHASE - ln.DEPOSIT;
            ln.INIT_FEE = pick(2) ? amount() / 10 : 0;
            ln.HAND_FEE = pick(2) ? amount() / 20 : 0;
            ln.MTH_FEE = pick(2) ? 69 : 0;
            // As in the book of three loans, the VAT covers the whole monthly fee and not just the
            // two opening fees. It is rounded to cents because it is worked from products of
            // floating values.
            ln.VAT = roundCents((ln.INIT_FEE + ln.HAND_FEE + ln.MTH_FEE) * 15 / 100);
            ln.INSURANCE_AMOUNT = pick(2) ? 120 : 0;
            ln.OPT_INS = pick(2) ? 60 : 0;
            ln.WRITEOFF_AMOUNT = 12;
            if (old) {
                // The opening interest can be negative, so an old loan may start with a credit and
                // not only with an amount owed.
                ln.INT1602 = pick(2) ? amount() / 10 : -5;
                ln.INS1602 = pick(2) ? 12.5 : 0;
                ln.OPTINS1602 = pick(2) ? 7.25 : 0;
            }
            addLoan(ln);
            const std::string type = ln.LOAN_TYPE.str();
            // Adds a row for the loan at hand. addRow writes "Short Term", so for another type the
            // row is fetched by its unique stamp and rewritten. This has to happen before another
            // row is added, since stamps then points to the newer one.
            auto row = [&](const Tx& t) {
                addRow(id, l, t);
                if (type != "Short Term") {
                    // The row just added belongs to the other loan type.
                    store::File<rec::TRANSACT> tra(*db);
                    tra.clear();
                    tra.rec.BRANCH_ID = "";
                    tra.rec.ZUNIQUE = "T" + std::to_string(stamps);
                    ASSERT_TRUE(tra.get(rec::TRANSACT::Key::BY_UNIQUE));
                    tra.rec.LOAN_TYPE = type;
                    ASSERT_TRUE(tra.put());
                }
            };
            // Several values are drawn inside one brace list here. The language evaluates such a
            // list from left to right, unlike the arguments of an ordinary call, so the draws keep
            // a fixed order.
            row({"Loan", pick(5) ? "" : "DEL", ln.LOAN_DATE, ln.PURCHASE - ln.DEPOSIT, 0, ln.INIT_FEE, ln.HAND_FEE,
                 amount() / 10, amount() / 20, amount() / 30, amount() / 40, pick(5) == 0});
            if (ln.DEPOSIT > 0) row({"Deposit", pick(4) ? "" : "JNL", ln.LOAN_DATE, 0, ln.DEPOSIT});
            const int payments = 2 + pick(5);
            for (int t = 0; t < payments; ++t) {
                // One payment in four is dated up to 399 days after the loan, which for loans of
                // late 2026 can lie beyond the period and the run date.
                row({"Payment", payStatuses[pick(10)], pick(4) ? dayIn(10, 3) : ln.LOAN_DATE + pick(400), 0,
                     amount(), amount() / 10, amount() / 10, amount() / 5, amount() / 8, amount() / 9, amount() / 11,
                     pick(4) == 0});
                // Some payments are followed by "Note" in place of "Admin", so the report has to
                // look at the type of the row after a write-off and not merely find that there is
                // one.
                if (pick(3) == 0) row({pick(4) ? "Admin" : "Note", "", d26(12, static_cast<unsigned>(1 + pick(14)))});
            }
            if (pick(3) == 0) {
                // A write-off with its "Admin" row after it.
                const char* codes[] = {"BAD", "REP", "SBX", "XOF"};
                const char* code = codes[pick(4)];
                const DayNumber date = dayIn(11, 2);
                row({"Payment", code, date, 0, amount(), amount() / 10, amount() / 10, amount() / 5, amount() / 8,
                     amount() / 9, 0, 1});
                row({"Admin", "", date});
            }
            if (pick(2))
                row({"Sales", salesStatuses[pick(3)], dayIn(11, 2), amount(), amount(), amount() / 10, amount() / 20,
                     amount() / 10, amount() / 30, amount() / 40, amount() / 15});
            if (old) addCharge(id, l, "Int", accounts::cutOverDate(), amount() / 10);
            const int charges = pick(6);
            for (int k = 0; k < charges; ++k) {
                // A third of the draws take any day from 1 to 28 and the others the 16th, which
                // gives the corrections stray insurance charges to remove as well as ones to keep.
                const auto day = static_cast<unsigned>(pick(3) == 0 ? 1 + pick(28) : 16);
                const char* type = chargeTypes[pick(7)];
                // The second draw is made for old loans only, because && stops at the first false,
                // so changing which loans are old also shifts the later draws.
                const bool before = old && pick(3) == 0;
                const DayNumber date = before ? dayNumber(2008, 6, day) : d26(static_cast<unsigned>(9 + pick(4)), day);
                // The amount is drawn before the duplicate test, so a charge that is then left out
                // still uses up its draw and the sequence does not depend on the test.
                const double debit = amount() / 10;
                // One charge of a kind a day (the file's unique key).
                if (charged.insert({id, l, date, type}).second) addCharge(id, l, type, date, debit);
            }
            const int instalments = pick(5);
            for (int k = 0; k < instalments; ++k) {
                const DayNumber date = dayIn(9, 4);
                const double due = amount() / 2;
                addInstalment(id, l, date, due, pick(2) ? amount() / 4 : 0);
            }
        }
        // Clients have at most three loans, so number 7 never matches one. These rows must be
        // handled without a loan to look up.
        if (pick(4) == 0) addRow(id, 7, {"Payment", "", dayIn(11, 2), 0, amount()});  // of no loan
        if (pick(4) == 0) addCharge(id, 7, "Int", d26(12, 16), amount() / 10);         // of no loan
    }
    session.START_DATE = d26(11, 17);
    session.END_DATE = d26(12, 16);
    session.BRANCH = "001";
    NullProgress progress;
    std::vector<std::string> failures;
    // Run separately from the figures so that its failures can be checked, and before them because
    // they are pinned for the corrected book.
    ASSERT_TRUE(correctManagementData(*db, "001", session.END_DATE, progress, failures));
    EXPECT_TRUE(failures.empty());
    store::Status error;
    auto f = computeManagementFigures(*db, "001", session.START_DATE, session.END_DATE, d26(12, 14), 15, progress,
                                      error);
    ASSERT_TRUE(f) << error.text;

    // What the corrections left beside the figures: the contract interest and the charged
    // totals of the book's loans, and its statement charges.
    auto all = allFigures(*f);
    // These sums cover both branches, so a correction that reached into the other branch would
    // show here even though the page figures would not move.
    Cents interest = 0, intCalc = 0, insCalc = 0, optInsCalc = 0, charges = 0;
    store::File<rec::LOANS> loans(*db);
    ASSERT_TRUE(loans.setFileOrder());
    while (loans.next()) {
        interest += cents(loans.rec.INTEREST_AMOUNT);
        intCalc += cents(loans.rec.INTCALC);
        insCalc += cents(loans.rec.INSCALC);
        optInsCalc += cents(loans.rec.OPTINSCALC);
    }
    store::File<rec::CSTAT> cstat(*db);
    ASSERT_TRUE(cstat.setFileOrder());
    while (cstat.next()) charges += cents(cstat.rec.DEBIT);
    // These five go at the end, in the order of the table's last entries, and bring the 99 page
    // figures to 104.
    all.insert(all.end(), {{"LOA:INTEREST_AMOUNT", interest},
                           {"LOA:INTCALC", intCalc},
                           {"LOA:INSCALC", insCalc},
                           {"LOA:OPTINSCALC", optInsCalc},
                           {"CSTA:DEBIT", charges}});

    // The values record what this book gives and are not worked by hand, but the rules between
    // them can still be checked: SALES_DEB1 is 3751.95 + 2355.77 + 2490.25 - 9180.57 = -582.60.
    const std::vector<std::pair<std::string, Cents>> expected = {
        {"OPEN_BAL", -414083}, {"CLOS_BAL", -2013365}, {"ARREARS", 930423},
        {"SELL_DEB1", 375195}, {"SELL_DEB2", 326256}, {"CAS_DEB1", 235577},
        {"CAS_DEB2", 208841}, {"OTH_DEB1", 249025}, {"OTH_DEB2", 240042},
        {"SALES_DEB1", -58260}, {"SALES_DEB2", -50661}, {"SUB3", 185836},
        {"SUB4", 144709}, {"SUB5", 243479}, {"SUB6", 183469},
        {"SUB7", 160564}, {"SUB9", 918057}, {"INIT_DEB1", -152775},
        {"INIT_DEB2", -132848}, {"HAND_DEB1", -125839}, {"HAND_DEB2", -109425},
        {"INT_DEB1", -141076}, {"INT_DEB2", -122675}, {"INS_DEB1", -162689},
        {"INS_DEB2", -141469}, {"OPT_DEB1", -93364}, {"OPT_DEB2", -81186},
        {"VAT_DEB1", 0}, {"VAT_DEB2", -95739}, {"QUE_DEB2", 0},
        {"QUE_CRED2", 0}, {"DEP_CRED1", 86387}, {"LAY_CRED1", 219776},
        {"INST_CRED1", 1002841}, {"CASH_CRED1", 384333}, {"SUB11", -734003},
        {"SUB12", 2611394}, {"INIT_TOT", 33061}, {"HAND_TOT", 18870},
        {"INT_TOT", 751921}, {"INS_TOT", 606427}, {"OPT_TOT", 425204},
        {"INT_MTH", 87143}, {"INS_MTH", 46303}, {"OPT_MTH", 17201},
        {"INIT_QUE", 185836}, {"HAND_QUE", 144709}, {"INT_QUE", 243479},
        {"INS_QUE", 183469}, {"OPT_QUE", 160564}, {"REP_INIT", 40012},
        {"REP_HAND", 30964}, {"REP_INT", 27555}, {"REP_INS", 37830},
        {"REP_OPT", 43767}, {"REP_DEB1", 180128}, {"REP_DEB2", 156633},
        {"BAD_INIT", 9554}, {"BAD_HAND", 607}, {"BAD_INT", 1372},
        {"BAD_INS", 13666}, {"BAD_OPT", 1943}, {"BAD_DEB1", 27142},
        {"BAD_DEB2", 23602}, {"XOFF_INIT", 52756}, {"XOFF_HAND", 63969},
        {"XOFF_INT", 106565}, {"XOFF_INS", 74401}, {"XOFF_OPT", 46008},
        {"XOFF_DEB1", 343699}, {"XOFF_DEB2", 298869}, {"SMA_INIT", 54075},
        {"SMA_HAND", 35198}, {"SMA_INT", 73497}, {"SMA_INS", 46965},
        {"SMA_OPT", 65584}, {"SMA_DEB1", 275319}, {"SMA_DEB2", 239408},
        {"DIS_INIT", 29439}, {"DIS_HAND", 13971}, {"DIS_INT", 34490},
        {"DIS_INS", 10607}, {"DIS_OPT", 3262}, {"DIS_DEB1", 91769},
        {"DIS_DEB2", 79799}, {"CPI_INIT", 0}, {"CPI_HAND", 0},
        {"CPI_INT", 0}, {"CPI_INS", 0}, {"CPI_OPT", 0},
        {"CPI_DEB1", 0}, {"CPI_DEB2", 0}, {"OTH_INIT", 0},
        {"OTH_HAND", 0}, {"OTH_INT", 0}, {"OTH_INS", 0},
        {"OTH_OPT", 0}, {"OTH_DEB1", 0}, {"OTH_DEB2", 0},
        {"LOA:INTEREST_AMOUNT", 1822510}, {"LOA:INTCALC", 64307}, {"LOA:INSCALC", 26198},
        {"LOA:OPTINSCALC", 25740}, {"CSTA:DEBIT", 1197509},
    };
    std::string actual;
    // Writes the figures in the form of the table's own entries, so the output can be copied into
    // it when figures are added or removed.
    for (const auto& [name, value] : all) actual += "{\"" + name + "\", " + std::to_string(value) + "},\n";
    // Stops the test when the lengths differ, because the loop below uses one index for both lists
    // and would otherwise read past the end of the shorter one.
    ASSERT_EQ(expected.size(), all.size()) << actual;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The name is checked beside the value, so an entry moved in one list is reported as a
        // wrong name and not just as a wrong amount.
        EXPECT_EQ(all[i].first, expected[i].first);
        EXPECT_EQ(all[i].second, expected[i].second) << all[i].first;
    }
    // The closing debtors are negative in this book, so the percentage is too: 9304.23 / -20133.65
    // is about -46.21 percent. The sign is kept and not cut off at zero.
    EXPECT_NEAR(f->ARR_PERC, static_cast<double>(f->ARREARS) / static_cast<double>(f->CLOS_BAL) * 100, 1e-12);
}

}  // namespace
}  // namespace tova::reports::testing
