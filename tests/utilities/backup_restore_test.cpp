#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "platform/profile_file.h"
#include "platform/zip_archive.h"
#include "store/damage_mark.h"
#include "store/work_folder.h"
#include "support/faulty_files.h"
#include "utilities/backup_restore.h"
#include "utilities_fixture.h"

namespace tova::utilities::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The work folders of back-ups and restores in `folder`.
std::set<std::string> workFolders(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& name : namesIn(folder))
        if (name.rfind(".tova-work-", 0) == 0) names.insert(name);
    return names;
}

// Whether a running program holds the work folder: its lock cannot be taken.
bool held(const fs::path& workFolder) {
    const int fd = ::open(workFolder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return taken;
}

// Waits (without a clock) until `ready` holds; the child process makes it hold soon.
template <class Ready>
void until(Ready ready) {
    for (long spins = 0; !ready(); ++spins) {
        ASSERT_LT(spins, 50'000'000L) << "the condition never came";
        std::this_thread::yield();
    }
}

class BackupRestoreTest : public UtilitiesTest {
protected:
    std::vector<std::string> surnames() {
        std::vector<std::string> out;
        for (const auto& c : rows<rec::CLIENT>()) out.push_back(c.SURNAME.str());
        return out;
    }
    bool backup(const std::string& chosen) {
        return backupArchives(*db, session, chosen, drives, prompter, status);
    }
    bool restore(const std::string& chosen) {
        return restoreArchive(*db, session, chosen, drives, root / "WIN.INI", prompter, status);
    }
    // The database inside an archive, opened on its own.
    std::unique_ptr<store::Database> openArchived(const fs::path& archive, const fs::path& into) {
        fs::create_directories(into);
        ZipError error;
        EXPECT_TRUE(extractZipEntry(archive, databaseEntryName(), into / databaseEntryName(), error)) << error.text;
        store::Status st;
        return store::Database::open(into, kOwnerPassword, store::Database::Mode::OpenExisting, st);
    }

    ScriptedPrompter prompter;
    std::string status;
};

TEST_F(BackupRestoreTest, RoundTripBringsBackTheDataAndKeepsTheLiveConfiguration) {
    addClient("0010000001", "Mokoena");
    ASSERT_TRUE(backup("Chosen.zip")) << ::testing::PrintToString(prompter.texts());
    EXPECT_EQ(status, "Archive Complete");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(fs::exists(folder / kMarkerEntry));

    for (const char* name : {kFixedArchive, "Chosen.zip"}) {
        const auto archive = folder / name;
        ASSERT_TRUE(fs::exists(archive)) << name;
        EXPECT_EQ(bytesOf(archive).find("Mokoena"), std::string::npos) << "client bytes in clear in " << name;
        std::vector<ZipEntryInfo> entries;
        ZipError error;
        ASSERT_TRUE(listZip(archive, entries, error));
        std::set<std::string> names;
        for (const auto& e : entries) names.insert(e.name);
        EXPECT_EQ(names, (std::set<std::string>{databaseEntryName(), kMarkerEntry}));
        auto archived = openArchived(archive, root / ("open-" + std::string(name)));
        ASSERT_TRUE(archived);
        store::File<rec::CONFIG> config(*archived);
        EXPECT_EQ(config.count(), 0) << "the configuration record travels in " << name;
    }
    ZipError error;
    ASSERT_TRUE(extractZipEntry(folder / kFixedArchive, kMarkerEntry, root / "marker.txt", error));
    EXPECT_EQ(bytesOf(root / "marker.txt"), "14/12/2026 - 09:05\r\n");

    // The data moves on; the configuration is changed too.
    addClient("0010000002", "Dlamini");
    {
        store::File<rec::CONFIG> config(*db);
        ASSERT_TRUE(config.setFileOrder() && config.next());
        config.rec.NAME = "Tova Furnishers Renamed";
        ASSERT_TRUE(config.put());
    }
    session.fixedClock = clockCount(16, 40, 0);
    ASSERT_TRUE(restore("Chosen.zip")) << ::testing::PrintToString(prompter.texts());
    EXPECT_EQ(status, "Restore Complete");
    EXPECT_EQ(surnames(), std::vector<std::string>{"Mokoena"});
    auto config = rows<rec::CONFIG>();
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0].NAME.str(), "Tova Furnishers Renamed");
    EXPECT_EQ(ProfileFile(root / "WIN.INI").get("Windows", "xdata"), "Restored: 14/12/2026 - 16:40");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"tova-data.db", "tova-data.db-wal", "tova-data.db-shm",
                                                      "tova-data.db-queue", kFixedArchive, "Chosen.zip"}));

    // Another connection (another station) sees the restored data.
    store::Status st;
    auto other = store::Database::open(folder, kOwnerPassword, store::Database::Mode::OpenExisting, st);
    ASSERT_TRUE(other);
    store::File<rec::CLIENT> clients(*other);
    EXPECT_EQ(clients.count(), 1);
}

