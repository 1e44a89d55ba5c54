#pragma once
// Backup_Data and Restore_Data, the work behind their windows: the data of the working
// folder copied, as it stands at one moment, into two zip archives ("Backup.zip" in the
// working folder and one the user chooses), and an archive checked in full before it
// replaces the data. Neither leaves the data worse than it found it.

#include <filesystem>
#include <optional>
#include <string>

#include "core/session.h"
#include "dictionary/records.h"
#include "platform/drive_map.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::utilities {

inline constexpr const char* kFixedArchive = "Backup.zip";
inline constexpr const char* kMarkerEntry = "Dummy.Txt";
inline constexpr std::size_t kArchiveNameMax = 59;

// The database's entry in an archive: the file name of the working folder's data.
std::string databaseEntryName();

// The archive name the window starts with: CON:ARC_FILE cut to 59 characters.
std::string archiveNameOf(const rec::CONFIG& config);
// The status line after a file choice or an accepted name.
std::string archiveNameStatus(const std::string& archiveName);

// Where an archive name points: a name with a drive letter ("A:\Backup.zip") through the
// drive mapping, a relative name in the working folder, a local absolute path as it is.
// Nothing for an unmapped drive or a name that climbs out of its drive.
std::optional<std::filesystem::path> archivePath(const std::string& archiveName, const std::filesystem::path& workFolder,
                                                 const DriveMap& drives);

// The back-up's search for the installation drive: c, then e to z, for
// "X:\Public\plexa\Tova.EXE"; the last drive found wins.
void findBackupInstallDrive(Session& session, const DriveMap& drives);

// Whether the back-up may show its notice and open its window: only where the data is kept
// in a data file of the working folder. A store on a data server is told at once, before the
// notice, that the server's own tools back it up, and nothing is written. Shows the refusal.
bool backupMayRun(store::Database& db, Prompter& prompter);

// What a store on a data server is told instead of the back-up's notice and window.
inline constexpr const char* kServerBackup =
    "The data is kept on the data server, so there is no data file to copy here.|Back it up with the data "
    "server's own tools (pg_dump). Nothing was backed up.";

// "&Process" of the back-up window: the marker "Dummy.Txt", one copy of the data without its
// configuration record, and both archives, each written whole or not at all. True and the
// status "Archive Complete" when both were written; otherwise a message names the archive
// and the error, and the status says the back-up failed.
bool backupArchives(store::Database& db, const Session& session, const std::string& archiveName, const DriveMap& drives,
                    Prompter& prompter, std::string& status);

// Closing either window: the archive name is kept in CON:ARC_FILE (none without a row). The
// failed read or write of the row otherwise.
store::Status saveArchiveName(store::Database& db, const std::string& archiveName);
// Closing the back-up window: "<install drive>Plexa\BMP.zip" is removed.
void removeBitmapArchive(const Session& session, const DriveMap& drives);

// Whether the restore may open its window, asked before anything is read or written: under
// security only for a user with the restore right; and only where the data is kept in a data
// file of the working folder, which is then on this machine (a working folder's data on a
// network share is not supported). A store on a data server is told at once that the
// server's own tools restore it. Shows the refusal.
bool restoreMayRun(store::Database& db, const Session& session, Prompter& prompter);

// What a store on a data server is told instead of the restore window.
inline constexpr const char* kServerRestore =
    "The data is kept on the data server, so there is no data file to restore here.|Restore it with the data "
    "server's own tools (pg_restore). Nothing was restored.";

// "&Process" of the restore window after the question was answered Yes: the archive must
// hold only the database and "Dummy.Txt", the database must open with the owner password,
// pass the integrity check and hold the data files; it gets the live configuration record
// and only then replaces the data in one step. "Restore Complete" and the `xdata` entry of
// WIN.INI only after that; any failure is named and leaves the data untouched.
bool restoreArchive(store::Database& db, const Session& session, const std::string& archiveName, const DriveMap& drives,
                    const std::filesystem::path& winIni, Prompter& prompter, std::string& status);

// The restore question, with its three lines.
inline constexpr const char* kRestoreQuestion =
    "Warning: This process will overwrite all your|current transactions with the backup information.|Do you want to "
    "continue?";

}  // namespace tova::utilities
