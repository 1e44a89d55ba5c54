/*
 * Exercises reading and writing of INI-style profile files on real files in a temporary folder
 * that each test gets for itself. A test usually writes raw bytes, works on them through
 * ProfileFile and then compares the bytes, the permissions or the folder listing, so line ends and
 * untouched lines count as much as the values. Failed writes have to return a status with an error
 * text and leave the old content in place. The last test lets several threads write to one file,
 * each through its own object.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/profile_file.h"

namespace tova {
namespace {
namespace fs = std::filesystem;

const char* const kConnection = "DRIVER={SQLite3};Database=C:\\x\\y.db;Timeout=1000";

class ProfileFileTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X characters in place, so it needs a writable string, and the finished
    // name is read back from that same string.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tova-profile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The stream is a temporary that is closed at the end of its statement, so the content is on
    // file before the path is returned. Binary mode keeps \r\n and \n as given.
    fs::path write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The struct starts zeroed, so a failed stat shows up as mode 0; the mask drops the file type
    // bits and leaves the permissions.
    static unsigned mode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }

    fs::path dir;
};

TEST_F(ProfileFileTest, ReadsEntriesTheWayTheProfileFunctionsDo) {
    // The text mixes \r\n and \n, repeats both a key and a section in another case, and ends
    // without a line end. Blanks around section names, keys and values are trimmed, while quotes
    // and a semicolon inside a value stay part of it.
    auto path = write("Location.ini",
                      "Stray=before any section\r\n"
                      "; a comment line\r\n"
                      "[Tova]\r\n"
                      "Location = DRIVER={SQLite3};Database=C:\\x\\y.db;Timeout=1000  \r\n"
                      "Quoted=\"a, b\" ; 'c'\r\n"
                      "NoEquals line\r\n"
                      "  Spaced Key  =  two words  \r\n"
                      "location=second one is ignored\r\n"
                      "Empty=\r\n"
                      "\r\n"
                      "[ CredLife ]\n"
                      "Print=3\n"
                      "[tova]\n"
                      "Other=in the repeated section\n"
                      "[Last]\n"
                      "NoNewline=end");
    ProfileFile ini(path);
    // nullopt means that there is no such entry, which differs from an entry with an empty value:
    // "Empty" gives "" while "NoEquals line" gives nullopt.
    struct Case { const char* section; const char* key; std::optional<std::string> value; };
    const Case cases[] = {
        {"Tova", "Location", kConnection},
        {"TOVA", "LOCATION", kConnection},
        {"tova", "quoted", "\"a, b\" ; 'c'"},
        {"Tova", "Spaced Key", "two words"},
        {"Tova", "Empty", ""},
        {"Tova", "NoEquals line", std::nullopt},
        {"Tova", "Missing", std::nullopt},
        {"Tova", "Other", std::nullopt},   // the first section of a name counts
        {"Tova", "Stray", std::nullopt},
        {"credlife", "print", "3"},
        {"Last", "NoNewline", "end"},
        {"Nowhere", "Location", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.find(c.section, c.key), c.value) << c.section << "/" << c.key;

    // The fallback stands in for a missing entry or a missing file, but not for an entry that is
    // present and empty.
    EXPECT_EQ(ini.get("Tova", "Missing", "fallback"), "fallback");
    EXPECT_EQ(ini.get("Tova", "Empty", "fallback"), "");
    EXPECT_EQ(ProfileFile(dir / "absent.ini").get("Tova", "Location", "x"), "x");

    std::vector<std::pair<std::string, std::string>> expected = {
        {"Location", kConnection}, {"Quoted", "\"a, b\" ; 'c'"}, {"Spaced Key", "two words"}, {"Empty", ""}};
    // Entries come in file order with their keys as spelled. The line without an equals sign, the
    // second "location" and the repeated section's "Other" are left out.
    EXPECT_EQ(ini.entries("TOVA"), expected);
}

TEST_F(ProfileFileTest, ReadsWholeNumbers) {
    ProfileFile ini(write("Money.ini", "[CredLife]\nPrint=4\nTail=12abc\nWord=abc\nNeg=-3\nBlank=\n"));
    struct Case { const char* key; long value; };
    // Leading digits count and the rest is dropped, so "12abc" gives 12. A present value without
    // digits gives 0, even a blank one; the default 7 is used only when the key is missing.
    const Case cases[] = {{"Print", 4}, {"Tail", 12}, {"Word", 0}, {"Neg", -3}, {"Blank", 0}, {"Missing", 7}};
    for (const auto& c : cases) EXPECT_EQ(ini.getInt("CredLife", c.key, 7), c.value) << c.key;
}

TEST_F(ProfileFileTest, WritingChangesOnlyTheOneEntry) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        std::string value;
        std::string after;
    };
    // Added lines take the line end the file already uses, and \r\n when the file is new. A last
    // line without a line end gets one first: "[A]\nx=1" plus a new section becomes
    // "[A]\nx=1\n[CredLife]\nPrint=1\n", not a header glued to x=1.
    const Case cases[] = {
        {"change keeps the spelling and the blanks before the value",
         "; settings\r\n[Tova]\r\nLocation = old;value\r\n\r\n[Other]\r\nLocation=keep\r\n",
         "TOVA", "location", kConnection,
         std::string("; settings\r\n[Tova]\r\nLocation = ") + kConnection + "\r\n\r\n[Other]\r\nLocation=keep\r\n"},
        {"new entry goes after the section's last entry",
         "[HowRepay]\nSource=Petty Cash\n; note\n\n[BankName]\nSource=ABSA\n",
         "howrepay", "Extra", "a=b, {c}",
         "[HowRepay]\nSource=Petty Cash\nExtra=a=b, {c}\n; note\n\n[BankName]\nSource=ABSA\n"},
        {"new entry in an empty section at the end without a line end",
         "[A]\r\nx=1\r\n[B]", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"new section at the end of a file without a final line end",
         "[A]\nx=1", "CredLife", "Print", "1", "[A]\nx=1\n[CredLife]\nPrint=1\n"},
        {"new file", "", "Windows", "xdata", "Restored: 28/02/2022 - 10:15",
         "[Windows]\r\nxdata=Restored: 28/02/2022 - 10:15\r\n"},
        {"empty value", "[A]\nx=1\ny=2\n", "A", "x", "", "[A]\nx=\ny=2\n"},
        {"the first of repeated sections",
         "[A]\nx=1\n[B]\n[a]\nx=9\n", "A", "x", "5", "[A]\nx=5\n[B]\n[a]\nx=9\n"},
    };
    for (const auto& c : cases) {
        fs::path path = dir / "case.ini";
        // The cases share one path, so the previous case's file has to go. For "new file" it then
        // stays absent, which is not the same as writing an empty file.
        fs::remove(path);
        if (std::string(c.name) != "new file") write("case.ini", c.before);
        ProfileFile ini(path);
        ProfileStatus st = ini.set(c.section, c.key, c.value);
        EXPECT_TRUE(st.ok) << c.name << ": " << st.error;
        EXPECT_EQ(read(path), c.after) << c.name;
        // The same object is asked again after the write, so it must return the new value and not
        // what it may have read earlier.
        EXPECT_EQ(ini.get(c.section, c.key, "missing"), c.value) << c.name;
    }
    // Nothing but the file itself is left in the folder.
    std::vector<fs::path> left;
    // A temporary file left beside case.ini by any of the writes would show up in this listing.
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"case.ini"});
}

TEST_F(ProfileFileTest, KeepsPermissionsAndWritesThroughLinks) {
    auto secret = write("secret.ini", "[A]\nx=1\n");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(ProfileFile(secret).set("A", "x", "2").ok);
    EXPECT_EQ(mode(secret), 0600u);

    // The second argument gives the permissions for a file that does not exist yet; the file above
    // kept the 0600 it already had.
    ProfileFile fresh(dir / "fresh.ini", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(fresh.set("A", "x", "1").ok);
    EXPECT_EQ(mode(fresh.path()), 0600u);

    // The write has to land in the link's target. If it replaced the link with a plain file,
    // is_symlink would fail and the target would lack y=3.
    fs::create_symlink(secret, dir / "link.ini");
    ASSERT_TRUE(ProfileFile(dir / "link.ini").set("A", "y", "3").ok);
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(read(secret), "[A]\nx=2\ny=3\n");
}

TEST_F(ProfileFileTest, RefusedAndFailedWritesAreReportedAndChangeNothing) {
    const std::string before = "[Tova]\r\nLocation=old\r\n";
    auto path = write("Location.ini", before);
    ProfileFile ini(path);
    struct Case { const char* section; const char* key; const char* value; };
    // These names and values could not be read back as written: a "]" ends a section name early,
    // "=" splits a key, a leading "[" or ";" turns the entry into a header or a comment, a leading
    // blank is trimmed away, and a line break starts another line.
    const Case refused[] = {
        {"", "Location", "v"},          {"To]va", "Location", "v"}, {" Tova", "Location", "v"},
        {"Tova", "", "v"},              {"Tova", "Loc=ation", "v"}, {"Tova", "[Location", "v"},
        {"Tova", ";Location", "v"},     {"Tova", "Loc\nation", "v"}, {"Tova", "Location", "two\r\nlines"},
        {"Tova", "Location", "two\nlines"},
    };
    for (const auto& c : refused) {
        ProfileStatus st = ini.set(c.section, c.key, c.value);
        EXPECT_FALSE(st.ok) << c.section << "/" << c.key;
        EXPECT_FALSE(st.error.empty());
    }
    EXPECT_EQ(read(path), before);

    // A folder that cannot hold the file: the failure names the file, never the value.
    auto blocker = write("not-a-folder", "x");
    // The parent of this path is a plain file, so the write fails whatever the user's permissions
    // are, even for the superuser.
    ProfileFile unreachable(blocker / "tova.INI");
    ProfileStatus st = unreachable.set("Tova", "Location", "Pwd=very-secret-value");
    EXPECT_FALSE(st.ok);
    EXPECT_FALSE(static_cast<bool>(st));
    EXPECT_NE(st.error.find("tova.INI"), std::string::npos) << st.error;
    EXPECT_EQ(st.error.find("very-secret-value"), std::string::npos) << st.error;

    if (::geteuid() != 0) {  // permissions do not bind the superuser
        // The folder itself remains writable, so swapping in a new file would still be possible;
        // the file's own read-only mode has to be enough to refuse the write.
        fs::permissions(path, fs::perms::owner_read);
        st = ini.set("Tova", "Location", "Pwd=very-secret-value");
        EXPECT_FALSE(st.ok);
        EXPECT_EQ(st.error.find("very-secret-value"), std::string::npos) << st.error;
        EXPECT_EQ(read(path), before);
    }
}

TEST_F(ProfileFileTest, NoHiddenCopiesAreLeftBehind) {
    auto path = write("workstation.ini", "[Data]\r\nOwnerPassword=s3cret\r\n");
    // Copies an interrupted write left, and files that only look alike.
    write(".workstation.ini.a1B2c3", "[Data]\r\nOwnerPassword=old-secret\r\n");
    // A leftover is named by a dot, the full file name, another dot and six letters or digits. The
    // next three names each miss one part: eight characters at the end, another file's name, or no
    // leading dot.
    write(".workstation.ini.Zz9900", "[Data]\r\nOwnerPassword=older-secret\r\n");
    write(".workstation.ini.toolong7", "kept");
    write(".money.ini.a1B2c3", "kept");
    write("workstation.ini.a1B2c3", "kept");
    auto listing = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> others = {"workstation.ini", ".workstation.ini.toolong7", ".money.ini.a1B2c3",
                                          "workstation.ini.a1B2c3"};

    ProfileFile ini(path);
    ini.removeLeftovers();  // what a read of the settings does
    EXPECT_EQ(listing(), others);

    // A fresh leftover is planted after the first cleanup, so its removal can only come from the
    // writes that follow.
    write(".workstation.ini.q7W8e9", "[Data]\r\nOwnerPassword=old-secret\r\n");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(ini.set("Data", "Key" + std::to_string(i), "v").ok);
    EXPECT_EQ(listing(), others) << "a write removes them too, and leaves none of its own";
    EXPECT_EQ(ini.get("Data", "OwnerPassword"), "s3cret");
}

// Each set() reads the file, changes one entry and writes the whole back, so without mutual
// exclusion between the writers one thread's entry could be lost under another's. All 60 entries
// and the original one have to survive.
TEST_F(ProfileFileTest, ConcurrentWritersKeepEachOthersEntries) {
    auto path = write("Money.ini", "[Contract]\r\nPrint=1\r\n");
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        // w is captured by value because the loop changes it while the threads run; path may be
        // shared since it is only read and outlives them.
        writers.emplace_back([&, w] {
            ProfileFile ini(path);
            for (int i = 0; i < 15; ++i) {
                // The values differ between writers because i stays below 100: writer 2 stores 207
                // under Key7, so an entry that ended up in the wrong section would be noticed.
                auto st = ini.set("Writer" + std::to_string(w), "Key" + std::to_string(i), std::to_string(w * 100 + i));
                EXPECT_TRUE(st.ok) << st.error;
            }
        });
    }
    // Joining first makes sure that the checks below see the finished file.
    for (auto& t : writers) t.join();
    ProfileFile ini(path);
    EXPECT_EQ(ini.get("Contract", "Print"), "1");
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(ini.get("Writer" + std::to_string(w), "Key" + std::to_string(i)), std::to_string(w * 100 + i));
}

}  // namespace
}  // namespace tova
