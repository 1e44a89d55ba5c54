// The management report's summary against its debtors: opening debtors + debits - credits is
// the closing debtors, apart from what each kind of query (made by the program's own routines)
// is known to leave between them, worked out here from the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "accounts/account_queries.h"
#include "accounts/loan_account.h"
#include "accounts/refund.h"
#include "accounts/sales_discount.h"
#include "accounts/write_offs.h"
#include "debtors_fixture.h"
#include "dictionary/money.h"
#include "platform/prompter.h"
#include "reports/management_report.h"
#include "reports/period_transactions.h"

namespace tova::reports::testing {
namespace {

constexpr double kVat = 15;

class ManagementSummary : public DebtorsBookTest {
protected:
    void SetUp() override {
        DebtorsBookTest::SetUp();
        session.LOGPROG = "clerk";
        session.LOAN_TYPE = "Short Term";
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
    }

    // A hire-purchase sale issued on `date` with the rows a sale leaves: the loan, its deposit
    // and "Loan" rows and three monthly instalments. Insurance 40.00 and optional insurance 20.00 a
    // month over the term of 3; VAT by the fee rule.
    void issue(const std::string& client, DayNumber date, double purchase, double deposit, double initFee,
               double handFee, double mthFee) {
        addClient(client, "001", "CLIENT", "C");
        auto l = loan(client, 1);
        l.LOAN_DATE = date;
        l.INTEREST_RATE = 36.5;
        l.INTEREST_AMOUNT = 300;
        l.PURCHASE = purchase;
        l.DEPOSIT = deposit;
        l.LOAN_GRANTED = purchase - deposit;
        l.INIT_FEE = initFee;
        l.HAND_FEE = handFee;
        l.MTH_FEE = mthFee;
        l.VAT = roundCents((initFee + handFee + mthFee) * kVat / 100);
        l.INSURANCE_AMOUNT = 120;
        l.OPT_INS = 60;
        l.WRITEOFF_AMOUNT = 3;
        l.BRANCH_ID = "0010";
        addLoan(l);
        if (deposit > 0) row(client, date, "Deposit", 0, deposit, "");
        row(client, date, "Loan", purchase - deposit, 0, "", initFee, handFee);
        for (int m = 1; m <= 3; ++m) instalment(client, date + 30 * m, (purchase - deposit) / 3);
    }

