// The insurance information report (FSB / NCR): the cover arithmetic, the two sections and
// their edges, the paid-up accounts, the loans' charged totals brought up to date through the
// one loan re-total (landing in batches of many loans), a loan whose totals cannot be written,
// one report per branch, and a cancel between clients.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/session.h"
#include "insurer/insurance_information.h"
#include "insurer_fixture.h"
#include "store/server_copy.h"
#include "support/fault_backend.h"

namespace tova::insurer {
namespace {

TEST(InsuranceInformation, CoverArithmetic) {
    const CoverValues v = coverOf(80000, 20000, 400);
    EXPECT_EQ(v.deathSum, 60000);
    EXPECT_EQ(v.deathMonthly, 600);
    EXPECT_EQ(v.deathAnnual, 7200);
    EXPECT_EQ(v.goodsSum, 40000);
    EXPECT_EQ(v.goodsMonthly, 260);
    EXPECT_EQ(v.goodsAnnual, 3120);
    EXPECT_EQ(coverOf(101777, 0, 0).deathMonthly, 1018);  // 10.1777 to the cent

    rec::CLIENT c{};
    c.H_ADDR1 = "12 Main Road";
    c.H_ADDR3 = "Soweto";
    c.H_CODE = 299;  // postal code "0299"
    EXPECT_EQ(coverAddress(c), "12 Main Road, Soweto, 0299");
}

class InsuranceInformationTest : public testing::InsurerBook {
protected:
    void SetUp() override {
        InsurerBook::SetUp();
        addBranch("001", "Head Office");
        addBranch("002", "Soweto");
        session.START_DATE = dayNumber(2026, 12, 1);
        session.END_DATE = dayNumber(2026, 12, 14);
        session.fixedToday = dayNumber(2026, 12, 14);
        session.fixedClock = clockCount(9, 5, 0);
    }
    void addBranch(const std::string& id, const std::string& name) {
        store::File<rec::BRANCH> branches(*db);
        branches.clear();
        branches.rec.BRANCH_ID = id;
        branches.rec.SHORTNAME = name;
        ASSERT_TRUE(branches.add());
    }
    void client(const std::string& id, const std::string& branch, const std::string& surname, int inactive = 0) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        clients.rec.BRANCH_CODE = branch;
        clients.rec.SURNAME = surname;
        clients.rec.INITIALS = "A";
        clients.rec.H_ADDR1 = "1 Long Street";
        clients.rec.H_ADDR3 = "Town";
        clients.rec.H_CODE = 299;
        clients.rec.INACTIVE = static_cast<std::uint8_t>(inactive);
        ASSERT_TRUE(clients.addNumbered(rec::CLIENT::Key::BY_NUMBER));
    }
    void loan(const std::string& id, int no, DayNumber date, double granted, double purchase,
              const char* status = "") {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = id;
        loans.rec.LOAN_NO = static_cast<std::int16_t>(no);
        loans.rec.LOAN_TYPE = "Short Term";
        loans.rec.LOAN_DATE = date;
        loans.rec.LOAN_GRANTED = granted;
        loans.rec.PURCHASE = purchase;
        loans.rec.WRITEOFF_AMOUNT = 12;
        loans.rec.INSURANCE_AMOUNT = 120;
        loans.rec.STATUS = status;
        loans.rec.SENT = 1;
        ASSERT_TRUE(loans.add());
    }
    void paid(const std::string& id, int no, DayNumber day, double amount) {
        store::File<rec::TRANSACT> tra(*db);
        tra.clear();
        tra.rec.CLIENT_ID = id;
        tra.rec.LOAN_NO = static_cast<std::int16_t>(no);
        tra.rec.LOAN_TYPE = "Short Term";
        tra.rec.ZDATE = day;
        tra.rec.TYPE = "Payment";
        tra.rec.CREDIT = amount;
        tra.rec.ZUNIQUE = "P" + std::to_string(++stamps_);
        ASSERT_TRUE(tra.add());
    }
    void charge(const std::string& id, int no, const char* type, DayNumber day, double debit) {
        store::File<rec::CSTAT> cstat(*db);
        cstat.clear();
        cstat.rec.CLIENT_ID = id;
        cstat.rec.LOAN_NO = static_cast<std::int16_t>(no);
        cstat.rec.LOAN_TYPE = "Short Term";
        cstat.rec.TYPE = type;
        cstat.rec.ZDATE = day;
        cstat.rec.DEBIT = debit;
        cstat.rec.ZUNIQUE = "S" + std::to_string(++stamps_);
        ASSERT_TRUE(cstat.add());
    }
    void instalment(const std::string& id, int no, DayNumber day, double amount, double received) {
        store::File<rec::SCHEDULE> schedule(*db);
        schedule.clear();
        schedule.rec.CLIENT_ID = id;
        schedule.rec.LOAN_NO = static_cast<std::int16_t>(no);
        schedule.rec.LOAN_TYPE = "Short Term";
        schedule.rec.ZDATE = day;
        schedule.rec.AMOUNT = amount;
        schedule.rec.RECEIVED = received;
        ASSERT_TRUE(schedule.add());
    }
    rec::LOANS stored(const std::string& id, int no) {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = id;
        loans.rec.LOAN_NO = static_cast<std::int16_t>(no);
        loans.rec.LOAN_TYPE = "Short Term";
        EXPECT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        return loans.rec;
    }

