// One running copy per user log-on.

#include "core/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace tova::core::testing {
namespace {

TEST(SingleInstanceTest, OneCopyPerUser) {
    std::random_device rd;
    const auto folder = std::filesystem::temp_directory_path() / ("tova-locks-" + std::to_string(rd()));
    {
        SingleInstance first(folder);
        ASSERT_TRUE(first.acquire("alice"));
        EXPECT_TRUE(first.held());

        SingleInstance second(folder);
        EXPECT_FALSE(second.acquire("alice"));
        EXPECT_FALSE(second.held());

        // Another user's copy neither blocks nor is blocked.
        SingleInstance bob(folder);
        EXPECT_TRUE(bob.acquire("bob"));
        // A name that would reach another user's lock through the file system stays apart.
        SingleInstance tricky(folder);
        EXPECT_TRUE(tricky.acquire("../alice"));
    }
    // The lock goes with the copy that held it.
    {
        SingleInstance again(folder);
        EXPECT_TRUE(again.acquire("alice"));
    }
    std::filesystem::remove_all(folder);
}

// Without a folder the lock lives in the user's runtime folder. The test gives itself a
// runtime folder of its own, so a copy of the program running on this machine (which holds
// the real lock) does not get in its way, and its lock is not touched.
TEST(SingleInstanceTest, DefaultLockFolderIsTheUsersRuntimeFolder) {
    std::random_device rd;
    const auto runtime = std::filesystem::temp_directory_path() / ("tova-runtime-" + std::to_string(rd()));
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    {
        SingleInstance instance;
        ASSERT_TRUE(instance.acquire(SingleInstance::currentUser()));
        EXPECT_TRUE(instance.held());
        SingleInstance second;
        EXPECT_FALSE(second.acquire(SingleInstance::currentUser()));
        int locks = 0;
        for (const auto& entry : std::filesystem::directory_iterator(runtime))
            locks += entry.path().filename().string().starts_with("tova-") ? 1 : 0;
        EXPECT_EQ(locks, 1) << "the lock is in the runtime folder";
    }
    if (saved) ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace tova::core::testing
