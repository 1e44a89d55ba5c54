// Register Client on CompuScan: the six rows of a client, and nothing for a client that
// cannot be read.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bureau/batch_lines.h"
#include "bureau/client_registration.h"
#include "bureau_test_support.h"
#include "store/file.h"
#include "support/frame_probe.h"

using namespace tova;
using namespace tova::bureau;

namespace {

// Each test starts from a new database in its own temporary folder, holding one client. It calls
// registerClient, then reads the queued rows back through lines, which turns each stored row into
// its batch text. The session's date and time are fixed because both appear in the expected text.
struct RegisterClient : ::testing::Test {
    test::TempFolder tmp;
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame

    void SetUp() override {
        session.fixedToday = dayNumber(2024, 4, 15);
        session.fixedClock = clockCount(9, 30, 15);
        store::Status st;
        db = store::Database::open(tmp.path, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        store::File<rec::CLIENT> c(*db);
        c.rec = {};
        c.rec.CLIENT_ID = "ABC0000123";
        c.rec.ID_NUMBER = "8001015009087";
        c.rec.SURNAME = "Dlamini";
        c.rec.FIRSTNAME = "Thabo";
        c.rec.H_ADDR1 = "12 Long Street";
        c.rec.H_ADDR3 = "Cape Town";
        c.rec.H_CODE = 801;
        // The only phone number stored, so the telephone rows ending in H and W are expected with
        // an empty number, not left out.
        c.rec.PHONE_CELL = "0821234567";
        c.rec.EMPLOYER = "Acme Mining";
        ASSERT_TRUE(c.add());
    }
    template <class R>
    std::vector<std::string> lines() {
        store::File<R> f(*db);
        std::vector<std::string> out;
        // Rows come back in file order, so the telephone expectation also pins the order H, W, C.
        if (f.setFileOrder())
            while (f.next()) out.push_back(batchLine(f.rec, 1));
        return out;
    }
};

TEST_F(RegisterClient, SixRowsOfTheClient) {
    std::string failed;
    ASSERT_TRUE(registerClient(*db, session, "ABC0000123", failed)) << failed;
    // head ends inside an open quote and stamp begins by closing it, so the row's name goes
    // between them bare: head + "CLIENT" + stamp starts "CSREG"|"CLIENT"|"1"|"20240415"|"093015".
    // The last two come from the fixed session date and clock, and must change with them.
    const std::string head = R"("CSREG"|")";
    const std::string stamp = R"("|"1"|"20240415"|"093015"|"ZA"|")";
    EXPECT_EQ(lines<rec::C5REG_CL>(),
              std::vector<std::string>{head + "CLIENT" + stamp + R"(8001015009087"|"Dlamini"|"Thabo"|"ABC0000123"|"")"});
    EXPECT_EQ(lines<rec::C5REG_AD>(),
              std::vector<std::string>{head + "ADDRESS" + stamp +
                                       R"(8001015009087"|"12 Long Street"|"12 Long Street"|"Cape Town"|""|"801"|"H")"});
    EXPECT_EQ(lines<rec::C5REG_TE>(), (std::vector<std::string>{
                                          head + "TELEPHONE" + stamp + R"(8001015009087"|""|"H")",
                                          head + "TELEPHONE" + stamp + R"(8001015009087"|""|"W")",
                                          head + "TELEPHONE" + stamp + R"(8001015009087"|"0821234567"|"C")"}));
    EXPECT_EQ(lines<rec::C5REG_EM>(),
              std::vector<std::string>{head + "EMPLOYER" + stamp + R"(8001015009087"|"Acme Mining")"});
}

TEST_F(RegisterClient, UnreadableClientQueuesNothing) {
    std::string failed;
    EXPECT_FALSE(registerClient(*db, session, "NOSUCH", failed));
    // On failure the text names the file that could not be read, not the client asked for.
    EXPECT_EQ(failed, "CLIENT");
    EXPECT_TRUE(lines<rec::C5REG_CL>().empty());
    EXPECT_TRUE(lines<rec::C5REG_TE>().empty());
}

}  // namespace