TEST_F(BackupRestoreTest, AFrameOpenOnAnotherStationIsNotInTheArchive) {
    addClient("0010000001", "Mokoena");
    store::Status st;
    auto station = store::Database::open(folder, kOwnerPassword, store::Database::Mode::OpenExisting, st);
    ASSERT_TRUE(station);
    {
        store::Transaction frame(*station);
        ASSERT_TRUE(frame.ok());
        store::File<rec::CLIENT> clients(*station);
        clients.clear();
        clients.rec.CLIENT_ID = "0010000002";
        clients.rec.SURNAME = "Dlamini";
        ASSERT_TRUE(clients.add());
        ASSERT_TRUE(backup("Chosen.zip"));
        ASSERT_TRUE(frame.commit());
    }
    auto archived = openArchived(folder / "Chosen.zip", root / "open");
    ASSERT_TRUE(archived);
    store::File<rec::CLIENT> clients(*archived);
    EXPECT_EQ(clients.count(), 1);
}

TEST_F(BackupRestoreTest, AFailedArchiveKeepsThePreviousOneAndIsReported) {
    addClient("0010000001", "Mokoena");
    ASSERT_TRUE(backup("Chosen.zip"));
    const auto before = bytesOf(folder / kFixedArchive);
    addClient("0010000002", "Dlamini");
    // The chosen archive's folder does not exist: the second archive cannot be written.
    EXPECT_FALSE(backup("Missing/Chosen.zip"));
    EXPECT_EQ(status, "Archive Failed");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Backup Error");
    EXPECT_EQ(prompter.last().text.rfind("Missing/Chosen.zip could not be written:|", 0), 0u) << prompter.last().text;
    EXPECT_FALSE(fs::exists(folder / kMarkerEntry));
    EXPECT_NE(bytesOf(folder / kFixedArchive), before);  // the first archive is the new one
    EXPECT_EQ(namesIn(folder).count("Missing"), 0u);
}

TEST_F(BackupRestoreTest, BadArchivesAreRefusedWithTheDataUntouched) {
    addClient("0010000001", "Mokoena");
    ASSERT_TRUE(backup("Good.zip"));
    const auto good = folder / "Good.zip";
    ZipError error;
    ASSERT_TRUE(extractZipEntry(good, databaseEntryName(), root / "db", error));
    std::ofstream(root / "other.txt") << "x";

    // A database made with another owner password.
    fs::create_directories(root / "foreign");
    {
        store::Status st;
        auto foreign = store::Database::open(root / "foreign", "another-password", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(foreign && foreign->createAll());
    }

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const std::string dbName = databaseEntryName();
    auto zipOf = [](std::vector<ZipSource> entries) {
        return [entries](const fs::path& archive) {
            ZipError e;
            ASSERT_TRUE(writeZip(archive, entries, e)) << e.text;
        };
    };
    const std::vector<Case> cases = {
        {"truncated",
         [&](const fs::path& a) {
             fs::copy_file(good, a);
             fs::resize_file(a, fs::file_size(a) / 2);
         }},
        {"one byte flipped",
         [&](const fs::path& a) {
             auto bytes = bytesOf(good);
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
             std::ofstream(a, std::ios::binary) << bytes;
         }},
        {"another owner password", zipOf({{dbName, root / "foreign" / dbName}})},
        {"parent entry", zipOf({{dbName, root / "db"}, {"../x", root / "other.txt"}})},
        {"absolute entry", zipOf({{dbName, root / "db"}, {"/tmp/tova-x", root / "other.txt"}})},
        {"extra entry", zipOf({{dbName, root / "db"}, {"Notes.txt", root / "other.txt"}})},
        {"old data files", zipOf({{"Client.tps", root / "other.txt"}, {"Dummy.Txt", root / "other.txt"}})},
        {"no zip at all", [&](const fs::path& a) { fs::copy_file(root / "other.txt", a); }},
    };
    addClient("0010000002", "Dlamini");
    const auto names = namesIn(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto archive = root / "Bad.zip";
        fs::remove(archive);
        c.make(archive);
        prompter.shown.clear();
        EXPECT_FALSE(restore(archive.string()));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.last().title, "Restore Error");
        EXPECT_EQ(prompter.last().text.rfind("Nothing was restored from " + archive.string() + ":|", 0), 0u) << prompter.last().text;
        EXPECT_NE(status, "Restore Complete");
        EXPECT_EQ(surnames(), (std::vector<std::string>{"Mokoena", "Dlamini"}));
        EXPECT_EQ(namesIn(folder), names);
        EXPECT_FALSE(fs::exists(folder.parent_path() / "x"));
        EXPECT_FALSE(fs::exists("/tmp/tova-x"));
        EXPECT_FALSE(fs::exists(root / "WIN.INI"));
    }
}

