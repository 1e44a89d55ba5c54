/*
 * Checks where workstation settings are stored, who may read them, and how secrets, drives and
 * plain values travel through the settings file. The fixture gives each test its own folder and
 * clears the environment variables that steer the settings, then puts them back, so neither the
 * user's real configuration nor an earlier test has an influence. Values are often written through
 * one object and read through a second one, which proves that they went through the file. Secrets
 * are compared through reveal(), and error texts are searched to make sure they do not contain
 * them. The last test covers the mapping from Windows paths to local folders.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/drive_map.h"
#include "platform/workstation_settings.h"

namespace tova {
namespace {
namespace fs = std::filesystem;

// A secret has no way into a text stream or a string but reveal().
template <class T>
concept Streamable = requires(std::ostream& o, const T& t) { o << t; };
// These are checked at compile time, so a new stream operator or implicit conversion breaks the
// build instead of a test run. The last one makes callers write Secret(...) explicitly when they
// pass a string.
static_assert(!Streamable<Secret>);
static_assert(!std::is_convertible_v<Secret, std::string>);
static_assert(!std::is_convertible_v<Secret, std::string_view>);
static_assert(!std::is_convertible_v<std::string, Secret>);

class WorkstationSettingsTest : public ::testing::Test {
protected:
    // Each value is copied into saved before the variable is unset, because the pointer from
    // getenv need not stay valid after that.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tova-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        for (const char* name : kVariables) {
            const char* v = std::getenv(name);
            saved.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        // saved runs parallel to kVariables by index. A variable that was not set is unset again
        // rather than set to an empty text.
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved[i]) ::setenv(kVariables[i], saved[i]->c_str(), 1);
            else ::unsetenv(kVariables[i]);
        }
        fs::remove_all(dir);
    }
    static unsigned mode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A variable that a test changes has to be listed here, or its value would leak into the tests
    // that follow.
    static constexpr const char* kVariables[] = {"TOVA_SETTINGS_DIR", "XDG_CONFIG_HOME", "HOME", "TOVA_OWNER_PASSWORD"};
    std::vector<std::optional<std::string>> saved;
    fs::path dir;
};

TEST_F(WorkstationSettingsTest, FolderComesFromTheEnvironment) {
    // A null pointer stands for a variable that is not set, which is tested apart from one that is
    // set but empty.
    struct Case { const char* settingsDir; const char* xdg; const char* home; fs::path expected; };
    // The first variable names the folder itself, while the other two get "tova" or ".config/tova"
    // appended. An empty value counts as not set, so the search moves on to the next variable.
    const Case cases[] = {
        {"/opt/tova-settings", "/xdg", "/home/clerk", "/opt/tova-settings"},
        {nullptr, "/xdg", "/home/clerk", "/xdg/tova"},
        {"", "/xdg", "/home/clerk", "/xdg/tova"},
        {nullptr, nullptr, "/home/clerk", "/home/clerk/.config/tova"},
        {nullptr, "", "/home/clerk", "/home/clerk/.config/tova"},
    };
    for (const auto& c : cases) {
        auto put = [](const char* name, const char* value) {
            if (value) ::setenv(name, value, 1);
            else ::unsetenv(name);
        };
        put("TOVA_SETTINGS_DIR", c.settingsDir);
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(WorkstationSettings::defaultFolder(), c.expected) << c.expected;
        EXPECT_EQ(WorkstationSettings().folder(), c.expected);
    }
}

TEST_F(WorkstationSettingsTest, FolderAndFileAreTheOwnersOnly) {
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    WorkstationSettings settings;
    EXPECT_EQ(settings.folder(), dir / "config" / "tova");
    EXPECT_FALSE(fs::exists(settings.folder()));  // reading creates nothing
    EXPECT_EQ(settings.value("Bureau", "VendorName"), std::nullopt);
    EXPECT_FALSE(fs::exists(settings.folder()));

    ASSERT_TRUE(settings.setVendorName("Branch Vendor").ok);
    // Neither folder existed before this write, so the one above the settings folder was created
    // by it too and is closed like the rest.
    EXPECT_EQ(mode(dir / "config"), 0700u);
    EXPECT_EQ(mode(settings.folder()), 0700u);
    EXPECT_EQ(settings.settingsFile(), settings.folder() / "workstation.ini");
    EXPECT_EQ(mode(settings.settingsFile()), 0600u);

    // A settings file someone opened up is closed again by the next write.
    fs::permissions(settings.settingsFile(), fs::perms::owner_read | fs::perms::owner_write |
                                                 fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(settings.setOwnerPassword(Secret("s3cret")).ok);
    EXPECT_EQ(mode(settings.settingsFile()), 0600u);

    // The folders above the settings folder keep theirs.
    fs::create_directories(dir / "shared");
    // This parent exists before the first write, so its 0750 must stay, while the new folder below
    // it gets 0700.
    fs::permissions(dir / "shared", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    WorkstationSettings existing(dir / "shared" / "tova");
    ASSERT_TRUE(existing.setVendorName("x").ok);
    EXPECT_EQ(mode(dir / "shared"), 0750u);
    EXPECT_EQ(mode(existing.folder()), 0700u);
    EXPECT_EQ(mode(existing.settingsFile()), 0600u);
}

TEST_F(WorkstationSettingsTest, ReadingClosesAnOpenedFolderAndFile) {
    // Opens up the folder, the file or both, and expects a plain read to set them back to 0700 and
    // 0600.
    WorkstationSettings settings(dir / "ws");
    ASSERT_TRUE(settings.setOwnerPassword(Secret("s3cret")).ok);
    struct Case { const char* what; unsigned folderMode, fileMode; };
    const Case cases[] = {{"both opened", 0755, 0644}, {"folder opened", 0777, 0600}, {"file opened", 0700, 0666}};
    for (const auto& c : cases) {
        fs::permissions(settings.settingsFile(), static_cast<fs::perms>(c.fileMode));
        fs::permissions(settings.folder(), static_cast<fs::perms>(c.folderMode));
        // A new object does the reading, so the repair cannot depend on anything the writing
        // object remembers.
        WorkstationSettings reader(dir / "ws");
        ASSERT_EQ(reader.ownerPassword()->reveal(), "s3cret") << c.what;
        EXPECT_EQ(mode(settings.folder()), 0700u) << c.what;
        EXPECT_EQ(mode(settings.settingsFile()), 0600u) << c.what;
    }
    fs::permissions(settings.folder(), static_cast<fs::perms>(0755));
    EXPECT_TRUE(WorkstationSettings(dir / "ws").drives().empty());
    EXPECT_EQ(mode(settings.folder()), 0700u) << "the drive mapping is a read too";
}

TEST_F(WorkstationSettingsTest, SecretsKeepTheirBlanksAndQuotes) {
    WorkstationSettings settings(dir / "ws");
    // Profile values lose their outer blanks when read, so these secrets survive only if they are
    // stored in a protected form. The ones that contain quotes themselves, down to a single quote
    // character, check that this protection is not confused with the content.
    const char* secrets[] = {" lead", "trail ", "  both  ", "\ttab", "\"quoted\"", "\"half", "end\"", "\" x \"",
                             "in side", "\""};
    for (const char* value : secrets) {
        ASSERT_TRUE(settings.setSecret("Bureau", "PinKey", Secret(value)).ok) << value;
        auto back = WorkstationSettings(dir / "ws").secret("Bureau", "PinKey");
        ASSERT_TRUE(back.has_value()) << value;
        EXPECT_EQ(back->reveal(), value);
    }
    // The owner password goes the same way.
    ASSERT_TRUE(settings.setOwnerPassword(Secret(" pass word ")).ok);
    EXPECT_EQ(settings.ownerPassword()->reveal(), " pass word ");
    // A secret written by hand without quotes reads as before.
    std::ofstream(settings.settingsFile(), std::ios::app) << "[Ftp]\r\nPassword=  plain  \r\n";
    // Without quotes around it the value is trimmed like any other entry, so "  plain  " reads as
    // "plain".
    EXPECT_EQ(settings.secret("Ftp", "Password")->reveal(), "plain");
}

TEST_F(WorkstationSettingsTest, OwnerPasswordFromTheEnvironmentWins) {
    WorkstationSettings settings(dir / "ws");
    struct Case { const char* env; const char* stored; std::optional<std::string> expected; };
    // An empty variable does not count as a password, so the stored one is used; with neither
    // source there is no value at all, not an empty secret.
    const Case cases[] = {
        {"from-environment", "from-file", "from-environment"},
        {nullptr, "from-file", "from-file"},
        {"", "from-file", "from-file"},
        {"from-environment", nullptr, "from-environment"},
        {nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        // Without this the password stored by an earlier case would still be found by the cases
        // that store none.
        fs::remove_all(settings.folder());
        if (c.stored) ASSERT_TRUE(settings.setOwnerPassword(Secret(c.stored)).ok);
        if (c.env) ::setenv("TOVA_OWNER_PASSWORD", c.env, 1);
        else ::unsetenv("TOVA_OWNER_PASSWORD");
        auto got = settings.ownerPassword();
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << (c.env ? c.env : "-");
        if (got) EXPECT_EQ(got->reveal(), *c.expected);
    }
}

TEST_F(WorkstationSettingsTest, PasswordsNeverShowInErrors) {
    const std::string tooLong = "abcdefghijklmnopqrstu";  // 21 characters
    WorkstationSettings settings(dir / "ws");
    struct Case { WorkstationSettings where; Secret password; };
    std::ofstream(dir / "plain-file") << "x";
    // Two passwords are refused for their length, 21 characters and none, and two valid ones fail
    // because of the place: a folder below a plain file and an empty path.
    const Case cases[] = {
        {settings, Secret(tooLong)},
        {settings, Secret("")},
        {WorkstationSettings(dir / "plain-file" / "ws"), Secret("Pa55word-Xy")},  // folder cannot be made
        {WorkstationSettings(fs::path()), Secret("Pa55word-Xy")},
    };
    for (const auto& c : cases) {
        WorkstationSettings where = c.where;
        ProfileStatus st = where.setOwnerPassword(c.password);
        EXPECT_FALSE(st.ok);
        EXPECT_FALSE(st.error.empty());
        // An empty text is found at position 0 of any string, so this check would fail for the
        // empty password without the condition.
        if (!c.password.empty()) EXPECT_EQ(st.error.find(c.password.reveal()), std::string::npos) << st.error;
        EXPECT_EQ(st.error.find("Pa55"), std::string::npos) << st.error;
    }
    // The line break makes the value unstorable. The search looks for the part after the break, so
    // even a message that quoted only the second line would be caught.
    ProfileStatus st = settings.setSecret("Bureau", "SecretKey", Secret("line\nbreak-key"));
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.error.find("break-key"), std::string::npos) << st.error;

    ASSERT_TRUE(settings.setOwnerPassword(Secret("abcdefghijklmnopqrst")).ok);  // 20 is the most
    EXPECT_EQ(settings.ownerPassword()->reveal(), "abcdefghijklmnopqrst");
}

TEST_F(WorkstationSettingsTest, KeepsVendorDrivesAndOtherModulesValues) {
    WorkstationSettings settings(dir / "ws");
    EXPECT_EQ(settings.vendorName(), "Quorvin Software");
    EXPECT_TRUE(settings.drives().empty());

    // The key holds the characters that mean something in an INI file or a connection string, so a
    // reader that splits or strips at them would change it.
    const std::string key = "k3y;with=odd,chars{}\"'";
    ASSERT_TRUE(settings.setVendorName("Other Vendor").ok);
    ASSERT_TRUE(settings.setDrive('c', dir / "drive-c").ok);
    ASSERT_TRUE(settings.setDrive('F', dir / "drive f").ok);
    ASSERT_TRUE(settings.setSecret("Bureau", "SecretKey", Secret(key)).ok);
    ASSERT_TRUE(settings.setValue("Ftp", "Host", "127.0.0.1:2121").ok);
    // A drive has to be a letter; the digit is refused and leaves no entry, as the comparison of
    // drives below confirms.
    EXPECT_FALSE(settings.setDrive('1', dir).ok);

    WorkstationSettings again(dir / "ws");
    EXPECT_EQ(again.vendorName(), "Other Vendor");
    // The drive was set as 'c' but is expected as 'C', so letters are brought to upper case on the
    // way.
    std::map<char, fs::path> drives{{'C', dir / "drive-c"}, {'F', dir / "drive f"}};
    EXPECT_EQ(again.drives(), drives);
    EXPECT_EQ(again.secret("bureau", "secretkey")->reveal(), key);
    EXPECT_EQ(again.value("Ftp", "Host"), "127.0.0.1:2121");
    EXPECT_EQ(again.secret("Bureau", "Missing"), std::nullopt);

    // Hand-written entries that are no drive are left out.
    std::ofstream(again.settingsFile(), std::ios::app) << "[Drives]\nCD=/x\n";
    EXPECT_EQ(again.drives(), drives);

    EXPECT_EQ(settings.moneyIni(), dir / "ws" / "Money.ini");
    EXPECT_EQ(settings.winIni(), dir / "ws" / "WIN.INI");
    fs::path work = dir / "work";
    fs::create_directories(work);
    // With no such file in the folder the default spelling is returned. Once a file exists under
    // another spelling, as LOCATION.INI does below, that name is returned instead, which matters
    // where file names are case-sensitive.
    EXPECT_EQ(WorkstationSettings::tovaIni(work), work / "tova.INI");
    EXPECT_EQ(WorkstationSettings::locationIni(work), work / "Location.ini");
    std::ofstream(work / "LOCATION.INI") << "[Tova]\r\nLocation=DSN=x\r\n";
    EXPECT_EQ(WorkstationSettings::locationIni(work), work / "LOCATION.INI");
}

TEST_F(WorkstationSettingsTest, DriveLettersTurnWindowsPathsIntoLocalOnes) {
    fs::path c = dir / "c", d = dir / "d";
    fs::create_directories(c / "public" / "Plexa");
    fs::create_directories(d);
    // The letter 'd' is taken as 'D', and '7' is dropped because it is no letter.
    DriveMap map({{'C', c}, {'d', d}, {'7', dir}});
    EXPECT_EQ(map.letters(), (std::vector<char>{'C', 'D'}));

    struct Case { const char* windows; std::optional<fs::path> local; };
    // Parts that exist are matched without regard to case and take the spelling on disk; parts not
    // found stay as written. So C:\PUBLIC\PLEXA\x.txt becomes public/Plexa/x.txt below the folder
    // of C. Single dots and doubled separators vanish, while a path that climbs with "..", has no
    // drive letter or names an unmapped drive gives nullopt.
    const Case cases[] = {
        {"C:\\PUBLIC\\PLEXA\\x.txt", c / "public" / "Plexa" / "x.txt"},
        {"c:\\Public\\plexa\\Tova.EXE", c / "public" / "Plexa" / "Tova.EXE"},
        {"C:/public/plexa/", c / "public" / "Plexa"},
        {"D:\\New\\Folder\\f.csv", d / "New" / "Folder" / "f.csv"},
        {"C:\\", c},
        {"C:", c},
        {"C:\\.\\public\\\\x", c / "public" / "x"},
        {"C:\\public\\..\\..\\etc\\passwd", std::nullopt},
        {"E:\\PUBLIC\\x", std::nullopt},
        {"\\PUBLIC\\x", std::nullopt},
        {"Plexa\\Enq_1_NLR.HTML", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& cs : cases) EXPECT_EQ(map.localPath(cs.windows), cs.local) << cs.windows;

    WorkstationSettings settings(dir / "ws");
    ASSERT_TRUE(settings.setDrive('C', c).ok);
    // The folder names are matched through the stored mapping just as with the map built by hand;
    // a letter that was not stored has no folder.
    EXPECT_EQ(DriveMap::fromSettings(settings).localPath("C:\\PUBLIC\\PLEXA"), c / "public" / "Plexa");
    EXPECT_EQ(DriveMap::fromSettings(settings).folder('d'), std::nullopt);
}

}  // namespace
}  // namespace tova
