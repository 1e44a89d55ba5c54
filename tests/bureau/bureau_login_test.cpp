// The bureau log-in: MLCB read into the libraries' arguments, and its password held sealed
// at rest, opened only in memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "bureau/bureau_login.h"
#include "platform/prompter.h"
#include "support/fault_backend.h"
#include "bureau_test_support.h"
#include "store/file.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;

namespace {

struct Login : ::testing::Test {
    test::TempFolder tmp;
    fs::path work = tmp.path / "work";
    WorkstationSettings settings{tmp.path / "settings"};
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    std::string key;

    void SetUp() override {
        fs::create_directories(work);
        store::Status st;
        db = store::Database::open(work, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        auto pinKey = bureauPinKey(settings);  // made on first use
        ASSERT_TRUE(pinKey);
        key = pinKey->reveal();
    }
    void addRow(const std::string& acc, const std::string& pin, const std::string& branch) {
        store::File<rec::MLCB> mlcb(*db);
        mlcb.clear();
        mlcb.rec.ACC = acc;
        ASSERT_TRUE(setBureauPassword(mlcb.rec, key, pin));
        mlcb.rec.BNCHCODE = branch;
        ASSERT_TRUE(mlcb.add());
    }
};

TEST_F(Login, FirstRowGivesTheLibraryArguments) {
    auto none = readBureauLogin(*db, key);
    EXPECT_EQ(none.user, "");
    EXPECT_EQ(none.password.reveal(), "");
    EXPECT_EQ(none.branch, "");

    struct Case {
        const char* acc;
        const char* pin;
        const char* branch;
        const char* user;
        const char* password;
        const char* branchArg;
    };
    const std::vector<Case> cases = {
        {"ABC123-1", "s3cret", "ABC123", "ABC123-1", "s3cret", "ABC123"},
        {"ABC123-1", "s3cret", "ABCDEFGH", "ABC123-1", "s3cret", "ABCDEF"},  // branch cut to 6
        {"ABC123", "pass word!", "AB1", "ABC123", "pass word!", "AB1"},     // typed without -1: as typed
        {"ABC123-1", "0123456789AB", "AB1", "ABC123-1", "0123456789", "AB1"},  // the entry holds 10
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(db->emptyFile(rec::MLCB::def()));
        addRow(c.acc, c.pin, c.branch);
        addRow("SECOND-1", "other", "ZZZ");  // readers take the first row
        auto login = readBureauLogin(*db, key);
        EXPECT_EQ(login.user, c.user);
        EXPECT_EQ(login.password.reveal(), c.password);
        EXPECT_EQ(login.branch, c.branchArg);
        EXPECT_FALSE(login.passwordUnreadable);
    }
}

TEST_F(Login, PasswordIsNeverInClearInTheWorkingFolder) {
    const std::string pin = "Zq7Pin9Xw";
    addRow("ABC123-1", pin, "ABC123");
    {
        store::File<rec::MLCB> mlcb(*db);
        ASSERT_TRUE(mlcb.setFileOrder());
        ASSERT_TRUE(mlcb.next());
        EXPECT_TRUE(isSealed(mlcb.rec.PIN.view()));
        EXPECT_EQ(mlcb.rec.PIN.view().find(pin), std::string_view::npos);
    }
    EXPECT_EQ(readBureauLogin(*db, key).password.reveal(), pin);

    // Another workstation's key cannot open it: the password goes out blank.
    auto stranger = readBureauLogin(*db, newSecretKey().reveal());
    EXPECT_TRUE(stranger.passwordUnreadable);
    EXPECT_EQ(stranger.password.reveal(), "");
    // Nor can a damaged sealed text be opened.
    rec::MLCB row;
    ASSERT_TRUE(setBureauPassword(row, key, pin));
    std::string sealed(row.PIN.view());
    std::string flipped = sealed;
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    for (const std::string& damaged : {std::string("sb1:"), std::string("sb1:!!!!"), flipped,
                                       sealed.substr(0, sealed.size() - 4)}) {
        row.PIN = damaged;
        EXPECT_FALSE(bureauPassword(row, key)) << damaged;
    }

    // The key stays with the workstation: the same one comes back, and it is nowhere in the
    // working folder; neither is the password, nor in the settings.
    EXPECT_EQ(bureauPinKey(settings)->reveal(), key);
    db.reset();  // everything on disk
    for (const auto& entry : fs::recursive_directory_iterator(tmp.path)) {
        if (!entry.is_regular_file()) continue;
        auto text = test::readFile(entry.path());
        EXPECT_EQ(text.find(pin), std::string::npos) << entry.path();
        if (entry.path().string().starts_with(work.string()))
            EXPECT_EQ(text.find(key), std::string::npos) << entry.path();
    }
}

TEST_F(Login, OlderClearPasswordIsReadAndSealed) {
    {
        store::File<rec::MLCB> mlcb(*db);
        mlcb.clear();
        mlcb.rec.ACC = "ABC123-1";
        mlcb.rec.PIN = "oldpin";  // as an older installation stored it
        mlcb.rec.BNCHCODE = "ABC123";
        mlcb.rec.PENINT = 0;
        ASSERT_TRUE(mlcb.add());
    }
    EXPECT_EQ(readBureauLogin(*db, key).password.reveal(), "oldpin");
    store::File<rec::MLCB> mlcb(*db);
    ASSERT_TRUE(mlcb.setFileOrder());
    ASSERT_TRUE(mlcb.next());
    EXPECT_TRUE(isSealed(mlcb.rec.PIN.view()));
    EXPECT_EQ(mlcb.rec.ACC, "ABC123-1");
    EXPECT_EQ(readBureauLogin(*db, key).password.reveal(), "oldpin");
}

// Sealing the older clear password fails to write: the caller is told (the file-error report
// naming MLCB), and the password still works for this call.
TEST_F(Login, AFailedSealOfTheClearPasswordIsReported) {
    {
        store::File<rec::MLCB> mlcb(*db);
        mlcb.clear();
        mlcb.rec.ACC = "ABC123-1";
        mlcb.rec.PIN = "oldpin";
        ASSERT_TRUE(mlcb.add());
    }
    auto& faults = tova::test::injectFaults(*db);
    faults.failAt(tova::test::FaultBackend::Op::Update, 1, tova::test::FaultBackend::Fault::IoError);
    ScriptedPrompter prompter;
    const auto login = readBureauLogin(*db, key, prompter);
    EXPECT_TRUE(faults.fired());
    EXPECT_EQ(login.password.reveal(), "oldpin");
    EXPECT_EQ(login.sealing.code, store::Err::System);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{
                                    "Corruption Dedected: Please run \"Qrevon.EXE\"for file MLCB. Error is File System Error"}));

    // Once the store writes again, the next read seals it without a word.
    ScriptedPrompter quiet;
    EXPECT_EQ(readBureauLogin(*db, key, quiet).password.reveal(), "oldpin");
    EXPECT_TRUE(quiet.shown.empty());
    store::File<rec::MLCB> mlcb(*db);
    ASSERT_TRUE(mlcb.setFileOrder());
    ASSERT_TRUE(mlcb.next());
    EXPECT_TRUE(isSealed(mlcb.rec.PIN.view()));
}

}  // namespace
