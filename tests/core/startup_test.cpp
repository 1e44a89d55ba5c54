// The start-up: its halts and notices, the business day, the branch scope and the menus it
// shows, the caption and the status texts, and the funeral-plan re-send counter.

#include "core/startup.h"

#include <cerrno>
#include <fstream>

#include "core/login.h"
#include "core/menu.h"
#include "core_fixture.h"
#include "platform/profile_file.h"
#include "store/data_source.h"
#include "store/damage_mark.h"
#include "store/pg_test_server.h"
#include "store/work_folder.h"
#include "support/fault_backend.h"
#include "support/faulty_files.h"

namespace tova::core::testing {
namespace {

// The fixture drives a whole start-up through start(). The hooks a test sets (withSends,
// dataOpened, beforeLogin) are read by that call, so they must be set before it, and they stay in
// force for later starts until they are cleared.
class StartupTest : public CoreTest {
protected:
    // What a test may look at after a start. The Startup object is gone when start() returns, so
    // its texts are copied in here, next to what the hooks counted.
    struct Run {
        Startup::Outcome outcome;
        std::string caption;
        std::string userZone;
        std::string dataZone;
        bool frameOpened = false;
        int underwriterSends = 0;
        int policySends = 0;
    };

    // Starts the program in the working folder; `loginAs` answers the login window (empty:
    // Exit is pressed).
    Run start(const std::string& loginAs = {}, const std::string& password = {}) {
        Run run{};
        // Shared by both send hooks, so that their relative order can be checked at the end.
        std::vector<std::string> order;
        StartupHooks hooks;
        hooks.openFrame = [&] { run.frameOpened = true; };
        // False tells the start-up to halt. Pressing Exit returns true, yet the abandoned login in
        // Halts still ends in a halt, so the start-up must not judge the login by this return
        // value alone.
        hooks.login = [&](store::Database& data) {
            // Lets the frame probe see the database of the running start-up. It is set before
            // beforeLogin so that frames opened from there on are covered.
            startupData = &data;
            if (beforeLogin) beforeLogin();
            Login login(data, session, prompter);
            login.open();
            if (loginAs.empty()) {
                login.exitPressed();
                return true;
            }
            // The name is checked before the password, as in the login window. A halt at the name
            // ends the login without loginPressed being called.
            if (login.userNameAccepted(loginAs) == LoginResult::Halt) return false;
            return login.loginPressed(loginAs, password) != LoginResult::Halt;
        };
        // The convertFiles hook serves as the moment when the data is open but the configuration
        // has not been looked up. It stays unset when the test has nothing to do there.
        if (dataOpened) hooks.convertFiles = dataOpened;
        // Without withSends both send hooks stay empty, which is how
        // NoResendProceduresLeaveTheCounterAlone stands for a program that has no insurer
        // procedures.
        if (withSends) {
            hooks.sendUnityUnderwriter = [&] {
                ++run.underwriterSends;
                order.push_back("underwriter");
            };
            hooks.sendUnityPolicies = [&] {
                ++run.policySends;
                order.push_back("policies");
            };
        }
        // A lock folder below the test's own root keeps a running copy of the program out of the
        // way. The instance lives only as long as this call, and its lock goes with it, so one
        // test can start the program many times.
        SingleInstance instance(root / "locks");
        Startup startup(session, prompter, *settings, instance, hooks);
        run.outcome = startup.run();
        // The pointer refers to data the start-up opened, so it is dropped as soon as run() is
        // over and before the Startup object is destroyed.
        startupData = nullptr;
        run.caption = startup.caption;
        run.userZone = startup.userZone;
        run.dataZone = startup.dataZone;
        // The underwriter must go before the policies. This is an EXPECT because a fatal ASSERT
        // needs a function returning void, and start() returns a value. Only the first entry is
        // looked at; how often each hook ran is left to the counters.
        if (!order.empty()) EXPECT_EQ(order.front(), "underwriter");
        return run;
    }

    // Top-level menus and Administration / Maintenance items the frame shows.
    std::vector<std::string> visibleMenus() {
        // Builds one flat list in menu-bar order, with items indented by two spaces, so that a
        // test can compare the whole frame with a single vector. The File menu is opened up as
        // well.
        std::vector<std::string> shown;
        for (const auto& menu : menuBar()) {
            // A hidden menu hides its items too, so they are not asked about.
            if (!isVisible(menu, session)) continue;
            shown.push_back(menu.caption);
            // Other menus appear by caption alone. A change to the items of Utilities or Reports
            // therefore does not show in the tests that use this list.
            if (menu.caption != "&Administration" && menu.caption != "&Maintenance" && menu.caption != "&File") continue;
            for (const auto& item : menu.items)
                if (!item.separator() && isVisible(item, session)) shown.push_back("  " + item.caption);
        }
        return shown;
    }

