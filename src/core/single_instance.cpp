#include "core/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>

namespace tova::core {

namespace {
// The name the single-instance check has always used, kept so that the lock is recognisable.
constexpr const char* kLockName = "00000ABC000";

std::string safeName(const std::string& user) {
    std::string out;
    for (char c : user) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        out += plain ? c : '_';
    }
    return out.empty() ? std::string("unknown") : out;
}
}  // namespace

SingleInstance::SingleInstance(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (folder_.empty()) {
        // Qt makes sure this folder belongs to the user and is closed to everyone else.
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
        if (folder_.empty()) folder_ = (QDir::homePath() + "/.tova").toStdString();
    }
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire(const std::string& user) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const auto file = folder_ / (std::string("tova-") + kLockName + "-" + safeName(user) + ".lock");
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(file.string()));
    // Held for the life of the process: never stale by age. A lock left by a copy that
    // died is recognised by its process id and taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    lock_ = std::move(lock);
    return true;
}

bool SingleInstance::held() const { return lock_ && lock_->isLocked(); }

std::string SingleInstance::currentUser() {
    for (const char* name : {"USER", "USERNAME", "LOGNAME"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return "unknown";
}

}  // namespace tova::core
