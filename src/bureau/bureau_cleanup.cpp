/*
 * Removes old work files on the server and, as a separate operation, empties the bureau's data
 * files. The cleanup lists matching directory entries into PROCFILE and, alongside, into a vector;
 * removal then works from that vector, not from a second look at the disk. Each folder must
 * therefore be collected before its old files are removed. Clearing shares none of this state: it
 * asks first, then empties a fixed list of files in one transaction.
 */
#include "bureau/bureau_cleanup.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "dictionary/text.h"
#include "store/error_report.h"
#include "store/file.h"

namespace tova::bureau {

namespace fs = std::filesystem;

namespace {

bool endsWithIgnoringCase(const std::string& name, std::string_view tail) {
    // The length test must come first: the subtraction is unsigned, so a name shorter than the
    // tail would wrap round and make substr throw.
    return name.size() >= tail.size() && sameName(std::string_view(name).substr(name.size() - tail.size()), tail);
}

// Collects one pattern's entries of one folder into PROCFILE and the listing.
void collect(store::File<rec::PROCFILE>& listing, const fs::path& folder, std::string_view extension,
             const std::string& line, const CleanupProgress& progress, std::vector<ListedFile>& out) {
    const auto entries = matchingEntries(folder, extension);
    if (progress.stage) progress.stage(line, static_cast<int>(entries.size()));
    int done = 0;
    for (const auto& entry : entries) {
        if (progress.step) progress.step(++done);
        listing.rec = listingRow(entry);
        // Only an entry that PROCFILE accepted joins the vector, so a file whose row could not be
        // added is not removed later either.
        if (listing.add().ok()) out.push_back({folder, listing.rec});
    }
}

// Removes the listed files of `folder` dated before `cutoff`; a failed removal is passed over.
void removeOld(const std::vector<ListedFile>& listed, const fs::path& folder, DayNumber cutoff, const std::string& line,
               const CleanupProgress& progress) {
    // The total covers the whole vector, other folders included, so the step below is counted
    // before any entry is skipped.
    if (progress.stage) progress.stage(line, static_cast<int>(listed.size()));
    int done = 0;
    for (const auto& file : listed) {
        if (progress.step) progress.step(++done);
        // The vector may already hold another folder's entries, hence the folder test. The date
        // test is strict: with a cutoff of today - 30, a file dated 30 days ago stays and one
        // dated 31 days ago goes. Bit 16 is the folder mark set by listingRow.
        if (file.folder != folder || file.row.DATE >= cutoff || (file.row.ATTRIB & 16)) continue;
        std::error_code ec;
        fs::remove(folder / file.row.NAME.str(), ec);
    }
}

}  // namespace

rec::PROCFILE listingRow(const fs::directory_entry& entry) {
    rec::PROCFILE r;
    const std::string name = entry.path().filename().string();
    r.NAME = name;
    r.SHORTNAME = std::string_view(name).substr(0, 13);
    std::error_code ec;
    const auto written = entry.last_write_time(ec);
    if (!ec) {
        const std::time_t t = std::chrono::system_clock::to_time_t(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written)));
        std::tm local{};
        localtime_r(&t, &local);
        // tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
        r.DATE = dayNumber(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                           static_cast<unsigned>(local.tm_mday));
        r.TIME = clockCount(local.tm_hour, local.tm_min, local.tm_sec);
    }
    const bool folder = entry.is_directory(ec);
    // SIZE is a signed 32-bit field, so a larger file is capped: 3,000,000,000 bytes is listed as
    // 2,147,483,647.
    r.SIZE = folder ? 0 : static_cast<std::int32_t>(std::min<std::uintmax_t>(entry.file_size(ec), INT32_MAX));
    const auto perms = entry.status(ec).permissions();
    // The bits add up: 1 for no owner write permission, 2 for a leading dot, 16 for a folder. A
    // write-protected folder named ".old.zip" gets 19.
    std::uint8_t attrib = 0;
    if ((perms & fs::perms::owner_write) == fs::perms::none) attrib |= 1;
    if (!name.empty() && name.front() == '.') attrib |= 2;
    if (folder) attrib |= 16;
    r.ATTRIB = attrib;
    r.PROCESSED = 0;
    return r;
}