    void SetUp() override {
        CoreTest::SetUp();
        // Done in SetUp, so that a test which calls TearDown and SetUp between its cases gets the
        // probe back for every case.
        frames.watch(startupData);
    }

    bool withSends = false;
    // Given the data once the start-up has opened it.
    std::function<void(store::Database&)> dataOpened;
    // Called once the start-up has read its configuration, as the login begins.
    std::function<void()> beforeLogin;
    // The data the running start-up opened (watched by the frame probe), null when none runs.
    store::Database* startupData = nullptr;
};

// The day the tests expect the program to take as today. BusinessDayAndEndOfDay checks that a
// start moves an older business day to exactly this number, and CaptionGlobalsAndNotices that it
// reads as Friday, March 15, 2024.
const std::int32_t kToday = dayNumber(2024, 3, 15);

// Goes through the reasons to halt, from the earliest to the latest. The frameOpened column
// records how far the start-up got: a missing connection string or a folder without data stops it
// before the frame, the others after it.
TEST_F(StartupTest, Halts) {
    struct Case {
        const char* name;
        std::function<void(Installation&)> prepare;     // before the installation
        std::function<void(StartupTest&)> alter;         // after it
        std::string message;
        bool frameOpened;
    };
    const Case cases[] = {
        {"no connection string", [](Installation& in) { in.connectString = ""; }, {},
         ": No connection string available, unable to connect to the remote database.", false},
        {"no data in the folder", {}, [](StartupTest& t) {
             // The fixture's own database must be closed before its files are deleted under it.
             t.db.reset();
             std::filesystem::remove_all(t.work);
             std::filesystem::create_directories(t.work);
             // The emptied folder gets a location entry again, so that the start-up stops at the
             // missing data and not at a missing location.
             ProfileFile(t.work / "Location.ini").set("Tova", "Location", "DSN=x");
         }, "Program Halted: No Configuration File", false},
        {"no configuration record", {}, [](StartupTest& t) {
             // The file stays and only its records go. The next case removes the file itself, and
             // both must give the same halt.
             store::File<rec::CONFIG> config(*t.db);
             ASSERT_TRUE(config.empty());
         }, "Program Halted: No Configuration File", true},
        {"no configuration file", {}, [](StartupTest& t) { ASSERT_TRUE(t.db->removeFile("CONFIG")); },
         "Program Halted: No Configuration File", true},
        {"business day tomorrow", [](Installation& in) { in.businessDay = kToday + 1; }, {},
         "Program Halted: Invalid System Date", true},
        {"security on, login abandoned", [](Installation& in) { in.security = true; }, {},
         "Login Error: Incorrect Login.... System Halted", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp and TearDown once for the whole test. Calling them by hand
        // gives each case a fresh folder, session and prompter: the first round throws away the
        // framework's own set-up, and the last one is left for the framework to tear down.
        TearDown();
        SetUp();
        Installation in = standardInstallation();
        // prepare changes what will be installed and must run before installWork; alter damages
        // what has been installed and must run after it.
        if (c.prepare) c.prepare(in);
        installWork(in);
        if (c.alter) c.alter(*this);
        const auto run = start();
        EXPECT_EQ(run.outcome, Startup::Outcome::Halt);
        // An ASSERT, because back() on an empty list is undefined behaviour.
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.texts().back(), c.message);
        EXPECT_EQ(run.frameOpened, c.frameOpened);
        // The case without data has reset db, so the pointer is tested first. Cases with an alter
        // step are left out, since they have removed the very record that would be read.
        if (db && db->fileExists("CONFIG").table() == store::Table::Exists && c.alter == nullptr) {
            // Nothing was written: the business day stands as installed.
            EXPECT_EQ(readConfig().DATE, in.businessDay);
        }
    }
}

// Another station started a later business day after this start-up read its configuration:
// the date read again inside the frame halts it all the same, told once the frame has been
// rolled back, and the later day stands.
TEST_F(StartupTest, ALaterDayStartedMeanwhileHaltsWithTheDateStanding) {
    Installation in = standardInstallation();
    in.security = true;
    // Yesterday passes the first check of the date, so the start-up reaches the login. Only the
    // second reading, inside the frame, can then find the later day.
    in.businessDay = kToday - 1;
    installWork(in);
    addUser(1, "sysadmin", "admin-pass");
    // Plays the other station: the fixture's own connection writes tomorrow's date while the
    // start-up waits at the login.
    beforeLogin = [&] { editConfig([](rec::CONFIG& config) { config.DATE = kToday + 1; }); };
    EXPECT_EQ(start("sysadmin", "admin-pass").outcome, Startup::Outcome::Halt);
    beforeLogin = nullptr;
    EXPECT_EQ(prompter.texts().back(), "Program Halted: Invalid System Date");
    // Had the start-up written its own day, kToday would stand here.
    EXPECT_EQ(readConfig().DATE, kToday + 1);
}

// A workstation whose owner password does not match the data is told so, and nothing opens.
TEST_F(StartupTest, WrongOwnerPasswordHaltsWithAClearMessage) {
    installWork(standardInstallation());
    // Closes the fixture's connection, so that the start-up is the one to open the data, with the
    // wrong password.
    db.reset();
    const char* saved = std::getenv("TOVA_OWNER_PASSWORD");
    // Copied because setenv may invalidate the pointer getenv returned. After that, saved is only
    // tested for null, to tell an unset variable from an empty one.
    const std::string previous = saved ? saved : "";
    ::setenv("TOVA_OWNER_PASSWORD", "not-the-owner-password", 1);
    const auto run = start();
    if (saved) ::setenv("TOVA_OWNER_PASSWORD", previous.c_str(), 1);
    else ::unsetenv("TOVA_OWNER_PASSWORD");
    EXPECT_EQ(run.outcome, Startup::Outcome::Halt);
    EXPECT_FALSE(run.frameOpened);
    EXPECT_EQ(prompter.texts().back(),
              "Program Halted: The data files could not be opened.|The owner password of this workstation does not "
              "open them.|A damaged data file reads the same way: if the password is right, restore the last "
              "back-up.");
}

// A damaged or empty data file is reported as damaged, never as a wrong owner password, and
// the program writes nothing into it.
TEST_F(StartupTest, DamagedOrEmptyDataHaltsAsDamaged) {
    installWork(standardInstallation());
    db.reset();
    const auto data = store::Database::dataPath(work);
    const auto size = std::filesystem::file_size(data);
    // An undamaged copy to go back to, because each case cuts or overwrites the data file itself.
    const auto good = root / "good.db";
    std::filesystem::copy_file(data, good);
    struct Case {
        std::uintmax_t keep;   // bytes of the data file kept
        long damagedAt;        // where 8 bytes are overwritten, or -1
    };
    // An empty file, one cut after 700 bytes, one cut just past the middle, and one of full length
    // with bytes 200 to 207 overwritten. All four must give the same message.
    for (const Case& c : {Case{0, -1}, Case{700, -1}, Case{size / 2 + 10, -1}, Case{size, 200}}) {
        const auto keep = c.keep;
        SCOPED_TRACE(keep);
        SCOPED_TRACE(c.damagedAt);
        // Puts the good bytes back first. Without this, a case would start from the shortened file
        // of the case before it.
        std::filesystem::copy_file(good, data, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(data, keep);
        if (c.damagedAt >= 0) {
            // The first page past its salt: the owner password still opens the pages after it.
            std::fstream f(data, std::ios::in | std::ios::out | std::ios::binary);
            // Opening for both input and output keeps the existing contents, where output alone
            // would empty the file. The stream closes at the end of this block, so the bytes are
            // on file before the start.
            f.seekp(c.damagedAt);
            f.write("\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a", 8);
        }
        // The whole list of texts is compared below, so what earlier rounds showed must go first.
        prompter = ScriptedPrompter{};
        const auto run = start();
        EXPECT_EQ(run.outcome, Startup::Outcome::Halt);
        EXPECT_FALSE(run.frameOpened);
        EXPECT_EQ(prompter.texts(), (std::vector<std::string>{
                                        "Program Halted: The data files could not be opened.|The data file is "
                                        "damaged: restore it from a back-up."}));
        // An unchanged length shows that nothing was added. For the empty file it means that no
        // new database was created in its place.
        EXPECT_EQ(std::filesystem::file_size(data), keep);
    }
}

// The configuration file's look-up failing is no missing file: the start-up halts with the
// file-error report of that failure, and starts once the look-up works again.
TEST_F(StartupTest, AFailedLookUpOfTheConfigurationHaltsAsAFailure) {
    installWork(standardInstallation());
    db.reset();
    // Runs through the convertFiles hook, once the data is open. The fault is tied to the CONFIG
    // file, so that the look-up of the configuration is what fails.
    dataOpened = [](store::Database& data) {
        test::injectFaults(data).failAt(test::FaultBackend::Op::LookUp, 1, test::FaultBackend::Fault::IoError, 1,
                                        "CONFIG");
    };
    EXPECT_EQ(start().outcome, Startup::Outcome::Halt);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Corruption Dedected: Please run \"Qrevon.EXE\"for file "
                                                         "CONFIG. Error is File System Error"});
    // The fault was injected into the database object of the first start. With the hook cleared,
    // the second start opens its own without one.
    dataOpened = nullptr;
    prompter = ScriptedPrompter{};
    EXPECT_EQ(start().outcome, Startup::Outcome::Run) << ::testing::PrintToString(prompter.texts());
}

// A full disk, a drive that fails a write and an open the system refuses halt the start-up
// with what they are: told as damage, they would send the clerk to an older back-up and lose
// every posting made since. Once the drive is fixed the program starts on the same data.
TEST_F(StartupTest, AFullOrFailingDriveHaltsAsWhatItIs) {
    installWork(standardInstallation());
    db.reset();
    auto& files = test::faultyFiles();
    // The path is matched by its end, so the shared-memory file and the data file itself can be
    // made to fail separately.
    struct Case {
        const char* file;   // the end of the path of the file that fails
        bool open;          // its open is refused (else its writes fail)
        int error;
        const char* message;
    };
    const Case cases[] = {
        {"tova-data.db-shm", false, ENOSPC,
         "Program Halted: The data files could not be opened.|The disk is full: free space and start again."},
        {"tova-data.db-shm", false, EIO,
         "Program Halted: The data files could not be opened.|The disk failed a read or a write: check the drive and "
         "start again."},
        {"tova-data.db", true, EACCES, "Program Halted: The data files could not be opened.|Error is Access Denied"},
    };
    // The installation is not repeated between cases: each one must leave the data fit for the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        prompter = ScriptedPrompter{};
        {
            // The fault lasts as long as this object. The inner block ends it before the second
            // start, which therefore finds a working drive.
            auto fault = c.open ? files.refuseOpens(test::pathEndsWith(c.file), c.error)
                                : files.failWrites(test::pathEndsWith(c.file), c.error);
            const auto run = start();
            EXPECT_EQ(run.outcome, Startup::Outcome::Halt);
            EXPECT_FALSE(run.frameOpened);
            EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
            // Proves that the injected fault was really met. Without it, a halt with another cause
            // could be taken for this one.
            EXPECT_GT(files.refused(), 0);
        }
        // A damage mark would keep later starts from writing, as
        // DataFoundDamagedOpensButIsNeverWritten shows, so a passing drive fault must not leave
        // one.
        EXPECT_FALSE(std::filesystem::exists(store::damageMarkOf(store::Database::dataPath(work))));
        prompter = ScriptedPrompter{};
        EXPECT_EQ(start().outcome, Startup::Outcome::Run) << ::testing::PrintToString(prompter.texts());
    }
}