    struct Printed {
        std::vector<std::string> lines;
        BranchCover cover;
    };
    std::vector<Printed> run(Progress& progress, InsuranceInformationRun* result = nullptr) {
        return runOn(*db, progress, result);
    }
    std::vector<Printed> runOn(store::Database& where, Progress& progress, InsuranceInformationRun* result = nullptr) {
        std::vector<Printed> printed;
        auto r = runInsuranceInformation(where, session, progress, [&](report::PageSet&& pages, const BranchCover& c) {
            Printed p{{}, c};
            for (const auto& page : pages.pages) {
                std::string text = report::pageText(page);
                std::size_t from = 0;
                for (auto to = text.find('\n'); to != std::string::npos; from = to + 1, to = text.find('\n', from))
                    p.lines.push_back(text.substr(from, to - from));
            }
            printed.push_back(std::move(p));
        });
        if (result) *result = r;
        return printed;
    }
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    Session session;
    int stamps_ = 0;
};

TEST_F(InsuranceInformationTest, SectionsPaidUpAccountsAndTotals) {
    const DayNumber start = session.START_DATE;
    // The day before the period: a current debtor owing 800.00 with 200.00 paid before it.
    client("D1", "001", "DLAMINI");
    loan("D1", 1, start - 1, 800, 400);
    paid("D1", 1, dayNumber(2026, 11, 20), 200);
    paid("D1", 1, dayNumber(2026, 12, 5), 100);
    // Sales on the start and the end date are new business; one after the period is in
    // neither section but its charged totals are still brought up to date.
    client("E1", "001", "ERASMUS");
    loan("E1", 1, start, 1000, 1000);
    charge("E1", 1, "Mth Fee", dayNumber(2026, 12, 5), 7.77);       // neither instalment: interest
    charge("E1", 1, "Insure", dayNumber(2026, 12, 5), 10);
    charge("E1", 1, "Int", dayNumber(2009, 2, 16), 50);              // the opening row: never counted
    loan("E1", 2, session.END_DATE, 100, 100);
    loan("E1", 3, session.END_DATE + 1, 500, 500);
    charge("E1", 3, "Int", session.END_DATE + 1, 3);
    // Paid up with its last instalment received in the period: a debtor and a paid-up account.
    client("P1", "001", "PAIDUP");
    loan("P1", 1, dayNumber(2026, 6, 1), 300, 300);
    paid("P1", 1, dayNumber(2026, 7, 1), 100);
    paid("P1", 1, dayNumber(2026, 12, 10), 200);
    instalment("P1", 1, dayNumber(2026, 11, 10), 100, 100);
    instalment("P1", 1, dayNumber(2026, 12, 10), 100, 100);
    // Paid up before the period: not in the report.
    client("Q1", "001", "QUIT");
    loan("Q1", 1, dayNumber(2026, 1, 1), 200, 200);
    paid("Q1", 1, dayNumber(2026, 5, 1), 200);
    instalment("Q1", 1, dayNumber(2026, 5, 1), 200, 200);
    // An inactive client, a cash-sale client and a written-off loan: nowhere.
    client("I1", "001", "IDLE", 1);
    loan("I1", 1, start - 10, 100, 100);
    charge("I1", 1, "Int", dayNumber(2026, 11, 16), 4);
    client("C9", "001", "CASH SALE");
    loan("C9", 1, start - 10, 100, 100);
    client("B1", "001", "BADDEBT");
    loan("B1", 1, start - 10, 100, 100, "BAD");
    // The other branch.
    client("S1", "002", "SITHOLE");
    loan("S1", 1, start - 5, 50, 50);

    NullProgress progress;
    InsuranceInformationRun result;
    auto printed = run(progress, &result);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.failures.empty());
    ASSERT_EQ(printed.size(), 2u);  // one report per branch
    EXPECT_EQ(session.SHORTNAME, "Soweto");

