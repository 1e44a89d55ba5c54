// A list reads each window in one read frame and ends it before it returns: another station
// changes a shown row meanwhile without waiting, and the list's next read shows the change,
// whichever operation read the window before.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "dictionary/records.h"
#include "store/file.h"
#include "ui/browse_rows.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

// The other station is a second Database opened on the same folder, so it meets the list only
// through the store's locks and what has been committed.
class ListReadFrameTest : public ::testing::Test {
protected:
    static constexpr int kClients = 60;

    // Three digits throughout, C100 to C159 for the clients here, so the ids sort as text in the
    // order of their numbers.
    static std::string id(int i) { return "C" + std::to_string(100 + i); }

    void SetUp() override {
        // Clients 3, 10, 17 and so on to 59 are inactive, nine in all, which leaves the list 51
        // rows. The clients the test locates, 57, 20 and 30, are active.
        ASSERT_TRUE(store_.addClients(kClients, id, [](rec::CLIENT& c, int i) {
            c.SURNAME = "Surname";
            c.INACTIVE = i % 7 == 3 ? 1 : 0;
        }));
    }

    // Another station renames every client in one frame, with a short wait for the lock.
    void renameAll(const std::string& surname) {
        store::Status st;
        auto other = store::Database::open(store_.folder(), "test-owner-password", store::Database::Mode::OpenExisting, st);
        ASSERT_TRUE(other) << st.detail;
        // The list and this writer run on one thread, so a frame the list left open could not end
        // during the wait; half a second bounds it.
        other->setBusyWait(std::chrono::milliseconds(500));
        store::File<rec::CLIENT> clients(*other);
        store::Transaction frame(*other);
        ASSERT_TRUE(frame.ok()) << frame.status().text;
        ASSERT_TRUE(clients.setFirst(rec::CLIENT::Key::BY_CLIENT));
        while (clients.next()) {
            clients.rec.SURNAME = surname;
            ASSERT_TRUE(clients.put());
        }
        ASSERT_TRUE(frame.commit()) << "the other station waited for the list";
    }

    testing::TempStore store_;
};

TEST_F(ListReadFrameTest, EveryReadOfTheListEndsItsFrame) {
    const std::vector<std::pair<const char*, std::function<void(BrowseRows&)>>> operations = {
        {"first", [](BrowseRows& r) { ASSERT_TRUE(r.first()); }},
        {"last", [](BrowseRows& r) { ASSERT_TRUE(r.last()); }},
        {"locator", [](BrowseRows& r) { ASSERT_TRUE(r.locateValue(id(kClients - 3))); }},
        {"scroll", [](BrowseRows& r) {
             ASSERT_TRUE(r.first());
             EXPECT_EQ(r.scroll(5), 5);
         }},
        {"refresh", [](BrowseRows& r) {
             ASSERT_TRUE(r.locateValue(id(20)));
             ASSERT_TRUE(r.refresh());
         }},
        {"capacity", [](BrowseRows& r) {
             ASSERT_TRUE(r.locateValue(id(30)));
             r.setCapacity(15);
         }},
        {"position", [](BrowseRows& r) {
             ASSERT_TRUE(r.locateFraction(0.5));
             (void)r.position();
         }},
    };
    int round = 0;
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        // A new list each round, so the window held at the rename was read by this operation and
        // not by the one before it.
        BrowseRows rows(store_.db(), rec::CLIENT::def(),
                        [](const void* r) { return static_cast<const rec::CLIENT*>(r)->INACTIVE == 0; });
        rows.readFields({"CLIENT_ID", "SURNAME", "INACTIVE"});
        rows.setKey(static_cast<int>(rec::CLIENT::Key::BY_CLIENT));
        rows.setCapacity(10);
        operation(rows);
        ASSERT_FALSE(rows.empty());
        // The rounds share one store, so each writes its own name, Renamed1 to Renamed7; a name
        // from an earlier round cannot pass for the new one.
        const std::string surname = "Renamed" + std::to_string(++round);
        renameAll(surname);
        ASSERT_TRUE(rows.refresh());
        // Without a row the loop below would check nothing and pass.
        ASSERT_FALSE(rows.empty());
        for (const auto& row : rows.rows())
            EXPECT_EQ(reinterpret_cast<const rec::CLIENT*>(row.record.data())->SURNAME.str(), surname)
                << "the list still read the moment of its earlier frame";
    }
}

}  // namespace
}  // namespace tova::ui
