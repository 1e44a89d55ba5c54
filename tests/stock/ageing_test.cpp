// The ageing rule at the bucket edges, in whole cents.

#include <gtest/gtest.h>

#include "stock/ageing.h"

namespace tova::stock {
namespace {

// One row of the credit table. The braces fill the fields in declaration order, and name is
// printed on a failure to tell which row broke.
struct Case {
    const char* name;
    AgeingCents before;
    std::int64_t credit;
    AgeingCents after;
};

// Fields: balbf, current, p30, p60, p90, p90plus, total.
TEST(AgeingRule, CreditSettlesOldestFirstAfterNetting) {
    // Amounts are cents. In the first row the -2000 in p30 is netted away, which leaves 15000 owed
    // and a credit of 15000 clears it. In the second, 30000 less the 11000 owed leaves -19000 in
    // current. One cent over a bucket: 10001 empties the 10000 in p90plus and takes 1 from the 300
    // in p90, leaving 299.
    const Case cases[] = {
        {"worked example: netting, then 90 Plus and 90 Days emptied",
         {0, 4000, -2000, 0, 3000, 10000, 15000}, 15000, {0, 0, 0, 0, 0, 0, 0}},
        {"more than everything owed: the rest below zero in current",
         {0, 1000, 0, 0, 0, 10000, 11000}, 30000, {0, -19000, 0, 0, 0, 0, -19000}},
        {"netting reaches into 60 Days", {0, 1000, -4000, 2500, 0, 0, -500}, 500, {0, -1000, 0, 0, 0, 0, -1000}},
        {"equal to a bucket: emptied, the rest untouched",
         {0, 500, 200, 0, 0, 10000, 10700}, 10000, {0, 500, 200, 0, 0, 0, 700}},
        {"one cent under a bucket", {0, 500, 0, 0, 0, 10000, 10500}, 9999, {0, 500, 0, 0, 0, 1, 501}},
        {"one cent over a bucket: the cent from the next",
         {0, 500, 0, 0, 300, 10000, 10800}, 10001, {0, 500, 0, 0, 299, 0, 799}},
        {"smaller than the oldest bucket", {0, 0, 0, 0, 0, 50000, 50000}, 10000, {0, 0, 0, 0, 0, 40000, 40000}},
        {"equal to the total", {0, 300, 200, 100, 0, 0, 600}, 600, {0, 0, 0, 0, 0, 0, 0}},
        {"above the total", {0, 300, 200, 100, 0, 0, 600}, 700, {0, -100, 0, 0, 0, 0, -100}},
        {"0.10 + 0.20 taken by 0.30", {0, 0, 0, 20, 10, 0, 30}, 30, {0, 0, 0, 0, 0, 0, 0}},
        {"brought-forward balance never moves", {2500, 1000, 0, 0, 0, 0, 3500}, 400, {2500, 600, 0, 0, 0, 0, 3100}},
    };
    for (const auto& c : cases) {
        // Aged on a copy, because the total check below still needs the untouched starting values.
        AgeingCents a = c.before;
        ageCredit(a, c.credit);
        EXPECT_EQ(a, c.after) << c.name << ": got " << a.current << " " << a.p30 << " " << a.p60 << " " << a.p90
                              << " " << a.p90plus << " " << a.total;
        // Whatever moves between buckets, the total must fall by exactly the credit: 10800 becomes
        // 799 for a credit of 10001. This also catches a mistyped expected row.
        EXPECT_EQ(a.total - c.before.total, -c.credit) << c.name;
    }
}

TEST(AgeingRule, DebitRaisesCurrentAndTotal) {
    // A debit goes into current even when that is negative, and nothing is netted: -50 plus 2500
    // gives 2450 while the 30 in p30 stays. A negative debit lowers current and may take it below
    // zero.
    const struct {
        AgeingCents before;
        std::int64_t debit;
        AgeingCents after;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, 11500, {0, 11500, 0, 0, 0, 0, 11500}},
        {{100, -50, 30, 0, 0, 0, 80}, 2500, {100, 2450, 30, 0, 0, 0, 2580}},
        {{0, 1000, 0, 0, 0, 0, 1000}, -1500, {0, -500, 0, 0, 0, 0, -500}},   // a credit note
    };
    for (const auto& c : cases) {
        AgeingCents a = c.before;
        ageDebit(a, c.debit);
        EXPECT_EQ(a, c.after);
    }
}

}  // namespace
}  // namespace tova::stock
