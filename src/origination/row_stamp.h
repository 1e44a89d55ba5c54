#pragma once
// The unique text of rows written in one step: the program's stamp (the date and the clock
// written one after the other as digits, dictionary/zunique.h), one for each row; within a
// hundredth of a second the stamps of one step follow each other by one, so the rows stay
// unique under the branch-and-stamp keys. Fields hold its first 14 characters. A stamp
// that a row of the branch already holds (written by another station) is passed over.

#include <cstdint>
#include <string>

#include "dictionary/zunique.h"
#include "store/file.h"
#include "store/stamped_add.h"

namespace tova::origination {

inline std::int64_t stampNumber(const ZuniqueStamp& stamp) { return std::stoll(stamp.text()); }

inline std::string stampText(std::int64_t stamp) { return std::to_string(stamp).substr(0, 14); }

// The next stamp of `stamps` that no row of `f` holds for `branch` under its
// branch-and-stamp key (past the highest one the rows hold at or after it). Uses the record
// buffer of `f`; the caller adds the row in the same write frame.
template <class R>
store::Status nextFreeStamp(store::File<R>& f, const std::string& branch, ZuniqueGenerator& stamps,
                            std::int64_t& stamp) {
    f.clear();
    f.rec.BRANCH_ID = branch;
    ZuniqueStamp next = stamps.nextStamp();
    if (auto st = store::passTakenStamps({&f}, "ZUNIQUE", next); !st) return st;
    stamp = stampNumber(next);
    return store::Status::success();
}

}  // namespace tova::origination
