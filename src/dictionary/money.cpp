/*
 * Rounds amounts to a chosen number of decimals and works out VAT to the cent. All of it goes
 * through roundTo, so halves and non-finite amounts are treated alike.
 */
#include "dictionary/money.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tova {
namespace {

const double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

}  // namespace

MoneyRangeError::MoneyRangeError(double amount)
    : std::out_of_range("amount " + std::to_string(amount) + " has no whole cents"), amount_(amount) {}

namespace detail {
void throwMoneyRange(double amount) { throw MoneyRangeError(amount); }
}  // namespace detail

double roundTo(double amount, int places) {
    // The clamp keeps the index inside kPow10's seven entries.
    if (places < 0) places = 0;
    if (places > 6) places = 6;
    return detail::scaledRound(amount, kPow10[places]) / kPow10[places];
}

double roundCents(double amount) { return roundTo(amount, 2); }
double roundRand(double amount) { return roundTo(amount, 0); }

double vatIncluded(double inclusiveAmount, double ratePercent) {
    // A rate of -100 would divide by zero. For example, 115 at 15 percent holds 115 / 115 * 15 =
    // 15.
    if (ratePercent + 100 == 0) return 0;
    return roundCents(inclusiveAmount / (ratePercent + 100) * ratePercent);
}

double vatOn(double exclusiveAmount, double ratePercent) { return roundCents(exclusiveAmount * ratePercent / 100); }

}  // namespace tova
