#pragma once
// Money is an 8-byte real in the records. Every rounding goes through these helpers: half
// away from zero, and right for values such as 2.675 or 1.005 that binary floating point
// holds just below the half. Amounts are compared in whole cents, never with == on doubles.

#include <cstdint>

namespace tova {

// Whole cents of an amount, rounded half away from zero.
std::int64_t cents(double amount);
// The amount rounded to the cent / to whole rand.
double roundCents(double amount);
double roundRand(double amount);
// Rounded to `places` decimals (0 to 6).
double roundTo(double amount, int places);

inline bool sameCents(double a, double b) { return cents(a) == cents(b); }

// The VAT share of a VAT-inclusive amount: amount / (rate + 100) * rate, to the cent.
double vatIncluded(double inclusiveAmount, double ratePercent);
// VAT on top of an exclusive amount: amount * rate / 100, to the cent.
double vatOn(double exclusiveAmount, double ratePercent);

}  // namespace tova
