// The routines' one result: each kind is told apart from the others, only a done result is
// true and holds the value, and a failure keeps the store's status when it is passed on.

#include "core/result.h"

#include <gtest/gtest.h>

#include <string>

namespace tova::core {
namespace {

TEST(Result, EachKindIsItsOwnAndOnlyDoneIsTrue) {
    struct Case {
        const char* name;
        Result<> result;
        ResultKind kind;
    };
    const Case cases[] = {
        {"done", Result<>::done(), ResultKind::Done},
        {"refused", Result<>::refused(), ResultKind::Refused},
        {"cancelled", Result<>::cancelled(), ResultKind::Cancelled},
        {"failed", Result<>::failed(store::Status::error(store::Err::DiskFull)), ResultKind::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.kind(), c.kind);
        EXPECT_EQ(static_cast<bool>(c.result), c.kind == ResultKind::Done);
        EXPECT_EQ(c.result.isDone(), c.kind == ResultKind::Done);
        EXPECT_EQ(c.result.isRefused(), c.kind == ResultKind::Refused);
        EXPECT_EQ(c.result.isCancelled(), c.kind == ResultKind::Cancelled);
        EXPECT_EQ(c.result.isFailed(), c.kind == ResultKind::Failed);
        // Only a failure carries a store error.
        EXPECT_EQ(c.result.status().ok(), c.kind != ResultKind::Failed);
    }
}

TEST(Result, DoneHoldsTheRoutinesValue) {
    enum class Path { WrittenOff, Settled, Partial };
    auto r = Result<Path>::done(Path::Settled);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value(), Path::Settled);
    EXPECT_TRUE(r.isDoneWith(Path::Settled));
    EXPECT_FALSE(r.isDoneWith(Path::Partial));
    // A result that is not done has no value to match.
    EXPECT_FALSE(Result<Path>::refused().isDoneWith(Path::WrittenOff));
    auto text = Result<std::string>::done("R 12.50");
    EXPECT_EQ(text.value(), "R 12.50");
}

TEST(Result, PassedOnKeepsTheKindAndTheStoresStatus) {
    auto st = store::Status::error(store::Err::DupKey, "unique violation");
    st.key = "Loa:By_Client";
    const auto inner = Result<int>::failed(st);
    const auto outer = Result<>::passOn(inner);
    ASSERT_TRUE(outer.isFailed());
    EXPECT_EQ(outer.status().code, store::Err::DupKey);
    EXPECT_EQ(outer.status().key, "Loa:By_Client");
    EXPECT_EQ(outer.status().detail, "unique violation");

    EXPECT_TRUE(Result<int>::passOn(Result<>::refused()).isRefused());
    EXPECT_TRUE(Result<int>::passOn(Result<>::cancelled()).isCancelled());
}

// What a result assumes stops the program in the CI and Sanitize builds rather than pass on a
// done result as though it had stopped (a caller would then take it for a failure with no
// status), or read a value a result that is not done never had.
TEST(ResultDeathTest, AMisuseStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)Result<>::passOn(Result<int>::done(7)), "a done result is not passed on");
    EXPECT_DEATH((void)Result<>::passOn(Result<>::done()), "a done result is not passed on");
    EXPECT_DEATH((void)Result<int>::passOn(Result<>::done()), "a done result is not passed on");
    const auto refused = Result<int>::refused();
    EXPECT_DEATH((void)refused.value(), "only a done result has a value");
    auto failed = Result<std::string>::failed(store::Status::error(store::Err::System));
    EXPECT_DEATH((void)failed.value(), "only a done result has a value");
}

}  // namespace
}  // namespace tova::core
