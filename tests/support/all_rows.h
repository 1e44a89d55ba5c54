#pragma once
// Every row of one data file, in the file's stored order.

#include <vector>

#include "store/database.h"
#include "store/file.h"

namespace tova::test {

template <class R>
std::vector<R> allRows(store::Database& db) {
    store::File<R> f(db);
    std::vector<R> out;
    if (!f.setFileOrder()) return out;
    while (f.next()) out.push_back(f.rec);
    return out;
}

}  // namespace tova::test
