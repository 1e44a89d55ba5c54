// One running copy per user log-on.

#include "core/single_instance.h"

#include <gtest/gtest.h>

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

TEST(SingleInstanceTest, DefaultLockFolderIsTheUsersOwn) {
    SingleInstance instance;
    ASSERT_TRUE(instance.acquire(SingleInstance::currentUser()));
    EXPECT_TRUE(instance.held());
}

}  // namespace
}  // namespace tova::core::testing
