// The store's walk: success only at the end of the file or the range (or where the callback
// stops it), the failure when a page read fails on the way, on both back-ends. And the status
// of a read that may find no row tells the row, no row and a failure apart.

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

Status addWalkRow(ItemFile& f, const std::string& code, int number, const char* name) {
    f.clear();
    f.rec.CODE = code;
    f.rec.NUMBER = number;
    f.rec.NAME = name;
    return f.add();
}

// Rows enough for several pages of every walk: "Alpha" (a range read in two pages and more)
// between a few "Aardvark" rows and the "Beta" rows.
void addWalkRows(ItemFile& f) {
    Transaction frame(f.database());
    ASSERT_TRUE(frame.ok());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(addWalkRow(f, "A" + std::to_string(100 + i), i, "Aardvark"));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(addWalkRow(f, "B" + std::to_string(1000 + i), i % 7, "Alpha"));
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(addWalkRow(f, "C" + std::to_string(100 + i), i, "Beta"));
    ASSERT_TRUE(frame.commit());
}

// One walk of the file, as a case of the table: what it reads and where it starts.
struct WalkCase {
    const char* what;
    std::size_t rows;   // rows of a clean walk
    const char* first;
    Status (*run)(ItemFile& f, std::vector<std::string>& codes);
};

Status collectWalk(ItemFile& f, std::vector<std::string>& codes) {
    return walk(f, [&](const Item& r) { codes.push_back(r.CODE.str()); });
}

const WalkCase walkCases[] = {
    {"every row in key order", 245, "A100",
     [](ItemFile& f, std::vector<std::string>& codes) {
         return forEach(f, BY_CODE, [&](const Item& r) { codes.push_back(r.CODE.str()); });
     }},
    {"every row in file order", 245, "A100",
     [](ItemFile& f, std::vector<std::string>& codes) {
         return forEachInFileOrder(f, [&](const Item& r) { codes.push_back(r.CODE.str()); });
     }},
    {"the rows of one name: a range", 200, "B1000",
     [](ItemFile& f, std::vector<std::string>& codes) {
         f.clear();
         f.rec.NAME = "Alpha";
         return forEachInRange(f, BY_NAME, 1, [&](const Item& r) { codes.push_back(r.CODE.str()); });
     }},
    {"a range no row holds", 0, "",
     [](ItemFile& f, std::vector<std::string>& codes) {
         f.clear();
         f.rec.NAME = "Alp";
         return forEachInRange(f, BY_NAME, 1, [&](const Item& r) { codes.push_back(r.CODE.str()); });
     }},
    {"from the buffer's values to the end", 240, "B1000",
     [](ItemFile& f, std::vector<std::string>& codes) {
         f.clear();
         f.rec.NAME = "Alpha";
         if (auto st = f.set(BY_NAME); !st) return st;
         return collectWalk(f, codes);
     }},
};

TEST_P(BothStores, AWalkEndsWellOnlyAtTheEndOfTheFileOrTheRange) {
    ItemFile f(*db);
    addWalkRows(f);
    auto& faults = tova::test::injectFaults(*db);
    for (const auto& c : walkCases) {
        SCOPED_TRACE(c.what);
        // The clean walk: every row, success, and the page reads it takes.
        std::vector<std::string> clean;
        const int readsBefore = faults.calls(FetchFault::Op::Fetch);
        ASSERT_TRUE(c.run(f, clean));
        const int pages = faults.calls(FetchFault::Op::Fetch) - readsBefore;
        ASSERT_EQ(clean.size(), c.rows);
        if (c.rows > 0) EXPECT_EQ(clean.front(), c.first);
        for (const auto& code : clean)
            if (c.rows == 200) ASSERT_EQ(code[0], 'B') << "read past the range";
        ASSERT_GE(pages, c.rows > 0 ? 2 : 1) << "a read can fail in the middle of the walk";

        // Each of those page reads failing in turn: the walk answers that failure, having
        // handed only rows of the clean walk, in its order.
        for (int n = 1; n <= pages; ++n) {
            SCOPED_TRACE("page read " + std::to_string(n) + " of " + std::to_string(pages) + " fails");
            faults.failAt(FetchFault::Op::Fetch, n, FetchFault::Fault::Busy);
            std::vector<std::string> seen;
            const Status st = c.run(f, seen);
            ASSERT_TRUE(faults.fired());
            EXPECT_EQ(st.code, Err::Busy);
            EXPECT_EQ(st.detail, "injected: database is locked");
            ASSERT_LE(seen.size(), clean.size());
            EXPECT_TRUE(std::equal(seen.begin(), seen.end(), clean.begin()));
            if (n > 1) EXPECT_GT(seen.size(), 0u) << "the failure came after the first page";
        }
        faults.clear();
    }
}

