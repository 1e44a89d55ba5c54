#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dictionary/records.h"
#include "store/key_stream.h"
#include "store_fixture.h"

namespace tova::store::testing {
namespace {

// A loan's charge rows by lookup: positioned at the loan's key, read while they belong to it.
std::vector<std::int64_t> lookedUp(Database& db, const rec::LOANS& loan) {
    File<rec::CSTAT> f(db);
    f.clear();
    f.rec.CLIENT_ID = loan.CLIENT_ID;
    f.rec.LOAN_NO = loan.LOAN_NO;
    f.rec.LOAN_TYPE = loan.LOAN_TYPE;
    f.rec.ZDATE = -1000000;
    std::vector<std::int64_t> ids;
    EXPECT_TRUE(f.set(rec::CSTAT::Key::BY_CLIENT));
    while (f.next() && f.rec.CLIENT_ID == loan.CLIENT_ID && f.rec.LOAN_NO == loan.LOAN_NO &&
           f.rec.LOAN_TYPE == loan.LOAN_TYPE)
        ids.push_back(f.rowId());
    return ids;
}

std::vector<std::int64_t> streamed(KeyStream<rec::CSTAT>& stream, const rec::LOANS& loan) {
    std::vector<std::int64_t> ids;
    EXPECT_TRUE(stream.forEachOf(rec::LOANS::def(), &loan, [&](const rec::CSTAT&) { ids.push_back(stream.rowId()); }));
    return ids;
}

// Loan keys that the store orders in ways a careless comparison gets wrong: upper before lower
// case, a byte above 0x7f, a trailing blank, numbers below zero and of one and two digits; half
// of the keys have charge rows and no loan, some loans have no rows, the rows are added in a
// shuffled order and some are dated before day 0.
TEST_P(BothStores, KeyStreamHandsEveryLoanTheRowsALookupFinds) {
    File<rec::LOANS> loans(*db);
    File<rec::CSTAT> charges(*db);
    std::mt19937 shuffle(7);
    std::vector<rec::CSTAT> rows;
    int n = 0;
    for (const char* id : {"0A", "A", "A ", "AB", "a", "\xc3\xa9" "1", "Z"})
        for (int no : {-1, 2, 10})
            for (const char* type : {"Long", "Short Term"}) {
                ++n;
                if (n % 2 == 0) {
                    loans.clear();
                    loans.rec.CLIENT_ID = id;
                    loans.rec.LOAN_NO = static_cast<std::int16_t>(no);
                    loans.rec.LOAN_TYPE = type;
                    // "A " is the key of "A": the second add is refused as a duplicate.
                    (void)loans.add();
                }
                for (int r = 0; r < n % 4; ++r) {
                    rec::CSTAT c{};
                    rec::CSTAT::def().clear(&c);
                    c.CLIENT_ID = id;
                    c.LOAN_NO = static_cast<std::int16_t>(no);
                    c.LOAN_TYPE = type;
                    c.ZDATE = (r - 1) * 40000;
                    c.DEBIT = n;
                    c.TYPE = std::to_string(n);   // rows of one loan number and date differ in it
                    rows.push_back(c);
                }
            }
    std::shuffle(rows.begin(), rows.end(), shuffle);
    for (const auto& c : rows) {
        charges.rec = c;
        ASSERT_TRUE(charges.add());
    }

    // The loans stored in an order of their own (the walk in stored order jumps ahead and back
    // in key order), walked in key order and in stored order.
    std::vector<rec::LOANS> stored;
    ASSERT_TRUE(loans.setFileOrder());
    while (loans.next()) stored.push_back(loans.rec);
    ASSERT_TRUE(loans.empty());
    std::shuffle(stored.begin(), stored.end(), shuffle);
    for (const auto& l : stored) {
        loans.rec = l;
        ASSERT_TRUE(loans.add());
    }

    std::vector<rec::LOANS> walked;
    for (const bool keyOrder : {false, true}) {
        SCOPED_TRACE(keyOrder ? "key order" : "stored order");
        KeyStream<rec::CSTAT> stream(*db, rec::CSTAT::Key::BY_CLIENT, 3);
        ASSERT_TRUE(keyOrder ? loans.setFirst(rec::LOANS::Key::BY_CLIENT) : loans.setFileOrder());
        int withRows = 0;
        walked.clear();
        while (loans.next()) {
            SCOPED_TRACE(loans.rec.CLIENT_ID.str() + " " + std::to_string(loans.rec.LOAN_NO) + " " +
                         loans.rec.LOAN_TYPE.str());
            const auto want = lookedUp(*db, loans.rec);
            withRows += !want.empty();
            EXPECT_EQ(streamed(stream, loans.rec), want);
            walked.push_back(loans.rec);
        }
        EXPECT_GT(withRows, 5);
        ASSERT_EQ(walked.size(), 18u);   // 21 keys with a loan, "A " three times the key of "A"
    }

    KeyStream<rec::CSTAT> stream(*db, rec::CSTAT::Key::BY_CLIENT, 3);

    // The same loan again, an earlier one after a later one, and after a restart: its rows again.
    for (std::size_t i : {std::size_t{17}, std::size_t{17}, std::size_t{3}, std::size_t{4}, std::size_t{0}}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(streamed(stream, walked[i]), lookedUp(*db, walked[i]));
    }
    stream.restart();
    EXPECT_EQ(streamed(stream, walked[5]), lookedUp(*db, walked[5]));
}

// Rows added by another connection after the stream read ahead are handed once the stream is
// restarted (as a run does when it opens its next frame).
TEST_P(BothStores, KeyStreamRestartedSeesRowsAddedSinceItReadAhead) {
    File<rec::CSTAT> charges(*db);
    rec::LOANS first{}, second{};
    rec::LOANS::def().clear(&first);
    rec::LOANS::def().clear(&second);
    first.CLIENT_ID = "C1";
    second.CLIENT_ID = "C2";
    for (const auto* loan : {&first, &second}) {
        charges.clear();
        charges.rec.CLIENT_ID = loan->CLIENT_ID;
        ASSERT_TRUE(charges.add());
    }
    KeyStream<rec::CSTAT> stream(*db, rec::CSTAT::Key::BY_CLIENT, 3);
    ASSERT_EQ(streamed(stream, first).size(), 1u);   // reads C2's row ahead

    auto other = openDb();
    ASSERT_TRUE(other);
    File<rec::CSTAT> elsewhere(*other);
    elsewhere.clear();
    elsewhere.rec.CLIENT_ID = "C2";
    elsewhere.rec.ZDATE = 5;
    ASSERT_TRUE(elsewhere.add());

    stream.restart();
    EXPECT_EQ(streamed(stream, second), lookedUp(*db, second));
    EXPECT_EQ(lookedUp(*db, second).size(), 2u);
}


}  // namespace
}  // namespace tova::store::testing
