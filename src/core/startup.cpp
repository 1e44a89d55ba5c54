#include "core/startup.h"

#include <algorithm>
#include <system_error>

#include "core/config_row.h"
#include "core/drive_search.h"
#include "core/rights.h"
#include "core/server_failure.h"
#include "dictionary/picture.h"
#include "dictionary/text.h"
#include "platform/profile_file.h"
#include "store/data_source.h"
#include "store/error_report.h"
#include "store/file.h"
#include "store/work_folder.h"

namespace tova::core {

std::string windowsPathOf(const std::filesystem::path& folder, const DriveMap& drives) {
    std::error_code ec;
    const auto here = std::filesystem::weakly_canonical(folder, ec);
    std::string best;
    std::size_t bestDepth = 0;
    for (char letter : drives.letters()) {
        auto root = drives.folder(letter);
        if (!root) continue;
        const auto base = std::filesystem::weakly_canonical(*root, ec);
        auto rel = here.lexically_relative(base);
        if (rel.empty() || *rel.begin() == "..") continue;
        const auto depth = static_cast<std::size_t>(std::distance(base.begin(), base.end()));
        if (!best.empty() && depth <= bestDepth) continue;
        std::string path = std::string(1, letter) + ":";
        for (const auto& part : rel) {
            if (part == ".") continue;
            path += "\\" + part.string();
        }
        if (path.size() == 2) path += "\\";
        best = path;
        bestDepth = depth;
    }
    return best;
}

std::string versionOf(const std::string& caption) {
    const auto at = caption.find("Version");
    std::string version;
    if (at != std::string::npos && at + 8 < caption.size()) version = caption.substr(at + 8, 8);
    return "[" + std::string(clip(version)) + "]";
}

bool isTestArea(const std::filesystem::path& workFolder, const DriveMap& drives) {
    const auto path = upper(windowsPathOf(workFolder, drives));
    return path.find(":\\PLEXA") == std::string::npos && path.find(":\\PUBLIC\\PLEXA") == std::string::npos;
}

std::string userZoneText(const Session& session) {
    if (session.SECURITY) return "User: " + std::string(clip(session.LOGPROG));
    return "User : No Teller Selected";
}

std::string dateZoneText(DayNumber day) {
    return std::string(weekdayName(day)) + ", " + std::string(clip(format(day, "@d4")));
}

std::string timeZoneText(ClockCount clock) {
    auto text = format(clock, "@t3");
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

bool countFuneralPlanResend(const std::filesystem::path& moneyIni, const std::string& branchId) {
    const auto id = clip(branchId);
    if (id != "0305" && id != "0322") return false;
    ProfileFile money(moneyIni);
    const long count = money.getInt("CredLife", "Print", 0);
    if (count >= 4) return false;
    return money.set("CredLife", "Print", std::to_string(count + 1)).ok;
}

Startup::Startup(Session& session, Prompter& prompter, const WorkstationSettings& settings, SingleInstance& instance,
                 StartupHooks hooks)
    : session_(session), prompter_(prompter), settings_(settings), instance_(instance), hooks_(std::move(hooks)),
      drives_(DriveMap::fromSettings(settings)) {}

Startup::Outcome Startup::halt(const std::string& title, const std::string& text, Icon icon) {
    prompter_.inform(title, text, icon);
    return Outcome::Halt;
}

// A file's report at start-up would speak of a file on this machine (or go on into the frame
// after a failed write) where the server is simply gone: the one outage message instead, for
// a failure at any step. A commit cut off (Outcome Unknown) keeps its own message, which does
// not claim that nothing was changed.
bool Startup::outage(const store::Status& st) {
    if (serverWhere_.empty() || st.code != store::Err::Unreachable) return false;
    prompter_.ask(store::serverMessage(serverWhere_, st, store::Work::Start));
    return true;
}

bool Startup::openData() {
    const auto password = settings_.ownerPassword();
    session_.OWNER_PASSWORD = password ? *password : Secret();
    std::string problem;
    const auto server = store::serverLogin(settings_, problem);
    if (server && !problem.empty()) {
        prompter_.inform("Program Halted", problem, Icon::Stop);
        return false;
    }
    if (server) serverWhere_ = server->describe();
    store::Status st;
    db_ = server ? store::Database::openServer(session_.WORK_FOLDER, *server, store::Database::Mode::OpenExisting, st)
                 : store::Database::open(session_.WORK_FOLDER, session_.OWNER_PASSWORD.reveal(),
                                         store::Database::Mode::OpenExisting, st);
    if (db_) {
        dataZone = "Data: " + db_->where();
        // What a restore or back-up killed part-way left in the working folder goes now;
        // folders that another running program works in are left alone.
        store::removeAbandonedWorkFolders(session_.WORK_FOLDER);
        // Without write access the program still shows the data; every write is refused.
        if (db_->readOnly()) prompter_.ask(store::readOnlyMessage(store::Database::dataPath(session_.WORK_FOLDER).string()));
        // So it does with a damaged data file, which stays readable for the restore.
        if (db_->damaged())
            prompter_.inform("Data File Damaged",
                             "The data file is damaged: nothing will be written to it.|Restore the last back-up "
                             "(Utilities, Restore Data).",
                             Icon::Stop);
        return true;
    }
    if (server) {
        reportServerFailure(*server, st);
        return false;
    }
    // A folder without data is never given a new, empty store: that would start the
    // program on nothing. It has no configuration, and is reported so.
    if (st.code == store::Err::NoFile)
        prompter_.inform("Program Halted", "No Configuration File", Icon::Exclamation);
    else if (st.code == store::Err::Damaged)
        prompter_.inform("Program Halted",
                         "The data files could not be opened.|The data file is damaged: restore it from a back-up.",
                         Icon::Stop);
    // A full disk or a drive that failed a read or write says nothing about the data file,
    // which opens again once the drive is fixed: told as damage, it would send the user to an
    // older back-up and lose every posting made since.
    else if (st.code == store::Err::DiskFull)
        prompter_.inform("Program Halted", "The data files could not be opened.|The disk is full: free space and start again.",
                         Icon::Stop);
    else if (st.code == store::Err::IoFault)
        prompter_.inform("Program Halted",
                         "The data files could not be opened.|The disk failed a read or a write: check the drive and "
                         "start again.",
                         Icon::Stop);
    else if (st.code == store::Err::BadPassword)
        prompter_.inform("Program Halted",
                         "The data files could not be opened.|The owner password of this workstation does not open "
                         "them.|A damaged data file reads the same way: if the password is right, restore the last "
                         "back-up.",
                         Icon::Stop);
    else
        prompter_.inform("Program Halted", "The data files could not be opened.|Error is " + st.text, Icon::Stop);
    return false;
}

// Why the data server's data could not be opened. A connection that could not be made (the
// store's System failure of a connection) is the server out of reach, as a connection lost
// afterwards is.
void Startup::reportServerFailure(const store::ServerLogin& server, const store::Status& st) {
    if (st.code == store::Err::System) {
        prompter_.ask(store::serverMessage(serverWhere_, st, store::Work::Start));
        return;
    }
    if (outage(st)) return;
    prompter_.inform("Program Halted", serverFailureText(server, st), Icon::Stop);
}

Startup::Outcome Startup::run() {
    // The owner password and the connection string of the bureau's response table.
    session_.CONNECT_STRING =
        ProfileFile(WorkstationSettings::locationIni(session_.WORK_FOLDER)).get("Tova", "Location", "").substr(0, 200);
    if (clip(session_.CONNECT_STRING).empty())
        return halt("", "No connection string available, unable to connect to the remote database.", Icon::Stop);

    if (!openData()) return Outcome::Halt;
    if (hooks_.convertFiles) hooks_.convertFiles(*db_);
    session_.CS_VENDOR = settings_.vendorName();

    // Branch scope: more than one branch makes an installation work on all of them.
    // A store failure is no answer ("no branches" would narrow the menus): it halts.
    {
        store::File<rec::BRANCH> branch(*db_);
        session_.CLIBRANCH.clear();
        std::int64_t branches = 0;
        store::Status st = branch.count(branches);
        if (st && branches > 0) {
            if (st = branch.setFileOrder(); st) st = branch.next();
            if (st) session_.CLIBRANCH = branch.rec.BRANCH_ID.str();
        }
        if (!st) {
            if (!outage(st)) prompter_.ask(store::fileAccessMessage("BRANCH", st));
            return Outcome::Halt;
        }
        session_.USER_BRANCH = branches > 1 ? "All" : "";
    }

    // The frame's files; the configuration file is never made here (see below).
    for (const auto* def : {&rec::BDETAL::def(), &rec::BUSERS::def(), &rec::BALANCE::def(), &rec::BRANCH::def(),
                            &rec::CON_DATA::def()}) {
        if (auto st = db_->ensureFile(*def); !st) {
            if (!outage(st))
                prompter_.ask(st.creating ? store::fileCreationMessage(def->label, st)
                                          : store::fileAccessMessage(def->label, st));
            return Outcome::Halt;
        }
    }

    if (hooks_.openFrame) hooks_.openFrame();

    if (!instance_.acquire(SingleInstance::currentUser())) {
        prompter_.inform("Hello!", "Already Running!", Icon::Exclamation);
        return Outcome::AlreadyRunning;
    }

    // The configuration record. Without it the program would run with no branch, no VAT
    // rate and no login at all, so a missing record halts like a missing file.
    // A row or a file that cannot be read (its look-up failed) halts too, with the file-error
    // report rather than as a missing file.
    {
        const store::TableStatus there = db_->fileExists(rec::CONFIG::def().label);
        if (there.failed()) {
            if (!outage(there)) store::reportFileError(prompter_, rec::CONFIG::def().label, there);
            return Outcome::Halt;
        }
        if (there.absent()) return halt("Program Halted", "No Configuration File", Icon::Exclamation);
        const store::ReadStatus read = readConfig(*db_, config_);
        if (read.failed()) {
            if (!outage(read)) store::reportFileError(prompter_, rec::CONFIG::def().label, read);
            return Outcome::Halt;
        }
        if (read.found() == store::Found::NoRow)
            return halt("Program Halted", "No Configuration File", Icon::Exclamation);
    }

    if (config_.SECURITY == 1) {
        session_.CANCELLED = true;
        if (!hooks_.login || !hooks_.login(*db_)) return Outcome::Halt;
        if (session_.CANCELLED) return halt("Login Error", "Incorrect Login.... System Halted", Icon::Stop);
    } else {
        session_.USER_CODE = 1;
    }

    // The frame opens.
    caption = kFrameCaption;
    session_.VERSION = versionOf(caption);
    testArea = isTestArea(session_.WORK_FOLDER, drives_);
    if (testArea) caption += " - TEST AREA";
    session_.PRINT_FLAG = true;
    session_.TRAN_BRANCH = config_.BRANCH_ID.str();
    session_.BRANCH_ID = config_.BRANCH_ID.str();
    session_.VAT_RATE = config_.VATRATE;
    if (config_.VATRATE == 0)
        prompter_.inform("Zero VAT Rate", "VAT rate is zero. You might want to set it up correctly", Icon::Stop);
    session_.CANCELLED = false;
    session_.SECURITY = config_.SECURITY == 1;
    Find_Program_Drive(session_, prompter_, drives_);

    if (!startBusinessDay()) return Outcome::Halt;

    session_.EOD = config_.EOD == 1;
    if (session_.EOD) withdrawEndOfDay(session_);

    caption += " - " + std::string(config_.NAME.padded()) + "    Ref No Zq" + std::string(config_.BRANCH_ID.padded());
    resendFuneralPlanFiles();
    userZone = userZoneText(session_);
    session_.SYS_TYPE = "F";
    return Outcome::Run;
}

// The business day: a zero date becomes today; an older one starts a new day (end of day
// cleared); a later one means the clock is wrong and halts before anything is written. The
// record is read again inside the write's frame, so that a day another station started
// meanwhile is taken as it is and the date never moves backwards.
bool Startup::startBusinessDay() {
    const DayNumber today = session_.today();
    if (config_.DATE != 0 && today < config_.DATE) {
        prompter_.inform("Program Halted", "Invalid System Date", Icon::Exclamation);
        return false;
    }
    if (config_.DATE == today) return true;

    store::File<rec::CONFIG> config(*db_);
    store::Status st;
    bool dateBehind = false;   // told once the frame has been rolled back
    {
        store::Transaction frame(*db_);
        st = frame.status();
        if (st) st = config.setFileOrder();
        if (st) st = config.next();
        if (st && config.rec.DATE != 0 && today < config.rec.DATE) {
            config_ = config.rec;
            dateBehind = true;
        } else if (st && config.rec.DATE != today) {
            if (config.rec.DATE != 0) config.rec.EOD = 0;   // a new business day
            config.rec.DATE = today;
            st = config.put();
        }
        if (st && !dateBehind) st = frame.commit();
    }
    if (dateBehind) {
        prompter_.inform("Program Halted", "Invalid System Date", Icon::Exclamation);
        return false;
    }
    if (!st) {
        // Nothing was written. Without its server the program cannot run at all; a busy store
        // may be tried again, otherwise the program runs on the day as read.
        if (outage(st)) return false;
        if (store::reportFileError(prompter_, "CONFIG", st)) return startBusinessDay();
        return true;
    }
    config_ = config.rec;
    return true;
}

void Startup::resendFuneralPlanFiles() {
    // Without the senders (a start-up built without the insurer returns) nothing is sent and
    // the counter is left alone, so that the re-sends are still due.
    if (!hooks_.sendUnityUnderwriter || !hooks_.sendUnityPolicies) return;
    if (!countFuneralPlanResend(settings_.moneyIni(), config_.BRANCH_ID.str())) return;
    hooks_.sendUnityUnderwriter();
    hooks_.sendUnityPolicies();
}

}  // namespace tova::core
