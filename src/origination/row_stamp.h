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

namespace tova::origination {

inline std::int64_t stampNumber(const ZuniqueStamp& stamp) { return std::stoll(stamp.text()); }

inline std::string stampText(std::int64_t stamp) { return std::to_string(stamp).substr(0, 14); }

// The next stamp of `stamps` that no row of `f` holds for `branch` under its
// branch-and-stamp key. Uses the record buffer of `f`.
template <class R>
store::Status nextFreeStamp(store::File<R>& f, typename R::Key key, const std::string& branch,
                            ZuniqueGenerator& stamps, std::int64_t& stamp) {
    while (true) {
        stamp = stampNumber(stamps.nextStamp());
        f.clear();
        f.rec.BRANCH_ID = branch;
        f.rec.ZUNIQUE = stampText(stamp);
        auto st = f.get(key);
        if (st.code == store::Err::NotFound) return store::Status::success();
        if (!st) return st;
    }
}

}  // namespace tova::origination