    const auto& head = printed[0];
    EXPECT_EQ(head.cover.shortName, "Head Office");
    EXPECT_EQ(head.cover.currentCount, 2);
    EXPECT_EQ(head.cover.newCount, 2);
    EXPECT_EQ(head.cover.paidUpCount, 1);
    EXPECT_EQ(head.cover.totalCount, 4);
    const auto& l = head.lines;
    EXPECT_TRUE(has(l, "CURRENT DEBTORS")) << l.front();
    EXPECT_TRUE(has(l, "INSURANCE INFORMATION  Head Office"));
    EXPECT_TRUE(has(l, "From 01/12/2026 to 14/12/2026"));
    EXPECT_TRUE(has(l, "D1 DLAMINI A 1 Long Street, Town, 0299       600.00       6.00      72.00       400.00       2.60      31.20"));
    EXPECT_TRUE(has(l, "P1 PAIDUP A 1 Long Street, Town, 0299       200.00       2.00      24.00       300.00       1.95      23.40"));
    EXPECT_TRUE(has(l, "NEW BUSINESS FOR THE MONTH"));
    EXPECT_TRUE(has(l, "E1 ERASMUS A 1 Long Street, Town, 0299      1017.77      10.18     122.16      1000.00       6.50      78.00"));
    EXPECT_TRUE(has(l, "E1 ERASMUS A 1 Long Street, Town, 0299       100.00       1.00      12.00       100.00       0.65       7.80"));
    EXPECT_TRUE(has(l, "Current Debtors      2       800.00       8.00      96.00       700.00       4.55      54.60"));
    EXPECT_TRUE(has(l, "New Business for the Month      2      1117.77      11.18     134.16      1100.00       7.15      85.80"));
    EXPECT_TRUE(has(l, "Paid up Accounts for period      1       200.00       2.00      24.00       300.00       1.95      23.40"));
    EXPECT_TRUE(has(l, "Total Accounts      4"));
    for (const char* absent : {"QUIT", "IDLE", "CASH SALE", "BADDEBT", "SITHOLE"})
        for (const auto& line : l) EXPECT_EQ(line.find(absent), std::string::npos) << line;

    // Charged totals brought up to date (and the loan marked unsent); a loan already right,
    // and the loans of clients passed over, are not written.
    const auto e1 = stored("E1", 1);
    EXPECT_DOUBLE_EQ(e1.INTCALC, 7.77);
    EXPECT_DOUBLE_EQ(e1.INSCALC, 10);
    EXPECT_EQ(e1.SENT, 0);
    EXPECT_DOUBLE_EQ(stored("E1", 3).INTCALC, 3);
    EXPECT_EQ(stored("D1", 1).SENT, 1);
    EXPECT_EQ(stored("I1", 1).INTCALC, 0);
    EXPECT_EQ(stored("I1", 1).SENT, 1);
}