    void row(const std::string& client, DayNumber date, const char* type, double debit, double credit,
             const char* status, double initFee = 0, double handFee = 0) {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        auto& t = tra.rec;
        t.CLIENT_ID = client;
        t.LOAN_NO = 1;
        t.LOAN_TYPE = "Short Term";
        t.ZDATE = date;
        t.TYPE = type;
        t.DEBIT = debit;
        t.CREDIT = credit;
        t.CAPITAL = type == std::string("Payment") ? credit : 0;
        t.INIT_FEE = initFee;
        t.HAND_FEE = handFee;
        t.STATUS = status;
        t.BRANCH_ID = "0010";
        t.ZUNIQUE = session.stamps->next();
        ASSERT_TRUE(tra.add());
        storedLoanRetotalled(client);
    }
    void pay(const std::string& client, DayNumber date, double credit, const char* status = "") {
        row(client, date, "Payment", 0, credit, status);
    }
    void charge(const std::string& client, DayNumber date, const char* type, double debit) {
        addCharge(client, 1, type, date, debit);
        storedLoanRetotalled(client);
    }
    // An instalment and its issue-time copy (a write-off's reversal rebuilds from the copy).
    void instalment(const std::string& client, DayNumber date, double amount) {
        addInstalment<rec::SCHEDULE>(client, date, amount);
        addInstalment<rec::ORIGSCED>(client, date, amount);
    }
    template <class R>
    void addInstalment(const std::string& client, DayNumber date, double amount) {
        store::File<R> s(*db);
        s.clear();
        s.rec.CLIENT_ID = client;
        s.rec.LOAN_NO = 1;
        s.rec.LOAN_TYPE = "Short Term";
        s.rec.ZDATE = date;
        s.rec.AMOUNT = roundCents(amount);
        s.rec.BRANCH_ID = "0010";
        s.rec.ZUNIQUE = "I" + std::to_string(++stamps);
        ASSERT_TRUE(s.add());
    }
    // The workspace's Query and Reverse Query on the client's loan 1, dated `date`.
    accounts::ActionContext on(const std::string& client, DayNumber date) {
        session.CLIENT_ID = client;
        session.LOAN_NO = 1;
        session.END_DATE = date;
        return {*db, session, prompter};
    }
    void writeOff(const std::string& client, DayNumber date, accounts::WriteOffKind kind) {
        auto ctx = on(client, date);
        rec::LOANS current;
        accounts::LoanFigures figures;
        ASSERT_TRUE(accounts::retotalLoan(*db, session, prompter, client, 1, "Short Term", current, figures)
                        .isDoneWith(accounts::LoanRetotal::Retotalled));
        session.STATEMENT_BALANCE = fromCents(figures.balance);
        ASSERT_EQ(accounts::writeOffLoan(ctx, kind).kind(), core::ResultKind::Done);
    }
    void reverseWriteOff(const std::string& client, DayNumber date, accounts::WriteOffKind kind) {
        auto ctx = on(client, date);
        ASSERT_EQ(accounts::reverseWriteOff(ctx, kind).kind(), core::ResultKind::Done);
    }
    void discount(const std::string& client, DayNumber date, const char* typed) {
        auto ctx = on(client, date);
        prompter.answerText(typed);
        ASSERT_EQ(accounts::Give_Sales_Discount(ctx).kind(), core::ResultKind::Done);
    }
    void refund(const std::string& client, DayNumber date, const char* typed, bool reversal) {
        auto ctx = on(client, date);
        prompter.answerText(typed);
        ASSERT_EQ((reversal ? accounts::Reverse_Refund(ctx) : accounts::Refund_Sale(ctx)).kind(),
                  core::ResultKind::Done);
    }

    // A book whose queries come later: sales before the period and in it, statement charges of
    // every kind the statements hold (opening rows of a loan from before the cut-over too), and
    // payments.
    void plainBook() {
        // Sold before the period: charges of every type the monthly run and the utilities post,
        // and of two other types the loan account classes by amount (40.00 is the monthly life
        // insurance) or as finance.
        issue("P1", d26(10, 2), 5750, 750, 500, 100, 332);
        for (DayNumber d : {d26(10, 16), d26(11, 16)}) {
            charge("P1", d, "Int", 60);
            charge("P1", d, "Mth Fee", 110.67);
            charge("P1", d, "Insure", 40);
            charge("P1", d, "Funeral Policy", 20);
        }
        charge("P1", d26(11, 16), "Interest", 5.55);
        charge("P1", d26(11, 16), "Levy", 40);
        charge("P1", d26(11, 16), "Stamp Duty", 12.34);
        pay("P1", d26(10, 20), 459);
        pay("P1", d26(11, 20), 500);
        // Sold in the period, with a monthly fee whose VAT the loan carries from its issue.
        issue("P2", d26(11, 20), 4000, 0, 400, 100, 332);
        charge("P2", d26(12, 16), "Int", 45.50);
        charge("P2", d26(12, 16), "Mth Fee", 110.67);
        charge("P2", d26(12, 16), "Opt Ins", 20);
        pay("P2", d26(12, 16), 300);
        // Sold before the cut-over: its opening amounts are its opening rows, dated 16/02/2009.
        issue("P3", dayNumber(2008, 6, 1), 1000, 0, 100, 0, 0);
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = "P3";
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        loans.rec.INT1602 = 30;
        loans.rec.INS1602 = 12.50;
        loans.rec.OPTINS1602 = 7.25;
        ASSERT_TRUE(loans.put());
        charge("P3", accounts::cutOverDate(), "Int", 30);
        charge("P3", accounts::cutOverDate(), "Insure", 12.50);
        charge("P3", accounts::cutOverDate(), "Opt Ins", 7.25);
        pay("P3", dayNumber(2008, 12, 1), 100);
        charge("P3", dayNumber(2009, 3, 16), "Int", 5);
        pay("P3", dayNumber(2009, 3, 20), 50);
        charge("P3", d26(11, 16), "Int", 4.10);
    }

