// The clean-up utility over a server's folders with files of chosen ages, and the clearing of
// the bureau files: its question, the files it empties and keeps, and a file in use.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bureau/bureau_cleanup.h"
#include "bureau_test_support.h"
#include "core/session.h"
#include "platform/prompter.h"
#include "store/file.h"
#include "support/fault_backend.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;

namespace tova::bureau::testing {
namespace {

// Sets the file's stamp to noon of the local day.
void stamp(const fs::path& file, DayNumber day) {
    // For 15 April 2024 the fields become 124, 3 and 15, because tm counts years from 1900 and
    // months from zero.
    std::tm t{};
    t.tm_year = yearOf(day) - 1900;
    t.tm_mon = static_cast<int>(monthOf(day)) - 1;
    t.tm_mday = static_cast<int>(dayOf(day));
    t.tm_hour = 12;
    // A negative value leaves it to mktime to decide whether daylight saving applies. The zero
    // from the initialiser would claim standard time and could shift noon by an hour on a summer
    // day.
    t.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&t));
    // The file clock may count from another epoch than the system clock, so the time is converted,
    // not copied.
    fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
}

// Member order matters here: the paths are built from tmp and the probe from db, so each follows
// what it uses. Destruction runs in reverse, so the database goes before the folder it lives in.
// The probe is bound while db is still empty; SetUp fills it.
class BureauCleanup : public ::testing::Test {
protected:
    test::TempFolder tmp;
    fs::path c = tmp.path / "c";
    fs::path work = c / "PUBLIC" / "PLEXA";
    fs::path zips = work / "ziptemp";  // the platform's names ignore case
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    Session session;
    ScriptedPrompter prompter;
    DriveMap drives;
    DayNumber today = dayNumber(2024, 4, 15);

    void SetUp() override {
        fs::create_directories(work);
        store::Status st;
        db = store::Database::open(work, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        session.WORK_FOLDER = work;
        // The same day is used by file() to work out ages, so the age limits hold whatever day the
        // test runs.
        session.fixedToday = today;
        // Drive C is mapped to a folder inside the temporary one, which keeps the utility's work
        // on that drive within the test.
        drives.set('C', c);
    }
    fs::path file(const fs::path& folder, const std::string& name, int daysOld) {
        fs::create_directories(folder);
        // Each file holds its own name, so its size is the length of that name. The temporary
        // stream closes at the end of this statement; stamping must come after it, since writing
        // would set a new time.
        std::ofstream(folder / name) << name;
        stamp(folder / name, today - daysOld);
        return folder / name;
    }
};

TEST_F(BureauCleanup, OnlyTheServerRemovesFilesOlderThanThirtyDaysFromTheirOwnFolder) {
    const fs::path oldText = file(work, "Resp_20240301_7.txt", 45);
    const fs::path oldPipe = file(work, "Resp_20240301_7.PIPE", 45);
    const fs::path page = file(work, "ENQ_20240414_8_MENU.html", 1);
    // These two sit on either side of the limit: 30 days old is kept, 31 is removed.
    const fs::path thirty = file(work, "thirty.txt", 30);
    const fs::path thirtyOne = file(work, "thirtyone.TXT", 31);
    const fs::path oldZip = file(zips, "job7.zip", 31);
    const fs::path newZip = file(zips, "job8.zip", 0);
    // It shares its name with the old text file in the work folder, so a deletion that looked in
    // the wrong folder would remove it.
    const fs::path namesake = file(zips, "Resp_20240301_7.txt", 0);  // not a zip: not listed

    // Not the server: the message, nothing else.
    auto none = Comp_Cleanup(*db, session, prompter, drives, {});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"CompuScan Utility Error: This Utility can only be run from the SERVER"});
    EXPECT_TRUE(fs::exists(oldText));

    // The presence of this file is what turns the refusal above into a run; its content is only a
    // placeholder.
    std::ofstream(work / "TOVA.EXE") << "x";
    std::vector<std::string> stages;
    CleanupProgress progress{[&](const std::string& line, int total) {
                                 stages.push_back(line + " " + std::to_string(total));
                             },
                             {}};
    auto listed = Comp_Cleanup(*db, session, prompter, drives, progress);
    // Three text, one HTML, one PIPE and two ZIP files make seven: the list covers kept files as
    // well as deleted ones.
    EXPECT_EQ(listed.size(), 7u);
    for (const auto& gone : {oldText, oldPipe, thirtyOne, oldZip}) EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const auto& kept : {page, thirty, newZip, namesake}) EXPECT_TRUE(fs::exists(kept)) << kept;
    // The totals on the deleting lines cover the listing so far: 3 + 1 + 1 = 5, then 5 + 2 = 7
    // once the ZIP files are added.
    EXPECT_EQ(stages, (std::vector<std::string>{"Collecting TXT files 3", "Collecting HTML files 1",
                                                "Collecting PIPE files 1", "DELETING old CompuScan files 5",
                                                "Collecting ZIP files 2", "DELETING old CompuScan ZIP files 7"}));

    // The listing stays in PROCFILE with each file's particulars.
    store::File<rec::PROCFILE> rows(*db);
    EXPECT_EQ(rows.count(), 7);
    rows.clear();
    rows.rec.NAME = "thirtyone.TXT";
    ASSERT_TRUE(rows.get(rec::PROCFILE::Key::BYNAME));
    EXPECT_EQ(rows.rec.DATE, today - 31);
    EXPECT_EQ(rows.rec.TIME, clockCount(12, 0, 0));
    // The name "thirtyone.TXT" has 13 characters, and file() wrote just that.
    EXPECT_EQ(rows.rec.SIZE, 13);
    EXPECT_EQ(rows.rec.SHORTNAME, "thirtyone.TXT");
    EXPECT_EQ(rows.rec.PROCESSED, 0);
}

