#include "stock/ageing.h"

#include <array>
#include <functional>

#include "dictionary/money.h"

namespace tova::stock {

namespace {

// The four older buckets, oldest first: the order in which credits settle them.
std::array<std::reference_wrapper<std::int64_t>, 4> olderBuckets(AgeingCents& a) {
    return {std::ref(a.p90plus), std::ref(a.p90), std::ref(a.p60), std::ref(a.p30)};
}

}  // namespace

AgeingCents ageingOf(const rec::AGES_S& row) {
    return AgeingCents{cents(row.BALBF), cents(row.CURRENT), cents(row.P30),    cents(row.P60),
                       cents(row.P90),   cents(row.P90PLUS), cents(row.TOTAL)};
}

void storeAgeing(rec::AGES_S& row, const AgeingCents& a) {
    row.BALBF = fromCents(a.balbf);
    row.CURRENT = fromCents(a.current);
    row.P30 = fromCents(a.p30);
    row.P60 = fromCents(a.p60);
    row.P90 = fromCents(a.p90);
    row.P90PLUS = fromCents(a.p90plus);
    row.TOTAL = fromCents(a.total);
}

void ageDebit(AgeingCents& a, std::int64_t amount) {
    a.current += amount;
    a.total += amount;
}

void ageCredit(AgeingCents& a, std::int64_t amount) {
    a.total -= amount;

    // Credits held in the older buckets are brought into the current bucket first.
    std::int64_t held = 0;
    for (std::int64_t& b : olderBuckets(a)) {
        if (b < 0) {
            held += b;
            b = 0;
        }
    }
    if (held < 0) {
        a.current += held;
        std::int64_t still = a.current;   // below zero: a credit left to net against what is owed
        for (std::int64_t& b : olderBuckets(a)) {
            if (still >= 0) break;
            if (b <= 0) continue;
            if (-still <= b) {
                b += still;
                still = 0;
                a.current = 0;
            } else {
                still += b;
                b = 0;
                a.current = still;
            }
        }
    }

    // The amount settles the oldest buckets first; what they cannot take comes off the
    // current bucket.
    std::int64_t left = amount;
    for (std::int64_t& b : olderBuckets(a)) {
        if (left <= b) {
            b -= left;
            return;
        }
        if (b > 0) {
            left -= b;
            b = 0;
        }
    }
    a.current -= left;
}

}  // namespace tova::stock
