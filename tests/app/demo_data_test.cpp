// The demo installation with its sample business: the clients, the loans, the payment and
// the stock units land, and the paid loan's figures add up.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "accounts/loan_account.h"
#include "app/demo_data.h"
#include "core/installation.h"
#include "core/session.h"
#include "dictionary/money.h"
#include "dictionary/records.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::app {
namespace {

template <class R>
std::vector<R> allRows(store::Database& db) {
    store::File<R> f(db);
    std::vector<R> out;
    f.clear();
    if (!f.setFileOrder()) return out;
    while (f.next()) out.push_back(f.rec);
    return out;
}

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
    ASSERT_EQ(accounts::retotalLoan(*db, session, prompter, paid.CLIENT_ID.str(), paid.LOAN_NO, "Short Term", loan,
                                    figures),
              accounts::RetotalOutcome::Done);
    EXPECT_GT(accounts::contractTotalCents(loan), cents(paid.CREDIT));
    EXPECT_EQ(cents(loan.AMOUNT_REPAID), cents(paid.CREDIT));
    EXPECT_EQ(figures.amountLeft, accounts::contractTotalCents(loan) - cents(paid.CREDIT));

    const auto units = allRows<rec::STOCK>(*db);
    ASSERT_GE(units.size(), 1u);
    EXPECT_FALSE(allRows<rec::SUPPLIER>(*db).empty());

    db.reset();
    std::filesystem::remove_all(folder);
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
