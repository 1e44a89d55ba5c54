#pragma once
// Every row of one data file, in the file's stored order. A read that fails fails the test
// instead of passing for the end of the file.

#include <gtest/gtest.h>

#include <vector>

#include "store/database.h"
#include "store/file.h"

namespace tova::test {

template <class R>
std::vector<R> allRows(store::Database& db) {
    store::File<R> f(db);
    std::vector<R> out;
    if (auto st = f.setFileOrder(); !st) {
        ADD_FAILURE() << "file order of " << f.label() << ": " << st.text;
        return out;
    }
    for (;;) {
        auto st = f.next();
        if (st.isEndOfFile()) break;
        if (!st) {
            ADD_FAILURE() << "read of " << f.label() << ": " << st.text;
            break;
        }
        out.push_back(f.rec);
    }
    return out;
}

}  // namespace tova::test