// Every listed loan under its own section, in the branch's client order and each client's loan
// order, with the totals it was brought up to: clients whose loans fall in both sections, a
// new sale re-totalled on the way, a new sale paid up within the period, a closed new sale,
// and a branch with new business only.
TEST_F(InsuranceInformationTest, EachLoanIsListedUnderItsOwnSectionInClientOrder) {
    const DayNumber start = session.START_DATE, end = session.END_DATE;
    client("A1", "001", "ALPHA");
    loan("A1", 1, start - 40, 500, 200);
    paid("A1", 1, dayNumber(2026, 11, 20), 100);
    loan("A1", 2, start + 2, 300, 300);
    charge("A1", 2, "Int", dayNumber(2026, 12, 5), 6);
    loan("A1", 3, start + 3, 100, 100, "XOF");
    client("B1", "001", "BETA");
    loan("B1", 1, start, 200, 160);
    paid("B1", 1, dayNumber(2026, 12, 3), 200);
    instalment("B1", 1, dayNumber(2026, 12, 3), 200, 200);
    client("C1", "001", "CHARLIE");
    loan("C1", 1, start - 5, 1000, 800);
    charge("C1", 1, "Insure", dayNumber(2026, 11, 16), 20);
    loan("C1", 2, end, 100, 100);
    client("S1", "002", "SITHOLE");
    loan("S1", 1, start + 1, 50, 40);

    const std::string street = " A 1 Long Street, Town, 0299";
    struct Listed {
        const char* branch;
        const char* section;
        std::string line;
    };
    const Listed expected[] = {
        {"Head Office", "CURRENT DEBTORS", "A1 ALPHA" + street + "       400.00       4.00      48.00       200.00       1.30      15.60"},
        {"Head Office", "CURRENT DEBTORS", "C1 CHARLIE" + street + "      1020.00      10.20     122.40       800.00       5.20      62.40"},
        {"Head Office", "NEW BUSINESS FOR THE MONTH", "A1 ALPHA" + street + "       306.00       3.06      36.72       300.00       1.95      23.40"},
        {"Head Office", "NEW BUSINESS FOR THE MONTH", "B1 BETA" + street + "       200.00       2.00      24.00       160.00       1.04      12.48"},
        {"Head Office", "NEW BUSINESS FOR THE MONTH", "C1 CHARLIE" + street + "       100.00       1.00      12.00       100.00       0.65       7.80"},
        {"Soweto", "NEW BUSINESS FOR THE MONTH", "S1 SITHOLE" + street + "        50.00       0.50       6.00        40.00       0.26       3.12"},
    };

    NullProgress progress;
    InsuranceInformationRun result;
    const auto printed = run(progress, &result);
    EXPECT_TRUE(result.failures.empty());
    ASSERT_EQ(printed.size(), 2u);
    std::vector<std::string> listed, wanted;
    for (const auto& branch : printed) {
        std::string section;
        for (const auto& line : branch.lines) {
            if (line == "CURRENT DEBTORS" || line == "NEW BUSINESS FOR THE MONTH") section = line;
            if (line.find(street) != std::string::npos) listed.push_back(branch.cover.shortName + " / " + section + " / " + line);
        }
    }
    for (const auto& e : expected) wanted.push_back(std::string(e.branch) + " / " + e.section + " / " + e.line);
    EXPECT_EQ(listed, wanted);

    const auto& l = printed[0].lines;
    EXPECT_TRUE(has(l, "Current Debtors      2      1420.00      14.20     170.40      1000.00       6.50      78.00"));
    EXPECT_TRUE(has(l, "New Business for the Month      3       606.00       6.06      72.72       560.00       3.64      43.68"));
    EXPECT_TRUE(has(l, "Paid up Accounts for period      1       200.00       2.00      24.00       160.00       1.04      12.48"));
    EXPECT_TRUE(has(l, "Total Accounts      5"));
    EXPECT_TRUE(has(printed[1].lines, "Total Accounts      1"));
    EXPECT_DOUBLE_EQ(stored("A1", 2).INTCALC, 6);
    EXPECT_DOUBLE_EQ(stored("C1", 1).INSCALC, 20);
}

