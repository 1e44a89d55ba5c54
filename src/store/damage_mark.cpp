#include "store/damage_mark.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <system_error>

namespace tova::store {

namespace fs = std::filesystem;

fs::path damageMarkOf(const fs::path& dataFile) { return fs::path(dataFile.string() + "-damaged"); }

bool markedDamaged(const fs::path& dataFile) {
    std::error_code ec;
    return fs::exists(damageMarkOf(dataFile), ec);
}

void markDamaged(const fs::path& dataFile, const std::string& what) {
    // Made exclusively, so that the first finding is the one kept; written and synced before
    // the caller goes on, so that a crash right after still leaves the mark.
    const int fd = ::open(damageMarkOf(dataFile).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (::gmtime_r(&now, &utc)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
    const std::string text = std::string(when) + ": " + what + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::fsync(fd);
    ::close(fd);
}

void clearDamageMark(const fs::path& dataFile) {
    std::error_code ec;
    fs::remove(damageMarkOf(dataFile), ec);
}

}  // namespace tova::store
