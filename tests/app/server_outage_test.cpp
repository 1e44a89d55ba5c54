// The demo branch on a data server that stops and starts again. While it is down, the program
// does not start (one message, whichever step of the start-up meets it), the client workspace
// says so once, naming the data server, and does not open (no empty branch in its place); a
// payment says the server cannot be reached and that nothing of it was saved, and nothing is.
// Once the server is back the program starts, the same window opens with the clients and the
// same payment lands, once, without a restart.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accounts/loan_account.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "accounts/ui/payment_form.h"
#include "accounts/ui/schedule_windows.h"
#include "app/demo_data.h"
#include "app/procedures.h"
#include "bureau/bureau_login.h"
#include "bureau/ui/nlr_numbers_window.h"
#include "core/config_row.h"
#include "core/ui/settings_windows.h"
#include "core/installation.h"
#include "core/rights.h"
#include "core/single_instance.h"
#include "core/startup.h"
#include "core/menu.h"
#include "platform/profile_file.h"
#include "platform/report_output.h"
#include "reports/ui/selection_dialogs.h"
#include "store/data_copy.h"
#include "store/data_source.h"
#include "store/pg_test_server.h"
#include "support/all_rows.h"
#include "support/modal_window.h"
#include "support/store_snapshot.h"
#include "windows_closed.h"
#include "workspace/ui/client_workspace.h"
#include "support/frame_probe.h"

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
        // A role of its own, whose login the workstation settings can name as they are.
        login = own.server().freshRole(role);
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
        frames.watch(ctx->db);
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

    // The start-up as the program runs it, on the server's data this workstation's settings
    // name; `hooks` stand in for the frame, the login and the file conversion.
    core::Startup::Outcome startProgram(core::StartupHooks hooks) {
        core::SingleInstance instance(folder / "locks");
        core::Startup startup(session, prompter, *settings, instance, std::move(hooks));
        return startup.run();
    }

    const DayNumber kBusinessDay = dayNumber(2026, 12, 8);
    OwnServer own;
    std::filesystem::path folder;
    store::ServerLogin login;
    std::string role;
    Session session;
    ScriptedPrompter prompter;
    core::Procedures procedures;
    std::unique_ptr<WorkstationSettings> settings;
    std::unique_ptr<AppContext> ctx;
    test::FrameProbe frames;   // fails a test that tells the clerk inside a frame
};

// Wherever the start-up meets the outage (the connection refused, or lost after the data
// opened, after the frame opened, at the login before the business day is written) it says
// so once as the server's outage and halts: no file report, no frame going on into an empty
// branch. Back, the program starts.
TEST_F(ServerOutage, TheProgramSaysSoOnceAndStartsWhenTheServerIsBack) {
    ASSERT_TRUE(store::setServerLogin(*settings, login));
    enum class Step { BeforeStart, DataOpened, FrameOpened, Login };
    struct Case {
        const char* name;
        Step haltAt;
        bool frameOpens;
    };
    const Case cases[] = {
        {"server down before the start", Step::BeforeStart, false},
        {"lost once the data opened", Step::DataOpened, false},
        {"lost once the frame opened", Step::FrameOpened, true},
        {"lost at the login, the business day still to write", Step::Login, true},
    };
    const std::string says = "Data Server: The data server cannot be reached, so the program cannot start.|Nothing "
                             "was changed. When the server is back, start the program again.|Data: " +
                             login.describe();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.haltAt == Step::Login) {
            // Security on, and a business day before today's: the start-up writes the day
            // after the login.
            store::File<rec::CONFIG> config(db());
            config.clear();
            ASSERT_TRUE(config.setFileOrder());
            const auto read = config.next();
            ASSERT_TRUE(read);
            config.rec.SECURITY = 1;
            config.rec.DATE = kBusinessDay - 1;
            ASSERT_TRUE(config.put());
        }
        bool frameOpened = false;
        core::StartupHooks hooks;
        hooks.convertFiles = [&](store::Database&) {
            if (c.haltAt == Step::DataOpened) ASSERT_TRUE(own.halt());
        };
        hooks.openFrame = [&] {
            frameOpened = true;
            if (c.haltAt == Step::FrameOpened) ASSERT_TRUE(own.halt());
        };
        hooks.login = [&](store::Database&) {
            if (c.haltAt == Step::Login) EXPECT_TRUE(own.halt());
            session.CANCELLED = false;
            return true;
        };
        if (c.haltAt == Step::BeforeStart) ASSERT_TRUE(own.halt());
        prompter = ScriptedPrompter{};
        EXPECT_EQ(startProgram(hooks), core::Startup::Outcome::Halt);
        EXPECT_EQ(frameOpened, c.frameOpens);
        ASSERT_EQ(prompter.texts().size(), 1u) << ::testing::PrintToString(prompter.texts());
        EXPECT_EQ(prompter.texts().front().rfind(says, 0), 0u) << prompter.texts().front();
        EXPECT_EQ(prompter.texts().front().find(login.password.reveal()), std::string::npos);

        ASSERT_TRUE(own.resume());
        prompter = ScriptedPrompter{};
        hooks.convertFiles = nullptr;
        hooks.openFrame = nullptr;
        hooks.login = [&](store::Database&) {
            session.CANCELLED = false;
            return true;
        };
        EXPECT_EQ(startProgram(hooks), core::Startup::Outcome::Run) << ::testing::PrintToString(prompter.texts());
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
    }
    rec::CONFIG config;
    const auto read = core::readConfig(db(), config);
    ASSERT_TRUE(read);
    EXPECT_EQ(config.DATE, kBusinessDay) << "the business day once the server was back";
}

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

