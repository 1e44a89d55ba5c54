#pragma once
// A folder of its own inside the working folder, ".tova-work-<n>", where back-up and restore
// prepare their copies of the data. It is removed with everything in it when the work ends,
// however it ends; a program killed part-way cannot remove it, so what it left (a whole copy
// of the data with its -wal, -shm and -queue files) is removed by the next start-up or
// restore. Several programs may work on one folder at once: the owner of a work folder
// holds a lock on it (an flock on the folder itself) for as long as it works, and only
// folders that no running program holds are removed.

#include <filesystem>
#include <string>
#include <system_error>

namespace tova::store {

class WorkFolder {
public:
    // Makes and locks a new work folder in `workFolder`.
    explicit WorkFolder(const std::filesystem::path& workFolder);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool ok() const { return !error_; }
    std::string error() const { return error_.message(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::error_code error_;
    int lock_ = -1;   // the folder, opened and locked
};

// Removes the work folders of `workFolder` that no running program holds: what back-ups
// and restores that were killed part-way left. Folders in use are left alone.
void removeAbandonedWorkFolders(const std::filesystem::path& workFolder);

}  // namespace tova::store