std::vector<fs::directory_entry> matchingEntries(const fs::path& folder, std::string_view extension) {
    std::vector<fs::directory_entry> found;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty range, so the caller simply gets
    // no entries.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (endsWithIgnoringCase(entry.path().filename().string(), extension)) found.push_back(entry);
    // Directory order is unspecified; sorting by descending path makes the listing repeatable,
    // "b.txt" before "a.txt".
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.path() > b.path(); });
    return found;
}

bool isServer(const DriveMap& drives) {
    for (const char* program : {"C:\\PLEXA\\TOVA.EXE", "C:\\PUBLIC\\PLEXA\\TOVA.EXE"}) {
        std::error_code ec;
        // One of the two programs is enough; a path the drive map cannot resolve just moves on to
        // the next.
        if (auto local = drives.localPath(program); local && fs::is_regular_file(*local, ec)) return true;
    }
    return false;
}

std::vector<ListedFile> Comp_Cleanup(store::Database& db, const Session& session, Prompter& prompter,
                                     const DriveMap& drives, const CleanupProgress& progress) {
    std::vector<ListedFile> listed;
    if (!isServer(drives)) {
        prompter.inform("CompuScan Utility Error", "This Utility can only be run from the SERVER", Icon::Question);
        return listed;
    }
    // Emptied first so that PROCFILE holds this run's entries only.
    if (auto st = db.emptyFile(rec::PROCFILE::def()); !st) {
        store::reportFileError(prompter, rec::PROCFILE::def().label, st);
        return listed;
    }
    store::File<rec::PROCFILE> listing(db);
    const fs::path work = session.WORK_FOLDER;
    collect(listing, work, ".txt", "Collecting TXT files", progress, listed);
    collect(listing, work, ".html", "Collecting HTML files", progress, listed);
    collect(listing, work, ".pipe", "Collecting PIPE files", progress, listed);
    const DayNumber cutoff = session.today() - 30;
    removeOld(listed, work, cutoff, "DELETING old CompuScan files", progress);

    const auto zipFolder = drives.localPath("C:\\PUBLIC\\PLEXA\\ZIPTEMP");
    // Without a mapping for this folder the run ends here, with the work folder already cleaned.
    // The returned list still names the files that were removed.
    if (!zipFolder) return listed;
    collect(listing, *zipFolder, ".zip", "Collecting ZIP files", progress, listed);
    removeOld(listed, *zipFolder, cutoff, "DELETING old CompuScan ZIP files", progress);
    return listed;
}

const std::vector<const dict::FileDef*>& bureauFilesToClear() {
    static const std::vector<const dict::FileDef*> files = {
        &rec::C5BATCH::def(),  &rec::C5EHIST::def(),  &rec::C5ENQ_CL::def(), &rec::C5ENQ_GL::def(),
        &rec::C5JOBID::def(),  &rec::C5NLR_BB::def(), &rec::C5NLR_LC::def(), &rec::C5NLR_LR::def(),
        &rec::C5REG_AD::def(), &rec::C5REG_CL::def(), &rec::C5REG_EM::def(), &rec::C5REG_LO::def(),
        &rec::C5REG_PA::def(), &rec::C5REG_TE::def(), &rec::C5UPD_CL::def(),
    };
    return files;
}

bool Comp_Clear_Files(store::Database& db, Prompter& prompter) {
    const Message question{"Clear CompuScan Data",
                           "This process will CLEAR ALL CompuScan data. Are you sure you wish to continue? Should only "
                           "be run if starting new with CompuScan",
                           Icon::Exclamation,
                           {"&Yes", "&No"},
                           2};
    // Any answer but the first button leaves the data untouched.
    if (prompter.ask(question) != 1) return false;
    // Every file empties in one frame; a failure is told once it has been rolled back.
    std::string failedFile = bureauFilesToClear().front()->label;
    store::Status st;
    {
        store::Transaction frame(db);
        st = frame.status();
        // The first failure stops the loop and keeps its label. If the frame cannot start or
        // commit, the label reported is still that of the first file in the list, which must
        // therefore not be empty.
        for (const auto* file : bureauFilesToClear()) {
            if (!st) break;
            if (st = db.emptyFile(*file); !st) failedFile = file->label;
        }
        if (st) st = frame.commit();
    }
    if (!st) store::reportFileError(prompter, failedFile, st);
    return st.ok();
}

}  // namespace tova::bureau