    ManagementFigures figures(DayNumber start, DayNumber end) {
        NullProgress progress;
        std::vector<std::string> failures;
        EXPECT_TRUE(correctManagementData(*db, "001", end, progress, failures));
        EXPECT_TRUE(failures.empty());
        store::Status error;
        auto f = computeManagementFigures(*db, "001", start, end, end, kVat, progress, error);
        EXPECT_TRUE(f) << error.text;
        return f.value_or(ManagementFigures{});
    }

    // Opening debtors + debits - credits - closing debtors.
    static Cents gap(const ManagementFigures& f) { return f.OPEN_BAL + f.SUB11 - f.SUB12 - f.CLOS_BAL; }

    // The VAT of the monthly fees of the loans sold in the period, from LOA:MTH_FEE.
    Cents monthlyFeeVat(DayNumber start, DayNumber end) {
        Cents vat = 0;
        for (const auto& l : all<rec::LOANS>())
            if (l.LOAN_DATE >= start && l.LOAN_DATE <= end) vat += cents(l.MTH_FEE * kVat / 100);
        return vat;
    }

    ScriptedPrompter prompter;
};

// Without a query in the period the summary walks from the opening to the closing debtors to
// the cent, but for the VAT of the monthly fees charged at issue: every statement charge moves
// both, whatever its type, and the opening rows of the cut-over day move neither.
TEST_F(ManagementSummary, DebitsAndCreditsLeadFromTheOpeningToTheClosingDebtors) {
    plainBook();
    struct Period {
        const char* name;
        DayNumber start, end;
    };
    const Period periods[] = {{"a month with a sale in it", d26(11, 10), d26(12, 16)},
                              {"the months of the cut-over", dayNumber(2009, 2, 1), dayNumber(2009, 3, 31)}};
    for (const auto& p : periods) {
        SCOPED_TRACE(p.name);
        const auto f = figures(p.start, p.end);
        EXPECT_NE(f.CLOS_BAL, 0);
        EXPECT_EQ(gap(f), -monthlyFeeVat(p.start, p.end));
    }
}

// With write-offs, discounts and refunds in the period, each kind leaves its own difference
// between the summary and the debtors, worked out from its rows.
TEST_F(ManagementSummary, EachQueryKindLeavesItsOwnDifference) {
    using accounts::WriteOffKind;
    plainBook();
    const DayNumber start = d26(11, 10), end = d26(12, 16);
    // Written off in the period (and still at the run), after a payment in it; the plain
    // write-off takes a recovery afterwards.
    const std::pair<const char*, WriteOffKind> writtenOff[] = {{"W1", WriteOffKind::BadDebt},
                                                                {"W2", WriteOffKind::Repossession},
                                                                {"W3", WriteOffKind::SmallBalance},
                                                                {"W4", WriteOffKind::WriteOff}};
    for (const auto& [client, kind] : writtenOff) {
        issue(client, d26(10, 2), 3000, 0, 300, 100, 0);
        charge(client, d26(10, 16), "Int", 50);
        charge(client, d26(11, 16), "Int", 48);
        charge(client, d26(11, 16), "Insure", 40);
        charge(client, d26(11, 16), "Funeral Policy", 20);
        pay(client, d26(11, 20), 400);
        writeOff(client, d26(12, 5), kind);
    }
    pay("W4", d26(12, 10), 150, "REC");
    // Written off and reversed in the period: a debtor as before.
    issue("R1", d26(10, 2), 2000, 0, 200, 0, 0);
    charge("R1", d26(11, 16), "Int", 30);
    pay("R1", d26(11, 20), 250);
    writeOff("R1", d26(12, 1), WriteOffKind::BadDebt);
    reverseWriteOff("R1", d26(12, 5), WriteOffKind::BadDebt);
    // Sales discounts: on a sale from before the period and on one of the period.
    issue("D1", d26(10, 2), 2300, 0, 200, 0, 0);
    discount("D1", d26(12, 3), "115");
    issue("D2", d26(11, 25), 2300, 0, 200, 0, 0);
    discount("D2", d26(12, 3), "230");
    // A refund reversed in the period.
    issue("F1", d26(10, 2), 1500, 0, 150, 0, 0);
    refund("F1", d26(12, 4), "57", false);
    refund("F1", d26(12, 6), "57", true);
    // A refund standing at the run.
    issue("F2", d26(10, 2), 1500, 0, 150, 0, 0);
    refund("F2", d26(12, 7), "64", false);

    // Each kind's difference (opening + debits - credits - closing) from the rows.
    std::map<std::string, Cents> expected;
    const auto inPeriod = [&](DayNumber d) { return d >= start && d <= end; };
    const auto feePlusVat = [](double fee) { return cents(fee) + cents(fee * kVat / 100); };
    std::map<std::tuple<std::string, int>, rec::LOANS> loans;
    for (const auto& l : all<rec::LOANS>()) loans[{l.CLIENT_ID.str(), l.LOAN_NO}] = l;
    expected["monthly fee VAT"] = -monthlyFeeVat(start, end);
    // A written-off loan is no debtor at either date; what the summary holds of it stays: its
    // statement charges (debits) and the receipts after the write-off (credits); the
    // write-off's query (its fees with their VAT, finance and insurances) comes off the net
    // sales and off its fee and charge lines, and is a credit besides.
    for (const auto& c : all<rec::CSTAT>()) {
        const auto& l = loans.at({c.CLIENT_ID.str(), c.LOAN_NO});
        if (accounts::isWriteOffCode(l.STATUS.view()) && inPeriod(c.ZDATE)) expected["write-off"] += cents(c.DEBIT);
    }
    const auto rows = all<rec::TRANSACT>();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& t = rows[i];
        if (!inPeriod(t.ZDATE)) continue;
        const auto& l = loans.at({t.CLIENT_ID.str(), t.LOAN_NO});
        const bool written = accounts::isWriteOffCode(l.STATUS.view());
        if (written && t.TYPE == "Payment" && t.HIDDEN == 1 && i + 1 < rows.size() && rows[i + 1].TYPE == "Admin") {
            expected["write-off"] -= 3 * (feePlusVat(t.INIT_FEE) + feePlusVat(t.HAND_FEE) + cents(t.FINANCE) +
                                          cents(t.INSURANCE) + cents(t.OPT_INS));
        }
        if (written && t.TYPE == "Payment" && t.STATUS == "REC") expected["write-off"] -= cents(t.CREDIT);
        // A discount cuts the capital at both dates: only a sale of the period shows more than
        // its closing debtor, by the discount without VAT.
        if (t.TYPE == "Sales" && t.STATUS == "DIS" && inPeriod(l.LOAN_DATE)) expected["discount"] += cents(t.CAPITAL);
        // The reversed refund lost its code; its reversal is a credit voucher of the period.
        if (t.TYPE == "Sales" && t.REMARKS == "Refund Rev") expected["refund reversed"] += cents(t.CREDIT);
        // A standing refund comes off the debits as a credit voucher while the debtors rise by it.
        if (t.TYPE == "Sales" && t.REMARKS == "Refund" && t.STATUS == "CV") expected["refund standing"] -= 2 * cents(t.DEBIT);
    }
    EXPECT_NE(expected["write-off"], 0);
    EXPECT_EQ(expected["discount"], 20000);
    EXPECT_EQ(expected["refund reversed"], 5700);
    EXPECT_EQ(expected["refund standing"], -12800);