// Windows of their own making, and list windows started in two halves, open their files before
// they read anything: with the server down none opens, one message names the server and the
// first file; back, each opens on its rows.
TEST_F(ServerOutage, EveryWindowOfTheBranchsDataSaysSoOnceAndOpensWhenTheServerIsBack) {
    const auto loans = test::allRows<rec::LOANS>(db());
    ASSERT_FALSE(loans.empty());
    const rec::LOANS loan = loans.front();
    session.CLIENT_ID = loan.CLIENT_ID.str();
    session.LOAN_NO = loan.LOAN_NO;
    session.LOAN_TYPE = loan.LOAN_TYPE.str();
    tova::ui::WindowContext wc{db(), session, prompter};
    wc.settings = settings.get();
    rec::LOANS retotalled;
    accounts::LoanFigures figures;
    ASSERT_TRUE(accounts::retotalLoan(db(), session, prompter, session.CLIENT_ID, session.LOAN_NO, session.LOAN_TYPE,
                                      retotalled, figures)
                    .isDoneWith(accounts::LoanRetotal::Retotalled));
    ProfileFile money(folder / "Money.ini");
    report::RecordingReportOutput receipt;
    accounts::PaymentServices services{db(), session, prompter, receipt, money, ""};
    // NLR numbers opens without waiting: the caption of each window of it left shown.
    auto shownNlrWindows = [] {
        std::vector<std::string> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "NLR Enquiry and Registration No's") {
                shown.push_back(w->windowTitle().toStdString());
                w->close();
            }
        return shown;
    };
    // The message through the window's prompter; a list window of the menu tells it in a
    // message box of its own, seen here by its caption.
    const std::string box = "Data Server";
    auto message = [](const std::string& file) {
        return "Data Server: The data server cannot be reached, so " + file +
               " could not be read.|The window was not opened. When the server is back, open it again.";
    };
    struct Case {
        const char* name;
        std::function<void()> open;
        std::string caption;   // of the window once the server is back
        std::string said;      // with the server down: the one message, nothing else
    };
    const Case cases[] = {
        {"employers, the details under the list", [&] { procedures.call("Browse_Employers"); },
         "Browse the Employer File", box},
        {"job ids, started at the last", [&] { procedures.call("CompJobID"); }, "Browse the Job ID file", box},
        {"enquiry results", [&] { procedures.call("Comp_View_Enq"); }, "View Enquiry Results", box},
        {"stock with its movements", [&] { procedures.call("Browse_Stock"); }, "Browse the Stock file", box},
        {"a loan's schedule", [&] { accounts::ui::Browse_SchedMan(wc, loan); }, "Browse the Schedule File",
         message("SCHEDULE")},
        {"NLR numbers", [&] { bureau::ui::Insert_NLR(db(), prompter, session.CLIENT_ID, kBusinessDay, nullptr); },
         "NLR Enquiry and Registration No's", message("CLIENT")},
        {"the configuration", [&] { core::ui::Update_Config(db(), session, prompter, nullptr); }, "Update Config Data",
         message("CONFIG")},
        {"a payment form, its loan's figures read first",
         [&] { (void)accounts::Update_Payment_New(services, figures, tova::ui::Request::Insert, nullptr, nullptr); },
         "Make a Payment - Record Will Be Added", message("SCHEDULE")},
    };
    auto opened = [&](const Case& c) {
        WindowsClosed closed;
        c.open();
        auto captions = closed.captions();
        for (const auto& shown : shownNlrWindows()) captions.push_back(shown);
        return captions;
    };

    ASSERT_TRUE(own.halt());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter = ScriptedPrompter{};
        auto said = opened(c);
        for (const auto& text : prompter.texts()) said.push_back(text);
        EXPECT_EQ(said, std::vector<std::string>{c.said});
    }
    ASSERT_TRUE(own.resume());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter = ScriptedPrompter{};
        EXPECT_EQ(opened(c), std::vector<std::string>{c.caption});
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
    }
}

