/*
 * Gives each test a store of its own in a new temporary folder, with a session whose date and
 * clock stand still. SetUp creates the folder, the database and the session values; TearDown
 * closes the database and deletes the folder. The helpers open a store::File on that database for
 * each call, so they read what is stored and not what a test still holds in a record buffer. They
 * need db to be open, so a derived SetUp calls this one before anything else.
 */
#pragma once
// A fresh working folder for the supplier accounts and stock: branch 0010, VAT 15 %, the
// session dated 14/12/2026, and helpers to read rows back.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "stock/ageing.h"
#include "store/database.h"
#include "store/file.h"
#include "support/frame_probe.h"

namespace tova::stock::testing {

// Inline because the header is included by several test programs' sources, which would otherwise
// each define it.
inline DayNumber ymd(int y, unsigned m, unsigned d) { return dayNumber(y, m, d); }

class StockStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random number keeps test runs going on at the same time out of each other's folders.
        folder = std::filesystem::temp_directory_path() / ("tova-stock-" + std::to_string(rd()));
        std::filesystem::create_directories(folder);
        store::Status st;
        db = store::Database::open(folder, "owner-secret", store::Database::Mode::CreateNew, st);
        // If the store can't be created, the status text says why and the rest of SetUp is
        // skipped.
        ASSERT_TRUE(db) << st.text;
        session.BRANCH_ID = "0010";
        session.LOGPROG = "storeclerk-one";
        session.VAT_RATE = 15;
        // With a fixed date and time, tests can compare the dates that the code writes, such as
        // 14/12/2026 on a purchase movement.
        session.fixedToday = ymd(2026, 12, 14);
        session.fixedClock = clockCount(9, 15, 0);
        session.stamps = std::make_shared<ZuniqueGenerator>(session);
        session.SUPPLIER_CODE = 7;
        session.PARTY_NAME = "Hisense Distributors";
    }
    void TearDown() override {
        // The database is closed before its folder goes, as some platforms refuse to delete files
        // that are still open.
        db.reset();
        std::filesystem::remove_all(folder);
    }

    // A second connection on the same data, as another workstation has.
    std::unique_ptr<store::Database> otherStation() {
        store::Status st;
        // OpenExisting joins the store that SetUp created. The caller owns the connection and
        // should let it go before TearDown deletes the folder, as a local variable in the test
        // body does.
        auto other = store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st);
        EXPECT_TRUE(other) << st.text;
        return other;
    }

    void setAgeing(std::int32_t code, const AgeingCents& a) {
        store::File<rec::AGES_S> ages(*db);
        ages.clear();
        ages.rec.CODE = code;
        // Adds a new row for the code and does not change one that is already there.
        storeAgeing(ages.rec, a);
        ASSERT_TRUE(ages.add());
    }

    AgeingCents ageing(std::int32_t code) {
        store::File<rec::AGES_S> ages(*db);
        ages.clear();
        ages.rec.CODE = code;
        // A missing row fails the test but does not stop it, so the value returned then comes from
        // the record as get left it.
        EXPECT_TRUE(ages.get(rec::AGES_S::Key::BY_CODE));
        return ageingOf(ages.rec);
    }

    // Reads through the given connection, or through the fixture's own when on is null. Rows come
    // in file order, which tests rely on when they pick a row by its index. An empty result can
    // also mean that the order could not be set.
    template <class R>
    std::vector<R> allRows(store::Database* on = nullptr) {
        store::File<R> f(on ? *on : *db);
        std::vector<R> out;
        if (!f.setFileOrder()) return out;
        while (f.next()) out.push_back(f.rec);
        return out;
    }

    std::vector<rec::STATS> statement(std::int32_t code) {
        store::File<rec::STATS> f(*db);
        std::vector<rec::STATS> out;
        f.clear();
        f.rec.CODE = code;
        // Starts at the code in BY_CODE order, where rows of one supplier lie next to each other,
        // so the loop can stop at the first other code.
        if (!f.set(rec::STATS::Key::BY_CODE)) return out;
        while (f.next() && f.rec.CODE == code) out.push_back(f.rec);
        return out;
    }

    template <class R>
    std::int64_t countOf() {
        store::File<R> f(*db);
        return f.count();
    }

    // How many rows every supplier and stock file holds, to show that nothing was written.
    std::vector<std::int64_t> fileCounts() {
        // The order of the counts is fixed, so two results can be compared as whole vectors.
        return {countOf<rec::INVH_S>(), countOf<rec::PAYS>(),   countOf<rec::JNL_S>(),
                countOf<rec::AGES_S>(), countOf<rec::STATS>(),  countOf<rec::TRANSACT>(),
                countOf<rec::STOCK>(),  countOf<rec::STKHIS>(), countOf<rec::INVD_S>()};
    }

    std::filesystem::path folder;
    // Null until SetUp has run and again after TearDown.
    std::unique_ptr<store::Database> db;
    // Declared after db, so it is built after it and destroyed before it.
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    Session session;
};

}  // namespace tova::stock::testing
