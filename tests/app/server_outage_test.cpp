// The demo branch on a data server that stops and starts again. While it is down, the client
// workspace says so once, naming the data server, and does not open (no empty branch in its
// place); a payment says the server cannot be reached and that nothing of it was saved, and
// nothing is. Once the server is back the same window opens with the clients and the same
// payment lands, once, without a restart.

#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accounts/loan_account.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "app/demo_data.h"
#include "app/procedures.h"
#include "core/installation.h"
#include "core/rights.h"
#include "core/menu.h"
#include "platform/profile_file.h"
#include "platform/report_output.h"
#include "store/data_copy.h"
#include "store/pg_test_server.h"
#include "support/all_rows.h"
#include "support/modal_window.h"
#include "support/store_snapshot.h"
#include "windows_closed.h"
#include "workspace/ui/client_workspace.h"

namespace tova::app {
namespace {

using store::testing::OwnServer;

class ServerOutage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(own.started());
        if (!own.server().available()) GTEST_SKIP() << own.server().reason();
        folder = std::filesystem::temp_directory_path() / ("tova-outage-" + std::to_string(std::random_device{}()));
        ASSERT_TRUE(core::install(folder, "owner-secret", core::demoInstallation(folder, "admin-secret")).ok);
        ASSERT_TRUE(addDemoData(folder, "owner-secret", kBusinessDay).ok);
        // The demo branch's data, moved onto the server as a branch that outgrew one
        // workstation moves it.
        login = own.server().freshSchema(schema);
        store::Status st;
        {
            auto local = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
            ASSERT_TRUE(local) << st.text;
            auto server = store::Database::openServer(folder, login, store::Database::Mode::CreateNew, st);
            ASSERT_TRUE(server) << st.text << ": " << st.detail;
            const auto copied = store::copyData(*local, *server, store::storeFiles());
            ASSERT_TRUE(copied.ok) << copied.failedFile << ": " << copied.error;
        }
        session.WORK_FOLDER = folder;
        session.fixedToday = kBusinessDay;
        session.END_DATE = kBusinessDay;
        settings = std::make_unique<WorkstationSettings>(folder);
        auto data = store::Database::openServer(folder, login, store::Database::Mode::OpenExisting, st);
        ASSERT_TRUE(data) << st.text << ": " << st.detail;
        ctx = std::make_unique<AppContext>(AppContext{session, prompter, *settings, std::move(data), {}, nullptr});
        store::File<rec::BUSERS> users(db());
        users.clear();
        ASSERT_TRUE(users.setFileOrder() && users.next());
        core::copyLoginValues(users.rec, session);
        session.LOGPROG = users.rec.USERNAME.str();
        registerProcedures(procedures, *ctx);
    }
    void TearDown() override {
        ctx.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    store::Database& db() { return *ctx->db; }

    // Opens the client workspace; the captions of the windows that opened and, of the client
    // workspace, the clients it listed.
    std::vector<std::string> openWorkspace(int& clientsListed) {
        clientsListed = -1;
        test::whenModal([&](QWidget* w) {
            if (auto* workspace = qobject_cast<workspace::ui::ClientWorkspace*>(w))
                clientsListed = workspace->clients()->rowCount();
        });
        WindowsClosed closed;
        procedures.call("Browse_Clients_Quote_New");
        return closed.captions();
    }

    const DayNumber kBusinessDay = dayNumber(2026, 12, 8);
    OwnServer own;
    std::filesystem::path folder;
    store::ServerLogin login;
    std::string schema;
    Session session;
    ScriptedPrompter prompter;
    core::Procedures procedures;
    std::unique_ptr<WorkstationSettings> settings;
    std::unique_ptr<AppContext> ctx;
};

TEST_F(ServerOutage, TheClientWorkspaceSaysSoOnceAndOpensWhenTheServerIsBack) {
    const auto clients = test::allRows<rec::CLIENT>(db()).size();
    ASSERT_GT(clients, 0u);

    ASSERT_TRUE(own.halt());
    int listed = -1;
    EXPECT_EQ(openWorkspace(listed), std::vector<std::string>{}) << "a window opened";
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Data Server: The data server cannot be reached, so CONFIG could not be "
                                       "read.|The window was not opened. When the server is back, open it again."});

    ASSERT_TRUE(own.resume());
    prompter = ScriptedPrompter{};
    EXPECT_EQ(openWorkspace(listed), std::vector<std::string>{"Browse Clients "});
    EXPECT_EQ(listed, static_cast<int>(clients));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
}

TEST_F(ServerOutage, APaymentSavesNothingWhileTheServerIsDownAndLandsOnceWhenItIsBack) {
    const auto loans = test::allRows<rec::LOANS>(db());
    ASSERT_FALSE(loans.empty());
    session.CLIENT_ID = loans.front().CLIENT_ID.str();
    session.LOAN_NO = loans.front().LOAN_NO;
    session.LOAN_TYPE = loans.front().LOAN_TYPE.str();
    rec::LOANS loan;
    accounts::LoanFigures figures;
    ASSERT_TRUE(accounts::retotalLoan(db(), session, prompter, session.CLIENT_ID, session.LOAN_NO, session.LOAN_TYPE,
                                      loan, figures)
                    .isDoneWith(accounts::LoanRetotal::Retotalled));
    ProfileFile money(folder / "Money.ini");
    auto draft = accounts::openPayment(db(), session, figures, money);
    draft.row.CREDIT = 100;
    report::RecordingReportOutput receipt;
    accounts::PaymentServices services{db(), session, prompter, receipt, money, ""};
    session.PRINT_RECEIPT = false;
    const auto before = test::snapshot(db());
    prompter = ScriptedPrompter{};

    ASSERT_TRUE(own.halt());
    EXPECT_EQ(accounts::acceptPayment(services, draft).kind(), core::ResultKind::Failed);
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Data Server: The data server cannot be reached, so TRANSACT could not be read "
                                       "or written.|Nothing of this change was saved. When the server is back, do it "
                                       "again."});

    ASSERT_TRUE(own.resume());
    EXPECT_EQ(test::snapshot(db()), before) << "the server's rows changed";
    prompter = ScriptedPrompter{};
    EXPECT_TRUE(accounts::acceptPayment(services, draft).isDone()) << ::testing::PrintToString(prompter.texts());
    int payments = 0;
    for (const auto& t : test::allRows<rec::TRANSACT>(db()))
        if (t.CLIENT_ID.str() == session.CLIENT_ID && t.TYPE == "Payment" && t.CREDIT == 100) ++payments;
    EXPECT_EQ(payments, 1);
}

}  // namespace
}  // namespace tova::app
