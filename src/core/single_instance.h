#pragma once
// One running copy of the program per user log-on. The lock is a lock file in the user's
// own runtime folder (readable and writable by that user only), named after the user, so
// another user's process can neither take nor block it; it goes with the process.

#include <filesystem>
#include <memory>
#include <string>

class QLockFile;

namespace tova::core {

class SingleInstance {
public:
    // `folder`: where the lock lives; empty = the user's runtime folder.
    explicit SingleInstance(std::filesystem::path folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock for `user`; false when another copy
    // running under the same log-on holds it.
    bool acquire(const std::string& user);
    bool held() const;

    // The user of the current log-on.
    static std::string currentUser();

private:
    std::filesystem::path folder_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace tova::core
