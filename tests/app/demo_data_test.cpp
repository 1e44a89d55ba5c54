// The demo installation with its sample business: the clients, the loans, the payment and
// the stock units land, and the paid loan's figures add up; the clients are saved as the
// client form saves them, the administrator leaves room for the next user, and the book has
// been charged for a month. The reference files hold what the client form looks up, and the
// public holidays have moved the schedules' dates.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "accounts/loan_account.h"
#include "accounts/statement.h"
#include "app/demo_data.h"
#include "app/demo_reference.h"
#include "core/installation.h"
#include "core/session.h"
#include "core/users.h"
#include "dictionary/day_number.h"
#include "dictionary/money.h"
#include "dictionary/picture.h"
#include "dictionary/records.h"
#include "platform/progress.h"
#include "platform/prompter.h"
#include "reports/management_report.h"
#include "store/database.h"
#include "store/file.h"
#include "support/all_rows.h"
#include "workspace/id_number.h"
#include "support/frame_probe.h"

namespace tova::app {
namespace {

using test::allRows;

TEST(DemoData, TheDemoFolderHoldsASmallBusinessWhoseFiguresAddUp) {
    std::random_device rd;
    const auto folder = std::filesystem::temp_directory_path() / ("tova-demo-" + std::to_string(rd()));
    const std::int32_t businessDay = 46000;
    ASSERT_TRUE(core::install(folder, "owner-secret", core::demoInstallation(folder, "admin-secret")).ok);
    const auto added = addDemoData(folder, "owner-secret", businessDay);
    ASSERT_TRUE(added.ok) << added.error;

    store::Status st;
    auto db = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
    ASSERT_TRUE(db) << st.text;

    const auto clients = allRows<rec::CLIENT>(*db);
    EXPECT_GE(clients.size(), 3u);
    for (const auto& c : clients) {
        EXPECT_FALSE(c.EMPLOYER.blank());
        EXPECT_FALSE(c.H_ADDR1.blank());
    }
    EXPECT_GE(allRows<rec::QLOANS>(*db).size(), 2u);

    const auto loans = allRows<rec::LOANS>(*db);
    ASSERT_GE(loans.size(), 1u);
    std::vector<rec::TRANSACT> payments;
    for (const auto& t : allRows<rec::TRANSACT>(*db))
        if (t.TYPE == "Payment") payments.push_back(t);
    ASSERT_EQ(payments.size(), 1u);
    const auto& paid = payments[0];
    EXPECT_EQ(paid.ZDATE, businessDay);

    Session session;
    session.fixedToday = businessDay;
    session.END_DATE = businessDay;
    ScriptedPrompter prompter;
    rec::LOANS loan;
    accounts::LoanFigures figures;
    ASSERT_TRUE(
        accounts::retotalLoan(*db, session, prompter, paid.CLIENT_ID.str(), paid.LOAN_NO, "Short Term", loan, figures)
            .isDoneWith(accounts::LoanRetotal::Retotalled));
    EXPECT_GT(accounts::contractTotalCents(loan), cents(paid.CREDIT));
    EXPECT_EQ(cents(loan.AMOUNT_REPAID), cents(paid.CREDIT));
    EXPECT_EQ(figures.amountLeft, accounts::contractTotalCents(loan) - cents(paid.CREDIT));

    const auto units = allRows<rec::STOCK>(*db);
    ASSERT_GE(units.size(), 1u);
    EXPECT_FALSE(allRows<rec::SUPPLIER>(*db).empty());

    db.reset();
    std::filesystem::remove_all(folder);
}

// A demo folder made once for the tests that read its rows.
class DemoFolder : public ::testing::Test {
protected:
    const std::int32_t kBusinessDay = dayNumber(2026, 12, 8);