// A paid-up loan is told by its own last instalment, in the order the instalments were made
// up: not by the next loan's or the next client's, nor by an earlier one of its own.
TEST_F(InsuranceInformationTest, APaidUpLoanIsToldByItsOwnLastInstalment) {
    const DayNumber before = dayNumber(2026, 10, 10), inPeriod = dayNumber(2026, 12, 10);
    struct Case {
        const char* id;
        std::vector<DayNumber> own;   // the paid-up loan 1's instalments, in the order made
        bool listed;
    };
    const Case cases[] = {
        {"A1", {inPeriod, before}, false},   // its last made lies before the period
        {"B1", {before}, false},             // loan 2 and client C1 have instalments in the period
        {"C1", {before, inPeriod}, true},
        {"D1", {}, false},                   // none at all
    };
    for (const auto& c : cases) {
        client(c.id, "001", std::string("PAID") + c.id);
        loan(c.id, 1, dayNumber(2026, 6, 1), 200, 200);
        paid(c.id, 1, dayNumber(2026, 7, 1), 200);
        for (DayNumber day : c.own) instalment(c.id, 1, day, 100, 100);
    }
    loan("B1", 2, dayNumber(2026, 6, 1), 200, 200);
    instalment("B1", 2, inPeriod, 100, 0);

    NullProgress progress;
    auto printed = run(progress);
    ASSERT_FALSE(printed.empty());
    for (const auto& c : cases) {
        const std::string line = std::string(c.id) + " PAID" + c.id +
                                 " A 1 Long Street, Town, 0299         0.00       0.00       0.00       200.00       1.30      15.60";
        EXPECT_EQ(has(printed[0].lines, line), c.listed) << c.id;
    }
    EXPECT_EQ(printed[0].cover.paidUpCount, 1);
}

TEST_F(InsuranceInformationTest, OneBranchOnlyAndACancelPrintsNothingMore) {
    client("D1", "001", "DLAMINI");
    loan("D1", 1, session.START_DATE - 1, 800, 400);
    client("S1", "002", "SITHOLE");
    loan("S1", 1, session.START_DATE - 1, 50, 50);
    session.BRANCH = "002";
    NullProgress progress;
    auto printed = run(progress);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].cover.shortName, "Soweto");

    struct StopNow : Progress {
        void step(int, std::int64_t) override {}
        bool cancelled() override { return true; }
    } stop;
    session.BRANCH.clear();
    InsuranceInformationRun result;
    EXPECT_TRUE(run(stop, &result).empty());
    EXPECT_TRUE(result.cancelled);
}

// A loan whose totals cannot be written is printed all the same, with its payments (read
// again, as the re-total that walked them failed) and the totals it had; the run goes on to
// the next client, whose totals are already right and are not written.
TEST_F(InsuranceInformationTest, ALoanWhoseTotalsCannotBeWrittenIsPrintedWithItsPayments) {
    const DayNumber start = session.START_DATE;
    client("D1", "001", "DLAMINI");
    loan("D1", 1, start - 1, 800, 400);
    charge("D1", 1, "Int", dayNumber(2026, 11, 16), 4);
    paid("D1", 1, dayNumber(2026, 11, 20), 200);
    paid("D1", 1, dayNumber(2026, 12, 5), 100);
    client("D2", "001", "DUBE");
    loan("D2", 1, start - 1, 500, 100);
    paid("D2", 1, dayNumber(2026, 11, 20), 50);
    session.BRANCH = "001";
    auto& faults = test::injectFaults(*db);
    faults.failAt(test::FaultBackend::Op::Update, 1, test::FaultBackend::Fault::IoError);

    NullProgress progress;
    InsuranceInformationRun result;
    const auto printed = run(progress, &result);
    ASSERT_TRUE(faults.fired());
    EXPECT_EQ(result.failures, std::vector<std::string>{"Loan D1 1: File System Error"});
    ASSERT_EQ(printed.size(), 1u);
    const auto& l = printed[0].lines;
    EXPECT_TRUE(has(l, "D1 DLAMINI A 1 Long Street, Town, 0299       600.00       6.00      72.00       400.00       2.60      31.20"));
    EXPECT_TRUE(has(l, "D2 DUBE A 1 Long Street, Town, 0299       450.00       4.50      54.00       100.00       0.65       7.80"));
    EXPECT_EQ(printed[0].cover.currentCount, 2);
    EXPECT_EQ(stored("D1", 1).INTCALC, 0);
    EXPECT_EQ(stored("D1", 1).SENT, 1);
    EXPECT_EQ(stored("D2", 1).SENT, 1);
}