// A run that lands in batches (the monthly interest, the bureau's loan closures, Register All
// Clients, the bureau export), stopped by the outage part-way, says so once as a run that
// stopped and what became of its work (what it saved stays; running it again finishes it, or,
// for the two that queue everything on every run, queues it all again): no "nothing was saved",
// no closing report that could pass for the whole run. Back, the same run finishes without a
// word of it.
TEST_F(ServerOutage, ARunStoppedPartWaySaysSoOnceAndFinishesWhenRunAgain) {
    // The bureau log-in the export needs before it runs.
    {
        auto key = bureau::bureauPinKey(*settings);
        ASSERT_TRUE(key);
        store::File<rec::MLCB> mlcb(db());
        ASSERT_TRUE(mlcb.empty());
        mlcb.rec.ACC = "ABC123-1";
        ASSERT_TRUE(bureau::setBureauPassword(mlcb.rec, key->reveal(), "s3cret"));
        mlcb.rec.BNCHCODE = "ABC123";
        ASSERT_TRUE(mlcb.add());
    }
    const std::vector<std::string> exportNotice = {
        "CompuScan file: This process will produce a \"CompExp.CSV\" file. Please e-mail this file to CompuScan"};
    struct Case {
        const char* procedure;
        bool asksADate;          // its date dialog comes first (accepted as it is offered)
        std::string stoppedAt;   // the file the message names
        std::vector<std::string> before;   // what it says before the run
        bool requeues;                     // every run queues all its rows again
    };
    const Case cases[] = {
        {"Calc_Monthly_Interest", true, "LOANS", {}, false},
        {"Comp_Loan_Closures", false, "LOANS", {}, false},
        {"Comp_Register_All", false, "CLIENT", {}, true},
        {"Comp_Export", false, "CLIENT", exportNotice, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure);
        // Runs the procedure from the menu; with `haltOnTheWay` the server goes once the run is
        // under way (its progress window up).
        auto run = [&](bool haltOnTheWay) {
            prompter = ScriptedPrompter{};
            auto haltInProgress = [&](const QWidget* below) {
                if (haltOnTheWay) test::whenModal([&](QWidget*) { ASSERT_TRUE(own.halt()); }, below);
            };
            if (c.asksADate) {
                test::whenModal([&](QWidget* w) {
                    auto* date = qobject_cast<reports::SelectionDialog*>(w);
                    ASSERT_NE(date, nullptr) << w->windowTitle().toStdString();
                    haltInProgress(date);
                    date->acceptButton()->click();
                });
            } else {
                haltInProgress(nullptr);
            }
            procedures.call(c.procedure);
        };
        run(true);
        auto says = c.before;
        const std::string stopped = "Data Server: The data server cannot be reached, so the run stopped at " + c.stoppedAt;
        says.push_back(stopped + (c.requeues ? ".|What it queued before it stopped stays queued. When the server is "
                                               "back, run it again: it queues everything again, what is already "
                                               "queued included."
                                             : ".|What it saved before it stopped stays saved. When the server is "
                                               "back, run it again to finish it."));
        EXPECT_EQ(prompter.texts(), says);

        ASSERT_TRUE(own.resume());
        run(false);
        for (const auto& text : prompter.texts()) {
            EXPECT_EQ(text.find("Data Server"), std::string::npos) << text;
            EXPECT_EQ(text.find("stopped"), std::string::npos) << text;
        }
    }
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
