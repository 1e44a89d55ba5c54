#pragma once
// The unique text of rows written in one step: the program's stamp (the date and the clock
// written one after the other as digits, dictionary/zunique.h) read as a number and
// increased by one for each further row, so that the rows stay unique under the
// branch-and-stamp keys. Fields hold its first 14 characters. A number that a row of the
// branch already holds (another step in the same hundredth of a second, on this or another
// station) is passed over.

#include <cstdint>
#include <string>

#include "dictionary/zunique.h"
#include "store/file.h"

namespace tova::origination {

inline std::int64_t stampNumber(const ZuniqueStamp& stamp) { return std::stoll(stamp.text()); }

inline std::string stampText(std::int64_t stamp) { return std::to_string(stamp).substr(0, 14); }

// Moves `stamp` on to the next number that no row of `f` holds for `branch` under its
// branch-and-stamp key. Uses the record buffer of `f`.
template <class R>
store::Status nextFreeStamp(store::File<R>& f, typename R::Key key, const std::string& branch, std::int64_t& stamp) {
    while (true) {
        ++stamp;
        f.clear();
        f.rec.BRANCH_ID = branch;
        f.rec.ZUNIQUE = stampText(stamp);
        auto st = f.get(key);
        if (st.code == store::Err::NotFound) return store::Status::success();
        if (!st) return st;
    }
}

}  // namespace tova::origination