// A progress window that notes whether a frame was open at any step (one per client).
struct SeesOpenFrame : Progress {
    explicit SeesOpenFrame(store::Database& db) : db(db) {}
    void step(int, std::int64_t) override { seen = seen || db.inTransaction(); }
    bool cancelled() override { return false; }
    store::Database& db;
    bool seen = false;
};

// The current debtors' re-totals land in batches of many loans: between clients a frame is
// still open, and none is left open at the end. A store that stops landing anything part-way
// (as a kill would) leaves every loan either re-totalled whole (its interest total and its
// unsent mark both written) or untouched (both as they were), the report's figures are those
// of a clean run, and a second run re-totals the rest.
TEST_F(InsuranceInformationTest, AFaultInsideABatchLeavesEachLoanWholeOrUntouchedAndASecondRunFinishes) {
    constexpr int kLoans = 400;
    auto idOf = [](int i) {
        char id[8];
        std::snprintf(id, sizeof id, "B%05d", i);
        return std::string(id);
    };
    {
        store::Transaction frame(*db);
        for (int i = 0; i < kLoans; ++i) {
            client(idOf(i), "001", "BATCH");
            loan(idOf(i), 1, session.START_DATE - 30, 100, 100);
            charge(idOf(i), 1, "Int", dayNumber(2026, 11, 16), 4);
        }
        ASSERT_TRUE(frame.commit());
    }
    auto state = [&](int i) {
        const auto l = stored(idOf(i), 1);
        if (cents(l.INTCALC) == 400 && l.SENT == 0) return 'W';  // whole
        if (cents(l.INTCALC) == 0 && l.SENT == 1) return 'U';    // untouched
        return '?';
    };
    session.BRANCH = "001";
    NullProgress progress;
    auto& faults = test::injectFaults(*db);
    // Every frame fails to land from the 250th on: a loan's own frame then, and the batch
    // around it when it ends; the first batch has landed by then.
    faults.failAt(test::FaultBackend::Op::Commit, 250, test::FaultBackend::Fault::IoError, 1 << 30);
    InsuranceInformationRun broken;
    const auto brokenPrinted = run(progress, &broken);
    ASSERT_TRUE(faults.fired());
    EXPECT_FALSE(broken.failures.empty());
    EXPECT_TRUE(broken.readError.empty()) << broken.readError;
    std::string states;
    for (int i = 0; i < kLoans; ++i) states += state(i);
    EXPECT_EQ(states.find('?'), std::string::npos) << states;
    EXPECT_NE(states.find('W'), std::string::npos) << "an earlier batch landed";
    EXPECT_NE(states.find('U'), std::string::npos) << "the failing batch landed nothing";

    faults.clear();
    // Between clients the window hears Cancel: by then earlier clients' re-totals are still
    // in the open batch rather than each landed on its own.
    SeesOpenFrame watching(*db);
    InsuranceInformationRun second;
    const auto printed = run(watching, &second);
    EXPECT_TRUE(second.failures.empty());
    EXPECT_TRUE(watching.seen);
    EXPECT_FALSE(db->inTransaction());
    for (int i = 0; i < kLoans; ++i) EXPECT_EQ(state(i), 'W') << i;
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].cover.currentCount, kLoans);
    ASSERT_EQ(brokenPrinted.size(), 1u);
    EXPECT_EQ(brokenPrinted[0].lines, printed[0].lines);
}

// A batch lands after its re-totals, or once it has held the writer lock for its time; loans that
// needed none are no reason to land it (on the data server every landing is waited on). A second
// run over a re-totalled book writes nothing: each commit is a landing.
TEST_F(InsuranceInformationTest, ABatchOfLoansThatNeedNoReTotalLandsOnlyForItsTime) {
    constexpr int kClients = 1000;
    {
        store::Transaction frame(*db);
        for (int i = 0; i < kClients; ++i) {
            char id[8];
            std::snprintf(id, sizeof id, "Q%05d", i);
            client(id, "001", "QUIET");
            loan(id, 1, session.START_DATE - 30, 100, 100);
            charge(id, 1, "Int", dayNumber(2026, 11, 16), 4);
        }
        ASSERT_TRUE(frame.commit());
    }
    session.BRANCH = "001";
    NullProgress progress;
    InsuranceInformationRun first;
    run(progress, &first);
    ASSERT_TRUE(first.failures.empty());
    auto& store = test::injectFaults(*db);
    const auto began = std::chrono::steady_clock::now();
    InsuranceInformationRun again;
    run(progress, &again);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(again.failures.empty());
    // The last batch's landing, and one for each 50 ms the run took at most.
    const auto byTime = std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 50;
    EXPECT_LE(store.calls(test::FaultBackend::Op::Commit), 1 + byTime) << "the run took " << byTime * 50 << "+ ms";
}

