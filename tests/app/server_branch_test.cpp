// A branch on the data server as the installer sets it up: `tova-install --server` makes the
// reference files the demo folder holds, and the sample business only when asked;
// `tova-install --workstation` makes a further workstation's folder in one step, with a
// response log of its own, on a machine where the first folder's path means nothing. Both
// workstations then start on the branch, see each other's payment, and a job's response
// posted at one is never posted again at the other. Settings that do not reach the branch's
// data are refused with nothing made. The installer runs as the program it is, each
// workstation with settings of its own.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "accounts/loan_account.h"
#include "accounts/payment_entry.h"
#include "accounts/payment_posting.h"
#include "app/demo_data.h"
#include "bureau/jobs.h"
#include "bureau/response_posting.h"
#include "core/installation.h"
#include "core/single_instance.h"
#include "core/startup.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "platform/profile_file.h"
#include "platform/report_output.h"
#include "store/data_source.h"
#include "store/file.h"
#include "store/pg_test_server.h"
#include "store/remote_table.h"
#include "support/all_rows.h"
#include "support/store_snapshot.h"
#include "support/frame_probe.h"

namespace tova::app {
namespace {

namespace fs = std::filesystem;
using test::allRows;

struct Ran {
    int exitCode = -1;
    std::string out, err;
};

// tova-install with `args`, on the workstation whose settings are in `settingsFolder`.
Ran runInstaller(const fs::path& settingsFolder, const QStringList& args) {
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("TOVA_SETTINGS_DIR", QString::fromStdString(settingsFolder.string()));
    process.setProcessEnvironment(env);
    process.start(TOVA_INSTALL_PROGRAM, args);
    Ran ran;
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        ran.err = "tova-install did not finish";
        return ran;
    }
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = process.readAllStandardOutput().toStdString();
    ran.err = process.readAllStandardError().toStdString();
    return ran;
}

QStringList args(std::initializer_list<std::string> parts) {
    QStringList list;
    for (const auto& p : parts) list << QString::fromStdString(p);
    return list;
}

std::string described(const Ran& ran) {
    return "exit " + std::to_string(ran.exitCode) + "\nout: " + ran.out + "\nerr: " + ran.err;
}

// A folder of the test's own, removed with everything under it.
struct Scratch {
    fs::path path = fs::temp_directory_path() / ("tova-server-branch-" + std::to_string(std::random_device{}()));
    Scratch() { fs::create_directories(path); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A role of the test server with an empty schema of its own, dropped at the end.
struct ServerRole {
    std::string name;
    store::ServerLogin login;
    ServerRole() { login = store::testing::TestServer::get().freshRole(name); }
    ~ServerRole() { store::testing::TestServer::get().dropRole(name); }
};

// Settings of a workstation in `folder` whose [Data] section names `login`.
fs::path settingsFor(const fs::path& folder, const std::optional<store::ServerLogin>& login) {
    WorkstationSettings settings(folder);
    if (login) EXPECT_TRUE(store::setServerLogin(settings, *login));
    else EXPECT_TRUE(settings.prepare());
    return folder;
}

std::unique_ptr<store::Database> openBranch(const store::ServerLogin& login, const fs::path& folder) {
    store::Status st;
    auto db = store::Database::openServer(folder, login, store::Database::Mode::OpenExisting, st);
    EXPECT_TRUE(db) << st.text << " " << st.detail;
    return db;
}

std::set<std::string> languages(store::Database& db) {
    std::set<std::string> out;
    for (const auto& r : allRows<rec::LANGUAGE>(db)) out.insert(r.NAME.str());
    return out;
}
std::set<std::string> postalCodes(store::Database& db) {
    std::set<std::string> out;
    for (const auto& r : allRows<rec::POSTAL>(db)) out.insert(r.SUBURB.str() + " " + r.POSTAL.str() + " " + r.STREET.str());
    return out;
}
std::set<std::string> employers(store::Database& db) {
    std::set<std::string> out;
    for (const auto& r : allRows<rec::EMPLOYER>(db)) out.insert(r.NAME.str() + " " + r.POSCODE.str());
    return out;
}
std::set<std::int32_t> holidays(store::Database& db) {
    std::set<std::int32_t> out;
    for (const auto& r : allRows<rec::HOLIDAY>(db)) out.insert(r.DATE);
    return out;
}

TEST(ServerBranch, TheServerInstallationMakesTheDemoFoldersReferenceFilesAndTheSampleBusinessOnlyWhenAsked) {
    const auto& server = store::testing::TestServer::get();
    if (!server.available()) GTEST_SKIP() << server.reason();
    Scratch scratch;

    // The demo folder, as `tova-install --demo` makes it, holds the reference files to match.
    const auto demo = scratch.path / "demo";
    const auto demoDay = Session{}.today();
    ASSERT_TRUE(core::install(demo, "owner-secret", core::demoInstallation(demo, "admin-secret")).ok);
    ASSERT_TRUE(addDemoData(demo, "owner-secret", demoDay).ok);
    store::Status st;
    auto demoData = store::Database::open(demo, "owner-secret", store::Database::Mode::OpenExisting, st);
    ASSERT_TRUE(demoData) << st.text;

    struct Case {
        const char* name;
        QStringList flags;
        bool business;
    };
    const Case cases[] = {
        {"reference files only", {"--server"}, false},
        {"with the sample business", {"--server", "--sample-business"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerRole role;
        const auto folder = scratch.path / (std::string("first-") + (c.business ? "sample" : "plain"));
        const auto settings = settingsFor(scratch.path / (folder.filename().string() + "-settings"), role.login);
        const auto ran = runInstaller(settings, QStringList(c.flags) << QString::fromStdString(folder.string()));
        ASSERT_EQ(ran.exitCode, 0) << described(ran);
        EXPECT_EQ(ran.out.find(role.login.password.reveal()), std::string::npos);

        auto branch = openBranch(role.login, folder);
        ASSERT_TRUE(branch);
        EXPECT_FALSE(store::Database::exists(folder)) << "the folder keeps no data of its own";
        EXPECT_EQ(allRows<rec::CONFIG>(*branch).size(), 1u);
        EXPECT_EQ(allRows<rec::BUSERS>(*branch).size(), 1u);
        EXPECT_EQ(languages(*branch), languages(*demoData));
        EXPECT_EQ(postalCodes(*branch), postalCodes(*demoData));
        EXPECT_EQ(employers(*branch), employers(*demoData));
        const auto demoHolidays = holidays(*demoData);
        const auto branchHolidays = holidays(*branch);
        for (const auto day : demoHolidays) EXPECT_EQ(branchHolidays.count(day), 1u) << "holiday " << day;
        // Last year's to next year's.
        for (const int year : {yearOf(demoDay) - 1, yearOf(demoDay) + 1})
            EXPECT_EQ(branchHolidays.count(dayNumber(year, 12, 25)), 1u) << "Christmas " << year;

        EXPECT_EQ(allRows<rec::CLIENT>(*branch).size(), c.business ? allRows<rec::CLIENT>(*demoData).size() : 0u);
        EXPECT_EQ(allRows<rec::LOANS>(*branch).size(), c.business ? allRows<rec::LOANS>(*demoData).size() : 0u);
        EXPECT_EQ(allRows<rec::TRANSACT>(*branch).empty(), !c.business);
    }
}

// One workstation of the branch, started as the program starts: its working folder, its own
// settings, the data the start-up opened and the response log its Location.ini names.
struct Workstation {
    fs::path folder;
    fs::path settingsFolder;
    WorkstationSettings settings{settingsFolder};
    Session session;
    ScriptedPrompter prompter;
    std::unique_ptr<core::SingleInstance> instance;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    std::unique_ptr<store::RemoteTable> log;
    std::string dataZone;

    Workstation(fs::path work, fs::path settingsIn) : folder(std::move(work)), settingsFolder(std::move(settingsIn)) {}

    void start() {
        session.WORK_FOLDER = folder;
        instance = std::make_unique<core::SingleInstance>(settingsFolder / "locks");
        core::Startup startup(session, prompter, settings, *instance, {});
        const auto outcome = startup.run();
        ASSERT_EQ(outcome, core::Startup::Outcome::Run) << ::testing::PrintToString(prompter.texts());
        dataZone = startup.dataZone;
        db = startup.takeDatabase();
        store::Status st;
        log = store::RemoteTable::open(session.CONNECT_STRING, rec::C5Resp::def(), st);
        ASSERT_TRUE(log) << st.text << " " << st.detail;
    }

    // Takes `amount` on the first loan of the sample business, as the payment form accepts it.
    void pay(double amount) {
        const std::string client = "0010000001";
        session.CLIENT_ID = client;
        session.LOAN_NO = 1;
        session.END_DATE = session.today();
        rec::LOANS loan;
        accounts::LoanFigures figures;
        ASSERT_TRUE(accounts::retotalLoan(*db, session, prompter, client, 1, kShortTerm, loan, figures)
                        .isDoneWith(accounts::LoanRetotal::Retotalled));
        ProfileFile money(settings.moneyIni());
        auto draft = accounts::openPayment(*db, session, figures, money);
        draft.row.CREDIT = amount;
        report::RecordingReportOutput receipt;
        accounts::PaymentServices services{*db, session, prompter, receipt, money, ""};
        ASSERT_TRUE(accounts::acceptPayment(services, draft).isDone()) << ::testing::PrintToString(prompter.texts());
    }

    std::int64_t repaidCents() {
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = "0010000001";
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = kShortTerm;
        const store::ReadStatus read = loans.get(rec::LOANS::Key::BY_CLIENT);
        EXPECT_EQ(read.found(), store::Found::Row) << read.text;
        return cents(loans.rec.AMOUNT_REPAID);
    }

    bureau::PostResult post(std::int32_t job, const fs::path& file) {
        static const bureau::WrittenOffOf none = [](const rec::LOANS&, std::optional<bureau::WrittenOffLoan>& w) {
            w.reset();
            return store::Status::success();
        };
        bureau::ResponseContext ctx{*db, *log, *session.stamps, session.today(), session.clock(),
                                    session.BRANCH_ID, none};
        return bureau::postJobResponse(ctx, job, file);
    }

    // Whether this workstation's response log holds line 1 of `job`.
    bool logged(std::int32_t job) {
        rec::C5Resp row;
        row.JOBID = job;
        row.REFERENCE_NO = 1;
        const store::ReadStatus read = log->get(static_cast<int>(rec::C5Resp::Key::BY_JOBID), &row);
        EXPECT_FALSE(read.failed()) << read.text;
        return read.found() == store::Found::Row;
    }
};

// A response file answering one enquiry line of `job`.
fs::path responseFile(const fs::path& folder, std::int32_t job) {
    const auto file = folder / ("Resp_" + std::to_string(job) + ".pipe");
    std::ofstream out(file, std::ios::binary);
    const std::string id = "\"" + std::to_string(job) + "\"";
    out << "\"JOBID\"|\"TYPE\"|\"SUBTYPE\"|\"LINE\"|\"STATUS\"|\"CODE\"|\"MESSAGE\"|\"MISC\"|\"FILE\"|\"ENQREF\"|"
           "\"ENQSTART\"|\"SUMMARY\"|\"CC\"|\"NLR\"\r\n"
        << id << "|\"CSENQ\"|\"ENQ\"|\"1\"|\"SUCCESS\"|\"0\"|\"Enquiry answered\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"|\"\"\r\n";
    return file;
}

TEST(ServerBranch, ASecondWorkstationMadeInOneStepWorksBesideTheFirst) {
    const auto& server = store::testing::TestServer::get();
    if (!server.available()) GTEST_SKIP() << server.reason();
    Scratch scratch;
    ServerRole role;
    const auto firstFolder = scratch.path / "counter1";
    const auto secondFolder = scratch.path / "counter2";
    const auto firstSettings = settingsFor(scratch.path / "counter1-settings", role.login);
    const auto secondSettings = settingsFor(scratch.path / "counter2-settings", role.login);

    auto ran = runInstaller(firstSettings, args({"--server", "--sample-business", firstFolder.string()}));
    ASSERT_EQ(ran.exitCode, 0) << described(ran);
    // The second workstation is another machine, where the first folder's path leads nowhere.
    const auto away = scratch.path / "counter1-elsewhere";
    fs::rename(firstFolder, away);
    ran = runInstaller(secondSettings, args({"--workstation", secondFolder.string()}));
    ASSERT_EQ(ran.exitCode, 0) << described(ran);
    EXPECT_NE(ran.out.find("0010 Demo Branch"), std::string::npos) << ran.out;
    fs::rename(away, firstFolder);

    // Its response log is its own, in its folder.
    const auto location = ProfileFile(WorkstationSettings::locationIni(secondFolder)).get("Tova", "Location");
    EXPECT_EQ(location, core::responseLogConnectString(secondFolder));
    EXPECT_TRUE(fs::is_regular_file(core::responseLogFile(secondFolder)));
    EXPECT_EQ(core::responseLogFile(secondFolder).parent_path(), fs::absolute(secondFolder).lexically_normal());
    EXPECT_FALSE(store::Database::exists(secondFolder));

    Workstation first(firstFolder, firstSettings), second(secondFolder, secondSettings);
    ASSERT_NO_FATAL_FAILURE(first.start());
    ASSERT_NO_FATAL_FAILURE(second.start());
    EXPECT_EQ(first.dataZone, "Data: " + role.login.describe());
    EXPECT_EQ(second.dataZone, first.dataZone);

    // A payment taken at one counter is on the loan at the other.
    const auto repaid = second.repaidCents();
    ASSERT_NO_FATAL_FAILURE(first.pay(250));
    EXPECT_EQ(second.repaidCents(), repaid + 25000);

    // A job answered at one workstation, posted there, is not posted again at the other, though
    // the other read the job as still awaiting its response before.
    struct Case {
        const char* name;
        Workstation& posts;
        Workstation& other;
        std::int32_t job;
    };
    const Case cases[] = {{"posted at the first", first, second, 7101}, {"posted at the second", second, first, 7102}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            store::File<rec::C5JOBID> jobs(*c.posts.db);
            jobs.rec = bureau::newJob("batch.txt", c.job, c.posts.session.today());
            ASSERT_TRUE(jobs.add());
        }
        store::File<rec::C5JOBID> seen(*c.other.db);
        seen.clear();
        seen.rec.JOB_ID = c.job;
        const store::ReadStatus read = seen.get(rec::C5JOBID::Key::BY_JOBID);
        ASSERT_EQ(read.found(), store::Found::Row) << read.text;
        ASSERT_TRUE(bureau::awaitingResponse(seen.rec));

        const auto file = responseFile(scratch.path, c.job);
        const auto posted = c.posts.post(c.job, file);
        ASSERT_TRUE(posted.result.isDoneWith(bureau::JobResponse::Posted));
        EXPECT_TRUE(c.posts.logged(c.job));
        const auto after = test::snapshot(*c.other.db);

        const auto again = c.other.post(c.job, file);
        EXPECT_TRUE(again.result.isDoneWith(bureau::JobResponse::AlreadyReceived));
        EXPECT_TRUE(again.notices.empty());
        EXPECT_FALSE(c.other.logged(c.job)) << "the other workstation logged the job's lines";
        EXPECT_EQ(test::snapshot(*c.other.db), after);
    }
}

// Settings that do not reach this program's data make no folder; a folder that is one already
// is left as it is. The texts say why and never carry the role's password.
TEST(ServerBranch, AWorkstationFolderIsRefusedWhereItsSettingsDoNotReachTheBranch) {
    const auto& server = store::testing::TestServer::get();
    if (!server.available()) GTEST_SKIP() << server.reason();
    Scratch scratch;
    ServerRole branch, empty;
    const auto first = scratch.path / "first";
    auto ran = runInstaller(settingsFor(scratch.path / "first-settings", branch.login),
                            args({"--server", first.string()}));
    ASSERT_EQ(ran.exitCode, 0) << described(ran);

    auto nowhere = branch.login;
    nowhere.host = (scratch.path / "no-server").string();
    fs::create_directories(nowhere.host);
    auto wrongPassword = branch.login;
    wrongPassword.password = Secret("not-the-role-password");

    struct Case {
        const char* name;
        std::optional<store::ServerLogin> login;
        std::string folder;
        std::string says;
    };
    const Case cases[] = {
        {"no data server named", std::nullopt, "new", "name no data server"},
        {"server unreachable", nowhere, "new", "The data server could not be reached."},
        {"login refused", wrongPassword, "new", "The data server refused the login of " + branch.name + "."},
        {"no data of this program", empty.login, "new",
         "The data server's database holds no data of this program."},
        {"already a working folder", branch.login, "first", "is a working folder already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = scratch.path / c.folder;
        const auto location = WorkstationSettings::locationIni(first);
        const auto before = ProfileFile(location).get("Tova", "Location");
        const auto settings = settingsFor(scratch.path / (std::string(c.name) + "-settings"), c.login);
        ran = runInstaller(settings, args({"--workstation", folder.string()}));
        EXPECT_NE(ran.exitCode, 0) << described(ran);
        EXPECT_NE(ran.err.find(c.says), std::string::npos) << described(ran);
        if (c.login) {
            EXPECT_EQ(ran.err.find(c.login->password.reveal()), std::string::npos);
            EXPECT_EQ(ran.out.find(c.login->password.reveal()), std::string::npos);
        }
        if (c.folder == "new") EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(ProfileFile(location).get("Tova", "Location"), before);
    }
}

}  // namespace
}  // namespace tova::app
