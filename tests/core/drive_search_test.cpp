// The installation drive searches over mapped drive folders.

#include "core/drive_search.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace tova::core::testing {
namespace {

// Each drive letter stands for a folder under a temporary root. B is left unmapped on purpose for
// the fallback case below, and a drive's folder exists only once place has put a file in it.
class DriveSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("tova-drives-" + std::to_string(rd()));
        for (char d = 'C'; d <= 'Z'; ++d) drives.set(d, root / std::string(1, d));
        drives.set('A', root / "A");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // The first part of the path is the drive letter, so "D/PUBLIC/Plexa/TOVA.EXE" lands on drive
    // D. The stream is a temporary, which closes the file before the next search looks for it.
    void place(const std::string& relative) {
        const auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    std::filesystem::path root;
    DriveMap drives;
};

TEST_F(DriveSearchTest, FullAndShortSearch) {
    // The two expected drives are for Find_Program_Drive and Find_Public_Drive in turn. "(before)"
    // means that the search found nothing and left the session's value alone.
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string full;
        bool warned;
        std::string shortSearch;
    };
    // Upper and lower case do not matter in the paths. The short search accepts only the public
    // folder, so a lone C/plexa/tova.exe satisfies the full search alone. Two copies on C give no
    // warning, while copies on C and Z do, and the later letter wins. In the folder case, placing
    // x makes tova.exe a directory, which does not count.
    const Case cases[] = {
        {"only D public", {"D/PUBLIC/Plexa/TOVA.EXE"}, "D:\\", false, "D:\\"},
        {"only C plexa", {"C/plexa/tova.exe"}, "C:\\", false, "(before)"},
        {"both paths on C", {"C/plexa/tova.exe", "C/public/plexa/tova.exe"}, "C:\\", false, "C:\\"},
        {"C and Z", {"C/plexa/tova.exe", "Z/Public/Plexa/Tova.exe"}, "Z:\\", true, "Z:\\"},
        {"only on drive A (never searched)", {"A/plexa/tova.exe"}, "(before)", false, "(before)"},
        {"a folder named tova.exe", {"E/plexa/tova.exe/x"}, "(before)", false, "(before)"},
        {"nothing", {}, "(before)", false, "(before)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous case would otherwise be found again.
        std::filesystem::remove_all(root);
        for (const auto& f : c.files) place(f);
        Session session;
        session.INSTALL_DRIVE = "(before)";
        ScriptedPrompter prompter;
        Find_Program_Drive(session, prompter, drives);
        EXPECT_EQ(session.INSTALL_DRIVE, c.full);
        EXPECT_EQ(prompter.texts(),
                  c.warned ? std::vector<std::string>{"Tova.exe Error: More than one instance of Tova.exe Found|This "
                                                      "could lead to problems!!"}
                           : std::vector<std::string>{});
        // Put back so that the full search's answer cannot pass for the short search's.
        session.INSTALL_DRIVE = "(before)";
        Find_Public_Drive(session, drives);
        EXPECT_EQ(session.INSTALL_DRIVE, c.shortSearch);
    }
}

// The batch files and the enquiry pages go to a folder of the installation drive; without a
// usable drive they go to the working folder, always as an absolute path.
TEST_F(DriveSearchTest, InstallDriveFolderFallsBackToTheWorkingFolder) {
    struct Case {
        const char* name;
        std::string drive;
        std::string path;
        std::filesystem::path expected;
    };
    // The session gets the relative "work-here" below, while the expected path is absolute, so the
    // test also covers the conversion.
    const auto working = std::filesystem::current_path() / "work-here";
    // None of these folders is created: the mapping decides the result, not what is on disk.
    // Backslashes in the path separate folders, and a trailing one adds nothing, so
    // "PUBLIC\PLEXA\" on E becomes E/PUBLIC/PLEXA under the root.
    const Case cases[] = {
        {"no drive found", "", "Plexa", working},
        {"drive mapped", "D:\\", "Plexa", root / "D" / "Plexa"},
        {"drive mapped, nested folder", "E:\\", "PUBLIC\\PLEXA\\", root / "E" / "PUBLIC" / "PLEXA"},
        {"drive not mapped", "B:\\", "Plexa", working},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        session.WORK_FOLDER = "work-here";
        session.INSTALL_DRIVE = c.drive;
        EXPECT_EQ(installDriveFolder(session, drives, c.path), c.expected);
    }
}

// The steps build on each other through one session. With copies on D and F the later letter F
// wins; without F the search falls back to D; with neither, the session keeps D from the step
// before.
TEST_F(DriveSearchTest, LaterSearchFallsBackOrKeepsTheValue) {
    place("D/public/plexa/tova.exe");
    place("F/public/plexa/tova.exe");
    Session session;
    ScriptedPrompter prompter;
    Find_Public_Drive(session, drives);
    EXPECT_EQ(session.INSTALL_DRIVE, "F:\\");
    std::filesystem::remove_all(root / "F");
    Find_Public_Drive(session, drives);
    EXPECT_EQ(session.INSTALL_DRIVE, "D:\\");
    std::filesystem::remove_all(root / "D");
    Find_Public_Drive(session, drives);
    EXPECT_EQ(session.INSTALL_DRIVE, "D:\\");
    // An unmapped drive counts as not found.
    place("G/plexa/tova.exe");
    // The file on G exists on disk, but this map knows only C, so the full search finds nothing
    // and D remains.
    DriveMap onlyC;
    onlyC.set('C', root / "C");
    Find_Program_Drive(session, prompter, onlyC);
    EXPECT_EQ(session.INSTALL_DRIVE, "D:\\");
}

}  // namespace
}  // namespace tova::core::testing
