#pragma once
// A store of one row, C1 at 1.00, and another station's connection to it: the start of every
// test of what a reader sees while another station writes.

#include <memory>

#include "store_fixture.h"

namespace tova::store::testing {

class OneRowAndAnotherStation : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ItemFile f(*db);
        ASSERT_TRUE(addItem(f, "C1", 1, "N", 1.0));
        other = openDb();
        ASSERT_TRUE(other);
    }
    void TearDown() override {
        other.reset();
        StoreTest::TearDown();
    }
    std::unique_ptr<Database> other;
};

}  // namespace tova::store::testing