// Under security the restore needs its right; a folder holding its own data file lets it run.
TEST_F(BackupRestoreTest, RestoreRunsWhereTheDataFileIsAndWithTheRight) {
    struct Case {
        bool security;
        int right;
        const char* refusal;  // nullptr: allowed
    };
    const Case cases[] = {
        {false, 0, nullptr},
        {true, 1, nullptr},
        {true, 0, "Access Error: You do not have access rights to this option."},
    };
    for (const auto& c : cases) {
        ScriptedPrompter p;
        session.SECURITY = c.security;
        session.RIGHT_U_REST = static_cast<std::uint8_t>(c.right);
        EXPECT_EQ(restoreMayRun(*db, session, p), c.refusal == nullptr);
        EXPECT_EQ(p.texts(), c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
    }
}

TEST_F(BackupRestoreTest, ArchiveNamesAndTheInstallDrive) {
    rec::CONFIG config;
    config.ARC_FILE = std::string(70, 'a');
    EXPECT_EQ(archiveNameOf(config).size(), 59u);
    EXPECT_EQ(archiveNameStatus(""), "Select an Archive File");
    EXPECT_EQ(archiveNameStatus("A:\\Backup.zip"), "Press PROCESS to begin");

    DriveMap map;
    map.set('A', root / "floppy");
    EXPECT_EQ(archivePath("a:\\Week.zip", folder, map), root / "floppy" / "Week.zip");
    EXPECT_EQ(archivePath("Week.zip", folder, map), folder / "Week.zip");
    EXPECT_FALSE(archivePath("B:\\Week.zip", folder, map));

    // d is never searched; the last drive found wins.
    for (char d : {'D', 'E', 'G'}) {
        fs::create_directories(root / std::string(1, d) / "Public" / "plexa");
        std::ofstream(root / std::string(1, d) / "Public" / "plexa" / "Tova.EXE") << "";
        map.set(d, root / std::string(1, d));
    }
    session.INSTALL_DRIVE = "";
    findBackupInstallDrive(session, map);
    EXPECT_EQ(session.INSTALL_DRIVE, "G:\\");
    map = DriveMap();
    map.set('D', root / "D");
    session.INSTALL_DRIVE = "C:\\";
    findBackupInstallDrive(session, map);
    EXPECT_EQ(session.INSTALL_DRIVE, "C:\\");
}

}  // namespace
}  // namespace tova::utilities::testing

