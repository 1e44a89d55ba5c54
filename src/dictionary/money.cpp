#include "dictionary/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tova {
namespace {

const double kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Scales by 10^places and rounds half away from zero. The scaled value is first taken to
// 9 significant decimals beyond the point through its shortest decimal form, so 2.675
// (held as 2.67499999...) scales to 267.5 and rounds to 268, as a person would round it.
double scaledRound(double amount, int places) {
    if (!std::isfinite(amount)) return 0;
    double scaled = amount * kPow10[places];
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9f", scaled);
    double cleaned = std::strtod(buf, nullptr);
    // Values near the half after cleaning: decide on the cleaned value.
    return std::copysign(std::floor(std::fabs(cleaned) + 0.5), cleaned);
}

}  // namespace

std::int64_t cents(double amount) { return static_cast<std::int64_t>(scaledRound(amount, 2)); }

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