// What a back-up or restore killed part-way left in the working folder goes at start-up; the
// work folder of one that another program is still running stays.
TEST_F(StartupTest, RemovesWorkFoldersNoRunningProgramHolds) {
    installWork(standardInstallation());
    const auto dead = work / ".tova-work-12345";
    std::filesystem::create_directory(dead);
    // The folder is filled so that its removal has to cope with contents; removing an empty
    // directory would prove less.
    for (const char* name : {"tova-data.db", "tova-data.db-wal", "tova-data.db-shm", "tova-data.db-queue"})
        std::ofstream(dead / name) << "left behind";
    // Holds its folder for the rest of the test, as a program in the middle of a back-up would.
    store::WorkFolder running(work);
    ASSERT_TRUE(running.ok()) << running.error();
    std::ofstream(running.path() / "tova-data.db") << "being copied";

    EXPECT_EQ(start().outcome, Startup::Outcome::Run);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(running.path() / "tova-data.db"));
}

// A data file that a program on the folder found damaged still opens, for reading and the
// restore; the clerk is told, and nothing is written into it.
TEST_F(StartupTest, DataFoundDamagedOpensButIsNeverWritten) {
    installWork(standardInstallation());
    db.reset();
    const auto data = store::Database::dataPath(work);
    // The mark alone makes the data count as damaged here; the data file itself is intact. The
    // temporary stream closes at the end of the statement, so the mark is complete before the
    // start.
    std::ofstream(store::damageMarkOf(data)) << "found by another program\n";
    // Read after db.reset(), so that closing the fixture's connection cannot change the time being
    // compared.
    const auto before = std::filesystem::last_write_time(data);

    EXPECT_EQ(start().outcome, Startup::Outcome::Run);
    const auto texts = prompter.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Data File Damaged: The data file is damaged: nothing will be written to it.|Restore "
                             "the last back-up (Utilities, Restore Data).");
    // The program has closed the data: nothing it tried to write reached the file.
    EXPECT_EQ(std::filesystem::last_write_time(data), before);
}