namespace tova::utilities::testing {
namespace {

// A data file found damaged takes no writes; restoring the last back-up replaces it whole
// and the data takes writes again.
TEST_F(BackupRestoreTest, RestoringTheLastBackUpClearsTheDamageMark) {
    addClient("0010000001", "Mokoena");
    ASSERT_TRUE(backup("Chosen.zip"));
    store::markDamaged(store::Database::dataPath(folder), "found by another program");
    ASSERT_TRUE(db->damaged());
    store::File<rec::CLIENT> clients(*db);
    clients.clear();
    clients.rec.CLIENT_ID = "0010000002";
    EXPECT_EQ(clients.add().code, store::Err::Damaged);

    ASSERT_TRUE(restore("Chosen.zip")) << ::testing::PrintToString(prompter.texts());
    EXPECT_FALSE(db->damaged());
    EXPECT_TRUE(clients.add());
    EXPECT_EQ(surnames().size(), 2u);
}

// A restore killed part-way leaves its work folder, with a whole copy of the data, behind.
// The next restore (as the next start-up) removes it, but not the work folder of a back-up
// that another program is still running.
TEST_F(BackupRestoreTest, WhatAKilledRestoreLeftIsRemovedButNotARunningBackUpsFolder) {
    addClient("0010000001", "Mokoena");
    ASSERT_TRUE(backup("Chosen.zip"));

    // The restore stops at its last step, the WIN.INI entry (a pipe no one writes), and is
    // killed there: the data was replaced, its work folder was not removed.
    const fs::path pipeIni = root / "PIPE.INI";
    ASSERT_EQ(::mkfifo(pipeIni.c_str(), 0600), 0);
    const pid_t restoring = fork();
    ASSERT_NE(restoring, -1);
    if (restoring == 0) {
        store::Status st;
        auto mine = store::Database::open(folder, kOwnerPassword, store::Database::Mode::OpenExisting, st);
        if (!mine) _exit(3);
        ScriptedPrompter quiet;
        std::string line;
        restoreArchive(*mine, session, "Chosen.zip", drives, pipeIni, quiet, line);
        _exit(4);
    }
    // Opening the pipe's other end waits for the restore to reach it.
    const int writer = ::open(pipeIni.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ::kill(restoring, SIGKILL);
    int ended = 0;
    ASSERT_EQ(::waitpid(restoring, &ended, 0), restoring);
    ::close(writer);
    ASSERT_TRUE(WIFSIGNALED(ended)) << "the restore ended with " << WEXITSTATUS(ended) << " before it was killed";
    const auto dead = workFolders(folder);
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_TRUE(fs::exists(folder / *dead.begin() / databaseEntryName()));

    // A back-up in another program stops once its work folder is made (the marker it writes
    // is a pipe no one reads).
    fs::remove(folder / kMarkerEntry);
    ASSERT_EQ(::mkfifo((folder / kMarkerEntry).c_str(), 0600), 0);
    const pid_t backingUp = fork();
    ASSERT_NE(backingUp, -1);
    if (backingUp == 0) {
        store::Status st;
        auto mine = store::Database::open(folder, kOwnerPassword, store::Database::Mode::OpenExisting, st);
        if (!mine) _exit(3);
        ScriptedPrompter quiet;
        std::string line;
        backupArchives(*mine, session, "Other.zip", drives, quiet, line);
        _exit(4);
    }
    std::string live;
    until([&] {
        for (const auto& name : workFolders(folder))
            if (!dead.count(name) && held(folder / name)) live = name;
        return !live.empty();
    });

    // The next restore goes ahead; the dead folder is gone, the back-up's is still there.
    EXPECT_TRUE(restore("Chosen.zip")) << ::testing::PrintToString(prompter.texts());
    EXPECT_EQ(workFolders(folder), std::set<std::string>{live});

    // Once the back-up's program is gone too, nothing holds its folder any more.
    ::kill(backingUp, SIGKILL);
    ASSERT_EQ(::waitpid(backingUp, &ended, 0), backingUp);
    store::removeAbandonedWorkFolders(folder);
    EXPECT_TRUE(workFolders(folder).empty());
}

}  // namespace
}  // namespace tova::utilities::testing

namespace tova::utilities::testing {
namespace {

// The page check of data opened damaged may still run when the restore replaces the data:
// it is stopped first, so the check of the old pages never marks the restored data.
TEST_F(BackupRestoreTest, ARestoreStopsThePageCheckOfTheDataItReplaces) {
    addClient("0010000001", "Mokoena");
    ASSERT_TRUE(backup("Chosen.zip"));
    for (int i = 2; i < 400; ++i) addClient("00100" + std::to_string(10000 + i), "Client of the later pages");
    db.reset();
    const auto data = store::Database::dataPath(folder);
    {
        // A page of the clients added last, which the restore itself never reads.
        const auto late = fs::file_size(data) - 4 * 1024 + 300;
        std::fstream f(data, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(late));
        f.write("damage!!", 8);
    }
    store::Status st;
    db = store::Database::open(folder, kOwnerPassword, store::Database::Mode::OpenExisting, st);
    ASSERT_TRUE(db) << st.detail;

    ASSERT_TRUE(restore("Chosen.zip")) << ::testing::PrintToString(prompter.texts());
    db->waitForPageCheck();
    EXPECT_FALSE(db->damaged());
    EXPECT_EQ(surnames(), std::vector<std::string>{"Mokoena"});
}

}  // namespace
}  // namespace tova::utilities::testing

namespace tova::utilities::testing {
namespace {

// A full disk and a drive that fails a write, met by the back-up and the restore: each is
// named at the end of the message, the data stays as it was, and no archive is called
// damaged for a write that failed.
class DriveFaultTest : public BackupRestoreTest {
protected:
    void SetUp() override {
        BackupRestoreTest::SetUp();
        addClient("0010000001", "Mokoena");
        ASSERT_TRUE(backup("Chosen.zip"));
        addClient("0010000002", "Dlamini");
        // The data is opened again through the faulty file layer, as another program would.
        db.reset();
        (void)test::faultyFiles();
        store::Status st;
        db = store::Database::open(folder, kOwnerPassword, store::Database::Mode::OpenExisting, st);
        ASSERT_TRUE(db) << st.text;
        db->waitForPageCheck();
    }
    void TearDown() override {
        failArchiveWrites(0);
        test::faultyFiles().clear();
        BackupRestoreTest::TearDown();
    }