// The rows are added once, and every refused or failed attempt must leave them in place for the
// next step, so the successful clearing has to come last.
TEST_F(BureauCleanup, ClearingAsksEmptiesFifteenFilesInOneFrameAndKeepsTheRest) {
    auto addRows = [&] {
        for (const auto* def : bureauFilesToClear()) {
            // The file object works on this raw buffer, sized from the definition, so the buffer
            // is declared first and outlives it.
            std::vector<char> buffer(def->recordSize);
            store::FileBase f(*db, *def, buffer.data());
            f.clear();
            ASSERT_TRUE(f.add()) << def->label;
        }
        // These two files are outside the list to clear; their rows show at the end that clearing
        // leaves them alone.
        store::File<rec::C5ERROR> results(*db);
        results.clear();
        ASSERT_TRUE(results.add());
        store::File<rec::NLRHIST> history(*db);
        history.clear();
        ASSERT_TRUE(history.add());
    };
    addRows();
    auto rowsIn = [&](const dict::FileDef& def) {
        std::vector<char> buffer(def.recordSize);
        return store::FileBase(*db, def, buffer.data()).count();
    };

    prompter.answer(2);  // No
    EXPECT_FALSE(Comp_Clear_Files(*db, prompter));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message.title, "Clear CompuScan Data");
    EXPECT_EQ(prompter.shown[0].message.defaultButton, 2);
    EXPECT_EQ(rowsIn(rec::C5JOBID::def()), 1);

    // Another station holds a write frame: nothing is emptied, the store's error is shown.
    {
        store::Status st;
        auto other = store::Database::open(work, "owner-secret", store::Database::Mode::OpenExisting, st);
        ASSERT_TRUE(other) << st.text;
        // This frame is never committed and ends with the block, before the later steps need to
        // write.
        store::Transaction held(*other);
        ASSERT_TRUE(held.ok());
        store::File<rec::C5EHIST> busy(*other);
        busy.clear();
        ASSERT_TRUE(busy.add());
        // With no wait, the attempt meets the other station's frame and fails at once instead of
        // holding up the test.
        db->setBusyWait(std::chrono::milliseconds(0));
        prompter.answer(1);
        EXPECT_FALSE(Comp_Clear_Files(*db, prompter));
        EXPECT_EQ(prompter.shown.size(), 3u);  // the question and the error
    }
    for (const auto* def : bureauFilesToClear()) EXPECT_EQ(rowsIn(*def), 1) << def->label;

    // A file that cannot be emptied inside the frame: the files emptied before it are back, and
    // the failure is told once the frame has been rolled back.
    {
        using tova::test::FaultBackend;
        prompter.shown.clear();
        // The fault is tied to one file of the list, so clearing fails part of the way through.
        tova::test::injectFaults(*db).failAt(FaultBackend::Op::LookUp, 1, FaultBackend::Fault::IoError, 1, "C5REG_AD");
        prompter.answer(1);
        EXPECT_FALSE(Comp_Clear_Files(*db, prompter));
        EXPECT_EQ(prompter.texts(), (std::vector<std::string>{
                                        "Clear CompuScan Data: " + prompter.shown.front().message.text,
                                        "Corruption Dedected: Please run \"Qrevon.EXE\"for file C5REG_AD. Error is "
                                        "File System Error"}));
    }
    for (const auto* def : bureauFilesToClear()) EXPECT_EQ(rowsIn(*def), 1) << def->label;

    prompter.answer(1);  // Yes
    EXPECT_TRUE(Comp_Clear_Files(*db, prompter));
    // The loops would also pass over a shorter list, so the count is checked on its own.
    EXPECT_EQ(bureauFilesToClear().size(), 15u);
    for (const auto* def : bureauFilesToClear()) EXPECT_EQ(rowsIn(*def), 0) << def->label;
    EXPECT_EQ(rowsIn(rec::C5ERROR::def()), 1);
    EXPECT_EQ(rowsIn(rec::NLRHIST::def()), 1);
}

}  // namespace
}  // namespace tova::bureau::testing
