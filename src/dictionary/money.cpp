#include "dictionary/money.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tova {
namespace {

const double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Scales by 10^places and rounds half away from zero. An amount such as 2.675 is held as
// 2.67499999..., and arithmetic on amounts leaves errors of a few units in the last place,
// so a fraction within a guard of the half counts as the half: half a billionth of the last
// place kept, widened for large values to a few units in the last place of the scaled value.
// No text conversion: this runs for every figure of every schedule row.
double scaledRound(double amount, int places) {
    if (!std::isfinite(amount)) return 0;
    const double scaled = std::fabs(amount * kPow10[places]);
    double whole = std::floor(scaled);
    const double fraction = scaled - whole;  // exact: no bits are lost taking the floor off
    const double guard = std::min(std::max(5e-10, scaled * 0x1p-50), 0x1p-5);
    if (fraction >= 0.5 - guard) whole += 1;
    return whole == 0 ? 0.0 : std::copysign(whole, amount);
}
}  // namespace

MoneyRangeError::MoneyRangeError(double amount)
    : std::out_of_range("amount " + std::to_string(amount) + " has no whole cents"), amount_(amount) {}

Cents cents(double amount) {
    // Cents holds -2^63 .. 2^63-1; a double at or beyond 2^63 would convert with undefined
    // behaviour (on x86 it comes out as the most negative number).
    constexpr double limit = 0x1p63;
    if (std::isinf(amount)) throw MoneyRangeError(amount);
    const double whole = scaledRound(amount, 2);
    if (whole >= limit || whole < -limit) throw MoneyRangeError(amount);
    return static_cast<Cents>(whole);
}

double roundTo(double amount, int places) {
    if (places < 0) places = 0;
    if (places > 6) places = 6;
    return scaledRound(amount, places) / kPow10[places];
}

double roundCents(double amount) { return roundTo(amount, 2); }
double roundRand(double amount) { return roundTo(amount, 0); }

double vatIncluded(double inclusiveAmount, double ratePercent) {
    if (ratePercent + 100 == 0) return 0;
    return roundCents(inclusiveAmount / (ratePercent + 100) * ratePercent);
}

double vatOn(double exclusiveAmount, double ratePercent) { return roundCents(exclusiveAmount * ratePercent / 100); }

}  // namespace tova
