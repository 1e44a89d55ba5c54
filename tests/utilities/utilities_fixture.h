#pragma once
// A fresh working folder for the utilities: every data file, the configuration record, a
// session dated 14/12/2026 at 09:05 whose owner password opens the data. The folder stands
// for "C:\PUBLIC\PLEXA" through the drive mapping, as on the branch's server.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/session.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "platform/drive_map.h"
#include "store/database.h"
#include "store/file.h"
#include "support/all_rows.h"
#include "support/frame_probe.h"

namespace tova::utilities::testing {

inline constexpr const char* kOwnerPassword = "owner-secret";

// The whole of a file's bytes (empty when it is missing).
inline std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("tova-utilities-" + std::to_string(rd()));
        folder = root / "C" / "PUBLIC" / "PLEXA";
        std::filesystem::create_directories(folder);
        drives.set('C', root / "C");
        store::Status st;
        db = store::Database::open(folder, kOwnerPassword, store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        ASSERT_TRUE(db->createAll());

        store::File<rec::CONFIG> config(*db);
        config.clear();
        config.rec.NAME = "Tova Furnishers";
        config.rec.ADDR1 = "12 Main Road";
        config.rec.BRANCH_ID = "0010";
        config.rec.VATRATE = 15;
        config.rec.ARC_FILE = "Chosen.zip";
        ASSERT_TRUE(config.add());

        session.WORK_FOLDER = folder;
        session.OWNER_PASSWORD = Secret(kOwnerPassword);
        session.BRANCH_ID = "0010";
        session.VAT_RATE = 15;
        session.fixedToday = dayNumber(2026, 12, 14);
        session.fixedClock = clockCount(9, 5, 0);
    }
    void TearDown() override {
        db.reset();
        if (!std::getenv("TOVA_KEEP")) std::filesystem::remove_all(root);
    }

    void addClient(const std::string& id, const std::string& surname) {
        store::File<rec::CLIENT> clients(*db);
        clients.clear();
        clients.rec.CLIENT_ID = id;
        clients.rec.SURNAME = surname;
        ASSERT_TRUE(clients.addNumbered(rec::CLIENT::Key::BY_NUMBER));
    }

    // Every row of a file in row order.
    template <class R>
    std::vector<R> rows() {
        return test::allRows<R>(*db);
    }

    std::filesystem::path root;
    std::filesystem::path folder;
    DriveMap drives;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    Session session;
};

}  // namespace tova::utilities::testing