    // Files of the work folder where back-up and restore make their copies of the data.
    static test::FaultyFiles::Chooser copied(const std::string& ending) {
        return [ending](const std::string& path) {
            return path.find("/.tova-work-") != std::string::npos && test::pathEndsWith(ending)(path);
        };
    }
    test::FaultyFiles::Chooser live(const std::string& ending) const {
        return test::pathEndsWith((folder / ("tova-data.db" + ending)).string());
    }

    // Runs `work` with the archive code's writes failing with `error` after `afterBytes`.
    template <class Work>
    static bool withArchiveWritesFailing(int error, std::uint64_t afterBytes, Work work) {
        failArchiveWrites(error, afterBytes);
        const bool done = work();
        failArchiveWrites(0);
        return done;
    }
};

TEST_F(DriveFaultTest, ABackUpOnAFullOrFailingDriveSaysSoAndKeepsTheLastArchives) {
    const auto fixedBefore = bytesOf(folder / kFixedArchive);
    const auto chosenBefore = bytesOf(folder / "Chosen.zip");
    const auto names = namesIn(folder);
    auto& files = test::faultyFiles();
    auto backupWithFaultyCopy = [&](int error) {
        auto fault = files.failWrites(copied("tova-data.db"), error);
        return backup("Chosen.zip");
    };
    // Enough room for the fixed archive, not for the chosen one after it.
    const auto roomForOne = fixedBefore.size() + fixedBefore.size() / 2;
    struct Case {
        const char* what;
        std::function<bool()> run;
        const char* message;
        bool fixedWritten;   // the fixed archive is the new one
    };
    const Case cases[] = {
        {"copy of the data, disk full", [&] { return backupWithFaultyCopy(ENOSPC); },
         "Backup Error: Backup.zip could not be written:|the data could not be copied (Disk Full).", false},
        {"copy of the data, drive fails", [&] { return backupWithFaultyCopy(EIO); },
         "Backup Error: Backup.zip could not be written:|the data could not be copied (Disk Read Or Write Fault).",
         false},
        {"fixed archive, disk full",
         [&] { return withArchiveWritesFailing(ENOSPC, 100000, [&] { return backup("Chosen.zip"); }); },
         "Backup Error: Backup.zip could not be written:|Disk Full", false},
        {"fixed archive, drive fails",
         [&] { return withArchiveWritesFailing(EIO, 0, [&] { return backup("Chosen.zip"); }); },
         "Backup Error: Backup.zip could not be written:|Disk Read Or Write Fault", false},
        {"chosen archive, disk full",
         [&] { return withArchiveWritesFailing(ENOSPC, roomForOne, [&] { return backup("Chosen.zip"); }); },
         "Backup Error: Chosen.zip could not be written:|Disk Full", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.shown.clear();
        EXPECT_FALSE(c.run());
        EXPECT_EQ(status, "Archive Failed");
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
        if (c.fixedWritten) {
            std::vector<ZipEntryInfo> entries;
            ZipError error;
            EXPECT_TRUE(listZip(folder / kFixedArchive, entries, error)) << error.text;
            EXPECT_TRUE(bytesOf(folder / kFixedArchive) != fixedBefore) << "the fixed archive is the new one";
        } else {
            EXPECT_TRUE(bytesOf(folder / kFixedArchive) == fixedBefore) << "the fixed archive was replaced";
        }
        EXPECT_TRUE(bytesOf(folder / "Chosen.zip") == chosenBefore) << "the chosen archive was replaced";
        EXPECT_EQ(namesIn(folder), names);   // no part-written archive, marker or copy left
        EXPECT_EQ(surnames(), (std::vector<std::string>{"Mokoena", "Dlamini"}));
    }
    // Space freed: the back-up goes through.
    EXPECT_TRUE(backup("Chosen.zip")) << ::testing::PrintToString(prompter.texts());
}

TEST_F(DriveFaultTest, ARestoreOnAFullOrFailingDriveSaysSoAndLeavesTheDataAsItWas) {
    const auto names = namesIn(folder);
    auto& files = test::faultyFiles();
    auto restoreWith = [&](test::FaultyFiles::Chooser chosen, int error) {
        auto fault = files.failWrites(std::move(chosen), error);
        return restore("Chosen.zip");
    };
    auto restoreUnpackingFails = [&](int error) {
        return withArchiveWritesFailing(error, 0, [&] { return restore("Chosen.zip"); });
    };
    struct Case {
        const char* what;
        std::function<bool()> run;
        const char* why;
    };
    const Case cases[] = {
        {"unpacked copy, disk full", [&] { return restoreUnpackingFails(ENOSPC); },
         "its data could not be unpacked (Disk Full)."},
        {"unpacked copy, drive fails", [&] { return restoreUnpackingFails(EIO); },
         "its data could not be unpacked (Disk Read Or Write Fault)."},
        {"copy's journal, disk full", [&] { return restoreWith(copied("-journal"), ENOSPC); },
         "its data could not be opened (Disk Full)."},
        {"copy's shared memory, disk full", [&] { return restoreWith(copied("-shm"), ENOSPC); },
         "its data could not be checked (Disk Full)."},
        {"copy's log, drive fails", [&] { return restoreWith(copied("-wal"), EIO); },
         "the configuration could not be kept (Disk Read Or Write Fault)."},
        {"live log, disk full", [&] { return restoreWith(live("-wal"), ENOSPC); },
         "the data could not be replaced (Disk Full)."},
        {"live log, drive fails", [&] { return restoreWith(live("-wal"), EIO); },
         "the data could not be replaced (Disk Read Or Write Fault)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.shown.clear();
        EXPECT_FALSE(c.run());
        EXPECT_EQ(status, "Restore Failed");
        EXPECT_EQ(prompter.texts(),
                  std::vector<std::string>{std::string("Restore Error: Nothing was restored from Chosen.zip:|") + c.why});
        EXPECT_EQ(surnames(), (std::vector<std::string>{"Mokoena", "Dlamini"}));
        EXPECT_FALSE(db->damaged());
        EXPECT_EQ(namesIn(folder), names);
        EXPECT_FALSE(fs::exists(root / "WIN.INI"));
    }
    // Space freed: the same archive, whole all along, restores.
    EXPECT_TRUE(restore("Chosen.zip")) << ::testing::PrintToString(prompter.texts());
    EXPECT_EQ(surnames(), std::vector<std::string>{"Mokoena"});
}

// A back-up killed part-way leaves its work folder, with a whole copy of the data, behind;
// the next back-up removes it, but not the folder of a back-up another program is running.
TEST_F(BackupRestoreTest, ABackUpRemovesWhatAKilledOneLeftButNotARunningOnesFolder) {
    addClient("0010000001", "Mokoena");
    const auto dead = folder / ".tova-work-12345";
    fs::create_directory(dead);
    for (const char* name : {"tova-data.db", "tova-data.db-journal"}) std::ofstream(dead / name) << "left behind";
    store::WorkFolder running(folder);
    ASSERT_TRUE(running.ok()) << running.error();
    std::ofstream(running.path() / "tova-data.db") << "being copied";

    ASSERT_TRUE(backup("Chosen.zip")) << ::testing::PrintToString(prompter.texts());
    EXPECT_EQ(workFolders(folder), std::set<std::string>{running.path().filename().string()});
    EXPECT_TRUE(fs::exists(running.path() / "tova-data.db"));
}

}  // namespace
}  // namespace tova::utilities::testing
