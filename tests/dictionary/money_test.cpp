#include <gtest/gtest.h>

#include "dictionary/money.h"

namespace tova {
namespace {

TEST(Money, RoundsHalfAwayFromZeroIncludingBinaryNearHalves) {
    struct Case { double in; double cents; double rand; };
    const Case cases[] = {
        {2.675, 2.68, 3}, {1.005, 1.01, 1}, {-1.005, -1.01, -1}, {0.125, 0.13, 0},
        {2.5, 2.5, 3}, {-2.5, -2.5, -3}, {1234567.895, 1234567.9, 1234568}, {0.0049, 0, 0},
        {10.0 / 3, 3.33, 3}, {1.015, 1.02, 1}, {8.345, 8.35, 8}, {0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(roundCents(c.in), c.cents) << c.in;
        EXPECT_DOUBLE_EQ(roundRand(c.in), c.rand) << c.in;
    }
    EXPECT_EQ(cents(2.675), 268);
    EXPECT_TRUE(sameCents(0.1 + 0.2, 0.3));
}

TEST(Money, VatShares) {
    EXPECT_DOUBLE_EQ(vatIncluded(115.00, 15), 15.00);
    EXPECT_DOUBLE_EQ(vatIncluded(100.00, 15), 13.04);
    EXPECT_DOUBLE_EQ(vatOn(69.00, 15), 10.35);
    EXPECT_DOUBLE_EQ(vatIncluded(50, 0), 0);
}

}  // namespace
}  // namespace tova