TEST_F(StartupTest, BusinessDayAndEndOfDay) {
    struct Case {
        const char* name;
        std::int32_t day;
        std::uint8_t eod;
        std::int32_t dayAfter;
        std::uint8_t eodAfter;
        bool rightsWithdrawn;
    };
    // The end-of-day flag is cleared only when an earlier business day gives way to today.
    // Yesterday with the flag set becomes today with 0 and the teller keeps the rights; today with
    // the flag set, or no day yet, keeps 1 and the rights go. The day 40 back is February 4, so
    // the step also crosses a month.
    const Case cases[] = {
        {"first start (no day yet)", 0, 0, kToday, 0, false},
        {"no day yet, end of day set", 0, 1, kToday, 1, true},
        {"yesterday, end of day done", kToday - 1, 1, kToday, 0, false},
        {"last month", kToday - 40, 0, kToday, 0, false},
        {"today, end of day done", kToday, 1, kToday, 1, true},
        {"today, open", kToday, 0, kToday, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Installation in = standardInstallation();
        in.security = true;
        in.businessDay = c.day;
        installWork(in);
        // The flag is set in the record after the installation, before the start-up first reads
        // it.
        editConfig([&](rec::CONFIG& config) { config.EOD = c.eod; });
        addUser(1, "sysadmin", "admin-pass");
        // All four rights are granted, so a 0 in the session can only come from the start-up. End
        // of day takes away MPAY and INV, while R_MAN and SCHED must survive it.
        addUser(2, "teller1", "teller-pass", [](rec::BUSERS& u) {
            u.MPAY = 1;
            u.R_MAN = 1;
            u.SCHED = 1;
            u.INV = 1;
        });
        const auto run = start("teller1", "teller-pass");
        ASSERT_EQ(run.outcome, Startup::Outcome::Run);
        const auto config = readConfig();
        EXPECT_EQ(config.DATE, c.dayAfter);
        EXPECT_EQ(config.EOD, c.eodAfter);
        EXPECT_EQ(session.EOD, c.eodAfter == 1);
        EXPECT_EQ(session.RIGHT_MPAY, c.rightsWithdrawn ? 0 : 1);
        EXPECT_EQ(session.USER_INV, c.rightsWithdrawn ? "0" : "1");
        EXPECT_EQ(session.RIGHT_R_MAN, 1);
        EXPECT_EQ(session.RIGHT_SCHED2, 1);
        EXPECT_EQ(run.userZone, "User: teller1");
        // The streamed text is evaluated only when the check fails, and then the list is not
        // empty, so front() is valid.
        EXPECT_TRUE(prompter.shown.empty()) << prompter.texts().front();
    }
}

TEST_F(StartupTest, BranchScopeUserAndMenus) {
    struct Case {
        const char* name;
        std::vector<InstallBranch> branches;
        bool security;
        std::string userBranch;   // the logged-in user's BUSE:BRANCH_CODE
        std::string scope;
        std::string clibranch;
        std::vector<std::string> menus;
    };
    // The menus of a program limited to one branch. Compared with the list below, it has Branch
    // Sales and Branch Reports, and lacks the interest calculations, CompuScan, the year-end
    // interest and the removal utility.
    const std::vector<std::string> single = {
        "&File", "  P&rint Setup...", "  &Configure System", "  &Users", "  Change &Password", "  Export",
        "  E&xit", "&Administration", "  & Branch Sales", "  &Capture Existing Sales", "&Sales and Purchases", "&Maintenance",
        "  &Branch Detail", "  &Public Holidays", "  &Employers", "  &Postal Codes", "  Branch &List",
        "  &Calculate Monthly Interest", "Branch &Reports", "&Utilities", "&Contact No's"};
    const std::vector<std::string> all = {
        "&File", "  P&rint Setup...", "  &Configure System", "  &Users", "  Change &Password", "  Export",
        "  E&xit", "&Administration", "  &Sales", "  &Interest Calculations", "  &Capture Existing Sales", "&Sales and Purchases", "&CompuScan",
        "&Maintenance", "  &Branch Detail", "  &Public Holidays", "  &Employers", "  &Postal Codes",
        "  Branch &List", "  &Calculate Monthly Interest", "  Calculate &Year End Interest",
        "  &Utility to Remove Existing Int, Ins, Opt Ins", "&Reports", "&Utilities", "&Contact No's"};
    // The teller who logs in is not offered Users, while a start without a login is. Otherwise the
    // menus are the same.
    std::vector<std::string> allWithoutUsers = all;
    std::erase(allWithoutUsers, "  &Users");
    // Scope and current branch are separate. Without a login, two branches give the scope All and
    // one gives an empty scope; a user of all branches gets All even with one branch. CLIBRANCH is
    // the branch installed first, so 002 before 001 gives 002 and not the lowest code.
    const Case cases[] = {
        {"one branch, no login", {{"001", "Main"}}, false, "", "", "001", single},
        {"two branches, no login", {{"002", "North"}, {"001", "Main"}}, false, "", "All", "002", all},
        {"one branch, user of all branches", {{"001", "Main"}}, true, "All", "All", "001", allWithoutUsers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Installation in = standardInstallation();
        in.branches = c.branches;
        in.security = c.security;
        installWork(in);
        addUser(1, "sysadmin", "admin-pass");
        addUser(2, "teller1", "teller-pass", [&](rec::BUSERS& u) { u.BRANCH_CODE = c.userBranch; });
        const auto run = c.security ? start("teller1", "teller-pass") : start();
        ASSERT_EQ(run.outcome, Startup::Outcome::Run);
        EXPECT_EQ(session.USER_BRANCH, c.scope);
        EXPECT_EQ(session.CLIBRANCH, c.clibranch);
        // Without a login the session carries user 1; with one it carries the number teller1 was
        // added under.
        EXPECT_EQ(session.USER_CODE, c.security ? 2 : 1);
        EXPECT_EQ(run.userZone, c.security ? "User: teller1" : "User : No Teller Selected");
        EXPECT_EQ(visibleMenus(), c.menus);
    }
}

TEST_F(StartupTest, CaptionGlobalsAndNotices) {
    struct Case {
        const char* name;
        double vat;
        bool insideInstallation;
        std::string caption;
        std::vector<std::string> messages;
    };
    // The caption shows the name padded to 50 characters: the 4 of ACME and 46 spaces.
    const std::string name = "ACME" + std::string(46, ' ');
    const Case cases[] = {
        {"outside the installation folders", 15, false,
         "Tovarian - Version 1.10 e - TEST AREA - " + name + "    Ref No Zq0322", {}},
        {"in C:\\PLEXA", 15, true, "Tovarian - Version 1.10 e - " + name + "    Ref No Zq0322", {}},
        {"zero VAT rate", 0, true, "Tovarian - Version 1.10 e - " + name + "    Ref No Zq0322",
         {"Zero VAT Rate: VAT rate is zero. You might want to set it up correctly"}},
        {"tiny VAT rate", 0.001, true, "Tovarian - Version 1.10 e - " + name + "    Ref No Zq0322", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.insideInstallation) {
            // Points drive C at a folder of the test, so that the working folder counts as
            // C:\Plexa. The match ignores case, as the caption without TEST AREA shows.
            settings->setDrive('C', root / "c");
            work = root / "c" / "Plexa";
            // The session was set up with the old folder, so it has to follow, and both must
            // change before installWork.
            session.WORK_FOLDER = work;
        }
        Installation in = standardInstallation();
        in.branchId = "0322";
        in.name = "ACME";
        // Only a rate of exactly zero brings the notice: 0.001 must pass without one, so the
        // start-up may not round before it compares.
        in.vatRate = c.vat;
        installWork(in);
        const auto run = start();
        ASSERT_EQ(run.outcome, Startup::Outcome::Run);
        EXPECT_EQ(run.caption, c.caption);
        EXPECT_EQ(prompter.texts(), c.messages);
        EXPECT_EQ(session.VERSION, "[1.10 e]");
        EXPECT_EQ(session.BRANCH_ID, "0322");
        EXPECT_EQ(session.TRAN_BRANCH, "0322");
        EXPECT_DOUBLE_EQ(session.VAT_RATE, c.vat);
        EXPECT_EQ(session.CONNECT_STRING, in.connectString);
        EXPECT_EQ(session.CS_VENDOR, "Quorvin Software");
        EXPECT_TRUE(session.PRINT_FLAG);
        EXPECT_EQ(session.SYS_TYPE, "F");
    }
    EXPECT_EQ(dateZoneText(kToday), "Friday, March 15, 2024");
    // Twelve-hour times without a leading zero: 21:30 becomes 9:30PM.
    EXPECT_EQ(timeZoneText(clockCount(9, 5, 0)), "9:05AM");
    EXPECT_EQ(timeZoneText(clockCount(21, 30, 0)), "9:30PM");
}

TEST_F(StartupTest, SecondCopyUnderTheSameLogOnIsRefused) {
    installWork();
    SingleInstance first(root / "locks");
    // Takes the lock under the same user name and in the same folder as the start-up will try,
    // which is what makes the two collide.
    ASSERT_TRUE(first.acquire(SingleInstance::currentUser()));
    SingleInstance second(root / "locks");
    bool opened = false;
    StartupHooks hooks;
    hooks.openFrame = [&] { opened = true; };
    Startup startup(session, prompter, *settings, second, hooks);
    EXPECT_EQ(startup.run(), Startup::Outcome::AlreadyRunning);
    // The frame is opened before the lock is tried, so even a refused copy has opened it.
    EXPECT_TRUE(opened);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Hello!: Already Running!"});
    EXPECT_EQ(prompter.last().icon, Icon::Exclamation);
}

TEST_F(StartupTest, FuneralPlanResendCounter) {
    withSends = true;
    struct Case {
        std::string branch;
        std::vector<int> sendsPerStart;
        std::string counterAfter;
    };
    const Case cases[] = {
        {"0305", {1, 1, 1, 1, 0, 0}, "4"},
        {"0322", {1, 1, 1, 1, 0}, "4"},
        {"0001", {0, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch);
        TearDown();
        SetUp();
        Installation in = standardInstallation();
        in.branchId = c.branch;
        installWork(in);
        // All starts of a case share one installation, so the counter carries over from one to the
        // next. For 0305 the first four starts send and bring it to 4; the fifth and sixth find
        // the limit reached and send nothing.
        for (int sends : c.sendsPerStart) {
            const auto run = start();
            ASSERT_EQ(run.outcome, Startup::Outcome::Run);
            EXPECT_EQ(run.underwriterSends, sends);
            EXPECT_EQ(run.policySends, sends);
        }
        // The empty default tells an entry that was never written from a count: branch 0001 does
        // not take part and must not leave a counter behind.
        EXPECT_EQ(ProfileFile(settings->moneyIni()).get("CredLife", "Print", ""), c.counterAfter);
    }
    // A counter at or past the limit, or one that cannot be written, sends nothing.
    ProfileFile(root / "money1.ini").set("CredLife", "Print", "7");
    EXPECT_FALSE(countFuneralPlanResend(root / "money1.ini", "0322"));
    ProfileFile(root / "money2.ini").set("CredLife", "Print", "2");
    // Trailing spaces in the branch code do not matter. The stored 2 is below the limit of 4, so
    // this start sends and 3 is written back.
    EXPECT_TRUE(countFuneralPlanResend(root / "money2.ini", "0305 "));
    EXPECT_EQ(ProfileFile(root / "money2.ini").get("CredLife", "Print"), "3");
    // If the count cannot be stored, the limit could never be reached and every start would send
    // again, so the answer must be no.
    EXPECT_FALSE(countFuneralPlanResend(root / "no-such-folder" / "Money.ini", "0305"));
}

// Without the insurer procedures the start-up sends nothing and leaves the counter alone.
TEST_F(StartupTest, NoResendProceduresLeaveTheCounterAlone) {
    Installation in = standardInstallation();
    // A branch that does re-send, so only the absent hooks can explain why the counter is not
    // touched.
    in.branchId = "0305";
    installWork(in);
    ASSERT_EQ(start().outcome, Startup::Outcome::Run);
    EXPECT_FALSE(ProfileFile(settings->moneyIni()).find("CredLife", "Print"));
}

}  // namespace
}  // namespace tova::core::testing

namespace tova::core::testing {
namespace {

// A working folder is made once: a second installation leaves the data as it is.
TEST_F(StartupTest, InstallationNeverOverwritesData) {
    installWork();
    editConfig([](rec::CONFIG& c) { c.NAME = "Kept"; });
    Installation other = standardInstallation();
    other.name = "Overwritten";
    // Same folder and same password as the first installation, so the refusal can only be due to
    // the data already there.
    const auto result = install(work, ownerPassword(), other);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("already holds data"), std::string::npos);
    EXPECT_EQ(readConfig().NAME, "Kept");
    EXPECT_EQ(result.error.find(ownerPassword()), std::string::npos);
}

// The [Data] section decides where the data is; settings that cannot work halt before
// anything opens, and the texts never carry the role's password.
TEST_F(StartupTest, DataServerSettingsThatCannotWorkHalt) {
    installWork();
    db.reset();
    // No server is set yet, so this start shows that the folder's data opens. The halts below are
    // then due to the server settings alone.
    auto local = start();
    EXPECT_EQ(local.outcome, Startup::Outcome::Run);
    EXPECT_EQ(local.dataZone, "Data: the working folder");

    // For the PostgreSQL client library a host that begins with a slash is a directory of Unix
    // sockets. This one exists but is empty, so the connection fails at once and without any
    // network.
    const auto nowhere = root / "no-server";
    std::filesystem::create_directories(nowhere);
    struct Case {
        const char* name;
        std::string database;
        std::string message;   // the start of the halt's text
    };
    const Case cases[] = {
        {"no database named", "",
         "Program Halted: The workstation settings name the data server " + nowhere.string() +
             " but not its Database and User."},
        {"server down", "branch",
         "Data Server: The data server cannot be reached, so the program cannot start.|Nothing was changed. When the "
         "server is back, start the program again.|Data: branch on " +
             nowhere.string() + ":5432|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter = ScriptedPrompter{};
        store::ServerLogin login;
        login.host = nowhere.string();
        login.port = "5432";
        login.database = c.database;
        login.user = "clerk";
        // A value that occurs nowhere else, so finding it in a message can only mean that the
        // password leaked.
        login.password = Secret("role-secret-7781");
        login.sslMode = "disable";
        ASSERT_TRUE(store::setServerLogin(*settings, login));
        const auto run = start();
        EXPECT_EQ(run.outcome, Startup::Outcome::Halt);
        EXPECT_FALSE(run.frameOpened);
        ASSERT_FALSE(prompter.shown.empty());
        // rfind with position 0 tests for a prefix. Only the start is fixed, because the
        // server-down text goes on with details that are not compared.
        EXPECT_EQ(prompter.texts().back().rfind(c.message, 0), 0u) << prompter.texts().back();
        EXPECT_EQ(prompter.texts().back().find("role-secret-7781"), std::string::npos);
    }
}

// The program starts on the server's data as it does on the folder's, and says which data
// it opened; a refused login or a database without this program's data halts.
TEST_F(StartupTest, StartsOnTheDataServerTheSettingsName) {
    const auto& server = store::testing::TestServer::get();
    // Without a test server the test is reported as skipped, with the reason, and not as failed.
    if (!server.available()) GTEST_SKIP() << server.reason();
    std::string role, emptyRole;
    const auto login = server.freshRole(role);
    // A second role whose database is never installed on, to stand for one that belongs to
    // something else.
    const auto empty = server.freshRole(emptyRole);
    // Drops both roles in its destructor, so they also go when an ASSERT leaves the test early.
    struct Cleanup {
        std::string a, b;
        ~Cleanup() {
            store::testing::TestServer::get().dropRole(a);
            store::testing::TestServer::get().dropRole(b);
        }
    } cleanup{role, emptyRole};

    auto result = installOnServer(work, login, standardInstallation());
    ASSERT_TRUE(result.ok) << result.error;
    // With the data on the server, a local data file would be a second, competing set.
    EXPECT_FALSE(store::Database::exists(work)) << "the folder keeps no data of its own";
    EXPECT_FALSE(installOnServer(work, login, standardInstallation()).ok) << "a second installation is refused";

    ASSERT_TRUE(store::setServerLogin(*settings, login));
    const std::string where = login.database + " on " + login.host + ":" + login.port;
    auto run = start();
    ASSERT_EQ(run.outcome, Startup::Outcome::Run) << (prompter.shown.empty() ? "" : prompter.texts().back());
    EXPECT_EQ(run.dataZone, "Data: " + where);
    EXPECT_NE(run.caption.find("Test Branch"), std::string::npos);

    struct Case {
        const char* name;
        store::ServerLogin login;
        std::string message;
    };
    // Differs from the working login in the password alone, so the refusal has no other possible
    // cause.
    auto wrongPassword = login;
    wrongPassword.password = Secret("not-the-role-password");
    const Case cases[] = {
        {"wrong password", wrongPassword,
         "Program Halted: The data server refused the login of " + role + ".|Data: " + where +
             "|Check the User and Password of the [Data] section of the workstation settings."},
        {"database of another program", empty,
         "Program Halted: The data server's database holds no data of this program.|Data: " + where},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter = ScriptedPrompter{};
        // Replaces the login stored by the round before; the start-up reads the server from these
        // settings.
        ASSERT_TRUE(store::setServerLogin(*settings, c.login));
        run = start();
        EXPECT_EQ(run.outcome, Startup::Outcome::Halt);
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.texts().back(), c.message);
        EXPECT_EQ(prompter.texts().back().find(c.login.password.reveal()), std::string::npos);
    }
    // Nothing was written to the other program's database: it can still be installed on.
    EXPECT_TRUE(installOnServer(work, empty, standardInstallation()).ok);
}

}  // namespace
}  // namespace tova::core::testing
