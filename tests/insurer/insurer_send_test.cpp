// Sending a return through a recording uploader: missing settings, a cancelled settings
// window, a refused log-in offered again, a failed transfer told with the server's reply;
// the file always stays and the password is in no message.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "dictionary/picture.h"
#include "insurer/insurer_send.h"
#include "insurer_fixture.h"
#include "support/fault_backend.h"

namespace tova::insurer {
namespace {

// Runs the insurer returns against a small book on disk, with test doubles standing in for the
// clerk, the settings window and the network. The fixture sets up a client, a loan, a session and
// the doubles; each test fills the settings, passes everything to a send function in one
// SendContext, then reads the doubles and the working folder to see what happened. Tests that loop
// over cases share one database and folder, so they reset the doubles they check before each case.
constexpr const char* kPassword = "Pa55word";

// Notes each upload and answers it from the script, so no test here needs a server.
struct RecordingUploader : InsurerUploader {
    struct Call {
        std::string host;
        std::string user;
        std::string file;
        std::string bytes;
    };
    std::vector<UploadResult> answers;  // one per call; success when none is left
    std::vector<Call> calls;
    UploadResult upload(const UploadServer& server, const UploadLogin& login, const std::filesystem::path& file,
                        Progress&) override {
        // The file is read while the upload is under way, so a test can later compare what was
        // sent with what is on disk. The call is noted before an answer is picked, which is why
        // the index below is the size less one.
        calls.push_back({server.host, login.user, file.filename().string(), testing::bytesOf(file)});
        // With one scripted answer, the first call gets answers[0]; the second finds two calls
        // against one answer and falls through to success. A refusal followed by a good retry
        // therefore needs only the refusal in the script.
        if (calls.size() <= answers.size()) return answers[calls.size() - 1];
        UploadResult ok;
        ok.sent = true;
        return ok;
    }
};

// Enters the settings it was given, or cancels when it has none.
struct RecordingEditor : UploadSettingsEditor {
    std::optional<std::string> host;
    // Counts cancelled windows too, since it goes up before the host is looked at.
    int opened = 0;
    bool edit(WorkstationSettings& settings, InsurerServer server) override {
        ++opened;
        // A cancel leaves the settings untouched.
        if (!host) return false;
        // The true asks for TLS. Server and login are entered together, so the upload that follows
        // the window has both.
        setUploadServer(settings, server, {*host, true, ""});
        setUploadLogin(settings, {"tova0305", Secret(kPassword)});
        return true;
    }
};

// Builds an unsuccessful result by leaving `sent` at its default; the success answer above has to
// set it. `loginRefused` is passed apart from the reply because the sender offers the settings
// window again for a refused log-in, but not for a 550.
UploadResult failure(const char* reply, bool loginRefused) {
    UploadResult r;
    r.lastReply = reply;
    r.loginRefused = loginRefused;
    return r;
}

// Adds to the book what a return needs. Google Test builds a new fixture object for each test, so
// nothing recorded in one test reaches another.
class SendCreditLifeTest : public testing::InsurerBook {
protected:
    void SetUp() override {
        // Must come first: it creates the folder and opens the database that the lines below use.
        InsurerBook::SetUp();
        session.WORK_FOLDER = folder;
        // Pins the day so that results that depend on the date stay the same; the start date
        // 17/02/2024 expected further down rests on it.
        session.fixedToday = dayNumber(2024, 3, 5);
        addClient("C001", "SMITH", "JOHN", dayNumber(1980, 1, 1), 12000);
        addLoan("C001", 1, 12, 1000, 120, 20);
    }
    // The funeral and credit-life servers set, and the login.
    static void setBothServers(WorkstationSettings& settings) {
        // The two hosts differ so that a return sent to the wrong server shows up in the recorded
        // host.
        setUploadServer(settings, InsurerServer::FuneralPlan, {"10.0.0.5", true, ""});
        setUploadServer(settings, InsurerServer::CreditLife, {"credit.example.test", true, ""});
        setUploadLogin(settings, {"tova0305", Secret(kPassword)});
    }
    void run(WorkstationSettings& settings) {
        NullProgress progress;
        // The context works on the fixture's own objects, so the tests can read prompter, uploader
        // and editor once the call is over.
        SendContext ctx{*db, session, prompter, settings, uploader, editor, progress};
        Send_Credit_Life(ctx);
    }
    // Joins every message as "title: text", one after the other. An expected fragment can thus
    // span title and text, as "Upload Error: The file..." does, and the password search covers all
    // that was shown.
    std::string messages() const {
        std::string all;
        for (const auto& s : prompter.shown) all += s.message.title + ": " + s.message.text + "\n";
        return all;
    }

