#pragma once
// A routine or report run once for every page read it makes, each time with that one read
// failing: the test that no failed read is taken for the end of a file or a missing row.
//
//   const int reads = test::forEveryFailedRead(
//       [&]() -> store::Database& { reopenFromTemplate(); return *db; },   // the fixture as before the run
//       [&](store::Database& db) { result = postPayment(db, ...); },      // the run
//       [&](int nth) {                                                    // after the run with read nth failing
//           if (result.isFailed()) EXPECT_EQ(test::snapshot(*db), before) << nth;   // a failure said, nothing written
//           else EXPECT_EQ(test::snapshot(*db), clean) << nth;                       // or as the clean run
//       });
//
// `fresh` puts the fixture back as it was before the run and answers its database (a store made
// anew, or its working folder copied back from a template with copyWorkFolder): every run starts
// from the same rows. The first run is clean and counts the page reads; the runs after it fail
// read 1, 2, ... up to that count. The count is returned, so a test can assert that the run read
// at all. With `op` FetchRow the reads of one row by its id are failed instead of the page reads,
// with LookUp the look-ups of a file.

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "store/database.h"
#include "support/fault_backend.h"

namespace tova::test {

inline int forEveryFailedRead(const std::function<store::Database&()>& fresh,
                              const std::function<void(store::Database&)>& run,
                              const std::function<void(int nth)>& check,
                              FaultBackend::Fault fault = FaultBackend::Fault::IoError,
                              FaultBackend::Op op = FaultBackend::Op::Fetch) {
    int reads = 0;
    {
        store::Database& db = fresh();
        FaultBackend& faults = injectFaults(db);
        run(db);
        reads = faults.calls(op);
    }
    if (op == FaultBackend::Op::Fetch) EXPECT_GT(reads, 0) << "the clean run read no page";
    for (int nth = 1; nth <= reads; ++nth) {
        const char* what = op == FaultBackend::Op::Fetch ? "page read " : op == FaultBackend::Op::LookUp ? "look-up " : "row read ";
        SCOPED_TRACE(what + std::to_string(nth) + " of " + std::to_string(reads) + " failed");
        store::Database& db = fresh();
        FaultBackend& faults = injectFaults(db);
        faults.failAt(op, nth, fault);
        run(db);
        check(nth);
    }
    return reads;
}

// Replaces the working folder `to` by a copy of `from` (a template made once by the fixture);
// both closed.
inline void copyWorkFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::remove_all(to, ec);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

}  // namespace tova::test