    const auto f = figures(start, end);
    Cents sum = 0;
    for (const auto& [kind, difference] : expected) sum += difference;
    EXPECT_EQ(gap(f), sum);
    EXPECT_NE(f.SUB9, 0);
}

// A write-off replaces a loan's interest with what was left of it (0.00 here: none was charged
// yet), but the loan was sold on credit all the same: the management report and the audit
// list class it, its sale and its payments by its interest as issued.
TEST_F(ManagementSummary, AWrittenOffSaleStaysASaleOnCredit) {
    const DayNumber start = d26(11, 17), end = d26(12, 14);
    addClient("CS1", "001", "CLIENT", "C");
    auto cash = loan("CS1", 1);
    cash.LOAN_DATE = d26(12, 1);
    cash.PURCHASE = 1150;
    cash.LOAN_GRANTED = 1150;
    cash.BRANCH_ID = "0010";
    addLoan(cash);
    pay("CS1", d26(12, 1), 1150);
    issue("HP1", d26(12, 1), 4400, 0, 0, 0, 0);
    pay("HP1", d26(12, 5), 250);
    issue("WO1", d26(12, 1), 4400, 0, 0, 0, 0);
    writeOff("WO1", d26(12, 4), accounts::WriteOffKind::WriteOff);
    pay("WO1", d26(12, 6), 100, "REC");
    for (const auto& l : all<rec::LOANS>())
        if (l.CLIENT_ID == "WO1") ASSERT_EQ(l.INTEREST_AMOUNT, 0) << "the write-off left no interest";

    const auto f = figures(start, end);
    EXPECT_EQ(f.CAS_DEB1, 115000) << "cash sales";
    EXPECT_EQ(f.SELL_DEB1, 880000) << "selling price";
    EXPECT_EQ(f.INST_CRED1, 35000) << "instalments";
    EXPECT_EQ(f.CASH_CRED1, 115000) << "cash sales received";

    NullProgress progress;
    PeriodRun run;
    std::vector<std::string> entries;
    readPeriodTransactions(*db, PeriodVariant::AuditTrail, "001", start, end, progress, run,
                           [&](PeriodEntry&& e) { entries.push_back(e.clientId + " " + e.type); });
    ASSERT_FALSE(run.readFailure.failed()) << run.readFailure.status.text;
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"CS1 Cash Receipts", "CS1 Cash Sales", "HP1 HP Receipts",
                                                 "HP1 HP Sales", "WO1 HP Receipts", "WO1 HP Sales", "WO1 Write Off"}));
}

