#pragma once
// Money is an 8-byte real in the records. Every rounding goes through these helpers: half
// away from zero, and right for values such as 2.675 or 1.005 that binary floating point
// holds just below the half. Amounts are compared in whole cents, never with == on doubles.
//
// Sums over many rows (schedules, runs, reports, reconciliations) are added up as whole
// cents and converted back once, so a total never drifts by a cent however many rows it
// covers. Products with rates stay in double and are rounded here where the figures round.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace tova {

// An amount in whole cents.
using Cents = std::int64_t;

// An amount beyond the range of whole cents: beyond about 9.2e16 either way (the range of
// Cents), or infinite. No record holds such an amount, so it is a fault of whatever produced
// it (an import, a runaway calculation) that the caller reports or refuses.
class MoneyRangeError : public std::out_of_range {
public:
    explicit MoneyRangeError(double amount);
    double amount() const { return amount_; }

private:
    double amount_;
};

namespace detail {

[[noreturn]] void throwMoneyRange(double amount);

// Scales by `scale` (a power of ten) and rounds half away from zero. An amount such as 2.675
// is held as 2.67499999..., and arithmetic on amounts leaves errors of a few units in the last
// place, so a fraction within a guard of the half counts as the half: half a billionth of the
// last place kept, widened for large values to a few units in the last place of the scaled
// value. No text conversion, and inline: it runs for every figure of every row a report or a
// schedule reads.
inline double scaledRound(double amount, double scale) {
    if (!std::isfinite(amount)) return 0;
    const double scaled = std::fabs(amount * scale);
    double whole = std::floor(scaled);
    const double fraction = scaled - whole;  // exact: no bits are lost taking the floor off
    const double guard = std::min(std::max(5e-10, scaled * 0x1p-50), 0x1p-5);
    if (fraction >= 0.5 - guard) whole += 1;
    return whole == 0 ? 0.0 : std::copysign(whole, amount);
}

}  // namespace detail

// Whole cents of an amount, rounded half away from zero. Never converts out of range: an
// amount beyond the range of Cents throws MoneyRangeError. Not-a-number counts as 0, as in
// every rounding helper here.
inline Cents cents(double amount) {
    if (amount == 0) return 0;
    // Cents holds -2^63 .. 2^63-1; a double at or beyond 2^63 would convert with undefined
    // behaviour (on x86 it comes out as the most negative number).
    constexpr double limit = 0x1p63;
    if (std::isinf(amount)) detail::throwMoneyRange(amount);
    const double whole = detail::scaledRound(amount, 100);
    if (whole >= limit || whole < -limit) detail::throwMoneyRange(amount);
    return static_cast<Cents>(whole);
}
// The amount of a number of whole cents.
inline double fromCents(Cents c) { return static_cast<double>(c) / 100; }
// The amount rounded to the cent / to whole rand.
double roundCents(double amount);
double roundRand(double amount);
// Rounded to `places` decimals (0 to 6).
double roundTo(double amount, int places);

inline bool sameCents(double a, double b) { return cents(a) == cents(b); }

// A running total kept in whole cents: each amount added is first rounded to the cent.
class CentSum {
public:
    CentSum& operator+=(double amount) { total_ += tova::cents(amount); return *this; }
    CentSum& operator-=(double amount) { total_ -= tova::cents(amount); return *this; }
    Cents cents() const { return total_; }
    double amount() const { return fromCents(total_); }

private:
    Cents total_ = 0;
};

// The sum, in whole cents, of `field(item)` over a range of items, converted once.
template <class Range, class Field>
double sumCents(const Range& items, Field field) {
    CentSum sum;
    for (const auto& item : items) sum += field(item);
    return sum.amount();
}

// The VAT share of a VAT-inclusive amount: amount / (rate + 100) * rate, to the cent.
double vatIncluded(double inclusiveAmount, double ratePercent);
// VAT on top of an exclusive amount: amount * rate / 100, to the cent.
double vatOn(double exclusiveAmount, double ratePercent);

}  // namespace tova
