#pragma once
// A store of one row, C1 at 1.00, and another station's connection to it: the start of every
// test of what a reader sees while another station writes.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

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

// The row's amount as `db` reads it; -1 when it finds no row.
inline double amountOf(Database& db, const std::string& code) {
    ItemFile g(db);
    g.clear();
    g.rec.CODE = code;
    return g.get(BY_CODE) ? g.rec.AMOUNT : -1;
}

// Sets the row's amount in a frame of its own on `db`, landed or rolled back, waiting only a
// short time for the lock: a station that had to wait for a reader fails here.
inline void landAmount(Database& db, const std::string& code, double amount, bool land = true) {
    db.setBusyWait(std::chrono::milliseconds(500));
    ItemFile g(db);
    Transaction frame(db);
    ASSERT_TRUE(frame.ok()) << frame.status().text;
    g.clear();
    g.rec.CODE = code;
    ASSERT_TRUE(g.get(BY_CODE));
    g.rec.AMOUNT = amount;
    ASSERT_TRUE(g.put());
    if (land) ASSERT_TRUE(frame.commit()) << "the frame could not land beside another station's reads";
}

}  // namespace tova::store::testing
