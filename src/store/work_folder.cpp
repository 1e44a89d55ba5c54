#include "store/work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace tova::store {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = ".tova-work-";

// The folder opened and locked without waiting; -1 when another program holds it or it
// cannot be opened.
int lockFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the locked descriptor still is the folder at `folder`: a sweep may have removed
// the folder between its making and its locking.
bool stillThere(int fd, const fs::path& folder) {
    struct stat held {}, now {};
    return ::fstat(fd, &held) == 0 && ::stat(folder.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
           held.st_dev == now.st_dev;
}

}  // namespace

WorkFolder::WorkFolder(const fs::path& workFolder) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = workFolder / (kPrefix + std::to_string(random()));
        if (!fs::create_directory(path_, error_)) {
            if (error_) return;
            continue;   // the name is taken
        }
        lock_ = lockFolder(path_);
        if (lock_ >= 0 && stillThere(lock_, path_)) return;
        if (lock_ >= 0) ::close(lock_);
        lock_ = -1;
    }
    error_ = std::make_error_code(std::errc::resource_unavailable_try_again);
}

WorkFolder::~WorkFolder() {
    if (lock_ < 0) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    ::close(lock_);
}

void removeAbandonedWorkFolders(const fs::path& workFolder) {
    std::error_code ec;
    for (fs::directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name.rfind(kPrefix, 0) != 0 || !it->is_directory(ec) || it->is_symlink(ec)) continue;
        const int fd = lockFolder(it->path());
        if (fd < 0) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
        ::close(fd);
    }
}

}  // namespace tova::store
