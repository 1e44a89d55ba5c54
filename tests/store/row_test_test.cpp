// A walk's row test (FileBase::readWhere): the rows that pass are handed on whole, in the
// key's order, in either direction and within a range, the others passed over but counted in
// rowsRead(); a row handed on is still the one put() writes after the test has passed over rows
// beyond it; a page read that fails, or the read of a passed-over position that is gone, is a
// failure, never the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/walk.h"
#include "store_fixture.h"
#include "support/fault_backend.h"

namespace tova::store::testing {
namespace {

using FetchFault = tova::test::FaultBackend;

// 600 rows (several pages of every walk, the last pages of 256 and 512 rows among them): names
// "N0".."N9" in turn, numbers 0..599, each amount telling its row. Rows whose number is a
// multiple of 7 pass the test; the last rows in every order (numbers 595..599) fail it.
constexpr int kTestedRows = 600;

bool passesTested(const Item& r) { return r.NUMBER % 7 == 0 && r.NUMBER < 595; }

void addTestedRows(ItemFile& f) {
    Transaction frame(f.database());
    ASSERT_TRUE(frame.ok());
    for (int i = 0; i < kTestedRows; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "K%04d", i);
        f.clear();
        f.rec.CODE = code;
        f.rec.NUMBER = i;
        f.rec.NAME = "N" + std::to_string(i % 10);
        f.rec.AMOUNT = 1000.25 + i;
        ASSERT_TRUE(f.add());
    }
    ASSERT_TRUE(frame.commit());
}

bool passesTestedRecord(const void* r) { return passesTested(*static_cast<const Item*>(r)); }

// A row as text: every field, so that a field left undecoded shows.
std::string testedRowText(const Item& r) {
    return r.CODE.str() + "|" + std::to_string(r.NUMBER) + "|" + std::to_string(r.AMOUNT) + "|" + r.NAME.str();
}

struct TestedWalk {
    const char* what;
    std::size_t rows;   // the rows the walk reads untested
    bool fieldList;     // read through a field list of NUMBER and AMOUNT
    Status (*position)(ItemFile& f);
    bool backward;
};

Status readAllTested(ItemFile& f, bool backward, std::vector<std::string>& rows) {
    for (;;) {
        const ReadStatus st = backward ? f.previous() : f.next();
        if (st.isEndOfFile()) return Status::success();
        if (!st) return st;
        rows.push_back(testedRowText(f.rec));
    }
}

const TestedWalk testedWalks[] = {
    {"every row by code", kTestedRows, false, [](ItemFile& f) { return f.setFirst(BY_CODE); }, false},
    {"every row by code, backward", kTestedRows, false, [](ItemFile& f) { return f.setLast(BY_CODE); }, true},
    {"every row by number (a descending key)", kTestedRows, false, [](ItemFile& f) { return f.setFirst(BY_NUMBER); }, false},
    {"in file order", kTestedRows, false, [](ItemFile& f) { return f.setFileOrder(); }, false},
    {"one name's rows: a range", kTestedRows / 10, false,
     [](ItemFile& f) {
         f.clear();
         f.rec.NAME = "N0";
         return f.setRange(BY_NAME, 1);
     },
     false},
    {"every row by name, through a field list", kTestedRows, true, [](ItemFile& f) { return f.setFirst(BY_NAME); }, false},
};

TEST_P(BothStores, ARowTestHandsOnWholeTheRowsThatPassInTheKeysOrder) {
    ItemFile f(*db);
    addTestedRows(f);
    for (const auto& c : testedWalks) {
        SCOPED_TRACE(c.what);
        // The same walk untested, its rows filtered after: what the tested walk must hand on.
        ItemFile plain(*db);
        if (c.fieldList) ASSERT_TRUE(plain.readFields({"NUMBER", "AMOUNT"}));
        ASSERT_TRUE(c.position(plain));
        std::vector<std::string> expected;
        std::size_t every = 0;
        for (;; ++every) {
            const ReadStatus st = c.backward ? plain.previous() : plain.next();
            if (st.isEndOfFile()) break;
            ASSERT_TRUE(st);
            if (passesTested(plain.rec)) expected.push_back(testedRowText(plain.rec));
        }
        ASSERT_EQ(every, c.rows);

        ItemFile tested(*db);
        if (c.fieldList) ASSERT_TRUE(tested.readFields({"NUMBER", "AMOUNT"}));
        ASSERT_TRUE(tested.readWhere({"NUMBER"}, passesTestedRecord));
        ASSERT_TRUE(c.position(tested));
        std::vector<std::string> seen;
        ASSERT_TRUE(readAllTested(tested, c.backward, seen));
        EXPECT_FALSE(seen.empty());
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(tested.rowsRead(), static_cast<std::int64_t>(every)) << "the rows passed over count";
    }
}

TEST_P(BothStores, ARowTestNamesOnlyFieldsTheReadDecodes) {
    ItemFile f(*db);
    const auto any = [](const void*) { return true; };
    EXPECT_EQ(f.readWhere({"NOPE"}, any).code, Err::System);
    ASSERT_TRUE(f.readFieldsByKey(BY_CODE, {"AMOUNT"}));
    EXPECT_EQ(f.readWhere({"NAME"}, any).code, Err::System) << "NAME is not in the field list";
    EXPECT_EQ(f.readWhere({"NUMBER"}, any).code, Err::System) << "nor is another key's field";
    EXPECT_TRUE(f.readWhere({"AMOUNT", "CODE"}, any)) << "the walk's key's field is always read";
}

// After the last row that passes, the walk passes over the last rows and ends; the row it handed
// on is still the buffer's and the one put() changes, and a step back from the end finds it.
TEST_P(BothStores, TheRowHandedOnStaysTheRowWrittenAndTheWayBack) {
    ItemFile f(*db);
    addTestedRows(f);
    ItemFile w(*db);
    ASSERT_TRUE(w.readWhere({"NUMBER"}, passesTestedRecord));
    ASSERT_TRUE(w.setFirst(BY_CODE));
    std::string last;
    for (;;) {
        const ReadStatus st = w.next();
        if (st.isEndOfFile()) break;
        ASSERT_TRUE(st);
        last = w.rec.CODE.str();
    }
    ASSERT_EQ(last, "K0588");
    EXPECT_EQ(w.rec.CODE.str(), "K0588") << "the buffer keeps the row handed on";
    w.rec.NAME = "Changed";
    ASSERT_TRUE(w.put());
    ItemFile check(*db);
    check.clear();
    check.rec.CODE = "K0588";
    ASSERT_TRUE(check.get(BY_CODE));
    EXPECT_EQ(testedRowText(check.rec), "K0588|588|" + std::to_string(1588.25) + "|Changed");

    // From the end (a row passed over), back: the last row that passes, then the one before.
    ItemFile back(*db);
    ASSERT_TRUE(back.readWhere({"NUMBER"}, passesTestedRecord));
    ASSERT_TRUE(back.setFirst(BY_CODE));
    std::vector<std::string> forward;
    ASSERT_TRUE(readAllTested(back, false, forward));
    ASSERT_TRUE(back.previous());
    EXPECT_EQ(back.rec.CODE.str(), "K0588");
    ASSERT_TRUE(back.previous());
    EXPECT_EQ(back.rec.CODE.str(), "K0581");
}

TEST_P(BothStores, ATestedWalkAnswersAFailedPageReadNotTheEnd) {
    ItemFile f(*db);
    addTestedRows(f);
    auto& faults = tova::test::injectFaults(*db);
    ItemFile w(*db);
    ASSERT_TRUE(w.readWhere({"NUMBER"}, passesTestedRecord));
    const int before = faults.calls(FetchFault::Op::Fetch);
    std::vector<std::string> clean;
    ASSERT_TRUE(forEach(w, BY_CODE, [&](const Item& r) { clean.push_back(r.CODE.str()); }));
    const int pages = faults.calls(FetchFault::Op::Fetch) - before;
    ASSERT_GE(pages, 3);
    for (int n = 1; n <= pages; ++n) {
        SCOPED_TRACE("page read " + std::to_string(n) + " fails");
        faults.failAt(FetchFault::Op::Fetch, n, FetchFault::Fault::Busy);
        std::vector<std::string> seen;
        const Status st = forEach(w, BY_CODE, [&](const Item& r) { seen.push_back(r.CODE.str()); });
        ASSERT_TRUE(faults.fired());
        EXPECT_EQ(st.code, Err::Busy);
        ASSERT_LE(seen.size(), clean.size());
        EXPECT_TRUE(std::equal(seen.begin(), seen.end(), clean.begin()));
    }
    faults.clear();
}

// The local store decodes a passed-over row's key only where the next page starts; a step back
// from such a row reads its key again, and a row removed meanwhile is a failure, not the end.
TEST_F(StoreTest, APassedOverPositionThatIsGoneIsAFailure) {
    ItemFile f(*db);
    addTestedRows(f);
    ItemFile w(*db);
    ASSERT_TRUE(w.readWhere({"NUMBER"}, passesTestedRecord));
    ASSERT_TRUE(w.setFirst(BY_CODE));
    std::vector<std::string> seen;
    ASSERT_TRUE(readAllTested(w, false, seen));
    ItemFile other(*db);
    other.clear();
    other.rec.CODE = "K0599";
    ASSERT_TRUE(other.get(BY_CODE));
    ASSERT_TRUE(other.del());
    const ReadStatus st = w.previous();
    EXPECT_TRUE(st.failed());
    EXPECT_EQ(st.code, Err::Changed);
}

}  // namespace
}  // namespace tova::store::testing