// Reading the book holds no writer lock: a run over loans whose totals are right opens no frame
// while it walks the clients (another station's posting is never kept waiting by it), and lists
// the same lines as the run that re-totalled them. A loan found wrong then opens one.
TEST_F(InsuranceInformationTest, LoansWhoseTotalsAreRightAreReadOutsideAnyFrame) {
    const DayNumber start = session.START_DATE;
    for (const char* id : {"R1", "R2", "R3"}) {
        client(id, "001", std::string("RIGHT") + id);
        loan(id, 1, start - 30, 600, 300);
        loan(id, 2, start + 2, 400, 200);
        charge(id, 1, "Int", dayNumber(2026, 11, 16), 4);
        paid(id, 1, dayNumber(2026, 11, 20), 50);
    }
    session.BRANCH = "001";
    SeesOpenFrame first(*db);
    InsuranceInformationRun retotalled;
    const auto printedFirst = run(first, &retotalled);
    ASSERT_TRUE(retotalled.failures.empty());
    EXPECT_TRUE(first.seen) << "the first run's re-totals are made in frames";
    ASSERT_EQ(stored("R1", 1).INTCALC, 4);

    SeesOpenFrame second(*db);
    InsuranceInformationRun again;
    const auto printed = run(second, &again);
    EXPECT_TRUE(again.failures.empty());
    EXPECT_FALSE(second.seen);
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_EQ(printedFirst.size(), 1u);
    EXPECT_EQ(printed[0].lines, printedFirst[0].lines);
    EXPECT_EQ(printed[0].cover.currentCount, 3);
    EXPECT_EQ(printed[0].cover.newCount, 3);
}

// On the data server too the loans found wrong are re-totalled in frames between the snapshot's
// reads, over two branches: a client's second loan is checked after its first was written (the
// batch began between), a loan of the period is listed with its new totals. The server prints
// the pages the local store prints and writes the same totals, and a second run there prints
// them again.
TEST_F(InsuranceInformationTest, OnTheServerReTotalsBetweenTheSnapshotsReadsAsTheLocalStoreDoes) {
    const DayNumber start = session.START_DATE;
    std::vector<std::string> ids;
    for (int i = 0; i < 24; ++i) {
        const std::string id = "W" + std::to_string(100 + i);
        ids.push_back(id);
        client(id, i % 2 ? "001" : "002", "WRONG" + std::to_string(i));
        loan(id, 1, start - 30, 600 + i, 300);
        loan(id, 2, start + 2, 400, 200);
        if (i % 3 == 0) charge(id, 1, "Int", dayNumber(2026, 11, 16), 4);
        if (i % 2 == 0) charge(id, 2, "Insure", dayNumber(2026, 12, 3), 2);
        paid(id, 1, dayNumber(2026, 11, 20), 50 + i);
    }
    if (!store::testing::TestServer::get().available()) GTEST_SKIP() << store::testing::TestServer::get().reason();
    store::testing::ServerCopy copy;
    store::Database* server = copy.copyOf(*db, folder / "server");
    ASSERT_NE(server, nullptr);
    NullProgress progress;
    InsuranceInformationRun there, here, again;
    const auto printedThere = runOn(*server, progress, &there);
    const auto printedHere = run(progress, &here);
    const auto printedAgain = runOn(*server, progress, &again);
    EXPECT_TRUE(there.failures.empty());
    EXPECT_TRUE(here.failures.empty());
    EXPECT_TRUE(again.failures.empty());
    ASSERT_EQ(printedHere.size(), 2u);
    ASSERT_EQ(printedThere.size(), 2u);
    ASSERT_EQ(printedAgain.size(), 2u);
    for (std::size_t b = 0; b < 2; ++b) {
        EXPECT_EQ(printedThere[b].lines, printedHere[b].lines) << b;
        EXPECT_EQ(printedAgain[b].lines, printedHere[b].lines) << b;
    }
    store::File<rec::LOANS> onServer(*server);
    for (const auto& id : ids)
        for (int no = 1; no <= 2; ++no) {
            onServer.clear();
            onServer.rec.CLIENT_ID = id;
            onServer.rec.LOAN_NO = static_cast<std::int16_t>(no);
            onServer.rec.LOAN_TYPE = "Short Term";
            ASSERT_TRUE(onServer.get(rec::LOANS::Key::BY_CLIENT)) << id << " " << no;
            const rec::LOANS local = stored(id, no);
            EXPECT_EQ(onServer.rec.INTCALC, local.INTCALC) << id << " " << no;
            EXPECT_EQ(onServer.rec.INSCALC, local.INSCALC) << id << " " << no;
            EXPECT_EQ(onServer.rec.SENT, local.SENT) << id << " " << no;
        }
    EXPECT_EQ(stored("W100", 1).INTCALC, 4);
}