TEST_P(BothStores, AWalkStopsWhereItsCallbackSays) {
    ItemFile f(*db);
    addWalkRows(f);
    struct Case {
        const char* what;
        std::size_t stopAfter;   // the row (counted from 1) the callback stops at
        std::string stoppedAt;
    };
    const Case cases[] = {
        {"on the first row", 1, "B1000"},
        {"in the first page", 5, "B1004"},
        {"pages on", 150, "B1149"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t calls = 0;
        f.clear();
        f.rec.NAME = "Alpha";
        const Status st = forEachInRange(f, BY_NAME, 1, [&](const Item&) {
            return ++calls == c.stopAfter ? Walk::Stop : Walk::Next;
        });
        EXPECT_TRUE(st) << st.text;
        EXPECT_EQ(calls, c.stopAfter);
        EXPECT_EQ(f.rec.CODE.str(), c.stoppedAt) << "the buffer holds the row the walk stopped at";
    }

    // A callback that answers a failure (a write of the walk that failed) ends the walk with it.
    std::size_t calls = 0;
    const Status st = forEach(f, BY_CODE, [&](const Item&) -> Status {
        if (++calls < 3) return Status::success();
        return Status::error(Err::DiskFull, "the row's write");
    });
    EXPECT_EQ(st.code, Err::DiskFull);
    EXPECT_EQ(st.detail, "the row's write");
    EXPECT_EQ(calls, 3u);
}

ReadStatus getByCode(ItemFile& f, const char* code) {
    f.clear();
    f.rec.CODE = code;
    return f.get(BY_CODE);
}

TEST_P(BothStores, AReadTellsTheRowNoRowAndAFailureApart) {
    ItemFile f(*db);
    ASSERT_TRUE(addItem(f, "K1", 1, "Only"));
    auto& faults = tova::test::injectFaults(*db);
    struct Case {
        const char* what;
        ReadStatus (*read)(ItemFile& f);
        bool failPageRead;
        Found found;
        Err code;
    };
    const Case cases[] = {
        {"a get of a row there", [](ItemFile& f) { return getByCode(f, "K1"); }, false, Found::Row, Err::None},
        {"a get of a key no row holds", [](ItemFile& f) { return getByCode(f, "K2"); }, false, Found::NoRow, Err::NotFound},
        {"a get whose read fails", [](ItemFile& f) { return getByCode(f, "K1"); }, true, Found::Failed, Err::Busy},
        {"a step onto the row", [](ItemFile& f) -> ReadStatus {
             if (auto st = f.setFirst(BY_CODE); !st) return st;
             return f.next();
         }, false, Found::Row, Err::None},
        {"a step past the last row", [](ItemFile& f) -> ReadStatus {
             if (auto st = f.setFirst(BY_CODE); !st) return st;
             if (auto st = f.next(); !st) return st;
             return f.next();
         }, false, Found::NoRow, Err::EndOfFile},
        {"a step back before the first row", [](ItemFile& f) -> ReadStatus {
             if (auto st = f.setFirst(BY_CODE); !st) return st;
             return f.previous();
         }, false, Found::NoRow, Err::EndOfFile},
        {"a step whose read fails", [](ItemFile& f) -> ReadStatus {
             if (auto st = f.setFirst(BY_CODE); !st) return st;
             return f.next();
         }, true, Found::Failed, Err::Busy},
        {"a step with no position", [](ItemFile& f) -> ReadStatus {
             ItemFile fresh(f.database());
             return fresh.next();
         }, false, Found::Failed, Err::NotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.failPageRead) faults.failAt(FetchFault::Op::Fetch, 1, FetchFault::Fault::Busy);
        const ReadStatus st = c.read(f);
        faults.clear();
        EXPECT_EQ(st.code, c.code);
        EXPECT_EQ(st.found(), c.found);
        EXPECT_EQ(st.failed(), c.found == Found::Failed);
        EXPECT_EQ(st.isNotFound(), c.code == Err::NotFound);
        EXPECT_EQ(st.isEndOfFile(), c.code == Err::EndOfFile);
    }
}

}  // namespace
}  // namespace tova::store::testing