// The debtors as at a date take each loan's rows in the order they were posted: here a write-off
// reversed with a date before it, a payment, and a second write-off dated before the first,
// reversed after the opening date. On that date the second write-off stands, as the loan
// account says.
TEST_F(ManagementSummary, DebtorsAsAtADateTakeTheRowsInTheOrderPosted) {
    using accounts::WriteOffKind;
    issue("RV1", d26(10, 2), 2000, 0, 200, 0, 0);
    writeOff("RV1", d26(11, 12), WriteOffKind::WriteOff);
    reverseWriteOff("RV1", d26(11, 5), WriteOffKind::WriteOff);
    pay("RV1", d26(11, 6), 100);
    writeOff("RV1", d26(11, 8), WriteOffKind::WriteOff);
    const Cents writtenOff = cents(session.STATEMENT_BALANCE);
    reverseWriteOff("RV1", d26(11, 25), WriteOffKind::WriteOff);
    rec::LOANS rv;
    for (const auto& l : all<rec::LOANS>())
        if (l.CLIENT_ID == "RV1") rv = l;
    ASSERT_TRUE(rv.STATUS.blank()) << "a debtor again";

    const DayNumber start = d26(11, 20);
    Cents asAt = 0;
    ASSERT_TRUE(accounts::balanceAsAt(*db, rv, start - 1, asAt));
    EXPECT_EQ(asAt, writtenOff);
    EXPECT_EQ(figures(start, d26(12, 14)).OPEN_BAL, asAt);
}

}  // namespace
}  // namespace tova::reports::testing
