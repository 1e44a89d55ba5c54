#pragma once
// Main's start-up: decides whether the program may run (connection string, data, second
// copy, configuration, login, system date), fills the session, keeps the business day and
// the end-of-day state, works out the frame's caption and status texts and, at the two
// branches that need it, re-sends the funeral-plan files a limited number of times.
//
// The windows take part through hooks: the frame opens (step 8) before the single-instance
// check, so that the login window opens over it.

#include <functional>
#include <memory>
#include <string>

#include "core/session.h"
#include "core/single_instance.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/drive_map.h"
#include "platform/prompter.h"
#include "platform/workstation_settings.h"
#include "store/database.h"
#include "store/postgres_backend.h"

namespace tova::core {

// The frame's caption before the start-up adds to it.
inline constexpr const char* kFrameCaption = "Tovarian - Version 1.10 e";

struct StartupHooks {
    std::function<void()> openFrame;              // the frame window opens
    // Pass_Win. Returns false when the login itself halted the program (its message shown);
    // otherwise session.CANCELLED tells whether a user logged in.
    std::function<bool(store::Database&)> login;
    // Procedures of other subsystems, called when they are part of the program.
    std::function<void(store::Database&)> convertFiles;            // Convert_Files
    std::function<void()> sendUnityUnderwriter;                   // Send_Unity_Underwriter
    std::function<void()> sendUnityPolicies;                      // Send_Unity_Policies
};

class Startup {
public:
    enum class Outcome {
        Run,             // the frame's event loop starts
        AlreadyRunning,  // "Already Running!": the frame closes, the program ends normally
        Halt,            // a halt's message was shown: the program ends at once
    };

    Startup(Session& session, Prompter& prompter, const WorkstationSettings& settings, SingleInstance& instance,
            StartupHooks hooks);

    // Runs the start-up in order, with the working folder of session.WORK_FOLDER.
    Outcome run();

    // The data, opened by the start-up and kept open for the life of the frame.
    store::Database* database() { return db_.get(); }
    std::unique_ptr<store::Database> takeDatabase() { return std::move(db_); }

    // What the frame shows.
    std::string caption;        // "Tovarian - Version 1.10 e[ - TEST AREA] - <name>    Ref No Zq<branch>"
    bool testArea = false;      // run outside the installation folders: test wallpaper
    std::string userZone;       // status bar zone 2
    std::string dataZone;       // which data was opened: "Data: <where>", shown in zone 1 between hints
    const DriveMap& drives() const { return drives_; }

private:
    Outcome halt(const std::string& title, const std::string& text, Icon icon);
    bool openData();
    void reportServerFailure(const store::ServerLogin& server, const store::Status& st);
    // True when `st` is the data server out of reach (Err::Unreachable), told once
    // (store::serverMessage for the start-up).
    bool outage(const store::Status& st);
    bool startBusinessDay();
    void resendFuneralPlanFiles();

    Session& session_;
    Prompter& prompter_;
    const WorkstationSettings& settings_;
    SingleInstance& instance_;
    StartupHooks hooks_;
    DriveMap drives_;
    std::unique_ptr<store::Database> db_;
    std::string serverWhere_;   // the data server's data, as the messages name it; empty: the folder's
    rec::CONFIG config_;
};

// "[1.10 e]": the 8 characters that start 8 after "Version" in the caption, clipped, in brackets.
std::string versionOf(const std::string& caption);

// A folder as a Windows path through the drive mapping: the mapped folder that holds it (the
// deepest, when mappings nest) gives the letter. Empty when no drive holds it.
std::string windowsPathOf(const std::filesystem::path& folder, const DriveMap& drives);

// True when the working folder, seen as a Windows path through the drive mapping, lies in
// neither installation folder (":\PLEXA" or ":\PUBLIC\PLEXA").
bool isTestArea(const std::filesystem::path& workFolder, const DriveMap& drives);

// Status bar zone 2: "User: <name>" under security, else "User : No Teller Selected".
std::string userZoneText(const Session& session);
// Zone 3: "<weekday>, <long date>"; zone 4: the time with AM/PM.
std::string dateZoneText(DayNumber day);
std::string timeZoneText(ClockCount clock);

// The funeral-plan re-send counter of Money.ini ([CredLife] Print). For branches "0305" and
// "0322", while the counter is below four, adds one and writes it back; true when the files
// are to be sent now. False for other branches, once four re-sends were made, or when the
// counter could not be written (so the limit always holds).
bool countFuneralPlanResend(const std::filesystem::path& moneyIni, const std::string& branchId);

}  // namespace tova::core
