#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

TEST(Money, WholeCentsOfLargeNearHalfAndComputedAmounts) {
    struct Case { double in; Cents cents; };
    const Case cases[] = {
        {1234567.675, 123456768},            // held below the half, scaled where the place is coarse
        {-1234567.675, -123456768},
        {12345678901.235, 1234567890124},
        {98765432109.994, 9876543210999},    // a fraction well below the half stays down
        {-0.005, -1}, {-0.0049, 0}, {0.285, 29}, {4.35 * 100 / 100, 435},
        {1.1 + 2.2 - 3.3, 0},                // arithmetic noise around zero
        {0.575 * 3, 173},                    // 1.725 computed a unit in the last place low
        {1e15, 100000000000000000},
    };
    for (const auto& c : cases) EXPECT_EQ(cents(c.in), c.cents) << c.in;
    EXPECT_FALSE(std::signbit(roundCents(-0.001))) << "no negative zero to show as -0.00";
    EXPECT_EQ(cents(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(roundTo(2.0005, 3), 2.001);
    EXPECT_DOUBLE_EQ(roundTo(-7.12345, 4), -7.1235);
}

TEST(Money, WholeCentsNeverConvertBeyondTheirRange) {
    // 9.2e16 and its cents are exact doubles: the largest round amount that still fits.
    EXPECT_EQ(cents(9.2e16), Cents{9200000000000000000});
    EXPECT_EQ(cents(-9.2e16), Cents{-9200000000000000000});
    for (double beyond : {0x1p63 / 100, 9.3e16, -9.3e16, 1e300, -1e300, HUGE_VAL, -HUGE_VAL}) {
        EXPECT_THROW(cents(beyond), MoneyRangeError) << beyond;
        EXPECT_THROW(sameCents(beyond, 0), MoneyRangeError) << beyond;
    }
    CentSum sum;
    EXPECT_THROW(sum += 1e17, MoneyRangeError);
    EXPECT_EQ(sum.cents(), 0) << "a refused amount adds nothing";
}

TEST(Money, SumsInWholeCentsNeverDrift) {
    // A thousand rows of 0.10 and of 33.33 add up exactly, and rows carrying fractions of a
    // cent add up as the cents each row shows: three rows of 0.004 make 0.00, not 0.01.
    std::vector<double> dimes(1000, 0.10), thirds(1000, 33.33);
    EXPECT_EQ(cents(sumCents(dimes, [](double v) { return v; })), 10000);
    EXPECT_EQ(cents(sumCents(thirds, [](double v) { return v; })), 3333000);
    EXPECT_EQ(cents(sumCents(std::vector<double>(3, 0.004), [](double v) { return v; })), 0);
    CentSum sum;
    sum += 2.675;   // each amount is taken to the cent as it is added
    sum += 1.005;
    sum -= 0.10;
    EXPECT_EQ(sum.cents(), 359);
    EXPECT_DOUBLE_EQ(sum.amount(), 3.59);
    EXPECT_DOUBLE_EQ(fromCents(-12345), -123.45);
}

TEST(Money, VatShares) {
    EXPECT_DOUBLE_EQ(vatIncluded(115.00, 15), 15.00);
    EXPECT_DOUBLE_EQ(vatIncluded(100.00, 15), 13.04);
    EXPECT_DOUBLE_EQ(vatOn(69.00, 15), 10.35);
    EXPECT_DOUBLE_EQ(vatIncluded(50, 0), 0);
}

}  // namespace
}  // namespace tova
