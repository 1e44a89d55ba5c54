#pragma once
// A supplier's ageing row in whole cents, and the one rule by which postings move it: a
// debit raises the current bucket, a credit first nets the credits held in the older
// buckets and then settles the amount oldest bucket first. Pure arithmetic: the postings
// read and write the row around it.

#include <cstdint>

#include "dictionary/records.h"

namespace tova::stock {

struct AgeingCents {
    std::int64_t balbf = 0;
    std::int64_t current = 0;
    std::int64_t p30 = 0;
    std::int64_t p60 = 0;
    std::int64_t p90 = 0;
    std::int64_t p90plus = 0;
    std::int64_t total = 0;

    // Brought-forward balance plus the five buckets: what the total should read.
    std::int64_t sum() const { return balbf + current + p30 + p60 + p90 + p90plus; }
    friend bool operator==(const AgeingCents&, const AgeingCents&) = default;
};

AgeingCents ageingOf(const rec::AGES_S& row);
void storeAgeing(rec::AGES_S& row, const AgeingCents& ageing);

// An amount that raises what is owed (an invoice, a journal's debit; negative for a credit
// note): the current bucket and the total move by it.
void ageDebit(AgeingCents& ageing, std::int64_t amount);

// An amount that lowers what is owed (a payment, a journal's credit), above zero: the total
// drops by it; credits held in the older buckets are first netted into the current bucket
// (and, when that leaves it below zero, against the older buckets that are owed, oldest
// first); then the amount settles the buckets from 90 Plus down to 30 Days, whatever is
// left coming off the current bucket.
void ageCredit(AgeingCents& ageing, std::int64_t amount);

}  // namespace tova::stock