    Session session;
    ScriptedPrompter prompter;
    RecordingUploader uploader;
    RecordingEditor editor;
};

TEST_F(SendCreditLifeTest, SendsTheFileItWroteOrSaysWhyNot) {
    // Each row pairs a script with the expected counts. In "entered again" the first upload is
    // refused, the final button 1 opens the window once, and the second upload succeeds: 2
    // uploads, 1 window. With a final button 2 it stays at 1 upload and 0 windows.
    struct Case {
        const char* name;
        bool configured;                  // settings present before the run
        std::optional<std::string> host;  // what the settings window enters (none: cancelled)
        std::vector<UploadResult> answers;
        std::vector<int> buttons;         // answers to the messages after "VERY IMPORTANT"
        std::size_t uploads;
        int windows;
        const char* lastMessage;          // part of the last message shown; empty: only the first
    } cases[] = {
        {"configured and sent", true, std::nullopt, {}, {}, 1, 0, ""},
        {"missing settings entered", false, "ftp.example.test", {}, {}, 1, 1, ""},
        {"settings window cancelled", false, std::nullopt, {}, {},
         0, 1, "Upload Error: The file Cred0305.csv was not sent: the upload settings were not entered."},
        {"refused log-in, entered again", true, "ftp.example.test", {failure("530 Login incorrect.", true)}, {1, 1},
         2, 1, "530 Login incorrect.|The file stays in the working folder and can be sent again.|Enter the upload settings again?"},
        {"refused log-in, not again", true, std::nullopt, {failure("530 Login incorrect.", true)}, {1, 2},
         1, 0, "Upload Error: The file Cred0305.csv could not be sent to ftp.example.test.|530 Login incorrect."},
        {"no admin folder", true, std::nullopt, {failure("550 admin: No such file or directory.", false)}, {},
         1, 0, "550 admin: No such file or directory.|The file stays in the working folder and can be sent again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own settings folder, so "missing settings entered" starts without a
        // server although the case before it stored one.
        const auto settingsFolder = folder / ("settings-" + std::string(c.name));
        WorkstationSettings settings(settingsFolder);
        if (c.configured) {
            setUploadServer(settings, InsurerServer::CreditLife, {"ftp.example.test", true, ""});
            setUploadLogin(settings, {"tova0305", Secret(kPassword)});
        }
        // Drops the messages and any unused answers of the previous case; it has to happen before
        // the new buttons are queued.
        prompter = ScriptedPrompter();
        for (int b : c.buttons) prompter.answer(b);
        uploader = RecordingUploader();
        uploader.answers = c.answers;
        editor = RecordingEditor();
        editor.host = c.host;

        run(settings);
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown.front().message.title, "VERY IMPORTANT");
        EXPECT_EQ(uploader.calls.size(), c.uploads);
        EXPECT_EQ(editor.opened, c.windows);
        // Covers the retry as well as the first attempt, and runs zero times when the window was
        // cancelled.
        for (const auto& call : uploader.calls) {
            EXPECT_EQ(call.file, "Cred0305.csv");
            EXPECT_EQ(call.user, "tova0305");
            // Compares the bytes seen during the upload with the file as it is now, so a change
            // made to it after sending would fail here.
            EXPECT_EQ(call.bytes, testing::bytesOf(folder / "Cred0305.csv"));
        }
        // Tests the first character, which is the terminating zero when no further message is
        // expected. In that case exactly one message, the opening one, may have been shown.
        if (*c.lastMessage) {
            EXPECT_NE(messages().find(c.lastMessage), std::string::npos) << messages();
        } else {
            EXPECT_EQ(prompter.shown.size(), 1u) << messages();
        }
        EXPECT_TRUE(std::filesystem::exists(folder / "Cred0305.csv"));
        EXPECT_EQ(messages().find(kPassword), std::string::npos);
    }
}

// The script is written through a temporary stream that closes at the end of its statement, so the
// whole file is on disk before the run starts.
TEST_F(SendCreditLifeTest, AnOldFtpScriptIsRemoved) {
    { std::ofstream(folder / "XFtp.Txt") << "open 10.0.0.1\nuser\nsecret\n"; }
    WorkstationSettings settings(folder / "settings");
    setUploadServer(settings, InsurerServer::CreditLife, {"ftp.example.test", true, ""});
    setUploadLogin(settings, {"tova0305", Secret(kPassword)});
    run(settings);
    EXPECT_FALSE(std::filesystem::exists(folder / "XFtp.Txt"));
    // The return is still uploaded, once, with the old script in the folder at the start.
    EXPECT_EQ(uploader.calls.size(), 1u);
}

TEST_F(SendCreditLifeTest, TheFuneralReturnsGoToTheFuneralServerUnlessThePeriodIsCancelled) {
    WorkstationSettings settings(folder / "settings");
    setBothServers(settings);
    struct Case {
        const char* name;
        void (*send)(SendContext&);
        bool periodAccepted;
        const char* file;  // sent, or nothing when empty
    } cases[] = {
        {"underwriter", &Send_Unity_Underwriter, true, "Under0305.csv"},
        {"policies", &Send_Unity_Policies, true, "Unity0305.csv"},
        {"policies, period cancelled", &Send_Unity_Policies, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "policies" case leaves this file behind, and the cancelled case after it checks that
        // none exists. Removing a file that is not there is no error.
        std::filesystem::remove(folder / "Unity0305.csv");
        uploader = RecordingUploader();
        std::vector<std::string> hosts;
        // Notes the host, then passes the call on, so `hosts` and `uploader.calls` grow together.
        // A local class cannot use the function's local variables, hence the references handed to
        // its constructor.
        struct HostRecorder : InsurerUploader {
            RecordingUploader& inner;
            std::vector<std::string>& hosts;
            HostRecorder(RecordingUploader& i, std::vector<std::string>& h) : inner(i), hosts(h) {}
            UploadResult upload(const UploadServer& s, const UploadLogin& l, const std::filesystem::path& f,
                                Progress& p) override {
                hosts.push_back(s.host);
                return inner.upload(s, l, f, p);
            }
        } recorder(uploader, hosts);
        NullProgress progress;
        SendContext ctx{*db, session, prompter, settings, recorder, editor, progress};
        DayNumber presetStart = 0;
        ctx.askPeriod = [&] {
            // Reads the start date at the moment the period is asked for, so the check below sees
            // what the sender had preset by then.
            presetStart = session.START_DATE;
            return c.periodAccepted;
        };
        c.send(ctx);
        // Also proves that the period was asked for: otherwise presetStart would still be 0. This
        // holds for the cancelled case too.
        EXPECT_EQ(format(presetStart, "d06"), "17/02/2024");
        if (*c.file) {
            // Fatal on purpose, because the next line indexes the first call.
            ASSERT_EQ(uploader.calls.size(), 1u);
            EXPECT_EQ(uploader.calls[0].file, c.file);
            EXPECT_EQ(hosts, std::vector<std::string>{"10.0.0.5"});
        } else {
            EXPECT_TRUE(uploader.calls.empty());
            EXPECT_FALSE(std::filesystem::exists(folder / "Unity0305.csv"));
        }
    }
}

// A configuration that cannot be read (the first read of each return) sends nothing: a return
// with a blank branch and company name would go to the insurer as though it were whole.
TEST_F(SendCreditLifeTest, AConfigurationThatCannotBeReadSendsNothing) {
    WorkstationSettings settings(folder / "settings");
    // With both servers and the login set, missing settings cannot be the reason that nothing is
    // sent.
    setBothServers(settings);
    auto& faults = test::injectFaults(*db);
    struct Case {
        const char* name;
        void (*send)(SendContext&);
        const char* title;
    } cases[] = {
        {"credit life", &Send_Credit_Life, "Generating Credit Life"},
        {"underwriter", &Send_Unity_Underwriter, "Generating Spreadsheet"},
        {"policies", &Send_Unity_Policies, "Generating Spreadsheet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter = ScriptedPrompter();
        uploader = RecordingUploader();
        NullProgress progress;
        SendContext ctx{*db, session, prompter, settings, uploader, editor, progress};
        // Armed afresh for each case, so that the first fetch of each return is the one that
        // fails.
        faults.failAt(test::FaultBackend::Op::Fetch, 1, test::FaultBackend::Fault::IoError);
        c.send(ctx);
        EXPECT_TRUE(faults.fired());
        // Makes sure the fault struck the configuration and not some other table read first.
        EXPECT_EQ(faults.firedOn(), "CONFIG");
        EXPECT_TRUE(uploader.calls.empty());
        // Fatal because back() on an empty list is undefined.
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown.back().message.title, c.title);
        EXPECT_NE(prompter.shown.back().message.text.find("The data files could not be read (File System Error)."),
                  std::string::npos)
            << messages();
    }
}

// A return whose reading fails after its configuration is read sends nothing, says that its
// file was neither written nor sent, and leaves no file of its name (last month's is gone too).
TEST_F(SendCreditLifeTest, AReturnCutShortByAFailedReadLeavesNoFileAndSendsNothing) {
    WorkstationSettings settings(folder / "settings");
    setBothServers(settings);
    auto& faults = test::injectFaults(*db);
    struct Case {
        void (*send)(SendContext&);
        const char* file;
        const char* title;
    } cases[] = {
        {&Send_Credit_Life, "Cred0305.csv", "Generating Credit Life"},
        {&Send_Unity_Underwriter, "Under0305.csv", "Generating Spreadsheet"},
        {&Send_Unity_Policies, "Unity0305.csv", "Generating Spreadsheet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Puts an older return under the same name, so the final check shows that it is removed
        // and not left to pass for this month's.
        std::ofstream(folder / c.file, std::ios::binary) << "last month's return\r\n";
        prompter = ScriptedPrompter();
        uploader = RecordingUploader();
        NullProgress progress;
        SendContext ctx{*db, session, prompter, settings, uploader, editor, progress};
        // The configuration is read; every read after it fails.
        faults.failAt(test::FaultBackend::Op::Fetch, 2, test::FaultBackend::Fault::IoError, 1000);
        c.send(ctx);
        // Drops whatever is left of the 1000 failures before the checks and the next case.
        faults.clear();
        EXPECT_TRUE(uploader.calls.empty());
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown.back().message.title + ": " + prompter.shown.back().message.text,
                  std::string(c.title) + ": The data files could not be read (File System Error).|The file " + c.file +
                      " was neither written nor sent.")
            << messages();
        // fileLeft matches by the beginning of the name, so a partial file such as
        // "Cred0305.csv.tmp" would be found as well.
        EXPECT_EQ(fileLeft(folder / c.file), "");
    }
}

}  // namespace
}  // namespace tova::insurer
