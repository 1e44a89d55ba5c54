#include "utilities/backup_restore.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <vector>

#include "dictionary/text.h"
#include "platform/profile_file.h"
#include "platform/zip_archive.h"
#include "report_kit/report_format.h"
#include "store/damage_mark.h"
#include "store/file.h"
#include "store/maintenance.h"
#include "store/work_folder.h"

namespace tova::utilities {
namespace {

namespace fs = std::filesystem;

// The files a restored database must hold to be the data of this system.
const char* const kRequiredFiles[] = {"CONFIG", "CLIENT", "LOANS", "TRANSACT", "CSTAT", "SCHEDULE"};

// "dd/mm/yyyy - hh:mm" of now.
std::string stamp(const Session& session) {
    return report_kit::formatDate(session.today()) + " - " + report_kit::formatTime(session.clock());
}

bool writeMarker(const fs::path& file, const Session& session) {
    std::ofstream out(file, std::ios::trunc);
    out << stamp(session) << "\r\n";
    return static_cast<bool>(out.flush());
}

// A failed read or write of a file, named for the user: a full disk and a drive that failed a
// read or write by the store's names for them, as the file-error report of a posting names
// them; anything else in the words of the archive library or the system.
std::string failureName(const ZipError& error) {
    const store::Err code = store::systemError(error.systemError);
    if (code == store::Err::DiskFull || code == store::Err::IoFault) return store::errorText(code);
    return error.text;
}

bool refuseRestore(Prompter& prompter, std::string& status, const std::string& archiveName, const std::string& why) {
    prompter.inform("Restore Error", "Nothing was restored from " + archiveName + ":|" + why);
    status = "Restore Failed";
    return false;
}

}  // namespace

std::string databaseEntryName() { return store::Database::dataPath(".").filename().string(); }

std::string archiveNameOf(const rec::CONFIG& config) {
    auto name = config.ARC_FILE.str();
    if (name.size() > kArchiveNameMax) name.resize(kArchiveNameMax);
    return std::string(clip(name));
}

std::string archiveNameStatus(const std::string& archiveName) {
    return clip(archiveName).empty() ? "Select an Archive File" : "Press PROCESS to begin";
}

std::optional<fs::path> archivePath(const std::string& archiveName, const fs::path& workFolder, const DriveMap& drives) {
    const std::string name(clip(archiveName));
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return drives.localPath(name);
    fs::path path(name);
    if (path.is_absolute()) return path;
    return workFolder / path;
}

void findBackupInstallDrive(Session& session, const DriveMap& drives) {
    for (char letter = 'c'; letter <= 'z'; ++letter) {
        if (letter == 'd') continue;
        auto local = drives.localPath(std::string(1, letter) + ":\\Public\\plexa\\Tova.EXE");
        std::error_code ec;
        if (local && fs::is_regular_file(*local, ec))
            session.INSTALL_DRIVE = std::string(1, upper(letter)) + ":\\";
    }
}

bool backupArchives(store::Database& db, const Session& session, const std::string& archiveName, const DriveMap& drives,
                    Prompter& prompter, std::string& status) {
    auto fail = [&](const std::string& text) {
        prompter.inform("Backup Error", text);
        status = "Archive Failed";
        return false;
    };
    if (!store::hasDataFile(db)) return fail(kServerBackup);
    const fs::path& folder = db.folder();
    const auto chosen = archivePath(archiveName, folder, drives);
    if (!chosen) return fail(archiveName + " could not be written:|the drive is not available.");

    // What a back-up or restore killed part-way left (a whole copy of the data each) is
    // removed first; folders that another running program works in are left alone.
    store::removeAbandonedWorkFolders(folder);
    store::WorkFolder work(folder);
    if (!work.ok()) return fail(std::string(kFixedArchive) + " could not be written:|" + work.error());
    const fs::path copy = work.path() / databaseEntryName();
    const fs::path marker = folder / kMarkerEntry;
    if (!writeMarker(marker, session)) return fail(std::string(kFixedArchive) + " could not be written:|" +
                                                   std::string(kMarkerEntry) + " cannot be written.");
    struct MarkerRemoval {
        fs::path file;
        ~MarkerRemoval() {
            std::error_code ec;
            fs::remove(file, ec);
        }
    } removeMarker{marker};

    if (auto st = store::onlineCopy(db, session.OWNER_PASSWORD.reveal(), copy, {rec::CONFIG::def().label}); !st)
        return fail(std::string(kFixedArchive) + " could not be written:|the data could not be copied (" + st.text +
                    ").");
    const std::vector<ZipSource> entries{{databaseEntryName(), copy}, {kMarkerEntry, marker}};
    ZipError error;
    if (!writeZip(folder / kFixedArchive, entries, error))
        return fail(std::string(kFixedArchive) + " could not be written:|" + failureName(error));
    // The chosen archive is the same bytes: a copy, put in place only when whole.
    std::error_code ec;
    if (!fs::equivalent(folder / kFixedArchive, *chosen, ec) && !copyArchive(folder / kFixedArchive, *chosen, error))
        return fail(archiveName + " could not be written:|" + failureName(error));
    status = "Archive Complete";
    return true;
}

store::Status saveArchiveName(store::Database& db, const std::string& archiveName) {
    store::File<rec::CONFIG> config(db);
    store::ReadStatus st = config.setFileOrder();
    if (st) st = config.next();
    if (st.found() == store::Found::NoRow) return store::Status::success();   // no row to keep it in
    if (!st) return st;
    config.rec.ARC_FILE = archiveName;
    return config.put();
}

void removeBitmapArchive(const Session& session, const DriveMap& drives) {
    if (session.INSTALL_DRIVE.empty()) return;
    if (auto local = drives.localPath(session.INSTALL_DRIVE + "Plexa\\BMP.zip")) {
        std::error_code ec;
        fs::remove(*local, ec);
    }
}

bool backupMayRun(store::Database& db, Prompter& prompter) {
    if (store::hasDataFile(db)) return true;
    prompter.inform("Backup Error", kServerBackup);
    return false;
}

bool restoreMayRun(store::Database& db, const Session& session, Prompter& prompter) {
    if (session.SECURITY && session.RIGHT_U_REST != 1) {
        prompter.inform("Access Error", "You do not have access rights to this option.");
        return false;
    }
    if (!store::hasDataFile(db)) {
        prompter.inform("Restore Error", kServerRestore);
        return false;
    }
    return true;
}

bool restoreArchive(store::Database& db, const Session& session, const std::string& archiveName, const DriveMap& drives,
                    const fs::path& winIni, Prompter& prompter, std::string& status) {
    if (!store::hasDataFile(db))
        return refuseRestore(prompter, status, archiveName, "the data is kept on the data server; restore it there.");
    const auto archive = archivePath(archiveName, db.folder(), drives);
    std::error_code ec;
    if (!archive || !fs::is_regular_file(*archive, ec))
        return refuseRestore(prompter, status, archiveName, "the archive cannot be found.");

    std::vector<ZipEntryInfo> entries;
    ZipError error;
    if (!listZip(*archive, entries, error))
        return refuseRestore(prompter, status, archiveName, "it cannot be read as an archive (" + error.text + ").");
    int databases = 0;
    for (const auto& entry : entries) {
        if (!entry.link && entry.name == databaseEntryName()) {
            ++databases;
        } else if (entry.link || !sameName(entry.name, kMarkerEntry)) {
            return refuseRestore(prompter, status, archiveName,
                                 "it holds \"" + entry.name + "\", which is no part of a back-up of this data.");
        }
    }
    if (databases != 1) return refuseRestore(prompter, status, archiveName, "it holds no back-up of this data.");

    // What a restore or back-up killed part-way left is removed first; folders that another
    // running program works in are left alone.
    store::removeAbandonedWorkFolders(db.folder());
    store::WorkFolder work(db.folder());
    if (!work.ok()) return refuseRestore(prompter, status, archiveName, work.error());
    const fs::path copy = work.path() / databaseEntryName();
    // The archive is damaged only when reading it failed; the copy it is unpacked to may not
    // be written (a full disk), which says nothing about the archive.
    if (!extractZipEntry(*archive, databaseEntryName(), copy, error))
        return refuseRestore(prompter, status, archiveName,
                             error.writing ? "its data could not be unpacked (" + failureName(error) + ")."
                                           : "the archive is damaged (" + error.text + ").");
    {
        store::Status st;
        auto restored = store::Database::open(work.path(), session.OWNER_PASSWORD.reveal(),
                                              store::Database::Mode::OpenExisting, st);
        if (!restored && (st.code == store::Err::BadPassword || st.code == store::Err::Damaged))
            return refuseRestore(prompter, status, archiveName,
                                 "its data does not open with this installation's owner password, or it is damaged.");
        if (!restored)
            return refuseRestore(prompter, status, archiveName, "its data could not be opened (" + st.text + ").");
        // The whole check below reads every page of the copy itself, in the foreground.
        restored->stopPageCheck();
        std::string answer;
        auto check = store::integrityCheck(*restored, answer);
        if (!check && check.code != store::Err::Damaged)
            return refuseRestore(prompter, status, archiveName, "its data could not be checked (" + check.text + ").");
        if (!check || answer != "ok")
            return refuseRestore(prompter, status, archiveName, "its data is damaged (" +
                                                                    (check ? answer.substr(0, 200) : check.text) + ").");
        for (const char* label : kRequiredFiles) {
            const store::TableStatus there = restored->fileExists(label);
            if (there.failed())
                return refuseRestore(prompter, status, archiveName, "its data could not be checked (" + there.text + ").");
            if (there.absent())
                return refuseRestore(prompter, status, archiveName,
                                     std::string("its data holds no ") + label + " file.");
        }
        // The branch's own configuration survives the restore; a failure is told once its
        // frame has been rolled back.
        store::Status put;
        {
            store::Transaction frame(*restored);
            store::File<rec::CONFIG> live(db);
            store::File<rec::CONFIG> kept(*restored);
            put = frame.status();
            if (put) put = kept.empty();
            if (put) put = live.setFileOrder();
            while (put && (put = live.next())) {
                kept.rec = live.rec;
                put = kept.add();
            }
            if (put.code == store::Err::EndOfFile) put = frame.commit();
        }
        if (!put) return refuseRestore(prompter, status, archiveName, "the configuration could not be kept (" + put.text + ").");
    }
    if (auto st = store::replaceFrom(db, session.OWNER_PASSWORD.reveal(), copy); !st)
        return refuseRestore(prompter, status, archiveName, "the data could not be replaced (" + st.text + ").");
    // The checked back-up replaced the whole data: a damage mark no longer holds.
    store::clearDamageMark(store::Database::dataPath(db.folder()));
    status = "Restore Complete";
    ProfileFile(winIni).set("Windows", "xdata", "Restored: " + stamp(session));
    return true;
}

}  // namespace tova::utilities