    void SetUp() override {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tova-demo-" + std::to_string(rd()));
        ASSERT_TRUE(core::install(folder, "owner-secret", core::demoInstallation(folder, "admin-secret")).ok);
        const auto added = addDemoData(folder, "owner-secret", kBusinessDay);
        ASSERT_TRUE(added.ok) << added.error;
        store::Status st;
        db = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
        ASSERT_TRUE(db) << st.text;
    }
    void TearDown() override {
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::filesystem::path folder;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
};

TEST_F(DemoFolder, ClientsCarryTheirBranchInitialsAndTheGenderOfTheirIdNumber) {
    // The branch-limited workspace lists the clients whose branch code is the first branch's id.
    const auto branches = allRows<rec::BRANCH>(*db);
    ASSERT_FALSE(branches.empty());
    const auto clients = allRows<rec::CLIENT>(*db);
    ASSERT_GE(clients.size(), 4u);
    for (const auto& c : clients) {
        SCOPED_TRACE(c.SURNAME.str());
        EXPECT_EQ(c.BRANCH_CODE.str(), branches.front().BRANCH_ID.str());
        EXPECT_EQ(c.INITIALS.str(), c.FIRSTNAME.str().substr(0, 1));
        EXPECT_TRUE(workspace::checkIdNumber(c.ID_NUMBER.view(), kBusinessDay).valid) << c.ID_NUMBER.str();
        EXPECT_EQ(c.GENDER.str(), workspace::checkIdNumber(c.ID_NUMBER.view(), kBusinessDay).gender);
        EXPECT_EQ(c.ZDOB, workspace::birthDateOf(c.ID_NUMBER.view(), kBusinessDay).value_or(-1));
    }
    std::set<std::string> genders;
    for (const auto& c : clients) genders.insert(c.GENDER.str());
    EXPECT_EQ(genders, (std::set<std::string>{"Female", "Male"}));
}

TEST_F(DemoFolder, TheAdministratorHasAnIdNumberSoTheNextUserMayBeAddedWithoutOne) {
    const auto users = allRows<rec::BUSERS>(*db);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_TRUE(workspace::checkIdNumber(users[0].IDNUMBER.view(), kBusinessDay).valid) << users[0].IDNUMBER.str();

    Session session;
    session.fixedToday = kBusinessDay;
    session.LOGPROG = "sysadmin";
    session.USER_CODE = 1;
    ScriptedPrompter prompter;
    store::File<rec::BUSERS> handle(*db);
    core::UserForm form(*db, session, prompter, handle);
    ASSERT_TRUE(form.open(core::UserForm::Request::Insert));
    form.user.USERNAME = "clerk01";
    form.user.SURNAME = "Clerk";
    form.password = "Secret-123";
    const auto st = form.write();
    EXPECT_TRUE(st.ok()) << st.text;
    EXPECT_EQ(allRows<rec::BUSERS>(*db).size(), 2u);
}

TEST_F(DemoFolder, TheLoansHaveBeenChargedForAMonth) {
    // The monthly run of the 16th before the business day charged both loans: the interest
    // list shows their rows and the run register holds the run.
    const DayNumber runDate = dayNumber(2026, 11, 16);
    std::set<std::pair<std::string, int>> charged;
    for (const auto& c : allRows<rec::CSTAT>(*db))
        if (c.TYPE == "Int" && c.ZDATE == runDate && cents(c.DEBIT) > 0) charged.insert({c.CLIENT_ID.str(), c.LOAN_NO});
    const auto loans = allRows<rec::LOANS>(*db);
    ASSERT_EQ(loans.size(), 2u);
    for (const auto& l : loans) EXPECT_TRUE(charged.count({l.CLIENT_ID.str(), l.LOAN_NO})) << l.CLIENT_ID.str();
    for (const auto& l : loans) EXPECT_EQ(l.INTCALCDATE, runDate) << l.CLIENT_ID.str();

    // The paid loan's statement lists the month's charges on the run date, then the payment.
    accounts::Statement statement;
    ASSERT_TRUE(accounts::collectStatementLines(*db, loans.front(), statement).ok());
    std::multiset<std::string> charges;
    std::vector<std::string> later;
    for (const auto& line : statement.lines) {
        if (line.date == runDate && line.debit > 0) charges.insert(line.type);
        if (line.date > runDate) later.push_back(line.type);
    }
    EXPECT_EQ(charges, (std::multiset<std::string>{"Finance Charges", "Funeral Policy", "Monthly Fee"}));
    EXPECT_EQ(later, std::vector<std::string>{"Payment"});
}

// The management report over the demo's whole business: the summary leads from the opening
// to the closing debtors but for the VAT of the loans' monthly fees, which the loans carry from
// their sale, and the deposit on the quotation not yet issued, a receipt with no debtor.
TEST_F(DemoFolder, TheManagementSummaryLeadsToTheClosingDebtors) {
    const auto branches = allRows<rec::BRANCH>(*db);
    ASSERT_FALSE(branches.empty());
    const std::string branch = branches.front().BRANCH_ID.str();
    const DayNumber start = kBusinessDay - 60;
    NullProgress progress;
    std::vector<std::string> failures;
    ASSERT_TRUE(reports::correctManagementData(*db, branch, kBusinessDay, progress, failures));
    store::Status error;
    const auto f = reports::computeManagementFigures(*db, branch, start, kBusinessDay, kBusinessDay, 15, progress, error);
    ASSERT_TRUE(f) << error.text;

    Cents expected = 0;
    std::set<std::string> borrowers;
    for (const auto& l : allRows<rec::LOANS>(*db)) {
        expected -= cents(l.MTH_FEE * 15 / 100);
        borrowers.insert(l.CLIENT_ID.str());
    }
    for (const auto& t : allRows<rec::TRANSACT>(*db))
        if (t.TYPE == "Deposit" && !borrowers.count(t.CLIENT_ID.str())) expected -= cents(t.CREDIT);
    EXPECT_EQ(expected, -(10440 + 60000));  // the VAT of monthly fees of 696.00 in all, a deposit of 600.00
    EXPECT_EQ(f->OPEN_BAL, 0);
    EXPECT_EQ(f->OPEN_BAL + f->SUB11 - f->SUB12 - f->CLOS_BAL, expected);
}

// The client form's lookups offer rows: each client's employer, with the address the client
// took from it, and its language; the places the clients live are in the postal file.
TEST_F(DemoFolder, TheClientsEmployersLanguagesAndPlacesAreRowsOfTheReferenceFiles) {
    std::map<std::string, rec::EMPLOYER> employers;
    for (const auto& e : allRows<rec::EMPLOYER>(*db)) employers[e.NAME.str()] = e;
    std::set<std::string> languages, suburbs;
    for (const auto& l : allRows<rec::LANGUAGE>(*db)) languages.insert(l.NAME.str());
    for (const auto& p : allRows<rec::POSTAL>(*db)) suburbs.insert(p.SUBURB.str());
    EXPECT_TRUE(employers.count("Demo Motors") && employers.count("City Transport"));
    EXPECT_TRUE(languages.count("English") && languages.count("isiZulu"));

    const auto clients = allRows<rec::CLIENT>(*db);
    ASSERT_GE(clients.size(), 4u);
    for (const auto& c : clients) {
        SCOPED_TRACE(c.SURNAME.str());
        ASSERT_TRUE(employers.count(c.EMPLOYER.str())) << c.EMPLOYER.str();
        const auto& e = employers[c.EMPLOYER.str()];
        EXPECT_FALSE(e.ADDR1.blank());
        EXPECT_FALSE(e.EMP_CODE.blank());
        EXPECT_EQ(c.W_ADDR1.str(), e.ADDR1.str());
        EXPECT_EQ(c.W_ADDR3.str(), e.ADDR3.str());
        EXPECT_EQ(c.W_CODE, e.P_CODE);
        EXPECT_EQ(c.EMP_CODE.str(), e.EMP_CODE.str());
        EXPECT_TRUE(languages.count(c.ZLANGUAGE.str())) << c.ZLANGUAGE.str();
        EXPECT_TRUE(suburbs.count(c.H_ADDR2.str())) << c.H_ADDR2.str();
    }
}

// Every year an instalment falls in has its public holidays in the file, and no instalment
// of a quotation or a loan lies on one: the March 2027 instalment, due on Sunday the 28th,
// is on Thursday the 25th, before Good Friday.
TEST_F(DemoFolder, TheSchedulesKeepClearOfThePublicHolidays) {
    std::map<DayNumber, std::string> holidays;
    for (const auto& h : allRows<rec::HOLIDAY>(*db)) holidays[h.DATE] = h.DESCRIPTION.str();
    std::vector<DayNumber> due;
    for (const auto& s : allRows<rec::QSCHED>(*db)) due.push_back(s.ZDATE);
    for (const auto& s : allRows<rec::SCHEDULE>(*db)) due.push_back(s.ZDATE);
    ASSERT_FALSE(due.empty());
    std::set<int> years;
    for (DayNumber d : due) {
        EXPECT_FALSE(holidays.count(d)) << format(d, "d06") << " is " << holidays[d];
        years.insert(yearOf(d));
    }
    for (int year : years)
        for (const auto& h : publicHolidays(year)) EXPECT_EQ(holidays[h.date], h.name) << format(h.date, "d06");

    std::set<DayNumber> march;
    for (DayNumber d : due)
        if (yearOf(d) == 2027 && monthOf(d) == 3) march.insert(d);
    EXPECT_EQ(march, std::set<DayNumber>{dayNumber(2027, 3, 25)});
}

// South Africa's public holidays: Easter's two as the computus gives them, and the day after
// a holiday on a Sunday (past a holiday that day already is).
TEST(DemoData, PublicHolidaysOfAYear) {
    auto on = [](int y, unsigned m, unsigned d) { return dayNumber(y, m, d); };
    const std::vector<std::pair<DayNumber, std::string>> y2027 = {
        {on(2027, 1, 1), "New Year's Day"},        {on(2027, 3, 21), "Human Rights Day"},
        {on(2027, 3, 22), "Human Rights Day observed"}, {on(2027, 3, 26), "Good Friday"},
        {on(2027, 3, 29), "Family Day"},           {on(2027, 4, 27), "Freedom Day"},
        {on(2027, 5, 1), "Workers' Day"},          {on(2027, 6, 16), "Youth Day"},
        {on(2027, 8, 9), "National Women's Day"},  {on(2027, 9, 24), "Heritage Day"},
        {on(2027, 12, 16), "Day of Reconciliation"}, {on(2027, 12, 25), "Christmas Day"},
        {on(2027, 12, 26), "Day of Goodwill"},     {on(2027, 12, 27), "Day of Goodwill observed"},
    };
    std::vector<std::pair<DayNumber, std::string>> got;
    for (const auto& h : publicHolidays(2027)) got.emplace_back(h.date, h.name);
    EXPECT_EQ(got, y2027);

    struct Case {
        DayNumber date;
        const char* name;
    };
    const Case cases[] = {
        {on(2024, 3, 29), "Good Friday"},   {on(2024, 4, 1), "Family Day"},
        {on(2025, 4, 18), "Good Friday"},   {on(2025, 4, 21), "Family Day"},
        {on(2026, 4, 3), "Good Friday"},    {on(2026, 4, 6), "Family Day"},
        {on(2026, 8, 10), "National Women's Day observed"},
        {on(2038, 4, 23), "Good Friday"},   {on(2038, 4, 26), "Family Day"},
        {on(2022, 12, 27), "Christmas Day observed"},   // Monday the 26th is the Day of Goodwill
        {on(2023, 1, 2), "New Year's Day observed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(format(c.date, "d06"));
        std::string name;
        for (const auto& h : publicHolidays(yearOf(c.date)))
            if (h.date == c.date) name = h.name;
        EXPECT_EQ(name, c.name);
    }
}

TEST(DemoData, ANormalInstallationStaysEmpty) {
    std::random_device rd;
    const auto folder = std::filesystem::temp_directory_path() / ("tova-plain-" + std::to_string(rd()));
    ASSERT_TRUE(core::install(folder, "owner-secret", core::demoInstallation(folder, "admin-secret")).ok);
    store::Status st;
    auto db = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
    ASSERT_TRUE(db) << st.text;
    EXPECT_TRUE(allRows<rec::CLIENT>(*db).empty());
    EXPECT_TRUE(allRows<rec::LOANS>(*db).empty());
    db.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tova::app
