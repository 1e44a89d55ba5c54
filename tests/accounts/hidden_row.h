#pragma once
// Marks the TRANSACT row added last as a repossession's hidden row (hidden, remark
// "Repossession"), as the write-off posts it.

#include <gtest/gtest.h>

#include "dictionary/records.h"
#include "store/file.h"

namespace tova::accounts::testing {

inline void hideLastRow(store::Database& db) {
    store::File<rec::TRANSACT> tra(db);
    ASSERT_TRUE(tra.setFileOrder());
    std::int64_t last = 0;
    while (tra.next()) last = tra.rowId();
    ASSERT_TRUE(tra.reget(last));
    tra.rec.HIDDEN = 1;
    tra.rec.REMARKS = "Repossession";
    ASSERT_TRUE(tra.put());
}

}  // namespace tova::accounts::testing