// On the data server the report prints the same pages, and its round trips grow with the rows it
// reads, not with the clients and loans: each client's loans and payments are read for many
// clients at once, scattered as they are in the files' key order (the clients come by name). The
// book is one of clients with many payments each, and one of clients with a few: a page of the
// latter's rows holds many clients.
class InsuranceInformationRoundTrips : public InsuranceInformationTest, public ::testing::WithParamInterface<int> {};

TEST_P(InsuranceInformationRoundTrips, OnTheServerGrowWithTheRowsReadNotWithTheLoans) {
    const int payments = GetParam();
    // Rows the report reads per client: the client, two loans and their payments.
    const std::int64_t rowsPerClient = 1 + 2 + 2 * payments;
    const DayNumber start = session.START_DATE;
    int added = 0;
    const auto addClients = [&](int clients) {
        store::Transaction frame(*db);
        ASSERT_TRUE(frame.ok());
        for (int i = added; i < added + clients; ++i) {
            // Numbered against the names' order, so that each client's rows lie apart.
            const std::string id = "S" + std::to_string(900000 - i * 7);
            client(id, "001", "SURNAME" + std::to_string(100000 + i));
            for (int no = 1; no <= 2; ++no) {
                loan(id, no, start - 40 - i % 30, 2000 + i, 1000);
                for (int k = 0; k < payments; ++k) paid(id, no, start - 35 + k % 30, 10);
            }
        }
        ASSERT_TRUE(frame.commit());
        added += clients;
    };
    if (!store::testing::TestServer::get().available()) GTEST_SKIP() << store::testing::TestServer::get().reason();
    session.BRANCH = "001";
    const auto trips = store::testing::roundTripsAtTwoSizes(*db, folder, addClients, [&](store::Database& where) {
        NullProgress progress;
        const auto printed = runOn(where, progress);
        EXPECT_EQ(printed.size(), 1u);
        return printed.empty() ? std::vector<std::string>{} : printed[0].lines;
    });
    RecordProperty("waits_at_40", static_cast<int>(trips.at40));
    RecordProperty("waits_at_400", static_cast<int>(trips.at400));
    RecordProperty("server_ms_at_400", static_cast<int>(trips.serverTimeAt400.count()));
    EXPECT_GT(trips.linesAt400, trips.linesAt40);
    // Beside the rows read, the batches its corrections read in land on their time.
    EXPECT_LE(trips.at400 - trips.at40, 360 * rowsPerClient / 200 + trips.timedLandings())
        << "40 clients: " << trips.at40 << " waits, 400 clients: " << trips.at400 << " in "
        << trips.serverTimeAt400.count() << " ms";
}

INSTANTIATE_TEST_SUITE_P(PaymentsPerLoan, InsuranceInformationRoundTrips, ::testing::Values(40, 3));

}  // namespace
}  // namespace tova::insurer
